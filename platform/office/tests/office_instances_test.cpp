// Offices a test starts itself: one lost under an open workbook, one that ensureRunning keeps or
// replaces, and what a quit leaves of two offices side by side (nothing). Each test is an entry of its
// own, with only the starts it makes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "platform/office/office.h"
#include "platform/office/tests/scratch_office.h"

using namespace platform::office;
using platform::office::testing::causeOf;
using platform::office::testing::ownOfficeProcesses;
using platform::office::testing::scratchWorkbook;
using platform::testing::waitUntil;

namespace {

// How long killed office processes may take to go: a guard only.
constexpr std::chrono::seconds kGoneBound{60};

// A scratch folder per test, removed afterwards.
class OfficeInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/lumvex-office-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Kills the office processes of this program as a crash would, and waits until they are gone.
    static bool killOwnOffices() {
        for (pid_t pid : ownOfficeProcesses()) kill(pid, SIGKILL);
        return waitUntil([] { return ownOfficeProcesses().empty(); }, kGoneBound);
    }

    std::string folder;
};

TEST_F(OfficeInstanceTest, ALostOfficeIsAnErrorNotACrash) {
    Office own;
    own.start();
    const std::string xls = scratchWorkbook(own, folder);
    Workbook book = own.openWorkbook(xls);
    Worksheet sheet = book.sheet(1);
    ASSERT_TRUE(killOwnOffices());
    // Said as the office lost, in our words: never the bridge's own text.
    EXPECT_EQ(causeOf([&] { sheet.setValue("A1", "x"); }), OfficeError::Cause::OfficeLost);
    EXPECT_EQ(causeOf([&] { book.save(); }), OfficeError::Cause::OfficeLost);
    EXPECT_EQ(causeOf([&] { book.close(); }), OfficeError::Cause::OfficeLost);
    EXPECT_FALSE(own.running());
}

TEST_F(OfficeInstanceTest, EnsureRunningKeepsALiveInstanceAndReplacesALostOne) {
    Office own;
    own.ensureRunning();
    const std::set<pid_t> first = ownOfficeProcesses();
    ASSERT_FALSE(first.empty());
    const std::string xls = scratchWorkbook(own, folder);
    own.ensureRunning();  // running: nothing new
    EXPECT_EQ(ownOfficeProcesses(), first);
    ASSERT_TRUE(killOwnOffices());
    own.ensureRunning();  // lost: started anew
    EXPECT_TRUE(own.running());
    Workbook book = own.openWorkbook(xls);
    book.sheet(1).setValue("A1", "again");
    book.save();
    book.close();
    EXPECT_EQ(platform::office::testing::sheetCsv(own, xls, 1, folder).substr(0, 6), "again\n");
}

TEST_F(OfficeInstanceTest, QuitLeavesNoOfficeProcessBehind) {
    Office other;
    other.start();
    {
        Office own;
        own.start();
        Document doc = own.newDocument();
        doc.appendText("x");
    }  // ended by the destructor with a document still open
    EXPECT_TRUE(other.running()) << "the other office went with it";
    // Once the other quits too, nothing of ours is left.
    other.quit();
    EXPECT_TRUE(ownOfficeProcesses().empty());
    EXPECT_FALSE(other.running());
    // Nor a socket of their pipes (with the uid in its name or, for a user with no passwd entry,
    // without).
    const std::string pipes = "_lumvex_office_" + std::to_string(getpid()) + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.rfind("OSL_PIPE_", 0) == 0 && name.find(pipes) != std::string::npos)
            << entry.path();
    }
    other.quit();  // a second quit does nothing
    other.start();
    EXPECT_TRUE(other.running());
}

}  // namespace
