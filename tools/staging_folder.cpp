// Build tools write the shipped tree through the staged writer; the staging folder it leaves behind
// (its two lock files) is no part of what is shipped.
#include "tools/staging_folder.h"

#include <filesystem>

#include "common/fs.h"

namespace tools {

bool removeIdleStagingFolder(const std::string& folder) {
    const std::filesystem::path staging = common::fs::toOsPath(folder) / common::fs::kStagingFolderName;
    std::error_code ec;
    if (!std::filesystem::exists(staging, ec)) return !ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(staging, ec))) return false;
    for (const auto& entry : std::filesystem::directory_iterator(staging, ec)) {
        const std::string name = entry.path().filename().string();
        if ((name != "create.lock" && name != "commit.lock") || !entry.is_regular_file(ec) ||
            entry.is_symlink(ec))
            return false;
    }
    if (ec) return false;
    for (const char* lock : {"create.lock", "commit.lock"}) std::filesystem::remove(staging / lock, ec);
    return std::filesystem::remove(staging, ec) && !ec;
}

}  // namespace tools
