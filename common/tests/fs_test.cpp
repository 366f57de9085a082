// Tests of the files-and-folders helpers behind GBK paths.
#include "common/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace common;

namespace {
// A unique unused path: temporaryFileName makes a file by a fresh name, which is deleted at once
// so that the test can make a folder by that name.
std::string scratchFolder() {
    std::string path = fs::temporaryFileName();
    fs::deleteFile(path);
    return path;
}
}  // namespace

// The check through std::filesystem uses a UTF-8 path, so it only passes where the helpers
// converted the name. The NUL inside the bytes shows that the write and read go by length, not up
// to a terminator.
TEST(Fs, ChinesePathsReachTheFileSystemAsUtf8) {
    std::string root = scratchFolder();
    std::string folder = root + "/示例工程/门窗数据/";
    ASSERT_TRUE(fs::createFolderPath(folder));
    EXPECT_TRUE(fs::isFolder(root + "/示例工程/门窗数据"));
    ASSERT_TRUE(fs::writeWholeFile(folder + "C1", std::string("a\0b", 3)));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) /
                                        reinterpret_cast<const char*>(u8"示例工程/门窗数据/C1")));
    std::string bytes;
    ASSERT_TRUE(fs::readWholeFile(folder + "C1", bytes));
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    EXPECT_EQ(fs::fileLength(folder + "C1"), 3);
    EXPECT_TRUE(fs::deleteFolder(root));
    EXPECT_FALSE(fs::exists(root));
}

// Only the part up to the last '/' is made: the trailing "b" is taken as a file name and not
// created.
TEST(Fs, CreateFolderPathStopsAtLastSeparator) {
    std::string root = scratchFolder();
    ASSERT_TRUE(fs::createFolderPath(root + "/a/b"));
    EXPECT_TRUE(fs::isFolder(root + "/a"));
    EXPECT_FALSE(fs::exists(root + "/a/b"));
    fs::deleteFolder(root);
}

TEST(Fs, ListingGivesEveryNameFilesAndFoldersApart) {
    std::string root = scratchFolder();
    ASSERT_TRUE(fs::createFolderPath(root + "/工程一/DATA/"));
    ASSERT_TRUE(fs::createFolder(root + "/工程二"));
    ASSERT_TRUE(fs::writeWholeFile(root + "/C1", "x"));
    ASSERT_TRUE(fs::writeWholeFile(root + "/窗.xls", "y"));
    // UTF-8 order would put 工程一 first; the expected order shows the listing sorts the converted
    // names.
    EXPECT_EQ(fs::listFolders(root), (std::vector<std::string>{"工程二", "工程一"}));  // GBK byte order
    EXPECT_EQ(fs::listFiles(root), (std::vector<std::string>{"C1", "窗.xls"}));
    // A missing folder lists as empty rather than failing.
    EXPECT_TRUE(fs::listFiles(root + "/missing").empty());
    fs::deleteFolder(root);
}

TEST(Fs, CopyReplacesTargetAndMissingFilesFail) {
    std::string root = scratchFolder();
    ASSERT_TRUE(fs::createFolder(root));
    ASSERT_TRUE(fs::writeWholeFile(root + "/a", "new"));
    ASSERT_TRUE(fs::writeWholeFile(root + "/b", "old contents"));
    EXPECT_TRUE(fs::copyFile(root + "/a", root + "/b"));
    std::string bytes;
    ASSERT_TRUE(fs::readWholeFile(root + "/b", bytes));
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(fs::copyFile(root + "/none", root + "/c"));
    EXPECT_FALSE(fs::readWholeFile(root + "/none", bytes));
    // A failed read leaves the buffer empty, even though it held "new" before.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(fs::readWholeFile(root, bytes));  // a folder is no file
    ASSERT_TRUE(fs::createFolderPath(root + "/src/sub/"));
    ASSERT_TRUE(fs::writeWholeFile(root + "/src/sub/f", "z"));
    // copyFolder makes the missing "dst/deep" path and copies the nested folders below it.
    EXPECT_TRUE(fs::copyFolder(root + "/src", root + "/dst/deep"));
    EXPECT_TRUE(fs::isFile(root + "/dst/deep/sub/f"));
    fs::deleteFolder(root);
}

TEST(Fs, FilesWrittenTogetherAreAllOrNothing) {
    // Two files of a design: the design itself and its data file in DATA; a failure is injected by a
    // folder standing where a file is to go, so its replacement fails after the other was written.
    struct Case {
        const char* name;
        const char* design;  // former content; null: none; "/": a folder in its place
        const char* data;
        bool written;
        const char* failed;  // "design" or "data" when refused
    } cases[] = {
        {"both new", nullptr, nullptr, true, nullptr},
        {"both replaced", "old design", "old data", true, nullptr},
        {"second fails, first put back", "old design", "/", false, "data"},
        {"second fails, new first goes", nullptr, "/", false, "data"},
        {"first fails, second untouched", "/", "old data", false, "design"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = scratchFolder();
        ASSERT_TRUE(fs::createFolderPath(root + "/外窗/DATA/"));
        const std::string design = root + "/外窗/東方1";
        const std::string data = root + "/外窗/DATA/東方1";
        auto prepare = [](const std::string& path, const char* former) {
            if (former == nullptr) return;
            // A folder with a folder "x" inside stands at the target's path, so no file can be
            // renamed onto it and that target's replacement fails.
            if (std::string(former) == "/") {
                ASSERT_TRUE(fs::createFolderPath(path + "/x/"));
            } else {
                ASSERT_TRUE(fs::writeWholeFile(path, former));
            }
        };
        prepare(design, c.design);
        prepare(data, c.data);
        const auto designFiles = fs::listFiles(root + "/外窗");
        const auto dataFiles = fs::listFiles(root + "/外窗/DATA");

        std::string failed;
        // The result says whether both files landed; `failed` gets the path of the target that was
        // refused, or stays empty.
        EXPECT_EQ(fs::writeFilesTogether({{design, "new design"}, {data, "new data"}}, &failed), c.written);
        auto content = [](const std::string& path) {
            std::string bytes;
            // Maps a folder to "/" and a missing file to "-", the same coding the cases use, so a
            // case's former content can be compared directly.
            return fs::readWholeFile(path, bytes) ? bytes : std::string(fs::isFolder(path) ? "/" : "-");
        };
        if (c.written) {
            EXPECT_EQ(content(design), "new design");
            EXPECT_EQ(content(data), "new data");
            EXPECT_EQ(failed, "");
        } else {
            EXPECT_EQ(content(design), c.design ? c.design : "-");
            EXPECT_EQ(content(data), c.data ? c.data : "-");
            // The failure names the target path itself, not its folder.
            EXPECT_EQ(failed, std::string(c.failed) == "data" ? data : design);
            // No temporary or former copy is left beside the files.
            EXPECT_EQ(fs::listFiles(root + "/外窗"), designFiles);
            EXPECT_EQ(fs::listFiles(root + "/外窗/DATA"), dataFiles);
        }
        if (c.written) {
            // After success each folder holds just its target as a file: nothing of the staging is
            // left as a file beside it.
            EXPECT_EQ(fs::listFiles(root + "/外窗"), std::vector<std::string>{"東方1"});
            EXPECT_EQ(fs::listFiles(root + "/外窗/DATA"), std::vector<std::string>{"東方1"});
        }
        fs::deleteFolder(root);
    }
    // A single file goes the same way.
    const std::string root = scratchFolder();
    ASSERT_TRUE(fs::createFolder(root));
    EXPECT_TRUE(fs::writeWholeFileAtomic(root + "/szwj.ini", "[mlsz]"));
    EXPECT_EQ(fs::listFiles(root), std::vector<std::string>{"szwj.ini"});
    // A missing folder is not created: the single-file write fails.
    EXPECT_FALSE(fs::writeWholeFileAtomic(root + "/missing/szwj.ini", "[mlsz]"));
    fs::deleteFolder(root);
}

// A bounded read takes a plain file (also through a link) up to its limit, and refuses at once
// what is more, or no plain file: a FIFO without a writer and a link to an endless device.
TEST(Fs, BoundedReadTakesOnlyPlainFilesWithinTheLimit) {
    std::string root = scratchFolder();
    ASSERT_TRUE(fs::createFolder(root));
    const std::string os = fs::toOsPath(root).string();
    ASSERT_TRUE(fs::writeWholeFile(root + "/十字节", "0123456789"));
    ASSERT_TRUE(fs::writeWholeFile(root + "/十一字节", "0123456789A"));
    // The link leads to the ten-byte file; the read follows it.
    std::filesystem::create_symlink(fs::toOsPath(root + "/十字节"), os + "/link");
    std::filesystem::create_symlink("/dev/zero", os + "/zero");
    ASSERT_EQ(::mkfifo((os + "/fifo").c_str(), 0600), 0);
    // Should a FIFO be waited on after all, its writer comes after a while, and the case fails.
    std::atomic<bool> done{false};
    // The writer waits in 10 ms steps for at most 2000 rounds, about 20 s, then opens the FIFO for
    // writing without blocking; that open succeeds only if a reader is waiting in it, and then
    // lets that reader go on.
    std::thread writer([&] {
        for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done) return;
        const int fd = ::open((os + "/fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    });
    const struct {
        const char* name;
        fs::PlainFileRead outcome;
        const char* bytes;
    } cases[] = {
        {"/十字节", fs::PlainFileRead::Read, "0123456789"},
        {"/link", fs::PlainFileRead::Read, "0123456789"},
        {"/十一字节", fs::PlainFileRead::TooLarge, ""},
        {"/missing", fs::PlainFileRead::Unreadable, ""},
        {"", fs::PlainFileRead::NotPlain, ""},
        {"/fifo", fs::PlainFileRead::NotPlain, ""},
        {"/zero", fs::PlainFileRead::NotPlain, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "before";
        const auto start = std::chrono::steady_clock::now();
        // The limit is 10 bytes: the ten-byte file is read and the eleven-byte one is TooLarge.
        // The empty name reads the root folder itself, which is NotPlain. Every outcome other than
        // Read leaves the buffer empty, cleared of "before".
        EXPECT_EQ(fs::readPlainFile(root + c.name, bytes, 10), c.outcome);
        EXPECT_EQ(bytes, c.bytes);
        // Each read must end well before the writer's 20 s, so a read blocked on the FIFO fails
        // here instead of being freed unseen.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the read waited";
    }
    // Set before the join so the writer leaves within one 10 ms step instead of opening the FIFO.
    done = true;
    writer.join();
    fs::deleteFolder(root);
}

TEST(Fs, FileNamesAreChecked) {
    EXPECT_EQ(fs::checkFileName("C1"), "");
    EXPECT_EQ(fs::checkFileName("乗亅"), "");  // trail bytes 0x5C and 0x7C are no separators
    // Refused: empty and dot names, either separator, a control character, DEL, a 0x81 lead byte
    // followed by '/' or by 0x01, so a lead byte cannot hide a separator or a control byte behind
    // it.
    for (std::string bad : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "a\tb", "a\x7f", "x\x81/..",
                                                    "\x81/etc", "a\x81\x01"})
        EXPECT_NE(fs::checkFileName(bad), "") << bad;
}

TEST(Fs, DataFoldersMustBeAbsoluteAndNotTheRoot) {
    struct Case {
        std::string path;
        bool accepted;
    };
    // A path must be absolute and must not come down to the root once "." and ".." are taken out:
    // "/a/../b" comes to "/b" and is accepted, while "/a/.." and "/a/b/../../.." come to "/" and
    // are refused. A drive-letter path is not absolute here.
    for (const Case& c : std::vector<Case>{{"/home/门窗数据", true},
                                           {"/srv/lumvex/工程文件/", true},
                                           {"/a/../b", true},
                                           {"", false},
                                           {"门窗数据", false},
                                           {"./data", false},
                                           {"C:\\门窗数据", false},
                                           {"/", false},
                                           {"//", false},
                                           {"/a/..", false},
                                           {"/./", false},
                                           {"/a/b/../../..", false}})
        EXPECT_EQ(fs::checkDataFolder(c.path).empty(), c.accepted) << c.path;
}

TEST(Fs, RunDirectoryAndTemporaryNames) {
    EXPECT_TRUE(fs::isFolder(fs::runDirectory()));
    // Two calls give different names, each made at once as a file ending in the given suffix.
    std::string a = fs::temporaryFileName(".bmp"), b = fs::temporaryFileName(".bmp");
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::isFile(a));
    EXPECT_EQ(a.substr(a.size() - 4), ".bmp");
    fs::deleteFile(a);
    fs::deleteFile(b);
    // joinPath adds a '/' only where the first part does not already end in one.
    EXPECT_EQ(fs::joinPath("a/", "b"), "a/b");
    EXPECT_EQ(fs::joinPath("a", "b"), "a/b");
}
