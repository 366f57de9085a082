// The profile requisition workbook and the cutting-plan document of a confirmed optimisation run,
// and the page header and footer that every plan document carries.
#include "tavrin/requisition_document.h"

#include <memory>

#include "common/date_time.h"
#include "common/dialogs.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/texts.h"
#include "platform/office/window_events.h"
#include "tavrin/plan_document.h"
#include "tavrin/production_workbooks.h"
#include "tavrin/progress_window.h"
#include "tavrin/report_support.h"

namespace tavrin {

using platform::office::OfficeError;

// Reads the data key of the gcmc section of the given settings file on every call, so each plan
// document takes the value as the file holds it then.
std::string planHeaderText(const std::string& settingsFile) {
    return "【" + common::iniRead(settingsFile, "gcmc", "data") + "】－型材优化下料单";
}

// The header is one text piece. The footer interleaves fixed text with page-count and page-number
// fields whose own text is empty, so the office fills in the numbers on each page: page 2 of 5
// reads 共 5 页，第 2 页.
void setPlanPageHeaderFooter(platform::office::Document& document, const std::string& settingsFile) {
    using platform::office::Alignment;
    using platform::office::PagePiece;
    document.setHeader({{PagePiece::Text, planHeaderText(settingsFile)}}, Alignment::Justified, 11);
    document.setFooter({{PagePiece::Text, "共 "},
                        {PagePiece::PageCount, ""},
                        {PagePiece::Text, " 页，第 "},
                        {PagePiece::PageNumber, ""},
                        {PagePiece::Text, " 页"}},
                       Alignment::Centre, 11);
}

namespace {

std::string row(int r) { return common::intToText(r); }

void writeRequisition(platform::office::Office& office, const OptimisationRun& run, ReportSet& set,
                      ProgressWindow& progress) {
    // Entry 0 of the set is the requisition workbook, and the same index is passed to the template
    // workbook below. The path is used here only to name the file when an office error is
    // reported.
    const std::string& path = set.paths()[0];
    const auto& records = run.requisitionRecords;
    const int n = static_cast<int>(records.size());
    // One timestamp feeds both the date cell and the title, so the two always agree.
    const common::DateTime time = common::now();
    TemplateWorkbook workbook(office, run.templatePath, set, 0);
    try {
        platform::office::Worksheet sheet = workbook.book().sheet(1);
        sheet.activate();
        sheet.setValue("F7", dateAndTimeText(time));
        sheet.setValue("A1", workbookTitle(run.baseName, "型材领料单（NO.", time));
        sheet.setValue("A2", "工程名称：" + run.baseName);
        // Row 4 is the template's first record row. Its height is read before any insert so that
        // every inserted row, and the row after them, takes that height.
        const float height = sheet.rowHeight("A4");
        // With no records nothing is inserted, and only row 4 (n + 4 = 4) has its height set
        // below.
        if (n > 0) {
            std::vector<std::vector<std::string>> rows;
            // Numbering starts at 1 while records are indexed from 0. Stock length is divided by
            // 1000, so 6000 is written as 6.
            for (int i = 1; i <= n; ++i) {
                const OptimisationResult& r = records[static_cast<size_t>(i - 1)];
                rows.push_back({common::intToText(i), r.name, r.code,
                                common::doubleToText(static_cast<double>(r.stockLength) / 1000.0),
                                common::intToText(r.bars), r.note});
            }
            // All record rows at once: the same rows and cells as one row at a time.
            sheet.insertCells("A4:F" + row(n + 3));
            // The records fill rows 4 to n + 3; three records fill rows 4 to 6.
            sheet.setRowHeight("A4:A" + row(n + 3), height);
            sheet.setValues("A4", rows);
        }
        // The full count is reported at once, because the rows are written in a single call.
        progress.setStep("正在建立型材领料单,请稍候.....", n);
        // Row n + 4 is the row just below the last record, row 7 for three records.
        sheet.setRowHeight("A" + row(n + 4), height);
    } catch (const OfficeError& e) {
        // saveAndClose below lies outside this handler.
        throw officeFailed(path, e);
    }
    workbook.saveAndClose();
}

void writePlanDocument(platform::office::Office& office, const OptimisationRun& run, ReportSet& set,
                       ProgressWindow& progress) {
    // The bar restarts on the same 1..n range and stands at 0 before the first plan.
    progress.setRange(1, static_cast<int>(run.requisitionRecords.size()));
    progress.setStep("正在建立优化单,请稍候.....", 0);
    std::vector<std::string> plans;
    for (const OptimisationResult& r : run.requisitionRecords) plans.push_back(r.planText);
    // Writes entry 1 of the set, the .doc path, and the callback moves the bar as each plan is
    // written.
    writePlansInto(office, plans, set.standIn(1), set.paths()[1], run.settingsFile,
                   [&](int i) { progress.setStep("正在建立优化单,请稍候.....", i); });
}

}  // namespace

bool buildRequisitionAndPlanDocument(const OptimisationRun& run) {
    auto progress = std::make_unique<ProgressWindow>();
    try {
        const std::string requisition = outputPath(run.outputFolder, run.baseName, "(型材领料单).xls");
        const std::string document = outputPath(run.outputFolder, run.baseName, "(优化下料单).doc");
        // The template is checked before the progress window appears or the office is reached, so
        // a bad template fails with nothing shown.
        checkTemplate(run.templatePath, requisition);
        progress->setCaption("建立数据:");
        progress->setRange(1, static_cast<int>(run.requisitionRecords.size()));
        progress->setLabel("正在建立型材领料单,请稍候.....0%");
        progress->showPainted(platform::office::letWindowsAnswer);
        platform::office::Office& office = runningOffice(requisition, *progress);
        // The requisition and its plans are one order: both are put in place, or neither.
        ReportSet set({requisition, document});
        try {
            writeRequisition(office, run, set, *progress);
            writePlanDocument(office, run, set, *progress);
        } catch (const ExportFailed& failure) {
            // A failure while writing is rethrown as what the set's notWritten returns, and the
            // outer handler reports that.
            throw set.notWritten(failure);
        }
        // Commit is reached only after both writers have returned.
        set.commit();
    } catch (const ExportFailed& failure) {
        // The progress window is released before the failure box is shown.
        progress.reset();
        showExportFailure(failure);
        return false;
    }
    progress.reset();
    // Materials the optimiser left short are said before the question, never a bare success.
    const std::string shortText = materialsLeftShortText(run);
    // With nothing short, the plain success question appears under a question icon. Otherwise the
    // short text follows 数据已输出。, a line break comes before 是否查看?, and a warning icon is shown.
    const std::string question =
        shortText.empty() ? "所有数据输出成功!是否查看?" : "数据已输出。" + shortText + "\r\n是否查看?";
    const int icon = shortText.empty() ? common::kIconQuestion : common::kIconWarning;
    // Only Ok opens the folder, and Cancel still returns true because both files are already
    // saved.
    if (common::messageBox(question, common::kOkCancel | icon, "提示信息:") == common::MessageAnswer::Ok)
        showSavedFolder(run.outputFolder);
    return true;
}

}  // namespace tavrin
