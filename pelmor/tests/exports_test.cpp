// The exports of the built libpelmor.so: QDCX shows the editor on the run directory's database
// and returns when it closes; 新建材料接收数据 fills the next material window.
#include "common/exports.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <filesystem>

#include "common/fs.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"

namespace {

using platform::fromQString;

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

}  // namespace
