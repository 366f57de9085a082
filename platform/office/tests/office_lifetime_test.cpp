// The office's life beside its program: a killed program leaves no office and nothing in /tmp,
// starts take turns and are judged by progress; each killed program is a probe with its own office.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/office/office_process.h"
#include "platform/office/tests/office_probe.h"
#include "platform/testing/own_tmp.h"

using namespace platform::office;

namespace {

using platform::testing::groupState;
using platform::testing::OwnedChild;
using platform::testing::waitUntil;

// How long a killed program's office and its files may take to go: a guard only, far past the
// seconds its keeper takes on a busy machine.
constexpr std::chrono::seconds kGoneBound{60};
using platform::testing::pipeSocket;
using platform::testing::present;
using platform::testing::probeOffice;
using platform::testing::ProbeOffice;
using platform::testing::readText;
using platform::testing::waitWhileStarting;

// The probe program, started as startProbe does it.
pid_t startProbe(const char* argument, std::string& line, const std::function<void()>& inChild = nullptr) {
    return platform::testing::startProbe(OFFICE_PROBE_PATH, argument, line, inChild);
}

TEST(OfficeLifetime, TheOfficeDiesWithAKilledProgramAndLeavesNothingInTmp) {
    // A program that starts an office and is then killed outright (no exit handlers run), once
    // the office accepts connections on its pipe.
    std::string line;
    pid_t probe = startProbe(nullptr, line);
    ASSERT_GT(probe, 0);
    const OwnedChild owned(probe);  // killed if the test ends before it kills it
    const ProbeOffice office = probeOffice(line);
    const pid_t group = office.group;
    const std::string &profile = office.profile, &acceptName = office.acceptName, &ownName = office.ownName;
    ASSERT_FALSE(ownName.empty()) << line;
    EXPECT_EQ(acceptName.rfind("lumvex_office_" + std::to_string(probe) + "_", 0), 0u);
    EXPECT_EQ(ownName.rfind("SingleOfficeIPC_", 0), 0u);
    const std::string acceptPipe = pipeSocket(profile, acceptName), ownPipe = pipeSocket(profile, ownName);
    EXPECT_TRUE(std::filesystem::is_directory(profile));
    EXPECT_FALSE(groupState(group).live.empty());
    ASSERT_TRUE(waitWhileStarting(acceptPipe, probe, group)) << "the office never made its pipe";
    kill(probe, SIGKILL);
    waitpid(probe, nullptr, 0);
    EXPECT_TRUE(waitUntil([&] { return groupState(group).live.empty(); }, kGoneBound));
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(profile); }, kGoneBound))
        << "its profile folder stayed";
    // The pipes' sockets went with the profile folder they are in.
    EXPECT_FALSE(present(acceptPipe));
    EXPECT_FALSE(present(ownPipe));
}

// A user with no passwd entry (a container run with an arbitrary uid): the office then names its
// pipes' sockets without the uid, and a killed program still leaves none of them, nor anything else,
// in /tmp. Run as such a user, in a /tmp of its own (a scratch folder mounted there, listed after the
// kill) when the system lets the test mount one, else in the shared /tmp, checked by name.
TEST(OfficeLifetime, AKilledProgramOfAUserWithoutPasswdEntryLeavesNothingInTmp) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the probe as a user with no passwd entry";
    uid_t stranger = 54321;
    while (getpwuid(stranger) != nullptr || getgrgid(stranger) != nullptr) ++stranger;
    char dir[] = "/tmp/lumvex-office-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string scratch = dir;
    // Removed however the test ends, after the probe (ended first, as made last).
    const struct Removed {
        std::string path;
        ~Removed() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removed{scratch};
    chmod(dir, 01777);
    // The probe and the libraries it loads stay reachable when the build lies under /tmp.
    const platform::testing::OwnTmp ownTmp(scratch, platform::testing::buildFolders({OFFICE_PROBE_PATH}));
    std::string line;
    const pid_t probe = startProbe(nullptr, line, [&] {
        const bool own = ownTmp.enter();
        if (setgroups(0, nullptr) != 0 || setgid(stranger) != 0 || setuid(stranger) != 0) _exit(126);
        const char* where = own ? "own " : "shared ";
        if (write(1, where, std::strlen(where)) < 0) _exit(125);
    });
    ASSERT_GT(probe, 0);
    const OwnedChild owned(probe);
    std::istringstream fields(line);
    std::string where, profile, acceptName, ownName;
    pid_t group = 0;
    fields >> where >> group >> profile >> acceptName >> ownName;
    ASSERT_FALSE(ownName.empty()) << "the probe did not start an office as uid " << stranger << ": " << line;
    if (where == "own") profile = scratch + "/" + std::filesystem::path(profile).filename().string();
    const std::string acceptPipe = profile + "/OSL_PIPE_" + acceptName,
                      ownPipe = profile + "/OSL_PIPE_" + ownName;
    std::printf("the office as uid %d in %s /tmp\n", static_cast<int>(stranger), where.c_str());
    ASSERT_TRUE(waitWhileStarting(acceptPipe, probe, group)) << "the office never made " << acceptPipe;
    EXPECT_TRUE(present(ownPipe));
    EXPECT_TRUE(std::filesystem::is_directory(profile));
    kill(probe, SIGKILL);
    waitpid(probe, nullptr, 0);
    EXPECT_TRUE(waitUntil([&] { return groupState(group).live.empty(); }, kGoneBound));
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(profile); }, kGoneBound));
    EXPECT_FALSE(present(acceptPipe));
    EXPECT_FALSE(present(ownPipe));
    if (where == "own") {
        for (const std::string& name : ownTmp.leftBehind()) ADD_FAILURE() << "left in /tmp: " << name;
    }
}

// The tickets of the starts of this user's programs, but for those of `except`.
std::vector<std::string> otherTickets(const std::vector<pid_t>& except) {
    std::vector<std::string> found;
    std::error_code ec;
    const std::string folder = "/tmp/lumvex-office-start-" + std::to_string(getuid());
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        bool excepted = false;
        for (pid_t pid : except)
            excepted = excepted || (name.size() > 21 && name.substr(21) == std::to_string(pid));
        if (!excepted) found.push_back(name);
    }
    return found;
}

// Offices of one user start in the order they came, and a turn never fails a start: a start waits
// a few seconds for a live program before it (saying so), not for a stopped one, and a killed
// program's ticket is removed by the next start.
TEST(OfficeLifetime, TheStartTurnOrdersStartsAndNeverFailsOne) {
    std::string line;
    pid_t holder = startProbe("turn", line);
    ASSERT_GT(holder, 0);
    const OwnedChild owned(holder);
    ASSERT_EQ(line, "held");
    const std::string folder = "/tmp/lumvex-office-start-" + std::to_string(getuid());
    const auto holderTicket = [&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().filename().string().substr(21) == std::to_string(holder)) return true;
        return false;
    };
    EXPECT_TRUE(holderTicket());
    {
        SCOPED_TRACE("a live program holds the turn");
        OfficeStartTurn turn;
        int waits = 0;
        std::vector<std::string> notes;
        turn.take([&] { ++waits; }, [&](const std::string& note) { notes.push_back(note); });
        // It waited, said so and let the windows answer, then went ahead all the same.
        EXPECT_EQ(notes, (std::vector<std::string>{OfficeStartTurn::kWaitingNote, ""}));
        EXPECT_GT(waits, 0) << "the windows were not let to answer while waiting";
    }
    {
        SCOPED_TRACE("the program holding the turn is stopped");
        kill(holder, SIGSTOP);
        waitpid(holder, nullptr, WUNTRACED);  // once it is stopped
        const bool alone = otherTickets({holder}).empty();
        OfficeStartTurn turn;
        std::vector<std::string> notes;
        turn.take(nullptr, [&](const std::string& note) { notes.push_back(note); });
        // Nothing to wait for (unless another program of this user started an office meanwhile).
        if (alone) {
            EXPECT_TRUE(notes.empty());
        }
        kill(holder, SIGCONT);
    }
    {
        SCOPED_TRACE("the program holding the turn was killed");
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        OfficeStartTurn turn;
        turn.take(nullptr);
        EXPECT_FALSE(holderTicket()) << "a killed program's ticket stays";
        turn.release();
        EXPECT_FALSE(holderTicket());
    }
}

// A start is judged by the office's progress: it goes on as long as the office lives, is not
// stopped and its processor time grows, however long that takes; it is given up when the office
// died, or made no progress for a while, and says which.
TEST(OfficeStart, ItIsJudgedByTheOfficesProgressNotByAClock) {
    using Verdict = StartProgress::Verdict;
    const double stall = StartProgress::kStallSeconds;
    struct Look {
        double at;
        bool alive, stopped;
        long long ticks;
        Verdict verdict;
    };
    struct Case {
        const char* what;
        std::vector<Look> looks;
    } cases[] = {
        {"a slow start working for ten minutes (past the former limit of two)",
         {{0, true, false, 0, Verdict::Working},
          {100, true, false, 5, Verdict::Working},
          {200, true, false, 6, Verdict::Working},
          {400, true, false, 30, Verdict::Working},
          {600, true, false, 31, Verdict::Working}}},
        {"one busy look is enough progress",
         {{0, true, false, 3, Verdict::Working},
          {stall - 1, true, false, 3, Verdict::Working},
          {stall + 1, true, false, 4, Verdict::Working},
          {2 * stall, true, false, 4, Verdict::Working}}},
        {"no progress for a while",
         {{0, true, false, 7, Verdict::Working},
          {stall / 2, true, false, 7, Verdict::Working},
          {stall, true, false, 7, Verdict::Stalled}}},
        {"stopped",
         {{0, true, false, 7, Verdict::Working},
          {1, true, true, 8, Verdict::Working},
          {stall + 1, true, true, 8, Verdict::Stopped}}},
        {"a process of the group ended: its time is gone, not progress",
         {{0, true, false, 50, Verdict::Working},
          {stall / 2, true, false, 20, Verdict::Working},
          {stall + 1, true, false, 20, Verdict::Stalled}}},
        {"died", {{0, true, false, 0, Verdict::Working}, {1, false, false, 0, Verdict::Died}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartProgress progress;
        for (const Look& look : c.looks) {
            SCOPED_TRACE(look.at);
            EXPECT_EQ(progress.look(look.at, look.alive, {look.stopped, look.ticks}), look.verdict);
        }
    }
    // Held back on purpose (a test's gate), the time does not count.
    StartProgress held;
    EXPECT_EQ(held.look(0, true, {false, 1}), Verdict::Working);
    held.heldBack(2 * stall);
    EXPECT_EQ(held.look(2 * stall + 1, true, {false, 1}), Verdict::Working);
    // Said in plain words: a died office as such; a stopped or a stalled one as one that stopped
    // responding and was ended, and that the command run again starts it anew.
    EXPECT_EQ(StartProgress::failureText(Verdict::Died), "办公软件启动失败：办公软件在启动过程中退出了");
    EXPECT_EQ(StartProgress::failureText(Verdict::Died, false), "办公软件意外退出");
    for (const Verdict verdict : {Verdict::Stopped, Verdict::Stalled}) {
        EXPECT_EQ(StartProgress::failureText(verdict, false),
                  "办公软件停止了响应，已被结束；再次执行这个命令会重新启动办公软件");
        EXPECT_EQ(StartProgress::failureText(verdict),
                  "办公软件启动失败：" + StartProgress::failureText(verdict, false));
    }
}

// A program killed at each step of its office's end (stopped there by a seam of the office layer,
// then killed outright): no office is left running, and its profile folder and sockets go too. A
// test for each step, as each costs an office start: a program's shares of its tests stay short on a
// busy machine only when those starts are spread over them.
class AProgramKilledAtAStepOfItsOfficesEnd : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(AProgramKilledAtAStepOfItsOfficesEnd, LeavesNoOffice) {
    const int step = GetParam();
    std::string line;
    const pid_t probe = startProbe(
        "end", line, [step] { setenv("LUMVEX_OFFICE_END_STOP", std::to_string(step).c_str(), 1); });
    ASSERT_GT(probe, 0);
    const OwnedChild owned(probe);
    const ProbeOffice office = probeOffice(line);
    const pid_t group = office.group;
    const std::string &profile = office.profile, &acceptName = office.acceptName, &ownName = office.ownName;
    ASSERT_FALSE(ownName.empty()) << line;
    // Stopped at the step (the office's start and the way to it may be slow on a busy machine).
    bool stopped = false, ended = false;
    waitUntil(
        [&] {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(probe), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == probe) {
                stopped = info.si_code == CLD_STOPPED;
                ended = !stopped;
            }
            return stopped || ended;
        },
        platform::testing::kProbeStartBound);
    ASSERT_TRUE(stopped)
        << (ended ? "the program ended without reaching the step"
                  : "the program did not reach the step within the bound of its office's start");
    kill(probe, SIGKILL);
    waitpid(probe, nullptr, 0);
    EXPECT_TRUE(waitUntil([&] { return groupState(group).live.empty(); }, kGoneBound))
        << "the office outlived its program";
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(profile); }, kGoneBound));
    EXPECT_FALSE(present(pipeSocket(profile, acceptName)));
    EXPECT_FALSE(present(pipeSocket(profile, ownName)));
}

INSTANTIATE_TEST_SUITE_P(Steps, AProgramKilledAtAStepOfItsOfficesEnd, ::testing::Range(1, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Step" + std::to_string(info.param);
                         });
