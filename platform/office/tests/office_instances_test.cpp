// Offices a test starts itself: one lost under an open workbook, one that ensureRunning keeps or
// replaces, what a quit leaves of two offices side by side (nothing), and the program's exit after
// its office was lost, replaced or stopped (it ends normally, its office with it). Each test is an
// entry of its own, with only the starts it makes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/office/office.h"
#include "platform/office/tests/scratch_office.h"
#include "platform/testing/test_children.h"

extern char** environ;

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

// ---- the program's exit ----

// The case a program side runs (its name), and the folder of its workbook.
const char* const kExitCase = "LUMVEX_OFFICE_EXIT_CASE";
const char* const kExitFolder = "LUMVEX_OFFICE_EXIT_FOLDER";

// The program in this process: its one office (sharedOffice, ended at the exit) meets the case, a
// workbook of the office left open (as a command cut short leaves one); then the program exits, its
// exit handlers and its libraries' ends run.
TEST(OfficeExitSide, Run) {
    const char* which = std::getenv(kExitCase);
    if (which == nullptr) GTEST_SKIP() << "run by ProgramExit.EndsNormally";
    platform::testing::endWithTheTestThatStartedThis();
    const std::string kase = which, folder = std::getenv(kExitFolder);
    Office& office = sharedOffice();
    office.ensureRunning();
    const std::string xls = scratchWorkbook(office, folder);
    new Workbook(office.openWorkbook(xls));  // left open until the exit
    if (kase == "lost" || kase == "replaced") {
        for (pid_t pid : ownOfficeProcesses()) kill(pid, SIGKILL);
        ASSERT_TRUE(waitUntil([] { return ownOfficeProcesses().empty(); }, kGoneBound));
    }
    if (kase == "replaced") {
        EXPECT_EQ(causeOf([&] { office.openDocumentCount(); }), OfficeError::Cause::OfficeLost);
        office.ensureRunning();
        // Another workbook: the lost office left its lock beside the first.
        new Workbook(office.openWorkbook(scratchWorkbook(office, folder, "again.xls")));
    }
    if (kase == "stopped") {
        for (pid_t pid : ownOfficeProcesses()) kill(pid, SIGSTOP);
    }
    std::fflush(nullptr);
    std::exit(::testing::Test::HasFailure() ? 4 : 0);
}

class ProgramExit : public OfficeInstanceTest, public ::testing::WithParamInterface<const char*> {};

// The program's exit after its office was lost and not started again, lost and replaced, or stopped:
// the program ends normally (no crash), within its bound, and leaves no office.
TEST_P(ProgramExit, EndsNormally) {
    if (std::getenv(kExitCase) != nullptr) GTEST_SKIP();
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=OfficeExitSide.Run";
    std::vector<char*> argv{self.data(), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) env.emplace_back(*e);
    env.push_back(std::string(kExitCase) + "=" + GetParam());
    env.push_back(std::string(kExitFolder) + "=" + folder);
    env.push_back(platform::testing::testParentEntry());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t program = -1;
    ASSERT_EQ(posix_spawn(&program, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    platform::testing::OwnedChild owned(program);
    // Far past a start, a workbook and an end on a busy machine (the end of a stopped office waits
    // ten seconds for it).
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(program, &status, WNOHANG) == program; },
                                 std::chrono::seconds(150), std::chrono::milliseconds(50));
    ASSERT_TRUE(ended) << "the program did not end within 150 s: the test killed it";
    owned.reaped();
    ASSERT_FALSE(WIFSIGNALED(status)) << "the program ended by signal " << WTERMSIG(status) << " ("
                                      << strsignal(WTERMSIG(status)) << ") at its exit";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program's own expectations failed (its output is above)";
    const std::string mark = "lumvex_office_" + std::to_string(program) + "_";
    EXPECT_TRUE(waitUntil([&] { return platform::testing::processesNaming(mark).empty(); }, kGoneBound))
        << "an office of the program outlived it";
}

INSTANTIATE_TEST_SUITE_P(Offices, ProgramExit, ::testing::Values("lost", "replaced", "stopped"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
