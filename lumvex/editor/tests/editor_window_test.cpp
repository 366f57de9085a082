// The editor window driven with the mouse and keyboard on the offscreen platform, on the shipped run
// directory: tools from the menu and the toolbar, clicks, keys, pop-up menus, wheel and pan.
#include "lumvex/editor/editor_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "lumvex/editor/tests/editor_test_support.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"

namespace lumvex::testing_support {
namespace {

// The action of a menu (or of one of its submenus) with the given text.
QAction* findAction(QMenu* menu, const char* gbkText) {
    const QString text = platform::toQString(gbkText);
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu() != nullptr)
            if (QAction* inner = findAction(a->menu(), gbkText)) return inner;
    }
    return nullptr;
}

class EditorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        resetDesignState();
        MemoryComboBox a, b, c, d;
        ASSERT_TRUE(ProfileDatabase(shippedRunDirectory()).fillSystemCombos(a, b, c, d));
        window = std::make_unique<EditorWindow>(editor);
        window->resize(1100, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), platform::testing::kWindowWaitMs));
        common::setDialogService(&dialogs);  // the stub answers every box of the test
        canvas = window->controls().canvasWidget();
    }
    void TearDown() override {
        window.reset();
        resetDesignState();
    }

    void trigger(const char* menuTitle, const char* item) {
        QMenu* menu = window->controls().menu(menuTitle);
        ASSERT_NE(menu, nullptr) << menuTitle;
        QAction* action = findAction(menu, item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    void move(int x, int y, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, y), canvas->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    void click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        move(x, y);
        QTest::mouseClick(canvas, button, Qt::NoModifier, QPoint(x, y));
    }
    void key(QEvent::Type type, int qtKey, bool autoRepeat = false) {
        QKeyEvent event(type, qtKey, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(canvas, &event);
    }
    size_t count() const { return designState.designElements.size(); }

    DrawingEditor editor{shippedRunDirectory()};
    std::unique_ptr<EditorWindow> window;
    CanvasWidget* canvas = nullptr;
    common::DialogStub dialogs;
};

TEST_F(EditorWindowTest, UserDrawsSelectsEditsZoomsAndPans) {
    // A casement window frame, a bar in it and an inward sash in the left cell.
    trigger("绘制门窗(&I)", "平开窗框");
    move(60, 40);
    click(60, 40);
    move(300, 200);
    click(460, 440);
    ASSERT_EQ(count(), 4u);
    EXPECT_FLOAT_EQ(editor.toolKind, 0.0f);
    trigger("绘制门窗(&I)", "实体杆件(通用)");
    click(260, 240);
    ASSERT_EQ(count(), 5u);
    trigger("绘制门窗(&I)", "内开扇");
    click(150, 240);
    ASSERT_EQ(count(), 9u);
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    EXPECT_FALSE(canvas->shownImage().isNull());

    // A click on the bar (no tool) selects it and fills the property grid.
    editor.setDrawingTool(0.0f);
    const int32_t bar = 5;
    const CanvasPoint onBar = designState.designElements[bar - 1].centreLine.p1;
    click(int(onBar.x), int(onBar.y) + 40);
    EXPECT_EQ(editor.selectedElement, bar);
    EXPECT_GT(window->controls().propertyTable()->rowCount(), 1);

    // Toolbar button 3 chooses the inward sash and shows its hint; the tab signal is raised.
    int toolButtonUses = 0;
    window->controls().drawingToolButtonUsed = [&toolButtonUses] { ++toolButtonUses; };
    QTest::mouseClick(window->controls().toolButton(3), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FLOAT_EQ(editor.toolKind, kInwardCasementSash);
    EXPECT_EQ(platform::fromQString(window->controls().statusPart(2)->text()),
              "<W键>表示上悬扇,<S键>表示下悬扇,<A键>表示左开扇,<D键>表示右开扇,按下<V键>不放表示内开内倒");
    EXPECT_EQ(toolButtonUses, 1);

    // V held with auto-repeat, then released.
    key(QEvent::KeyPress, Qt::Key_V);
    EXPECT_EQ(editor.tiltTurn, 1);
    key(QEvent::KeyRelease, Qt::Key_V, true);
    key(QEvent::KeyPress, Qt::Key_V, true);
    EXPECT_EQ(editor.tiltTurn, 1);
    key(QEvent::KeyRelease, Qt::Key_V);
    EXPECT_EQ(editor.tiltTurn, 0);

    // Esc clears the selection.
    editor.setDrawingTool(0.0f);
    click(int(onBar.x), int(onBar.y) + 40);
    ASSERT_EQ(editor.selectedElement, bar);
    key(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(editor.selectedElement, 0);
    EXPECT_EQ(window->controls().propertyTable()->rowCount(), 1);

    // A right click on the selected bar pops up 设置中挺; its through-length item is triggered.
    click(int(onBar.x), int(onBar.y) + 40);
    click(int(onBar.x), int(onBar.y) + 40, Qt::RightButton);
    QMenu* barMenu = window->controls().menu("设置中挺");
    ASSERT_NE(barMenu, nullptr);
    EXPECT_TRUE(barMenu->isVisible());
    const size_t steps = designState.undoSteps.size();
    findAction(barMenu, "设置杆件为通长(&T)")->trigger();
    barMenu->hide();
    EXPECT_EQ(editor.selectedElement, 0);
    EXPECT_EQ(designState.undoSteps.size(), steps + 1);

    // A wheel step zooms in by 1.2 about the mouse.
    const double zoom = designState.designZoom;
    move(260, 240);
    QWheelEvent wheel(QPointF(260, 240), canvas->mapToGlobal(QPointF(260, 240)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    EXPECT_NEAR(designState.designZoom, zoom * 1.2, 1e-9);

    // A middle-button drag pans the design by the mouse movement.
    const CanvasPoint corner = designState.designElements[0].centreLine.p1;
    QTest::mousePress(canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(260, 240));
    EXPECT_EQ(editor.panning, 1);
    EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);
    move(290, 250, Qt::MiddleButton);
    QTest::mouseRelease(canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(290, 250));
    EXPECT_EQ(editor.panning, 0);
    EXPECT_EQ(canvas->cursor().shape(), Qt::CrossCursor);
    EXPECT_NEAR(designState.designElements[0].centreLine.p1.x, corner.x + 30, 1e-9);
    EXPECT_NEAR(designState.designElements[0].centreLine.p1.y, corner.y + 10, 1e-9);

    // 撤销 takes the through-length back, 重复 repeats it.
    const std::vector<DesignElement> through = designState.designElements;
    trigger("编辑(&T)", "撤销(&J)");
    EXPECT_NE(designState.designElements, through);
    trigger("编辑(&T)", "重复(&K)");
    EXPECT_EQ(designState.designElements, through);

    // 全局90度角 is checked alone and sets the angle of new frames.
    trigger("系统设置(&S)", "全局90度角");
    QMenu* angles = window->controls().menu("门窗角度");
    EXPECT_TRUE(findAction(angles, "全局90度角")->isChecked());
    EXPECT_FALSE(findAction(angles, "全局45度角")->isChecked());
    EXPECT_FLOAT_EQ(editor.getGlobalAngle(), 90.0f);

    const char* out = std::getenv("LUMVEX_GRAB_DIR");
    window->grab().save(QString::fromLocal8Bit(out != nullptr ? out : ".") + "/editor_window.png");
}

TEST_F(EditorWindowTest, WheelZoomStepsEvery120OfAngleDelta) {
    trigger("绘制门窗(&I)", "平开窗框");
    click(60, 40);
    move(460, 440);
    click(460, 440);
    ASSERT_EQ(count(), 4u);
    move(260, 240);
    auto wheel = [this](int amount) {
        QWheelEvent event(QPointF(260, 240), canvas->mapToGlobal(QPointF(260, 240)), QPoint(0, amount / 8),
                          QPoint(0, amount), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    };
    // Each gesture from a fresh start: the wheel amounts sent, and the zoom steps they make.
    struct Case {
        const char* name;
        std::vector<int> amounts;
        int steps;  // in minus out
    } cases[] = {
        {"a notch of an ordinary wheel", {120}, 1},
        {"a notch out", {-120}, -1},
        {"a fast turn of two notches", {240}, 2},
        {"a touchpad: seven small amounts are no step yet", {15, 15, 15, 15, 15, 15, 15}, 0},
        {"the eighth makes one", {15, 15, 15, 15, 15, 15, 15, 15}, 1},
        {"a high-resolution wheel, three notches", std::vector<int>(72, 5), 3},
        {"a turn back starts afresh", {100, -100, -20}, -1},
        {"the amount left over keeps", {90, 90, 90, 90}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wheel(c.amounts.front() > 0 ? -1 : 1);  // a small turn the other way clears what was left
        const double zoom = designState.designZoom;
        for (const int amount : c.amounts) wheel(amount);
        EXPECT_NEAR(designState.designZoom, zoom * std::pow(1.2, c.steps), 1e-9);
    }
}

}  // namespace
}  // namespace lumvex::testing_support
