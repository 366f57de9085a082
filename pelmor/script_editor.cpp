// The accessory script editor of the material editor window: a Scintilla editor that colours the
// script by the eight rules, offers keyword completion, and loads and stores the script of a system.
#include "pelmor/script_editor.h"

#include <QKeyEvent>

#include "common/dialogs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "pelmor/material_list.h"
#include "platform/qt_canvas.h"
#include "platform/qt_fonts.h"

namespace pelmor {

namespace {

namespace field = common::accessory_script;

const char* const kMessageTitle = "提示消息：";

// A #RRGGBB colour as Scintilla takes it (0xBBGGRR).
long scintillaColour(unsigned rgb) {
    // Swaps the red and blue bytes of a #RRGGBB value to get Scintilla's 0xBBGGRR order. For
    // example, 0xFF8000 gives red 0xFF moved down, green 0x8000 kept and blue 0x00 moved up, which
    // is 0x0080FF.
    return static_cast<long>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// One row of the style table applied by setupScriptEditor. A null font or a colour of -1 leaves
// that part of the style as Scintilla already has it.
struct StyleSetting {
    int style;
    const char* font;  // nullptr: no font set
    int foreground;    // #RRGGBB, -1: not set
    int background;    // #RRGGBB, -1: not set
    bool bold;
};

// Rows are applied in array order. Styles 32 to 34 are Scintilla's default, line-number and
// brace-highlight styles. Each style number produced by the eight rules (2, 5, 9, 10, 11, 12, 15,
// 17) has a row, and style 0 is what scriptStyles gives bytes that no rule matched.
const StyleSetting kStyles[] = {
    {32, "黑体", 0x000000, -1, true},  {33, nullptr, -1, 0xC0C0C0, false}, {34, nullptr, 0x008000, -1, false},
    {0, "黑体", 0x000000, -1, false},  {1, "宋体", 0xFF0000, -1, false},   {2, "宋体", 0x808080, -1, false},
    {3, "黑体", 0xFF80C0, -1, false},  {4, "宋体", 0xFF5080, -1, false},   {5, "宋体", 0x0000FF, -1, true},
    {6, "宋体", 0x808080, -1, false},  {7, "宋体", 0xFF00FF, -1, false},   {8, "宋体", 0x00FFFF, -1, false},
    {9, "宋体", 0x80E000, -1, false},  {10, "宋体", 0x800080, -1, false},  {11, "宋体", 0x000080, -1, false},
    {12, "宋体", 0xFF80C0, -1, false}, {13, "宋体", 0xFF00FF, -1, false},  {14, "宋体", 0xFFA8FF, -1, false},
    {15, "宋体", 0xC06000, -1, false}, {16, "宋体", 0xFF8000, -1, false},  {17, "宋体", 0xD8D800, -1, false},
    {19, "宋体", 0x80A080, -1, false}, {30, "宋体", 0x0060C0, -1, false},  {31, "宋体", 0xFF0000, -1, false},
    {40, "宋体", 0x5830E0, -1, false},
};

void warn(const std::string& text) { common::messageBox(text, common::kIconWarning, kMessageTitle); }

}  // namespace

ScriptEditor::ScriptEditor(QWidget* parent) : QsciScintilla(parent) {
    // Fires after each character is inserted, so completion and caret-line colouring follow every
    // typed character.
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int c) { showKeywordCompletion(c); });
}

// The keywords must be built before the rules, because rule 5 embeds them. The font aliases are
// registered before any style names a font.
void ScriptEditor::setupScriptEditor(const std::string& yybwPath) {
    platform::registerFontAliases();
    keywords_ = buildEditorKeywords(yybwPath);
    rules_ = scriptHighlightRules(keywords_);
    send(SCI_CLEARALL);

    // Margin 0 shows line numbers and margin 2 shows only the folding markers (SC_MASK_FOLDERS).
    // Both take clicks.
    send(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
    send(SCI_SETMARGINSENSITIVEN, 0, 1);
    send(SCI_SETMARGINWIDTHN, 0, 20);
    send(SCI_SETMARGINWIDTHN, 1, 10);
    send(SCI_SETMARGINWIDTHN, 2, 10);
    send(SCI_SETMARGINMASKN, 2, static_cast<long>(SC_MASK_FOLDERS));
    send(SCI_SETMARGINSENSITIVEN, 2, 1);

    for (auto [name, value] : {std::pair{"fold", "1"},
                               {"fold.compact", "0"},
                               {"fold.html", "1"},
                               {"fold.comment", "1"},
                               {"fold.preprocessor", "1"}})
        SendScintilla(SCI_SETPROPERTY, name, value);
    send(SCI_SETFOLDFLAGS, 16);

    // The editor does not colour the text itself; the rules do.
    send(SCI_SETLEXER, SCLEX_CONTAINER);
    // Five style bits give style numbers 0 to 31; the mask 31 passed to SCI_STARTSTYLING in
    // highlightScriptRange matches this.
    send(SCI_SETSTYLEBITS, 5);
    // The keywords are kept as GBK but Scintilla takes UTF-8. If they do not convert, the keyword
    // list is set empty.
    std::string keywordsUtf8 = common::gbkToUtf8(keywords_).value_or(std::string());
    SendScintilla(SCI_SETKEYWORDS, 0ul, keywordsUtf8.c_str());

    for (const StyleSetting& s : kStyles) {
        if (s.font) {
            std::string font = common::gbkToUtf8(s.font).value_or(std::string());
            SendScintilla(SCI_STYLESETFONT, static_cast<unsigned long>(s.style), font.c_str());
            send(SCI_STYLESETSIZE, static_cast<unsigned long>(s.style), 10);
        }
        if (s.foreground >= 0)
            send(SCI_STYLESETFORE, static_cast<unsigned long>(s.style),
                 scintillaColour(static_cast<unsigned>(s.foreground)));
        if (s.background >= 0)
            send(SCI_STYLESETBACK, static_cast<unsigned long>(s.style),
                 scintillaColour(static_cast<unsigned>(s.background)));
        if (s.bold) send(SCI_STYLESETBOLD, static_cast<unsigned long>(s.style), 1);
    }
    // Each fold marker is paired with its box-tree symbol, and all are drawn white on grey.
    const std::pair<int, int> folding[] = {{SC_MARKNUM_FOLDEROPEN, SC_MARK_BOXMINUS},
                                           {SC_MARKNUM_FOLDER, SC_MARK_BOXPLUS},
                                           {SC_MARKNUM_FOLDERSUB, SC_MARK_VLINE},
                                           {SC_MARKNUM_FOLDERTAIL, SC_MARK_LCORNER},
                                           {SC_MARKNUM_FOLDEREND, SC_MARK_BOXPLUSCONNECTED},
                                           {SC_MARKNUM_FOLDEROPENMID, SC_MARK_BOXMINUSCONNECTED},
                                           {SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_TCORNER}};
    for (auto [number, symbol] : folding) {
        send(SCI_MARKERDEFINE, static_cast<unsigned long>(number), symbol);
        send(SCI_MARKERSETFORE, static_cast<unsigned long>(number), scintillaColour(0xFFFFFF));
        send(SCI_MARKERSETBACK, static_cast<unsigned long>(number), scintillaColour(0x808080));
    }

    send(SCI_USEPOPUP, 1);
    send(SCI_SETTABWIDTH, 4);
    send(SCI_SETBACKSPACEUNINDENTS, 1);
    send(SCI_SETEOLMODE, SC_EOL_CRLF);
    // Completion entries are separated by spaces and shown in the order they were collected.
    send(SCI_AUTOCSETSEPARATOR, ' ');
    send(SCI_AUTOCSETORDER, SC_ORDER_CUSTOM);
}

// SCI_GETTEXTRANGE writes end - start bytes plus a closing zero. For start 3 and end 7 the buffer
// is 5 bytes, and the resize leaves the 4 text bytes. A reversed or empty range returns an empty
// string without asking Scintilla.
std::string ScriptEditor::textBytes(long start, long end) const {
    if (end <= start) return {};
    std::string text(static_cast<size_t>(end - start) + 1, '\0');  // room for the closing zero
    SendScintilla(SCI_GETTEXTRANGE, start, end, text.data());
    text.resize(static_cast<size_t>(end - start));
    return text;
}

std::string ScriptEditor::scriptText() const { return textBytes(0, send(SCI_GETLENGTH)); }

// Each line runs from its own start to the start of the next line, so it keeps its CRLF. The last
// line runs to the text length. For example, "a\r\nb" gives "a\r\n" and "b".
std::vector<std::string> ScriptEditor::scriptLines() const {
    std::vector<std::string> lines;
    long count = send(SCI_GETLINECOUNT);
    for (long i = 0; i < count; ++i) {
        long start = send(SCI_POSITIONFROMLINE, static_cast<unsigned long>(i));
        long end = i + 1 < count ? send(SCI_POSITIONFROMLINE, static_cast<unsigned long>(i + 1))
                                 : send(SCI_GETLENGTH);
        lines.push_back(textBytes(start, end));
    }
    return lines;
}

// Only the range's own bytes are matched, so a pattern reaching past either end, such as a block
// comment spanning lines, is not seen here. SCI_SETSTYLINGEX takes one style byte per text byte,
// starting at `start`.
void ScriptEditor::highlightScriptRange(long start, long end) {
    if (end <= start) return;
    std::vector<unsigned char> styles = scriptStyles(textBytes(start, end), rules_);
    send(SCI_STARTSTYLING, static_cast<unsigned long>(start), 31);
    SendScintilla(SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()),
                  reinterpret_cast<const char*>(styles.data()));
}

void ScriptEditor::highlightCaretLine() {
    long line = send(SCI_LINEFROMPOSITION, static_cast<unsigned long>(send(SCI_GETCURRENTPOS)));
    highlightScriptRange(send(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)),
                         send(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
}

// The end of the last line is the end of the text, because the last line has no line end.
void ScriptEditor::highlightWholeScript() {
    if (send(SCI_GETLENGTH) == 0) return;
    long last = send(SCI_GETLINECOUNT) - 1;
    highlightScriptRange(0, send(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last)));
}

void ScriptEditor::loadAccessoryScript(const std::string& path, const std::string& category,
                                       const std::string& system) {
    // The text and the unreadable mark of the previously shown system are cleared first, so a
    // failed open leaves an empty editor.
    send(SCI_CLEARALL);
    unreadable_.reset();
    common::RecordDatabase& db = common::recordDatabase();
    if (db.openDatabase(path)) {
        int32_t count = db.recordCount();
        // Every record is scanned. If several records match the category and system, each is
        // inserted at the caret, which stays at 0; with matching records A then B, the text ends
        // up as B followed by A.
        for (int32_t n = 1; n <= count; ++n) {
            db.goToRecord(n);
            if (db.readText(field::kCategory) != category || db.readText(field::kSystemName) != system)
                continue;
            std::optional<std::string> text = toUtf8(db.readBytes(field::kScriptText));
            // Only this record is skipped; other matching records are still shown, and the mark
            // makes saveAccessoryScript refuse to replace the script.
            if (!text) {
                unreadable_ = {category, system};
                continue;
            }
            // Inserted at the caret, which stays at the start of the text.
            SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(send(SCI_GETCURRENTPOS)), text->c_str());
        }
    }
    // Called whether or not the open succeeded.
    db.closeAllDatabases();
    // Undo must not bring back the script of the system shown before.
    send(SCI_EMPTYUNDOBUFFER);
    if (unreadable_)
        warn("型材系统<" + system +
             ">保存的配件脚本含有无法识别的字符,不能显示;原脚本已保留,保存时不会被覆盖!");
}

bool ScriptEditor::saveAccessoryScript(const std::string& path, const std::string& category,
                                       const std::optional<std::string>& system) {
    if (!system) {
        warn("请选择要保存的型材系统!");
        return false;
    }
    // Checks run in a fixed order: a system is chosen, the stored script is not unreadable, every
    // line passes checkScriptLines, the text converts, and the file opens for writing. Only then
    // is anything written.
    std::string whole = scriptText();
    // The guard covers only the category and system last loaded with an unreadable record.
    if (unreadable_ && unreadable_->first == category && unreadable_->second == *system) {
        // The stored script could not be read: keep it. Nothing typed is lost either.
        if (whole.empty()) return true;
        warn("型材系统<" + *system + ">保存的配件脚本无法识别,不能用新脚本覆盖,请先清空编辑器!");
        return false;
    }
    // The check reports the first 1-based line that fails; tokens are counted cumulatively, so an
    // odd count can be caused by an earlier line.
    ScriptCheck check = checkScriptLines(scriptLines());
    if (check.problem == ScriptCheck::OddTokens) {
        warn("检测到第<" + common::intToText(check.line) + ">行代码不符合规范要求,请检查!");
        return false;
    }
    if (check.problem == ScriptCheck::Unconvertible) {
        warn("检测到第<" + common::intToText(check.line) + ">行含有不能保存的字符,请检查!");
        return false;
    }
    std::optional<std::string> stored = toGb2312(whole);  // every line converted above
    if (!stored || !openForWrite(path)) return false;
    common::RecordDatabase& db = common::recordDatabase();
    // The system's old records are purged and at most one record of category, system and stored
    // bytes is added. An empty editor therefore removes the stored script.
    purgeSystemRecords(db, category, *system);
    if (!whole.empty())
        db.addRecord({common::FieldValue(category), common::FieldValue(*system),
                      common::FieldValue::byteString(*stored)});
    return closeAfterWrite(path);
}

// The range stops at the line end, so the returned bytes never include CR or LF.
std::string ScriptEditor::caretLineText() const {
    long line = send(SCI_LINEFROMPOSITION, static_cast<unsigned long>(send(SCI_GETCURRENTPOS)));
    return textBytes(send(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)),
                     send(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
}

void ScriptEditor::showKeywordCompletion(int character) {
    if (character != '\r' && character != '\n' && character != ' ') {
        // The line is converted to GBK so the word is compared in the keywords' own encoding. If
        // the line does not convert, the word is empty and no list is shown.
        std::optional<std::string> line = toGb2312(caretLineText());
        std::string word = line ? completionWord(*line) : std::string();
        std::string list = matchKeywords(word, keywords_);
        if (!list.empty()) {
            std::string listUtf8 = toUtf8(list).value_or(std::string());
            std::string wordUtf8 = toUtf8(word).value_or(std::string());
            if (!listUtf8.empty())
                SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(wordUtf8.size()), listUtf8.c_str());
        }
    }
    // Recolouring runs for every added character, including CR, LF and Space, which offer no
    // completion.
    highlightCaretLine();
}

void ScriptEditor::onScriptKeyDown(int key) {
    // Space or Enter first takes the entry chosen in the completion list, then goes on as usual.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && send(SCI_AUTOCACTIVE))
        send(SCI_AUTOCCOMPLETE);
}

bool ScriptEditor::onScriptCharInput(int key) {
    // A Space is swallowed when the completion list's current entry index is above 0. A Backspace
    // recolours before the editor deletes, since a deletion raises no SCN_CHARADDED.
    if (key == Qt::Key_Space && send(SCI_AUTOCGETCURRENT) > 0) return false;
    if (key == Qt::Key_Backspace) highlightCaretLine();
    return true;
}

// onScriptKeyDown always runs first; the editor receives the key only when onScriptCharInput does
// not drop it.
void ScriptEditor::keyPressEvent(QKeyEvent* event) {
    onScriptKeyDown(event->key());
    if (onScriptCharInput(event->key())) QsciScintilla::keyPressEvent(event);
}

}  // namespace pelmor
