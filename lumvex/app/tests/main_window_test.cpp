// The main window on the real widgets: the design-information grid, the layout and its splitters,
// the menus and toolbars, saving, opening and deleting designs, the system combo boxes.
#include "lumvex/app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <cstdlib>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/editor_window.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/model/design_state.h"
#include "lumvex/model/element_kind.h"
#include "platform/qt_grid.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_typing.h"
#include "platform/testing/qt_widgets.h"

using namespace lumvex;
namespace fs = common::fs;
using platform::testing::doubleClick;
using platform::testing::findAction;
using platform::testing::saveShot;
using platform::testing::typeText;

namespace {

QString q(const char* gbk) { return platform::toQString(gbk); }
std::string text(const QString& s) { return platform::fromQString(s); }

std::vector<std::string> titles(const QList<QAction*>& actions) {
    std::vector<std::string> out;
    for (QAction* a : actions)
        if (!a->isSeparator()) out.push_back(text(a->text()));
    return out;
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        resetDesignState();
        const char* shipped = std::getenv("LUMVEX_RUN_DIR");
        ASSERT_NE(shipped, nullptr);
        run = fs::temporaryFileName();
        fs::deleteFile(run);
        ASSERT_TRUE(fs::createFolderPath(run + "/"));
        ASSERT_TRUE(fs::copyFolder(std::string(shipped) + "/MCData", run + "/MCData"));
        ASSERT_TRUE(fs::copyFile(std::string(shipped) + "/szwj.ini", run + "/szwj.ini"));
        ASSERT_TRUE(fs::copyFile(std::string(shipped) + "/Yybw.ini", run + "/Yybw.ini"));
        data = run + "/门窗数据";
        reports = run + "/工程文件";
        ASSERT_TRUE(common::iniWrite(run + "/szwj.ini", "mlsz", "data", data));
        ASSERT_TRUE(common::iniWrite(run + "/szwj.ini", "mlsz", "bgml", reports));
        ASSERT_TRUE(fs::createFolderPath(data + "/A/外窗/DATA/"));
        ASSERT_TRUE(fs::createFolderPath(reports + "/"));
    }
    void TearDown() override {
        fs::deleteFolder(run);
        resetDesignState();
    }

    // The window on the loaded project A with its category 外窗 current.
    std::unique_ptr<MainWindow> openWindow() {
        auto window = std::make_unique<MainWindow>(run);
        window->loadProjects({{"A", {"外窗"}}}, nullptr);
        window->tree().setCurrentItem(window->tree().topLevelItem(0)->child(0));
        return window;
    }

    // A casement window frame of 1260.9 x 1450 mm with a sash, drawn as the editor would.
    void drawDesign(MainWindow& window) {
        designState.designZoom = 7;  // a canvas unit is a millimetre
        DesignBuilder builder;
        builder.addFrame(kCasementWindowFrame, {100, 100}, {1360.9f, 1550});
        // The editor measures the design while it draws it.
        DrawingEditor& editor = window.editor();
        editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
        editor.drawDesign();
    }

    void typeIntoGrid(MainWindow& window, int row, const char* gbk) {
        // What the user's edit leaves in the cell: Qt raises the change, the grid hands it on.
        window.headerTable().item(row, 1)->setText(q(gbk));
    }

    common::DialogStub dialogs;
    std::string run, data, reports;
};

TEST_F(MainWindowTest, HeaderGridStartValuesAndReading) {
    MainWindow window(run);
    platform::QtGrid& grid = window.headerGrid();
    EXPECT_EQ(grid.cellText(0, 0), "项目");
    EXPECT_EQ(grid.cellText(0, 1), "数据");
    const char* const labels[] = {"门窗代号", "门窗数量", "窗台高度", "楼层", "备注"};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(grid.cellText(row, 0), labels[row - 1]);
        EXPECT_EQ(grid.cellColour(row, 0), 0xFF0000u);
    }
    EXPECT_EQ(grid.cellText(1, 1), "C1");
    EXPECT_EQ(grid.cellText(2, 1), "1");
    EXPECT_EQ(grid.cellText(3, 1), "900");
    EXPECT_EQ(designState.header.code, "C1");
    EXPECT_EQ(designState.header.quantity, 1);
    EXPECT_EQ(designState.header.sillHeight, 900);
    EXPECT_EQ(designState.header.floor, 0);
    EXPECT_EQ(designState.header.note, "");

    // Blanks anywhere in the code go; the quantity and the sill height are read whole with every
    // space removed, the floor as it is typed; a text that is none reads as 0 until it is mended
    // (every command that uses it refuses it).
    const struct {
        int row;
        const char* typed;
    } edits[] = {{1, " C 2 "}, {2, " 12 "}, {3, "９５０"}, {4, "三"}, {5, " 东立面 2F "}};
    for (const auto& e : edits) typeIntoGrid(window, e.row, e.typed);
    EXPECT_EQ(designState.header.code, "C2");
    EXPECT_EQ(designState.header.quantity, 12);
    EXPECT_EQ(designState.header.sillHeight, 950);
    EXPECT_EQ(designState.header.floor, 0);
    EXPECT_EQ(designState.header.note, " 东立面 2F ");
    const struct {
        int row;
        const char* typed;
        int32_t read;
    } numbers[] = {{2, "两樘", 0},   {2, " 1 2", 12},   {2, "1　2", 12}, {2, "2147483647", 0},
                   {3, "9 00", 900}, {3, "9 0 0.5", 0}, {4, "1 2", 0},   {4, " -2 ", -2}};
    for (const auto& n : numbers) {
        typeIntoGrid(window, n.row, n.typed);
        const int32_t read[] = {designState.header.quantity, designState.header.sillHeight,
                                designState.header.floor};
        EXPECT_EQ(read[n.row - 2], n.read) << n.typed;
    }
}

TEST_F(MainWindowTest, GridIsEditableOnlyOnTheDrawingTab) {
    MainWindow window(run);
    EXPECT_TRUE(window.headerGridLocked());
    window.tabs().setCurrentIndex(1);
    EXPECT_FALSE(window.headerGridLocked());
    EXPECT_TRUE(window.headerGrid().cellReadOnly(1, 0));  // the labels never
    window.tabs().setCurrentIndex(0);
    EXPECT_TRUE(window.headerGridLocked());

    // A drawing tool from toolbar 1 shows the drawing tab and unlocks the grid; from the menu it does not.
    window.editorControls().toolButton(2)->click();
    EXPECT_EQ(window.tabs().currentIndex(), 1);
    EXPECT_FALSE(window.headerGridLocked());
    EXPECT_EQ(text(window.editorControls().statusPart(2)->text()), "按下<F键>表示横中挺,<T键>表示竖中挺");
}

TEST_F(MainWindowTest, LayoutSplittersAndResize) {
    MainWindow window(run);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::kWindowWaitMs));
    EXPECT_EQ(window.geometry().size(), QSize(1445, 808));
    EXPECT_EQ(text(window.tabs().tabText(0)), "工程列表");
    EXPECT_EQ(text(window.tabs().tabText(1)), "通用绘制");

    // Splitter bar 3 dragged down by 30 pixels.
    QSplitter& column = window.columnSplitter();
    QWidget* properties = column.widget(1);
    QGroupBox& design = window.designGroup();
    const int propertiesHeight = properties->height();
    const int designHeight = design.height();
    const int designTop = design.y();
    QSplitterHandle* bar3 = column.handle(2);
    const QPoint grip = bar3->rect().center();
    QTest::mousePress(bar3, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar3, grip + QPoint(0, 30));
    QTest::mouseRelease(bar3, Qt::LeftButton, {}, grip + QPoint(0, 30));
    EXPECT_EQ(properties->height(), propertiesHeight + 30);
    EXPECT_EQ(design.height(), designHeight - 30);
    EXPECT_EQ(design.y(), designTop + 30);

    // A wider window widens the tabs; the canvas and the editor's buffer follow.
    window.tabs().setCurrentIndex(1);
    QApplication::processEvents();
    const int tabsWidth = window.tabs().width();
    window.resize(1645, 908);
    QApplication::processEvents();
    EXPECT_EQ(window.tabs().width(), tabsWidth + 200);
    CanvasWidget* canvas = window.editorControls().canvasWidget();
    ASSERT_NE(window.editor().canvas, nullptr);
    EXPECT_EQ(window.editor().canvas->width(), canvas->width());
    EXPECT_EQ(window.editor().canvas->height(), canvas->height());
    EXPECT_TRUE(saveShot(window, "main_window_drawing_tab"));
}

TEST_F(MainWindowTest, MenuMapAndAboutBox) {
    MainWindow window(run);
    EXPECT_EQ(titles(window.menuBar()->actions()),
              (std::vector<std::string>{"文件(&F)", "编辑(&T)", "绘制门窗(&I)", "门窗材料数据库(&V)",
                                        "材料报表(&Y)", "型材优化(&H)", "系统设置(&S)", "其它功能(&G)",
                                        "关于(&H)"}));
    auto items = [&](const char* menu) {
        return titles(findAction(window.menuBar()->actions(), menu)->menu()->actions());
    };
    EXPECT_EQ(items("文件(&F)"),
              (std::vector<std::string>{"新建门窗工程(&N)", "新建门窗类别(&M)", "删除门窗工程(&S)",
                                        "删除门窗类别(&L)", "重新加载门窗工程(&J)", "关闭程序(&X)"}));
    EXPECT_EQ(items("编辑(&T)"), (std::vector<std::string>{"撤销(&J)", "重复(&K)", "保存(&B)",
                                                           "删除门窗数据(&D)", "清除绘制图形(&Q)"}));
    EXPECT_EQ(items("系统设置(&S)"),
              (std::vector<std::string>{"门窗角度", "门窗参数设置", "修改报表技术说明"}));
    EXPECT_EQ(items("其它功能(&G)"), (std::vector<std::string>{"图形->CAD"}));
    EXPECT_EQ(items("材料报表(&Y)"),
              (std::vector<std::string>{"预览当前图形型材信息", "输出编辑图形到报表", "工程列表选择到报表",
                                        "工程目录选择到报表", "一键建立生产报表"}));

    // The drawing sheet of an empty drawing is refused before the office is asked.
    findAction(window.menuBar()->actions(), "输出编辑图形到报表")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "当前没有绘制任何图形!");
    EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    EXPECT_TRUE(fs::listFiles(reports).empty());
    // A fresh editor has the mitre corner.
    EXPECT_TRUE(findAction(window.menuBar()->actions(), "全局45度角")->isChecked());
    EXPECT_FALSE(findAction(window.menuBar()->actions(), "全局90度角")->isChecked());

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* box = dynamic_cast<AboutBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = true;
        EXPECT_EQ(text(box->windowTitle()), "关于窗口");
        EXPECT_EQ(box->size(), QSize(452, 336));
        EXPECT_TRUE(saveShot(*box, "about_box"));
        box->findChild<QPushButton*>()->click();
    });
    findAction(window.menuBar()->actions(), "作者说明")->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, SavingAddsARowThenReplacesItAfterTheQuestion) {
    auto window = openWindow();
    QtDesignList* list = window->findCategoryList();
    ASSERT_NE(list, nullptr);

    // Nothing drawn: the editor's message, nothing saved, the tab stays.
    window->tabs().setCurrentIndex(1);
    window->saveDesignCommand();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "目前没有可保存的门窗数据,请绘制完成后再保存!");
    EXPECT_EQ(window->tabs().currentIndex(), 1);
    dialogs.boxes.clear();

    drawDesign(*window);
    typeIntoGrid(*window, 1, " C 7 ");
    typeIntoGrid(*window, 2, "2");
    window->pressToolBar2(3);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(fs::isFile(data + "/A/外窗/C7"));
    EXPECT_TRUE(fs::isFile(data + "/A/外窗/DATA/C7"));
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->text(0, 1), "C7");
    EXPECT_EQ(list->text(0, 2), "( 1260.9 × 1450 )  -  2樘");
    EXPECT_EQ(window->tabs().currentIndex(), 0);
    EXPECT_TRUE(window->headerGridLocked());

    // Again under the same code: Cancel keeps everything, OK replaces the row.
    window->tabs().setCurrentIndex(1);
    typeIntoGrid(*window, 2, "3");
    dialogs.answers = {common::MessageAnswer::Cancel, common::MessageAnswer::Ok};
    window->saveDesignCommand();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "保存时发现有重复的窗号,是否覆盖数据!");
    EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    EXPECT_EQ(window->tabs().currentIndex(), 1);
    EXPECT_EQ(list->text(0, 2), "( 1260.9 × 1450 )  -  2樘");
    window->saveDesignCommand();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->text(0, 2), "( 1260.9 × 1450 )  -  3樘");
    EXPECT_EQ(window->tabs().currentIndex(), 0);

    // With a project current there is no category to save into.
    dialogs.boxes.clear();
    window->tree().setCurrentItem(window->tree().topLevelItem(0));
    window->saveDesignCommand();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "当前没有选择保存到那个类别");
}

TEST_F(MainWindowTest, OpeningAndDeletingDesigns) {
    auto window = openWindow();
    QtDesignList* list = window->findCategoryList();
    ASSERT_NE(list, nullptr);
    drawDesign(*window);
    for (const char* code : {"C1", "C2"}) {
        typeIntoGrid(*window, 1, code);
        window->saveDesignCommand();
    }
    ASSERT_EQ(list->rowCount(), 2);
    designState.designElements.clear();

    // Toolbar 2's delete on the list tab with no row selected changes nothing.
    list->clearSelection();
    window->pressToolBar2(11);
    EXPECT_EQ(list->rowCount(), 2);

    // Selecting a row shows its header and the count line; a double click opens it for drawing.
    list->selectOnly(1);
    EXPECT_EQ(window->headerGrid().cellText(1, 1), "C2");
    EXPECT_EQ(text(window->statusMessage()), "当前分类门窗总数量:2 个, 当前选中的有:1 个");
    emit list->itemDoubleClicked(list->topLevelItem(1), 1);
    EXPECT_EQ(window->tabs().currentIndex(), 1);
    EXPECT_FALSE(window->headerGridLocked());
    EXPECT_FALSE(designState.designElements.empty());
    EXPECT_EQ(designState.header.code, "C2");

    // On the drawing tab the same button clears the drawing and keeps the designs.
    window->pressToolBar2(11);
    EXPECT_TRUE(designState.designElements.empty());
    EXPECT_EQ(list->rowCount(), 2);

    // The menu deletes the selected designs without a question.
    window->tabs().setCurrentIndex(0);
    list->selectOnly(0);
    findAction(window->menuBar()->actions(), "删除门窗数据(&D)")->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->text(0, 1), "C2");
    EXPECT_FALSE(fs::exists(data + "/A/外窗/C1"));
    EXPECT_FALSE(fs::exists(data + "/A/外窗/DATA/C1"));
    list->selectOnly(0);
    window->pressToolBar2(11);
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_FALSE(fs::exists(data + "/A/外窗/C2"));
}

TEST_F(MainWindowTest, ToolKeysReachTheCanvasOnceAToolIsChosenOrTheCanvasClicked) {
    auto window = openWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), platform::testing::kWindowWaitMs));
    QTableWidget& table = window->headerTable();
    CanvasWidget* canvas = window->editorControls().canvasWidget();
    QWindow* handle = window->windowHandle();
    auto cellCentre = [&](int row) { return table.visualItemRect(table.item(row, 1)).center(); };
    auto pointerTo = [&](QWidget* widget, QPoint at) {
        QTest::mouseMove(handle, widget->mapTo(window.get(), at));
    };
    auto clickCanvas = [&](QPoint at) {
        pointerTo(canvas, at);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    };
    // A window frame drawn with toolbar 1's frame button.
    QToolButton* frames = window->editorControls().toolButton(1);
    QTest::mouseClick(frames, Qt::LeftButton, {}, QPoint(8, frames->height() / 2));
    clickCanvas({200, 100});
    clickCanvas({1000, 600});
    ASSERT_EQ(designState.designElements.size(), 4u) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);

    // The user was in the code cell of the design information, then chooses the bar tool from
    // toolbar 1 (which unlocks the grid) and presses F over the canvas, as the hint says.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cellCentre(1));
    ASSERT_EQ(QApplication::focusWidget(), &table);
    QToolButton* bars = window->editorControls().toolButton(2);
    QTest::mouseClick(bars, Qt::LeftButton, {}, QPoint(8, bars->height() / 2));
    EXPECT_EQ(window->tabs().currentIndex(), 1);
    EXPECT_FALSE(window->headerGridLocked());
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    const QPoint inside(600, 350);
    pointerTo(canvas, inside);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
    EXPECT_EQ(window->editor().barOrientation, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F);
    EXPECT_EQ(window->editor().barOrientation, 1);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, inside);
    ASSERT_EQ(designState.designElements.size(), 5u) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    EXPECT_EQ(designState.designElements.back().orientation, 1);  // the horizontal bar of F
    EXPECT_EQ(window->headerGrid().cellText(1, 1), "C1");
    EXPECT_EQ(designState.header.code, "C1");

    // A code being typed stays in its cell while the pointer passes over the canvas with the tool
    // active; a click in the canvas commits it and the keys reach the canvas again.
    pointerTo(table.viewport(), cellCentre(1));
    doubleClick(table.viewport(), cellCentre(1));
    QWidget* cellEditor = QApplication::focusWidget();
    ASSERT_NE(cellEditor, nullptr);
    ASSERT_NE(cellEditor, canvas);
    QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cellEditor, "C9");
    pointerTo(canvas, inside + QPoint(0, 40));
    EXPECT_EQ(QApplication::focusWidget(), cellEditor);
    EXPECT_EQ(window->editor().barOrientation, 1);
    // An empty spot of the canvas: a click there places nothing.
    const QPoint empty(20, 20);
    pointerTo(canvas, empty);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, empty);
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    EXPECT_EQ(designState.designElements.size(), 5u);
    EXPECT_EQ(window->headerGrid().cellText(1, 1), "C9");
    EXPECT_EQ(designState.header.code, "C9");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
    EXPECT_EQ(window->editor().barOrientation, 2);
    EXPECT_EQ(window->headerGrid().cellText(1, 1), "C9");

    // A tool from the menu gives the canvas the focus as well.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cellCentre(2));
    ASSERT_EQ(QApplication::focusWidget(), &table);
    findAction(window->menuBar()->actions(), "内开扇")->trigger();
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    EXPECT_TRUE(saveShot(*window, "main_window_tool_keys"));
}

// The pointer crossing the canvas while a number is typed takes no key from the cell, whatever tool
// is active; each tool key typed here (1, 2, F, T, A, D, W, S, V) would change the tool on the canvas.
TEST_F(MainWindowTest, ACellBeingEditedKeepsEveryKeyWhileThePointerCrossesTheCanvas) {
    auto window = openWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), platform::testing::kWindowWaitMs));
    drawDesign(*window);
    QTableWidget& table = window->headerTable();
    CanvasWidget* canvas = window->editorControls().canvasWidget();
    QWindow* handle = window->windowHandle();
    auto pointerTo = [&](QWidget* widget, QPoint at) {
        QTest::mouseMove(handle, widget->mapTo(window.get(), at));
    };
    const struct {
        int toolButton;  // toolbar 1's button of the active tool
        const char* typed;
    } cases[] = {{1, "456"}, {2, "12"}, {3, "260"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QToolButton* tool = window->editorControls().toolButton(c.toolButton);
        QTest::mouseClick(tool, Qt::LeftButton, {}, QPoint(8, tool->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), canvas);
        const float toolKind = window->editor().toolKind;
        const int orientation = window->editor().barOrientation;

        const QPoint cell = table.visualItemRect(table.item(2, 1)).center();  // 门窗数量
        pointerTo(table.viewport(), cell);
        doubleClick(table.viewport(), cell);
        QWidget* cellEditor = QApplication::focusWidget();
        ASSERT_NE(cellEditor, nullptr);
        ASSERT_NE(cellEditor, canvas);
        QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(cellEditor, Qt::Key_Delete);
        // Between keys the pointer goes over the canvas and back, as a hand on the mouse does.
        int step = 0;
        for (const char key : std::string(c.typed)) {
            pointerTo(canvas, QPoint(300 + 40 * step, 200 + 30 * step));
            QTest::keyClick(QApplication::focusWidget(), key);
            pointerTo(canvas, QPoint(500, 400 - 20 * step++));
        }
        ASSERT_EQ(QApplication::focusWidget(), cellEditor);
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(window->headerGrid().cellText(2, 1), c.typed);
        EXPECT_EQ(window->editor().toolKind, toolKind);
        EXPECT_EQ(window->editor().barOrientation, orientation);
    }
}

// The number fields of the design information typed key by key into their cells, then saved with
// toolbar 2's button: a text is saved at the value it reads as, or refused with the field and its
// range named, and nothing is written.
TEST_F(MainWindowTest, SavingTakesTheNumberFieldsAsTypedOrRefusesThem) {
    auto window = openWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), platform::testing::kWindowWaitMs));
    QtDesignList* list = window->findCategoryList();
    ASSERT_NE(list, nullptr);
    QTableWidget& table = window->headerTable();
    QWidget* save = window->toolBar2().widgetForAction(window->toolBar2().actions().at(0));
    ASSERT_NE(save, nullptr);
    const char* const quantityRule = "门窗数量必须是1到99999之间的整数!";
    const char* const sillRule = "窗台高度必须是0到100000之间的整数!";
    const char* const floorRule = "楼层必须是-999到999之间的整数!";
    const struct {
        int row;              // 2 quantity, 3 sill height, 4 floor
        const char* typed;    // GBK
        const char* refusal;  // nullptr: saved
        int32_t saved = 0;    // the value in the saved design file
    } cases[] = {
        {2, "456", nullptr, 456},
        {2, "１２", nullptr, 12},
        {2,
         "\xA1\xA1"
         "7",
         nullptr, 7},              // a full-width space before it
        {2, "1　2", nullptr, 12},  // every space removed, the full-width one too
        {2, "1 2", nullptr, 12},
        {2, "1e2", quantityRule},
        {2, "2.5", quantityRule},
        {2, "abc", quantityRule},
        {2, "二", quantityRule},
        {2, "", quantityRule},
        {2, "0", quantityRule},
        {2, "-1", quantityRule},
        {2, "99999", nullptr, 99999},
        {2, "100000", quantityRule},
        {2, "2147483647", quantityRule},
        {2, "99999999999", quantityRule},
        {3, "abc", sillRule},
        {3, "", sillRule},
        {3, "260.9", sillRule},
        {3, "1e3", sillRule},
        {3, "100001", sillRule},
        {3, "0", nullptr, 0},
        {3, "８５０", nullptr, 850},
        {3, "9 00", nullptr, 900},
        {4, "1 2", floorRule},  // the floor is read as typed
        {4, "三", floorRule},
        {4, "1000", floorRule},
        {4, "-1", nullptr, -1},
        {4, "", nullptr, 0},
    };
    auto typeInto = [&](int row, const QString& typed) {
        doubleClick(table.viewport(), table.visualItemRect(table.item(row, 1)).center());
        QWidget* cellEditor = QApplication::focusWidget();
        ASSERT_NE(cellEditor, nullptr);
        QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(cellEditor, Qt::Key_Delete);
        typeText(cellEditor, typed);
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QApplication::processEvents();  // the grid takes the typed text as the editor closes
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + ": " + c.typed);
        const std::string code = "Q" + std::to_string(++n);
        drawDesign(*window);
        window->tabs().setCurrentIndex(1);
        // The user types the code and the field (the others as they start), then presses save.
        const struct {
            int row;
            const char* typed;
        } cells[] = {{1, code.c_str()}, {2, "1"}, {3, "900"}, {4, ""}};
        for (const auto& cell : cells) typeInto(cell.row, q(cell.row == c.row ? c.typed : cell.typed));
        ASSERT_EQ(window->headerGrid().cellText(c.row, 1), c.typed);
        dialogs.boxes.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        const std::string saved = data + "/A/外窗/" + code;
        EXPECT_EQ(fs::isFile(saved), c.refusal == nullptr);
        EXPECT_EQ(fs::isFile(data + "/A/外窗/DATA/" + code), c.refusal == nullptr);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
            DesignFile file;
            ASSERT_TRUE(readDesignFileHead(saved, file, DesignReadDepth::Header));
            const int32_t read[] = {file.header.quantity, file.header.sillHeight, file.header.floor};
            EXPECT_EQ(read[c.row - 2], c.saved);
            ASSERT_GT(list->rowCount(), 0);
            EXPECT_EQ(list->text(list->rowCount() - 1, 2),
                      "( 1260.9 × 1450 )  -  " + std::to_string(file.header.quantity) + "樘");
            EXPECT_EQ(window->tabs().currentIndex(), 0);
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, c.refusal);
            EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
            EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
            EXPECT_EQ(window->tabs().currentIndex(), 1);  // the drawing stays to be mended
            if (std::string(c.typed) == "2.5") {
                EXPECT_TRUE(saveShot(*window, "main_window_quantity_refused"));
            }
        }
    }
}

// Every command that uses the design information reads it as the save does. A number the save
// refuses stops toolbar 1's 材料预览, the menu's preview of the drawing and the drawing report with
// the save's own message before anything is calculated or written; a quantity the save takes counts
// every profile line of the previews and of the saved data file for it.
TEST_F(MainWindowTest, EveryCommandReadsTheDesignInformationAsTheSaveDoes) {
    auto window = openWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), platform::testing::kWindowWaitMs));
    drawDesign(*window);
    QTabBar* tabBar = window->tabs().tabBar();
    QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
    ASSERT_EQ(window->tabs().currentIndex(), 1);
    QTableWidget& table = window->headerTable();

    // Each preview that opens is read and closed: the count of each profile line.
    std::vector<std::vector<int>> previews;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* preview = dynamic_cast<MaterialPreview*>(QApplication::activeModalWidget())) {
            std::vector<int> counts;
            const QTreeWidget* profiles = preview->lists().profiles;
            for (int i = 0; i < profiles->topLevelItemCount(); ++i)
                counts.push_back(profiles->topLevelItem(i)->text(4).toInt());
            previews.push_back(counts);
            preview->close();
        }
    });
    closer.start(10);

    QToolBar* drawing = window->editorControls().drawingToolBar();
    QWidget* previewButton = drawing->widgetForAction(findAction(drawing->actions(), "材料预览"));
    QWidget* save = window->toolBar2().widgetForAction(window->toolBar2().actions().at(0));
    ASSERT_TRUE(previewButton && save);
    auto chooseFromMenu = [&](const char* item) {
        QMenuBar* bar = window->menuBar();
        QAction* reportsMenu = findAction(bar->actions(), "材料报表(&Y)");
        ASSERT_NE(reportsMenu, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reportsMenu).center());
        QMenu* menu = reportsMenu->menu();
        ASSERT_TRUE(menu->isVisible());
        const QPoint at = menu->actionGeometry(findAction(menu->actions(), item)).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    };
    auto typeInto = [&](int row, const char* gbk) {
        // The user comes back to the window from a preview closed (the offscreen platform gives the
        // window no activation of its own when a modal window goes).
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), platform::testing::kWindowWaitMs));
        ASSERT_TRUE(platform::testing::typeIntoCell(table, row, 1, q(gbk)));
        ASSERT_EQ(window->headerGrid().cellText(row, 1), gbk);
    };

    // The counts of one piece of the design.
    QTest::mouseClick(previewButton, Qt::LeftButton);
    ASSERT_EQ(previews.size(), 1u);
    const std::vector<int> one = previews[0];
    ASSERT_FALSE(one.empty());
    auto times = [&](int quantity) {
        std::vector<int> counts;
        for (int count : one) counts.push_back(count * quantity);
        return counts;
    };

    const char* const quantityRule = "门窗数量必须是1到99999之间的整数!";
    const struct {
        int row;              // 2 quantity, 3 sill height, 4 floor
        const char* typed;    // GBK
        const char* refusal;  // nullptr: taken
        int quantity = 1;
    } cases[] = {
        {2, "12", nullptr, 12},
        {2, "1 2", nullptr, 12},
        {2, "1　2", nullptr, 12},
        {2, "2.5", quantityRule},
        {2, "abc", quantityRule},
        {2, "1e2", quantityRule},
        {3, "9 0 0.5", "窗台高度必须是0到100000之间的整数!"},
        {4, "1 2", "楼层必须是-999到999之间的整数!"},
    };
    enum Command { kToolBarPreview, kMenuPreview, kDrawingReport, kSave };
    int n = 0;
    for (const auto& c : cases) {
        const std::string code = "P" + std::to_string(++n);
        const struct {
            int row;
            const char* typed;
        } cells[] = {{1, code.c_str()}, {2, "1"}, {3, "900"}, {4, ""}};
        for (const auto& cell : cells) typeInto(cell.row, cell.row == c.row ? c.typed : cell.typed);
        for (const Command command : {kToolBarPreview, kMenuPreview, kDrawingReport, kSave}) {
            // The sheet of a quantity taken is the office's: drawing_report_tests.
            if (command == kDrawingReport && c.refusal == nullptr) continue;
            SCOPED_TRACE(std::string(c.typed) + " in row " + std::to_string(c.row) + ", command " +
                         std::to_string(command));
            dialogs.boxes.clear();
            previews.clear();
            profileLines.clear();
            if (command == kToolBarPreview) QTest::mouseClick(previewButton, Qt::LeftButton);
            if (command == kMenuPreview) chooseFromMenu("预览当前图形型材信息");
            if (command == kDrawingReport) chooseFromMenu("输出编辑图形到报表");
            if (command == kSave) QTest::mouseClick(save, Qt::LeftButton);
            QApplication::processEvents();
            if (c.refusal != nullptr) {
                ASSERT_EQ(dialogs.boxes.size(), 1u);
                EXPECT_EQ(dialogs.boxes[0].text, c.refusal);
                EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
                EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
                EXPECT_TRUE(previews.empty());
                EXPECT_TRUE(profileLines.empty()) << "calculated all the same";
                EXPECT_TRUE(fs::listFiles(reports).empty());
                EXPECT_FALSE(fs::exists(data + "/A/外窗/" + code));
                continue;
            }
            EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
            if (command == kSave) {
                common::LoadedDesign saved;
                ASSERT_EQ(common::loadMaterialDataFile(data + "/A/外窗/DATA/" + code, saved),
                          common::DataFileState::Usable);
                EXPECT_EQ(saved.quantity, c.quantity);
                std::vector<int> counts;
                for (const auto& line : saved.profileLines) counts.push_back(line.quantity);
                EXPECT_EQ(counts, times(c.quantity));
                // The save leaves the list tab shown; the next case draws on.
                QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
            } else {
                ASSERT_EQ(previews.size(), 1u);
                EXPECT_EQ(previews[0], times(c.quantity));
            }
        }
    }
    closer.stop();
}

// A design code is the name of the design's two files: one the disk cannot take with the names made
// from it, or that looks like another, is refused for its own reason before anything is written.
TEST_F(MainWindowTest, SavingRefusesUnusableCodesForTheirOwnReason) {
    auto window = openWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), platform::testing::kWindowWaitMs));
    QTableWidget& table = window->headerTable();
    QWidget* save = window->toolBar2().widgetForAction(window->toolBar2().actions().at(0));
    ASSERT_NE(save, nullptr);
    const std::string tooLong(250, 'a');
    const struct {
        std::string code;  // GBK, typed key by key
        const char* refusal;
    } cases[] = {
        {tooLong, "名称太长!在磁盘上最多150个字节(一个汉字占3个字节)。"},
        {".", "名称不能为“.”或“..”!"},
        {"..", "名称不能为“.”或“..”!"},
        {"C7　", "名称的开头和末尾不能有空格!"},  // a full-width blank the ASCII ones are not
        {"東方", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        drawDesign(*window);
        window->tabs().setCurrentIndex(1);
        doubleClick(table.viewport(), table.visualItemRect(table.item(1, 1)).center());
        QWidget* cellEditor = QApplication::focusWidget();
        ASSERT_NE(cellEditor, nullptr);
        QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(cellEditor, Qt::Key_Delete);
        typeText(cellEditor, q(c.code.c_str()));
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(window->headerGrid().cellText(1, 1), c.code);
        dialogs.boxes.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        if (c.refusal) {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, c.refusal);
            EXPECT_TRUE(fs::listFiles(data + "/A/外窗").empty());
            EXPECT_TRUE(fs::listFiles(data + "/A/外窗/DATA").empty());
        } else {
            EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
            EXPECT_TRUE(fs::isFile(data + "/A/外窗/" + c.code));
        }
    }
}

TEST_F(MainWindowTest, SystemComboBoxesFollowTheDatabaseAndTheChoice) {
    MainWindow window(run);
    auto& combos = window.systemCombos();
    std::string* chosen[4] = {&designState.casementWindowSystem, &designState.casementDoorSystem,
                              &designState.slidingWindowSystem, &designState.slidingDoorSystem};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(combos[i]->itemCount(), 0);
        EXPECT_EQ(*chosen[i], combos[i]->itemText(combos[i]->currentIndex()));
    }
    if (combos[2]->itemCount() > 1) {
        combos[2]->setCurrentIndex(1);
        EXPECT_EQ(designState.slidingWindowSystem, combos[2]->itemText(1));
    }
    // The items keep their bytes: what the combo shows is the text of the database.
    EXPECT_EQ(text(combos[0]->QComboBox::itemText(0)), combos[0]->itemText(0));
}

TEST_F(MainWindowTest, SystemCombosStayEmptyWithoutADatabase) {
    fs::deleteFolder(run + "/MCData");
    MainWindow window(run);
    for (SystemCombo* combo : window.systemCombos()) EXPECT_EQ(combo->itemCount(), 0);
    EXPECT_EQ(designState.casementWindowSystem, "");
}

}  // namespace
