// The script editor: loading and storing the script of a system in PJMDB.edb, colouring and keyword
// completion as the user types.
#include "pelmor/script_editor.h"

#include <gtest/gtest.h>

#include <QTest>

#include "common/fs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "parts_fixture.h"
#include "platform/qt_text.h"

using pelmor::testing::gbk;
using pelmor::testing::utf8;

namespace pelmor {
namespace {

// Types a text key by key as the keyboard or an input method delivers it.
void type(QWidget* widget, const char8_t* text) {
    // Each character goes out as a key press and release carrying its text. ASCII uses its Qt key
    // code: 'a' becomes 'A' (0x41), which is Qt::Key_A, and a space becomes Key_Space. Any other
    // character gets key code 0, so the widget sees only the text, as an input method delivers it.
    for (QChar c : QString::fromUtf8(text)) {
        int key = c == ' ' ? Qt::Key_Space : (c.unicode() < 0x80 ? c.toUpper().unicode() : 0);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// One PJMDB.edb record: field 1 is the category, field 2 the system and field 3 the script, kept
// as raw stored bytes so GBK can be compared byte for byte.
struct StoredScript {
    std::string category, system, bytes;
};

// Uses EXPECT_TRUE, not ASSERT_TRUE, because gtest's ASSERT macros can only return from a void
// function. Records are numbered from 1, and the database is closed again so the editor's next
// save and this reader both open the file afresh.
std::vector<StoredScript> storedScripts(const std::string& path) {
    std::vector<StoredScript> all;
    common::RecordDatabase& db = common::recordDatabase();
    EXPECT_TRUE(db.openDatabase(path));
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        all.push_back({db.readText(1), db.readText(2), db.readBytes(3)});
    }
    db.closeAllDatabases();
    return all;
}

// Each test gets fresh scratch copies of the run directory. The editor takes its keywords from the
// scratch Yybw.ini, and path points at the scratch PJMDB.edb.
class ScriptEditorTest : public testing::ScratchRunDir {
  protected:
    void SetUp() override {
        ScratchRunDir::SetUp();
        editor = std::make_unique<ScriptEditor>();
        // A fixed size gives the grabbed picture known dimensions.
        editor->resize(432, 208);
        editor->setupScriptEditor(folder + "/Yybw.ini");
        path = mcdata("PJMDB.edb");
    }
    // The editor is released before the base TearDown, which deletes every ownerless top-level
    // widget still alive. Released afterwards, the unique_ptr would delete a widget already gone.
    void TearDown() override {
        editor.reset();
        ScratchRunDir::TearDown();
    }
    void setScript(const std::string& utf8Text) { editor->setText(QString::fromUtf8(utf8Text.c_str())); }
    // One character per byte in [from, to): '0' plus the Scintilla style number. Styles above 9
    // show as the next ASCII characters, so number style 10 prints ':'.
    std::string styles(long from, long to) {
        std::string s;
        for (long p = from; p < to; ++p)
            s += static_cast<char>('0' + editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, p));
        return s;
    }

    std::unique_ptr<ScriptEditor> editor;
    std::string path;
    const std::string category = gbk(u8"平开窗系列");
    const std::string system = gbk(u8"恒达50平开窗");
};

// Loading shows CR LF line ends with the caret at 0. A saved script must come back byte for byte
// as GBK.
TEST_F(ScriptEditorTest, LoadsTheStoredScriptAndStoresItBackAsGbkWithCrLf) {
    std::vector<StoredScript> before = storedScripts(path);
    editor->loadAccessoryScript(path, category, system);
    std::string shown = editor->scriptText();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.find("\r\n"), std::string::npos);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
    editor->highlightWholeScript();
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0ul),
              5);  // the script opens with a keyword
    editor->show();
    testing::grabWindow(*editor, "script_editor");

    // Typed lines end in CR LF; a GBK-only character is stored and read back.
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    // Return at the document end starts a new line with CR LF, which the stored bytes below expect
    // before the typed text.
    QTest::keyClick(editor.get(), Qt::Key_Return);
    type(editor.get(), u8"备注 镕堃 数量 260.9");
    ASSERT_TRUE(editor->saveAccessoryScript(path, category, system));
    EXPECT_TRUE(dialogs.boxes.empty());

    std::vector<StoredScript> after = storedScripts(path);
    ASSERT_EQ(after.size(), before.size());
    // The system's record was replaced by one at the end of the file.
    EXPECT_EQ(after.back().category, category);
    EXPECT_EQ(after.back().system, system);
    EXPECT_EQ(after.back().bytes, *common::utf8ToGbk(shown) + "\r\n" + gbk(u8"备注 镕堃 数量 260.9"));
    // Index j walks the after list, skipping the replaced system, so every other record is checked
    // in its old order.
    for (size_t i = 0, j = 0; i < before.size(); ++i) {
        if (before[i].system == system) continue;
        EXPECT_EQ(after[j].bytes, before[i].bytes);
        ++j;
    }
    // Loading another system in between makes the last load show what the file now holds.
    editor->loadAccessoryScript(path, gbk(u8"推拉窗系列"), gbk(u8"恒达88推拉窗"));
    editor->loadAccessoryScript(path, category, system);
    EXPECT_EQ(editor->scriptText(), shown + "\r\n" + utf8(u8"备注 镕堃 数量 260.9"));
}

TEST_F(ScriptEditorTest, AnOddLineIsNamedAndNothingIsWritten) {
    std::vector<StoredScript> before = storedScripts(path);
    setScript(utf8(u8"名称 铰链\r\n\r\n名称 执手 数量 2 备注\r\n单位 套\r\n规格 a b\r\n"));
    EXPECT_FALSE(editor->saveAccessoryScript(path, category, system));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, gbk(u8"检测到第<3>行代码不符合规范要求,请检查!"));
    EXPECT_EQ(dialogs.boxes[0].title, gbk(u8"提示消息："));
    EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
    EXPECT_EQ(storedScripts(path).size(), before.size());
    EXPECT_EQ(storedScripts(path)[0].bytes, before[0].bytes);

    // A character outside GBK is refused at save, naming its line.
    setScript(utf8(u8"名称 铰链\r\n备注 😀"));
    EXPECT_FALSE(editor->saveAccessoryScript(path, category, system));
    EXPECT_EQ(dialogs.boxes.back().text, gbk(u8"检测到第<2>行含有不能保存的字符,请检查!"));
    EXPECT_EQ(storedScripts(path)[0].bytes, before[0].bytes);

    // With no system chosen, the save is refused with a box of its own.
    EXPECT_FALSE(editor->saveAccessoryScript(path, category, std::nullopt));
    EXPECT_EQ(dialogs.boxes.back().text, gbk(u8"请选择要保存的型材系统!"));
}

// Clearing and saving drops the system's record. Saving the empty script again finds no record and
// leaves every record's bytes as they were.
TEST_F(ScriptEditorTest, AnEmptyScriptRemovesTheRecordAndASecondSaveChangesNothing) {
    size_t count = storedScripts(path).size();
    editor->loadAccessoryScript(path, category, system);
    editor->clear();
    ASSERT_TRUE(editor->saveAccessoryScript(path, category, system));
    std::vector<StoredScript> once = storedScripts(path);
    EXPECT_EQ(once.size(), count - 1);
    for (const StoredScript& s : once) EXPECT_NE(s.system, system);
    ASSERT_TRUE(editor->saveAccessoryScript(path, category, system));
    std::vector<StoredScript> twice = storedScripts(path);
    ASSERT_EQ(twice.size(), once.size());
    for (size_t i = 0; i < once.size(); ++i) EXPECT_EQ(twice[i].bytes, once[i].bytes);
}

TEST_F(ScriptEditorTest, AStoredScriptThatDoesNotConvertIsReportedAndKept) {
    // The trailing byte pair is one that toUtf8 refuses, so this script cannot be shown as text.
    std::string damaged = gbk(u8"名称 铰链") + "\x81\x20";
    common::RecordDatabase& db = common::recordDatabase();
    ASSERT_TRUE(db.openDatabase(path));
    // byteString stores the bytes unchanged rather than as converted text.
    db.addRecord({common::FieldValue(category), common::FieldValue(gbk(u8"坏脚本系统")),
                  common::FieldValue::byteString(damaged)});
    ASSERT_TRUE(db.closeAllDatabases());

    editor->loadAccessoryScript(path, category, gbk(u8"坏脚本系统"));
    // Nothing is shown, and the box names the system whose script failed.
    EXPECT_TRUE(editor->scriptText().empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(gbk(u8"坏脚本系统")), std::string::npos);
    // The save that follows a category switch keeps it.
    EXPECT_TRUE(editor->saveAccessoryScript(path, category, gbk(u8"坏脚本系统")));
    EXPECT_EQ(storedScripts(path).back().bytes, damaged);
    // A script typed over it is refused instead of replacing it.
    setScript(utf8(u8"名称 铰链"));
    // The typed text differs from the kept bytes, so the save is refused and the damaged record
    // stays.
    EXPECT_FALSE(editor->saveAccessoryScript(path, category, gbk(u8"坏脚本系统")));
    EXPECT_EQ(storedScripts(path).back().bytes, damaged);
    // Another system is stored as usual.
    EXPECT_TRUE(editor->saveAccessoryScript(path, category, gbk(u8"新系统")));
}

TEST_F(ScriptEditorTest, AFileThatCannotBeOpenedIsNamed) {
    setScript(utf8(u8"名称 铰链"));
    std::string missing = folder + "/MCData/missing.edb";
    // The box must contain the full path of the file that would not open.
    EXPECT_FALSE(editor->saveAccessoryScript(missing, category, system));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(missing), std::string::npos);
}

TEST_F(ScriptEditorTest, TypingRestylesTheCaretLineOnly) {
    // 名称 takes six UTF-8 bytes, two characters of three bytes each, so "5555550" covers it and the
    // following space.
    setScript(utf8(u8"名称 铰链\r\n数量 2 长度"));
    editor->highlightWholeScript();
    // 名称 is a keyword (style 5) in both lines' first words.
    EXPECT_EQ(styles(0, 7), "5555550");
    long line2 = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1ul);
    EXPECT_EQ(styles(line2, line2 + 6), "555555");
    // Mark line 2 so that any restyling of it would show.
    editor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, static_cast<unsigned long>(line2), 31l);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSTYLING, 6ul, 7l);

    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0ul);
    type(editor.get(), u8"单位 ");
    EXPECT_EQ(styles(0, 7), "5555550");  // the new keyword
    // 单位 plus a space is 7 bytes, so the old 名称 now sits at bytes 7 to 13.
    EXPECT_EQ(styles(7, 13), "555555");  // 名称 moved along, styled again
    long moved = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1ul);
    EXPECT_EQ(styles(moved, moved + 6), "777777");
}

// The part names hold '(' , ')' and '+', which a pattern would read as syntax. The keyword must
// still be matched as written.
TEST_F(ScriptEditorTest, APartNameWithPatternCharactersKeepsHighlightingWorking) {
    std::string ini = folder + "/Yybw.ini";
    common::fs::writeWholeFile(ini, gbk(u8"[PKC]\r\nData=窗框(左),扇+压线\r\n"));
    editor->setupScriptEditor(ini);
    setScript(utf8(u8"名称 窗框(左) 数量 2 "));
    editor->highlightWholeScript();
    // The 28 bytes are 名称 (6, style 5), a space, 窗框(左) (6 + 1 + 3 + 1 = 11, style 5), a space, 数量
    // (6), a space, '2' as number style 10 shown as ':', and a final space.
    EXPECT_EQ(styles(0, 28),
              "555555"
              "0"
              "55555555555"
              "0"
              "555555"
              "0"
              ":"
              "0");
}

TEST_F(ScriptEditorTest, ALetterAfterAParenthesisOffersTheKeywordsAndSpaceOrEnterAcceptsOne) {
    // A letter after a parenthesis opens the list. Space accepts the match 长度 and keeps the space
    // itself.
    type(editor.get(), u8"数量 (长");
    ASSERT_TRUE(editor->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClick(editor.get(), Qt::Key_Space);
    EXPECT_FALSE(editor->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    EXPECT_EQ(editor->scriptText(), utf8(u8"数量 (长度 "));

    // A space or a line break shows no list.
    EXPECT_FALSE(editor->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    editor->clear();
    type(editor.get(), u8"名称(扇");
    ASSERT_TRUE(editor->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    // Return accepts the match, completes 扇压线 and ends the line with CR LF, after which no list is
    // open.
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_EQ(editor->scriptText(), utf8(u8"名称(扇压线\r\n"));
    EXPECT_FALSE(editor->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
}

}  // namespace
}  // namespace pelmor
