// Helper of the fuzz entry points that settle folders: what a folder holds, to compare before and
// after.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "common/fs.h"

namespace fuzz {

// Everything under a folder, links not followed: each path with its content, "folder" or its link.
inline std::map<std::string, std::string> snapshot(const std::string& folder) {
    namespace stdfs = std::filesystem;
    std::map<std::string, std::string> found;
    std::error_code ec;
    const stdfs::path top = common::fs::toOsPath(folder);
    for (stdfs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = common::fs::fromOsPath(it->path().lexically_relative(top));
        std::error_code typeEc;
        if (it->is_symlink(typeEc)) {
            found[name] = "link to " + stdfs::read_symlink(it->path(), typeEc).string();
        } else if (it->is_directory(typeEc)) {
            found[name] = "folder";
        } else {
            std::string bytes;
            found[name] =
                common::fs::readWholeFile(common::fs::fromOsPath(it->path()), bytes) ? bytes : "(unreadable)";
        }
    }
    return found;
}

}  // namespace fuzz
