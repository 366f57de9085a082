// Writes the four technical notes into the drawing-sheet template through the office layer.
#include "nolvek/tech_notes_writer.h"

#include <QApplication>
#include <memory>
#include <optional>

#include "common/fs.h"
#include "common/office_lock.h"
#include "common/texts.h"
#include "platform/office/office.h"
#include "platform/office/window_events.h"
#include "platform/qt_progress_window.h"

namespace nolvek {

std::string techNotesTemplatePath() {
    return common::fs::joinPath(common::fs::joinPath(common::fs::runDirectory(), "MCData"), "BZTK.xls");
}

std::string noteCellText(int k, const std::string& note) { return common::intToText(k) + "、" + note; }

namespace {

using platform::office::OfficeError;

// The office's failure said by its cause and the template's own name, never the stand-in's nor
// the office's text.
std::string officeFailure(const std::string& templatePath, const OfficeError& error, const char* step) {
    // A failed start says why in its own words (the office died or made no progress).
    if (std::string(step) == "启动") return "无法写入报表模板文件" + templatePath + "：" + error.what();
    if (std::string(step) == "打开") {
        const platform::office::OpenFailure failure =
            platform::office::templateOpenFailure(error, templatePath);
        if (failure.templateAtFault) return failure.cause + "：" + templatePath;
        return "无法打开报表模板文件" + templatePath + "：" + failure.cause;
    }
    if (platform::office::officeLost(error))
        return std::string("无法") + step + "报表模板文件" + templatePath + "：" +
               platform::office::lostOfficeCause(error);
    if (std::string room = common::officeRoomFailureCause(templatePath); !room.empty())
        return std::string("无法") + step + "报表模板文件" + templatePath + "：" + room;
    return std::string("无法") + step + "报表模板文件" + templatePath + "：办公软件没能" + step + "它";
}

}  // namespace

std::string writeTechNotes(const std::string& templatePath, const std::array<std::string, 4>& notes) {
    if (!common::fs::isFile(templatePath)) return "找不到报表模板文件：" + templatePath;
    // Opened as anything else (a text file named .xls), the office would save the template as that.
    if (!common::isExcel97Workbook(templatePath)) return "报表模板不是Excel工作簿：" + templatePath;
    // The office writes a stand-in of the template (a staged write), which replaces the template
    // only once saved.
    std::string blank;
    if (!common::fs::readWholeFile(templatePath, blank)) return "无法复制报表模板文件：" + templatePath;
    common::fs::StagedWrite work({templatePath});
    if (!work.ok() || !work.write(0, blank))
        return "无法写入报表模板文件" + templatePath + "：" + common::fs::writeFailureText(work.error());
    std::string failure;
    std::optional<platform::office::Workbook> book;
    const char* step = "启动";
    // The office's work shows a progress window, as the reports' does: it says when the start waits
    // for other programs' starts, and when the office does not answer, so that its close gives the
    // office up. Over the editor, which blocks the other windows.
    std::unique_ptr<platform::ProgressWindow> progress;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        progress = std::make_unique<platform::ProgressWindow>(true);
        progress->setCaption("保存数据:");
        progress->setLabel("正在写入报表技术说明,请稍候.....");
        progress->showPainted(platform::office::letWindowsAnswer);
    }
    try {
        // The process's one office: started here when no command has started it yet, kept running.
        platform::office::Office& office = platform::office::sharedOffice();
        office.ensureRunning([&](const std::string& note) {
            if (progress) progress->setNote(note);
        });
        step = "打开";
        // Only as the workbook it must be: a damaged template the office would take by its text
        // import is refused before anything is saved over it.
        book = office.openWorkbook(work.standIn(0), platform::office::kExcel97Filter);
        step = "写入";
        book->activate();
        platform::office::Worksheet sheet = book->sheet(1);
        sheet.activate();
        for (int k = 1; k <= 4; ++k)
            sheet.setValue("A" + common::intToText(17 + k), noteCellText(k, notes[k - 1]));
        step = "保存";
        book->save();
        step = "关闭";
        book->close();
    } catch (const OfficeError& e) {
        failure = officeFailure(templatePath, e, step);
        // The office stays for the next command: nothing of this one is left open in it.
        try {
            if (book) book->close();
        } catch (const OfficeError&) {
        }
    }
    progress.reset();
    if (failure.empty() && !work.commit())
        failure = "无法替换报表模板文件" + templatePath + "：" + common::fs::writeFailureText(work.error());
    return failure;
}

}  // namespace nolvek
