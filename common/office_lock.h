// Reports and the office: the lock file the desktop office keeps beside a report it has open (a new
// export must not replace the file the user is looking at), the cause of a failed office save, and
// the template format the office saves back as it is.
#pragma once

#include <string>

namespace common {

// The lock file the desktop office keeps beside a document it has open: ".~lock.<name>#".
std::string officeLockPath(const std::string& path);

// Empty when the report at `path` may be written; otherwise the user-facing reason (the caller names
// the file): it is open in another program (its lock file stands beside it) and must be closed first.
std::string checkReportNotOpen(const std::string& path);

// For the first report of `folder` the desktop office has open: its path, a line break and the reason
// of checkReportNotOpen; empty when none is open.
std::string checkFolderReportsNotOpen(const std::string& folder);

// The cause of a failed office save of the file at `path` (GBK), said as the other writers say it:
// "磁盘已满" when the room a save needs cannot be written beside the file, "文件夹不能写入" when
// nothing can, else that the office could not save it. Never the office's own internal text.
std::string officeSaveFailureCause(const std::string& path);

// The first half of officeSaveFailureCause: "磁盘已满" or "文件夹不能写入" (the cause in words) when
// the room an office save needs cannot be written beside the file at `path`; empty when it can.
std::string officeRoomFailureCause(const std::string& path);

// Whether the file at `path` (GBK) begins as an Excel 97 workbook, the format of the report
// templates: the office opens another file (a text file named .xls) in another format and saves it
// back in that format, so the report would not be a workbook. A damaged workbook still begins so:
// only the office's open tells it (platform::office::kExcel97Filter).
bool isExcel97Workbook(const std::string& path);

}  // namespace common
