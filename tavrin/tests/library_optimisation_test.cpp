// JLXCD and XCYH through libtavrin.so as the program binds them: the settings window, the plan
// window printed and saved, and the requisition files (label office). Every dialog the library
// raises is answered from a timer, as a user would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "common/exports.h"
#include "common/fs.h"
#include "platform/qt_text.h"
#include "platform/testing/pdf_pages.h"
#include "platform/testing/qt_test_app.h"
#include "tavrin/tests/fixtures.h"

using tavrin::testing::ScratchFolder;

namespace {

std::string runDir() { return std::getenv("LUMVEX_RUN_DIR"); }

QWidget* windowTitled(const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && platform::fromQString(w->windowTitle()) == title) return w;
    return nullptr;
}

QPushButton* buttonOf(QWidget* window, const char* text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (platform::fromQString(b->text()) == text) return b;
    return nullptr;
}

// Answers every modal dialog the library shows: message boxes with OK or Cancel (counted), the
// save dialog with a path, the print dialog with a PDF file.
struct Answerer {
    Answerer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                questions.push_back(platform::fromQString(box->text()));
                box->button(boxAnswer)->click();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                files->selectFile(QString::fromStdString(common::fs::toOsPath(savePath).string()));
                static_cast<QDialog*>(files)->accept();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                printDialogs++;
                if (printPath.empty()) {
                    print->reject();
                    return;
                }
                // The dialog's own "Print to File (PDF)" printer, its file name typed in.
                if (auto* name = print->findChild<QLineEdit*>(QStringLiteral("filename")))
                    name->setText(QString::fromStdString(common::fs::toOsPath(printPath).string()));
                static_cast<QDialog*>(print)->accept();
                return;
                print->reject();
            }
        });
        timer.start();
    }
    QTimer timer;
    QMessageBox::StandardButton boxAnswer = QMessageBox::Cancel;
    std::string savePath;
    std::string printPath;
    std::vector<std::string> questions;
    int printDialogs = 0;
};

class LibraryOptimisationTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::testing::testApplication();
        // The program loads Sarbek from its run directory; here the test loads it there first.
        ASSERT_NE(dlopen((runDir() + "/libsarbek.so").c_str(), RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
        handle = dlopen((runDir() + "/libtavrin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string designs() {
        common::LoadedDesign d = tavrin::testing::makeDesign("C1", 0, 0, 0);
        d.profileLines = {{"中梃", "ZT60", 1450.5, 4, 90, 90, "银白"},
                          {"边框", "BK50", 2100, 2, 45, 45, "银白"},
                          {"中梃", "ZT60", 780, 12, 90, 90, "银白"}};
        return scratch.write(d) + "|";
    }
    static void* handle;
    ScratchFolder scratch;
};

void* LibraryOptimisationTest::handle = nullptr;

TEST_F(LibraryOptimisationTest, XcyhShowsTheSettingsThenThePlans) {
    auto xcyh = reinterpret_cast<common::exports::XCYHFn>(dlsym(handle, "XCYH"));
    ASSERT_NE(xcyh, nullptr);
    Answerer answerer;
    xcyh(designs().c_str(), "6000", "5", 0);
    QWidget* settings = windowTitled("型材优化预览及修改");
    ASSERT_NE(settings, nullptr) << "XCYH returns once the settings window is shown";
    buttonOf(settings, "确 定")->click();
    QWidget* plans = windowTitled("优化材料单");
    ASSERT_NE(plans, nullptr);
    EXPECT_EQ(windowTitled("型材优化预览及修改"), nullptr);

    // Saved as a document; Cancel at the question keeps the file.
    answerer.savePath = scratch.path + "/下料单";
    buttonOf(plans, "保存为Word文档")->click();
    EXPECT_TRUE(common::fs::isFile(scratch.path + "/下料单.doc"));
    EXPECT_EQ(answerer.questions, std::vector<std::string>{"保存Word文档成功,是否打开此文档?"});
    EXPECT_TRUE(plans->isVisible());

    answerer.printPath = scratch.path + "/plans.pdf";
    buttonOf(plans, "全部打印")->click();
    answerer.printPath.clear();
    EXPECT_TRUE(plans->isVisible()) << "shown again after printing";
    EXPECT_EQ(platform::testing::pdfPageCount(scratch.path + "/plans.pdf"), 2) << "each plan on its own page";
    // The print dialog is offered; cancelled, nothing is printed and the window stays.
    buttonOf(plans, "全部打印")->click();
    EXPECT_EQ(answerer.printDialogs, 2);
    EXPECT_TRUE(plans->isVisible());
}

TEST_F(LibraryOptimisationTest, JlxcdWritesBothFilesIntoItsFolder) {
    auto jlxcd = reinterpret_cast<common::exports::JLXCDFn>(dlsym(handle, "JLXCD"));
    ASSERT_NE(jlxcd, nullptr);
    Answerer answerer;
    const std::string out = scratch.path + "/out";
    common::fs::createFolder(out);
    jlxcd(designs().c_str(), "6000", "5", (runDir() + "/MCData/XCLL.xls").c_str(), out.c_str(), "P-C");
    QWidget* settings = windowTitled("型材优化预览及修改");
    ASSERT_NE(settings, nullptr);
    buttonOf(settings, "确 定")->click();
    EXPECT_TRUE(common::fs::isFile(out + "/P-C(型材领料单).xls"));
    EXPECT_TRUE(common::fs::isFile(out + "/P-C(优化下料单).doc"));
    EXPECT_EQ(answerer.questions, std::vector<std::string>{"所有数据输出成功!是否查看?"});
}

}  // namespace
