// The drawing-table workbook: one worksheet per design, copied from the template's first sheet,
// with the design's lists, sizes, code, name on the tab and picture.
#include "tavrin/drawing_table.h"

#include <set>

#include "common/dialogs.h"
#include "common/drawing_sheet.h"
#include "common/texts.h"
#include "platform/bmp.h"
#include "platform/office/window_events.h"
#include "tavrin/design_data.h"
#include "tavrin/drawing_sheet.h"
#include "tavrin/progress_window.h"
#include "tavrin/report_support.h"

namespace tavrin {

using platform::office::OfficeError;
using platform::office::Worksheet;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The lines of one design that its sheet had no room for.
struct LeftOut {
    std::string sheetName;
    std::string lines;  // common::SheetLines::leftOutText
};

// Writes the design's sheet; the lines its lists had no room for are counted in the result.
common::SheetLines writeDesign(Worksheet& sheet, const LoadedDesign& d) {
    common::SheetLines lines;
    if (!d.profileLines.empty()) {
        Rows rows;
        for (const ProfileLine& p : d.profileLines)
            rows.push_back({p.name, p.code, common::doubleToText(common::roundTo(p.cutLength, 1)),
                            common::intToText(p.quantity), angleText(p)});
        sheet.setValues("N3", rows);
    }
    for (const GlassLine& g : d.glassLines)
        lines.addGlass({common::doubleToText(g.width), common::doubleToText(g.height),
                        common::intToText(g.count), g.name});
    if (!lines.glass().empty()) sheet.setValues("H5", lines.glass());
    for (const AccessoryLine& a : d.accessoryLines)
        lines.addAccessory({a.name, a.standard, a.unit, common::doubleToText(common::roundTo(a.quantity, 1)),
                            a.requirement});
    if (!lines.leftAccessories().empty()) sheet.setValues("B24", lines.leftAccessories());
    if (!lines.rightAccessories().empty()) sheet.setValues("H24", lines.rightAccessories());
    sheet.setValue("I2", common::intToText(d.quantity));
    sheet.setValue("G2", d.code);
    sheet.setValue("C32", d.project);
    sheet.setValue("G19", common::doubleToText(d.width));
    sheet.setValue("I19", common::doubleToText(d.height));
    if (!d.profileLines.empty()) sheet.setValue("J2", d.profileLines.front().surface);
    sheet.setValue("F1", d.system);
    return lines;
}

// One message for the whole export naming every sheet that could not take all its lines.
void warnLeftOutLines(const std::vector<LeftOut>& leftOut) {
    if (leftOut.empty()) return;
    std::string text = "以下门窗的材料行在图纸上放不下,没有写入图纸(玻璃采购单和配件领料单列出全部的行):";
    for (const LeftOut& l : leftOut) text += "\r\n" + l.sheetName + ":" + l.lines;
    common::messageBox(text, common::kOk | common::kIconWarning, "提示信息:");
}

}  // namespace

std::vector<std::string> sheetNameCandidates(const std::string& code, int sheetCount) {
    std::vector<std::string> names;
    auto addForms = [&](const std::string& base) {
        names.push_back(base);
        for (int k = 1; k <= sheetCount; ++k) names.push_back(base + "-" + common::intToText(k));
    };
    addForms(code);
    // The code with the characters a sheet name may not hold replaced, cut at a character
    // boundary to leave room for "-k".
    int room = 31 - 1 - static_cast<int>(common::intToText(std::max(sheetCount, 1)).size());
    std::string safe;
    int chars = 0;
    for (size_t i = 0; i < code.size() && chars < room; ++i, ++chars) {
        unsigned char c = static_cast<unsigned char>(code[i]);
        if (common::isGbkLeadByte(c) && i + 1 < code.size()) {
            safe += code.substr(i, 2);
            ++i;
        } else if (c < 0x20 || c == 0x7F || c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' ||
                   c == '[' || c == ']' || c == '\'' || common::isGbkLeadByte(c)) {
            safe += '_';
        } else {
            safe += static_cast<char>(c);
        }
    }
    if (safe.empty()) safe = "_";
    if (safe != code) addForms(safe);
    return names;
}

void exportDrawingTable(const std::string& dataFileList, const std::string& templatePath,
                        const std::string& outputFolder, const std::string& baseName, int32_t keepOpen) {
    std::string file = baseName + ".xls";
    std::unique_ptr<ProgressWindow> progress;
    try {
        std::string path = outputPath(outputFolder, baseName, ".xls");
        const std::vector<RefusedFile> refused = loadDesignList(dataFileList);
        warnRefusedFiles(refused);
        const int n = static_cast<int>(loadedDesigns.size());

        // The loop lets window events run: the window blocks the others meanwhile. It is shown
        // before the office starts, which may take seconds.
        progress = std::make_unique<ProgressWindow>(true);
        progress->setRange(0, n);
        progress->showPainted(platform::office::letWindowsAnswer);
        platform::office::Office& office = runningOffice(path, *progress);
        TemplateWorkbook workbook(office, templatePath, path);
        platform::office::Workbook& book = workbook.book();
        std::set<std::string> taken;
        std::vector<LeftOut> leftOut;
        try {
            for (int i = 1; i <= n; ++i) {
                const LoadedDesign& design = loadedDesigns[static_cast<size_t>(i - 1)];
                // The windows answer, the user's input set aside, as between the office's calls.
                platform::office::letWindowsAnswer();
                progress->setStep("正在导出数据-", i);
                book.copyFirstSheetToEnd();
                Worksheet sheet = book.sheet(i + 1);
                sheet.activate();
                const common::SheetLines lines = writeDesign(sheet, design);
                std::string sheetName = design.code;
                for (const std::string& name : sheetNameCandidates(design.code, book.sheetCount())) {
                    if (taken.count(name)) continue;
                    if (sheet.rename(name)) {
                        taken.insert(name);
                        sheetName = name;
                        break;
                    }
                }
                if (lines.anyLeftOut()) leftOut.push_back({sheetName, lines.leftOutText()});
                // Handed to the office as bytes: no temporary file that a killed program would
                // leave behind.
                if (platform::decodeBmp(design.picture))
                    sheet.insertPictureData(design.picture, 0, 15.5, 272, 224);
            }
            // A workbook cannot lose its only sheet: with no design the model stays.
            if (n > 0) book.deleteSheet(1);
        } catch (const OfficeError& e) {
            throw officeFailed(path, e);
        }
        workbook.saveAndClose();
        progress.reset();
        if (keepOpen == 1) showSavedFile(path);
        warnLeftOutLines(leftOut);
    } catch (const ExportFailed& failure) {
        progress.reset();
        showExportFailure(failure);
    }
}

}  // namespace tavrin
