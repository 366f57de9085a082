// OptimisationSettingsWindow: one row per material where the user sets stock length, kerf and the
// fixed-length option before the optimiser runs; and the commands that open it.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "platform/qt_grid.h"
#include "tavrin/optimisation_run.h"

class QPushButton;
class QTableWidget;

namespace tavrin {

class OptimisationSettingsWindow : public QWidget {
  public:
    // The window owns the run; `yhcx` stands for Sarbek's export (nullptr: bound at the first call).
    explicit OptimisationSettingsWindow(std::unique_ptr<OptimisationRun> run, YhcxFunction yhcx = nullptr);

    // "确 定": runs the optimiser on every group with the grid's settings, then opens the
    // CuttingPlanWindow (mode 0) or writes the requisition and plan document; the window goes.
    void optimiseMaterialGroups();

    platform::QtGrid& grid() { return grid_; }
    QTableWidget* table() const { return table_; }
    QPushButton* confirmButton() const { return confirm_; }
    const OptimisationRun& run() const { return *run_; }

  private:
    std::unique_ptr<OptimisationRun> run_;
    YhcxFunction yhcx_;
    QTableWidget* table_;
    platform::QtGrid grid_;
    QPushButton* confirm_;
};

// Loads the designs of the DataFileList, groups their pieces by material and shows the settings
// window (not modal); returns it. `settingsFile` is szwj.ini.
OptimisationSettingsWindow* runProfileOptimisation(const std::string& dataFileList,
                                                   const std::string& stockLength, const std::string& kerf,
                                                   int32_t mode, const std::string& settingsFile,
                                                   YhcxFunction yhcx = nullptr);

// The worker of JLXCD: runProfileOptimisation with mode 1, the requisition and plan document
// going to the output folder under the base name.
OptimisationSettingsWindow* startProfileRequisition(
    const std::string& dataFileList, const std::string& stockLength, const std::string& kerf,
    const std::string& templatePath, const std::string& outputFolder, const std::string& baseName,
    const std::string& settingsFile, YhcxFunction yhcx = nullptr);

}  // namespace tavrin
