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
#include <map>

#include "common/exports.h"
#include "common/fs.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/ods_reader.h"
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
                // A box without that answer (a warning with OK alone) is answered with what it has.
                QAbstractButton* answer = box->button(boxAnswer);
                (answer ? answer : box->buttons().front())->click();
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

// Materials the optimiser cannot take whole: one of 260 piece lengths (more than it optimises), one
// with pieces longer than the 6000 mm stock beside pieces it cuts (first: the longest pieces lead). The
// requisition says each in its row's 备注 and the closing question names them; the plan window's run says the
// same.
TEST_F(LibraryOptimisationTest, MaterialsTheOptimiserLeavesShortAreSaidAndOnTheRequisition) {
    common::LoadedDesign d = tavrin::testing::makeDesign("C1", 0, 0, 0);
    for (int k = 0; k < 260; ++k)
        d.profileLines.push_back({"中梃", "ZT60", 300 + 10.5 * k, 1, 90, 90, "银白"});
    d.profileLines.push_back({"边框", "BK50", 7000, 2, 45, 45, "银白"});
    d.profileLines.push_back({"边框", "BK50", 1450.5, 4, 45, 45, "银白"});
    d.profileLines.push_back({"压线", "YX20", 260.9, 8, 45, 45, "银白"});
    const std::string list = scratch.write(d) + "|";
    const std::string expected =
        "以下材料没有全部优化下料,领料单上的支数不含没有下料的型材,请另行备料:\r\n"
        "边框 BK50: 超过原料长度，未下料: 7000×2\r\n"
        "中梃 ZT60: 规格数超过250种，未优化。";

    auto jlxcd = reinterpret_cast<common::exports::JLXCDFn>(dlsym(handle, "JLXCD"));
    ASSERT_NE(jlxcd, nullptr);
    Answerer answerer;
    const std::string out = scratch.path + "/out";
    common::fs::createFolder(out);
    jlxcd(list.c_str(), "6000", "5", (runDir() + "/MCData/XCLL.xls").c_str(), out.c_str(), "P-C");
    QWidget* settings = windowTitled("型材优化预览及修改");
    ASSERT_NE(settings, nullptr);
    buttonOf(settings, "确 定")->click();
    EXPECT_EQ(answerer.questions, std::vector<std::string>{"数据已输出。" + expected + "\r\n是否查看?"});

    const auto sheets = platform::testing::readWorkbook(platform::office::sharedOffice(),
                                                        out + "/P-C(型材领料单).xls", scratch.path);
    ASSERT_FALSE(sheets.empty());
    std::map<std::string, std::pair<std::string, std::string>> rows;  // code: bars, 备注
    for (int r = 4; r <= 6; ++r) {
        const std::string n = std::to_string(r);
        rows[sheets[0].text("C" + n)] = {sheets[0].text("E" + n), sheets[0].text("F" + n)};
    }
    auto u8 = [](const char8_t* t) { return std::string(reinterpret_cast<const char*>(t)); };
    EXPECT_EQ(rows["ZT60"], std::make_pair(std::string("0"), u8(u8"规格数超过250种，未优化。")));
    EXPECT_EQ(rows["BK50"].second, u8(u8"超过原料长度，未下料: 7000×2"));
    EXPECT_EQ(rows["BK50"].first, "1") << "the four 1450.5 pieces are ordered";
    EXPECT_EQ(rows["YX20"], std::make_pair(std::string("1"), std::string()));

    // The plan window's run says it once its plans are shown.
    auto xcyh = reinterpret_cast<common::exports::XCYHFn>(dlsym(handle, "XCYH"));
    answerer.questions.clear();
    xcyh(list.c_str(), "6000", "5", 0);
    settings = windowTitled("型材优化预览及修改");
    ASSERT_NE(settings, nullptr);
    buttonOf(settings, "确 定")->click();
    EXPECT_NE(windowTitled("优化材料单"), nullptr);
    EXPECT_EQ(answerer.questions, std::vector<std::string>{expected});
}

}  // namespace
