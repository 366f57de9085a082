// The output file, the template copy, the office, the failure message of the workbook exports and
// the hand-over of a saved file to the desktop.
#include "tavrin/report_support.h"

#include <algorithm>
#include <optional>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/office_lock.h"

namespace tavrin {

void showExportFailure(const ExportFailed& failure) {
    std::string text = "报表没有完成:" + failure.file;
    if (!failure.reason.empty()) text += "\r\n" + failure.reason;
    // A failed start or a lost office that ends a command of several reports leaves its other reports
    // unwritten too: said here, with what becomes of the command's folder, once.
    std::vector<std::string> notWritten = failure.notWritten;
    const std::optional<platform::office::CommandLeftUndone> undone =
        platform::office::leftUndoneByOfficeFailure();
    if (undone) {
        if (notWritten.empty()) notWritten.push_back(failure.file);
        for (const std::string& path : undone->reports)
            if (std::find(notWritten.begin(), notWritten.end(), path) == notWritten.end())
                notWritten.push_back(path);
    }
    if (notWritten.size() > 1) {
        // Only a report that had a file before keeps it; one written for the first time has none.
        std::string kept, none;
        for (const std::string& path : notWritten) (common::fs::isFile(path) ? kept : none) += "\r\n" + path;
        if (none.empty())
            text += "\r\n以下报表都没有写入,原来的文件保持不变:" + kept;
        else if (kept.empty())
            text += "\r\n以下报表都没有写入:" + none;
        else
            text += "\r\n以下报表都没有写入:" + none + "\r\n以下报表也没有写入,原来的文件保持不变:" + kept;
    }
    if (undone && !undone->folder.empty()) text += "\r\n" + undone->folder;
    common::messageBox(text, common::kOk | common::kIconWarning, "提示信息:");
}

void showSavedButNotShown(const std::string& path, const std::string& reason) {
    common::messageBox("报表已保存:" + path + "\r\n" + reason, common::kOk | common::kIconWarning,
                       "提示信息:");
}

namespace {

// Hands a saved file or folder to the desktop and says why it is not shown: the desktop could not
// (`cannot`, also when it finds so only later), or the user had closed the program before it.
void handOver(const std::string& path, const char* cannot) {
    const auto notShown = [path, cannot] { showSavedButNotShown(path, cannot); };
    switch (platform::office::handToDesktop(common::fs::toOsPath(path).string(), notShown)) {
        case platform::office::HandOver::Shown:
            return;
        case platform::office::HandOver::NotShown:
            notShown();
            return;
        case platform::office::HandOver::NotHandedForTheClose:
            showSavedButNotShown(path, platform::office::kNotHandedForTheClose);
            return;
    }
}

}  // namespace

void showSavedFile(const std::string& path) {
    handOver(path, "但桌面没有能打开它的程序(xdg-open 没有打开它),请自行打开。");
}

void showSavedFolder(const std::string& folder) {
    handOver(folder, "但桌面打不开这个文件夹(xdg-open 没有打开它),请自行打开。");
}

std::string outputPath(const std::string& folder, const std::string& baseName, const std::string& suffix) {
    std::string name = baseName + suffix;
    std::string reason = common::fs::checkFileName(name);
    if (!reason.empty()) throw ExportFailed{name, reason};
    std::string path = common::fs::joinPath(folder, name);
    refuseOpenReport(path);
    return path;
}

void refuseOpenReport(const std::string& path) {
    if (std::string reason = common::checkReportNotOpen(path); !reason.empty())
        throw ExportFailed{path, reason};
}

platform::office::Office& runningOffice(const std::string& file, ProgressWindow& progress) {
    platform::office::Office& office = platform::office::sharedOffice();
    try {
        office.ensureRunning([&](const std::string& note) { progress.setNote(note); });
    } catch (const platform::office::OfficeError& e) {
        throw ExportFailed{file, e.what()};
    }
    return office;
}

namespace {

// Why the report could not be written into its folder.
std::string writeFailure(int error) { return "无法写入报表:" + common::fs::writeFailureText(error); }

}  // namespace

void checkTemplate(const std::string& templatePath, const std::string& reportPath) {
    if (!common::fs::isFile(templatePath)) throw ExportFailed{reportPath, "报表模板不存在:" + templatePath};
    if (!common::isExcel97Workbook(templatePath))
        throw ExportFailed{reportPath, "报表模板不是Excel工作簿,不能用来建立报表:" + templatePath};
}

using platform::office::officeLost;

ExportFailed officeFailed(const std::string& reportPath, const platform::office::OfficeError& error,
                          const std::string& otherwise) {
    return ExportFailed{
        reportPath,
        "无法写入报表:" + (officeLost(error) ? platform::office::lostOfficeCause(error) : otherwise)};
}

void saveByOffice(const std::string& reportPath, const std::function<void()>& save) {
    try {
        save();
    } catch (const platform::office::OfficeError& e) {
        if (officeLost(e)) throw officeFailed(reportPath, e);
        throw ExportFailed{reportPath, "无法写入报表:" + common::officeSaveFailureCause(reportPath)};
    }
}

ReportSet::ReportSet(const std::vector<std::string>& paths) : paths_(paths), staged_(paths) {
    if (!staged_.ok()) throw ExportFailed{staged_.failedTarget(), writeFailure(staged_.error()), paths_};
}

void ReportSet::write(size_t index, const std::string& bytes) {
    if (!staged_.write(index, bytes)) throw ExportFailed{paths_[index], writeFailure(staged_.error())};
}

void ReportSet::commit() {
    if (!staged_.commit()) throw ExportFailed{staged_.failedTarget(), writeFailure(staged_.error()), paths_};
}

ExportFailed ReportSet::notWritten(ExportFailed failure) const {
    failure.notWritten = paths_;
    return failure;
}

TemplateWorkbook::TemplateWorkbook(platform::office::Office& office, const std::string& templatePath,
                                   ReportSet& set, size_t index)
    : set_(&set), index_(index), path_(set.paths()[index]) {
    open(office, templatePath);
}

TemplateWorkbook::TemplateWorkbook(platform::office::Office& office, const std::string& templatePath,
                                   const std::string& path)
    : set_(nullptr), index_(0), path_(path) {
    checkTemplate(templatePath, path);  // before the set is made: a refused template writes nothing
    ownSet_ = std::make_unique<ReportSet>(std::vector<std::string>{path});
    set_ = ownSet_.get();
    open(office, templatePath);
}

void TemplateWorkbook::open(platform::office::Office& office, const std::string& templatePath) {
    std::string blank;
    if (!common::fs::readWholeFile(templatePath, blank))
        throw ExportFailed{path_, "无法复制报表模板:" + templatePath};
    set_->write(index_, blank);
    try {
        book_.emplace(office.openWorkbook(set_->standIn(index_), platform::office::kExcel97Filter));
        book_->setDisplayAlerts(false);
        book_->activate();
    } catch (const platform::office::OfficeError& e) {
        const platform::office::OpenFailure failure = platform::office::templateOpenFailure(e, path_);
        if (failure.templateAtFault)
            throw ExportFailed{path_, failure.cause + ",不能用来建立报表:" + templatePath};
        throw ExportFailed{path_, "无法写入报表:" + failure.cause};
    }
}

TemplateWorkbook::~TemplateWorkbook() {
    if (!book_) return;
    try {
        book_->close();
    } catch (const platform::office::OfficeError&) {
        // The office is gone with it; nothing is left open.
    }
}

void TemplateWorkbook::saveAndClose() {
    saveByOffice(path_, [&] { book_->save(); });
    try {
        book_->close();
        book_.reset();
    } catch (const platform::office::OfficeError& e) {
        throw officeFailed(path_, e, "办公软件没能关闭这个报表");
    }
    if (ownSet_) ownSet_->commit();
}

void saveThroughStandIn(const std::string& path,
                        const std::function<void(const std::string& standIn)>& save) {
    ReportSet set({path});
    save(set.standIn(0));
    set.commit();
}

}  // namespace tavrin
