// The production workbooks and the drawing table written by the office and read back from the
// saved files (label office). The program starts the process's office once.
#include <QtTest/qtestspontaneevent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "platform/office/office.h"
#include "platform/program_ending.h"
#include "platform/qt_text.h"
#include "platform/testing/ods_reader.h"
#include "platform/testing/office_failures.h"
#include "platform/testing/own_tmp.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/test_children.h"
#include "tavrin/design_data.h"
#include "tavrin/drawing_table.h"
#include "tavrin/plan_document.h"
#include "tavrin/production_workbooks.h"
#include "tavrin/progress_window.h"
#include "tavrin/report_support.h"
#include "tavrin/tests/fixtures.h"

using namespace tavrin;
using platform::office::sharedOffice;
using platform::testing::OdsSheet;
using tavrin::testing::makeDesign;
using tavrin::testing::ScratchFolder;

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string runDir() { return std::getenv("LUMVEX_RUN_DIR"); }
std::string mcData(const std::string& name) { return runDir() + "/MCData/" + name; }

const common::DateTime kMay7{2024, 5, 7, 14, 5, 9};

class WorkbooksTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::testing::testApplication();
        sharedOffice().ensureRunning();
    }
    void SetUp() override {
        out = scratch.path + "/out";
        common::fs::createFolder(out);
    }
    void TearDown() override {
        EXPECT_EQ(sharedOffice().openDocumentCount(), 0) << "a workbook was left open";
    }

    std::vector<OdsSheet> read(const std::string& file) {
        EXPECT_TRUE(common::fs::isFile(file)) << file;
        return platform::testing::readWorkbook(sharedOffice(), file, scratch.path);
    }
    std::string list(const std::vector<LoadedDesign>& designs) {
        std::string text;
        for (size_t i = 0; i < designs.size(); ++i)
            text += scratch.write(designs[i], designs[i].code + "_" + std::to_string(i)) + "|";
        return text;
    }

    ScratchFolder scratch;
    std::string out;
    common::DialogStub dialogs;
};

TEST_F(WorkbooksTest, ProductionWorkbooksOfThreeDesigns) {
    LoadedDesign c1 = makeDesign("C1", 3, 2, 0, 1500, 1200, 2);
    c1.accessoryLines = {{"执手", "L", "", 2, "个", "左"}, {"滑轮", "", "", 1.25, "个", ""}};
    LoadedDesign c2 = makeDesign("C2", 1, 1, 0, 260.9, 1450.55, 1);
    c2.accessoryLines = {{"执手", "R", "", 1, "个", ""}, {"执手", "L", "", 3.5, "个", ""}};
    LoadedDesign m3 = makeDesign("M3", 0, 0, 0, 900, 2100, 3);
    buildProductionWorkbooks(list({c1, c2, m3}), mcData("MCB.xls"), out, "P-C", runDir(), kMay7);
    EXPECT_TRUE(dialogs.boxes.empty());

    std::vector<OdsSheet> doors = read(out + "/P-C(门窗表).xls");
    ASSERT_FALSE(doors.empty());
    const OdsSheet& d = doors[0];
    EXPECT_EQ(d.text("A1"), U8(u8"P-C门窗表(NO.24.5.7)"));
    std::vector<std::string> row3 = {d.text("A3"), d.text("B3"), d.text("C3"), d.text("D3"),
                                     d.text("E3"), d.text("F3"), d.text("G3")};
    EXPECT_EQ(row3, (std::vector<std::string>{"1", "C1", "1500", "1200", "2", "3.6", U8(u8"60系列")}));
    EXPECT_EQ(d.text("B4"), "C2");
    EXPECT_EQ(d.text("C4"), "260.9");
    EXPECT_EQ(d.text("D4"), "1450.55");
    EXPECT_EQ(d.text("F4"), "0.38");  // 260.9 x 1450.55 mm = 0.378... m2
    EXPECT_EQ(d.text("A5"), "3");
    EXPECT_EQ(d.text("F5"), "5.67");
    EXPECT_EQ(d.text("G5"), "");  // no profile lines: no system
    EXPECT_EQ(d.text("A6"), "");  // the model row, moved down
    EXPECT_EQ(d.text("A7"), U8(u8"合计"));
    EXPECT_EQ(d.cells.at("E7").formula, "of:=SUM([.E3:.E6])");
    EXPECT_EQ(d.cells.at("F7").formula, "of:=SUM([.F3:.F6])");
    EXPECT_EQ(d.text("E7"), "6");
    EXPECT_EQ(d.text("F11"), U8(u8"2024年5月7日14时5分9秒"));  // F8 before the rows went in
    {
        platform::office::Workbook book = sharedOffice().openWorkbook(out + "/P-C(门窗表).xls");
        platform::office::Workbook model = sharedOffice().openWorkbook(mcData("MCB.xls"));
        float h = model.sheet(1).rowHeight("A3");
        model.close();
        for (const char* row : {"A3", "A5", "A6", "A7"})
            EXPECT_NEAR(book.sheet(1).rowHeight(row), h, 0.1f) << row;
        book.close();
    }

    std::vector<OdsSheet> accessories = read(out + "/P-C(配件领料单).xls");
    const OdsSheet& a = accessories[0];
    EXPECT_EQ(a.text("A1"), U8(u8"P-C配件领料单(NO.24.5.7)"));
    // Equal name and 规格 summed in the first's place; another 规格 stays a line of its own.
    std::vector<std::vector<std::string>> rows;
    for (int r = 3; r <= 5; ++r) {
        std::string n = std::to_string(r);
        rows.push_back({a.text("A" + n), a.text("B" + n), a.text("C" + n), a.text("D" + n), a.text("E" + n),
                        a.text("G" + n)});
    }
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", U8(u8"执手"), "L", "5.5", U8(u8"个"), U8(u8"左")}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", U8(u8"滑轮"), "", "1.3", U8(u8"个"), ""}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"3", U8(u8"执手"), "R", "1", U8(u8"个"), ""}));
    EXPECT_EQ(a.text("A8"), U8(u8"制表："));  // the template's row 5 moved down by 3

    std::vector<OdsSheet> glass = read(out + "/P-C(玻璃采购单).xls");
    const OdsSheet& g = glass[0];
    EXPECT_EQ(g.text("A1"), U8(u8"P-C玻璃订单(NO.24.5.7)"));
    EXPECT_EQ(g.text("B3"), "C1");
    EXPECT_EQ(g.text("C3"), U8(u8"5mm白玻"));
    EXPECT_EQ(g.text("D3"), "601.3");  // 601.25 to 1 decimal
    EXPECT_EQ(g.text("E3"), "801.8");
    EXPECT_EQ(g.text("F3"), "1");  // counts as stored: already multiplied
    EXPECT_EQ(g.text("G3"), "0.48");
    EXPECT_EQ(g.text("F4"), "2");
    EXPECT_EQ(g.text("H3"), U8(u8"扇玻璃"));
    EXPECT_EQ(g.text("B5"), "C2");
    EXPECT_EQ(g.merged(), (std::vector<std::string>{"A1:H1", "B3:B4"}));  // C1, C1 joined; C2 alone
    EXPECT_EQ(g.cells.at("F7").formula, "of:=SUM([.F3:.F6])");
    EXPECT_EQ(g.cells.at("G7").formula, "of:=SUM([.G3:.G6])");
}

TEST_F(WorkbooksTest, NoDesignsLeaveTheFormulasOverTheModelRow) {
    buildProductionWorkbooks("", mcData("MCB.xls"), out, "P-C", runDir(), kMay7);
    EXPECT_TRUE(dialogs.boxes.empty());
    std::vector<OdsSheet> doors = read(out + "/P-C(门窗表).xls");
    EXPECT_EQ(doors[0].cells.at("E4").formula, "of:=SUM([.E3:.E3])");
    EXPECT_EQ(doors[0].text("F8"), U8(u8"2024年5月7日14时5分9秒"));
    EXPECT_EQ(read(out + "/P-C(玻璃采购单).xls")[0].cells.at("G4").formula, "of:=SUM([.G3:.G3])");
}

TEST_F(WorkbooksTest, AMissingTemplateEndsWithOneMessageBeforeAnythingIsWritten) {
    // A run directory whose MCData lacks PJLL.xls.
    std::string run = scratch.path + "/run";
    common::fs::createFolderPath(run + "/MCData/");
    common::fs::copyFile(mcData("BLLL.xls"), run + "/MCData/BLLL.xls");
    std::set<int> before = platform::testing::ownOfficeProcesses();
    ASSERT_FALSE(before.empty());
    buildProductionWorkbooks(list({makeDesign("C1", 1, 1, 1)}), mcData("MCB.xls"), out, "P-C", run, kMay7);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "提示信息:");
    EXPECT_NE(dialogs.boxes[0].text.find("P-C(配件领料单).xls"), std::string::npos);
    EXPECT_NE(dialogs.boxes[0].text.find(run + "/MCData/PJLL.xls"), std::string::npos);
    EXPECT_TRUE(common::fs::listFiles(out).empty()) << "the three workbooks go together or not at all";
    EXPECT_EQ(platform::testing::ownOfficeProcesses(), before);  // the same office served every export

    // A base name that is no plain file name writes nothing.
    buildProductionWorkbooks("", mcData("MCB.xls"), out, "../P-C", runDir(), kMay7);
    exportDrawingTable("", mcData("BZTK.xls"), out, "a/b", 0);
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_FALSE(common::fs::exists(scratch.path + "/P-C(门窗表).xls"));
    EXPECT_TRUE(common::fs::listFiles(out).empty());

    // A missing drawing-table template.
    exportDrawingTable(list({makeDesign("C1", 1, 1, 1)}), scratch.path + "/none.xls", out, "T", 0);
    ASSERT_EQ(dialogs.boxes.size(), 4u);
    EXPECT_NE(dialogs.boxes[3].text.find("none.xls"), std::string::npos);
    EXPECT_EQ(platform::testing::ownOfficeProcesses(), before);
}

TEST_F(WorkbooksTest, DrawingTableOfOneSheetPerDesign) {
    LoadedDesign a = makeDesign("C1", 3, 2, 10, 1500.5, 1200.25, 2);
    LoadedDesign b = makeDesign("C1", 0, 1, 1);
    LoadedDesign c = makeDesign("C1", 1, 0, 0);
    c.picture = "not a picture";
    // The temporary pictures go to a folder of this test, to be seen gone afterwards.
    std::string tmp = scratch.path + "/tmp";
    common::fs::createFolder(tmp);
    std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    exportDrawingTable(list({a, b, c}), mcData("BZTK.xls"), out, "P-C(加工工艺单)", 0);
    if (oldTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", oldTmp.c_str(), 1);
    EXPECT_TRUE(common::fs::listFiles(tmp).empty());
    EXPECT_TRUE(dialogs.boxes.empty());
    std::vector<OdsSheet> sheets = read(out + "/P-C(加工工艺单).xls");
    ASSERT_EQ(sheets.size(), 3u);  // the model sheet is gone
    EXPECT_EQ(sheets[0].name, "C1");
    EXPECT_EQ(sheets[1].name, "C1-1");
    EXPECT_EQ(sheets[2].name, "C1-2");

    const OdsSheet& s = sheets[0];
    EXPECT_EQ(s.text("N3"), U8(u8"型材1"));
    EXPECT_EQ(s.text("O3"), "LX1");
    EXPECT_EQ(s.text("P3"), "1001.1");  // 1001.0625 to 1 decimal
    EXPECT_EQ(s.text("Q3"), "2");
    EXPECT_EQ(s.text("R3"), U8(u8"45°/90°"));
    EXPECT_EQ(s.text("O5"), "LX3");
    EXPECT_EQ(s.text("H5"), "601.25");  // glass sizes in full
    EXPECT_EQ(s.text("I6"), "802.75");
    EXPECT_EQ(s.text("J6"), "2");
    EXPECT_EQ(s.text("K5"), U8(u8"5mm白玻"));
    // Ten accessories: lines 1-8 in B24:F31, lines 9 and 10 in H24:L25.
    EXPECT_EQ(s.text("B24"), U8(u8"配件1"));
    EXPECT_EQ(s.text("C24"), U8(u8"规格1"));
    EXPECT_EQ(s.text("D24"), U8(u8"个"));
    EXPECT_EQ(s.text("E24"), "1.3");
    EXPECT_EQ(s.text("F24"), U8(u8"要求"));
    EXPECT_EQ(s.text("B31"), U8(u8"配件8"));
    EXPECT_EQ(s.text("B32"), U8(u8"工程名称："));
    EXPECT_EQ(s.text("H24"), U8(u8"配件9"));
    EXPECT_EQ(s.text("K25"), "10.3");
    EXPECT_EQ(s.text("H26"), "");
    EXPECT_EQ(s.text("I2"), "2");
    EXPECT_EQ(s.text("G2"), "C1");
    EXPECT_EQ(s.text("C32"), U8(u8"测试工程"));
    EXPECT_EQ(s.text("G19"), "1500.5");
    EXPECT_EQ(s.text("I19"), "1200.25");
    EXPECT_EQ(s.text("J2"), U8(u8"银白"));
    EXPECT_EQ(s.text("F1"), U8(u8"60系列"));
    ASSERT_EQ(s.pictures.size(), 1u);
    EXPECT_NEAR(s.pictures[0].x, 0, 0.5);
    EXPECT_NEAR(s.pictures[0].y, 15.5, 0.5);
    EXPECT_NEAR(s.pictures[0].width, 272, 0.5);
    EXPECT_NEAR(s.pictures[0].height, 224, 0.5);

    EXPECT_EQ(sheets[1].text("J2"), "");  // no profile lines: as the template has it
    EXPECT_EQ(sheets[1].text("N3"), "");
    EXPECT_EQ(sheets[1].pictures.size(), 1u);
    EXPECT_EQ(sheets[2].pictures.size(), 0u);  // bytes that are no picture: none, the rest written
    EXPECT_EQ(sheets[2].text("O3"), "LX1");
}

TEST_F(WorkbooksTest, SheetNamesTheSpreadsheetRefusesAreBounded) {
    std::string forty;
    for (int i = 0; i < 20; ++i) forty += "窗A";
    exportDrawingTable(list({makeDesign("C:1", 1, 0, 0), makeDesign("C:1", 1, 0, 0),
                             makeDesign(forty, 1, 0, 0), makeDesign("C_1", 1, 0, 0)}),
                       mcData("BZTK.xls"), out, "T", 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    std::vector<OdsSheet> sheets = read(out + "/T.xls");
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets[0].name, "C_1");
    EXPECT_EQ(sheets[1].name, "C_1-1");
    EXPECT_EQ(sheets[2].name,
              U8(u8"窗A窗A窗A窗A窗A窗A窗A窗A窗A窗A窗A窗A窗A窗A窗"));  // 29 characters and room for "-4"
    EXPECT_EQ(sheets[3].name, "C_1-2");
}

TEST_F(WorkbooksTest, KeepOpenHandsTheSavedFileToTheDesktop) {
    std::vector<std::string> opened;
    platform::office::setDesktopOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    exportDrawingTable(list({makeDesign("C1", 1, 1, 1)}), mcData("BZTK.xls"), out, "P-C", 1);
    platform::office::setDesktopOpener(nullptr);
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], common::fs::toOsPath(out + "/P-C.xls").string());
    EXPECT_EQ(read(out + "/P-C.xls")[0].name, "C1");
    EXPECT_TRUE(sharedOffice().running());  // kept for the next command
}

TEST_F(WorkbooksTest, KeepOpenSavedButNotShownSaysSoWithThePath) {
    platform::office::setDesktopOpener([](const std::string&) { return false; });
    exportDrawingTable(list({makeDesign("C1", 1, 1, 1)}), mcData("BZTK.xls"), out, "P-C", 1);
    platform::office::setDesktopOpener(nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "提示信息:");
    EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconWarning);
    EXPECT_EQ(dialogs.boxes[0].text.rfind("报表已保存:" + out + "/P-C.xls\r\n", 0), 0u)
        << dialogs.boxes[0].text;
    EXPECT_NE(dialogs.boxes[0].text.find("xdg-open"), std::string::npos) << "why it is not shown";
    EXPECT_EQ(read(out + "/P-C.xls")[0].name, "C1");
}

// The user closes the program while the workbook to be left open is saved: the save finishes (a
// call is given a few seconds after the close), but nothing is handed to the desktop after the close,
// and the words say that, not that the desktop has no application for it; so for a folder.
TEST_F(WorkbooksTest, ASavedReportNotHandedOverForTheCloseSaysSo) {
    std::vector<std::string> opened;
    platform::office::setDesktopOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    platform::office::setDocumentStepHook([](platform::office::DocumentStep step, const std::string&) {
        if (step == platform::office::DocumentStep::Save) platform::setProgramEnding();
    });
    exportDrawingTable(list({makeDesign("C1", 1, 1, 1)}), mcData("BZTK.xls"), out, "P-C", 1);
    platform::office::setDocumentStepHook({});
    const bool ended = platform::programEnding();
    showSavedFolder(out);
    qApp->setProperty(platform::kProgramEndingProperty, false);
    platform::office::setDesktopOpener(nullptr);
    ASSERT_TRUE(ended) << "the save was not reached";

    EXPECT_TRUE(opened.empty()) << "handed to the desktop after the close: " << opened[0];
    EXPECT_EQ(read(out + "/P-C.xls")[0].name, "C1");
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    const std::string why = platform::office::kNotHandedForTheClose;
    EXPECT_EQ(dialogs.boxes[0].text, "报表已保存:" + out + "/P-C.xls\r\n" + why);
    EXPECT_EQ(dialogs.boxes[1].text, "报表已保存:" + out + "\r\n" + why);
    for (const auto& box : dialogs.boxes) {
        EXPECT_EQ(box.title, "提示信息:");
        EXPECT_EQ(box.style, common::kOk | common::kIconWarning);
    }
}

TEST_F(WorkbooksTest, DrawingTableLinesBeyondTheSheetAreLeftOutAndNamed) {
    // Fourteen panes fill H5:K18 (row 19 holds the sizes); sixteen accessories fill B24:F31 and
    // H24:L31 (row 23 the headings, row 32 the footer). The glass order and the accessory
    // requisition carry every line; the sheet names the designs that lost some, in one message.
    exportDrawingTable(
        list({makeDesign("C1", 1, 20, 20), makeDesign("C2", 1, 14, 16), makeDesign("C1", 1, 15, 0)}),
        mcData("BZTK.xls"), out, "T", 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "提示信息:");
    EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconWarning);
    EXPECT_EQ(dialogs.boxes[0].text,
              "以下门窗的材料行在图纸上放不下,没有写入图纸(玻璃采购单和配件领料单列出全部的行):"
              "\r\nC1: 玻璃 6 行 配件 4 行\r\nC1-1: 玻璃 1 行");
    std::vector<OdsSheet> sheets = read(out + "/T.xls");
    ASSERT_EQ(sheets.size(), 3u);
    for (const OdsSheet& s : {sheets[0], sheets[1]}) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.text("H18"), "614.25");
        EXPECT_EQ(s.text("K18"), U8(u8"5mm白玻"));
        EXPECT_EQ(s.text("H19"), U8(u8"高度："));
        EXPECT_EQ(s.text("I19"), "1200");
        EXPECT_EQ(s.text("H23"), U8(u8"名称"));
        EXPECT_EQ(s.text("K23"), U8(u8"数量"));
        EXPECT_EQ(s.text("B31"), U8(u8"配件8"));
        EXPECT_EQ(s.text("H24"), U8(u8"配件9"));
        EXPECT_EQ(s.text("K24"), "9.3");
        EXPECT_EQ(s.text("H31"), U8(u8"配件16"));
        EXPECT_EQ(s.text("H32"), U8(u8"制表："));
        EXPECT_EQ(s.text("J32"), U8(u8"审核："));
        EXPECT_EQ(s.text("H33"), "");
    }
    EXPECT_EQ(sheets[2].text("H18"), "614.25");
    EXPECT_EQ(sheets[2].text("H19"), U8(u8"高度："));
}

// The first report after the start shows its window before the office's cold start keeps the
// thread busy for seconds.
TEST_F(WorkbooksTest, ProgressWindowIsPaintedBeforeTheOfficeStarts) {
    struct PaintWatch : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && dynamic_cast<ProgressWindow*>(watched) && !seen) {
                seen = true;
                officeRunningAtPaint = sharedOffice().running();
                label = platform::fromQString(static_cast<ProgressWindow*>(watched)->label()->text());
            }
            return false;
        }
        bool seen = false, officeRunningAtPaint = true;
        std::string label;
    };
    // The drawing table is the first report of the one-click production reports.
    sharedOffice().quit();
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    exportDrawingTable(list({makeDesign("C1", 1, 1, 1)}), mcData("BZTK.xls"), out, "T", 0);
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.seen);
    EXPECT_FALSE(watch.officeRunningAtPaint);
    EXPECT_EQ(watch.label, "正在导出数据-");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(read(out + "/T.xls").size(), 1u);
}

// The per-design loop lets the windows answer as the office's calls do, the user's input set aside:
// the progress window's close from the desktop and its Escape, tried at every turn of the loop, are
// neither taken (the window stays to the last design, the report is written whole) nor do they give
// up an office that answers.
TEST_F(WorkbooksTest, DrawingTableKeepsItsProgressWindowThroughTheLoopWhateverTheUserDoes) {
    constexpr int kDesigns = 12;
    std::vector<LoadedDesign> designs;
    for (int i = 1; i <= kDesigns; ++i) designs.push_back(makeDesign("C" + std::to_string(i), 1, 1, 1));
    const std::string designList = list(designs);
    int tries = 0, hiddenWhileRunning = 0;
    std::string lastLabel;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = dynamic_cast<ProgressWindow*>(w);
            if (progress == nullptr || progress->windowHandle() == nullptr) continue;
            const std::string label = platform::fromQString(progress->label()->text());
            if (label.rfind("正在导出数据-", 0) != 0 || label == "正在导出数据-")
                continue;  // not in the loop yet
            if (!progress->isVisible()) {
                ++hiddenWhileRunning;
                continue;
            }
            lastLabel = label;
            QCloseEvent close;
            QSpontaneKeyEvent::setSpontaneous(&close);
            QCoreApplication::sendEvent(progress->windowHandle(), &close);
            QTest::keyClick(progress->windowHandle(), Qt::Key_Escape);
            ++tries;
        }
    });
    user.start();
    const int lostBefore = platform::office::lostOfficeCount();
    exportDrawingTable(designList, mcData("BZTK.xls"), out, "T", 0);
    user.stop();
    EXPECT_GT(tries, 0) << "the loop never let the windows answer";
    EXPECT_EQ(hiddenWhileRunning, 0) << "the progress window was closed under the running report";
    EXPECT_EQ(lastLabel, "正在导出数据-100%") << "the progress window was gone before the last design";
    EXPECT_EQ(platform::office::lostOfficeCount(), lostBefore);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(read(out + "/T.xls").size(), static_cast<size_t>(kDesigns));
}

TEST_F(WorkbooksTest, NoDesignsKeepTheModelSheet) {
    exportDrawingTable("", mcData("BZTK.xls"), out, "T", 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    std::vector<OdsSheet> sheets = read(out + "/T.xls");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].text("A1"), U8(u8"门窗加工图"));
}

TEST_F(WorkbooksTest, DamagedFilesAreNamedInOneWarningAndTheRestIsWritten) {
    std::string bad = scratch.writeBytes("C9", tavrin::testing::negativeCountFile());
    exportDrawingTable(bad + "|" + list({makeDesign("C1", 1, 1, 1)}), mcData("BZTK.xls"), out, "T", 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(bad), std::string::npos);
    EXPECT_EQ(read(out + "/T.xls").size(), 1u);
}

}  // namespace

// A report the user still has open in the desktop office (its lock file beside it) is never replaced:
// the export writes none of its files and says why; once closed, the same export writes them.
TEST_F(WorkbooksTest, AReportOpenInTheDesktopOfficeIsNotReplaced) {
    const std::string designs = list({makeDesign("C1", 2, 1, 1, 1450.5, 1260.9, 2)});
    struct Case {
        const char* what;
        std::vector<std::string> files;  // the export's files; the second is the open one when there are two
        std::function<void()> run;
    } cases[] = {
        {"drawing table", {"T.xls"}, [&] { exportDrawingTable(designs, mcData("BZTK.xls"), out, "T", 0); }},
        {"production workbooks",
         {"P-C(门窗表).xls", "P-C(配件领料单).xls", "P-C(玻璃采购单).xls"},
         [&] { buildProductionWorkbooks(designs, mcData("MCB.xls"), out, "P-C", runDir(), kMay7); }},
        {"plan document",
         {"下料单.doc"},
         [&] {
             try {
                 writePlansDocument(sharedOffice(), {"1 #方式: 1450.5×4\r"}, out + "/下料单.doc",
                                    scratch.path + "/szwj.ini", {}, {});
             } catch (const ExportFailed& failure) {
                 showExportFailure(failure);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& file : c.files)
            ASSERT_TRUE(common::fs::writeWholeFile(out + "/" + file, "earlier " + file));
        const std::string open = c.files[c.files.size() > 1 ? 1 : 0];
        const std::string lock = out + "/.~lock." + open + "#";
        ASSERT_TRUE(common::fs::writeWholeFile(lock, "user,host,/home,15.12.2026 04:00,file:///\n"));
        dialogs.boxes.clear();
        c.run();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "报表没有完成:" + out + "/" + open +
                                             "\r\n文件已在其他程序中打开,请先关闭它,再重新输出。(它若已关"
                                             "闭,请删除锁定文件" +
                                             lock + ")");
        for (const std::string& file : c.files) {
            std::string bytes;
            EXPECT_TRUE(common::fs::readWholeFile(out + "/" + file, bytes));
            EXPECT_EQ(bytes, "earlier " + file);
        }

        ASSERT_TRUE(common::fs::deleteFile(lock));
        dialogs.boxes.clear();
        c.run();
        EXPECT_TRUE(dialogs.boxes.empty());
        for (const std::string& file : c.files) {
            std::string bytes;
            EXPECT_TRUE(common::fs::readWholeFile(out + "/" + file, bytes));
            EXPECT_NE(bytes, "earlier " + file);
        }
    }
}

// The plan document is saved by the office into a stand-in too: a save that cannot be put in place
// keeps the earlier document and leaves nothing beside it; one that can replaces it.
TEST_F(WorkbooksTest, AFailedPlanDocumentKeepsTheEarlierOne) {
    const std::string path = out + "/下料单.doc";
    ASSERT_TRUE(common::fs::writeWholeFile(path, "earlier plans"));
    auto write = [&] {
        bool saved = false;
        try {
            writePlansDocument(sharedOffice(), {"1 #方式: 1450.5×4\r", "2 #方式: 260.9×12\r"}, path,
                               scratch.path + "/szwj.ini", {}, [&] { saved = true; });
        } catch (const ExportFailed& failure) {
            EXPECT_EQ(failure.file, path);
            EXPECT_EQ(failure.reason, "无法写入报表:文件夹不能写入");
        }
        return saved;
    };
    common::fs::setStagedFaultPoint([](common::fs::StagedStep step, size_t) {
        return step == common::fs::StagedStep::Flush ? EROFS : 0;
    });
    EXPECT_FALSE(write());
    common::fs::setStagedFaultPoint({});
    std::string bytes;
    EXPECT_TRUE(common::fs::readWholeFile(path, bytes));
    EXPECT_EQ(bytes, "earlier plans");
    EXPECT_EQ(common::fs::listFiles(out), std::vector<std::string>{"下料单.doc"});
    EXPECT_EQ(common::fs::listFolders(out + "/.lumvex-staging"), std::vector<std::string>{});

    EXPECT_TRUE(write());
    EXPECT_TRUE(common::fs::readWholeFile(path, bytes));
    EXPECT_EQ(bytes.compare(0, 4, "\xD0\xCF\x11\xE0"), 0) << "not a Word 97 file";
    EXPECT_EQ(common::fs::listFiles(out), std::vector<std::string>{"下料单.doc"});
}

TEST_F(WorkbooksTest, AFailedReportKeepsTheEarlierOneAndNamesTheCause) {
    exportDrawingTable(list({makeDesign("C1", 1, 1, 1)}), mcData("BZTK.xls"), out, "T", 0);
    ASSERT_TRUE(dialogs.boxes.empty());
    std::string good;
    ASSERT_TRUE(common::fs::readWholeFile(out + "/T.xls", good));

    // Ends the office the moment the progress window shows a step while the workbook is open.
    struct OfficeKiller : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (armed && event->type() == QEvent::Paint && dynamic_cast<QLabel*>(watched) &&
                dynamic_cast<ProgressWindow*>(watched->parent()) && sharedOffice().openDocumentCount() > 0) {
                armed = false;
                for (const int pid : platform::testing::ownOfficeProcesses()) ::kill(pid, SIGKILL);
            }
            return false;
        }
        bool armed = true;
    };
    auto failAt = [](common::fs::StagedStep at, int error) {
        common::fs::setStagedFaultPoint(
            [=](common::fs::StagedStep step, size_t) { return step == at ? error : 0; });
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* cause;  // part of the message
    } cases[] = {
        {"disk full for the template's copy", [&] { failAt(common::fs::StagedStep::Write, ENOSPC); },
         "无法写入报表:磁盘已满"},
        {"folder not writable when the saved workbook is put in place",
         [&] { failAt(common::fs::StagedStep::Flush, EROFS); }, "无法写入报表:文件夹不能写入"},
        {"office killed before saving", [] {}, "无法写入报表:办公软件意外退出"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        c.arrange();
        OfficeKiller killer;
        if (std::string(c.what).starts_with("office")) qApp->installEventFilter(&killer);
        exportDrawingTable(list({makeDesign("C2", 2, 2, 2), makeDesign("C3", 3, 3, 3)}), mcData("BZTK.xls"),
                           out, "T", 0);
        qApp->removeEventFilter(&killer);
        common::fs::setStagedFaultPoint({});
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text.rfind("报表没有完成:" + out + "/T.xls\r\n", 0), 0u)
            << dialogs.boxes[0].text;
        EXPECT_NE(dialogs.boxes[0].text.find(c.cause), std::string::npos) << dialogs.boxes[0].text;
        EXPECT_FALSE(killer.armed && std::string(c.what).starts_with("office"));
        std::string after;
        EXPECT_TRUE(common::fs::readWholeFile(out + "/T.xls", after));
        EXPECT_TRUE(after == good) << "the earlier report changed";
        // Nothing of the failed attempt: no stand-in, no lock or temporary file of the office.
        EXPECT_EQ(common::fs::listFiles(out), std::vector<std::string>{"T.xls"});
        EXPECT_EQ(common::fs::listFolders(out + "/.lumvex-staging"), std::vector<std::string>{});
    }

    // A report folder that is a file.
    ASSERT_TRUE(common::fs::writeWholeFile(scratch.path + "/file", "x"));
    dialogs.boxes.clear();
    exportDrawingTable(list({makeDesign("C1", 1, 1, 1)}), mcData("BZTK.xls"), scratch.path + "/file", "T", 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("文件夹的位置上是一个文件"), std::string::npos)
        << dialogs.boxes[0].text;

    // With the office back, the report is written again and put in place.
    dialogs.boxes.clear();
    exportDrawingTable(list({makeDesign("C2", 2, 2, 2)}), mcData("BZTK.xls"), out, "T", 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(read(out + "/T.xls")[0].name, "C2");
}

namespace {

// Makes the office's save of the workbook it has open fail the way a disk with a few KB left makes
// it fail, and the disk full for any write after it: the first time the progress window paints while
// a workbook is open, its stand-in is replaced by a folder (the office cannot write it) and every
// staged write from then on fails with ENOSPC.
struct NearlyFullDiskForTheOffice : QObject {
    explicit NearlyFullDiskForTheOffice(std::string folder) : out(std::move(folder)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && event->type() == QEvent::Paint && dynamic_cast<QLabel*>(watched) &&
            dynamic_cast<ProgressWindow*>(watched->parent()) && sharedOffice().openDocumentCount() > 0) {
            armed = false;
            std::error_code ec;
            for (const auto& set : std::filesystem::directory_iterator(out + "/.lumvex-staging", ec))
                for (const auto& file : std::filesystem::directory_iterator(set.path(), ec))
                    if (file.path().extension() == ".xls") {
                        std::filesystem::remove(file.path(), ec);
                        std::filesystem::create_directory(file.path(), ec);
                    }
            common::fs::setStagedFaultPoint([](common::fs::StagedStep step, size_t) {
                return step == common::fs::StagedStep::Write ? ENOSPC : 0;
            });
        }
        return false;
    }
    std::string out;
    bool armed = true;
};

}  // namespace

// The three workbooks of one list are one set: a failure at any of them (a disk full while the
// templates are copied, the office's save on a nearly full disk, a folder that takes nothing when
// they are put in place) keeps all three earlier ones, and the one message says the cause in words,
// names the workbook and every one not written, never a stand-in or the office's own text.
TEST_F(WorkbooksTest, TheThreeWorkbooksAreReplacedTogetherOrNotAtAll) {
    // Glass order, accessory requisition, door table: the message names them in the reverse order.
    const std::vector<std::string> names = {"P-C(玻璃采购单).xls", "P-C(配件领料单).xls", "P-C(门窗表).xls"};
    std::vector<std::string> listed = names;
    std::sort(listed.begin(), listed.end());  // as listed: by byte order
    for (const std::string& name : names)
        ASSERT_TRUE(common::fs::writeWholeFile(out + "/" + name, "earlier " + name));
    const std::string designs =
        list({makeDesign("C1", 3, 2, 2, 1500, 1200, 2), makeDesign("C2", 1, 1, 1, 260.9, 1450.55)});
    auto failAt = [](common::fs::StagedStep at, size_t index, int error) {
        common::fs::setStagedFaultPoint(
            [=](common::fs::StagedStep step, size_t i) { return step == at && i == index ? error : 0; });
    };
    NearlyFullDiskForTheOffice disk(out);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string failed;  // the workbook the message names first
        const char* cause;
    } cases[] = {
        {"disk full as the accessory template is copied",
         [&] { failAt(common::fs::StagedStep::Write, 1, ENOSPC); }, names[1], "无法写入报表:磁盘已满"},
        {"the office's save on a nearly full disk", [&] { qApp->installEventFilter(&disk); }, names[2],
         "无法写入报表:磁盘已满"},
        {"the glass order cannot be put in place", [&] { failAt(common::fs::StagedStep::Rename, 2, EROFS); },
         names[0], "无法写入报表:文件夹不能写入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        c.arrange();
        buildProductionWorkbooks(designs, mcData("MCB.xls"), out, "P-C", runDir(), kMay7);
        qApp->removeEventFilter(&disk);
        common::fs::setStagedFaultPoint({});
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        const std::string& text = dialogs.boxes[0].text;
        EXPECT_EQ(text, "报表没有完成:" + out + "/" + c.failed + "\r\n" + c.cause +
                            "\r\n以下报表都没有写入,原来的文件保持不变:\r\n" + out + "/" + names[2] + "\r\n" +
                            out + "/" + names[1] + "\r\n" + out + "/" + names[0]);
        for (const std::string& name : names) {
            std::string bytes;
            EXPECT_TRUE(common::fs::readWholeFile(out + "/" + name, bytes));
            EXPECT_EQ(bytes, "earlier " + name);
        }
        EXPECT_EQ(common::fs::listFiles(out), listed);
        EXPECT_EQ(common::fs::listFolders(out + "/.lumvex-staging"), std::vector<std::string>{});
    }
    EXPECT_FALSE(disk.armed) << "the office's save was reached";

    // With room again, the three are written and replace the earlier ones together.
    dialogs.boxes.clear();
    buildProductionWorkbooks(designs, mcData("MCB.xls"), out, "P-C", runDir(), kMay7);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(read(out + "/P-C(玻璃采购单).xls")[0].text("B3"), "C1");
    EXPECT_EQ(read(out + "/P-C(门窗表).xls")[0].text("C4"), "260.9");
}

namespace {

using platform::office::DocumentStep;

// A fault made once and undone when the object goes.
struct Fault {
    virtual ~Fault() = default;
    virtual bool reached() const = 0;
};

// The office ended as it crashes at a step of the first document it is asked about.
struct OfficeLostAt : Fault {
    explicit OfficeLostAt(DocumentStep at) : lost(at) {}
    bool reached() const override { return lost.reached(); }
    platform::testing::OfficeLostAt lost;
};

// Ends the office while a workbook is open and its cells are being written: the first time the
// progress window paints a step while the office holds a document.
struct OfficeLostWhileWriting : QObject, Fault {
    OfficeLostWhileWriting() { qApp->installEventFilter(this); }
    bool reached() const override { return !armed; }
    ~OfficeLostWhileWriting() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && event->type() == QEvent::Paint && dynamic_cast<QLabel*>(watched) &&
            dynamic_cast<ProgressWindow*>(watched->parent()) && sharedOffice().running() &&
            sharedOffice().openDocumentCount() > 0) {
            armed = false;
            EXPECT_TRUE(platform::testing::killOwnOffice());
        }
        return false;
    }
    bool armed = true;
};

// A disk with a few KB left, as the office meets it at a step of the first document: the office
// cannot read or write the stand-in (a folder now stands in its place) and every staged write from
// then on fails with ENOSPC.
struct NearlyFullDiskAt : Fault {
    bool reached() const override { return !armed; }
    explicit NearlyFullDiskAt(DocumentStep at) {
        platform::office::setDocumentStepHook([this, at](DocumentStep step, const std::string& path) {
            if (!armed || step != at) return;
            armed = false;
            const std::filesystem::path standIn = common::fs::toOsPath(path);
            std::error_code ec;
            std::filesystem::remove(standIn, ec);
            std::filesystem::create_directory(standIn, ec);
            common::fs::setStagedFaultPoint([](common::fs::StagedStep s, size_t) {
                return s == common::fs::StagedStep::Write ? ENOSPC : 0;
            });
        });
    }
    ~NearlyFullDiskAt() override {
        platform::office::setDocumentStepHook({});
        common::fs::setStagedFaultPoint({});
    }
    bool armed = true;
};

// The office's failures as the user meets them: the office lost as the first workbook is opened,
// while its cells are written, as it is saved and as it is closed, and a nearly full disk at the open
// and at the save.
struct OfficeFailure {
    const char* name;
    std::unique_ptr<Fault> (*arrange)();
    const char* cause;
};
const OfficeFailure kOfficeFailures[] = {
    {"OfficeLostAtTheOpen",
     []() -> std::unique_ptr<Fault> { return std::make_unique<OfficeLostAt>(DocumentStep::Open); },
     "无法写入报表:办公软件意外退出"},
    {"OfficeLostAtACellWrite",
     []() -> std::unique_ptr<Fault> { return std::make_unique<OfficeLostWhileWriting>(); },
     "无法写入报表:办公软件意外退出"},
    {"OfficeLostAtTheSave",
     []() -> std::unique_ptr<Fault> { return std::make_unique<OfficeLostAt>(DocumentStep::Save); },
     "无法写入报表:办公软件意外退出"},
    {"OfficeLostAtTheClose",
     []() -> std::unique_ptr<Fault> { return std::make_unique<OfficeLostAt>(DocumentStep::Close); },
     "无法写入报表:办公软件意外退出"},
    {"NearlyFullDiskAtTheOpen",
     []() -> std::unique_ptr<Fault> { return std::make_unique<NearlyFullDiskAt>(DocumentStep::Open); },
     "无法写入报表:磁盘已满"},
    {"NearlyFullDiskAtTheSave",
     []() -> std::unique_ptr<Fault> { return std::make_unique<NearlyFullDiskAt>(DocumentStep::Save); },
     "无法写入报表:磁盘已满"},
};

// The two exports that meet them.
enum class FailingExport { ProductionWorkbooks, DrawingTable };

// One failure of one export a test of its own: a lost office costs an office start, and a program's
// shares of its tests stay short on a busy machine only when those starts are spread over them.
class OfficeFailuresTest : public WorkbooksTest,
                           public ::testing::WithParamInterface<std::tuple<FailingExport, size_t>> {};

std::string officeFailureName(const ::testing::TestParamInfo<OfficeFailuresTest::ParamType>& info) {
    const bool workbooks = std::get<0>(info.param) == FailingExport::ProductionWorkbooks;
    return std::string(workbooks ? "ProductionWorkbooks" : "DrawingTable") +
           kOfficeFailures[std::get<1>(info.param)].name;
}

}  // namespace

// Each failure, through the production workbooks and the drawing table: the message names the
// user's own report and the cause in words (never a stand-in, an errno number or the office's own
// text), the earlier reports stay byte for byte and nothing of the attempt is left; the same command
// run again (the office started anew where it was lost) writes the reports.
TEST_P(OfficeFailuresTest, NameTheReportAndTheCauseInWords) {
    const auto [which, index] = GetParam();
    const OfficeFailure& failure = kOfficeFailures[index];
    const std::vector<std::string> names = {"P-C(门窗表).xls", "P-C(配件领料单).xls", "P-C(玻璃采购单).xls",
                                            "T.xls"};
    for (const std::string& name : names)
        ASSERT_TRUE(common::fs::writeWholeFile(out + "/" + name, "earlier " + name));
    std::vector<std::string> listed = names;
    std::sort(listed.begin(), listed.end());
    const std::string designs =
        list({makeDesign("C1", 3, 2, 2, 1500, 1200, 2), makeDesign("C2", 1, 1, 1, 260.9, 1450.55)});
    const bool workbooks = which == FailingExport::ProductionWorkbooks;
    const std::function<void()> run = [&] {
        if (workbooks)
            buildProductionWorkbooks(designs, mcData("MCB.xls"), out, "P-C", runDir(), kMay7);
        else
            exportDrawingTable(designs, mcData("BZTK.xls"), out, "T", 0);
    };
    const std::string report = workbooks ? names[0] : names[3];  // the report the message names first
    std::vector<std::string> userPaths;
    for (const std::string& name : names) userPaths.push_back(out + "/" + name);
    {
        std::unique_ptr<Fault> fault = failure.arrange();
        run();
        EXPECT_TRUE(fault->reached());
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string& text = dialogs.boxes[0].text;
    EXPECT_EQ(text.rfind("报表没有完成:" + out + "/" + report + "\r\n" + failure.cause, 0), 0u) << text;
    EXPECT_EQ(platform::testing::notSaidInWords(text, userPaths), "");
    for (const std::string& name : names) {
        std::string bytes;
        EXPECT_TRUE(common::fs::readWholeFile(out + "/" + name, bytes));
        EXPECT_EQ(bytes, "earlier " + name) << name;
    }
    EXPECT_EQ(common::fs::listFiles(out), listed);
    EXPECT_EQ(common::fs::listFolders(out + "/.lumvex-staging"), std::vector<std::string>{});

    dialogs.boxes.clear();
    run();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
    const std::vector<std::string> written = workbooks
                                                 ? std::vector<std::string>(names.begin(), names.begin() + 3)
                                                 : std::vector<std::string>{names[3]};
    for (const std::string& name : written) {
        std::string bytes;
        EXPECT_TRUE(common::fs::readWholeFile(out + "/" + name, bytes));
        EXPECT_NE(bytes, "earlier " + name) << name;
    }
    const std::vector<OdsSheet> first = read(out + "/" + report);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].name, workbooks ? U8(u8"门窗表") : "C1");  // read back as UTF-8
}

INSTANTIATE_TEST_SUITE_P(Exports, OfficeFailuresTest,
                         ::testing::Combine(::testing::Values(FailingExport::ProductionWorkbooks,
                                                              FailingExport::DrawingTable),
                                            ::testing::Range(size_t{0}, std::size(kOfficeFailures))),
                         officeFailureName);

// The forms of a damaged or wrong template: each begins as the workbook it should be (or is no
// spreadsheet at all), so only the office's open tells it.
struct TemplateDamage {
    const char* what;
    std::function<std::string(const std::string& good)> bytes;  // the template's new bytes
    const char* reason;                                         // the message's line before the path
};

std::string wordDocument(const std::string& folder) {
    sharedOffice().ensureRunning();
    platform::office::Document doc = sharedOffice().newDocument();
    doc.appendText("不是工作簿");
    doc.saveAsWord97(folder + "/word.doc");
    doc.close();
    std::string bytes;
    EXPECT_TRUE(common::fs::readWholeFile(folder + "/word.doc", bytes));
    return bytes;
}

std::vector<TemplateDamage> templateDamages(const std::string& scratch) {
    const std::string doc = wordDocument(scratch);
    return {
        {"a text file", [](const std::string&) { return std::string("序号,名称\r\n1,中梃\r\n"); },
         "报表模板不是Excel工作簿,不能用来建立报表:"},
        {"cut at 2 KB", [](const std::string& good) { return good.substr(0, 2048); },
         "报表模板已损坏(办公软件不能把它作为Excel工作簿打开),不能用来建立报表:"},
        {"zeroed after 1 KB",
         [](const std::string& good) { return good.substr(0, 1024) + std::string(good.size() - 1024, '\0'); },
         "报表模板已损坏(办公软件不能把它作为Excel工作簿打开),不能用来建立报表:"},
        {"a Word document", [=](const std::string&) { return doc; },
         "报表模板不是电子表格文件,不能用来建立报表:"},
    };
}

// A template the office would open as something else (a text file under the template's name, a
// workbook cut short or zeroed that the office takes by its text import, a Word document) is
// refused before any report is replaced, naming the template and the cause; the earlier reports
// stay byte for byte and nothing of the attempt is left.
TEST_F(WorkbooksTest, ATemplateThatIsNoWorkbookIsRefusedBeforeAnythingIsWritten) {
    const std::string run = scratch.path + "/run";
    std::filesystem::create_directories(run + "/MCData");
    for (const char* name : {"MCB.xls", "PJLL.xls", "BLLL.xls", "BZTK.xls"})
        std::filesystem::copy_file(mcData(name), run + "/MCData/" + name);
    const std::string designs = list({makeDesign("C1", 2, 2, 2)});
    for (const char* name :
         {"P-C(门窗表).xls", "P-C(配件领料单).xls", "P-C(玻璃采购单).xls", "工程总报表.xls"})
        ASSERT_TRUE(
            common::fs::writeWholeFile(out + "/" + std::string(name), "earlier " + std::string(name)));
    struct Case {
        const char* templateName;
        std::function<void()> command;
        const char* report;
    } cases[] = {
        {"MCB.xls",
         [&] { buildProductionWorkbooks(designs, run + "/MCData/MCB.xls", out, "P-C", run, kMay7); },
         "P-C(门窗表).xls"},
        {"BLLL.xls",
         [&] { buildProductionWorkbooks(designs, run + "/MCData/MCB.xls", out, "P-C", run, kMay7); },
         "P-C(玻璃采购单).xls"},
        {"BZTK.xls", [&] { exportDrawingTable(designs, run + "/MCData/BZTK.xls", out, "工程总报表", 0); },
         "工程总报表.xls"},
    };
    for (const TemplateDamage& damage : templateDamages(scratch.path)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.templateName) + " " + damage.what);
            const std::string templ = run + "/MCData/" + c.templateName;
            std::string good;
            ASSERT_TRUE(common::fs::readWholeFile(templ, good));
            ASSERT_TRUE(common::fs::writeWholeFile(templ, damage.bytes(good)));
            dialogs.boxes.clear();
            c.command();
            ASSERT_TRUE(common::fs::writeWholeFile(templ, good));
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            const std::string& text = dialogs.boxes[0].text;
            EXPECT_EQ(text.rfind("报表没有完成:" + out + "/" + c.report + "\r\n" + damage.reason + templ, 0),
                      0u)
                << text;
            EXPECT_EQ(text.find(".lumvex-staging"), std::string::npos) << text;
            for (const std::string& name : common::fs::listFiles(out)) {
                std::string bytes;
                EXPECT_TRUE(common::fs::readWholeFile(out + "/" + name, bytes));
                EXPECT_EQ(bytes, "earlier " + name) << name;
            }
            EXPECT_EQ(common::fs::listFolders(out + "/.lumvex-staging"), std::vector<std::string>{});
        }
    }
}

namespace {

// The design list of the killed drawing table: three designs with pictures, in the folder named by
// LUMVEX_KILL_TEST_FOLDER (outside /tmp).
const char* const kKillFolder = "LUMVEX_KILL_TEST_FOLDER";

}  // namespace

// The program part of the next test, run only by it in a process of its own: a drawing table of
// three designs with pictures, the program killed outright (no clean-up of its own runs) as the
// office is asked to save it, every picture already in the workbook.
TEST(DrawingTableKill, DISABLED_KilledWhileSaving) {
    const char* folder = std::getenv(kKillFolder);
    ASSERT_NE(folder, nullptr);
    platform::testing::testApplication();
    common::DialogStub dialogs;
    std::string list;
    const std::string data = std::string(folder) + "/DATA";
    common::fs::createFolder(data);
    for (int i = 0; i < 3; ++i) {
        const std::string file = data + "/C" + std::to_string(i);
        ASSERT_TRUE(
            common::fs::writeWholeFile(file, common::writeMaterialDataFile(makeDesign("C1", 2, 1, 1))));
        list += file + "|";
    }
    platform::office::setDocumentStepHook([](platform::office::DocumentStep step, const std::string&) {
        if (step == platform::office::DocumentStep::Save) raise(SIGKILL);
    });
    exportDrawingTable(list, mcData("BZTK.xls"), std::string(folder) + "/out", "T", 0);
    ADD_FAILURE() << "the drawing table was never saved";
}

// A program killed during the drawing table leaves nothing in /tmp: no picture of a design, nor the
// office's profile or pipes. The program runs with a /tmp of its own (a scratch folder mounted there,
// listed after the kill) when the system lets the test mount one; else only its temporary folder
// (TMPDIR) is the scratch folder. A build under /tmp stays reachable in the program's own /tmp.
TEST(DrawingTableKill, AProgramKilledDuringTheDrawingTableLeavesNothingInTmp) {
    // In the build's folder: the folder holds the program's /tmp and, beside it, its designs and
    // report.
    char made[] = "kill-test-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = std::filesystem::absolute(made).string();
    struct Removed {
        std::string path;
        ~Removed() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removed{folder};
    const std::string tmp = folder + "/tmp", runtime = folder + "/runtime";
    for (const std::string& f : {tmp, runtime, folder + "/out"}) ASSERT_TRUE(common::fs::createFolder(f));
    chmod(runtime.c_str(), 0700);
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::string log = folder + "/program.log";
    const platform::testing::OwnTmp ownTmp(tmp, platform::testing::buildFolders({folder}));
    const pid_t test = getpid();
    const pid_t program = fork();
    if (program == 0) {
        platform::testing::endWithTheTest(test);
        const bool own = ownTmp.enter();
        setenv("TMPDIR", own ? "/tmp" : tmp.c_str(), 1);
        setenv(kKillFolder, folder.c_str(), 1);
        // The program runs the one test named below, whichever share of the tests this one is.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        unsetenv("GTEST_SHARD_STATUS_FILE");
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // as a desktop session has it, not in /tmp
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        std::printf("/tmp: %s\n", own ? "own" : "shared, TMPDIR the scratch folder");
        std::fflush(stdout);
        execl(self.c_str(), self.c_str(), "--gtest_also_run_disabled_tests",
              "--gtest_filter=DrawingTableKill.DISABLED_KilledWhileSaving", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(program, 0);
    // Bounded well past a cold office start and the table's drawing on a busy machine (seconds, a
    // minute at most), within half of ctest's limit.
    int status = 0;
    pid_t ended = 0;
    platform::testing::waitUntil([&] { return (ended = waitpid(program, &status, WNOHANG)) != 0; },
                                 std::chrono::seconds(200));
    if (ended == 0) {
        kill(program, SIGKILL);
        waitpid(program, &status, 0);
    }
    std::string said;
    common::fs::readWholeFile(log, said);
    ASSERT_NE(ended, 0) << "the program did not reach the save within 200 s\n" << said;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << said;
    std::printf("%s", said.substr(0, said.find('\n') + 1).c_str());  // which /tmp it had
    // The office's watcher ends the office and removes its files once the program is gone.
    platform::testing::waitUntil([&] { return ownTmp.leftBehind().empty(); }, std::chrono::seconds(60));
    for (const std::string& name : ownTmp.leftBehind())
        ADD_FAILURE() << "left in /tmp: " << name << "\n" << said;
}
