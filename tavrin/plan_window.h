// CuttingPlanWindow: every material's cutting plan as a worksheet, to print (all or the current
// one), to save as one word-processor document, or to close.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "platform/qt_sheet_control.h"
#include "platform/qt_text_printer.h"
#include "tavrin/optimisation_groups.h"

class QPushButton;

namespace tavrin {

// Points to the printer's tenths of a millimetre.
double pointsToPrinterUnits(double points);

class CuttingPlanWindow : public QWidget {
  public:
    // The window owns its plans; `settingsFile` is szwj.ini ([gcmc] data names the project).
    CuttingPlanWindow(std::vector<OptimisationResult> plans, std::string settingsFile);

    // One worksheet per plan, named name + "-" + code, in plan order.
    void fillPlanSheets();
    void layoutPlanWindow();
    void closePlanWindow();
    void printAllPlans();
    void printCurrentPlan();
    void savePlansAsDocument();

    platform::SheetControl* sheets() const { return sheets_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* printCurrentButton() const { return printCurrent_; }
    QPushButton* printAllButton() const { return printAll_; }
    // The last print, for checking what went on which page.
    const platform::TextPrinter& printer() const { return printer_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void print(bool all);

    std::vector<OptimisationResult> plans_;
    std::string settingsFile_;
    platform::SheetControl* sheets_;
    QPushButton* cancel_;
    QPushButton* save_;
    QPushButton* printCurrent_;
    QPushButton* printAll_;
    platform::TextPrinter printer_;
};

}  // namespace tavrin
