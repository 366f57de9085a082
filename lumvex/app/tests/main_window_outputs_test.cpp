// The report, optimisation, preview and CAD commands reached from the real main window's menus and
// the design list's pop-up, against stand-in libraries that record every call.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/report_commands.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/editor/editor_window.h"
#include "lumvex/model/design_state.h"
#include "platform/cad/cad_drawing.h"
#include "platform/cad/testing/grown_drawing.h"
#include "platform/progress_shown.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_menus.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"

using namespace lumvex;
namespace fs = common::fs;
using platform::testing::findAction;

namespace {

// Each test gets a fresh temporary run folder. Its szwj.ini points the design data and report
// folders inside it, and a call log receives what the libraries record. Project A's category 外窗
// holds the two saved designs C1 and C2. The shared design state is reset on both sides, so no
// test sees another's drawing.
class MainWindowOutputsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        resetDesignState();
        // Only a fresh name is wanted. Any file at that path is deleted so that createFolderPath
        // below can make it a folder.
        run = fs::temporaryFileName();
        fs::deleteFile(run);
        data = run + "/门窗数据";
        reports = run + "/工程文件";
        log = run + "/calls.log";
        // Creating the report folder by its full path also creates the run folder, which the ini
        // written next goes into.
        ASSERT_TRUE(fs::createFolderPath(reports + "/"));
        // The window built in each test reads this ini to find the designs under data and to write
        // reports under reports. The tests compare the fields of the recorded calls against these
        // same strings.
        ASSERT_TRUE(common::iniWriteAll(run + "/szwj.ini", {{"Dyc", "data", "NO"},
                                                            {"mlsz", "data", data},
                                                            {"mlsz", "bgml", reports},
                                                            {"yhsz", "ylc", "6000"},
                                                            {"yhsz", "jf", "4.5"}}));
        // The libraries append one tab-separated line per call to the file named here. TearDown
        // unsets the variable, so it does not outlive the fixture.
        setenv("STANDIN_LOG", log.c_str(), 1);
        ASSERT_TRUE(fs::createFolderPath(data + "/A/外窗/DATA/"));
        for (const char* code : {"C1", "C2"}) {
            common::LoadedDesign design;
            design.code = code;
            design.width = 1260.9;
            design.height = 1450;
            design.quantity = 2;
            ASSERT_TRUE(lumvex::testing::writeDesignPair(data + "/A/外窗", design));
        }
    }
    void TearDown() override {
        unsetenv("STANDIN_LOG");
        fs::deleteFolder(run);
        resetDesignState();
    }
    // findAction is given only the bar's top-level actions, yet it finds items inside menus and
    // submenus, such as those under 一键建立生产报表. An ASSERT here ends only this helper; the failure is
    // recorded, but the calling test runs on.
    void trigger(MainWindow& window, const char* item) {
        QAction* action = findAction(window.menuBar()->actions(), item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    // The recorded calls, each a list of tab-separated fields; the log is emptied.
    std::vector<std::vector<std::string>> calls() {
        std::string text;
        // The result is not checked. A command that called nothing may leave no log, and the tests
        // then expect no calls.
        fs::readWholeFile(log, text);
        // Deleting the log after reading makes each call of calls() see only what happened since
        // the previous one.
        fs::deleteFile(log);
        std::vector<std::vector<std::string>> result;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            // A trailing tab yields no empty last field: "a\tb\t" gives {"a", "b"}.
            for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
            result.push_back(fields);
        }
        return result;
    }

    // run is the temporary folder, data and reports are the folders named in its ini, and log is
    // the call log.
    std::string run, data, reports, log;
    // Its boxes collect every message shown during the test. Its answers reply to the questions
    // asked, in order; for example, {Cancel, Ok} answers the first question 取消 and the second OK.
    common::DialogStub dialogs;
};

// After each command, calls() holds exactly the library calls it made. Field 0 is the function's
// name, one of those the libraries export.
TEST_F(MainWindowOutputsTest, MenusAndPopupCallTheLibraries) {
    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    QTreeWidget& tree = window.tree();
    // The first child of project A is category 外窗. It is made current for the list commands and
    // ticked for the directory commands.
    QTreeWidgetItem* category = tree.topLevelItem(0)->child(0);
    tree.setCurrentItem(category);
    category->setCheckState(0, Qt::Checked);
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    // Column 1 of a row holds the design's code, and the selected design's data file path is built
    // from it.
    list->topLevelItem(1)->setSelected(true);
    const std::string selected = data + "/A/外窗/DATA/" + list->text(1, 1);

    trigger(window, "工程列表选择到报表");
    auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].size(), 6u);
    EXPECT_EQ(c[0][0], "xcclbg");
    // Each design path is followed by "|", so a single selected design gives its path plus one
    // "|". Field 2 is not checked.
    EXPECT_EQ(c[0][1], selected + "|");
    EXPECT_EQ(c[0][3], reports);
    EXPECT_EQ(c[0][4], "外窗");
    EXPECT_EQ(c[0][5], "1");

    trigger(window, "工程目录选择到报表");
    c = calls();
    ASSERT_EQ(c.size(), 1u);
    // The directory command passes every design of the ticked category in field 1, under the
    // report name 工程总报表.
    EXPECT_EQ(c[0][4], "工程总报表");
    EXPECT_NE(c[0][1].find(data + "/A/外窗/DATA/C1|"), std::string::npos);
    EXPECT_NE(c[0][1].find(data + "/A/外窗/DATA/C2|"), std::string::npos);

    // Both commands run before the log is read, so it holds their two calls in order.
    trigger(window, "列表选择优化");
    trigger(window, "目录选择优化");
    c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0][0], "XCYH");
    EXPECT_EQ(c[0][1], selected + "|");
    EXPECT_EQ(c[1][0], "XCYH");
    // C1 and C2 have codes of equal length, so both entries together are exactly twice one entry.
    // If one entry is n bytes, the list is 2n.
    EXPECT_EQ(c[1][1].size(), 2 * (data + "/A/外窗/DATA/C1|").size());

    // The one-click reports go into their own folder beside the report folder's other files.
    trigger(window, "工程列表选择建立");
    c = calls();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0][3], reports + "/A-外窗(工艺单)");

    // Each of the three setting commands makes a single call, into QDCX, QDSZ and BBSM in turn.
    trigger(window, "材料数据编辑");
    trigger(window, "门窗参数设置");
    trigger(window, "修改报表技术说明");
    c = calls();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0][0], "QDCX");
    EXPECT_EQ(c[1][0], "QDSZ");
    EXPECT_EQ(c[2][0], "BBSM");

    // The design list's pop-up: the saved material data of the selected design goes to the preview.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        findAction(menu->actions(), "预览材料信息")->trigger();
        menu->close();
    });
    // Emitting the signal with row 1's centre stands for a right click over that row, without a
    // real mouse event.
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(1)).center());
    c = calls();
    ASSERT_EQ(c.size(), 1u);
    // The preview receives exactly the selected design's data path, with none of the "|" the
    // report calls add.
    EXPECT_EQ(c[0], (std::vector<std::string>{"YLSJ", selected}));

    // On the drawing tab the preview is the program's own modal window of the drawing.
    window.tabs().setCurrentIndex(1);
    bool previewShown = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        previewShown = modal != nullptr;
        if (modal) modal->close();
    });
    trigger(window, "预览当前图形型材信息");
    EXPECT_TRUE(previewShown);
    // The drawing tab's preview reaches no library, so the log stays empty.
    EXPECT_TRUE(calls().empty());
}

// With a damaged material database the drawing's materials are calculated neither by toolbar 1's
// 材料预览 nor by the menu's preview: the file is named and no preview opens.
TEST_F(MainWindowOutputsTest, PreviewsOfTheDrawingNameADamagedMaterialDatabase) {
    const std::string shipped = std::string(std::getenv("LUMVEX_RUN_DIR")) + "/MCData";
    ASSERT_TRUE(fs::copyFolder(shipped, run + "/MCData"));
    std::string bytes;
    ASSERT_TRUE(fs::readWholeFile(run + "/MCData/MLData.edb", bytes));
    // The copied database is cut to its first 1000 bytes; that is the damage the messages must
    // name.
    ASSERT_TRUE(fs::writeWholeFile(run + "/MCData/MLData.edb", bytes.substr(0, 1000)));
    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    window.tree().setCurrentItem(window.tree().topLevelItem(0)->child(0));
    window.show();
    window.tabs().setCurrentIndex(1);
    int previewsShown = 0;
    // Any modal window counts, so a preview opened by either command makes previewsShown nonzero.
    auto closePreview = [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++previewsShown;
            modal->close();
        }
    };
    QToolBar* toolBar = window.editorControls().drawingToolBar();
    QAction* preview = findAction(toolBar->actions(), "材料预览");
    ASSERT_NE(preview, nullptr);
    // The timer is armed before each command, so a modal window that did open would be closed
    // rather than block the test.
    QTimer::singleShot(0, closePreview);
    QTest::mouseClick(toolBar->widgetForAction(preview), Qt::LeftButton);
    QTimer::singleShot(0, closePreview);
    trigger(window, "预览当前图形型材信息");
    // When no modal window opened, both timers are still pending. Processing events fires them
    // here instead of in a later test.
    QApplication::processEvents();
    EXPECT_EQ(previewsShown, 0);
    // One message per command, each naming the damaged file by its full path.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    for (const auto& box : dialogs.boxes)
        EXPECT_EQ(box.text, "以下材料数据文件已损坏,无法读取:\r\n" + run +
                                "/MCData/MLData.edb\r\n材料计算需要这些文件,请用备份的文件替换!");
}

// The one-click reports chosen with the mouse with nothing to write: no row selected in the list,
// or 取消 at the question of two ticked projects. The user is told, nothing is called, and the earlier
// folder stays byte for byte with nothing created beside it.
TEST_F(MainWindowOutputsTest, OneClickWithNothingToWriteKeepsTheEarlierFolder) {
    // Project B's category 门 exists on disk so that the second case can tick two projects.
    ASSERT_TRUE(fs::createFolderPath(data + "/B/门/DATA/"));
    // The earlier folder and its two files are checked byte for byte after each case.
    const std::string folder = reports + "/A-外窗(工艺单)";
    ASSERT_TRUE(fs::createFolderPath(folder + "/"));
    ASSERT_TRUE(fs::writeWholeFile(folder + "/A-外窗(门窗表).xls", "earlier table"));
    ASSERT_TRUE(fs::writeWholeFile(folder + "/A-外窗(加工工艺单).xls", "earlier drawing table"));

    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}, {"B", {"门"}}}, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::kWindowWaitMs));
    QTreeWidget& tree = window.tree();
    QTreeWidgetItem* category = tree.topLevelItem(0)->child(0);
    // A mouse click makes the category current without selecting any of its rows.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(category).center());
    ASSERT_EQ(tree.currentItem(), category);
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    ASSERT_TRUE(list->selectedItems().isEmpty());

    // The reports menu, then 一键建立生产报表, then the item are reached with the mouse. Each step waits
    // for the menu it opened, and the pointer is moved onto an item before it is clicked, as a
    // hand would.
    auto choose = [&](const char* item) {
        QMenuBar* bar = window.menuBar();
        QAction* reportsMenu = findAction(bar->actions(), "材料报表(&Y)");
        ASSERT_NE(reportsMenu, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reportsMenu).center());
        QMenu* menu = reportsMenu->menu();
        ASSERT_TRUE(platform::testing::waitForMenuShown(menu));
        QAction* production = findAction(menu->actions(), "一键建立生产报表");
        ASSERT_NE(production, nullptr);
        const QPoint at = menu->actionGeometry(production).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        QMenu* sub = production->menu();
        ASSERT_TRUE(platform::testing::waitForMenuShown(sub));
        QAction* action = findAction(sub->actions(), item);
        ASSERT_NE(action, nullptr);
        const QPoint itemAt = sub->actionGeometry(action).center();
        QTest::mouseMove(sub, itemAt);
        QTest::mouseClick(sub, Qt::LeftButton, {}, itemAt);
    };

    // The item to choose, whether two projects are ticked first, and the expected message texts in
    // order.
    struct Case {
        const char* item;
        bool tickTwoProjects;
        std::vector<std::string> boxes;
    } cases[] = {
        {"工程列表选择建立", false, {"没有可以输出的门窗数据,报表没有建立!"}},
        {"工程目录选择建立",
         true,
         {kTickedTableQuestion, kTickedTableQuestion, "没有可以输出的门窗数据,报表没有建立!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        if (c.tickTwoProjects) {
            tree.topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
            tree.topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
            // The two questions are both answered 取消, after which the command reports that there
            // is nothing to write.
            dialogs.answers = {common::MessageAnswer::Cancel, common::MessageAnswer::Cancel};
        }
        // Cleared per case, so each case counts only its own messages.
        dialogs.boxes.clear();
        choose(c.item);
        // Waiting for at least the expected number of boxes, then checking the exact count, still
        // fails on an extra box.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.boxes.size() >= c.boxes.size(); },
                                    platform::testing::kWindowWaitMs));
        ASSERT_EQ(dialogs.boxes.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(dialogs.boxes[i].text, c.boxes[i]);
        EXPECT_TRUE(calls().empty());
        EXPECT_EQ(fs::listFiles(folder),
                  (std::vector<std::string>{"A-外窗(加工工艺单).xls", "A-外窗(门窗表).xls"}));
        std::string bytes;
        EXPECT_TRUE(fs::readWholeFile(folder + "/A-外窗(门窗表).xls", bytes));
        EXPECT_EQ(bytes, "earlier table");
        EXPECT_TRUE(fs::readWholeFile(folder + "/A-外窗(加工工艺单).xls", bytes));
        EXPECT_EQ(bytes, "earlier drawing table");
        std::vector<std::string> beside;
        // The report folder must hold nothing but the earlier folder.
        for (const auto& entry : std::filesystem::directory_iterator(fs::toOsPath(reports)))
            beside.push_back(fs::fromOsPath(entry.path().filename()));
        EXPECT_EQ(beside, std::vector<std::string>{"A-外窗(工艺单)"}) << "something created beside it";
    }
    platform::testing::saveShot(window, "one_click_nothing_to_write");
}

TEST_F(MainWindowOutputsTest, CadExportOfAnEmptyDrawingIsRefused) {
    MainWindow window(run);
    // The export is wired up, so the refusal below comes from the empty drawing and not from a
    // missing command.
    EXPECT_TRUE(static_cast<bool>(window.editor().cadExport));
    trigger(window, "图形->CAD");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "当前没有绘制任何图形,请绘制后再转到CAD!");
    EXPECT_FALSE(fs::isFile(reports + "/CAD.dxf"));
}

// "图形->CAD" over a large drawing of the program's own, its save held back for a while (as a slow
// disk would): the windows' events run meanwhile (a timer of the test ticks), a progress window shows
// once it takes long, and the block is added to the drawing, which is handed to the desktop.
TEST_F(MainWindowOutputsTest, CadExportOfALargeDrawingLetsTheWindowsAnswerWithAProgressWindow) {
    // The application check answers yes, and the opener only records the path, so nothing reaches
    // the desktop.
    platform::cad::setDxfApplicationCheck([] { return true; });
    std::vector<std::string> opened;
    platform::cad::setDxfOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    const std::string cad = reports + "/CAD.dxf";
    const platform::cad::CadDrawing large = platform::cad::testing::grownDrawing(8 << 20);
    // Saved first, so the command has an existing CAD.dxf to read and add to. The final check
    // expects exactly one more block than this drawing has.
    ASSERT_EQ(platform::cad::saveDrawing(cad, large), "");
    // Every Write step of a staged save is held for 1500 ms, long enough for the progress window
    // to appear.
    common::fs::setStagedFaultPoint([](common::fs::StagedStep step, size_t) {
        if (step == common::fs::StagedStep::Write)
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return 0;
    });
    MainWindow window(run);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::kWindowWaitMs));
    // One element is placed straight into the design state, so the drawing is not empty and the
    // command is not refused.
    designState.designZoom = 7;
    designState.designElements.resize(1);
    designState.designElements[0].kind = 1.0f;
    designState.designElements[0].centreLine = {{100, 100}, {1300.5, 100}};
    designState.designElements[0].outline = {{100, 100}, {100, 150}, {1300.5, 100}, {1300.5, 150}};

    // ticks grows only while the command runs. More than 10 ticks shows the event loop kept
    // turning inside it.
    bool commandRuns = false;
    int ticks = 0;
    std::string progressCaption;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!commandRuns) return;
        ++ticks;
        // The title of any visible window marked as a progress window is kept.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->property(platform::kProgressWindowProperty).toBool())
                progressCaption = platform::fromQString(w->windowTitle());
    });
    ticker.start();
    commandRuns = true;
    trigger(window, "图形->CAD");
    commandRuns = false;
    ticker.stop();
    // The hooks are set through free functions and would outlast this test, so they are cleared
    // before the checks.
    common::fs::setStagedFaultPoint({});
    platform::cad::setDxfApplicationCheck(nullptr);
    platform::cad::setDxfOpener(nullptr);

    EXPECT_GT(ticks, 10) << "the windows' events did not run while the drawing was read and saved";
    EXPECT_EQ(progressCaption, "图形->CAD");
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->property(platform::kProgressWindowProperty).toBool())
            << "a progress window is left";
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(opened, std::vector<std::string>{fs::toOsPath(cad).string()});
    platform::cad::CadDrawing read;
    ASSERT_EQ(platform::cad::readDrawing(cad, read), "");
    // The added block holds one polyline, the single element drawn.
    ASSERT_EQ(read.blocks.size(), large.blocks.size() + 1);
    EXPECT_EQ(read.blocks.back().polylines.size(), 1u);
}

}  // namespace
