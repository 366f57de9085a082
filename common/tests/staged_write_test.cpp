// Tests of the staged writes: a save killed at any step, two savers at once, the recovery.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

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
        {fs::StagedStep::Renamed, 0, EIO, "写入出错(错误号5)"},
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

TEST(StagedWrite, AnEarlierVersionsRecordIsFinishedOnlyOverWhatItFound) {
    // A set of an earlier version of the program names its targets but not what they were: what is
    // still to be replaced must be what the set's second names hold, or the set is dropped.
    struct Case {
        const char* what;
        fs::StagedStep step;
        size_t index;
        bool secondRenameFails;
        bool replacedSince;
        const char* version;
    } cases[] = {
        {"committed, nothing replaced", fs::StagedStep::Rename, 0, false, false, "A"},
        {"between the two renames", fs::StagedStep::Renamed, 0, false, false, "A"},
        {"committed, the pair replaced since", fs::StagedStep::Rename, 0, false, true, "B"},
        {"between the renames, the pair replaced since", fs::StagedStep::Renamed, 0, false, true, "B"},
        {"dead while putting back", fs::StagedStep::PutBack, 0, true, false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Category category;
        ASSERT_TRUE(category.save("C1", "1"));
        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
            if (c.secondRenameFails && step == fs::StagedStep::Rename && index == 1) return EIO;
            return step == c.step && index == c.index ? fs::kStagedStopHere : 0;
        });
        EXPECT_FALSE(category.save("C1", "A"));
        fs::setStagedFaultPoint({});
        const std::vector<std::string> sets = setsOf(category.folder);
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_TRUE(fs::deleteFile(sets[0] + "/targets"));
        if (c.replacedSince) replaceWithoutTheService(category, "C1", "B");
        EXPECT_EQ(fs::listFinishedFiles(category.folder), std::vector<std::string>{"C1"});
        EXPECT_EQ(category.version("C1"), c.version);
        EXPECT_EQ(setsOf(category.folder), std::vector<std::string>{});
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
            EXPECT_EQ(save.failedPlace(), category.folder + "/" + c.link);
            EXPECT_EQ(content(category.design("C1")), "design 1");
        } else {
            EXPECT_EQ(category.version("C1"), "2");
        }
    }
}
