// DrawingReport: the drawing sheet of the current design through the office layer.
#include "lumvex/app/drawing_report.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/dialogs.h"
#include "common/drawing_sheet.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/office_lock.h"
#include "common/texts.h"
#include "lumvex/app/drawing_materials.h"
#include "lumvex/editor/design_writer.h"
#include "lumvex/materials/material_databases.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/model/design_state.h"
#include "platform/office/window_events.h"
#include "platform/qt_canvas.h"
#include "platform/qt_progress_window.h"

namespace lumvex {

using platform::office::OfficeError;

namespace {

const char* const kTitle = "绘图消息：";

void warn(const std::string& text) { common::messageBox(text, common::kOk | common::kIconWarning, kTitle); }

// The columns of the sheet's lists.
constexpr int kColumnB = 2;
constexpr int kColumnH = 8;
constexpr int kColumnN = 14;

}  // namespace

DrawingReport::DrawingReport(std::string runDirectory) : runDirectory_(std::move(runDirectory)) {}

DrawingReport::~DrawingReport() { closeWorkbook(); }

void DrawingReport::closeWorkbook() {
    sheet_.reset();
    if (!workbook_) return;
    try {
        workbook_->close();
    } catch (const OfficeError&) {
        // The office went with it; nothing is left open.
    }
    workbook_.reset();
}

void DrawingReport::prepareReportMaterials(const ExpressionEvaluator& evaluator,
                                           const std::string& runDirectory) {
    calculateDrawingMaterials(evaluator, runDirectory);
}

std::string DrawingReport::sheetColumnLetters(int column) { return common::columnLetters(column); }

void DrawingReport::setSheetCell(const std::string& address, const std::string& text) {
    sheet_->setValue(address, text);
}

void DrawingReport::setSheetRows(int column, int row, const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) return;
    sheet_->setValues(sheetColumnLetters(column) + common::intToText(row), rows);
}

bool DrawingReport::buildDrawingSheet(const std::string& projectName, const std::string& reportFolder) {
    const std::string code = designState.header.code;
    if (const std::string reason = common::fs::checkFileName(code); !reason.empty()) {
        warn("门窗代号“" + code + "”不能用作报表文件名: " + reason);
        return false;
    }
    const std::string target = common::fs::joinPath(reportFolder, code + ".xls");
    auto fail = [&](const std::string& reason) {
        warn("报表没有完成: " + target + "\r\n" + reason);
        return false;
    };
    if (reportFolder.empty() || !common::fs::isFolder(reportFolder))
        return fail("报表目录不存在: " + reportFolder);
    if (const std::string reason = common::checkReportNotOpen(target); !reason.empty()) return fail(reason);
    const std::string templatePath =
        common::fs::joinPath(common::fs::joinPath(runDirectory_, "MCData"), "BZTK.xls");
    if (!common::fs::isFile(templatePath)) return fail("找不到报表模板文件: " + templatePath);
    if (!common::isExcel97Workbook(templatePath))
        return fail("报表模板不是Excel工作簿,不能用来建立报表:" + templatePath);

    // The office writes a stand-in (a staged write); only a saved workbook replaces the report.
    std::string blank;
    if (!common::fs::readWholeFile(templatePath, blank)) return fail("无法复制报表模板文件: " + templatePath);
    common::fs::StagedWrite work({target});
    if (!work.write(0, blank)) return fail("无法写入报表:" + common::fs::writeFailureText(work.error()));
    // The first report of a run starts the office, which takes seconds: the progress window is
    // painted first, over a main window painted without the menu the command came from.
    std::optional<platform::ProgressWindow> progress(std::in_place, true);
    progress->setRange(0, 1);
    progress->showPainted(platform::office::letWindowsAnswer);
    enum class Step { Start, Open, Write, Save } step = Step::Start;
    try {
        platform::office::Office& office = platform::office::sharedOffice();
        office.ensureRunning([&](const std::string& note) { progress->setNote(note); });
        step = Step::Open;
        // Only as the workbook it must be: a damaged template the office would take by its text
        // import is refused before anything replaces the report.
        workbook_.emplace(office.openWorkbook(work.standIn(0), platform::office::kExcel97Filter));
        step = Step::Write;
        workbook_->activate();
        sheet_.emplace(workbook_->sheet(1));
        sheet_->activate();
        writeCells(projectName);
        // A name the spreadsheet refuses (too long, or a character it does not allow) leaves the
        // template's name on the sheet; the report is written all the same.
        sheet_->rename(code);
        insertDesignPicture();
        progress->setStep("正在导出数据-", 1);
        step = Step::Save;
        workbook_->save();
        workbook_->close();
    } catch (const OfficeError& e) {
        // Said by its cause and the user's own files, never the stand-in's name nor the office's text.
        std::string reason;
        if (step == Step::Start) {
            reason = e.what();
        } else if (step == Step::Open) {
            const platform::office::OpenFailure failure = platform::office::templateOpenFailure(e, target);
            reason = failure.templateAtFault ? failure.cause + ",不能用来建立报表:" + templatePath
                                             : "无法写入报表:" + failure.cause;
        } else if (platform::office::officeLost(e)) {
            reason = "无法写入报表:" + platform::office::lostOfficeCause(e);
        } else if (step == Step::Save) {
            reason = "无法写入报表:" + common::officeSaveFailureCause(target);
        } else {
            reason = "无法写入报表:办公软件没能写入这个报表";
        }
        closeWorkbook();
        progress.reset();
        return fail(reason);
    }
    progress.reset();
    closeWorkbook();
    if (!work.commit()) return fail("无法写入报表:" + common::fs::writeFailureText(work.error()));
    // Said the same when the desktop finds no application at once and when it does so only later.
    const auto notShown = [target](const OfficeError& e) {
        warn("报表已保存: " + target + "\r\n" + e.what());
    };
    try {
        platform::office::showWorkbookFile(target, notShown);
    } catch (const OfficeError& e) {
        notShown(e);
    }
    if (!leftOut_.empty())
        common::messageBox("门窗“" + code + "”的材料行在图纸上放不下,没有写入图纸:" + leftOut_,
                           common::kOk | common::kIconWarning, "提示信息:");
    return true;
}

void DrawingReport::writeCells(const std::string& projectName) {
    using Rows = std::vector<std::vector<std::string>>;
    Rows profiles;
    for (const MaterialLine& line : profileLines)
        profiles.push_back({line.name, line.code, common::doubleToText(common::roundTo(line.cutLength, 1)),
                            common::intToText(line.quantity), endAnglesText(line.endAngles)});
    setSheetRows(kColumnN, 3, profiles);

    // Lines beyond the room of their list are counted, never written over another list.
    common::SheetLines lines;
    for (const GlassLine& line : glassLines)
        lines.addGlass({common::doubleToText(line.width), common::doubleToText(line.height),
                        common::intToText(line.count), line.name});
    setSheetRows(kColumnH, 5, lines.glass());
    for (const AccessoryLine& line : accessoryLines)
        if (isShownAccessory(line))
            lines.addAccessory({line.name, line.standard, line.unit,
                                common::doubleToText(common::roundTo(line.quantity, 1)), line.requirement});
    setSheetRows(kColumnB, 24, lines.leftAccessories());
    setSheetRows(kColumnH, 24, lines.rightAccessories());
    leftOut_ = lines.leftOutText();

    const DesignHeader& header = designState.header;
    setSheetCell("I2", common::intToText(header.quantity));
    setSheetCell("G2", header.code);
    setSheetCell("C32", projectName);
    setSheetCell("G19", common::doubleToText(designState.designWidth));
    setSheetCell("I19", common::doubleToText(designState.designHeight));
    if (!profileLines.empty()) {
        setSheetCell("J2", profileLines.front().surface);
        setSheetCell("F1", profileLines.front().system);
    }
}

void DrawingReport::insertDesignPicture() {
    platform::QImageCanvas canvas;
    DesignWriter writer(canvas, runDirectory_);
    // Handed to the office as bytes: no temporary file that a killed program would leave behind.
    sheet_->insertPictureData(writer.renderDesignPicture(300, 300), 0, 15.5, 272, 224);
}

void exportDrawingToReport(const std::string& runDirectory, const std::string& currentProject,
                           const ExpressionEvaluator& evaluator, const std::function<bool()>& readHeader) {
    DrawingReport report(runDirectory);
    if (designState.designElements.empty()) {
        warn("当前没有绘制任何图形!");
        return;
    }
    if (readHeader && !readHeader()) return;
    if (reportDamagedMaterialDatabases(runDirectory)) return;
    DrawingReport::prepareReportMaterials(evaluator, runDirectory);
    const std::string reportFolder =
        common::iniRead(common::fs::joinPath(runDirectory, "szwj.ini"), "mlsz", "bgml");
    report.buildDrawingSheet(currentProject, reportFolder);
}

}  // namespace lumvex
