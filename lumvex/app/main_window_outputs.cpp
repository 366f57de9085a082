// The main window's report, optimisation, material preview and CAD commands: the menus that offer
// them and what they read of the window.
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "common/fs.h"
#include "lumvex/app/cad_export.h"
#include "lumvex/app/drawing_report.h"
#include "lumvex/app/main_window.h"
#include "lumvex/editor/editor_window.h"
#include "lumvex/model/design_state.h"
#include "platform/office/window_events.h"
#include "platform/program_ending.h"
#include "platform/qt_grid.h"
#include "platform/qt_text.h"

namespace lumvex {

namespace {

QString q(const char* gbk) { return platform::toQString(gbk); }

}  // namespace

void MainWindow::runCommand(const std::function<void()>& command) {
    const platform::CommandRunning running;
    command();
}

std::function<void()> MainWindow::asCommand(std::function<void()> action) {
    return [this, action = std::move(action)] { runCommand(action); };
}

bool MainWindow::commandRunning() const { return platform::commandRunning(); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // A menu open over the window (the list's or the tree's right-click menu, whose loop then ends)
    // goes with it.
    for (int open = 0; open < 8; ++open)
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QMainWindow::closeEvent(event);
    // Deleted on close as usual, but not while a command still runs below this event, the program's
    // own or a library's (a button of the optimisation window), nor while a loop of its own runs
    // below it (a menu's, a box's or a dialog's, whose window on that loop's stack is a child of this
    // one): the window goes once it is back in the program's own event loop with no command running,
    // and the program ends then.
    if (!event->isAccepted() || !testAttribute(Qt::WA_DeleteOnClose)) return;
    if (!commandRunning() && !platform::windowInUse() && QThread::currentThread()->loopLevel() <= 1) return;
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QPointer<MainWindow> window(this);
    const auto endOnceNoCommandRuns = [window] {
        // The command is brought to its end at once (no office started, a call given a few seconds
        // after the close at most, nothing handed to the desktop, no box shown but over a window the
        // user still works in).
        if (platform::commandRunning()) platform::setProgramEnding();
        platform::whenNoCommandRuns([window] {
            if (!window.isNull()) window->deleteLater();
        });
    };
    if (!platform::windowInUse()) return endOnceNoCommandRuns();
    // A library's window the user works in (the material database editor, the settings, the report
    // notes) stays and does its whole work, its office save included: the program is marked as
    // ending only once the last of them has closed.
    auto* waiting = new QTimer(qApp);
    waiting->setInterval(50);
    connect(waiting, &QTimer::timeout, qApp, [waiting, endOnceNoCommandRuns] {
        if (platform::windowInUse()) return;
        waiting->stop();
        waiting->deleteLater();
        endOnceNoCommandRuns();
    });
    waiting->start();
}

void MainWindow::buildOutputMenus() {
    editor_.cadExport =
        asCommand([this] { CadExport(common::fs::joinPath(runDirectory_, "szwj.ini")).exportToCad(); });

    // The database, report and optimisation menus stand before the editor's 系统设置(&S).
    QMenu* settings = controls_->menu("系统设置(&S)");
    auto addMenu = [&](const char* title) {
        auto* menu = new QMenu(q(title), menuBar());
        menuBar()->insertMenu(settings != nullptr ? settings->menuAction() : nullptr, menu);
        return menu;
    };

    QMenu* database = addMenu("门窗材料数据库(&V)");
    database->addAction(q("材料数据编辑"), this, asCommand([this] {
                            editMaterialData(outputContext(), *systemCombos_[0], *systemCombos_[1],
                                             *systemCombos_[2], *systemCombos_[3]);
                        }));

    QMenu* reports = addMenu("材料报表(&Y)");
    reports->addAction(q("预览当前图形型材信息"), this, asCommand([this] { previewMaterials(); }));
    reports->addAction(q("输出编辑图形到报表"), this, asCommand([this] { exportDrawingReport(); }));
    reports->addAction(q("工程列表选择到报表"), this,
                       asCommand([this] { exportSelectedToReport(outputContext()); }));
    reports->addAction(q("工程目录选择到报表"), this,
                       asCommand([this] { exportTickedToReport(outputContext()); }));
    QMenu* production = reports->addMenu(q("一键建立生产报表"));
    production->addAction(q("工程列表选择建立"), this,
                          asCommand([this] { buildSelectedProductionReports(outputContext()); }));
    production->addAction(q("工程目录选择建立"), this,
                          asCommand([this] { buildTickedProductionReports(outputContext()); }));

    QMenu* optimise = addMenu("型材优化(&H)");
    optimise->addAction(q("列表选择优化"), this,
                        asCommand([this] { optimiseSelectedInList(outputContext()); }));
    optimise->addAction(q("目录选择优化"), this,
                        asCommand([this] { optimiseTickedDesigns(outputContext()); }));

    if (settings == nullptr) settings = menuBar()->addMenu(q("系统设置(&S)"));
    settings->addAction(q("门窗参数设置"), this, asCommand([] { editSettings(); }));
    settings->addAction(q("修改报表技术说明"), this, asCommand([] { editReportNotes(); }));

    QMenu* other = menuBar()->addMenu(q("其它功能(&G)"));
    other->addAction(q("图形->CAD"), this, asCommand([this] { editor_.exportDrawingToCad(); }));
}

OutputContext MainWindow::outputContext() {
    OutputContext context;
    context.runDirectory = runDirectory_;
    for (int p = 0; p < tree_->topLevelItemCount(); ++p) {
        const QTreeWidgetItem* project = tree_->topLevelItem(p);
        TreeProject node{itemText(project), project->checkState(0) == Qt::Checked, {}};
        for (int c = 0; c < project->childCount(); ++c)
            node.categories.push_back(
                {itemText(project->child(c)), project->child(c)->checkState(0) == Qt::Checked});
        context.tree.push_back(std::move(node));
    }
    if (const QtDesignList* list = findCategoryList()) {
        std::vector<ListRow> rows;
        for (int i = 0; i < list->rowCount(); ++i)
            rows.push_back({list->text(i, 1), list->topLevelItem(i)->isSelected()});
        context.categoryList = std::move(rows);
    }
    context.listDataFolder = designState.dataFolder;
    if (const QTreeWidgetItem* item = tree_->currentItem()) {
        context.currentItem = itemText(item);
        if (item->parent() != nullptr) context.currentParent = itemText(item->parent());
    }
    // A window closed while the command ran stays closed.
    context.minimiseMainWindow = [window = QPointer<MainWindow>(this)] {
        if (window != nullptr && window->isVisible()) window->showMinimized();
    };
    // As it was before: maximised again when it was.
    context.restoreMainWindow = [window = QPointer<MainWindow>(this)] {
        if (window == nullptr || !window->isVisible() || !window->isMinimized()) return;
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
    };
    // Between the one-click's reports the windows answer as between the office's calls, the user's
    // input set aside.
    context.processEvents = platform::office::letWindowsAnswer;
    return context;
}

PreviewRequest MainWindow::previewRequest() {
    PreviewRequest request;
    const QtDesignList* list = findCategoryList();
    request.hasCategoryList = list != nullptr;
    request.listTabShown = tabs_->currentIndex() == 0;
    request.dataFolder = designState.dataFolder;
    request.rowSelected = list != nullptr && !list->selectedRows().empty();
    // The selection has put the design's header into the grid.
    request.gridCode = headerGrid_->cellText(1, 1);
    request.readHeader = [this] { return readUsableDesignHeader(); };
    return request;
}

void MainWindow::exportDrawingReport() {
    exportDrawingToReport(runDirectory_, currentProjectOfCategory(), controls_->evaluator(),
                          [this] { return readUsableDesignHeader(); });
}

void MainWindow::previewMaterials() { onPreviewMaterialsSelected(previewRequest(), runDirectory_, this); }

}  // namespace lumvex
