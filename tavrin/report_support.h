// What the workbook exports share: the output file from a template, the workbook closed on every
// path, the temporary picture files and the one failure message of an export.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fs.h"
#include "platform/office/office.h"
#include "tavrin/progress_window.h"

namespace tavrin {

// Ends an export: the message names the workbook and the reason, and the other reports of the
// command that were not written either (their earlier files stay).
struct ExportFailed {
    ExportFailed(std::string failedFile, std::string why, std::vector<std::string> others = {})
        : file(std::move(failedFile)), reason(std::move(why)), notWritten(std::move(others)) {}
    std::string file;
    std::string reason;
    std::vector<std::string> notWritten;
};

// Shows the one failure message of an export ("提示信息:", warning): the file was not written, nor
// the others of its command, each said to keep its earlier file only when it has one. A failed start
// or a lost office that ends a command of several reports of the program (the one-click) names that
// command's reports too, and what becomes of its folder (platform::office::leftUndoneByOfficeFailure).
void showExportFailure(const ExportFailed& failure);

// Shows that a file (or folder) was written but the desktop could not show it ("提示信息:",
// warning), with its path and the reason.
void showSavedButNotShown(const std::string& path, const std::string& reason);

// Opens a saved workbook or document in the desktop's office application; when that fails the
// user is told that it was saved, where, and why it is not shown, in the same words when the
// desktop finds so only after it was taken as shown. Once the user has closed the program nothing is
// handed over, and the words say so (platform::office::kNotHandedForTheClose).
void showSavedFile(const std::string& path);

// Opens a folder holding saved reports on the desktop, or says why it cannot (also when that shows
// only later) or why it was not handed over (the user's close), as showSavedFile.
void showSavedFolder(const std::string& folder);

// The output path folder + "/" + file name; a base name that is not a plain file name ends the
// export with the reason (nothing may land outside the output folder), and so does a file the
// desktop office has open (refuseOpenReport). An export takes every path before it writes.
std::string outputPath(const std::string& folder, const std::string& baseName, const std::string& suffix);

// Ends the export, before anything is written, when the desktop office has the file open.
void refuseOpenReport(const std::string& path);

// The process's office, started when it is not running; the progress window says so while the start
// waits for other programs.
platform::office::Office& runningOffice(const std::string& file, ProgressWindow& progress);

// Ends the export, before anything is written, when the template is missing or is no Excel 97
// workbook (the office would open a text file named .xls as text and save the report as text).
void checkTemplate(const std::string& templatePath, const std::string& reportPath);

// Runs the office's save of the report at `reportPath` (into its stand-in); a failure ends the export
// with the cause said as the other writers say it (common::officeSaveFailureCause, or that the office
// went away), naming the report, never the stand-in nor the office's internal text.
void saveByOffice(const std::string& reportPath, const std::function<void()>& save);

// The failure of the office while the report at `reportPath` was written, for ExportFailed: the
// cause in words ("无法写入报表:办公软件意外退出" when the office went away, else "无法写入报表:" +
// `otherwise`), never the office layer's text (it names the stand-in).
ExportFailed officeFailed(const std::string& reportPath, const platform::office::OfficeError& error,
                          const std::string& otherwise = "办公软件没能写入这个报表");

// The reports of one command, put in place together or not at all: one staged set of their paths
// (see common::fs::StagedWrite). Each report is written into its stand-in; commit() replaces them
// all. A set that is not committed leaves every earlier report as it was and nothing beside it.
class ReportSet {
  public:
    // A set that cannot be made ends the export.
    explicit ReportSet(const std::vector<std::string>& paths);
    const std::vector<std::string>& paths() const { return paths_; }
    std::string standIn(size_t index) const { return staged_.standIn(index); }
    // Writes a stand-in whole; a failure ends the export naming the report and the cause.
    void write(size_t index, const std::string& bytes);
    // Puts every report in place; a failure ends the export, every report keeping its earlier file.
    void commit();
    // A failure of the command while the set was being written, naming the reports not written.
    ExportFailed notWritten(ExportFailed failure) const;

  private:
    std::vector<std::string> paths_;
    common::fs::StagedWrite staged_;
};

// A workbook made from a template: the template is copied to the stand-in of its report in a set
// (whose maker has checked the template with checkTemplate before making the set),
// the office opens and saves the stand-in, and the set puts it in place with the others. A template
// the office does not open as an Excel 97 workbook (damaged, or a document of another kind with the
// same signature) ends the export naming the template before the set is committed. The
// workbook is closed (unsaved) when the object goes, unless it was closed before. Made with a path
// alone it has a set of its own, committed by saveAndClose.
class TemplateWorkbook {
  public:
    TemplateWorkbook(platform::office::Office& office, const std::string& templatePath, ReportSet& set,
                     size_t index);
    TemplateWorkbook(platform::office::Office& office, const std::string& templatePath,
                     const std::string& path);
    ~TemplateWorkbook();
    TemplateWorkbook(const TemplateWorkbook&) = delete;
    TemplateWorkbook& operator=(const TemplateWorkbook&) = delete;

    platform::office::Workbook& book() { return *book_; }
    const std::string& path() const { return path_; }
    // Saves and closes (and commits a set of its own); a failure ends the export.
    void saveAndClose();

  private:
    void open(platform::office::Office& office, const std::string& templatePath);
    std::unique_ptr<ReportSet> ownSet_;
    ReportSet* set_;
    size_t index_;
    std::string path_;
    std::optional<platform::office::Workbook> book_;
};

// Has the office save the report at `path` into a stand-in (`save` gets its path and throws the
// office's error) and puts it in place only once it was saved; a failure keeps the former file,
// leaves nothing of the attempt and throws ExportFailed naming the cause.
void saveThroughStandIn(const std::string& path, const std::function<void(const std::string& standIn)>& save);

}  // namespace tavrin
