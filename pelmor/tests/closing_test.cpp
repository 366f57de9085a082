// Closing the MaterialEditor: only edited panes are written, a write the disk refuses never keeps the
// user in the window, and a damaged database file, one of another file's layout or one behind a folder
// that cannot be written is named when the editor opens.
#include <Qsci/qsciscintilla.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "common/fs.h"
#include "pelmor/glass_types.h"
#include "pelmor/material_window.h"
#include "pelmor/script_editor.h"
#include "pelmor_fixture.h"

namespace pelmor::testing {
namespace {

class ClosingTest : public PelmorTest {
  protected:
    void TearDown() override {
        common::setDatabaseWriteFault(nullptr);
        PelmorTest::TearDown();
    }
    std::string bytes(const char* name) const {
        std::string out;
        common::fs::readWholeFile(path(name), out);
        return out;
    }
    // Types a glass name into the first empty row of the grid, as the user does: a double click on
    // the cell, the text, Return.
    static void typeGlassName(MaterialEditor& editor, const char* name) {
        QTableWidget* view = editor.glassGrid_;
        int row = 1;
        while (!editor.glassGrid_->grid().cellText(row, 1).empty()) ++row;
        QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QLineEdit* cellEditor = nullptr;
        for (QLineEdit* e : view->findChildren<QLineEdit*>())
            if (e->isVisible()) cellEditor = e;
        ASSERT_NE(cellEditor, nullptr);
        typeText(cellEditor, name);
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QApplication::processEvents();  // the cell takes the text by a queued call
        ASSERT_EQ(editor.glassGrid_->grid().cellText(row, 1), name);
    }
    // Empties the script editor with the keyboard.
    static void clearScript(MaterialEditor& editor) {
        editor.scriptEditor_->setFocus();
        QTest::keyClick(editor.scriptEditor_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor.scriptEditor_, Qt::Key_Delete);
        ASSERT_TRUE(editor.scriptEditor_->scriptText().empty());
    }
};

TEST_F(ClosingTest, NothingEditedClosesWithoutWritingEvenOnAReadOnlyDisk) {
    common::setDatabaseWriteFault([](const std::string&) { return true; });
    const std::string glass = bytes("BLMDB.edb"), script = bytes("PJMDB.edb");
    MaterialEditor editor(folder);
    editor.show();
    ASSERT_TRUE(editor.hasSystem());
    EXPECT_TRUE(editor.close());
    EXPECT_TRUE(stub.boxes.empty());
    EXPECT_EQ(bytes("BLMDB.edb"), glass);
    EXPECT_EQ(bytes("PJMDB.edb"), script);
}

TEST_F(ClosingTest, AFailedWriteLetsTheUserCloseNamingTheLostEdits) {
    common::setDatabaseWriteFault([this](const std::string& p) { return p == path("BLMDB.edb"); });
    const std::string glass = bytes("BLMDB.edb");
    MaterialEditor editor(folder);
    editor.show();
    typeGlassName(editor, "夹胶玻璃");

    // The write fails: the user is told, and asked; Cancel stays in the window with the edit.
    stub.answers = {common::MessageAnswer::Ok, common::MessageAnswer::Cancel};
    EXPECT_FALSE(editor.close());
    EXPECT_TRUE(editor.isVisible());
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_NE(stub.boxes[0].text.find("BLMDB.edb"), std::string::npos);
    EXPECT_NE(stub.boxes[1].text.find("玻璃数据"), std::string::npos);
    EXPECT_EQ(stub.boxes[1].text.find("配件脚本"), std::string::npos);
    EXPECT_EQ(stub.boxes[1].style, common::kOkCancel | common::kIconQuestion);

    // Escape, then OK: closed without saving; the file is as it was.
    stub.boxes.clear();
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(bytes("BLMDB.edb"), glass);
}

TEST_F(ClosingTest, OnlyTheEditedPaneIsWritten) {
    const std::string glass = bytes("BLMDB.edb");
    size_t scripts = texts("PJMDB.edb", {1, 2}).size();
    MaterialEditor editor(folder);
    editor.show();
    clearScript(editor);
    EXPECT_TRUE(editor.close());
    EXPECT_TRUE(stub.boxes.empty());
    EXPECT_EQ(texts("PJMDB.edb", {1, 2}).size(), scripts - 1);
    EXPECT_EQ(bytes("BLMDB.edb"), glass);
}

TEST_F(ClosingTest, ClosingWithNoSystemSelectedSaysWhichEditsAreDropped) {
    MaterialEditor editor(folder);
    editor.show();
    typeGlassName(editor, "夹胶玻璃");
    clearScript(editor);
    // A Ctrl click on the selected system leaves none selected.
    QListWidget* list = editor.systemList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(0)).center());
    ASSERT_FALSE(editor.hasSystem());
    const std::string glass = bytes("BLMDB.edb"), script = bytes("PJMDB.edb");
    EXPECT_TRUE(editor.close());
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].text, "没有选择型材系统,以下修改没有保存:\r\n玻璃数据\r\n配件脚本");
    EXPECT_EQ(bytes("BLMDB.edb"), glass);
    EXPECT_EQ(bytes("PJMDB.edb"), script);
}

TEST_F(ClosingTest, ADamagedDatabaseIsNamedWhenTheEditorOpensAndNeverWritten) {
    struct Case {
        const char* file;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"MLData.edb", [](std::string& b) { b.resize(1000); }},
        {"MDB.edb", [](std::string& b) { b.assign(b.size(), '\0'); }},
        {"BLMDB.edb", [](std::string& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TearDown();
        SetUp();
        stub.boxes.clear();
        std::string damaged = bytes(c.file);
        c.damage(damaged);
        ASSERT_TRUE(common::fs::writeWholeFile(path(c.file), damaged));
        {
            MaterialEditor editor(folder);
            editor.show();
            ASSERT_FALSE(stub.boxes.empty());
            EXPECT_EQ(stub.boxes[0].text, "以下材料数据文件已损坏,无法读取:\r\n" + path(c.file) +
                                              "\r\n请用备份的文件替换后再编辑!");
            EXPECT_EQ(stub.boxes[0].style, common::kIconError);
            // A new system or material cannot be stored in it.
            stub.inputAnswers.push_back(std::string("新系统"));
            editor.newSystemAction()->trigger();
            editor.close();
        }
        EXPECT_EQ(bytes(c.file), damaged);
    }
}

// Each database file in the place of each other one (a backup restored under the wrong name): named
// when the editor opens, and nothing the user does there writes into it.
TEST_F(ClosingTest, AFileOfAnotherLayoutIsNamedWhenTheEditorOpensAndNeverWritten) {
    const char* const names[] = {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb", "TPMDB.edb"};
    std::map<std::string, std::string> shipped;
    for (const char* name : names) shipped[name] = bytes(name);
    for (const char* place : names) {
        for (const char* name : names) {
            if (std::string(place) == name) continue;
            SCOPED_TRACE(std::string(name) + " in the place of " + place);
            TearDown();
            SetUp();
            stub.boxes.clear();
            ASSERT_TRUE(common::fs::writeWholeFile(path(place), shipped[name]));
            {
                MaterialEditor editor(folder);
                editor.show();
                ASSERT_FALSE(stub.boxes.empty());
                EXPECT_EQ(stub.boxes[0].text, "以下材料数据文件已损坏,无法读取:\r\n" + path(place) +
                                                  "\r\n请用备份的文件替换后再编辑!");
                EXPECT_EQ(stub.boxes[0].style, common::kIconError);
                // A new system, a new material, the glass types and the script.
                stub.inputAnswers.push_back(std::string("新系统"));
                editor.newSystemAction()->trigger();
                if (editor.hasSystem()) {
                    editor.newMaterialAction()->trigger();
                    if (MaterialWindow* window = editor.materialWindows().value(0)) {
                        typeText(window->nameEdit(), "新料");
                        typeText(window->codeEdit(), "NEW-1");
                        typeText(window->sectionAEdit(), "260.9");
                        QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
                        window->close();
                    }
                    typeGlassName(editor, "夹胶玻璃");
                    editor.saveGlassAction()->trigger();
                    clearScript(editor);
                    editor.saveScriptAction()->trigger();
                }
                editor.close();
            }
            EXPECT_EQ(bytes(place), shipped[name]);
        }
    }
}

// A copy of the program killed while storing MDB.edb left its journal; on a disk that refuses writes
// SQLite cannot take it back. The editor says the folder cannot be written, not that the file is
// damaged, and keeps the file and its journal as they are.
TEST_F(ClosingTest, AJournalOnADiskThatRefusesWritesIsSaidAsSuch) {
    const std::string mdb = path("MDB.edb");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* raw = nullptr;
        if (sqlite3_open(common::fs::toOsPath(mdb).c_str(), &raw) != SQLITE_OK) _exit(1);
        sqlite3_exec(raw, "PRAGMA cache_size = 2", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "UPDATE records SET f2 = 'x'", nullptr, nullptr, nullptr);
        _exit(0);  // killed before the commit
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string file = bytes("MDB.edb"), journal = bytes("MDB.edb-journal");
    ASSERT_FALSE(journal.empty());

    common::setDatabaseWriteFault([](const std::string&) { return true; });
    {
        MaterialEditor editor(folder);
        editor.show();
        ASSERT_EQ(stub.boxes.size(), 1u);
        EXPECT_EQ(
            stub.boxes[0].text,
            "以下材料数据文件所在的文件夹不能写入,上次中断的修改无法撤回,暂时无法读取(文件没有损坏):\r\n" +
                mdb + "\r\n请使该文件夹可以写入后再试!");
        EXPECT_EQ(editor.materialList()->topLevelItemCount(), 0);
        editor.close();
    }
    EXPECT_EQ(bytes("MDB.edb"), file);
    EXPECT_EQ(bytes("MDB.edb-journal"), journal);

    // Writable again: the killed write is taken back and every material is there as shipped.
    common::setDatabaseWriteFault(nullptr);
    stub.boxes.clear();
    MaterialEditor editor(folder);
    editor.show();
    EXPECT_TRUE(stub.boxes.empty());
    EXPECT_EQ(materials().size(), 164u);
    EXPECT_EQ(materials().front().name, "窗框");
}

}  // namespace
}  // namespace pelmor::testing
