// The drawing editor on Qt: canvas widget, window side, menus, toolbar, property grid and status bar.
#include "lumvex/editor/editor_window.h"

#include <QActionGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/program_ending.h"
#include "platform/qt_text.h"

namespace lumvex {

namespace {

// Key hints that toolButtonUsed writes to status part 2, chosen by a toolbar button's hint number:
// 1 for bars, 2 for casement sashes, 3 for sliding sashes.
const char* const kHintBars = "按下<F键>表示横中挺,<T键>表示竖中挺";
const char* const kHintCasementSashes =
    "<W键>表示上悬扇,<S键>表示下悬扇,<A键>表示左开扇,<D键>表示右开扇,按下<V键>不放表示内开内倒";
const char* const kHintSlidingSashes = "<A键>表示左推拉扇,<D键>表示右推拉扇";

// Mouse positions are truncated toward zero to whole pixels, so 12.7 becomes 12.
int32_t x0f(const QMouseEvent* e) { return static_cast<int32_t>(e->position().x()); }
int32_t y0f(const QMouseEvent* e) { return static_cast<int32_t>(e->position().y()); }

}  // namespace

// Packs the modifier keys into a bit mask: Shift adds 1, Control 2 and Alt 4, so Shift with
// Control gives 3.
int32_t keyStateOf(Qt::KeyboardModifiers modifiers) {
    int32_t state = 0;
    if (modifiers & Qt::ShiftModifier) state += 1;
    if (modifiers & Qt::ControlModifier) state += 2;
    if (modifiers & Qt::AltModifier) state += 4;
    return state;
}

// Letters and digits keep their Qt key codes, which equal the character codes of the upper-case
// letters and digits. Escape becomes 27, and any other key becomes 0, which both key handlers
// drop.
int32_t keyCodeOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey == Qt::Key_Escape) return 27;
    return 0;
}

// ---- CanvasWidget

CanvasWidget::CanvasWidget(DrawingEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    // Mouse tracking delivers moves with no button pressed, which the previews follow. Strong
    // focus lets the canvas take key events, and the opaque-paint attribute matches paintEvent,
    // which paints the whole widget itself.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

// Stores the image and only schedules a repaint; the drawing happens in paintEvent.
void CanvasWidget::showImage(const QImage& image) {
    image_ = image;
    update();
}

// The white fill goes first, so any part of the widget the image does not cover, such as new area
// after an enlarging resize, is not left unpainted.
void CanvasWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, image_);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    const int32_t state = keyStateOf(event->modifiers());
    switch (event->button()) {
        case Qt::LeftButton: {
            // A command of the program, as the menus' are: the dimension's input box or a refusal
            // it shows never holds the main window's close.
            const platform::CommandRunning running;
            editor_.onCanvasLeftClick(x0f(event), y0f(event), state);
            break;
        }
        case Qt::RightButton: {
            // The editor returns 0 for no menu, or 1 to 3 to pick the bar, left-right or
            // top-bottom popup from buildPopups. A popup is shown only when popupMenu has been
            // set.
            const int32_t menu = editor_.onCanvasRightClick(x0f(event), y0f(event), state);
            if (menu != 0 && popupMenu) popupMenu(menu, event->globalPosition().toPoint());
            break;
        }
        case Qt::MiddleButton:
            // Pressing and releasing the middle button start and end panning through the editor's
            // input-device handler.
            editor_.onInputDeviceEvent(kPanStartA, kPanStartB);
            break;
        default:
            break;
    }
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) editor_.onInputDeviceEvent(kPanEndA, kPanEndB);
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    editor_.onCanvasMouseMove(x0f(event), y0f(event), keyStateOf(event->modifiers()));
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
    // Touchpads and fine wheels send many small amounts: one zoom step per 120, as one notch of an
    // ordinary wheel gives. A turn the other way starts afresh.
    const int dy = event->angleDelta().y();
    if ((dy > 0 && wheelRemainder_ < 0) || (dy < 0 && wheelRemainder_ > 0)) wheelRemainder_ = 0;
    wheelRemainder_ += dy;
    // For example, three touchpad events of 50 add up to 150. That gives one zoom-in step and
    // keeps 30; a following -10 drops those 30 and starts again from -10.
    for (; wheelRemainder_ >= 120; wheelRemainder_ -= 120) editor_.zoomByWheel(1);
    for (; wheelRemainder_ <= -120; wheelRemainder_ += 120) editor_.zoomByWheel(-1);
    event->accept();
}

void CanvasWidget::takeFocus() {
    // A hidden canvas (the list tab shown) is left alone: it would take the focus when next shown.
    if (isVisible() && !hasFocus()) setFocus(Qt::OtherFocusReason);
}

void CanvasWidget::keyPressEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;  // holding V sets the tilt-and-turn flag once
    if (const int32_t code = keyCodeOf(event->key()); code != 0) editor_.onCanvasKeyDown(code);
    setFocus();
    activateWindow();
}

void CanvasWidget::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    if (const int32_t code = keyCodeOf(event->key()); code != 0) editor_.onCanvasKeyUp(code);
    setFocus();
    activateWindow();
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The editor gets the new size before drawDesign runs, so the redraw uses the resized canvas.
    editor_.resizeCanvas(width(), height());
    // The buffer of the new size is drawn at once, so the canvas never shows a stale picture.
    editor_.drawDesign();
    editor_.presentCanvas();
}

void CanvasWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    editor_.onCanvasFocus();
}

void CanvasWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    editor_.onCanvasBlur();
}

// ---- QtEditorView

QtEditorView::QtEditorView(CanvasWidget& canvas, std::array<QLabel*, 3> statusParts, QTimer& timer)
    : canvas_(canvas), statusParts_(statusParts), timer_(timer) {}

// Only a QImageCanvas can be shown; a buffer of any other Canvas type is ignored without notice.
void QtEditorView::presentBuffer(const platform::Canvas& buffer) {
    if (const auto* image = dynamic_cast<const platform::QImageCanvas*>(&buffer))
        canvas_.showImage(image->image());
}

// Maps the platform pointer constants to Qt cursors. Any other value falls back to the widget's
// default cursor through unsetCursor.
void QtEditorView::setMousePointer(int pointer) {
    switch (pointer) {
        case platform::kPointerCross:
            canvas_.setCursor(Qt::CrossCursor);
            break;
        case platform::kPointerMove:
            canvas_.setCursor(Qt::SizeAllCursor);
            break;
        case platform::kPointerHand:
            canvas_.setCursor(Qt::PointingHandCursor);
            break;
        default:
            canvas_.unsetCursor();
            break;
    }
}

// Writes to parts outside 0 to 2, or to a label that is missing, are ignored.
void QtEditorView::setStatusText(int part, const std::string& text) {
    if (part >= 0 && part < 3 && statusParts_[static_cast<size_t>(part)] != nullptr)
        statusParts_[static_cast<size_t>(part)]->setText(platform::toQString(text));
}

void QtEditorView::startMessageTimer(int periodMs) { timer_.start(periodMs); }

// ---- EditorControls

EditorControls::EditorControls(DrawingEditor& editor, QMainWindow& window) : editor_(editor) {
    // The widgets get the window or the group box as their parent, so Qt deletes them with it. The
    // grid and the view are owned here through unique_ptr.
    canvas_ = new CanvasWidget(editor, &window);
    propertyGroup_ = new QGroupBox(platform::toQString("构件属性"), &window);
    // A read-only table with one row and two columns and no headers shows the element properties
    // through QtGrid.
    propertyTable_ = new QTableWidget(1, 2, propertyGroup_);
    propertyTable_->horizontalHeader()->hide();
    propertyTable_->verticalHeader()->hide();
    propertyTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(propertyGroup_);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(propertyTable_);
    grid_ = std::make_unique<platform::QtGrid>(propertyTable_);

    // Three status labels; the third, which holds the key hints, gets stretch 1 and takes the
    // remaining width.
    for (size_t i = 0; i < statusParts_.size(); ++i) {
        statusParts_[i] = new QLabel(&window);
        window.statusBar()->addWidget(statusParts_[i], i == 2 ? 1 : 0);
    }
    statusParts_[1]->setMinimumWidth(40);
    timer_ = new QTimer(&window);
    timer_->setSingleShot(true);  // clears part 0 once and stops
    // The label is the connection's context, so the connection ends if the label is deleted.
    QObject::connect(timer_, &QTimer::timeout, statusParts_[0], [this] { statusParts_[0]->clear(); });

    // The view is made only after the canvas, the labels and the timer exist, because it holds
    // references to all three.
    view_ = std::make_unique<QtEditorView>(*canvas_, statusParts_, *timer_);
    // The canvas is not laid out yet and may report zero size, so the buffer is made at least 1 by
    // 1; resizeEvent later hands the real size to the editor.
    buffer_.resize(std::max(1, canvas_->width()), std::max(1, canvas_->height()));
    // Hands the editor the buffer, picture, view, grid and evaluator, all of which belong to this
    // object.
    editor.attachControls(buffer_, picture_, *view_, *grid_, evaluator_);
    editor.geometry.showBarProperties(*grid_, 0, 1);

    // The popup callback set below indexes popups_, so buildPopups must run before any right
    // click.
    buildMenus(window);
    buildToolBar(window);
    buildPopups();
    // Menu numbers start at 1, so menu 2 shows popups_[1], the left-right angle menu; at() checks
    // the index.
    canvas_->popupMenu = [this](int32_t menu, const QPoint& at) {
        // Never a blocking exec: the menu's items run through their own signals.
        popups_.at(static_cast<size_t>(menu - 1))->popup(at);
    };
}

EditorControls::~EditorControls() = default;

// Each menu made here is recorded in menus_ so menu() can find it by its title.
QMenu* EditorControls::addMenu(QWidget* parent, const char* gbkTitle) {
    auto* menu = new QMenu(platform::toQString(gbkTitle), parent);
    menus_.push_back(menu);
    return menu;
}

QAction* EditorControls::addItem(QMenu* menu, const char* gbkText, std::function<void()> handler) {
    QAction* action = menu->addAction(platform::toQString(gbkText));
    // Every item runs as a command of the program, as the main window's own items do: a box it shows
    // (a joint refused, a question) never holds the main window's close.
    QObject::connect(action, &QAction::triggered, menu, [handler = std::move(handler)] {
        const platform::CommandRunning running;
        handler();
    });
    return action;
}

// After a tool is chosen from a menu, the canvas takes keyboard focus so that tool's keys reach it
// at once.
QAction* EditorControls::addToolItem(QMenu* menu, const char* gbkText, std::function<void()> choose) {
    return addItem(menu, gbkText, [this, choose = std::move(choose)] {
        choose();
        canvas_->takeFocus();
    });
}

// Returns the first recorded menu whose title matches, or null. buildToolBar removes the toolbar
// copies from menus_, so a title shared with a menu-bar submenu finds the menu-bar one.
QMenu* EditorControls::menu(const char* gbkTitle) const {
    const QString title = platform::toQString(gbkTitle);
    for (QMenu* m : menus_)
        if (m->title() == title) return m;
    return nullptr;
}

// Called once for the menu bar and once for the toolbar; each call makes a separate menu tree with
// its own actions.
QMenu* EditorControls::buildFrameMenu(QWidget* parent) {
    QMenu* frames = addMenu(parent, "绘制框(&A)");
    QMenu* casement = addMenu(frames, "平开框");
    QMenu* sliding = addMenu(frames, "推拉框");
    frames->addMenu(casement);
    frames->addMenu(sliding);
    DrawingEditor& e = editor_;
    addToolItem(casement, "平开窗框", [&e] { e.setDrawingTool(kCasementWindowFrame, std::nullopt, 1, 1); });
    addToolItem(casement, "平开门框", [&e] { e.setDrawingTool(kCasementDoorFrame, std::nullopt, 1); });
    addToolItem(sliding, "推拉窗框", [&e] { e.setDrawingTool(kSlidingWindowFrame, std::nullopt, 1, 1); });
    addToolItem(sliding, "推拉窗固框", [&e] { e.setDrawingTool(kSlidingWindowFixedFrame, std::nullopt, 1); });
    addToolItem(sliding, "推拉门框", [&e] { e.setDrawingTool(kSlidingDoorFrame, std::nullopt, 1, 1); });
    addToolItem(sliding, "推拉门固框", [&e] { e.setDrawingTool(kSlidingDoorFixedFrame, std::nullopt, 1); });
    return frames;
}

QMenu* EditorControls::buildBarMenu(QWidget* parent) {
    QMenu* bars = addMenu(parent, "绘制杆件(&T)");
    DrawingEditor& e = editor_;
    const struct {
        const char* text;
        ElementKind kind;
        int32_t orientation;
    } items[] = {
        {"实体杆件(通用)", kBar, kVertical},
        {"分格线条(推拉通用)", kSlidingDivisionLine, kVertical},
        {"推拉对缝(推拉专用)", kSlidingSeam, kVertical},
        {"分格线条(平开通用)", kCasementDivisionLine, kVertical},
        {"带固定上滑(推拉专用)", kBarWithFixedUpperRail, kHorizontal},
        {"带固定下滑(推拉专用)", kBarWithFixedLowerRail, kHorizontal},
    };
    // Each item is copied into its lambda, so the handler does not depend on the local array,
    // which ends with this function.
    for (const auto& item : items)
        addToolItem(bars, item.text, [&e, item] { e.setDrawingTool(item.kind, item.orientation); });
    return bars;
}

QMenu* EditorControls::buildCasementMenu(QWidget* parent) {
    QMenu* casement = addMenu(parent, "绘制平开扇(&S)");
    QMenu* general = addMenu(casement, "平开扇(通用)");
    casement->addMenu(general);
    DrawingEditor& e = editor_;
    addToolItem(general, "内开扇", [&e] { e.setDrawingTool(kInwardCasementSash, std::nullopt, 1, 1); });
    addToolItem(general, "外开扇", [&e] { e.setDrawingTool(kOutwardCasementSash, std::nullopt, 1, 0); });
    addToolItem(casement, "平开固定扇", [&e] { e.setDrawingTool(kCasementFixedPane, std::nullopt, 0, 0); });
    return casement;
}

QMenu* EditorControls::buildSlidingMenu(QWidget* parent) {
    QMenu* sliding = addMenu(parent, "绘制推拉扇(&T)");
    DrawingEditor& e = editor_;
    addToolItem(sliding, "推拉扇左", [&e] { e.setDrawingTool(kSlidingSash, std::nullopt, 1, 0); });
    addToolItem(sliding, "推拉扇右", [&e] { e.setDrawingTool(kSlidingSash, std::nullopt, 2, 0); });
    addToolItem(sliding, "推拉固定扇(扇)", [&e] { e.setDrawingTool(kSlidingFixedSash, std::nullopt, 3, 0); });
    addToolItem(sliding, "推拉固定扇(固)", [&e] { e.setDrawingTool(kSlidingFixedPane, std::nullopt, 0, 0); });
    return sliding;
}

void EditorControls::buildMenus(QMainWindow& window) {
    DrawingEditor& e = editor_;
    QMenuBar* bar = window.menuBar();

    QMenu* edit = addMenu(bar, "编辑(&T)");
    addItem(edit, "撤销(&J)", [&e] { e.undo(); });
    addItem(edit, "重复(&K)", [&e] { e.redo(); });
    addItem(edit, "清除绘制图形(&Q)", [&e] { e.clearDrawing(); });
    bar->addMenu(edit);

    QMenu* draw = addMenu(bar, "绘制门窗(&I)");
    draw->addMenu(buildFrameMenu(draw));
    draw->addMenu(buildBarMenu(draw));
    draw->addMenu(buildCasementMenu(draw));
    draw->addMenu(buildSlidingMenu(draw));
    bar->addMenu(draw);

    QMenu* settings = addMenu(bar, "系统设置(&S)");
    QMenu* angles = addMenu(settings, "门窗角度");
    settings->addMenu(angles);
    // The two angle items act as a pair of exclusive check marks. Their addItem handlers are
    // empty, and the connections below set both check states and the global angle.
    QAction* angle45 = addItem(angles, "全局45度角", [] {});
    QAction* angle90 = addItem(angles, "全局90度角", [] {});
    angle45->setCheckable(true);
    angle90->setCheckable(true);
    // At start the 45-degree item is checked when the editor's angle is within 1e-7 of 45; any
    // other angle checks the 90-degree item.
    const bool mitre = std::fabs(e.getGlobalAngle() - 45.0) <= 1e-7;
    angle45->setChecked(mitre);
    angle90->setChecked(!mitre);
    QObject::connect(angle45, &QAction::triggered, angles, [&e, angle45, angle90] {
        angle45->setChecked(true);
        angle90->setChecked(false);
        e.setGlobalAngle(45.0f);
    });
    QObject::connect(angle90, &QAction::triggered, angles, [&e, angle45, angle90] {
        angle45->setChecked(false);
        angle90->setChecked(true);
        e.setGlobalAngle(90.0f);
    });
    bar->addMenu(settings);
}

// Hint 0 leaves status part 2 unchanged, and 1 to 3 choose the text; hints[0] is never read. The
// drawingToolButtonUsed callback then runs if it is set.
void EditorControls::toolButtonUsed(int hint) {
    static const char* const hints[] = {nullptr, kHintBars, kHintCasementSashes, kHintSlidingSashes};
    if (hint > 0) view_->setStatusText(kStatusHintPart, hints[hint]);
    if (drawingToolButtonUsed) drawingToolButtonUsed();
}

void EditorControls::buildToolBar(QMainWindow& window) {
    toolBar_ = window.addToolBar(platform::toQString("绘图"));
    toolBar_->setObjectName(QStringLiteral("drawingToolBar"));
    DrawingEditor& e = editor_;
    // Each toolbar button has its own drop-down menu tree, a default tool and a hint number.
    const struct {
        const char* text;
        QMenu* dropDown;
        std::function<void()> choose;
        int hint;
    } buttons[] = {
        {"绘制框", buildFrameMenu(toolBar_),
         [&e] { e.setDrawingTool(kCasementWindowFrame, std::nullopt, 1, 1); }, 0},
        {"绘制杆件", buildBarMenu(toolBar_), [&e] { e.setDrawingTool(kBar, kVertical); }, 1},
        {"绘制平开扇", buildCasementMenu(toolBar_),
         [&e] { e.setDrawingTool(kInwardCasementSash, std::nullopt, 1, 1); }, 2},
        {"绘制推拉扇", buildSlidingMenu(toolBar_),
         [&e] { e.setDrawingTool(kSlidingSash, std::nullopt, 1, 0); }, 3},
    };
    for (size_t i = 0; i < 4; ++i) {
        // The drop-down menus are copies of the main menu's submenus: only the toolbar's show the hint.
        menus_.erase(std::remove(menus_.begin(), menus_.end(), buttons[i].dropDown), menus_.end());
        auto* button = new QToolButton(toolBar_);
        button->setText(platform::toQString(buttons[i].text));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(buttons[i].dropDown);
        const int hint = buttons[i].hint;
        // Clicking the button's main part picks the group's default tool, shows the hint and gives
        // focus to the canvas. Opening the drop-down (next connection) shows the hint before any
        // tool is picked.
        QObject::connect(button, &QToolButton::clicked, button, [this, choose = buttons[i].choose, hint] {
            choose();
            toolButtonUsed(hint);
            canvas_->takeFocus();
        });
        QObject::connect(buttons[i].dropDown, &QMenu::aboutToShow, button,
                         [this, hint] { toolButtonUsed(hint); });
        toolBar_->addWidget(button);
        toolButtons_[i] = button;
    }
}

void EditorControls::buildPopups() {
    DrawingEditor& e = editor_;
    // The three popups are owned by the canvas; their order in popups_ matches the numbers
    // onCanvasRightClick returns.
    QMenu* bar = addMenu(canvas_, "设置中挺");
    addItem(bar, "设置杆件为转角(&Z)", [&e] { e.setSelectedBarJoint(20); });
    addItem(bar, "设置杆件为拼接(&P)", [&e] { e.setSelectedBarJoint(21); });
    addItem(bar, "设置杆件为通长(&T)", [&e] { e.setSelectedBarThrough(); });

    // Adds one end submenu with a 45-degree and a 90-degree item for end 1 or 2. Both angle popups
    // use the same end numbers 1 and 2.
    auto endMenu = [&](QMenu* owner, const char* title, int32_t end) {
        QMenu* m = addMenu(owner, title);
        owner->addMenu(m);
        addItem(m, "45度", [&e, end] { e.setSelectedEndAngle(end, 45.0f); });
        addItem(m, "90度", [&e, end] { e.setSelectedEndAngle(end, 90.0f); });
    };
    QMenu* leftRight = addMenu(canvas_, "设置左右角度");
    endMenu(leftRight, "设置左端角度", 1);
    endMenu(leftRight, "设置右端角度", 2);
    QMenu* topBottom = addMenu(canvas_, "设置上下角度");
    endMenu(topBottom, "设置上端角度", 1);
    endMenu(topBottom, "设置下端角度", 2);
    popups_ = {bar, leftRight, topBottom};
}

// ---- EditorWindow

EditorWindow::EditorWindow(DrawingEditor& editor, QWidget* parent) : QMainWindow(parent) {
    // The property group sits on the left and the canvas on the right. Stretch factor 1 gives the
    // canvas any extra width, and the first split is 200 and 1000 inside the 1200-wide window.
    setWindowTitle(platform::toQString("通用绘制"));
    controls_ = std::make_unique<EditorControls>(editor, *this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(controls_->propertyGroup());
    splitter->addWidget(controls_->canvasWidget());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 1000});
    setCentralWidget(splitter);
    resize(1200, 760);
}

}  // namespace lumvex
