// Reports the desktop office has open, found by the lock file it keeps beside each of them; the cause
// of a failed office save; the template format.
#include "common/office_lock.h"

#include <algorithm>
#include <fstream>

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

namespace {

// The room a save needs beside the file: the office writes the whole new file and a temporary copy
// before it replaces anything, and a report with pictures takes a few MB.
constexpr int64_t kSaveRoom = int64_t{4} << 20;

}  // namespace

std::string officeRoomFailureCause(const std::string& path) {
    // A write of the room a save needs, where the save writes (a staged set of the same file,
    // removed unused), tells a full disk or a folder that takes nothing from any other failure.
    fs::StagedWrite probe({path});
    if (!probe.ok()) return fs::writeFailureText(probe.error());
    const int64_t room = std::max<int64_t>(kSaveRoom, 2 * fs::fileLength(path));
    if (probe.write(0, std::string(static_cast<size_t>(room), '\0'))) return {};
    return fs::writeFailureText(probe.error());
}

std::string officeSaveFailureCause(const std::string& path) {
    // The office says why only in its own internal words.
    const std::string room = officeRoomFailureCause(path);
    return room.empty() ? "办公软件没能保存这个文件" : room;
}

bool isExcel97Workbook(const std::string& path) {
    // The compound-document signature every Excel 97 workbook begins with.
    static const std::string kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    std::ifstream in(fs::toOsPath(path), std::ios::binary);
    std::string head(kSignature.size(), '\0');
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) return false;
    return head == kSignature;
}

}  // namespace common
