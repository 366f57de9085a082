// The dialogs service on Qt widgets: message boxes and the input box with the system's titles.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/dialogs.h"

namespace platform {

class QtDialogs : public common::DialogService {
  public:
    // A message box; one of more than twelve lines (a list of files) shows its first line above a
    // scrolling list of the others (a closing question of a box with OK and Cancel below it) in a box
    // kept inside the screen.
    common::MessageAnswer messageBox(const std::string& text, int style, const std::string& title) override;
    std::optional<std::string> inputBox(const std::string& title, const std::string& prompt,
                                        const std::string& initialText) override;
    // The input box whose line edit accepts only a decimal number: a leading minus, digits and one
    // point (no exponent, no locale's separators).
    std::optional<std::string> decimalInputBox(const std::string& title, const std::string& prompt,
                                               const std::string& initialText) override;
    // QFileDialog for folders. A folder whose name has no GBK form cannot be handed on without
    // naming another folder: the user is told and the answer is "cancelled".
    std::optional<std::string> browseFolder(const std::string& title,
                                            const std::string& startFolder) override;
};

// The save-file dialog: a title, a filter in the system's form ("doc文件(*.doc)|*.doc") and a
// default extension ("*.doc" or "doc") added to a chosen name that has none. The chosen GBK path,
// or nothing when the user cancelled.
std::optional<std::string> askSaveFileName(const std::string& title, const std::string& filter,
                                           const std::string& defaultExtension);
// Tests answer the save-file dialog with a path or nothing; nullptr restores the real dialog.
using SaveFileAnswer =
    std::function<std::optional<std::string>(const std::string& title, const std::string& filter)>;
void setSaveFileAnswer(SaveFileAnswer answer);

// Installs a QtDialogs instance as the program's dialogs service (once QApplication exists).
void installQtDialogs();

// Whether a box is written to standard error instead of shown: once the user has closed the program
// while a command runs, no box of that command holds the program's end; but a window the user still
// works in (a dialog in front that blocks the others, such as the settings) shows its words to its
// user.
bool boxesToStandardError();

// Loads Qt's own Chinese translation (qtbase_zh_CN.qm of Qt's translations folder, Debian's
// qt6-translations-l10n) into the application, so the standard buttons read 确定/取消 and the file
// and input dialogs are Chinese; the system's own texts are not touched. False when the file is not
// installed or cannot be loaded (Qt's texts then stay English).
bool installQtTranslation();

}  // namespace platform
