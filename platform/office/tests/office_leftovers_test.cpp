// What the offices of programs that are gone leave behind, and who may end them: the next start's
// clean-up ends and removes only a gone program's own office, judged in its own pid namespace, while
// the windows answer; the keeper (and the copy of the program standing in for it) signals an office's
// group only while the office runs in it.
#include "platform/office/office_leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/office/office.h"
#include "platform/office/office_process.h"
#include "platform/office/tests/office_probe.h"
#include "platform/office/window_events.h"
#include "platform/program_ending.h"

using namespace platform::office;

namespace {

using platform::testing::childrenNamed;
using platform::testing::groupState;
using platform::testing::pipeSocket;
using platform::testing::present;
using platform::testing::readText;

// The test's application of windows (on the offscreen screen); a timer of its stands for its windows.
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "office_leftovers_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// A user id of its own for this test, with no process and no file anywhere else: what it leaves as
// that user no other program of the machine (every test runs as root) takes for its own.
uid_t strangerId() { return 4000000 + static_cast<uid_t>(getpid()); }

// While it lives, this process acts as the stranger (its effective user id): what it makes is the
// stranger's, and the clean-up it runs is the stranger's.
class AsStranger {
  public:
    AsStranger() { ok_ = seteuid(strangerId()) == 0; }
    ~AsStranger() {
        if (ok_ && seteuid(0) != 0) std::abort();
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

// Starts a program (argument vector) in a process group of its own, as `user` unless 0, its output
// thrown away, killed when the test's thread ends (endWithTheTest); its process id.
pid_t startProgram(const std::vector<std::string>& words, uid_t user = 0,
                   const std::function<void()>& inChild = nullptr) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
        if (inChild) inChild();
        if (user != 0 && (setgid(user) != 0 || setuid(user) != 0)) _exit(126);
        platform::testing::endWithTheTest(test);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Runs `what` when the scope ends, however it ends (a failed assertion's return included).
struct AtScopeEnd {
    std::function<void()> what;
    ~AtScopeEnd() { what(); }
};

// Whether a child of this process still runs (not ended, not a zombie).
bool running(pid_t child) { return child > 0 && waitpid(child, nullptr, WNOHANG) == 0; }

// Ends a program that startProgram started, with what it started in turn.
void endChild(pid_t child) {
    if (child <= 0) return;
    killpg(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// The read calls this process has made so far (all its threads, those ended included).
long long readCalls() {
    std::istringstream lines(readText("/proc/self/io"));
    std::string key;
    long long value = 0;
    while (lines >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}

// Makes a socket file at `path`, as an office makes one for each of its pipes.
bool makeSocketFile(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return made;
}

// What a program that is gone leaves in /tmp: its office's profile folder, with a record naming the
// program (this process's id, started at another moment: a program that had this id before), the
// office's files and the sockets of its pipes. `withNamespace` false makes the record of an earlier
// version, which did not say its namespace; `earlierBoot` one of a program of an earlier boot.
struct DeadOffice {
    std::string profile;
    std::vector<std::string> sockets;
};
DeadOffice makeDeadOffice(int number, bool withNamespace = true, bool earlierBoot = false) {
    DeadOffice dead;
    char folder[] = "/tmp/lumvex-office-XXXXXX";
    if (mkdtemp(folder) == nullptr) return dead;
    dead.profile = folder;
    OfficeOwner owner = thisProgram();
    owner.programStart += 1;
    if (!withNamespace) owner.pidNamespace.clear();
    if (earlierBoot) owner.boot = "an earlier boot";
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(number) + "_" + (folder + 19);
    owner.pipes = {"lumvex_office_" + tag, "SingleOfficeIPC_test" + tag};
    std::ofstream(dead.profile + "/" + kOwnerRecordName) << ownerRecordText(owner);
    // A few of the files an office's profile holds.
    std::filesystem::create_directories(dead.profile + "/profile/user/config");
    std::filesystem::create_directories(dead.profile + "/tmp");
    for (const char* file : {"profile/user/registrymodifications.xcu", "profile/user/config/autotbl.dat",
                             "profile/user/config/standard.soc", "soffice.log", "tmp/lu1234.tmp"})
        std::ofstream(dead.profile + "/" + file) << "office data\n";
    for (const std::string& pipe : owner.pipes) {
        dead.sockets.push_back(pipeSocket("/tmp", pipe));
        makeSocketFile(dead.sockets.back());
    }
    return dead;
}

// Whether what a gone program's office left is gone: its profile folder and its sockets.
bool removed(const DeadOffice& dead) {
    if (present(dead.profile)) return false;
    for (const std::string& socket : dead.sockets)
        if (present(socket)) return false;
    return true;
}

// Starts `words` under a pid namespace of its own (with its own /proc), /tmp shared, and reads the
// first line it writes; the process id of the namespace's maker, whose end ends all of it.
pid_t startInOwnNamespace(std::vector<std::string> words, std::string& line,
                          const std::function<void()>& inChild = nullptr) {
    words.insert(words.begin(), {"unshare", "--pid", "--fork", "--kill-child", "--mount-proc"});
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t maker = startProgram(words, 0, [&] {
        dup2(out[1], 1);
        close(out[0]);
        if (inChild) inChild();
    });
    close(out[1]);
    char c;
    while (maker > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    return maker;
}

// Whether the command line of the process has `text` as a whole argument.
bool hasArgument(const std::string& pid, const std::string& text) {
    const std::string arguments = readText("/proc/" + pid + "/cmdline");
    return ("\0" + arguments).find(std::string("\0", 1) + text + std::string("\0", 1)) != std::string::npos;
}

// The processes whose command line has `text` as a whole argument, but for the copies they make of
// themselves on the way to start another program (a shell's, before the program replaces it).
std::vector<pid_t> processesWithArgument(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || !hasArgument(name, text)) continue;
        const std::string stat = readText(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size()) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        long parent = 0;
        fields >> state >> parent;
        if (state != 'Z' && !hasArgument(std::to_string(parent), text)) found.push_back(std::stoi(name));
    }
    return found;
}

class OfficeLeftoversTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/lumvex-office-leftovers-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        chmod(dir, 0755);
    }
    void TearDown() override {
        unsetenv("LUMVEX_OFFICE_START_WRAPPER");
        std::filesystem::remove_all(folder);
    }

    // A script in the office's place (a seam of the office layer) that lives on, doing nothing, with
    // the office's arguments on its command line.
    std::string idleOffice() {
        const std::string script = folder + "/office";
        std::ofstream(script) << "#!/bin/sh\nwhile :; do sleep 1; done\n";
        chmod(script.c_str(), 0755);
        return script;
    }
    // One that is a single process, doing nothing.
    std::string sleepingOffice() {
        const std::string script = folder + "/sleeping-office";
        std::ofstream(script) << "#!/bin/sh\nexec sleep 600\n";
        chmod(script.c_str(), 0755);
        return script;
    }

    std::string folder;
};

// The clean-up at a start, as the program runs it (the windows answering) or in a pid namespace of
// its own (a sandboxed copy of the program sharing /tmp), against what other programs left:
// - processes that are no office but name a gone program's profile (a shell given the office's
//   arguments, an editor on a file of the profile) live on, while the profile goes;
// - a live program's office in a pid namespace of its own (its record names its id there, 1) is left
//   alone by a clean-up outside, and a live office outside by a clean-up inside;
// - the record of an earlier version, which does not say its namespace, is left alone, unless it is of
//   an earlier boot;
// - 1,000 gone programs' offices are all removed in one look at the processes, the windows answering
//   all the while (a timer of theirs keeps firing).
// The cases of gone programs are made as a user of the test's own, so that no other program of the
// machine (of root) removes them first.
TEST_F(OfficeLeftoversTest, TheCleanUpEndsAndRemovesOnlyAGoneProgramsOwnOffice) {
    if (geteuid() != 0) GTEST_SKIP() << "the cases need root (another user, pid namespaces)";
    application();
    const uid_t stranger = strangerId();
    // How the clean-up runs in a case: in this program, its windows' timer counting the ticks at which
    // the case's `pending` (what the clean-up is to remove, or nothing) was still there.
    int ticks = 0, ticksPending = 0;
    std::function<bool()> pending = [] { return false; };
    const auto cleanUpHere = [&] {
        ticks = ticksPending = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (pending()) ++ticksPending;
        });
        timer.start(1);
        removeLeftOffices(letWindowsAnswer);
        timer.stop();
    };

    {
        SCOPED_TRACE("processes that are no office name a gone program's profile");
        DeadOffice dead;
        std::vector<pid_t> others;
        const AtScopeEnd endOthers{[&] {
            for (const pid_t other : others) endChild(other);
        }};
        {
            AsStranger as;
            ASSERT_TRUE(as.ok());
            dead = makeDeadOffice(0);
        }
        ASSERT_TRUE(present(dead.profile + "/" + kOwnerRecordName));
        const std::string url = "file://" + dead.profile + "/profile";
        others.push_back(
            startProgram({"sh", "-c", "sleep 600; :", "sh", "-env:UserInstallation=" + url}, stranger));
        others.push_back(startProgram(
            {"sh", "-c", "sleep 600; :", "sh", url + "/user/registrymodifications.xcu"}, stranger));
        // Processes that have the office's start script open (as a shell running it would) and name
        // the profile as the office does: a shell, and python.
        const std::string script = kOfficeStartScript;
        others.push_back(startProgram({"sh", "-c", "exec 3<'" + script + "'; sleep 600; :", "sh",
                                       "-env:UserInstallation=" + url, script},
                                      stranger));
        others.push_back(
            startProgram({"python3", "-c", "import sys, time\nheld = open(sys.argv[2])\ntime.sleep(600)",
                          "-env:UserInstallation=" + url, script},
                         stranger));
        // All run before the clean-up looks, the script open where it is to be.
        const auto holdsScript = [&](pid_t pid) {
            std::error_code ec;
            for (const auto& fd :
                 std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
                if (std::filesystem::read_symlink(fd.path(), ec) == script) return true;
            return false;
        };
        const auto ready = [&] {
            return processesWithArgument("-env:UserInstallation=" + url).size() == 3 &&
                   !processesWithArgument(url + "/user/registrymodifications.xcu").empty() &&
                   holdsScript(others[2]) && holdsScript(others[3]);
        };
        ASSERT_TRUE(
            platform::testing::waitUntil(ready, std::chrono::seconds(30), std::chrono::milliseconds(10)))
            << "the processes that are no office did not start within 30 s";
        {
            AsStranger as;
            removeLeftOffices(letWindowsAnswer);
        }
        EXPECT_TRUE(removed(dead));
        for (const pid_t other : others)
            EXPECT_TRUE(running(other)) << "a process that is no office was ended";
    }
    {
        SCOPED_TRACE("records of an earlier version, without their namespace");
        DeadOffice thisBoot, earlierBoot;
        {
            AsStranger as;
            ASSERT_TRUE(as.ok());
            thisBoot = makeDeadOffice(0, false);
            earlierBoot = makeDeadOffice(1, false, true);
            removeLeftOffices(letWindowsAnswer);
        }
        // Its program may have run in another namespace: left alone. No program of an earlier boot
        // runs, whatever its namespace.
        EXPECT_TRUE(present(thisBoot.profile + "/" + kOwnerRecordName));
        for (const std::string& socket : thisBoot.sockets) EXPECT_TRUE(present(socket));
        EXPECT_TRUE(removed(earlierBoot));
        std::filesystem::remove_all(thisBoot.profile);
        for (const std::string& socket : thisBoot.sockets) unlink(socket.c_str());
    }
    // A system that gives this test no pid namespace (a container without the right) skips those
    // cases, and says so.
    const bool namespaces = system("unshare --pid --fork --mount-proc true >/dev/null 2>&1") == 0;
    if (!namespaces) std::printf("no pid namespace for this test: its cases of namespaces are skipped\n");
    if (namespaces) {
        SCOPED_TRACE("a live program's office in a pid namespace of its own, the clean-up outside");
        std::string line;
        const pid_t maker = startInOwnNamespace({OFFICE_PROBE_PATH}, line, [&] {
            setenv("LUMVEX_OFFICE_START_WRAPPER", idleOffice().c_str(), 1);
        });
        ASSERT_GT(maker, 0);
        const platform::testing::ProbeOffice inside = platform::testing::probeOffice(line);
        // Its end ends everything in its namespace; what the office had in /tmp is left to this test.
        const AtScopeEnd endInside{[&] {
            endChild(maker);
            if (!inside.profile.empty()) std::filesystem::remove_all(inside.profile);
        }};
        ASSERT_FALSE(inside.ownName.empty()) << line;
        const std::string argument = "-env:UserInstallation=file://" + inside.profile + "/profile";
        const std::vector<pid_t> officeInside = processesWithArgument(argument);
        ASSERT_EQ(officeInside.size(), 1u) << "the office inside is not running";
        OfficeOwner owner;
        ASSERT_TRUE(readOwnerRecord(readText(inside.profile + "/" + kOwnerRecordName), owner));
        EXPECT_EQ(owner.program, 1) << "the program inside is not the first of its namespace";
        cleanUpHere();
        EXPECT_TRUE(present(inside.profile + "/" + kOwnerRecordName));
        EXPECT_EQ(processesWithArgument(argument), officeInside) << "the office inside was ended";
    }
    if (namespaces) {
        SCOPED_TRACE("a live office outside, the clean-up in a pid namespace of its own");
        setenv("LUMVEX_OFFICE_START_WRAPPER", idleOffice().c_str(), 1);
        OfficeProcess office;
        ASSERT_EQ(office.launch(), "");
        unsetenv("LUMVEX_OFFICE_START_WRAPPER");
        const std::string socket = pipeSocket(office.profileFolder(), office.pipeNames().front());
        ASSERT_TRUE(makeSocketFile(socket));
        std::string line;
        const pid_t maker = startInOwnNamespace({OFFICE_PROBE_PATH, "clean"}, line);
        ASSERT_GT(maker, 0);
        int status = 0;
        waitpid(maker, &status, 0);
        EXPECT_EQ(line, "clean");
        EXPECT_TRUE(present(office.profileFolder() + "/" + kOwnerRecordName));
        EXPECT_TRUE(present(socket));
        EXPECT_TRUE(office.alive());
        office.end();
        EXPECT_FALSE(present(socket));
    }
    {
        SCOPED_TRACE("1,000 gone programs' offices");
        // The user's other programs, which a look at the processes reads each time.
        std::vector<pid_t> programs;
        const AtScopeEnd endPrograms{[&] {
            for (const pid_t program : programs) endChild(program);
        }};
        for (int i = 0; i < 40; ++i) programs.push_back(startProgram({"sleep", "600"}, stranger));
        std::vector<DeadOffice> dead;
        {
            AsStranger as;
            ASSERT_TRUE(as.ok());
            for (int i = 0; i < 1000; ++i) dead.push_back(makeDeadOffice(i));
        }
        pending = [&] {
            for (const DeadOffice& office : dead)
                if (present(office.profile)) return true;
            return false;
        };
        const long long readsBefore = readCalls();
        ASSERT_GE(readsBefore, 0) << "this process's reads are not counted";
        {
            AsStranger as;
            cleanUpHere();
        }
        const long long reads = readCalls() - readsBefore;
        pending = [] { return false; };
        // A record and its program's start read for each folder, a look at each process of the user
        // once: far fewer reads than a look at the processes for each folder would take.
        EXPECT_LT(reads, 10 * static_cast<long long>(dead.size() + programs.size()))
            << "the processes were not looked at once for all the folders";
        EXPECT_GT(ticksPending, 0) << "the windows did not answer while the clean-up ran (" << ticks
                                   << " ticks in all)";
        size_t left = 0;
        for (const DeadOffice& office : dead) left += removed(office) ? 0 : 1;
        EXPECT_EQ(left, 0u) << "of " << dead.size() << " gone programs' offices";
        for (const pid_t program : programs) EXPECT_TRUE(running(program));
    }
}

// The user's close of the program while a start's clean-up removes 1,000 gone programs' offices (the
// clean-up held there by a seam, as a slow machine holds it): the start ends at once, saying the
// program is closing, and no office is started; what the clean-up had not removed yet, the next
// start removes.
TEST_F(OfficeLeftoversTest, TheUsersCloseDuringTheCleanUpEndsTheStartAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "the case needs another user";
    QGuiApplication& app = application();
    std::vector<DeadOffice> dead;
    {
        AsStranger as;
        ASSERT_TRUE(as.ok());
        for (int i = 0; i < 1000; ++i) dead.push_back(makeDeadOffice(i));
    }
    // The gate is opened by the windows' timer while the start runs as the user of the test's own.
    const std::string gates = folder + "/gates", starts = folder + "/starts", gate = gates + "/gate";
    ASSERT_EQ(mkdir(gates.c_str(), 0700), 0);
    ASSERT_EQ(chown(gates.c_str(), strangerId(), strangerId()), 0);
    {
        const std::string script = folder + "/noting-office";
        std::ofstream(script) << "#!/bin/sh\necho start >> '" << starts << "'\nexec \"$@\"\n";
        chmod(script.c_str(), 0755);
        setenv("LUMVEX_OFFICE_START_WRAPPER", script.c_str(), 1);
    }
    setenv("LUMVEX_OFFICE_CLEANUP_GATE", gate.c_str(), 1);
    const AtScopeEnd reset{[&] {
        unsetenv("LUMVEX_OFFICE_CLEANUP_GATE");
        app.setProperty(platform::kProgramEndingProperty, false);
    }};
    // The windows' timer: the user closes the program once the clean-up has begun to remove folders
    // (their sockets go just before); ten seconds later the seam lets the clean-up go on, so that a
    // start that waits for the whole clean-up still ends.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> closed;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!closed && !present(dead.front().sockets.front())) {
            closed = Clock::now();
            platform::setProgramEnding();
        }
        if (closed && Clock::now() - *closed > std::chrono::seconds(10)) std::ofstream(gate).put('\n');
    });
    timer.start(5);
    OfficeProcess office;
    std::string failure;
    {
        AsStranger as;
        ASSERT_TRUE(as.ok());
        failure = office.launch();
    }
    const Clock::time_point ended = Clock::now();
    timer.stop();
    ASSERT_TRUE(closed.has_value()) << "the clean-up never began to remove the folders";
    EXPECT_EQ(failure, kStartEndedByClose);
    // A generous guard: the close is taken at the wait's next look, a few hundredths of a second on.
    EXPECT_LT(std::chrono::duration<double>(ended - *closed).count(), 3.0)
        << "the start went on after the user's close";
    EXPECT_FALSE(present(starts)) << "an office was started after the close";
    EXPECT_EQ(office.pid(), -1);

    app.setProperty(platform::kProgramEndingProperty, false);
    std::ofstream(gate).put('\n');
    {
        AsStranger as;
        removeLeftOffices();  // the next start's
    }
    size_t left = 0;
    for (const DeadOffice& office : dead) left += removed(office) ? 0 : 1;
    EXPECT_EQ(left, 0u) << "of " << dead.size() << " gone programs' offices after the next start";
}

// A clean-up killed at any moment of its removals (a seam stops it after so many, and it is killed
// there): every folder it leaves still has its owner record, and the next start removes all of it.
TEST_F(OfficeLeftoversTest, ACleanUpKilledMidwayLeavesNothingTheNextStartDoesNotRemove) {
    if (geteuid() != 0) GTEST_SKIP() << "the case needs another user";
    const uid_t stranger = strangerId();
    // Each gone program's folder holds ten entries, its record removed last, once the nine others are
    // gone: the kills fall after the first removal, in the middle, just before the record, and in the
    // second folder; the entries left in all then.
    const struct Case {
        int after;
        size_t left;
    } cases[] = {{1, 19}, {4, 16}, {9, 11}, {13, 6}};
    for (const auto [after, left] : cases) {
        SCOPED_TRACE("killed after removal " + std::to_string(after));
        std::vector<DeadOffice> dead;
        {
            AsStranger as;
            ASSERT_TRUE(as.ok());
            dead = {makeDeadOffice(0), makeDeadOffice(1)};
        }
        const pid_t cleaner = startProgram({OFFICE_PROBE_PATH, "clean"}, stranger, [after] {
            setenv("LUMVEX_OFFICE_CLEANUP_STOP", std::to_string(after).c_str(), 1);
        });
        ASSERT_GT(cleaner, 0);
        const AtScopeEnd endCleaner{[&] { endChild(cleaner); }};
        bool held = false;
        platform::testing::waitUntil(
            [&] {
                const std::string stat = readText("/proc/" + std::to_string(cleaner) + "/stat");
                const size_t close = stat.rfind(')');
                held = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
                return held || !running(cleaner);
            },
            std::chrono::seconds(30), std::chrono::milliseconds(10));
        ASSERT_TRUE(held) << "the clean-up did not come to its removal " << after << " within 30 s";
        endChild(cleaner);
        // What is left: each folder that is still there has its record.
        size_t entries = 0;
        for (const DeadOffice& office : dead) {
            if (!present(office.profile)) continue;
            EXPECT_TRUE(present(office.profile + "/" + kOwnerRecordName))
                << office.profile << " was left without its owner record";
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(office.profile, ec);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                ++entries;
        }
        EXPECT_EQ(entries, left) << "the clean-up was not killed where the seam stopped it";
        {
            AsStranger as;
            removeLeftOffices();  // the next start's
        }
        for (const DeadOffice& office : dead) EXPECT_TRUE(removed(office)) << office.profile;
    }
}

// ---- the keeper ---------------------------------------------------------------------------------

// A child process given the process id `id` (so that its own group's id is `id` too), as `user`,
// running `sleep` until the test's thread ends; -1 when the system does not give a chosen id.
pid_t startWithId(pid_t id, uid_t user) {
    pid_t ids[] = {id};
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<uint64_t>(ids);
    args.set_tid_size = 1;
    const pid_t test = getpid();
    const long child = syscall(SYS_clone3, &args, sizeof args);
    if (child == 0) {
        // Only system calls here: a copy of a process that may have threads, made without the C
        // library knowing.
        syscall(SYS_setpgid, 0, 0);
        if (user != 0 &&
            (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, user, user, user) != 0 ||
             syscall(SYS_setresuid, user, user, user) != 0))
            syscall(SYS_exit_group, 126);
        platform::testing::endWithTheTest(test);
        static char program[] = "sleep", seconds[] = "600";
        char* argv[] = {program, seconds, nullptr};
        char* envp[] = {nullptr};
        syscall(SYS_execve, "/bin/sleep", argv, envp);
        syscall(SYS_exit_group, 127);
    }
    return child > 0 ? static_cast<pid_t>(child) : -1;
}

// The process group of a process, as /proc shows it; 0 when it is gone.
pid_t groupOf(pid_t pid) {
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 0;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    long parent = 0, group = 0;
    fields >> state >> parent >> group;
    return static_cast<pid_t>(group);
}

// Once a program is gone, its keeper ends the office's group, but only while the office runs in it:
// where the office's leader was reaped and its id given to another process, that process lives on.
// Where the keeper program is missing beside the office layer, a copy of the program stands in for
// it and does the same.
TEST_F(OfficeLeftoversTest, TheKeeperSignalsTheOfficesGroupOnlyWhileTheOfficeRunsInIt) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a chosen process id takes root";
    // The office layer alone in a folder (with the library it starts its office with), without its
    // keeper: a program that loads it from there has the stand-in.
    const std::string alone = folder + "/layer-alone";
    std::filesystem::create_directory(alone);
    for (const char* library : {"liblumvex_office.so", "liblumvex_office_sockets.so"})
        std::filesystem::copy_file(std::string(std::getenv("LUMVEX_RUN_DIR")) + "/" + library,
                                   alone + "/" + library);
    chmod(alone.c_str(), 0755);
    // The programs' offices, and the keepers once their programs are gone, are this test's children.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const AtScopeEnd noLongerReaper{[] { prctl(PR_SET_CHILD_SUBREAPER, 0); }};

    enum class Group { OfficeRuns, GivenToAnotherUser, GivenToAProcessOfTheUser };
    struct Case {
        const char* what;
        bool standIn;
        Group group;
    } cases[] = {
        {"the stand-in, the office still running", true, Group::OfficeRuns},
        {"the stand-in, its group's id given to another user's process", true, Group::GivenToAnotherUser},
        {"the stand-in, its group's id given to a process of the user that is no office", true,
         Group::GivenToAProcessOfTheUser},
        {"the keeper, its group's id given to another user's process", false, Group::GivenToAnotherUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool realOffice = c.group == Group::OfficeRuns;
        const std::string wrapper = realOffice ? std::string() : sleepingOffice();
        std::string line;
        const pid_t program = platform::testing::startProbe(OFFICE_PROBE_PATH, nullptr, line, [&] {
            if (c.standIn) setenv("LD_LIBRARY_PATH", alone.c_str(), 1);
            if (!wrapper.empty()) setenv("LUMVEX_OFFICE_START_WRAPPER", wrapper.c_str(), 1);
        });
        ASSERT_GT(program, 0);
        pid_t keeper = -1, given = -1;
        // Whatever is left of the case once it ends: the program first, so that its keeper is this
        // test's child and is let go on with its work; then what the office left to this test.
        const AtScopeEnd tidy{[&] {
            for (const pid_t child : {program, keeper, given}) {
                if (child <= 0 || waitpid(child, nullptr, WNOHANG) != 0) continue;
                kill(child, child == keeper ? SIGCONT : SIGKILL);
                waitpid(child, nullptr, 0);
            }
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
        }};
        const platform::testing::ProbeOffice office = platform::testing::probeOffice(line);
        ASSERT_FALSE(office.ownName.empty()) << line;
        std::vector<pid_t> keepers;
        // The copy takes the keeper's name once it runs.
        platform::testing::waitUntil(
            [&] {
                keepers = childrenNamed(program, "office-keeper");
                return !keepers.empty();
            },
            std::chrono::seconds(10), std::chrono::milliseconds(10));
        ASSERT_EQ(keepers.size(), 1u);
        keeper = keepers[0];
        // Which keeper it is: the program's copy, or the keeper program.
        const std::string keeperRuns =
            std::filesystem::read_symlink("/proc/" + std::to_string(keeper) + "/exe");
        EXPECT_EQ(keeperRuns == std::filesystem::canonical(OFFICE_PROBE_PATH).string(), c.standIn)
            << keeperRuns;
        if (realOffice) {
            ASSERT_TRUE(platform::testing::waitWhileStarting(pipeSocket(office.profile, office.acceptName),
                                                             program, office.group))
                << "the office never accepted";
        }

        if (!realOffice) {
            // The keeper is held while its program goes and the office's group id passes on.
            kill(keeper, SIGSTOP);
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
            kill(office.group, SIGKILL);
            waitpid(office.group, nullptr, 0);
            given = startWithId(office.group, c.group == Group::GivenToAnotherUser ? strangerId() : 0);
            if (given < 0) GTEST_SKIP() << "the system gave no chosen process id: " << std::strerror(errno);
            ASSERT_EQ(given, office.group);
            for (int i = 0;
                 i < 1000 && (groupOf(given) != given ||
                              readText("/proc/" + std::to_string(given) + "/cmdline").rfind("sleep", 0) != 0);
                 ++i)
                usleep(10000);
            ASSERT_EQ(groupOf(given), office.group) << "the process was not given the office's group id";
            kill(keeper, SIGCONT);
        } else {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        // The keeper does its work and ends.
        waitpid(keeper, nullptr, 0);
        if (realOffice) {
            EXPECT_TRUE(platform::testing::waitUntil([&] { return groupState(office.group).live.empty(); },
                                                     std::chrono::seconds(30)))
                << "the office outlived its program";
        } else {
            EXPECT_TRUE(running(given)) << "the process given the office's old group id was ended";
        }
        EXPECT_FALSE(present(office.profile));
        EXPECT_FALSE(present(pipeSocket(office.profile, office.acceptName)));
    }
}

}  // namespace
