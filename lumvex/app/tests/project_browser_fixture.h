// The fixture of the project browser's tests: a temporary run directory with its own data folder,
// designs written into it, and the tree's items found by their texts.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <string>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/model/design_state.h"
#include "platform/bmp.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"

namespace lumvex::testing_browser {

namespace fs = common::fs;

// A double click as the user makes it: press and release, then the double click and its release
// (an item view takes a double click without a press before it for a first press).
inline void doubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

inline std::string designBytes(const std::string& code, double width, double height, int32_t quantity) {
    DesignFileHeader h;
    h.picture = platform::encodeBmp(platform::RgbImage{2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}});
    h.code = code;
    h.width = width;
    h.height = height;
    h.quantity = quantity;
    return writeDesignFile(h, {}, {});
}

class ProjectBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        resetDesignState();
        run = fs::temporaryFileName();
        fs::deleteFile(run);
        data = run + "/门窗数据";
        ASSERT_TRUE(fs::createFolderPath(run + "/Lumvex/Zdyh/示例工程/门窗数据/示例工程/外窗/DATA/"));
        ASSERT_TRUE(fs::createFolderPath(run + "/Lumvex/Zdyh/示例工程/工程文件/"));
        ASSERT_TRUE(common::iniWriteAll(
            ini(), {{"Dyc", "data", "NO"}, {"mlsz", "data", data}, {"mlsz", "bgml", run + "/工程文件"}}));
    }
    void TearDown() override {
        fs::deleteFolder(run);
        resetDesignState();
    }
    std::string ini() const { return run + "/szwj.ini"; }
    void design(const std::string& category, const std::string& code, double w, double h, int32_t n) {
        ASSERT_TRUE(fs::createFolderPath(data + "/" + category + "/DATA/"));
        ASSERT_TRUE(fs::writeWholeFile(data + "/" + category + "/" + code, designBytes(code, w, h, n)));
        ASSERT_TRUE(fs::writeWholeFile(data + "/" + category + "/DATA/" + code, "material data"));
    }
    static QTreeWidgetItem* find(QTreeWidget& tree, const char* project, const char* category = nullptr) {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* p = tree.topLevelItem(i);
            if (itemText(p) != project) continue;
            if (category == nullptr) return p;
            for (int j = 0; j < p->childCount(); ++j)
                if (itemText(p->child(j)) == category) return p->child(j);
        }
        return nullptr;
    }
    static std::string text(const QString& s) { return platform::fromQString(s); }

    std::string run, data;
    common::DialogStub dialogs;
};

}  // namespace lumvex::testing_browser
