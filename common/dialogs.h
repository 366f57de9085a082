// The dialogs service: modal message boxes and the input box, behind an interface so that the
// computing core stays free of widgets and tests answer every box without blocking.
#pragma once

#include <optional>
#include <string>

namespace common {

// Message box styles as the system gives them: buttons plus icon.
enum MessageStyle : int {
    kOk = 0,
    kOkCancel = 1,
    kIconError = 16,
    kIconQuestion = 32,
    kIconWarning = 48,
    kIconInformation = 64,
};

enum class MessageAnswer { Ok, Cancel };

class DialogService {
  public:
    virtual ~DialogService() = default;
    // Shows a modal message box; `text` and `title` are GBK texts.
    virtual MessageAnswer messageBox(const std::string& text, int style, const std::string& title) = 0;
    // Shows an input box; the entered text when the user confirmed, nothing otherwise.
    virtual std::optional<std::string> inputBox(const std::string& title, const std::string& prompt,
                                                const std::string& initialText) = 0;
    // Shows the folder browser, opening at `startFolder` when it exists; the chosen folder (a GBK
    // path) or nothing when the user cancelled. A service without a browser answers as cancelled.
    virtual std::optional<std::string> browseFolder(const std::string& title,
                                                    const std::string& startFolder) {
        (void)title;
        (void)startFolder;
        return std::nullopt;
    }
    // An input box that takes a decimal number only (digits, one decimal point, a leading sign); the
    // entered text when the user confirmed, nothing otherwise. A service without its own form shows
    // the plain input box.
    virtual std::optional<std::string> decimalInputBox(const std::string& title, const std::string& prompt,
                                                       const std::string& initialText) {
        return inputBox(title, prompt, initialText);
    }
};

// The service in use. Until a window toolkit installs its own, boxes are written to standard
// error and answered with Cancel, so nothing ever waits for a user who is not there.
DialogService& dialogs();
// Installs a service (not owned); nullptr restores the default.
void setDialogService(DialogService* service);
// Tells whether the program is ending (its main window closed while a command runs): from then on
// boxes go to the default service, written to standard error and answered with Cancel, so the user's
// close is never held by a box. nullptr (the default) never ends.
void setProgramEndingCheck(bool (*ending)());

inline MessageAnswer messageBox(const std::string& text, int style, const std::string& title) {
    return dialogs().messageBox(text, style, title);
}

// The run-time error box: title "错误", error icon, "运行时出错!" + two line breaks + "错误信息："
// + message + a line break.
void showRuntimeErrorBox(const std::string& message);
std::string runtimeErrorText(const std::string& message);

}  // namespace common
