// Build tools write the shipped tree through the staged writer; the staging folder it leaves behind
// (its two lock files) is no part of what is shipped.
#pragma once

#include <string>

namespace tools {

// Removes the staging folder of a folder when it holds nothing but the staged writer's two lock
// files. True when there is none afterwards; false, touching nothing, when it holds anything else (a
// set that was not finished).
bool removeIdleStagingFolder(const std::string& folder);

}  // namespace tools
