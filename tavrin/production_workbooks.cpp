// The door/window table, accessory requisition and glass purchase order workbooks.
#include "tavrin/production_workbooks.h"

#include <cmath>
#include <memory>

#include "common/fs.h"
#include "common/texts.h"
#include "platform/office/window_events.h"
#include "tavrin/progress_window.h"
#include "tavrin/report_support.h"

namespace tavrin {

// The date is always written; the time is cut after its last unit that is not 0, so 0:05:00 gives
// the date + "0时5分" and midnight gives the date alone.
std::string dateAndTimeText(const common::DateTime& t) {
    std::string text = common::intToText(t.year) + "年" + common::intToText(t.month) + "月" +
                       common::intToText(t.day) + "日";
    if (t.second != 0)
        text += common::intToText(t.hour) + "时" + common::intToText(t.minute) + "分" +
                common::intToText(t.second) + "秒";
    else if (t.minute != 0)
        text += common::intToText(t.hour) + "时" + common::intToText(t.minute) + "分";
    else if (t.hour != 0)
        text += common::intToText(t.hour) + "时";
    return text;
}

// Each caller's title word ends in "(NO.", which the ")" appended below closes.
std::string workbookTitle(const std::string& baseName, const std::string& titleWord,
                          const common::DateTime& t) {
    std::string year = common::intToText(t.year);
    // Two-digit year: 2024 gives "24"; a year of one or two digits is kept as it is.
    std::string yy = year.size() > 2 ? year.substr(year.size() - 2) : year;
    return baseName + titleWord + yy + "." + common::intToText(t.month) + "." + common::intToText(t.day) +
           ")";
}

// Lines keep the order in which they first appear: A, B, A becomes A (both quantities) followed by
// B.
MergedLines mergeAccessoriesAndGlass(const std::vector<LoadedDesign>& designs) {
    MergedLines merged;
    for (const LoadedDesign& design : designs) {
        for (const AccessoryLine& line : design.accessoryLines) merged.accessories.push_back(line);
        // The design code is part of the glass key, so glass lines of different designs are never
        // merged.
        for (const GlassLine& g : design.glassLines)
            merged.glass.push_back({g.name, g.width, g.height, g.count, g.kind, design.code});
    }
    auto& acc = merged.accessories;
    // An empty list never runs the inner loop, so acc.size() - 1 is never taken on 0.
    for (size_t p = 0; p < acc.size(); ++p) {
        // Walking q down from the end means an erase only moves lines already visited, and every
        // later duplicate is added into the earliest line at p.
        for (size_t q = acc.size() - 1; q > p; --q) {
            if (acc[q].name == acc[p].name && acc[q].standard == acc[p].standard) {
                acc[p].quantity += acc[q].quantity;
                acc.erase(acc.begin() + static_cast<std::ptrdiff_t>(q));
            }
        }
    }
    // Same scheme as the accessories; the widths and heights match within common::kTolerance
    // rather than exactly.
    auto& glass = merged.glass;
    for (size_t p = 0; p < glass.size(); ++p) {
        for (size_t q = glass.size() - 1; q > p; --q) {
            const GlassOrderLine& a = glass[p];
            const GlassOrderLine& b = glass[q];
            if (a.name == b.name && a.kind == b.kind && a.designCode == b.designCode &&
                std::fabs(a.width - b.width) <= common::kTolerance &&
                std::fabs(a.height - b.height) <= common::kTolerance) {
                // b is read before the erase that removes it, and a and b are bound again on each
                // pass.
                glass[p].count += b.count;
                glass.erase(glass.begin() + static_cast<std::ptrdiff_t>(q));
            }
        }
    }
    return merged;
}

namespace {

using platform::office::OfficeError;
using platform::office::Worksheet;
using Rows = std::vector<std::vector<std::string>>;

std::string row(int r) { return common::intToText(r); }

// One table workbook: the template copied and opened, title in A1, one inserted row per item
// (the model row's height, the rows below moved down), the items written as one block.
struct TableWorkbook {
    const char* titleWord;
    const char* stepText;
    char lastColumn;      // rows are inserted from A to this column
    int heightRowsAfter;  // rows n + 3 .. n + 2 + this take the model height
    const char* sums;     // columns of the SUM formulas in row n + 4
};

void buildTable(platform::office::Office& office, const std::string& templatePath, ReportSet& set,
                size_t index, const TableWorkbook& table, const std::string& baseName,
                const common::DateTime& time, const Rows& items, ProgressWindow& progress,
                const std::string& dateCell, const std::vector<std::string>& mergedBlocks) {
    const std::string& path = set.paths()[index];
    // With no items this asks for 1..0; setRange turns that into an empty bar.
    progress.setRange(1, static_cast<int>(items.size()));
    progress.setStep(table.stepText, 0);
    // Kept outside the try: the constructor throws ExportFailed itself, and if a later step
    // throws, the destructor closes the workbook without saving it.
    TemplateWorkbook workbook(office, templatePath, set, index);
    try {
        Worksheet sheet = workbook.book().sheet(1);
        sheet.activate();
        // Written before the rows are inserted, so a date cell below row 2 moves down with the
        // rows under the table.
        if (!dateCell.empty()) sheet.setValue(dateCell, dateAndTimeText(time));
        sheet.setValue("A1", workbookTitle(baseName, table.titleWord, time));
        // Row 3 is the template's model row; its height is read before the insert pushes it down
        // to row n + 3.
        float height = sheet.rowHeight("A3");
        const int n = static_cast<int>(items.size());
        std::string last(1, table.lastColumn);
        if (n > 0) {
            // All item rows at once: the same rows, heights and cells as one row at a time.
            sheet.insertCells("A3:" + last + row(n + 2));
            sheet.setRowHeight("A3:A" + row(n + 2), height);
            sheet.setValues("A3", items);
            for (const std::string& block : mergedBlocks) sheet.mergeCells(block);
        }
        progress.setStep(table.stepText, n);
        // With n = 5 and heightRowsAfter = 2 this sets rows 8..9; with 1, only row 8.
        sheet.setRowHeight("A" + row(n + 3) + ":A" + row(n + 2 + table.heightRowsAfter), height);
        // `sums` is a C string of column letters; "" writes no formulas.
        for (const char* column = table.sums; *column; ++column) {
            std::string c(1, *column);
            // For n = 5 and column E this gives E9 = SUM(E3:E8), a range that also covers the
            // model row.
            sheet.setFormula(c + row(n + 4), "=SUM(" + c + "3:" + c + row(n + 3) + ")");
        }
    } catch (const OfficeError& e) {
        // Office errors become an ExportFailed that names the report.
        throw officeFailed(path, e);
    }
    workbook.saveAndClose();
}

// The three workbooks into the stand-ins of their set.
void writeWorkbooks(platform::office::Office& office, ReportSet& set, const std::string& templatePath,
                    const std::string& accessoryTemplate, const std::string& glassTemplate,
                    const std::string& baseName, const common::DateTime& time, ProgressWindow& progress) {
    Rows doors;
    for (size_t i = 0; i < loadedDesigns.size(); ++i) {
        const LoadedDesign& d = loadedDesigns[i];
        // Area in square metres from millimetres, rounded to 2 places: 1500 × 1200 × 2 gives 3.6.
        float area = static_cast<float>(common::roundTo(d.width * d.height / 1000000.0 * d.quantity, 2));
        doors.push_back({common::intToText(static_cast<int64_t>(i + 1)), d.code,
                         common::doubleToText(d.width), common::doubleToText(d.height),
                         common::intToText(d.quantity), common::floatToText(area), d.system});
    }
    // Index 0 of the set; the SUM columns E and F are the quantity and area.
    buildTable(office, templatePath, set, 0, {"门窗表(NO.", "正在建立门窗表,请稍候.....", 'G', 2, "EF"},
               baseName, time, doors, progress, "F8", {});

    MergedLines merged = mergeAccessoriesAndGlass(loadedDesigns);
    Rows accessories;
    for (size_t i = 0; i < merged.accessories.size(); ++i) {
        const AccessoryLine& a = merged.accessories[i];
        accessories.push_back({common::intToText(static_cast<int64_t>(i + 1)), a.name, a.standard,
                               common::doubleToText(common::roundTo(a.quantity, 1)), a.unit, a.requirement,
                               a.note});
    }
    // Index 1; no SUM row is written, and only the row heights follow the table.
    buildTable(office, accessoryTemplate, set, 1,
               {"配件领料单(NO.", "正在建立配件报表,请稍候.....", 'H', 1, ""}, baseName, time, accessories,
               progress, "", {});

    Rows glass;
    std::vector<std::string> blocks;  // the B cells of one design joined
    size_t blockStart = 0;
    for (size_t i = 0; i < merged.glass.size(); ++i) {
        const GlassOrderLine& g = merged.glass[i];
        // The unrounded area; the text below rounds it to 2 places.
        float area = static_cast<float>(g.width * g.height / 1000000.0 * g.count);
        glass.push_back({common::intToText(static_cast<int64_t>(i + 1)), g.designCode, g.name,
                         common::doubleToText(common::roundTo(g.width, 1)),
                         common::doubleToText(common::roundTo(g.height, 1)), common::intToText(g.count),
                         common::doubleToText(common::roundTo(area, 2)), g.kind});
        // A block is a run of consecutive lines with one design code. For codes X, X, Y the run
        // ends at i = 1, giving "B3:B4"; Y stands alone, so no merge is made.
        bool lastOfBlock = i + 1 == merged.glass.size() || merged.glass[i + 1].designCode != g.designCode;
        if (lastOfBlock) {
            // A single-line run needs no merged cell.
            if (i > blockStart)
                blocks.push_back("B" + row(static_cast<int>(blockStart) + 3) + ":B" +
                                 row(static_cast<int>(i) + 3));
            blockStart = i + 1;
        }
    }
    // Index 2; the SUM columns F and G are the count and the area.
    buildTable(office, glassTemplate, set, 2, {"玻璃订单(NO.", "正在建立玻璃报表,请稍候.....", 'H', 2, "FG"},
               baseName, time, glass, progress, "", blocks);
}

}  // namespace

void buildProductionWorkbooks(const std::string& dataFileList, const std::string& templatePath,
                              const std::string& outputFolder, const std::string& baseName,
                              const std::string& runDirectory, const common::DateTime& time) {
    std::unique_ptr<ProgressWindow> progress;
    try {
        // Each outputPath throws for a base name that is not a plain file name, or for a report
        // the office has open, before anything is written.
        std::string doorPath = outputPath(outputFolder, baseName, "(门窗表).xls");
        std::string accessoryPath = outputPath(outputFolder, baseName, "(配件领料单).xls");
        std::string glassPath = outputPath(outputFolder, baseName, "(玻璃采购单).xls");
        std::string mcData = common::fs::joinPath(runDirectory, "MCData");
        const std::string accessoryTemplate = common::fs::joinPath(mcData, "PJLL.xls");
        const std::string glassTemplate = common::fs::joinPath(mcData, "BLLL.xls");
        // Templates the office cannot take as workbooks end the command before anything is written.
        checkTemplate(templatePath, doorPath);
        checkTemplate(accessoryTemplate, accessoryPath);
        checkTemplate(glassTemplate, glassPath);
        const std::vector<RefusedFile> refused = loadDesignList(dataFileList);
        // Refused files are reported, and the export goes on with the rest.
        warnRefusedFiles(refused);

        progress = std::make_unique<ProgressWindow>();
        progress->setLabel("正在建立门窗表,请稍候.....0%");
        // Shown and painted before the office starts; no user input is taken while the workbooks
        // are built.
        progress->showPainted(platform::office::letWindowsAnswer);
        // A failed start is reported against the door table's path.
        platform::office::Office& office = runningOffice(doorPath, *progress);
        // The three workbooks of one list are put in place together or not at all: a glass order is
        // never left from an earlier list beside a new door table.
        ReportSet set({doorPath, accessoryPath, glassPath});
        try {
            writeWorkbooks(office, set, templatePath, accessoryTemplate, glassTemplate, baseName, time,
                           *progress);
        } catch (const ExportFailed& failure) {
            // Adds all three paths, so the message lists every report of the set as not written.
            throw set.notWritten(failure);
        }
        set.commit();
    } catch (const ExportFailed& failure) {
        // The progress window is closed before the failure message shows.
        progress.reset();
        showExportFailure(failure);
    }
}

void buildProductionWorkbooks(const std::string& dataFileList, const std::string& templatePath,
                              const std::string& outputFolder, const std::string& baseName) {
    buildProductionWorkbooks(dataFileList, templatePath, outputFolder, baseName, common::fs::runDirectory(),
                             common::now());
}

}  // namespace tavrin
