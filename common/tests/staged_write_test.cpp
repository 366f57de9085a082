// Tests of the staged writes: a save killed at any step, two savers at once, the recovery.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(StagedWrite, RecoveryLeavesARunningSaveAloneAndClearsOldLeftovers) {
    const Category category;
    ASSERT_TRUE(category.save("C1", "1"));
    // Stand-ins an earlier version left beside the files; a design that only looks like one stays.
    for (const char* name : {"C1.tmp18071", "C1.old18071"})
        ASSERT_TRUE(fs::writeWholeFile(category.design(name), "x"));
    ASSERT_TRUE(fs::writeWholeFile(category.data("C1.tmp18071"), "x"));
    ASSERT_TRUE(fs::writeWholeFile(category.design("C9.tmp1"), "design 1"));

    fs::StagedWrite running({category.design("C1"), category.data("C1")});
    ASSERT_TRUE(running.write(0, "design 2"));
    ASSERT_TRUE(running.write(1, "data 2"));
    EXPECT_EQ(fs::listFinishedFiles(category.folder), (std::vector<std::string>{"C1", "C9.tmp1"}));
    fs::finishStagedWrites(category.folder + "/DATA");
    EXPECT_EQ(fs::listFiles(category.folder + "/DATA"), std::vector<std::string>{"C1"});
    EXPECT_EQ(category.version("C1"), "1");
    EXPECT_TRUE(running.commit());
    EXPECT_EQ(category.version("C1"), "2");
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
