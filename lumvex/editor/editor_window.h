// The drawing editor on Qt: the canvas widget, the window side of the editor, the menus, toolbar,
// property grid and status bar that drive it, and a window holding them.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/editor_view.h"
#include "lumvex/materials/expression_evaluator.h"
#include "platform/qt_canvas.h"
#include "platform/qt_grid.h"

class QActionGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace lumvex {

// The input-device pairs of the middle button: pressed starts a pan, released ends it.
inline constexpr int32_t kPanStartA = 258, kPanStartB = 3;
inline constexpr int32_t kPanEndA = 259, kPanEndB = 3;

// The key state of a Qt event: Shift 1, Ctrl 2, Alt 4, summed.
int32_t keyStateOf(Qt::KeyboardModifiers modifiers);
// The editor's code of a key: letters and digits as their capital ASCII code, Esc 27; 0 for others.
int32_t keyCodeOf(int qtKey);

// The visible canvas: shows the presented buffer 1:1 and hands its events to the editor; a left click
// runs as a command of the program (platform::CommandRunning), as a menu item does.
class CanvasWidget : public QWidget {
  public:
    explicit CanvasWidget(DrawingEditor& editor, QWidget* parent = nullptr);
    void showImage(const QImage& image);
    const QImage& shownImage() const { return image_; }
    // A right click asks for a pop-up menu (1 to 3): the owner pops it up at the global position.
    std::function<void(int32_t menu, const QPoint& globalPos)> popupMenu;
    // The keyboard focus to the canvas, so the tool keys reach it; a grid cell being edited elsewhere
    // is committed or abandoned as a click on the canvas would.
    void takeFocus();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    DrawingEditor& editor_;
    QImage image_;
    // Wheel amount not yet turned into a zoom step (a notch of an ordinary wheel is 120).
    int wheelRemainder_ = 0;
};

// The window side of the editor on Qt widgets.
class QtEditorView : public EditorView {
  public:
    QtEditorView(CanvasWidget& canvas, std::array<QLabel*, 3> statusParts, QTimer& timer);
    void presentBuffer(const platform::Canvas& buffer) override;
    void setMousePointer(int pointer) override;
    void setStatusText(int part, const std::string& text) override;
    void startMessageTimer(int periodMs) override;
    // Queued input runs right after the handler returns; a nested event loop here would let a
    // second event enter the editor in the middle of the first.
    void processPendingEvents() override {}

  private:
    CanvasWidget& canvas_;
    std::array<QLabel*, 3> statusParts_;
    QTimer& timer_;
};

// The editor's controls installed into a main window: menus 编辑, 绘制门窗 and 系统设置, drawing
// toolbar 1, the hidden pop-up menus of a selected bar, the canvas widget, the group "构件属性" with
// the property grid, status parts 0 to 2 and the timer that clears part 0. The window lays out
// canvasWidget() and propertyGroup() itself. The program installs the dialogs service.
class EditorControls {
  public:
    EditorControls(DrawingEditor& editor, QMainWindow& window);
    ~EditorControls();

    CanvasWidget* canvasWidget() const { return canvas_; }
    QGroupBox* propertyGroup() const { return propertyGroup_; }
    QTableWidget* propertyTable() const { return propertyTable_; }
    QToolBar* drawingToolBar() const { return toolBar_; }
    QLabel* statusPart(int part) const { return statusParts_.at(static_cast<size_t>(part)); }
    QMenu* menu(const char* gbkTitle) const;  // a menu or pop-up menu by its title
    QToolButton* toolButton(int number) const { return toolButtons_.at(static_cast<size_t>(number - 1)); }
    // The window's expression evaluator, which runs the accessory scripts.
    const ExpressionEvaluator& evaluator() const { return evaluator_; }

    // A click on toolbar buttons 1 to 4 or their drop-down: the window shows its drawing tab and
    // unlocks the design-information grid.
    std::function<void()> drawingToolButtonUsed;

  private:
    QMenu* addMenu(QWidget* parent, const char* gbkTitle);
    // An item whose handler runs as a command of the program (platform::CommandRunning).
    QAction* addItem(QMenu* menu, const char* gbkText, std::function<void()> handler);
    // A drawing-tool item: the tool is chosen and the canvas takes the keyboard focus.
    QAction* addToolItem(QMenu* menu, const char* gbkText, std::function<void()> choose);
    QMenu* buildFrameMenu(QWidget* parent);
    QMenu* buildBarMenu(QWidget* parent);
    QMenu* buildCasementMenu(QWidget* parent);
    QMenu* buildSlidingMenu(QWidget* parent);
    void buildMenus(QMainWindow& window);
    void buildToolBar(QMainWindow& window);
    void buildPopups();
    void toolButtonUsed(int hint);

    DrawingEditor& editor_;
    CanvasWidget* canvas_ = nullptr;
    QGroupBox* propertyGroup_ = nullptr;
    QTableWidget* propertyTable_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QTimer* timer_ = nullptr;
    std::array<QLabel*, 3> statusParts_{};
    std::array<QToolButton*, 4> toolButtons_{};
    std::vector<QMenu*> menus_;
    std::array<QMenu*, 3> popups_{};
    platform::QImageCanvas buffer_;
    platform::QImageCanvas picture_;
    std::unique_ptr<platform::QtGrid> grid_;
    std::unique_ptr<QtEditorView> view_;
    ExpressionEvaluator evaluator_;
};

// A window with the editor's controls: the property group on the left, the canvas on the right.
class EditorWindow : public QMainWindow {
  public:
    explicit EditorWindow(DrawingEditor& editor, QWidget* parent = nullptr);
    EditorControls& controls() { return *controls_; }

  private:
    std::unique_ptr<EditorControls> controls_;
};

}  // namespace lumvex
