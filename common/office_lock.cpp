// Reports the desktop office has open, found by the lock file it keeps beside each of them.
#include "common/office_lock.h"

#include "common/fs.h"

namespace common {

namespace {

const std::string kLockStart = ".~lock.";

}  // namespace

std::string officeLockPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + kLockStart + name + "#";
}

std::string checkReportNotOpen(const std::string& path) {
    const std::string lock = officeLockPath(path);
    if (!fs::exists(lock)) return {};
    return "文件已在其他程序中打开,请先关闭它,再重新输出。(它若已关闭,请删除锁定文件" + lock + ")";
}

std::string checkFolderReportsNotOpen(const std::string& folder) {
    for (const std::string& name : fs::listFiles(folder)) {
        if (name.size() <= kLockStart.size() + 1 || name.compare(0, kLockStart.size(), kLockStart) != 0 ||
            name.back() != '#')
            continue;
        const std::string report = name.substr(kLockStart.size(), name.size() - kLockStart.size() - 1);
        const std::string path = fs::joinPath(folder, report);
        return path + "\r\n" + checkReportNotOpen(path);
    }
    return {};
}

}  // namespace common
