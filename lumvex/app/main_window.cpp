/*
 * Builds the main design window: a common toolbar, a toolbar of four system combo boxes, the
 * project tree, the property group, the design-information grid and a tab pair of category lists
 * and drawing canvas, with each command reaching the editor through editor_ and controls_. The
 * grid's cells are copied into designState.header whenever a cell event fires or focus leaves the
 * grid, and every command that needs the numbers reads them again and refuses bad ones first. Each
 * category the picker chose gets its own QtDesignList in a stack, kept in the same order in
 * editor_.categoryLists. Loading fills the lists through a modal LoadingWindow, and tree clicks
 * decide which list is shown and which folders designState uses.
 */
#include "lumvex/app/main_window.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <climits>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/texts.h"
#include "lumvex/app/loading_window.h"
#include "lumvex/app/main_window_boxes.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/design_writer.h"
#include "lumvex/editor/editor_window.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/material_databases.h"
#include "lumvex/model/design_state.h"
#include "platform/office/window_events.h"
#include "platform/program_ending.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_grid.h"
#include "platform/qt_screen.h"
#include "platform/qt_text.h"

namespace lumvex {

namespace {

using namespace main_window_boxes;

namespace fs = common::fs;

// Shorthand used throughout to hand the program's texts to Qt through platform::toQString.
QString q(const std::string& gbk) { return platform::toQString(gbk); }

// The text without any blank.
std::string withoutBlanks(std::string text) {
    // Only the space character is removed, by erase-remove; for instance "C 1 2" becomes "C12",
    // while tabs stay.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The number fields of the design-information grid by row: the quantity (every count of the
// design's data file is multiplied by it), the sill height in mm and the floor. The quantity and the
// sill height are read with every space removed, the floor as it is typed.
const common::NumberField kSillHeightField{
    .name = "窗台高度", .minimum = 0, .maximum = 100000, .whole = true, .spacesRemoved = true};
// Unlike the sill height, spaces are not removed here, so the floor is read exactly as typed,
// within -999 to 999.
const common::NumberField kFloorField{.name = "楼层", .minimum = -999, .maximum = 999, .whole = true};

// Only rows 2 to 4 are passed in: row 2 is the quantity, row 3 the sill height, and any other row
// falls to the floor field.
const common::NumberField& headerField(int row) {
    return row == 2 ? kQuantityField : row == 3 ? kSillHeightField : kFloorField;
}

// What a number cell of the grid reads as; an empty floor is no floor (0).
common::TypedNumber headerNumber(const platform::QtGrid& grid, int row) {
    // Column 1 holds the values; column 0 holds only the labels.
    const std::string typed = grid.cellText(row, 1);
    // An empty floor gives 0 with an empty refusal, so readUsableDesignHeader accepts it; an empty
    // quantity or sill height still goes through readTypedNumber.
    if (row == 4 && typed.empty()) return {0.0, {}};
    return common::readTypedNumber(typed, headerField(row));
}

// A group box holding one widget at the given margins.
QGroupBox* groupOf(const char* title, QWidget* content, int left, int top) {
    auto* group = new QGroupBox(q(title));
    auto* layout = new QVBoxLayout(group);
    // The left and top margins come from the caller; the right and bottom are always 4.
    layout->setContentsMargins(left, top, 4, 4);
    layout->addWidget(content);
    content->setParent(group);
    return group;
}

}  // namespace

// The list row's second text: the width and height as doubleToText writes them, in brackets, then
// the quantity followed by 樘.
std::string designRowText(double width, double height, int32_t quantity) {
    return "( " + common::doubleToText(width) + " × " + common::doubleToText(height) + " )  -  " +
           common::intToText(quantity) + " 樘";
}

// ---- SystemCombo

void SystemCombo::clearItems() {
    // items_ and the Qt items are cleared together, so an index means the same entry in both.
    items_.clear();
    clear();
}

void SystemCombo::addItem(const std::string& text) {
    // The text is kept as the program's own string, so itemText gives back exactly what was added
    // rather than a string converted back from the QString.
    items_.push_back(text);
    QComboBox::addItem(platform::toQString(text));
}

std::string SystemCombo::itemText(int index) const {
    // An index outside the list, such as -1 when the combo is empty, gives an empty string instead
    // of reading past items_.
    return index >= 0 && index < itemCount() ? items_[static_cast<size_t>(index)] : std::string();
}

// ---- AboutBox

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(q("关于窗口"));
    setFixedSize(452, 336);
    auto* picture = new QLabel(this);
    picture->setGeometry(16, 20, 48, 48);
    // A window of two panes, the program's own picture.
    QPixmap window(48, 48);
    window.fill(Qt::transparent);
    {
        QPainter painter(&window);
        // A blue square 40 wide, with two light panes 13 by 30 inside it at x 9 and x 26.
        painter.fillRect(4, 4, 40, 40, QColor(0x1E, 0x90, 0xFF));
        painter.fillRect(9, 9, 13, 30, QColor(0xE8, 0xF4, 0xFF));
        painter.fillRect(26, 9, 13, 30, QColor(0xE8, 0xF4, 0xFF));
        // The dashed V on the left pane runs from (9,9) to (22,24) and back to (9,39).
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        painter.drawLine(9, 9, 22, 24);
        painter.drawLine(22, 24, 9, 39);
    }
    picture->setPixmap(window);
    auto* title = new QLabel(q("Tarsel铝合金门窗设计软件"), this);
    title->move(83, 14);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title->setFont(big);
    title->adjustSize();
    auto* version = new QLabel(q("V1.5.0版"), this);
    version->move(83, 48);
    version->adjustSize();
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(16, 227, 426, 2);
    auto* ok = new QPushButton(q("确定"), this);
    ok->setGeometry(335, 260, 96, 26);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- MainWindow: creation

MainWindow::MainWindow(std::string runDirectory, QWidget* parent)
    : QMainWindow(parent), runDirectory_(std::move(runDirectory)) {
    setWindowTitle(q(kMainTitle));
    // While a save waits for the lock another copy of the program holds, the windows are painted and
    // answer the desktop.
    common::fs::setStagedLockWaitHook(platform::office::letWindowsAnswer);
    // Once the window is closed while a command runs, no box of the command holds the program's end.
    common::setProgramEndingCheck(&platform::boxesToStandardError);
    // The report folder is read by each command that writes into it, when it runs.
    ProfileDatabase database(runDirectory_);

    // The common toolbar is added first, so it stands before the system toolbar that
    // buildSystemTabs adds.
    buildToolBar2();
    QMenu* file = menuBar()->addMenu(q("文件(&F)"));
    // controls_ must exist before buildLayout and buildMenus, which take its property group,
    // canvas, edit menu and drawing toolbar.
    controls_ = std::make_unique<EditorControls>(editor_, *this);
    file->addAction(q("新建门窗工程(&N)"), this, asCommand([this] { createProject(); }));
    file->addAction(q("新建门窗类别(&M)"), this, asCommand([this] { createCategory(); }));
    file->addAction(q("删除门窗工程(&S)"), this, asCommand([this] { deleteProject(); }));
    file->addAction(q("删除门窗类别(&L)"), this, asCommand([this] { deleteCategory(); }));
    file->addSeparator();
    file->addAction(q("重新加载门窗工程(&J)"), this, asCommand([this] { reloadProjects(); }));
    file->addSeparator();
    // close() alone could leave the event loop running if the close were refused or another window
    // stayed open; exit(0) ends app.exec() in main either way.
    file->addAction(q("关闭程序(&X)"), this, [this] {
        close();
        QApplication::exit(0);
    });
    // buildHeaderGrid has to run before buildLayout, which puts headerTable_ into its group box;
    // the combos made here are filled just below.
    buildSystemTabs();
    buildHeaderGrid();
    buildLayout();
    buildMenus();

    database.fillSystemCombos(*systemCombos_[0], *systemCombos_[1], *systemCombos_[2], *systemCombos_[3]);
    // Each designState system field takes its combo's current entry after filling, so the four
    // fields match what is shown from the start.
    designState.casementWindowSystem = systemCombos_[0]->currentSystem();
    designState.casementDoorSystem = systemCombos_[1]->currentSystem();
    designState.slidingWindowSystem = systemCombos_[2]->currentSystem();
    designState.slidingDoorSystem = systemCombos_[3]->currentSystem();
    // Copies the grid's starting values (code C1, quantity 1, sill 900, no floor) into
    // designState.header; the grid is then locked because the list tab is shown first.
    readDesignHeader();
    lockHeaderGrid(true);

    // Both steps are needed: when the drawing tab is already current, setCurrentIndex(1) emits no
    // currentChanged, so the unlock would not happen through that signal.
    controls_->drawingToolButtonUsed = [this] {
        tabs_->setCurrentIndex(1);
        lockHeaderGrid(false);
    };
    resize(1445, 808);
    platform::placeOnScreen(*this, QPoint(50, 50));
}

MainWindow::~MainWindow() {
    // A cell still being edited loses its focus as the window goes: the header grid is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The canvas hands its last events to the editor, which goes before the window's widgets do.
    delete controls_->canvasWidget();
    controls_.reset();
}

void MainWindow::buildToolBar2() {
    toolBar2_ = addToolBar(q("常用"));
    toolBar2_->setObjectName(QStringLiteral("commonToolBar"));
    toolBar2_->setMovable(false);
    // index is the number pressToolBar2 dispatches on; it is also stored as the action's data.
    const struct {
        int index;
        const char* text;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {3, "保存", QStyle::SP_DialogSaveButton},
        {8, "撤销", QStyle::SP_ArrowBack},
        {9, "重复", QStyle::SP_ArrowForward},
        {11, "删除", QStyle::SP_TrashIcon},
    };
    for (const auto& b : buttons) {
        QAction* action = toolBar2_->addAction(style()->standardIcon(b.icon), q(b.text));
        action->setToolTip(q(b.text));
        action->setData(b.index);
        const int index = b.index;
        connect(action, &QAction::triggered, this, asCommand([this, index] { pressToolBar2(index); }));
    }
}

void MainWindow::buildSystemTabs() {
    auto* systems = new QTabWidget;
    systems->setFixedSize(351, 60);
    const char* const pages[2][3] = {{"平开窗系列", "平开窗系统：", "平开门系统："},
                                     {"推拉窗系列", "推拉窗系统：", "推拉门系统："}};
    // Combo boxes 1 and 3 on the casement page, 2 and 4 on the sliding page.
    const int combos[2][2] = {{0, 1}, {2, 3}};
    // Indexed by combo slot: slot 0 and 1 are the casement window and door, 2 and 3 the sliding
    // window and door.
    std::string* chosen[4] = {&designState.casementWindowSystem, &designState.casementDoorSystem,
                              &designState.slidingWindowSystem, &designState.slidingDoorSystem};
    for (int p = 0; p < 2; ++p) {
        auto* page = new QWidget;
        auto* layout = new QHBoxLayout(page);
        layout->setContentsMargins(4, 2, 4, 2);
        for (int c = 0; c < 2; ++c) {
            const int slot = combos[p][c];
            auto* combo = new SystemCombo(page);
            combo->setMinimumWidth(90);
            systemCombos_[static_cast<size_t>(slot)] = combo;
            layout->addWidget(new QLabel(q(pages[p][c + 1]), page));
            layout->addWidget(combo, 1);
            std::string* system = chosen[slot];
            // Any later change of a combo writes its new current system straight into the
            // designState field of its slot.
            connect(combo, &QComboBox::currentIndexChanged, this,
                    [combo, system](int) { *system = combo->currentSystem(); });
        }
        systems->addTab(page, q(pages[p][0]));
    }
    QToolBar* holder = addToolBar(q("门窗系统"));
    holder->setObjectName(QStringLiteral("systemToolBar"));
    holder->setMovable(false);
    holder->addWidget(systems);
}

void MainWindow::buildHeaderGrid() {
    // Row 0 is the heading, then code, quantity, sill height, floor and note; readDesignHeader and
    // headerField depend on these row numbers.
    headerTable_ = new QTableWidget(6, 2);
    headerTable_->horizontalHeader()->hide();
    headerTable_->verticalHeader()->hide();
    headerTable_->horizontalHeader()->setStretchLastSection(true);
    headerTable_->verticalHeader()->setDefaultSectionSize(22);
    headerGrid_ = std::make_unique<platform::QtGrid>(headerTable_);
    platform::QtGrid& grid = *headerGrid_;
    grid.setColumnWidth(0, 70);
    const char* const labels[6][2] = {{"项目", "数据"},    {"门窗代号", "C1"}, {"门窗数量", "1"},
                                      {"窗台高度", "900"}, {"楼层", ""},       {"备注", ""}};
    for (int row = 0; row < 6; ++row) {
        grid.setCellText(row, 0, labels[row][0]);
        grid.setCellText(row, 1, labels[row][1]);
    }
    // The labels of rows 1 to 5 are drawn red; the heading row keeps its default colour.
    grid.setRangeColour(1, 0, 5, 0, 0xFF0000);
    // The labels and the header row are never edited; the values only while the drawing tab is shown.
    grid.setRangeReadOnly(0, 0, 5, 0, true);
    // The heading value cell (0,1) stays read-only for good; lockHeaderGrid only switches rows 1
    // to 5 of column 1.
    grid.setRangeReadOnly(0, 1, 0, 1, true);
    grid.setCellEventHandler([this](int, int) { readDesignHeader(); });
    // Reads the header only when focus leaves the grid, counting its cell editors, for a widget
    // outside it or for none; moving between cells inside the grid reads nothing here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old != nullptr && (old == headerTable_ || headerTable_->isAncestorOf(old)) &&
            (now == nullptr || !headerTable_->isAncestorOf(now)))
            readDesignHeader();
    });
}

void MainWindow::buildLayout() {
    tree_ = new QTreeWidget;
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* projects = groupOf("工程目录", tree_, 0, 4);
    QGroupBox* properties = controls_->propertyGroup();
    // The property group is taken from its current parent so that the splitter below can hold it.
    properties->setParent(nullptr);
    designGroup_ = groupOf("门窗信息", headerTable_, 5, 4);

    columnSplitter_ = new QSplitter(Qt::Vertical);
    columnSplitter_->setHandleWidth(7);
    columnSplitter_->setChildrenCollapsible(false);
    columnSplitter_->addWidget(projects);
    columnSplitter_->addWidget(properties);
    columnSplitter_->addWidget(designGroup_);
    columnSplitter_->setSizes({249, 262, 180});
    columnSplitter_->setStretchFactor(0, 0);
    columnSplitter_->setStretchFactor(1, 0);
    columnSplitter_->setStretchFactor(2, 1);

    tabs_ = new QTabWidget;
    lists_ = new QStackedWidget;
    // The unnamed list is the stack's fallback, shown when no category's list is current or after
    // a category's list is dropped.
    templateList_ = new QtDesignList(std::string());
    lists_->addWidget(templateList_);
    tabs_->addTab(lists_, q("工程列表"));
    // Tab 0 is the list stack and tab 1 the canvas; lockHeaderGrid and every setCurrentIndex call
    // rely on these numbers.
    tabs_->addTab(controls_->canvasWidget(), q("通用绘制"));

    mainSplitter_ = new QSplitter(Qt::Horizontal);
    mainSplitter_->setHandleWidth(5);
    mainSplitter_->setChildrenCollapsible(false);
    mainSplitter_->addWidget(columnSplitter_);
    mainSplitter_->addWidget(tabs_);
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);
    mainSplitter_->setSizes({200, 1236});
    setCentralWidget(mainSplitter_);

    // The values can be edited only while the drawing tab is current.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { lockHeaderGrid(index != 1); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { openTreeItem(); });
    connect(tree_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { propagateTreeTick(*tree_, item); });
    // A double click on a project creates a category and leaves the project expanded; Qt's own
    // toggle after the handler would fold it up again.
    tree_->setExpandsOnDoubleClick(false);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, asCommand([this] {
                // Only a top-level item, which is a project, creates a category; a double click on
                // a category does nothing here.
                if (tree_->currentItem() != nullptr && tree_->currentItem()->parent() == nullptr)
                    createCategory(true);
            }));
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &MainWindow::showTreeMenu);
}

void MainWindow::buildMenus() {
    // 编辑(&T): save and delete between redo and clear.
    if (QMenu* edit = controls_->menu("编辑(&T)")) {
        // If no action has that text, clear stays nullptr, and Qt's insertAction and
        // insertSeparator then append at the end of the menu.
        QAction* clear = nullptr;
        for (QAction* a : edit->actions())
            if (a->text() == q("清除绘制图形(&Q)")) clear = a;
        auto* save = new QAction(q("保存(&B)"), edit);
        connect(save, &QAction::triggered, this, asCommand([this] { saveDesignCommand(); }));
        auto* remove = new QAction(q("删除门窗数据(&D)"), edit);
        connect(remove, &QAction::triggered, this, asCommand([this] { deleteDesigns(); }));
        edit->insertAction(clear, save);
        edit->insertAction(clear, remove);
        edit->insertSeparator(clear);
    }
    buildOutputMenus();
    QMenu* about = menuBar()->addMenu(q("关于(&H)"));
    about->addAction(q("作者说明"), this, asCommand([this] {
                         AboutBox box(this);
                         box.exec();
                     }));

    // Toolbar 1: the material preview of the drawing (button 6) and the drawing to CAD (button 8).
    QToolBar* drawing = controls_->drawingToolBar();
    drawing->addSeparator();
    QAction* preview = drawing->addAction(q("材料预览"));
    preview->setToolTip(q("预览当前图形型材信息"));
    connect(preview, &QAction::triggered, this, asCommand([this] {
                // Stops before calculating when a header number is refused or
                // reportDamagedMaterialDatabases returns true.
                if (!readUsableDesignHeader() || reportDamagedMaterialDatabases(runDirectory_)) return;
                MaterialCalculator(runDirectory_).calculateMaterials();
                previewMaterials();
            }));
    drawing->addSeparator();
    QAction* cad = drawing->addAction(q("图形->CAD"));
    cad->setToolTip(q("图形->CAD"));
    connect(cad, &QAction::triggered, this, asCommand([this] { editor_.exportDrawingToCad(); }));
}

// ---- The design-information grid and saving

void MainWindow::readDesignHeader() {
    const platform::QtGrid& grid = *headerGrid_;
    // The code loses its spaces before it is stored, so "C 1" and "C1" name the same design.
    designState.header.code = withoutBlanks(grid.cellText(1, 1));
    // A number that is refused reads as 0 until it is mended; every command that uses the header
    // refuses it (readUsableDesignHeader).
    int32_t* const numbers[] = {&designState.header.quantity, &designState.header.sillHeight,
                                &designState.header.floor};
    // Rows 2, 3 and 4 fill quantity, sill height and floor in that order; the value fits int32_t
    // because each field's range is far inside it.
    for (int row = 2; row <= 4; ++row)
        *numbers[row - 2] = static_cast<int32_t>(headerNumber(grid, row).value.value_or(0.0));
    designState.header.note = grid.cellText(5, 1);
}

// Rows 1 to 5 of the value column; the heading cell and the label column are outside this range
// and stay read-only.
void MainWindow::lockHeaderGrid(bool locked) { headerGrid_->setRangeReadOnly(1, 1, 5, 1, locked); }

// Cell (1,1) alone stands for the whole range, since lockHeaderGrid always sets all five cells
// together.
bool MainWindow::headerGridLocked() const { return headerGrid_->cellReadOnly(1, 1); }

std::string MainWindow::currentProjectOfCategory() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    // Empty when nothing is current or when the current item is a project, which has no parent.
    return item != nullptr && item->parent() != nullptr ? itemText(item->parent()) : std::string();
}

bool MainWindow::readUsableDesignHeader() {
    readDesignHeader();
    // Rows are checked in order, so when both quantity and sill height are refused only the
    // quantity's refusal is shown.
    for (int row = 2; row <= 4; ++row) {
        if (const std::string refusal = headerNumber(*headerGrid_, row).refusal; !refusal.empty()) {
            common::messageBox(refusal, kWarning, kDrawingTitle);
            return false;
        }
    }
    return true;
}

void MainWindow::saveDesignCommand() {
    if (!readUsableDesignHeader()) return;
    int32_t categoryOk = 0;
    int32_t hasDrawing = 0;
    // exists reports a design of the same code; categoryOk and hasDrawing are only consulted when
    // there is none.
    const bool exists = editor_.checkBeforeSave(categoryOk, hasDrawing);
    bool shown = false;
    if (exists) {
        // Overwriting needs the user's consent; any other answer leaves the design unsaved and the
        // drawing tab shown.
        if (common::messageBox("保存时发现有重复的窗号,是否覆盖数据!", kAskWarning, kDrawingTitle) !=
            common::MessageAnswer::Ok)
            return;
        // Any result other than 1 ends the command without switching tabs.
        if (editor_.saveCurrentDesign(currentProjectOfCategory()) != 1) return;
        if (QtDesignList* list = findCategoryList()) {
            list->setFocus();
            editor_.showDesignRow(*list, designState.header.code, 1);
            shown = true;
        }
    } else if (categoryOk != 0 && hasDrawing != 0) {
        if (editor_.saveCurrentDesign(currentProjectOfCategory()) != 1) return;
        if (QtDesignList* list = findCategoryList()) {
            editor_.showDesignRow(*list, designState.header.code, 0);
            shown = true;
        }
    }
    // When no row was shown, because no category list is current or nothing was saved, the drawing
    // stays open and the grid stays editable.
    if (!shown) return;
    tabs_->setCurrentIndex(0);
    lockHeaderGrid(true);
}

void MainWindow::pressToolBar2(int index) {
    switch (index) {
        case 3:
            saveDesignCommand();
            break;
        case 8:
            editor_.undo();
            break;
        case 9:
            editor_.redo();
            break;
        case 11:
            // On the drawing tab the delete button clears the drawing; on the list tab it deletes
            // the selected designs of the current category's list.
            if (tabs_->currentIndex() == 1) {
                editor_.clearDrawing();
            } else if (QtDesignList* list = findCategoryList()) {
                editor_.deleteSelectedDesigns(*list);
            }
            break;
        default:
            break;
    }
}

void MainWindow::deleteDesigns() {
    if (QtDesignList* list = findCategoryList()) editor_.deleteSelectedDesigns(*list);
}

void MainWindow::openDesign(QtDesignList& list) {
    // The list becomes active even when loading the design fails, and the window then stays on the
    // list tab.
    activeCategoryList_ = &list;
    if (!editor_.loadDesign(list, *systemCombos_[0], *systemCombos_[1], *systemCombos_[2], *systemCombos_[3]))
        return;
    tabs_->setCurrentIndex(1);
    lockHeaderGrid(false);
}

QString MainWindow::statusMessage() const { return controls_->statusPart(0)->text(); }

// ---- Category lists and the tree

QtDesignList* MainWindow::makeCategoryList(const std::string& project, const std::string& category) {
    // The list is named "project|category"; for project P and category K the name is "P|K".
    auto* view = new QtDesignList(project + "|" + category);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    lists_->addWidget(view);
    // Every copy raises its events to the same handlers, which take it as the active list.
    connect(view, &QTreeWidget::itemSelectionChanged, this, [this, view] {
        activeCategoryList_ = view;
        editor_.showDesignHeader(*headerGrid_, *view);
        showCountLine(*view);
    });
    connect(view, &QTreeWidget::itemDoubleClicked, this, asCommand([this, view] { openDesign(*view); }));
    connect(view, &QTreeWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { showListMenu(view, at); });
    // categoryLists_ and editor_.categoryLists always hold the same views in the same order,
    // through syncEditorLists.
    categoryLists_.push_back({project, category, view});
    syncEditorLists();
    return view;
}

void MainWindow::syncEditorLists() {
    // Rebuilt from scratch each time, so the editor never keeps a pointer to a list that was just
    // dropped.
    editor_.categoryLists.clear();
    for (const CategoryList& c : categoryLists_) editor_.categoryLists.push_back(c.view);
}

void MainWindow::dropCategoryList(size_t index) {
    QtDesignList* view = categoryLists_[index].view;
    if (activeCategoryList_ == view) activeCategoryList_ = nullptr;
    // The list of a deleted category leaves an empty list tab, never another category's list.
    if (lists_->currentWidget() == view) lists_->setCurrentWidget(templateList_);
    // The view is taken out of the stack and emptied now; deleteLater frees it only once control
    // returns to the event loop, after any handler still using it.
    lists_->removeWidget(view);
    view->clear();
    view->hide();
    view->deleteLater();
    // The entry is erased before syncEditorLists, so the editor's copy no longer includes the
    // dropped view.
    categoryLists_.erase(categoryLists_.begin() + static_cast<std::ptrdiff_t>(index));
    syncEditorLists();
}

void MainWindow::buildCategoryLists(const std::vector<ProjectSelection>& selections) {
    while (!categoryLists_.empty()) dropCategoryList(categoryLists_.size() - 1);
    for (const ProjectSelection& s : selections)
        for (const std::string& category : s.categories) makeCategoryList(s.project, category);
}

void MainWindow::fillProjectTree(const std::vector<ProjectSelection>& selections) {
    // Blocking the tree's signals keeps clear and the new items from calling openTreeItem or
    // propagateTreeTick during the fill.
    const QSignalBlocker blocker(tree_);
    tree_->clear();
    for (const ProjectSelection& s : selections) {
        QTreeWidgetItem* project = addTreeItem(*tree_, nullptr, s.project);
        for (const std::string& category : s.categories) addTreeItem(*tree_, project, category);
        project->setExpanded(true);
    }
}

int32_t MainWindow::countDesignFiles() const {
    const std::string data = dataFolder();
    if (data.empty()) return 0;
    // Summed as int64_t and capped at INT32_MAX, so a huge file count never wraps negative;
    // without a data folder the count is 0.
    int64_t count = 0;
    for (const CategoryList& c : categoryLists_)
        count += static_cast<int64_t>(fs::listFiles(data + "/" + c.project + "/" + c.category).size());
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

void MainWindow::loadProjects(const std::vector<ProjectSelection>& selections, QWidget* owner) {
    // A choice made in the picker of 重新加载门窗工程 after this window was closed loads nothing:
    // loading only reads, and the window it would fill and show again goes as the program ends.
    if (platform::programEnding()) return;
    buildCategoryLists(selections);
    fillProjectTree(selections);
    loadFileCount_ = countDesignFiles();
    std::vector<CategoryFolder> folders;
    const std::string data = dataFolder();
    for (const CategoryList& c : categoryLists_)
        folders.push_back(
            {data.empty() ? std::string() : data + "/" + c.project + "/" + c.category + "/", c.view});
    std::vector<std::string> unlisted;
    {
        // The window is scoped so its destructor, which joins the loader thread, runs before this
        // window is shown.
        LoadingWindow loading(std::move(folders), loadFileCount_, owner);
        loading.exec();
        // Read after exec has returned, when the loader has queued its last file and the list is
        // complete.
        unlisted = loading.unlistedFiles();
    }
    show();
    lists_->setCurrentWidget(templateList_);
    if (!unlisted.empty()) {
        // A folder full of stray files is named by its first ones and the count.
        constexpr size_t kNamed = 20;
        std::string text = "以下文件不是可读的门窗文件,没有列出:";
        // For instance, 25 unlisted files give the first 20 paths, each on its own line, then
        // "……共25个文件".
        for (size_t i = 0; i < std::min(unlisted.size(), kNamed); ++i) text += "\r\n" + unlisted[i];
        if (unlisted.size() > kNamed)
            text += "\r\n……共" + common::intToText(static_cast<int64_t>(unlisted.size())) + "个文件";
        common::messageBox(text, kWarning, kDrawingTitle);
    }
}

void MainWindow::openTreeItem() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    const std::string ini = fs::joinPath(runDirectory_, "szwj.ini");
    // A project item clears both folders, so no category's folder is used until a category is
    // chosen.
    if (item->parent() == nullptr) {
        const std::string project = itemText(item);
        setWindowTitle(q(std::string(kMainTitle) + " - " + project));
        designState.designFolder.clear();
        designState.dataFolder.clear();
        // szwj.ini keeps just the project's name; a category is kept below as "project→category".
        common::iniWrite(ini, "gcmc", "data", project);
        return;
    }
    const std::string project = itemText(item->parent());
    const std::string category = itemText(item);
    tabs_->setCurrentIndex(0);
    common::iniWrite(ini, "gcmc", "data", project + "→" + category);
    const std::string data = dataFolder();
    // With data folder "/d", project P and category K, designFolder is "/d/P/K/" and dataFolder
    // "/d/P/K/DATA/".
    designState.designFolder = data.empty() ? std::string() : data + "/" + project + "/" + category + "/";
    setWindowTitle(q(std::string(kMainTitle) + " - " + project + " - " + category));
    designState.dataFolder =
        designState.designFolder.empty() ? std::string() : designState.designFolder + "DATA/";
    QWidget* shown = templateList_;
    // The last matching list wins; if none matches, the unnamed fallback list is shown.
    for (const CategoryList& c : categoryLists_)
        if (c.project == project && c.category == category) shown = c.view;
    lists_->setCurrentWidget(shown);
}

QtDesignList* MainWindow::findCategoryList() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    // nullptr when nothing is current or a project is current, since only a category has a list.
    if (item == nullptr || item->parent() == nullptr) return nullptr;
    const std::string project = itemText(item->parent());
    const std::string category = itemText(item);
    for (const CategoryList& c : categoryLists_)
        if (c.project == project && c.category == category) return c.view;
    return nullptr;
}

void MainWindow::copyDesign() {
    QtDesignList* list = findCategoryList();
    // Only a current row that is also selected is copied; a current row left without selection
    // does nothing.
    if (list == nullptr || list->currentItem() == nullptr || !list->currentItem()->isSelected()) return;
    const std::string code = platform::fromQString(list->currentItem()->text(1));
    if (code.empty() || designState.designFolder.empty()) return;
    // The copy takes the code with (副本) added, so C1 becomes "C1(副本)" in both folders.
    const std::string copy = code + "(副本)";
    // The pair as one save left it: a save another copy of the program left half done over it is
    // finished or put back first.
    std::vector<std::string> pair;
    // Reads the design file and its data file together; pair[0] is then the design and pair[1] the
    // data.
    if (const int error =
            fs::readFilesTogether({designState.designFolder + code, designState.dataFolder + code}, pair);
        error != 0) {
        // A pair a dead save left that cannot be settled may be halves of two saves: never copied.
        const std::string cause = error == ENOENT ? std::string("找不到它的文件")
                                  : error == ENOTRECOVERABLE
                                      ? std::string(
                                            "它的上一次保存没有完成,不能判断它的两个文件是不是同一次保存的,"
                                            "请打开它核对后再保存一次")
                                  : error == EWOULDBLOCK || error == EDEADLK
                                      ? fs::writeFailureText(error)
                                      : "无法读取它的文件(" + fs::writeFailureText(error) + ")";
        common::messageBox("门窗" + code + "复制失败:" + cause + "!", kWarning, kDrawingTitle);
        return;
    }
    const std::string& design = pair[0];
    const std::string& data = pair[1];
    // Both files of the copy or none, as a save writes them.
    fs::StagedWrite files({designState.designFolder + copy, designState.dataFolder + copy});
    // The writes stop at the first failure, and commit runs only when both writes succeeded.
    if (!files.write(0, design) || !files.write(1, data) || !files.commit()) {
        common::messageBox(
            "门窗" + code + "复制失败:无法写入" + copy + "(" + fs::writeFailureText(files.error()) + ")!",
            kWarning, kDrawingTitle);
        return;
    }
    // The new row appears only after commit succeeded, so the list never shows a copy that was not
    // written.
    editor_.showDesignRow(*list, copy, 0);
}

void MainWindow::showCountLine(QtDesignList& list) {
    // Status part 0 holds the list's total row count and how many rows are selected.
    controls_->statusPart(0)->setText(q(
        "当前分类门窗总数量:" + common::intToText(list.rowCount()) +
        " 个, 当前选中的有:" + common::intToText(static_cast<int64_t>(list.selectedRows().size())) + " 个"));
}

void MainWindow::showListMenu(QtDesignList* list, const QPoint& at) {
    // The right-clicked list becomes active even when nothing is selected, and in that case no
    // menu opens.
    activeCategoryList_ = list;
    if (list->selectedRows().empty()) return;
    QMenu menu(this);
    menu.addAction(q("复制门窗"), this, asCommand([this] { copyDesign(); }));
    menu.addAction(q("删除门窗"), this, asCommand([this] { deleteDesigns(); }));
    menu.addAction(q("预览材料信息"), this, asCommand([this] { previewMaterials(); }));
    menu.addAction(q("当前选择到报表"), this, asCommand([this] { exportSelectedToReport(outputContext()); }));
    menu.addAction(q("当前选择优化"), this, asCommand([this] { optimiseSelectedInList(outputContext()); }));
    menu.exec(list->viewport()->mapToGlobal(at));
}

}  // namespace lumvex
