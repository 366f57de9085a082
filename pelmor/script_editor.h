// The accessory script editor of the material editor window: a Scintilla editor that colours the
// script by the eight rules, offers keyword completion, and loads and stores the script of a system.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <optional>
#include <string>
#include <vector>

#include "pelmor/script_text.h"

namespace pelmor {

class ScriptEditor : public QsciScintilla {
  public:
    explicit ScriptEditor(QWidget* parent = nullptr);

    // Keywords from the Yybw.ini at `yybwPath`, margins, folding, styles; clears the text.
    void setupScriptEditor(const std::string& yybwPath);
    const std::string& editorKeywords() const { return keywords_; }

    // Replaces the text with the script of (category, system) stored in the PJMDB.edb at `path`.
    void loadAccessoryScript(const std::string& path, const std::string& category, const std::string& system);
    // Checks and stores the script of (category, system); no system means none is selected.
    // False, with a message and nothing written, when refused or when the file could not be stored.
    bool saveAccessoryScript(const std::string& path, const std::string& category,
                             const std::optional<std::string>& system);

    // Colouring of a byte range of the editor's text, of the caret line and of the whole text.
    void highlightScriptRange(long start, long end);
    void highlightCaretLine();
    void highlightWholeScript();

    // The whole text as UTF-8 bytes, and its lines with their line ends.
    std::string scriptText() const;
    std::vector<std::string> scriptLines() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const {
        return SendScintilla(message, wParam, lParam);
    }
    // A key pressed, before the editor sees it: Space and Enter accept the chosen completion.
    void onScriptKeyDown(int key);
    // The key as a typed character: false drops it (a Space while the list's entry is past the
    // first); a Backspace colours the caret line again first.
    bool onScriptCharInput(int key);
    // A character was added: offers the keywords that begin with the word being typed.
    void showKeywordCompletion(int character);
    std::string caretLineText() const;
    // The bytes of the text from `start` to `end`.
    std::string textBytes(long start, long end) const;

    std::string keywords_;
    std::vector<ScriptHighlightRule> rules_;
    // The system whose stored script could not be read: it is kept and no save replaces it.
    std::optional<std::pair<std::string, std::string>> unreadable_;
};

}  // namespace pelmor
