// An office that no longer answers, and offices whose programs were killed: a call on a busy office
// that never answers is ended at its bound in a program without windows (with windows the user gives
// it up from the progress window); a call whose office keeps its connection open after the
// kill returns at once; a program killed by its name, or with its whole session, leaves no office
// running, and the next start removes whatever it left in /tmp, never what a live program or another
// user has there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/office/office.h"
#include "platform/office/office_leftovers.h"
#include "platform/office/tests/office_probe.h"
#include "platform/testing/process_group.h"

using namespace platform::office;

namespace {

using platform::testing::childrenNamed;
using platform::testing::groupState;
using platform::testing::present;
using platform::testing::readText;

// Waits (30 s at most) until the group has no live process.
bool groupEnds(pid_t group) {
    return platform::testing::waitUntil([&] { return groupState(group).live.empty(); },
                                        std::chrono::seconds(30));
}

// The socket file the office makes for a pipe, in its profile folder; and where an office without a
// folder of its own would make it, in /tmp.
std::string pipeSocket(const std::string& profile, const std::string& pipeName) {
    return platform::testing::pipeSocket(profile, pipeName);
}
std::string pipeSocketInTmp(const std::string& pipeName) {
    return platform::testing::pipeSocket("/tmp", pipeName);
}

class OfficeLostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/lumvex-office-lost-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override {
        unsetenv("LUMVEX_OFFICE_START_WRAPPER");
        unsetenv("LUMVEX_OFFICE_CALL_LIMIT");
        std::filesystem::remove_all(folder);
    }

    // A one-sheet workbook as flat ODF, which the office opens as it is.
    std::string workbook(const std::string& name = "book") {
        const std::string path = folder + "/" + name + ".fods";
        std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="S1">
 <table:table-row><table:table-cell office:value-type="string"><text:p>260.9</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)";
        return path;
    }

    // The office starts through a script (a seam of the office layer) that notes its process group
    // in `groupFile` and runs it; with `spinOn`, once that file exists the script stops the office's
    // own processes and spins in their place, busy but never answering.
    void startThrough(bool spin) {
        const std::string script = folder + "/office";
        std::ofstream out(script);
        out << "#!/bin/sh\necho $$ > '" << groupFile() << "'\n";
        if (spin)
            out << platform::testing::officeSpinsOnceTold(spinFile());
        else
            out << "exec \"$@\"\n";
        out.close();
        chmod(script.c_str(), 0700);
        setenv("LUMVEX_OFFICE_START_WRAPPER", script.c_str(), 1);
    }
    std::string groupFile() const { return folder + "/group"; }
    std::string spinFile() const { return folder + "/spin"; }
    pid_t group() const { return platform::testing::readPid(groupFile()); }

    std::string folder;
};

// A call on a hung office fails as an office lost, said in the words of an office ended for not
// answering.
void expectEndedForNoAnswer(const std::function<void()>& call) {
    const std::string noAnswer = "办公软件停止了响应，已被结束；再次执行这个命令会重新启动办公软件";
    try {
        call();
        ADD_FAILURE() << "the call on the hung office succeeded";
    } catch (const OfficeError& e) {
        EXPECT_EQ(e.cause(), OfficeError::Cause::OfficeLost);
        EXPECT_EQ(e.lostCause(), noAnswer);
        EXPECT_EQ(lostOfficeCause(e), noAnswer);
    }
}

// A call on an office that keeps using processor time but never answers (its own processes stopped,
// another process of its group spinning, as an office spinning on a damaged document does) is not
// waited for without end in a program without windows, where nobody can give it up: at its bound the
// office is ended, and the call fails saying so in words.
TEST_F(OfficeLostTest, ACallOnABusyOfficeThatNeverAnswersEndsAtItsBound) {
    startThrough(true);
    // The bound is minutes; the seam makes it short for the test.
    setenv("LUMVEX_OFFICE_CALL_LIMIT", "20", 1);
    Office office;
    office.start();
    Workbook book = office.openWorkbook(workbook());
    Worksheet sheet = book.sheet(1);
    const pid_t office_group = group();
    const platform::testing::GroupState hung = platform::testing::makeOfficeSpin(spinFile(), office_group);
    ASSERT_TRUE(hung.hungBusy(2)) << "the office's processes were not stopped, or nothing of its group spins";

    const int lostBefore = lostOfficeCount();
    expectEndedForNoAnswer([&] { sheet.setValue("A1", "260.9"); });
    EXPECT_EQ(lostOfficeCount(), lostBefore + 1);
    EXPECT_FALSE(office.running());
    EXPECT_TRUE(groupEnds(office_group)) << "a process of the office's group was left";
}

// Takes copies of every socket a process holds (pidfd_getfd): while they are open, the office's end
// of its connection stays open after the office is killed, as a frozen office's does.
std::vector<int> holdSocketsOf(pid_t pid) {
    std::vector<int> held;
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) return held;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (ec || target.rfind("socket:", 0) != 0) continue;
        const int fd = static_cast<int>(
            syscall(SYS_pidfd_getfd, process, std::stoi(entry.path().filename().string()), 0));
        if (fd >= 0) held.push_back(fd);
    }
    close(process);
    return held;
}

// The cgroup v1 freezer, where a frozen process takes a kill only once it is thawed (as one stuck in
// a write to a lost network share does); empty when the system offers none to this test.
struct Freezer {
    std::string folder;
    explicit Freezer(const std::string& name) {
        const std::string made = "/sys/fs/cgroup/freezer/" + name;
        if (mkdir(made.c_str(), 0700) == 0) folder = made;
    }
    ~Freezer() {
        if (folder.empty()) return;
        thaw();
        for (int i = 0; i < 500 && !readText(folder + "/tasks").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rmdir(folder.c_str());
    }
    bool freeze(const std::vector<pid_t>& pids) {
        // Whole processes, every thread of them (the tasks file would take one thread).
        for (pid_t pid : pids) std::ofstream(folder + "/cgroup.procs", std::ios::app) << pid << "\n";
        std::ofstream(folder + "/freezer.state", std::ios::app) << "FROZEN\n";
        for (int i = 0; i < 500; ++i) {
            if (readText(folder + "/freezer.state").rfind("FROZEN", 0) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Every one of them in the cgroup, and frozen.
        const std::string tasks = readText(folder + "/cgroup.procs");
        for (pid_t pid : pids)
            if (("\n" + tasks).find("\n" + std::to_string(pid) + "\n") == std::string::npos) {
                std::fprintf(stderr, "not frozen: %d (tasks: %s)\n", static_cast<int>(pid), tasks.c_str());
                return false;
            }
        return readText(folder + "/freezer.state").rfind("FROZEN", 0) == 0;
    }
    void thaw() { std::ofstream(folder + "/freezer.state", std::ios::app) << "THAWED\n"; }
};

// An office that the kill cannot reach at once keeps its end of the connection open: its socket held
// by another process, or the office frozen. Once the office is ended, the call returns within seconds
// and says so; the office goes once it can.
// Each way the kill cannot reach the office at once is a test of its own (one office start each).
class OfficeLostWays : public OfficeLostTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OfficeLostWays, ACallReturnsOnceItsOfficeIsEndedWhateverTheOfficesProcessesDo) {
    {
        const bool frozen = GetParam();
        SCOPED_TRACE(frozen ? "the office frozen" : "its connection held open by another process");
        startThrough(false);
        setenv("LUMVEX_OFFICE_CALL_LIMIT", "10", 1);
        Office office;
        office.start();
        // A killed office leaves its lock beside the workbook: each round has its own.
        Workbook book = office.openWorkbook(workbook(frozen ? "frozen" : "held"));
        Worksheet sheet = book.sheet(1);
        const pid_t officeGroup = group();
        const std::vector<pid_t> processes = groupState(officeGroup).live;
        ASSERT_FALSE(processes.empty());

        std::vector<int> held;
        Freezer freezer("lumvex-office-lost-test-" + std::to_string(getpid()));
        if (frozen) {
            if (freezer.folder.empty()) {
                office.quit();
                GTEST_SKIP() << "no cgroup v1 freezer for this test";
            }
            ASSERT_TRUE(freezer.freeze(processes));
        } else {
            for (pid_t pid : processes)
                for (int fd : holdSocketsOf(pid)) held.push_back(fd);
            ASSERT_FALSE(held.empty()) << "the office's sockets could not be taken";
            killpg(officeGroup, SIGSTOP);
        }
        // A guard against a call that never returns: it lets the office go long after the bound.
        std::atomic<bool> returned{false}, guardFired{false};
        std::thread guard([&] {
            for (int i = 0; i < 6000 && !returned; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (returned) return;
            guardFired = true;
            for (int fd : held) close(fd);
            held.clear();
            if (frozen) freezer.thaw();
        });
        expectEndedForNoAnswer([&] { sheet.setValue("A1", "260.9"); });
        returned = true;
        guard.join();
        EXPECT_FALSE(guardFired) << "the call returned only once the office let go of its connection";
        EXPECT_FALSE(office.running());
        for (int fd : held) close(fd);
        if (frozen) {
            // Killed, it dies once thawed, and is reaped by the office's next end.
            freezer.thaw();
            EXPECT_TRUE(groupEnds(officeGroup)) << "the thawed office did not take its kill";
            office.quit();
            EXPECT_FALSE(present("/proc/" + std::to_string(officeGroup))) << "the office was not reaped";
        } else {
            EXPECT_TRUE(groupEnds(officeGroup));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rounds, OfficeLostWays, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Frozen" : "ConnectionHeld");
                         });

// ---- programs killed ---------------------------------------------------------------------------

// The probe program under a name of this test's own (a link to it: the process takes the link's
// name), so that a kill by that name reaches nothing else on the machine.
std::string probeCalled(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    std::filesystem::create_symlink(OFFICE_PROBE_PATH, path);
    return path;
}

// A probe and its office.
struct ProbeOffice : platform::testing::ProbeOffice {
    pid_t probe = -1;
};

// Starts the probe (in a session of its own with `ownSession`), reads its office and waits until the
// office accepts on its pipe.
ProbeOffice startProbe(const std::string& program, bool ownSession) {
    std::string line;
    const pid_t probe = platform::testing::startProbe(program, nullptr, line, [ownSession] {
        if (ownSession) setsid();
    });
    ProbeOffice office;
    static_cast<platform::testing::ProbeOffice&>(office) = platform::testing::probeOffice(line);
    office.probe = probe;
    if (probe > 0)
        platform::testing::waitWhileStarting(pipeSocket(office.profile, office.acceptName), probe,
                                             office.group);
    return office;
}

// Whether what the office had in /tmp is gone: its profile folder with both sockets, and nothing at
// their names in /tmp.
bool leftNothing(const ProbeOffice& office) {
    platform::testing::waitUntil([&] { return !present(office.profile); }, std::chrono::seconds(30));
    return !present(office.profile) && !present(pipeSocketInTmp(office.acceptName)) &&
           !present(pipeSocketInTmp(office.ownName));
}

// The program killed by its name, as a user or an administrator ends a stuck program: its office goes
// too, and nothing of it stays in /tmp.
// The ways of a kill by name, each a test of its own (one office start each).
struct KillByName {
    const char* what;
    std::vector<std::string> command;  // the program's name follows
};
class KilledByName : public OfficeLostTest, public ::testing::WithParamInterface<KillByName> {};

TEST_P(KilledByName, AProgramKilledByItsNameLeavesNoOffice) {
    {
        const KillByName& way = GetParam();
        SCOPED_TRACE(way.what);
        const std::string name = "lvx" + std::to_string(getpid() % 100000) + "k";
        const ProbeOffice office = startProbe(probeCalled(folder, name), false);
        ASSERT_GT(office.probe, 0);
        ASSERT_TRUE(present(pipeSocket(office.profile, office.acceptName))) << "the office never accepted";
        std::vector<char*> argv;
        std::vector<std::string> words = way.command;
        words.push_back(name);
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t killer = fork();
        if (killer == 0) {
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(killer, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the kill by name found nothing";
        waitpid(office.probe, nullptr, 0);
        EXPECT_TRUE(groupEnds(office.group)) << "the office outlived its program";
        EXPECT_TRUE(leftNothing(office));
    }
}

const KillByName kKillsByName[] = {
    {"pkill -9 -x", {"pkill", "-9", "-x"}},
    {"pkill -x (SIGTERM)", {"pkill", "-x"}},
    {"killall -9", {"killall", "-9"}},
};
std::string killByNameTestName(const ::testing::TestParamInfo<KillByName>& info) {
    const char* const names[] = {"Pkill9", "PkillTerm", "Killall9"};
    return names[info.index];
}
INSTANTIATE_TEST_SUITE_P(Ways, KilledByName, ::testing::ValuesIn(kKillsByName), killByNameTestName);

// A whole session killed at once, the office's keeper with it (as the end of a login session kills
// everything the session started): what the office left is removed by the next start of a program
// of the same user, an office still running included. What a live program's office has, what another
// user has, and a folder that only looks like an office's stay as they are.
TEST_F(OfficeLostTest, WhatAKilledSessionLeftIsRemovedByTheNextStart) {
    const std::string program = probeCalled(folder, "lvxsession");
    const ProbeOffice live = startProbe(program, false);
    ASSERT_GT(live.probe, 0);
    for (const bool officeSurvives : {false, true}) {
        SCOPED_TRACE(officeSurvives ? "the program and its keeper killed, the office left running"
                                    : "the session killed with its office");
        const ProbeOffice killed = startProbe(program, true);
        ASSERT_GT(killed.probe, 0);
        ASSERT_TRUE(present(pipeSocket(killed.profile, killed.acceptName))) << "the office never accepted";
        // What the kills leave: nothing of the session can remove it once killed. Another program of
        // this user that starts an office meanwhile is a next start too, and may remove it first.
        ASSERT_TRUE(present(killed.profile + "/" + kOwnerRecordName));
        const std::vector<pid_t> keepers = childrenNamed(killed.probe, "office-keeper");
        ASSERT_EQ(keepers.size(), 1u) << "the office's keeper is not a process of its own name";
        kill(keepers[0], SIGKILL);
        if (officeSurvives) {
            kill(killed.probe, SIGKILL);
        } else {
            killpg(killed.probe, SIGKILL);  // the session's one group: the program
            killpg(killed.group, SIGKILL);  // and its office's group
        }
        waitpid(killed.probe, nullptr, 0);
        waitpid(keepers[0], nullptr, 0);
        if (!officeSurvives) {
            EXPECT_TRUE(groupEnds(killed.group));
        }

        // Beside it: a folder of the same name's pattern without an office's record, and (where this
        // test may give a folder to another user: as root) one of another user whose record names a
        // program that is gone.
        char lookalike[32], otherUser[32];
        std::snprintf(lookalike, sizeof lookalike, "/tmp/lumvex-office-%06d", getpid() % 1000000);
        std::snprintf(otherUser, sizeof otherUser, "/tmp/lumvex-office-u%05d", getpid() % 100000);
        ASSERT_EQ(mkdir(lookalike, 0700), 0);
        const bool another = geteuid() == 0;
        if (another) {
            ASSERT_EQ(mkdir(otherUser, 0700), 0);
            OfficeOwner gone;
            gone.user = 54321;
            gone.program = killed.probe;
            gone.programStart = 1;
            gone.boot = "no boot";
            std::ofstream(std::string(otherUser) + "/" + kOwnerRecordName) << ownerRecordText(gone);
            ASSERT_EQ(chown(otherUser, 54321, 54321), 0);
        }

        removeLeftOffices();  // the next start's
        EXPECT_TRUE(groupEnds(killed.group)) << "the office of the killed program still runs";
        EXPECT_TRUE(leftNothing(killed));
        EXPECT_TRUE(present(lookalike));
        if (another) {
            EXPECT_TRUE(present(std::string(otherUser) + "/" + kOwnerRecordName));
        }
        std::filesystem::remove_all(lookalike);
        if (another) std::filesystem::remove_all(otherUser);
        // The live program's office is untouched.
        EXPECT_FALSE(groupState(live.group).live.empty());
        EXPECT_TRUE(present(live.profile));
        EXPECT_TRUE(present(pipeSocket(live.profile, live.acceptName)));
    }
    kill(live.probe, SIGKILL);
    waitpid(live.probe, nullptr, 0);
    EXPECT_TRUE(groupEnds(live.group));
    EXPECT_TRUE(leftNothing(live));
}

}  // namespace
