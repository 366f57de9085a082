// Reports and the office: the cause of a failed office save and the template format.
#include "common/office_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/fs.h"

namespace {

struct Scratch {
    Scratch() {
        char dir[] = "/tmp/lumvex-office-save-XXXXXX";
        path = mkdtemp(dir) ? dir : "";
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

}  // namespace

// A failed save is said by its cause, found by writing beside the file the room a save needs there;
// the attempt leaves nothing behind.
TEST(OfficeSave, AFailedSaveIsSaidByItsCause) {
    Scratch scratch;
    const std::string report = scratch.path + "/报表.xls";
    ASSERT_TRUE(common::fs::writeWholeFile(report, "earlier"));
    auto failWrites = [](int error) {
        common::fs::setStagedFaultPoint([=](common::fs::StagedStep step, size_t) {
            return step == common::fs::StagedStep::Write ? error : 0;
        });
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string path;
        const char* cause;
    } cases[] = {
        {"a nearly full disk", [&] { failWrites(ENOSPC); }, report, "磁盘已满"},
        {"a read-only folder", [&] { failWrites(EROFS); }, report, "文件夹不能写入"},
        {"room enough", [] {}, report, "办公软件没能保存这个文件"},
        {"a file where the folder should be", [] {}, report + "/x.xls", "文件夹的位置上是一个文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(common::officeSaveFailureCause(c.path), c.cause);
        common::fs::setStagedFaultPoint({});
        EXPECT_EQ(common::fs::listFiles(scratch.path), std::vector<std::string>{"报表.xls"});
        EXPECT_EQ(common::fs::listFolders(scratch.path + "/.lumvex-staging"), std::vector<std::string>{});
        std::string bytes;
        EXPECT_TRUE(common::fs::readWholeFile(report, bytes));
        EXPECT_EQ(bytes, "earlier");
    }
}

// Only a file with the Excel 97 signature is taken as a template; a text file under a workbook's
// name, an empty or short file and a missing one are not.
TEST(OfficeSave, OnlyAnExcel97WorkbookIsATemplate) {
    Scratch scratch;
    const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    struct Case {
        const char* name;
        std::string bytes;
        bool workbook;
    } cases[] = {
        {"MCB.xls", signature + std::string(504, '\0'), true},
        {"BZTK.xls", "序号,名称\r\n1,中梃\r\n", false},
        {"empty.xls", "", false},
        {"short.xls", signature.substr(0, 7), false},
    };
    for (const Case& c : cases) {
        const std::string path = scratch.path + "/" + c.name;
        ASSERT_TRUE(common::fs::writeWholeFile(path, c.bytes));
        EXPECT_EQ(common::isExcel97Workbook(path), c.workbook) << c.name;
    }
    EXPECT_FALSE(common::isExcel97Workbook(scratch.path + "/missing.xls"));
}
