// OptimisationSettingsWindow: one row per material where the user sets stock length, kerf and the
// fixed-length option before the optimiser runs; and the commands that open it.
#include "tavrin/optimisation_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "platform/office/window_events.h"
#include "platform/qt_screen.h"
#include "platform/qt_text.h"
#include "tavrin/host.h"
#include "tavrin/plan_window.h"
#include "tavrin/progress_window.h"
#include "tavrin/requisition_document.h"

namespace tavrin {

// table_ is declared before grid_, so it is already built when grid_ wraps it.
OptimisationSettingsWindow::OptimisationSettingsWindow(std::unique_ptr<OptimisationRun> run,
                                                       YhcxFunction yhcx)
    : run_(std::move(run)), yhcx_(yhcx), table_(new QTableWidget), grid_(table_) {
    // close() at the end of a run deletes the window and, with it, the run it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(platform::toQString("型材优化预览及修改"));
    resize(523, 483);
    auto* group = new QGroupBox(platform::toQString("型材优化列表"), this);
    group->setGeometry(8, 4, 507, 420);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(table_);
    confirm_ = new QPushButton(platform::toQString("确 定"), this);
    confirm_->setGeometry(412, 436, 96, 32);
    platform::placeOnScreen(*this);
    fillOptimisationGrid(grid_, *run_);
    // Column 0 got 50 from fillOptimisationGrid; 50 + 6 × 70 = 470 fits inside the 507-wide group
    // box.
    for (int c = 1; c < 7; ++c) grid_.setColumnWidth(c, 70);  // all seven columns in view
    grid_.setCellEventHandler(
        [this](int row, int column) { onFixedLengthToggled(grid_, *run_, row, column); });
    connect(confirm_, &QPushButton::clicked, this, [this] { optimiseMaterialGroups(); });
}

void OptimisationSettingsWindow::optimiseMaterialGroups() {
    // Another command's loop is letting events run: the user is told, and the window waits for the
    // next click.
    CommandScope scope;
    if (!scope.entered()) {
        sayAnotherCommandRunning();
        return;
    }
    // Settings the optimiser cannot run with are named; nothing runs and the window stays.
    int badRow = 0, badColumn = 0;
    if (const std::string refusal = checkOptimisationGrid(grid_, *run_, &badRow, &badColumn);
        !refusal.empty()) {
        common::messageBox(refusal, common::kOk | common::kIconWarning, "提示信息:");
        table_->setCurrentCell(badRow, badColumn);
        table_->setFocus();
        return;
    }
    // The window hides before the grid is read, so the settings cannot change while the optimiser
    // runs.
    hide();
    readOptimisationGrid(grid_, *run_);
    {
        // The progress window lives only in this block, so it is gone before the plan window or
        // the document work starts. The range 1 to the group count matches the 1-based k that step
        // receives.
        ProgressWindow progress(true);
        progress.setRange(1, static_cast<int>(run_->groups.size()));
        progress.showPainted(platform::office::letWindowsAnswer);
        // A window built without an optimiser uses the bound export.
        optimiseGroups(*run_, yhcx_ ? yhcx_ : boundYhcx(), [&](int k, const std::string& label) {
            // The windows answer, the user's input set aside, as between the office's calls.
            platform::office::letWindowsAnswer();
            progress.bar()->setValue(k);
            progress.setLabel(label);
        });
    }
    // In mode 0 the plan window gets its own copy of the plan records, so it outlives this window
    // and its run. The warning about uncut materials follows the filled sheets.
    if (run_->mode == 0) {
        auto* window = new CuttingPlanWindow(run_->planRecords, run_->settingsFile);
        window->show();
        window->fillPlanSheets();
        if (const std::string shortText = materialsLeftShortText(*run_); !shortText.empty())
            common::messageBox(shortText, common::kOk | common::kIconWarning, "提示信息:");
    } else {
        buildRequisitionAndPlanDocument(*run_);
    }
    // close() deletes this window, so nothing may use its members after this line.
    close();
}

namespace {

// Pieces are sorted longest first before grouping, because groupPiecesByCode expects sorted
// pieces. The window is shown without waiting, and the run is optimised later, when "确 定" is
// clicked.
OptimisationSettingsWindow* showSettings(std::unique_ptr<OptimisationRun> run,
                                         const std::string& dataFileList, const std::string& stockLength,
                                         const std::string& kerf, YhcxFunction yhcx) {
    // loadDesignList fills loadedDesigns, which gatherPieces reads on the next line.
    warnRefusedFiles(loadDesignList(dataFileList));
    std::vector<Piece> pieces = gatherPieces(loadedDesigns);
    sortPiecesByLength(pieces);
    storeMaterialGroups(*run, groupPiecesByCode(std::move(pieces)), stockLength, kerf);
    auto* window = new OptimisationSettingsWindow(std::move(run), yhcx);
    window->show();
    return window;
}

}  // namespace

// Template, output folder and base name stay empty, since only mode 1 writes files.
OptimisationSettingsWindow* runProfileOptimisation(const std::string& dataFileList,
                                                   const std::string& stockLength, const std::string& kerf,
                                                   int32_t mode, const std::string& settingsFile,
                                                   YhcxFunction yhcx) {
    auto run = std::make_unique<OptimisationRun>();
    run->mode = mode;
    run->settingsFile = settingsFile;
    return showSettings(std::move(run), dataFileList, stockLength, kerf, yhcx);
}

// The mode is always 1, so confirming writes the requisition and plan document instead of opening
// the plan window.
OptimisationSettingsWindow* startProfileRequisition(const std::string& dataFileList,
                                                    const std::string& stockLength, const std::string& kerf,
                                                    const std::string& templatePath,
                                                    const std::string& outputFolder,
                                                    const std::string& baseName,
                                                    const std::string& settingsFile, YhcxFunction yhcx) {
    auto run = std::make_unique<OptimisationRun>();
    run->mode = 1;
    run->settingsFile = settingsFile;
    run->templatePath = templatePath;
    run->outputFolder = outputFolder;
    run->baseName = baseName;
    return showSettings(std::move(run), dataFileList, stockLength, kerf, yhcx);
}

}  // namespace tavrin
