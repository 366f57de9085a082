// The office's start judged by the office's progress, with a real soffice started through a small
// script put in its place (a seam of the office layer for tests): a start kept slow but working
// longer than the office may go without progress succeeds; an office that stops or dies during its
// start fails the start, saying which, and leaves no process behind.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/office/office.h"

using namespace platform::office;

namespace {

// The processes of this program's offices (marked by their pipe name).
bool ownOfficeRunning() {
    const std::string mark = "lumvex_office_" + std::to_string(getpid()) + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path().string() + "/cmdline", std::ios::binary);
        std::stringstream cmd;
        cmd << in.rdbuf();
        if (cmd.str().find(mark) != std::string::npos) return true;
    }
    return false;
}

class OfficeStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/lumvex-office-start-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override {
        unsetenv("LUMVEX_OFFICE_START_WRAPPER");
        std::filesystem::remove_all(folder);
    }

    // Puts a shell script (its body after "#!/bin/sh") in the office's place.
    void startThrough(const std::string& body) {
        const std::string path = folder + "/office";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0700);
        setenv("LUMVEX_OFFICE_START_WRAPPER", path.c_str(), 1);
    }

    // The reason a start failed; empty when it did not.
    static std::string startFailure(Office& office) {
        try {
            office.start();
        } catch (const OfficeError& e) {
            return e.what();
        }
        return {};
    }

    std::string folder;
};

// Busy (its processor time growing) for longer than an office may go without progress, then the
// office itself: the start waits on and the office works.
TEST_F(OfficeStartTest, ASlowStartThatKeepsWorkingIsWaitedFor) {
    const int busy = static_cast<int>(StartProgress::kStallSeconds) + 10;
    startThrough("end=$(( $(date +%s) + " + std::to_string(busy) +
                 " ))\nwhile [ \"$(date +%s)\" -lt \"$end\" ]; do :; done\nexec \"$@\"");
    Office office;
    const int failedBefore = failedStartCount();
    EXPECT_EQ(startFailure(office), "");
    EXPECT_TRUE(office.running());
    EXPECT_EQ(failedStartCount(), failedBefore);
    EXPECT_GT(office.startSeconds(), StartProgress::kStallSeconds);
    Document doc = office.newDocument();
    doc.appendText("x");
    doc.close();
    office.quit();
    EXPECT_FALSE(ownOfficeRunning());
}

// An office that stops, or dies, while it starts: the start fails saying which, is counted as a
// failed start, and no process of it is left.
TEST_F(OfficeStartTest, AnOfficeThatStopsOrDiesFailsItsStartSayingWhich) {
    struct Case {
        const char* what;
        const char* script;
        StartProgress::Verdict verdict;
    } cases[] = {
        {"stopped", "kill -STOP $$\nexec \"$@\"", StartProgress::Verdict::Stopped},
        {"died", "exit 3", StartProgress::Verdict::Died},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startThrough(c.script);
        Office office;
        const int failedBefore = failedStartCount();
        EXPECT_EQ(startFailure(office), StartProgress::failureText(c.verdict));
        EXPECT_FALSE(office.running());
        EXPECT_EQ(failedStartCount(), failedBefore + 1);
        EXPECT_FALSE(ownOfficeRunning());
    }
}

// A full or read-only /tmp at the office's start (a small file system of this test's own mounted
// over /tmp, in a mount namespace of this process alone): the start fails saying that the temporary
// folder's disk is full, or that it cannot be written, never that the office ended by itself.
TEST(OfficeStartTmp, AFullOrReadOnlyTemporaryFolderIsSaidAsSuch) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small /tmp of its own";
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    struct Case {
        const char* what;
        bool readOnly;
        const char* words;
    } cases[] = {
        {"full", false, "办公软件启动失败：临时文件夹/tmp所在的磁盘已满"},
        {"read-only", true, "办公软件启动失败：临时文件夹/tmp不能写入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mount("lumvex-test-tmp", "/tmp", "tmpfs", 0, "size=8m,mode=1777"), 0);
        if (c.readOnly) {
            ASSERT_EQ(mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        } else {
            std::ofstream fill("/tmp/fill", std::ios::binary);
            const std::string block(1 << 16, 'x');
            while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        Office office;
        const int failedBefore = failedStartCount();
        std::string said;
        try {
            office.start();
        } catch (const OfficeError& e) {
            said = e.what();
        }
        EXPECT_EQ(said, c.words);
        EXPECT_FALSE(office.running());
        EXPECT_EQ(failedStartCount(), failedBefore + 1);
        EXPECT_FALSE(ownOfficeRunning());
        ASSERT_EQ(umount2("/tmp", MNT_DETACH), 0);
    }
}

}  // namespace
