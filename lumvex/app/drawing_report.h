// DrawingReport: the drawing in the editor as a one-page drawing sheet, a copy of the template
// MCData/BZTK.xls named after the design code in the report folder, saved and left open for the user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lumvex/materials/expression_evaluator.h"
#include "platform/office/office.h"

namespace lumvex {

class DrawingReport {
  public:
    // The run directory holds szwj.ini and MCData/BZTK.xls.
    explicit DrawingReport(std::string runDirectory);
    // A workbook still open after a failure is closed unsaved.
    ~DrawingReport();
    DrawingReport(const DrawingReport&) = delete;
    DrawingReport& operator=(const DrawingReport&) = delete;

    // The current drawing's materials computed afresh into the global lines, merged and counted for
    // the design quantity, the accessories by the given evaluator; the lines stay so afterwards.
    static void prepareReportMaterials(const ExpressionEvaluator& evaluator, const std::string& runDirectory);

    // Writes the sheet of the current design and its global lines into reportFolder/code.xls and
    // opens it in the desktop's office application. `projectName` goes into C32. The template is
    // filled in a temporary copy beside the target that replaces the target only once it is saved,
    // so a failure leaves an earlier report of the code as it was. Every failure is shown to the
    // user (title "绘图消息：", warning); false when no report was written. Glass and accessory
    // lines beyond the sheet's room are left out and counted in one message ("提示信息:", warning).
    bool buildDrawingSheet(const std::string& projectName, const std::string& reportFolder);

    // The spreadsheet name of a column counted from 1 ("A", ..., "Z", "AA", ...).
    static std::string sheetColumnLetters(int column);
    // The cell at the address ("G2") of the sheet being written becomes the text.
    void setSheetCell(const std::string& address, const std::string& text);

  private:
    void writeCells(const std::string& projectName);
    // Writes rows of cells from the column and row given downwards, one block per call.
    void setSheetRows(int column, int row, const std::vector<std::vector<std::string>>& rows);
    void insertDesignPicture();
    // Closes the workbook unsaved when it is still open.
    void closeWorkbook();

    std::string runDirectory_;
    std::optional<platform::office::Workbook> workbook_;
    std::optional<platform::office::Worksheet> sheet_;
    // The lines the sheet had no room for (common::SheetLines::leftOutText), told to the user once
    // the report is saved; empty when every line is on the sheet.
    std::string leftOut_;
};

// The command "输出编辑图形到报表": refuses an empty drawing with "当前没有绘制任何图形!", then reads
// the design header with `readHeader` (false: a number of it was refused and the user told; nothing
// is computed), otherwise computes the materials with the main window's evaluator and writes the
// drawing sheet into the report folder of szwj.ini ([mlsz] bgml, read now). `currentProject` is the
// text of the parent of the project tree's current item, empty when a project or nothing is current.
void exportDrawingToReport(const std::string& runDirectory, const std::string& currentProject,
                           const ExpressionEvaluator& evaluator,
                           const std::function<bool()>& readHeader = {});

}  // namespace lumvex
