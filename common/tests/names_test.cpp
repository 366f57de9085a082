// Tests of the check of project, category and design names: each is refused for its own reason.
#include <gtest/gtest.h>

#include "common/fs.h"

namespace {

TEST(Names, EachUnusableNameIsRefusedForItsOwnReason) {
    const std::string longest(150, 'a');
    std::string chinese;  // 50 characters, 150 bytes on the disk
    for (int i = 0; i < 50; ++i) chinese += "東";
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {
        {"C1", ""},
        {"東方", ""},
        {"乗亅", ""},          // trail bytes 0x5C and 0x7C are no separators
        {"a b", ""},           // a blank inside is a name's own
        {"外\xA1\xA1窗", ""},  // and so is a full-width one
        {"\xB0\xA1", ""},      // 啊 ends in the byte 0xA1 and is no blank
        {longest, ""},
        {chinese, ""},
        {"", "名称不能为空!"},
        {" ", "名称不能只有空格!"},
        {"   ", "名称不能只有空格!"},
        {"\xA1\xA1", "名称不能只有空格!"},
        {"x ", "名称的开头和末尾不能有空格!"},
        {" x", "名称的开头和末尾不能有空格!"},
        {"x\xA1\xA1", "名称的开头和末尾不能有空格!"},
        {"\xA1\xA1x", "名称的开头和末尾不能有空格!"},
        {" ..", "名称的开头和末尾不能有空格!"},
        {".", "名称不能为“.”或“..”!"},
        {"..", "名称不能为“.”或“..”!"},
        {".lumvex-staging", "名称不能为“.lumvex-staging”,程序保存文件时要用这个名称!"},
        {".lumvex-staging1", ""},  // only the folder's own name
        {"a/b", "名称中不能含有“/”或“\\”!"},
        {"a\\b", "名称中不能含有“/”或“\\”!"},
        {"a\tb", "名称中不能含有控制字符!"},
        {longest + "a", "名称太长!在磁盘上最多150个字节(一个汉字占3个字节)。"},
        {chinese + "東", "名称太长!在磁盘上最多150个字节(一个汉字占3个字节)。"},
        {std::string(250, 'a'), "名称太长!在磁盘上最多150个字节(一个汉字占3个字节)。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(common::fs::checkFileName(c.name), c.reason);
    }
}

}  // namespace
