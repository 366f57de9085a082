// The check of a name the user gives a project, a category or a design: each becomes a file or
// folder name on the disk.
#include <string>

#include "common/fs.h"
#include "common/texts.h"

namespace common::fs {

namespace {

// The longest name, counted in bytes of its form on the disk (UTF-8: a Chinese character takes
// three). The file system takes 255; the rest is room for the names made from it: a copy's
// "(副本)", the staging and stand-in names written beside a design's files.
constexpr size_t kLongestName = 150;

// The length of the blank (ASCII space or GBK full-width space) that starts at `at`, 0 for none.
size_t blankAt(const std::string& name, size_t at) {
    if (at < name.size() && name[at] == ' ') return 1;
    if (at + 1 < name.size() && static_cast<unsigned char>(name[at]) == 0xA1 &&
        static_cast<unsigned char>(name[at + 1]) == 0xA1)
        return 2;
    return 0;
}

}  // namespace

std::string checkFileName(const std::string& name) {
    if (name.empty()) return "名称不能为空!";
    // The characters one by one; where the name ends in a blank is found on the way, as a byte
    // 0xA1 may as well be the second byte of a character.
    bool blankOnly = true;
    bool blankAtEnd = false;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (const size_t blank = blankAt(name, i); blank > 0) {
            blankAtEnd = true;
            i += blank - 1;
            continue;
        }
        blankOnly = false;
        blankAtEnd = false;
        // Only a real trail byte is skipped: a lead byte before "/" or a control character does
        // not hide it (such a name is no GBK text and reaches the system byte for byte).
        unsigned char t = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (isGbkLeadByte(c) && t >= 0x40 && t != 0x7F && t != 0xFF) {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return "名称中不能含有控制字符!";
        if (c == '/' || c == '\\') return "名称中不能含有“/”或“\\”!";
    }
    if (blankOnly) return "名称不能只有空格!";
    if (blankAt(name, 0) > 0 || blankAtEnd) return "名称的开头和末尾不能有空格!";
    if (name == "." || name == "..") return "名称不能为“.”或“..”!";
    // The hidden folder where the files of a save are prepared before they replace the user's.
    if (name == kStagingFolderName)
        return std::string("名称不能为“") + kStagingFolderName + "”,程序保存文件时要用这个名称!";
    const std::optional<std::string> onDisk = gbkToUtf8(name);
    if ((onDisk ? onDisk->size() : name.size()) > kLongestName)
        return "名称太长!在磁盘上最多" + intToText(kLongestName) + "个字节(一个汉字占3个字节)。";
    return {};
}

}  // namespace common::fs
