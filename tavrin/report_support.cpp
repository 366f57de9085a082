// The output file, the template copy, the office, the failure message of the workbook exports and
// the hand-over of a saved file to the desktop.
#include "tavrin/report_support.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/office_lock.h"

namespace tavrin {

void showExportFailure(const ExportFailed& failure) {
    std::string text = "报表没有完成:" + failure.file;
    if (!failure.reason.empty()) text += "\r\n" + failure.reason;
    common::messageBox(text, common::kOk | common::kIconWarning, "提示信息:");
}

void showSavedButNotShown(const std::string& path, const std::string& reason) {
    common::messageBox("报表已保存:" + path + "\r\n" + reason, common::kOk | common::kIconWarning,
                       "提示信息:");
}

void showSavedFile(const std::string& path) {
    try {
        platform::office::showWorkbookFile(path);
    } catch (const platform::office::OfficeError&) {
        showSavedButNotShown(path, "但桌面没有能打开它的程序(xdg-open 没有打开它),请自行打开。");
    }
}

void showSavedFolder(const std::string& folder) {
    if (!platform::office::openOnDesktop(common::fs::toOsPath(folder).string()))
        showSavedButNotShown(folder, "但桌面打不开这个文件夹(xdg-open 没有打开它),请自行打开。");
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

platform::office::Office& runningOffice(const std::string& file) {
    platform::office::Office& office = platform::office::sharedOffice();
    try {
        office.ensureRunning();
    } catch (const platform::office::OfficeError& e) {
        throw ExportFailed{file, e.what()};
    }
    return office;
}

namespace {

// Why the report could not be written into its folder: the write's own cause, or a disk that has
// no room left for even the blank template when the office's save failed.
std::string writeFailure(int error) { return "无法写入报表:" + common::fs::writeFailureText(error); }

bool noRoomFor(const std::string& folderFile, int64_t bytes) {
    struct statvfs disk {};
    if (::statvfs(common::fs::toOsPath(folderFile).parent_path().c_str(), &disk) != 0) return false;
    return static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize) < bytes;
}

// The failure of the office's save of the report at `path` into `standIn`: a full disk when not
// even `bytes` fit there any more, else the office's own reason.
ExportFailed officeSaveFailed(const std::string& path, const std::string& standIn, int64_t bytes,
                              const platform::office::OfficeError& e) {
    if (noRoomFor(standIn, bytes)) return ExportFailed{path, writeFailure(ENOSPC)};
    return ExportFailed{path, e.what()};
}

}  // namespace

TemplateWorkbook::TemplateWorkbook(platform::office::Office& office, const std::string& templatePath,
                                   const std::string& path)
    : path_(path) {
    if (!common::fs::isFile(templatePath)) throw ExportFailed{path, "报表模板不存在:" + templatePath};
    std::string blank;
    if (!common::fs::readWholeFile(templatePath, blank))
        throw ExportFailed{path, "无法复制报表模板:" + templatePath};
    staged_ = std::make_unique<common::fs::StagedWrite>(std::vector<std::string>{path});
    if (!staged_->write(0, blank)) throw ExportFailed{path, writeFailure(staged_->error())};
    try {
        book_.emplace(office.openWorkbook(staged_->standIn(0)));
        book_->setDisplayAlerts(false);
        book_->activate();
    } catch (const platform::office::OfficeError& e) {
        throw ExportFailed{path, e.what()};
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
    try {
        book_->save();
        book_->close();
        book_.reset();
    } catch (const platform::office::OfficeError& e) {
        const int64_t blank = common::fs::fileLength(staged_->standIn(0));
        throw officeSaveFailed(path_, staged_->standIn(0), std::max<int64_t>(blank, 1), e);
    }
    if (!staged_->commit()) throw ExportFailed{path_, writeFailure(staged_->error())};
}

void saveThroughStandIn(const std::string& path,
                        const std::function<void(const std::string& standIn)>& save) {
    common::fs::StagedWrite staged({path});
    if (!staged.ok()) throw ExportFailed{path, writeFailure(staged.error())};
    try {
        save(staged.standIn(0));
    } catch (const platform::office::OfficeError& e) {
        throw officeSaveFailed(path, staged.standIn(0), 4096, e);
    }
    if (!staged.commit()) throw ExportFailed{path, writeFailure(staged.error())};
}

TemporaryFiles::~TemporaryFiles() {
    for (const std::string& path : paths_) common::fs::deleteFile(path);
}

std::string TemporaryFiles::write(const std::string& bytes, const std::string& suffix) {
    std::string path = common::fs::temporaryFileName(suffix);
    if (path.empty()) return "";
    paths_.push_back(path);
    if (!common::fs::writeWholeFile(path, bytes)) return "";
    return path;
}

}  // namespace tavrin
