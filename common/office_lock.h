// Reports the desktop office has open: its lock file beside a report means a new export must not
// replace the file the user is looking at.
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

}  // namespace common
