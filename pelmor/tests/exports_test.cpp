// The exports of the built libpelmor.so: QDCX shows the editor on the run directory's database
// and returns when it closes; 新建材料接收数据 fills the next material window.
#include "common/exports.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <vector>

#include "common/fs.h"
#include "common/record_db.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"

namespace {

using platform::fromQString;
using platform::toQString;

// The records of a glass-type or script file by (category, system), each as its field texts, in file
// order within the system.
using SystemRecords = std::map<std::pair<std::string, std::string>, std::vector<std::vector<std::string>>>;
SystemRecords recordsBySystem(const std::string& file, int fields) {
    SystemRecords out;
    common::RecordDatabase db;
    if (!db.openDatabase(file)) return out;
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        std::vector<std::string> record;
        for (int f = 1; f <= fields; ++f) {
            common::FieldValue v = db.readField(f);
            record.push_back(v.type == common::FieldType::Bool ? (v.integer ? "1" : "0") : db.readText(f));
        }
        out[{record[0], record[1]}].push_back(record);
    }
    db.closeAllDatabases();
    return out;
}

// The library's run directory is the folder of the running program: the shipped database is
// copied beside this test program for the call.
class PelmorLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        std::string run = std::getenv("LUMVEX_RUN_DIR");
        here = common::fs::runDirectory();
        std::filesystem::remove_all(here + "/MCData");
        std::filesystem::create_directory(here + "/MCData");
        for (const char* name : {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb", "TPMDB.edb"})
            std::filesystem::copy_file(run + "/MCData/" + name, here + "/MCData/" + name);
        std::filesystem::copy_file(run + "/Yybw.ini", here + "/Yybw.ini",
                                   std::filesystem::copy_options::overwrite_existing);
        handle = dlopen((run + "/libpelmor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle) dlclose(handle);
        std::filesystem::remove_all(here + "/MCData");
        std::filesystem::remove(here + "/Yybw.ini");
    }
    std::string here;
    void* handle = nullptr;
};

TEST_F(PelmorLibraryTest, EditorOpensAndStoredValuesFillTheNextWindow) {
    auto store = reinterpret_cast<common::exports::storeMaterialToEditFn>(
        dlsym(handle, reinterpret_cast<const char*>(u8"新建材料接收数据")));
    auto qdcx = reinterpret_cast<common::exports::QDCXFn>(dlsym(handle, "QDCX"));
    ASSERT_NE(store, nullptr);
    ASSERT_NE(qdcx, nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN6pelmor19storeMaterialToEditERKNS_14MaterialToEditE"), nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN6common14recordDatabaseEv"), nullptr);

    EXPECT_EQ(store("型材", "X-7", nullptr, 260.9, 21, 1.5, nullptr, 0, 12), 12);

    // Once the editor is up: "新建材料(&L)" opens the next window, which is read and closed, then the
    // editor is closed. A last timer closes whatever is still open, so the test never waits.
    std::string title, system, code, sectionA;
    int systems = -1;
    QTimer::singleShot(0, [&] {
        QWidget* editor = QApplication::activeModalWidget();
        ASSERT_NE(editor, nullptr);
        title = fromQString(editor->windowTitle());
        if (auto* list = editor->findChild<QListWidget*>()) systems = list->count();
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || window == editor) return;
            QList<QLineEdit*> edits = window->findChildren<QLineEdit*>();
            if (edits.size() >= 3) {
                code = fromQString(edits[1]->text());
                sectionA = fromQString(edits[2]->text());
            }
            window->close();
        });
        for (QAction* action : editor->findChildren<QAction*>())
            if (fromQString(action->text()) == "新建材料(&L)") action->trigger();
        editor->close();
    });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        ADD_FAILURE() << "a window was still open";
        while (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    safety.start(30000);
    qdcx();
    safety.stop();
    EXPECT_EQ(title, "材料数据编辑窗口");
    EXPECT_EQ(systems, 2);
    EXPECT_EQ(code, "X-7");
    EXPECT_EQ(sectionA, "260.9");
}

// Browsing: every system of every series chosen with the mouse (the one already shown too) or the
// keyboard shows its own materials and glass types, and closing the editor leaves every system's
// glass types and script as they were (a save may move unchanged records to the end of the file).
TEST_F(PelmorLibraryTest, BrowsingEverySystemWithTheMouseShowsItsDataAndClosingKeepsIt) {
    auto qdcx = reinterpret_cast<common::exports::QDCXFn>(dlsym(handle, "QDCX"));
    ASSERT_NE(qdcx, nullptr);
    const std::string glassFile = here + "/MCData/BLMDB.edb", scriptFile = here + "/MCData/PJMDB.edb";
    const SystemRecords glassBefore = recordsBySystem(glassFile, 5);
    const SystemRecords scriptsBefore = recordsBySystem(scriptFile, 3);
    ASSERT_EQ(glassBefore.size(), 8u);
    ASSERT_EQ(scriptsBefore.size(), 8u);
    SystemRecords materialsBySystem;
    {
        common::RecordDatabase db;
        ASSERT_TRUE(db.openDatabase(here + "/MCData/MDB.edb"));
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            materialsBySystem[{db.readText(9), db.readText(1)}].push_back({db.readText(3)});
        }
        db.closeAllDatabases();
    }

    int clicks = 0;
    QTimer::singleShot(0, [&] {
        QWidget* editor = QApplication::activeModalWidget();
        ASSERT_NE(editor, nullptr);
        QComboBox* categories = nullptr;
        for (QComboBox* box : editor->findChildren<QComboBox*>())
            if (box->count() == 4 && box->itemText(0) == toQString("平开窗系列")) categories = box;
        auto* systems = editor->findChild<QListWidget*>();
        auto* glass = editor->findChild<QTableWidget*>();
        auto* list = editor->findChild<QTreeWidget*>();
        ASSERT_TRUE(categories && systems && glass && list);
        for (int c = 0; c < 4; ++c) {
            if (c > 0) {
                categories->setFocus();
                QTest::keyClick(categories, Qt::Key_Down);
            }
            const std::string category = fromQString(categories->currentText());
            ASSERT_EQ(systems->count(), 2) << category;
            // Mouse clicks, the one already shown included; then the keyboard.
            for (int row : {0, 1, 0, 0, 1}) {
                QListWidgetItem* item = systems->item(row);
                if (clicks % 5 < 4) {
                    QTest::mouseClick(systems->viewport(), Qt::LeftButton, {},
                                      systems->visualItemRect(item).center());
                } else {
                    QTest::keyClick(systems, Qt::Key_Down);
                }
                ++clicks;
                const std::pair<std::string, std::string> key{category, fromQString(item->text())};
                SCOPED_TRACE(key.second);
                EXPECT_TRUE(item->isSelected());
                const auto& types = glassBefore.at(key);
                for (int r = 1; r <= 9; ++r) {
                    QTableWidgetItem* cell = glass->item(r, 1);
                    std::string shown = cell ? fromQString(cell->text()) : std::string();
                    EXPECT_EQ(shown, size_t(r) <= types.size() ? types[size_t(r - 1)][2] : std::string())
                        << r;
                }
                EXPECT_EQ(list->topLevelItemCount(), int(materialsBySystem.at(key).size()));
            }
        }
        editor->close();
    });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        ADD_FAILURE() << "the editor was still open";
        while (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    safety.start(30000);
    qdcx();
    safety.stop();
    EXPECT_EQ(clicks, 20);
    EXPECT_EQ(recordsBySystem(glassFile, 5), glassBefore);
    EXPECT_EQ(recordsBySystem(scriptFile, 3), scriptsBefore);
}

}  // namespace
