// Tests of the staged writes: a save killed at any step, two savers at once, the recovery.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "common/fs.h"

using namespace common;

namespace {

std::string scratchFolder() {
    std::string path = fs::temporaryFileName();
    fs::deleteFile(path);
    return path;
}

std::string content(const std::string& path) {
    std::string bytes;
    return fs::readWholeFile(path, bytes) ? bytes : std::string("-");
}

// A category with its DATA folder; each design "<code>" holds "design <n>", its data file "data <n>".
struct Category {
    std::string root = scratchFolder();
    std::string folder = root + "/示例工程/外窗";
    Category() { EXPECT_TRUE(fs::createFolderPath(folder + "/DATA/")); }
    ~Category() { fs::deleteFolder(root); }
    std::string design(const std::string& code) const { return folder + "/" + code; }
    std::string data(const std::string& code) const { return folder + "/DATA/" + code; }
    bool save(const std::string& code, const std::string& version) const {
        return fs::writeFilesTogether({{design(code), "design " + version}, {data(code), "data " + version}});
    }
    // The version of a design whose two files agree; "mixed" when they do not.
    std::string version(const std::string& code) const {
        const std::string d = content(design(code)), m = content(data(code));
        if (d.rfind("design ", 0) != 0 || m.rfind("data ", 0) != 0) return "mixed";
        return d.substr(7) == m.substr(5) ? d.substr(7) : "mixed";
    }
};

// Everything under a folder as it is on the disk, links not followed: each path with its content, "folder"
// or where the link points.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> found;
    std::error_code ec;
    const std::filesystem::path top = fs::toOsPath(folder);
    for (std::filesystem::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().lexically_relative(top).string();
        if (it->is_symlink()) {
            found[name] = "link to " + std::filesystem::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            found[name] = "folder";
        } else {
            found[name] = content(fs::fromOsPath(it->path()));
        }
    }
    return found;
}

bool makeLink(const std::string& to, const std::string& at) {
    return ::symlink(fs::toOsPath(to).c_str(), fs::toOsPath(at).c_str()) == 0;
}

// The sets of a category's staging folder.
std::vector<std::string> setsOf(const std::string& folder) {
    std::vector<std::string> sets;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(fs::toOsPath(folder + "/.lumvex-staging"), ec))
        if (entry.path().filename().string().rfind("set", 0) == 0)
            sets.push_back(fs::fromOsPath(entry.path()));
    return sets;
}

// Leaves a save of the pair on the disk as a program killed at the step leaves it.
void saveStoppedAt(const Category& category, const std::string& code, const std::string& version,
                   fs::StagedStep at, size_t file) {
    fs::setStagedFaultPoint([=](fs::StagedStep step, size_t index) {
        return step == at && index == file ? fs::kStagedStopHere : 0;
    });
    EXPECT_FALSE(category.save(code, version));
    fs::setStagedFaultPoint({});
}

// Replaces a design's pair the way a program that knows nothing of the staged sets would: each file
// written beside and renamed over the old one.
void replaceWithoutTheService(const Category& category, const std::string& code, const std::string& version) {
    for (const auto& [path, text] : {std::pair{category.design(code), "design " + version},
                                     std::pair{category.data(code), "data " + version}}) {
        ASSERT_TRUE(fs::writeWholeFile(path + "~", text));
        ASSERT_EQ(::rename(fs::toOsPath(path + "~").c_str(), fs::toOsPath(path).c_str()), 0);
    }
}

// Runs the function in a child process and returns how the child ended (its wait status).
template <typename F>
int inChild(F&& f) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        f();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST(StagedWrite, SaveKilledAtAnyStepLeavesOnlyWholePairs) {
    // C1 is saved again over version "1", or C3 is saved for the first time, and the save is killed
    // at the step; then the category is listed as the loader lists it and DATA as the reports take it.
    struct Case {
        fs::StagedStep step;
        size_t index;
        bool committed;  // the new pair is there afterwards
    } cases[] = {
        // clang-format off
        {fs::StagedStep::Write,   0, false},  // before the first content
        {fs::StagedStep::Write,   1, false},  // between the two contents
        {fs::StagedStep::Flush,   1, false},
        {fs::StagedStep::Record,  0, false},  // everything written, no commit record
        {fs::StagedStep::Rename,  0, true},   // committed, nothing replaced yet
        {fs::StagedStep::Renamed, 0, true},   // between the two renames
        {fs::StagedStep::Rename,  1, true},
        {fs::StagedStep::Renamed, 1, true},   // both replaced, the set not cleared
        // clang-format on
    };
    for (const Case& c : cases) {
        for (const std::string code : {"C1", "C3"}) {
            SCOPED_TRACE(testing::Message()
                         << code << " step " << static_cast<int>(c.step) << " file " << c.index);
            const Category category;
            ASSERT_TRUE(category.save("C1", "1"));
            ASSERT_TRUE(category.save("C2", "1"));
            const int status = inChild([&] {
                fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
                    if (step == c.step && index == c.index) ::kill(::getpid(), SIGKILL);
                    return 0;
                });
                category.save(code, "2");
            });
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

            const std::vector<std::string> designs = fs::listFinishedFiles(category.folder);
            const std::vector<std::string> dataFiles = fs::listFiles(category.folder + "/DATA");
            std::vector<std::string> expected{"C1", "C2"};
            if (code == "C3" && c.committed) expected.push_back("C3");
            EXPECT_EQ(designs, expected);
            EXPECT_EQ(dataFiles, expected);
            for (const std::string& saved : expected) {
                const bool savedAgain = saved == code && c.committed;
                EXPECT_EQ(category.version(saved), savedAgain ? "2" : "1") << saved;
            }
            // Nothing of the killed save is left in the staging folder but its locks.
            EXPECT_EQ(fs::listFolders(category.folder + "/.lumvex-staging"), std::vector<std::string>{});
            EXPECT_EQ(fs::listFiles(category.folder + "/.lumvex-staging"),
                      (std::vector<std::string>{"commit.lock", "create.lock"}));
        }
    }
}

TEST(StagedWrite, TwoSaversAtOnceNeverMixAPair) {
    // Saver A stops after its design is replaced; saver B then saves the same design. Whatever the
    // order they finish in, the pair is A's or B's, never one file of each.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const Category category;
        ASSERT_TRUE(category.save("C1", "0"));
        int paused[2], resume[2], ready[2];
        ASSERT_EQ(::pipe(paused), 0);
        ASSERT_EQ(::pipe(resume), 0);
        ASSERT_EQ(::pipe(ready), 0);
        char byte = 0;
        const pid_t a = ::fork();
        if (a == 0) {
            fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
                if (step == fs::StagedStep::Renamed && index == 0) {
                    char b = 1;
                    (void)!::write(paused[1], &b, 1);
                    (void)!::read(resume[0], &b, 1);
                }
                return 0;
            });
            ::_exit(category.save("C1", "A") ? 0 : 1);
        }
        ASSERT_EQ(::read(paused[0], &byte, 1), 1);
        const pid_t b = ::fork();
        if (b == 0) {
            fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
                if (step == fs::StagedStep::Flush && index == 1) {
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                }
                return 0;
            });
            ::_exit(category.save("C1", "B") ? 0 : 1);
        }
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ASSERT_EQ(::write(resume[1], &byte, 1), 1);
        int statusA = 0, statusB = 0;
        ::waitpid(a, &statusA, 0);
        ::waitpid(b, &statusB, 0);
        for (int fd : {paused[0], paused[1], resume[0], resume[1], ready[0], ready[1]}) ::close(fd);
        EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
        EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
        EXPECT_EQ(category.version("C1"), "B");  // B waited for A's pair to be whole
    }
}

TEST(StagedWrite, RecoveryLeavesARunningSaveAloneAndNoFileGoesForItsName) {
    const Category category;
    ASSERT_TRUE(category.save("C1", "1"));
    ASSERT_TRUE(category.save("C2", "1"));
    // The user's own files, named as the stand-ins of an earlier version were, beside the files
    // whose names they extend: designs coded so, and a copy of a report.
    const std::string reports = category.root + "/工程文件/示例工程-外窗(工艺单)";
    ASSERT_TRUE(fs::createFolderPath(reports + "/"));
    const std::vector<std::string> userFiles{category.design("C1.old5"),     category.design("C2.tmp12"),
                                             category.design("C1.tmp18071"), category.design("C1.old18071"),
                                             category.data("C1.tmp18071"),   reports + "/报价.xls",
                                             reports + "/报价.xls.old1",     reports + "/报价.xls.tmp2"};
    for (const std::string& path : userFiles) ASSERT_TRUE(fs::writeWholeFile(path, "the user's " + path));

    fs::StagedWrite running({category.design("C1"), category.data("C1")});
    ASSERT_TRUE(running.write(0, "design 2"));
    ASSERT_TRUE(running.write(1, "data 2"));
    EXPECT_EQ(fs::listFinishedFiles(category.folder),
              (std::vector<std::string>{"C1", "C1.old18071", "C1.old5", "C1.tmp18071", "C2", "C2.tmp12"}));
    fs::finishStagedWrites(category.folder + "/DATA");
    fs::finishStagedWrites(reports);
    EXPECT_EQ(fs::listFiles(category.folder + "/DATA"),
              (std::vector<std::string>{"C1", "C1.tmp18071", "C2"}));
    for (const std::string& path : userFiles) EXPECT_EQ(content(path), "the user's " + path);
    EXPECT_EQ(category.version("C1"), "1");
    EXPECT_TRUE(running.commit());
    EXPECT_EQ(category.version("C1"), "2");
    for (const std::string& path : userFiles) EXPECT_EQ(content(path), "the user's " + path);
}

TEST(StagedWrite, FailureNamesItsCause) {
    const Category category;
    ASSERT_TRUE(category.save("C1", "1"));
    struct Case {
        fs::StagedStep step;
        size_t index;
        int error;
        const char* text;
    } cases[] = {
        {fs::StagedStep::Write, 1, ENOSPC, "磁盘已满"},
        {fs::StagedStep::Flush, 0, EROFS, "文件夹不能写入"},
        {fs::StagedStep::Renamed, 0, EIO, "磁盘读写出错"},
    };
    for (const Case& c : cases) {
        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
            return step == c.step && index == c.index ? c.error : 0;
        });
        fs::StagedWrite set({category.design("C1"), category.data("C1")});
        const bool written = set.write(0, "design 2") && set.write(1, "data 2") && set.commit();
        fs::setStagedFaultPoint({});
        EXPECT_FALSE(written);
        EXPECT_EQ(set.error(), c.error);
        EXPECT_EQ(set.failedTarget(), c.index == 0 ? category.design("C1") : category.data("C1"));
        EXPECT_EQ(fs::writeFailureText(set.error()), c.text);
        EXPECT_EQ(category.version("C1"), "1");
    }
    // A folder where a file is in the way.
    ASSERT_TRUE(fs::writeWholeFile(category.root + "/报表", "x"));
    fs::StagedWrite set({category.root + "/报表/工程总报表.xls"});
    EXPECT_EQ(fs::writeFailureText(set.error()), "文件夹的位置上是一个文件");
}

// The mode of a file a save replaces stays as it was, whoever wrote the new content (the service
// itself, or another writer at the stand-in that made it its own way, as the office does), also when
// the save is finished by the next start's recovery; a new file gets what the umask gives.
TEST(StagedWrite, AReplacedFileKeepsItsModeAndANewOneTakesTheUmasks) {
    const Category category;
    const std::string target = category.folder + "/报表.xls";
    const std::string os = fs::toOsPath(target).string();
    const auto modeOf = [&] {
        struct stat st {};
        return ::lstat(os.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    enum class Writer { Service, OtherMaking0600, OtherMaking0666, KilledThenRecovered };
    const mode_t before = ::umask(022);
    for (const mode_t mask : {mode_t{000}, mode_t{022}, mode_t{077}}) {
        for (const int former : {-1, 0600, 0604, 0640, 0755}) {
            for (const Writer writer : {Writer::Service, Writer::OtherMaking0600, Writer::OtherMaking0666,
                                        Writer::KilledThenRecovered}) {
                SCOPED_TRACE("umask " + std::to_string(mask) + ", former mode " + std::to_string(former) +
                             ", writer " + std::to_string(static_cast<int>(writer)));
                ::umask(022);
                fs::deleteFile(target);
                if (former >= 0) {
                    ASSERT_TRUE(fs::writeWholeFile(target, "old"));
                    ASSERT_EQ(::chmod(os.c_str(), static_cast<mode_t>(former)), 0);
                }
                ::umask(mask);
                {
                    fs::StagedWrite set({target});
                    if (writer == Writer::Service || writer == Writer::KilledThenRecovered) {
                        ASSERT_TRUE(set.write(0, "new"));
                    } else {
                        const std::string standIn = fs::toOsPath(set.standIn(0)).string();
                        const int fd = ::open(standIn.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                              writer == Writer::OtherMaking0600 ? 0600 : 0666);
                        ASSERT_GE(fd, 0);
                        ASSERT_EQ(::write(fd, "new", 3), 3);
                        ::fchmod(fd, writer == Writer::OtherMaking0600 ? 0600 : 0666);
                        ::close(fd);
                    }
                    if (writer == Writer::KilledThenRecovered)
                        fs::setStagedFaultPoint([](fs::StagedStep step, size_t) {
                            return step == fs::StagedStep::Rename ? fs::kStagedStopHere : 0;
                        });
                    const bool committed = set.commit();
                    fs::setStagedFaultPoint({});
                    EXPECT_EQ(committed, writer != Writer::KilledThenRecovered);
                }
                if (writer == Writer::KilledThenRecovered) {
                    EXPECT_TRUE(fs::finishStagedWrites(category.folder));
                }
                EXPECT_EQ(content(target), "new");
                EXPECT_EQ(modeOf(), former >= 0 ? former : static_cast<int>(0666 & ~mask));
            }
        }
    }
    ::umask(before);
}

// A folder of the user's inside a folder others may write (a shared folder), swapped for a link to
// another folder of the user's once the new content is written: the mode is set on the file written,
// never on whatever the same name reaches afterwards. The save fails, and a file of the same name in
// the folder the link reaches keeps its content and its mode.
TEST(StagedWrite, AModeIsSetOnlyOnTheFileWritten) {
    const Category category;
    const std::string shared = category.root + "/共享", mine = shared + "/我的", moved = shared + "/挪走",
                      privateFolder = category.root + "/私人";
    ASSERT_TRUE(fs::createFolderPath(mine + "/"));
    ASSERT_TRUE(fs::createFolderPath(privateFolder + "/"));
    const std::string secret = fs::toOsPath(privateFolder + "/报表.xls").string();
    ASSERT_TRUE(fs::writeWholeFile(privateFolder + "/报表.xls", "secret"));
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_TRUE(fs::writeWholeFile(mine + "/报表.xls", "old"));
    ASSERT_EQ(::chmod(fs::toOsPath(mine + "/报表.xls").c_str(), 0644), 0);
    fs::setStagedFaultPoint([&](fs::StagedStep step, size_t) {
        if (step != fs::StagedStep::Flush) return 0;
        std::filesystem::rename(fs::toOsPath(mine), fs::toOsPath(moved));
        std::filesystem::create_directory_symlink(fs::toOsPath(privateFolder), fs::toOsPath(mine));
        return 0;
    });
    fs::StagedWrite set({mine + "/报表.xls"});
    ASSERT_TRUE(set.write(0, "new"));
    EXPECT_FALSE(set.commit());
    fs::setStagedFaultPoint({});
    struct stat st {};
    ASSERT_EQ(::lstat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(content(privateFolder + "/报表.xls"), "secret");
    EXPECT_EQ(content(moved + "/报表.xls"), "old");
}

TEST(StagedWrite, ADeadCopysSaveNeverLandsOverANewerOne) {
    // Two copies of the program on one data folder: copy A dies at a step of its save of a design
    // ("A"), and copy B saves the same design ("B") and is told it is saved; or a program that knows
    // nothing of the staged sets replaces the pair. Afterwards, listing the category and a start find
    // the pair whole and the newest.
    struct Step {
        fs::StagedStep step;
        size_t index;
        bool secondRenameFails;  // A puts its pair back and dies while doing so
    } steps[] = {
        // clang-format off
        {fs::StagedStep::Write,   0, false},
        {fs::StagedStep::Write,   1, false},
        {fs::StagedStep::Flush,   1, false},
        {fs::StagedStep::Record,  0, false},  // locked, dead sets settled, no record yet
        {fs::StagedStep::Rename,  0, false},  // committed, nothing replaced
        {fs::StagedStep::Renamed, 0, false},  // between the two renames
        {fs::StagedStep::Rename,  1, false},
        {fs::StagedStep::Renamed, 1, false},  // both replaced, the set still there
        {fs::StagedStep::PutBack, 0, true},   // the design file still A's
        {fs::StagedStep::PutBack, 1, true},
        // clang-format on
    };
    enum class Then { BSavesAfter, BSavesMeanwhile, ReplacedWithoutTheService };
    for (const Step& s : steps) {
        for (const Then then : {Then::BSavesAfter, Then::BSavesMeanwhile, Then::ReplacedWithoutTheService}) {
            for (const std::string code : {"C1", "C3"}) {
                SCOPED_TRACE(testing::Message() << code << " step " << static_cast<int>(s.step) << " file "
                                                << s.index << " then " << static_cast<int>(then));
                const Category category;
                ASSERT_TRUE(category.save("C1", "1"));
                ASSERT_TRUE(category.save("C2", "1"));
                int paused[2], ready[2];
                ASSERT_EQ(::pipe(paused), 0);
                ASSERT_EQ(::pipe(ready), 0);
                char byte = 0;
                const pid_t a = ::fork();
                if (a == 0) {
                    fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
                        if (s.secondRenameFails && step == fs::StagedStep::Rename && index == 1) return EIO;
                        if (step == s.step && index == s.index) {
                            char b = 1;
                            (void)!::write(paused[1], &b, 1);
                            for (;;) ::pause();  // until killed
                        }
                        return 0;
                    });
                    category.save(code, "A");
                    ::_exit(0);
                }
                ASSERT_EQ(::read(paused[0], &byte, 1), 1);
                auto killA = [&] {
                    ::kill(a, SIGKILL);
                    int status = 0;
                    ::waitpid(a, &status, 0);
                    EXPECT_TRUE(WIFSIGNALED(status));
                };
                if (then == Then::BSavesAfter) {
                    killA();
                    const int status = inChild([&] { ::_exit(category.save(code, "B") ? 0 : 1); });
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                } else if (then == Then::BSavesMeanwhile) {
                    // B has written its files and goes for the lock while A is stopped; then A dies.
                    const pid_t b = ::fork();
                    if (b == 0) {
                        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
                            if (step == fs::StagedStep::Flush && index == 1) {
                                char c = 1;
                                (void)!::write(ready[1], &c, 1);
                            }
                            return 0;
                        });
                        ::_exit(category.save(code, "B") ? 0 : 1);
                    }
                    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
                    killA();
                    int status = 0;
                    ::waitpid(b, &status, 0);
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                } else {
                    killA();
                    replaceWithoutTheService(category, code, "B");
                }
                for (int fd : {paused[0], paused[1], ready[0], ready[1]}) ::close(fd);

                for (int start = 0; start < 2; ++start) {
                    std::vector<std::string> expected{"C1", "C2"};
                    if (code == "C3") expected.push_back("C3");
                    EXPECT_EQ(fs::listFinishedFiles(category.folder), expected);
                    fs::finishStagedWrites(category.folder + "/DATA");
                    EXPECT_EQ(fs::listFiles(category.folder + "/DATA"), expected);
                    EXPECT_EQ(category.version(code), "B");
                    EXPECT_EQ(category.version(code == "C1" ? "C2" : "C1"), "1");
                    EXPECT_EQ(setsOf(category.folder), std::vector<std::string>{});
                }
            }
        }
    }
}

TEST(StagedWrite, LinksAreNeverFollowed) {
    // Whatever is a link where the service keeps its own things, or leads a target through one, is
    // left as it is: nothing is read, written, created or removed through it, nor the link itself.
    struct Case {
        const char* what;
        std::function<void(const Category&, const std::string& outside)> arrange;
        std::string link;  // the link, from the category folder; it is still there afterwards
        bool saveFails;    // a save of C1 fails (ELOOP) and names the link
    } cases[] = {
        {"the staging folder",
         [](const Category& c, const std::string& outside) {
             ASSERT_TRUE(fs::deleteFolder(c.folder + "/.lumvex-staging"));
             ASSERT_TRUE(makeLink(outside, c.folder + "/.lumvex-staging"));
         },
         ".lumvex-staging", true},
        {"a set",
         [](const Category& c, const std::string& outside) {
             ASSERT_TRUE(makeLink(outside + "/set000001", c.folder + "/.lumvex-staging/setLINKED"));
         },
         ".lumvex-staging/setLINKED", false},
        {"a dead set's lock, dangling",
         [](const Category& c, const std::string& outside) {
             saveStoppedAt(c, "C1", "A", fs::StagedStep::Write, 0);
             const std::string set = setsOf(c.folder).at(0);
             ASSERT_TRUE(fs::deleteFile(set + "/lock"));
             ASSERT_TRUE(makeLink(outside + "/新锁", set + "/lock"));
         },
         "", false},
        {"a dead set's record",
         [](const Category& c, const std::string& outside) {
             saveStoppedAt(c, "C1", "A", fs::StagedStep::Record, 0);
             ASSERT_TRUE(makeLink(outside + "/set000001/commit", setsOf(c.folder).at(0) + "/commit"));
         },
         "", false},
        {"a dead set's stand-in",
         [](const Category& c, const std::string& outside) {
             saveStoppedAt(c, "C1", "A", fs::StagedStep::Rename, 0);
             const std::string set = setsOf(c.folder).at(0);
             ASSERT_TRUE(fs::deleteFile(set + "/0"));
             ASSERT_TRUE(makeLink(outside + "/set000001/0", set + "/0"));
         },
         "", false},
        {"the folder of a dead set's target",
         [](const Category& c, const std::string& outside) {
             saveStoppedAt(c, "C1", "A", fs::StagedStep::Rename, 0);
             ASSERT_EQ(
                 ::rename(fs::toOsPath(c.folder + "/DATA").c_str(), fs::toOsPath(outside + "/DATA").c_str()),
                 0);
             ASSERT_TRUE(makeLink(outside + "/DATA", c.folder + "/DATA"));
         },
         "DATA", true},
        {"the lock of the staging folder, dangling",
         [](const Category& c, const std::string& outside) {
             ASSERT_TRUE(fs::deleteFile(c.folder + "/.lumvex-staging/create.lock"));
             ASSERT_TRUE(makeLink(outside + "/新锁", c.folder + "/.lumvex-staging/create.lock"));
         },
         ".lumvex-staging/create.lock", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Category category;
        ASSERT_TRUE(category.save("C1", "1"));
        // Outside the category: a folder that looks like a set committed over C1, and a file.
        const std::string outside = category.root + "/别处";
        ASSERT_TRUE(fs::createFolderPath(outside + "/set000001/"));
        ASSERT_TRUE(fs::writeWholeFile(outside + "/set000001/commit", "lumvex staged set\n1 2 C1\nend\n"));
        ASSERT_TRUE(fs::writeWholeFile(outside + "/set000001/0", "design X"));
        ASSERT_TRUE(fs::writeWholeFile(outside + "/set000001/lock", ""));
        ASSERT_TRUE(fs::writeWholeFile(outside + "/文件", "the user's"));
        c.arrange(category, outside);
        const std::map<std::string, std::string> outsideBefore = snapshot(outside);
        const std::string data = content(category.data("C1"));

        fs::listFinishedFiles(category.folder);
        fs::finishStagedWrites(category.folder + "/DATA");
        EXPECT_EQ(snapshot(outside), outsideBefore);
        EXPECT_EQ(content(category.design("C1")), "design 1");
        EXPECT_EQ(content(category.data("C1")), data);
        if (!c.link.empty()) {
            std::error_code ec;
            EXPECT_TRUE(std::filesystem::is_symlink(fs::toOsPath(category.folder + "/" + c.link), ec));
        }

        fs::StagedWrite save({category.design("C1"), category.data("C1")});
        const bool saved = save.write(0, "design 2") && save.write(1, "data 2") && save.commit();
        EXPECT_EQ(saved, !c.saveFails);
        EXPECT_EQ(snapshot(outside), outsideBefore);
        if (c.saveFails) {
            EXPECT_EQ(save.error(), ELOOP);
            // What is in the way, or the design where it is a lock of the staging folder.
            EXPECT_EQ(save.failedPlace(), c.link == ".lumvex-staging/create.lock"
                                              ? category.design("C1")
                                              : category.folder + "/" + c.link);
            EXPECT_EQ(content(category.design("C1")), "design 1");
        } else {
            EXPECT_EQ(category.version("C1"), "2");
        }
    }
}

namespace {

// Rewrites what a set recorded of its targets as another device would show them after the disk was
// mounted again: another device number, and with `inodes` other file numbers too (a network share).
void recordedAsAnotherDevice(const std::string& set, bool inodes) {
    std::string text;
    ASSERT_TRUE(fs::readWholeFile(set + "/targets", text));
    std::string rewritten;
    size_t at = 0;
    // Each identity is "device:inode:size:time:type"; the first line is the head, the last "end".
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (at != 0 && line != "end") {
            std::string out;
            size_t from = 0;
            for (size_t space; from <= line.size(); from = space + 1) {
                space = line.find(' ', from);
                if (space == std::string::npos) space = line.size();
                std::string id = line.substr(from, space - from);
                if (id != "-") {
                    const size_t first = id.find(':'), second = id.find(':', first + 1);
                    const unsigned long long device = std::stoull(id.substr(0, first));
                    const unsigned long long inode = std::stoull(id.substr(first + 1, second - first - 1));
                    id = std::to_string(device + 7) + ":" + std::to_string(inodes ? inode + 100000 : inode) +
                         id.substr(second);
                }
                out += (out.empty() ? "" : " ") + id;
            }
            line = out;
        }
        rewritten += line + "\n";
    }
    ASSERT_NE(rewritten, text);
    ASSERT_TRUE(fs::writeWholeFile(set + "/targets", rewritten));
}

}  // namespace

TEST(StagedWrite, AHalfDoneSaveIsFinishedOrPutBackAfterARemount) {
    // A save killed at each step of its renames (or of putting back after a failed one); the disk then
    // shows other device numbers (and on a network share other file numbers) than the set recorded.
    // The recovery finishes or puts back the set by the targets' content; what another program put
    // there since still wins.
    struct Step {
        fs::StagedStep step;
        size_t index;
        bool secondRenameFails;
        const char* version;  // of the pair afterwards when nothing else was put there
    } steps[] = {
        // clang-format off
        {fs::StagedStep::Rename,  0, false, "A"},  // committed, nothing replaced yet
        {fs::StagedStep::Renamed, 0, false, "A"},  // between the two renames
        {fs::StagedStep::Rename,  1, false, "A"},
        {fs::StagedStep::Renamed, 1, false, "A"},  // both replaced, the set not cleared
        {fs::StagedStep::PutBack, 0, true,  "1"},  // putting back: the design still the new one
        {fs::StagedStep::PutBack, 1, true,  "1"},  // the design put back, the data file not yet
        // clang-format on
    };
    for (const Step& s : steps) {
        for (const bool inodes : {false, true}) {
            for (const bool replacedSince : {false, true}) {
                for (const std::string code : {"C1", "C3"}) {
                    SCOPED_TRACE(testing::Message()
                                 << code << " step " << static_cast<int>(s.step) << " file " << s.index
                                 << (inodes ? " new file numbers" : "")
                                 << (replacedSince ? " replaced since" : ""));
                    const Category category;
                    ASSERT_TRUE(category.save("C1", "1"));
                    ASSERT_TRUE(category.save("C2", "1"));
                    const int status = inChild([&] {
                        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
                            if (s.secondRenameFails && step == fs::StagedStep::Rename && index == 1)
                                return EIO;
                            if (step == s.step && index == s.index) ::kill(::getpid(), SIGKILL);
                            return 0;
                        });
                        category.save(code, "A");
                    });
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                    const std::vector<std::string> sets = setsOf(category.folder);
                    ASSERT_EQ(sets.size(), 1u);
                    recordedAsAnotherDevice(sets[0], inodes);
                    if (replacedSince) replaceWithoutTheService(category, code, "B");

                    std::string version = replacedSince ? "B" : s.version;
                    if (code == "C3" && version == std::string("1")) version = "mixed";  // none of it
                    EXPECT_TRUE(fs::finishStagedWrites(category.folder));
                    EXPECT_EQ(category.version(code), version);
                    if (version == "mixed") {
                        EXPECT_FALSE(fs::exists(category.design(code)));
                        EXPECT_FALSE(fs::exists(category.data(code)));
                    }
                    EXPECT_EQ(category.version(code == "C1" ? "C2" : "C1"), "1");
                    EXPECT_EQ(setsOf(category.folder), std::vector<std::string>{});
                }
            }
        }
    }
}

TEST(StagedWrite, AnEarlierVersionsSetNeverBringsBackADesignDeletedSince) {
    // A new design's save of an earlier version (no identities recorded) killed between its renames,
    // and a put-back of one killed half way; the user deleted the design since.
    for (const fs::StagedStep at : {fs::StagedStep::Renamed, fs::StagedStep::PutBack}) {
        SCOPED_TRACE(static_cast<int>(at));
        const Category category;
        ASSERT_TRUE(category.save("C1", "1"));
        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
            if (at == fs::StagedStep::PutBack && step == fs::StagedStep::Rename && index == 1) return EIO;
            return step == at && index == 0 ? fs::kStagedStopHere : 0;
        });
        EXPECT_FALSE(category.save("C1", "A"));
        fs::setStagedFaultPoint({});
        const std::vector<std::string> sets = setsOf(category.folder);
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_TRUE(fs::deleteFile(sets[0] + "/targets"));
        ASSERT_TRUE(fs::deleteFile(sets[0] + "/contents"));
        ASSERT_TRUE(fs::deleteFile(category.design("C1")));
        ASSERT_TRUE(fs::deleteFile(category.data("C1")));
        EXPECT_TRUE(fs::finishStagedWrites(category.folder));
        EXPECT_FALSE(fs::exists(category.design("C1")));
        EXPECT_FALSE(fs::exists(category.data("C1")));
        EXPECT_EQ(setsOf(category.folder), std::vector<std::string>{});
    }
}

TEST(StagedWrite, FilesReadTogetherAreOneSavesPair) {
    // A copy reads a design's pair while a dead save is half done over it (the disk mounted again
    // since): the pair it gets is the save's whole one, and so is the pair on the disk afterwards.
    const Category category;
    ASSERT_TRUE(category.save("C1", "1"));
    saveStoppedAt(category, "C1", "A", fs::StagedStep::Renamed, 0);
    recordedAsAnotherDevice(setsOf(category.folder).at(0), true);
    std::vector<std::string> pair;
    EXPECT_EQ(fs::readFilesTogether({category.design("C1"), category.data("C1")}, pair), 0);
    EXPECT_EQ(pair, (std::vector<std::string>{"design A", "data A"}));
    EXPECT_EQ(category.version("C1"), "A");
    EXPECT_EQ(setsOf(category.folder), std::vector<std::string>{});
    EXPECT_EQ(fs::readFilesTogether({category.design("C9"), category.data("C9")}, pair), ENOENT);
}

namespace {

// What a start says it could not settle in a folder: the targets of each set left, "|" between sets.
std::string unsettledIn(const std::string& folder) {
    std::vector<fs::UnsettledSave> unsettled;
    EXPECT_TRUE(fs::finishStagedWrites(folder, &unsettled));
    std::string said;
    for (const fs::UnsettledSave& u : unsettled) {
        EXPECT_EQ(u.folder, folder);
        said += said.empty() ? "" : "|";
        for (const std::string& t : u.targets) said += (said.empty() || said.back() == '|' ? "" : " ") + t;
    }
    return said;
}

// Rewrites a design file in place (the same file, new bytes), as a program that writes into it does.
void rewriteInPlace(const std::string& path, const std::string& bytes) {
    std::ofstream out(fs::toOsPath(path), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    out << bytes;
}

}  // namespace

TEST(StagedWrite, AnEarlierVersionsRecordIsFinishedOnlyWhereItCanTellWhatItFound) {
    // A committed set of an early version of the program names its targets but not what they were
    // (no record of their identities or contents); all it keeps of a file it found is a second name
    // of that same file, which a program writing into the file in place writes into too. It is
    // finished where it found nothing and nothing is there yet, dropped where another file took a
    // target's place, and otherwise left with the files as they are and said: its design never lands
    // over one written since. (Its failed sets: below.)
    enum class Since { Nothing, Replaced, RewrittenInPlace };
    struct Case {
        const char* what;
        bool newDesign;  // the save was the design's first
        fs::StagedStep step;
        Since since;
        const char* design;
        const char* data;
        bool said;
    } cases[] = {
        {"a new design, committed", true, fs::StagedStep::Rename, Since::Nothing, "design A", "data A",
         false},
        {"a new design between its renames", true, fs::StagedStep::Renamed, Since::Nothing, "design A",
         "data A", false},
        {"a new design, written by another program since", true, fs::StagedStep::Rename, Since::Replaced,
         "design B", "data B", false},
        {"committed, nothing since", false, fs::StagedStep::Rename, Since::Nothing, "design 1", "data 1",
         true},
        {"between the renames, nothing since", false, fs::StagedStep::Renamed, Since::Nothing, "design A",
         "data 1", true},
        {"committed, the pair replaced since", false, fs::StagedStep::Rename, Since::Replaced, "design B",
         "data B", false},
        {"between the renames, the pair replaced since", false, fs::StagedStep::Renamed, Since::Replaced,
         "design B", "data B", false},
        {"committed, the pair rewritten in place since", false, fs::StagedStep::Rename,
         Since::RewrittenInPlace, "design B", "data B", true},
        {"between the renames, the pair rewritten in place since", false, fs::StagedStep::Renamed,
         Since::RewrittenInPlace, "design B", "data B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Category category;
        if (!c.newDesign) {
            ASSERT_TRUE(category.save("C1", "1"));
        }
        saveStoppedAt(category, "C1", "A", c.step, 0);
        const std::vector<std::string> sets = setsOf(category.folder);
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_TRUE(fs::deleteFile(sets[0] + "/targets"));
        ASSERT_TRUE(fs::deleteFile(sets[0] + "/contents"));
        if (c.since == Since::Replaced) replaceWithoutTheService(category, "C1", "B");
        if (c.since == Since::RewrittenInPlace) {
            rewriteInPlace(category.design("C1"), "design B");
            rewriteInPlace(category.data("C1"), "data B");
        }

        EXPECT_EQ(unsettledIn(category.folder),
                  c.said ? category.design("C1") + " " + category.data("C1") : "");
        EXPECT_EQ(fs::listFinishedFiles(category.folder), std::vector<std::string>{"C1"});
        EXPECT_EQ(content(category.design("C1")), c.design);
        EXPECT_EQ(content(category.data("C1")), c.data);
        EXPECT_EQ(setsOf(category.folder), c.said ? sets : std::vector<std::string>{});
        std::vector<std::string> pair;
        EXPECT_EQ(fs::readFilesTogether({category.design("C1"), category.data("C1")}, pair),
                  c.said ? ENOTRECOVERABLE : 0);

        // The next save of the design is newer than anything the set holds: it settles it.
        ASSERT_TRUE(category.save("C1", "C"));
        EXPECT_EQ(category.version("C1"), "C");
        EXPECT_EQ(setsOf(category.folder), std::vector<std::string>{});
        EXPECT_EQ(unsettledIn(category.folder), "");
    }
}

TEST(StagedWrite, AnEarlyVersionsFailedSaveNeverPutsItsDesignBackOverANewerOne) {
    // A save of an early version of the program (its set records neither what the targets were nor
    // what they held) whose second rename failed, and which died while putting the design back: the
    // design file holds its new content or a newer one, which nothing tells apart. Its former design
    // is never put back over it; the files stay as they are, the start names them, a copy is refused
    // with the reason, and the next save of the design settles it.
    struct Case {
        const char* what;
        std::function<void(const Category&)> since;
        const char* design;
        const char* data;
    } cases[] = {
        {"nothing since", [](const Category&) {}, "design A", "data 1"},
        {"the design replaced by another program",
         [](const Category& c) {
             ASSERT_TRUE(fs::writeWholeFile(c.design("C1") + "~", "design B"));
             ASSERT_EQ(
                 ::rename(fs::toOsPath(c.design("C1") + "~").c_str(), fs::toOsPath(c.design("C1")).c_str()),
                 0);
         },
         "design B", "data 1"},
        {"the pair rewritten in place by another program",
         [](const Category& c) {
             rewriteInPlace(c.design("C1"), "design B");
             rewriteInPlace(c.data("C1"), "data B");
         },
         "design B", "data B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Category category;
        ASSERT_TRUE(category.save("C1", "1"));
        ASSERT_TRUE(category.save("C2", "1"));
        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
            if (step == fs::StagedStep::Rename && index == 1) return EIO;
            return step == fs::StagedStep::PutBack && index == 0 ? fs::kStagedStopHere : 0;
        });
        EXPECT_FALSE(category.save("C1", "A"));
        fs::setStagedFaultPoint({});
        const std::vector<std::string> sets = setsOf(category.folder);
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_TRUE(fs::deleteFile(sets[0] + "/targets"));
        ASSERT_TRUE(fs::deleteFile(sets[0] + "/contents"));
        c.since(category);

        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(unsettledIn(category.folder), category.design("C1") + " " + category.data("C1"));
            EXPECT_EQ(fs::listFinishedFiles(category.folder), (std::vector<std::string>{"C1", "C2"}));
            EXPECT_EQ(content(category.design("C1")), c.design);
            EXPECT_EQ(content(category.data("C1")), c.data);
            EXPECT_EQ(setsOf(category.folder), sets);
        }
        std::vector<std::string> pair;
        EXPECT_EQ(fs::readFilesTogether({category.design("C1"), category.data("C1")}, pair), ENOTRECOVERABLE);
        EXPECT_EQ(fs::readFilesTogether({category.design("C2"), category.data("C2")}, pair), 0);
        EXPECT_EQ(pair, (std::vector<std::string>{"design 1", "data 1"}));

        ASSERT_TRUE(category.save("C1", "C"));
        EXPECT_EQ(category.version("C1"), "C");
        EXPECT_EQ(setsOf(category.folder), std::vector<std::string>{});
        EXPECT_EQ(unsettledIn(category.folder), "");
    }
}

TEST(StagedWrite, ASetThatCannotBeJudgedIsLeftAndSaid) {
    // A save killed between its two renames (the design new, the data file not yet), its set then
    // damaged or holding a link. Where the set can still be judged it is settled; where not, the pair
    // stays as it is (never half put back, never dropped in silence), the start names its files, and
    // a copy of it is refused.
    struct Case {
        const char* what;
        std::function<void(const Category&, const std::string& set)> damage;
        bool remounted;       // the disk mounted again afterwards
        const char* version;  // of the pair afterwards: "mixed" is left as it was and said
        const char* said;     // "pair": its two files; "folder": a set whose targets are not known
        bool leftAfterASave;  // a set holding a link stays after a newer save (no longer said)
    } cases[] = {
        {"contents damaged",
         [](const Category&, const std::string& set) {
             ASSERT_TRUE(fs::writeWholeFile(set + "/contents", "lumvex staged contents\n12:zz\n"));
         },
         false, "A", "", false},
        {"contents damaged, mounted again",
         [](const Category&, const std::string& set) {
             ASSERT_TRUE(fs::writeWholeFile(set + "/contents", "lumvex staged contents\n12:zz\n"));
         },
         true, "mixed", "pair", false},
        {"contents cut, mounted again",
         [](const Category&, const std::string& set) {
             ASSERT_TRUE(fs::writeWholeFile(set + "/contents", ""));
         },
         true, "mixed", "pair", false},
        {"targets damaged",
         [](const Category&, const std::string& set) {
             ASSERT_TRUE(fs::writeWholeFile(set + "/targets", "lumvex staged targets\n1:2\n"));
         },
         false, "mixed", "pair", false},
        {"contents a link",
         [](const Category& c, const std::string& set) {
             ASSERT_TRUE(fs::writeWholeFile(c.root + "/contents", "x"));
             ASSERT_TRUE(fs::deleteFile(set + "/contents"));
             ASSERT_TRUE(makeLink(c.root + "/contents", set + "/contents"));
         },
         false, "mixed", "pair", true},
        {"the data file's stand-in a link",
         [](const Category& c, const std::string& set) {
             ASSERT_TRUE(fs::writeWholeFile(c.root + "/1", "data A"));
             ASSERT_TRUE(fs::deleteFile(set + "/1"));
             ASSERT_TRUE(makeLink(c.root + "/1", set + "/1"));
         },
         false, "mixed", "pair", true},
        {"the record damaged",
         [](const Category&, const std::string& set) {
             ASSERT_TRUE(fs::writeWholeFile(set + "/commit", "lumvex staged set\n1 9 C1\n"));
         },
         false, "mixed", "folder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Category category;
        ASSERT_TRUE(category.save("C1", "1"));
        saveStoppedAt(category, "C1", "A", fs::StagedStep::Renamed, 0);
        const std::vector<std::string> sets = setsOf(category.folder);
        ASSERT_EQ(sets.size(), 1u);
        if (c.remounted) recordedAsAnotherDevice(sets[0], true);
        c.damage(category, sets[0]);

        const std::string said = unsettledIn(category.folder);
        EXPECT_EQ(category.version("C1"), c.version);
        std::vector<std::string> pair;
        const int read = fs::readFilesTogether({category.design("C1"), category.data("C1")}, pair);
        if (std::string(c.said) == "pair") {
            EXPECT_EQ(said, category.design("C1") + " " + category.data("C1"));
            EXPECT_EQ(content(category.design("C1")), "design A");
            EXPECT_EQ(content(category.data("C1")), "data 1");
            EXPECT_EQ(setsOf(category.folder), sets);
            EXPECT_EQ(read, ENOTRECOVERABLE);
        } else if (std::string(c.said) == "folder") {
            EXPECT_EQ(said, "");  // one set, its targets unknown
            std::vector<fs::UnsettledSave> unsettled;
            fs::finishStagedWrites(category.folder, &unsettled);
            ASSERT_EQ(unsettled.size(), 1u);
            EXPECT_EQ(unsettled[0].targets, std::vector<std::string>{});
            EXPECT_EQ(setsOf(category.folder), sets);
        } else {
            EXPECT_EQ(said, "");
            EXPECT_EQ(read, 0);
            EXPECT_EQ(setsOf(category.folder), std::vector<std::string>{});
        }

        // A save of the design is newer than both halves: the pair is whole and nothing is said.
        ASSERT_TRUE(category.save("C1", "C"));
        EXPECT_EQ(category.version("C1"), "C");
        EXPECT_EQ(fs::readFilesTogether({category.design("C1"), category.data("C1")}, pair), 0);
        if (std::string(c.said) != "folder") {
            EXPECT_EQ(unsettledIn(category.folder), "");
            EXPECT_EQ(setsOf(category.folder).size(), c.leftAfterASave ? 1u : 0u);
        }
    }
}

namespace {

// A copy of the program stopped (SIGSTOP) while it holds a lock of the category's staging folder:
// create.lock taken as a save opening its set takes it, or commit.lock as a save committing holds it.
pid_t stoppedHolding(const Category& category, const std::string& lock) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (lock == "create.lock") {
            const int fd = ::open(fs::toOsPath(category.folder + "/.lumvex-staging/create.lock").c_str(),
                                  O_RDWR | O_CREAT, 0666);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            ::raise(SIGSTOP);
        } else {
            fs::setStagedFaultPoint([](fs::StagedStep step, size_t) {
                if (step == fs::StagedStep::Record) ::raise(SIGSTOP);
                return 0;
            });
            category.save("C1", "A");
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, WUNTRACED);
    EXPECT_TRUE(WIFSTOPPED(status));
    return pid;
}

}  // namespace

TEST(StagedWrite, ALockOfAStoppedCopyIsWaitedForABoundedTime) {
    for (const std::string lock : {"create.lock", "commit.lock"}) {
        SCOPED_TRACE(lock);
        const Category category;
        ASSERT_TRUE(category.save("C1", "1"));
        const pid_t stopped = stoppedHolding(category, lock);

        // The save is refused, saying why and naming the design; the pair stays whole. The program's
        // windows run their events while it waits.
        int answered = 0;
        fs::setStagedLockWaitHook([&answered] { ++answered; });
        fs::StagedWrite save({category.design("C1"), category.data("C1")});
        EXPECT_FALSE(save.write(0, "design B") && save.write(1, "data B") && save.commit());
        fs::setStagedLockWaitHook({});
        EXPECT_GT(answered, 10);
        EXPECT_EQ(save.error(), EWOULDBLOCK);
        EXPECT_EQ(save.failureText(), "无法写入文件:" + category.design("C1") +
                                          "(本程序的另一个副本正在这个文件夹中保存文件,请等它保存完再试)");
        EXPECT_EQ(category.version("C1"), "1");
        // The start's recovery goes on without this folder and says so; a copy's read waits for the
        // lock a save commits under.
        EXPECT_FALSE(fs::finishStagedWrites(category.folder));
        std::vector<std::string> pair;
        EXPECT_EQ(fs::readFilesTogether({category.design("C1"), category.data("C1")}, pair),
                  lock == "commit.lock" ? EWOULDBLOCK : 0);

        ::kill(stopped, SIGKILL);
        ::waitpid(stopped, nullptr, 0);
        EXPECT_TRUE(category.save("C1", "B"));
        EXPECT_EQ(category.version("C1"), "B");
        EXPECT_TRUE(fs::finishStagedWrites(category.folder));
    }
}

TEST(StagedWrite, ALockHeldByAnotherWindowOfThisProgramIsSaidSo) {
    // Another window of the same program (here a thread of it) holds the category's commit lock in the
    // middle of its save: a save of another design waits, then says it is this program's other window.
    const Category category;
    ASSERT_TRUE(category.save("C1", "1"));
    ASSERT_TRUE(category.save("C2", "1"));
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, release = false;
    std::thread window;
    {
        std::thread::id windowId;
        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t) {
            if (step != fs::StagedStep::Record || std::this_thread::get_id() != windowId) return 0;
            std::unique_lock<std::mutex> lock(mutex);
            holding = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            return 0;
        });
        std::unique_lock<std::mutex> lock(mutex);
        window = std::thread([&] {
            { std::lock_guard<std::mutex> started(mutex); }
            EXPECT_TRUE(category.save("C1", "A"));
        });
        windowId = window.get_id();
        changed.wait(lock, [&] { return holding; });
    }
    fs::StagedWrite save({category.design("C2"), category.data("C2")});
    EXPECT_FALSE(save.write(0, "design B") && save.write(1, "data B") && save.commit());
    EXPECT_EQ(save.error(), EDEADLK);
    EXPECT_EQ(save.failureText(), "无法写入文件:" + category.design("C2") +
                                      "(本程序的另一个窗口正在这个文件夹中保存文件,请等它保存完再试)");
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    window.join();
    fs::setStagedFaultPoint({});
    EXPECT_EQ(category.version("C1"), "A");
    EXPECT_EQ(category.version("C2"), "1");
    EXPECT_TRUE(category.save("C2", "B"));
    EXPECT_EQ(category.version("C2"), "B");
}

TEST(StagedWrite, EveryFailureNamesTheUsersFileAndACauseInWords) {
    // A design's save failing for each cause (by injection where the disk cannot be made to): the
    // user's own file, a cause in words, nothing of the staging folder, its locks or an errno.
    const Category category;
    ASSERT_TRUE(category.save("C1", "1"));
    const struct {
        const char* what;
        fs::StagedStep step;
        size_t index;
        int error;
        std::string expected;
    } cases[] = {
        {"a read-only disk", fs::StagedStep::Open, 0, EROFS,
         "无法写入文件:" + category.design("C1") + "(文件夹不能写入)"},
        {"the disk full", fs::StagedStep::Write, 1, ENOSPC,
         "无法写入文件:" + category.data("C1") + "(磁盘已满)"},
        {"the data folder on another mount", fs::StagedStep::Rename, 1, EXDEV,
         "无法写入文件:" + category.data("C1") + "(文件夹在另一个磁盘上)"},
        {"a disk error", fs::StagedStep::Flush, 0, EIO,
         "无法写入文件:" + category.design("C1") + "(磁盘读写出错)"},
        {"a network folder gone", fs::StagedStep::Renamed, 0, ESTALE,
         "无法写入文件:" + category.design("C1") + "(磁盘或网络文件夹不可用)"},
        {"any other cause", fs::StagedStep::Record, 0, EPROTO,
         "无法写入文件:" + category.design("C1") + "(写入出错)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
            return step == c.step && index == c.index ? c.error : 0;
        });
        fs::StagedWrite set({category.design("C1"), category.data("C1")});
        const bool written = set.write(0, "design 2") && set.write(1, "data 2") && set.commit();
        fs::setStagedFaultPoint({});
        EXPECT_FALSE(written);
        EXPECT_EQ(set.failureText(), c.expected);
        EXPECT_EQ(category.version("C1"), "1");
    }
    // No errno is said by its number.
    for (int error = 1; error < 140; ++error) {
        const std::string cause = fs::writeFailureText(error);
        EXPECT_FALSE(cause.empty()) << error;
        EXPECT_EQ(cause.find_first_of("0123456789"), std::string::npos) << error << " " << cause;
    }
}

namespace {

// Runs the function in a child process with mounts of its own (nothing it mounts outlives it) and
// returns its text; empty when no mount can be made here (no privilege for it).
std::string withOwnMounts(const std::function<std::string()>& f) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string text;
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            text = f();
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char block[4096];
    for (ssize_t n; (n = ::read(out[0], block, sizeof block)) > 0;)
        text.append(block, static_cast<size_t>(n));
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

// A save of C1 over version "1": what it said, then the version of the pair afterwards.
std::string saveSays(const Category& category) {
    fs::StagedWrite save({category.design("C1"), category.data("C1")});
    const bool saved = save.write(0, "design 2") && save.write(1, "data 2") && save.commit();
    return (saved ? std::string("saved") : save.failureText()) + "|" + category.version("C1");
}

}  // namespace

TEST(StagedWrite, ReadOnlyDisksAndOtherMountsAreSaidInWords) {
    // Real mounts where this process may make them: the category on a read-only disk (with and
    // without a staging folder yet), its DATA folder another disk mounted there, and another folder
    // of the same disk mounted on DATA (the rename itself is refused then).
    const Category category;
    const std::string said = withOwnMounts([&] {
        auto mountOk = [](const std::string& what, const std::string& at, const char* type,
                          unsigned long flags) {
            return ::mount(what.empty() ? nullptr : fs::toOsPath(what).c_str(), fs::toOsPath(at).c_str(),
                           type, flags, nullptr) == 0;
        };
        std::string text;
        for (const bool stagedBefore : {true, false}) {
            if (!fs::deleteFolder(category.folder) || !fs::createFolderPath(category.folder + "/DATA/"))
                return text;
            if (stagedBefore) category.save("C1", "1");
            if (!stagedBefore && !(fs::writeWholeFile(category.design("C1"), "design 1") &&
                                   fs::writeWholeFile(category.data("C1"), "data 1")))
                return text;
            if (!mountOk(category.folder, category.folder, nullptr, MS_BIND) ||
                !mountOk("", category.folder, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY))
                return text;
            text += saveSays(category) + "\n";
            ::umount(fs::toOsPath(category.folder).c_str());
        }
        if (!fs::deleteFolder(category.folder) || !fs::createFolderPath(category.folder + "/DATA/") ||
            !category.save("C1", "1"))
            return text;
        const std::string elsewhere = category.root + "/别处";
        fs::createFolderPath(elsewhere + "/");
        fs::copyFolder(category.folder + "/DATA", elsewhere);
        if (!mountOk("tmpfs", category.folder + "/DATA", "tmpfs", 0)) return text;
        if (!fs::writeWholeFile(category.data("C1"), "data 1")) return text;
        text += saveSays(category) + "\n";
        ::umount(fs::toOsPath(category.folder + "/DATA").c_str());
        if (!mountOk(elsewhere, category.folder + "/DATA", nullptr, MS_BIND)) return text;
        text += saveSays(category) + "\n";
        ::umount(fs::toOsPath(category.folder + "/DATA").c_str());
        return text;
    });
    if (said.empty()) GTEST_SKIP() << "no mounts can be made here";
    EXPECT_EQ(said, "无法写入文件:" + category.design("C1") + "(文件夹不能写入)|1\n" +  //
                        "无法写入文件:" + category.design("C1") + "(文件夹不能写入)|1\n" +
                        "无法写入文件:" + category.data("C1") + "(文件夹在另一个磁盘上)|1\n" +
                        "无法写入文件:" + category.data("C1") + "(文件夹在另一个磁盘上)|1\n");
}
