// What the workbook exports share: the output file from a template, the workbook closed on every
// path, the temporary picture files and the one failure message of an export.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/fs.h"
#include "platform/office/office.h"

namespace tavrin {

// Ends an export: the message names the workbook and the reason.
struct ExportFailed {
    std::string file;
    std::string reason;
};

// Shows the one failure message of an export ("提示信息:", warning): the file was not written.
void showExportFailure(const ExportFailed& failure);

// Shows that a file (or folder) was written but the desktop could not show it ("提示信息:",
// warning), with its path and the reason.
void showSavedButNotShown(const std::string& path, const std::string& reason);

// Opens a saved workbook or document in the desktop's office application; when that fails the
// user is told that it was saved, where, and why it is not shown.
void showSavedFile(const std::string& path);

// Opens a folder holding saved reports on the desktop, or says why it cannot.
void showSavedFolder(const std::string& folder);

// The output path folder + "/" + file name; a base name that is not a plain file name ends the
// export with the reason (nothing may land outside the output folder), and so does a file the
// desktop office has open (refuseOpenReport). An export takes every path before it writes.
std::string outputPath(const std::string& folder, const std::string& baseName, const std::string& suffix);

// Ends the export, before anything is written, when the desktop office has the file open.
void refuseOpenReport(const std::string& path);

// The process's office, started when it is not running.
platform::office::Office& runningOffice(const std::string& file);

// A workbook made from a template: the template is copied to a stand-in of the path (a staged write,
// see common::fs::StagedWrite), the office opens and saves the stand-in, and only a saved workbook
// replaces the file at the path. The workbook is closed (unsaved) when the object goes, unless it
// was closed before; an export that fails leaves the former file and nothing else (the stand-in
// goes with what the office put beside it).
class TemplateWorkbook {
  public:
    TemplateWorkbook(platform::office::Office& office, const std::string& templatePath,
                     const std::string& path);
    ~TemplateWorkbook();
    TemplateWorkbook(const TemplateWorkbook&) = delete;
    TemplateWorkbook& operator=(const TemplateWorkbook&) = delete;

    platform::office::Workbook& book() { return *book_; }
    const std::string& path() const { return path_; }
    // Saves and closes; a failure ends the export.
    void saveAndClose();

  private:
    std::string path_;
    std::unique_ptr<common::fs::StagedWrite> staged_;
    std::optional<platform::office::Workbook> book_;
};

// Has the office save the report at `path` into a stand-in (`save` gets its path and throws the
// office's error) and puts it in place only once it was saved; a failure keeps the former file,
// leaves nothing of the attempt and throws ExportFailed naming the cause.
void saveThroughStandIn(const std::string& path, const std::function<void(const std::string& standIn)>& save);

// Temporary files removed when the object goes.
class TemporaryFiles {
  public:
    ~TemporaryFiles();
    // A new temporary file holding the bytes; empty when it cannot be written.
    std::string write(const std::string& bytes, const std::string& suffix);

  private:
    std::vector<std::string> paths_;
};

}  // namespace tavrin
