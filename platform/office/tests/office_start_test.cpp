// The office's start judged by the office's progress, with a real soffice started through a small
// script put in its place (a seam of the office layer for tests): a start kept slow but working
// longer than the office may go without progress succeeds; an office that stops or dies during its
// start fails the start, saying which, and leaves no process behind.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "platform/office/office.h"
#include "platform/office/office_process.h"
#include "platform/office/office_profile.h"
#include "platform/office/tests/office_pipe_names.h"
#include "platform/program_ending.h"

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

// The office starts on a profile that counts as one its own version has run: it does not take it for
// a new one and run its rendering checks first (most of a start's work, minutes of it when many
// offices start at once on a busy machine). What the office is given is copied by the script in its
// place; the version it names is the one the office itself says it is.
TEST_F(OfficeStartTest, TheOfficeStartsOnAProfileOfItsOwnVersion) {
    const std::string seen = folder + "/seen";
    startThrough(
        "for a in \"$@\"; do case \"$a\" in -env:UserInstallation=file://*) "
        "profile=\"${a#-env:UserInstallation=file://}\";; esac; done\ncp -R \"$profile\" '" +
        seen + "'\nexec \"$@\"");
    Office office;
    EXPECT_EQ(startFailure(office), "");
    office.quit();
    const std::string version = installedOfficeVersion();
    ASSERT_FALSE(version.empty()) << "the office's installation does not say its version";
    std::ifstream in(seen + "/user/registrymodifications.xcu");
    std::stringstream settings;
    settings << in.rdbuf();
    EXPECT_NE(settings.str().find("<prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>" + version +
                                  "</value>"),
              std::string::npos)
        << settings.str();
    // "LibreOffice 7.4.7.2 40(Build:2)": the version its program says begins with it.
    const std::string said = folder + "/version";
    ASSERT_EQ(
        std::system(("/usr/lib/libreoffice/program/soffice --version > '" + said + "' 2>/dev/null").c_str()),
        0);
    std::ifstream saidIn(said);
    std::string name, full;
    saidIn >> name >> full;
    EXPECT_EQ((full + ".").rfind(version + ".", 0), 0u) << name << " " << full;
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

// Once the user has closed the program no office is started: the start fails at once, saying the
// program is closing (not that running the command again would start the office), and is counted
// as a failed start, so that a command of several reports ends there.
TEST_F(OfficeStartTest, AfterTheUsersCloseNoOfficeIsStarted) {
    int argc = 1;
    char name[] = "office_start_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr) app = std::make_unique<QCoreApplication>(argc, argv);
    startThrough("echo start >> '" + folder + "/starts'\nexec \"$@\"");
    platform::setProgramEnding();
    Office office;
    const int failedBefore = failedStartCount();
    const std::string failure = startFailure(office);
    QCoreApplication::instance()->setProperty(platform::kProgramEndingProperty, false);
    EXPECT_EQ(failure, kStartEndedByClose);
    EXPECT_EQ(failure.find("再次执行"), std::string::npos);
    EXPECT_EQ(failedStartCount(), failedBefore + 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/starts")) << "an office was started";
    EXPECT_FALSE(office.running());
}

// A process of another user of the machine that listens on a socket at a path it is told, counting
// the connections and bytes it receives: as a user who watches /proc for a new office of ours and
// binds the office's pipe before the office does. Only system calls in the child (a copy of a
// process with threads).
class StrangerSocket {
  public:
    static constexpr uid_t kStranger = 54321;
    explicit StrangerSocket(const std::string& path) {
        int told[2], back[2];
        if (pipe(told) != 0 || pipe(back) != 0) return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
        pid_ = fork();
        if (pid_ == 0) {
            close(told[1]);
            close(back[0]);
            if (setgroups(0, nullptr) != 0 || setgid(kStranger) != 0 || setuid(kStranger) != 0) _exit(126);
            const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(listener, 16) != 0)
                _exit(125);
            const char ready = 'r';
            if (write(back[1], &ready, 1) != 1) _exit(124);
            long counts[2] = {0, 0};  // connections, bytes
            int peers[64];
            int peerCount = 0;
            for (;;) {
                pollfd waits[66];
                waits[0] = {told[0], POLLIN, 0};
                waits[1] = {listener, POLLIN, 0};
                for (int i = 0; i < peerCount; ++i) waits[2 + i] = {peers[i], POLLIN, 0};
                if (poll(waits, static_cast<nfds_t>(2 + peerCount), -1) < 0) continue;
                if (waits[0].revents != 0) break;  // told to report
                if (waits[1].revents & POLLIN) {
                    const int peer = accept(listener, nullptr, nullptr);
                    if (peer >= 0) {
                        ++counts[0];
                        if (peerCount < 64) peers[peerCount++] = peer;
                    }
                }
                for (int i = 0; i < peerCount; ++i)
                    if (waits[2 + i].revents != 0) {
                        char buffer[4096];
                        const ssize_t got = read(peers[i], buffer, sizeof buffer);
                        if (got > 0) counts[1] += got;
                    }
            }
            unlink(address.sun_path);
            if (write(back[1], counts, sizeof counts) != sizeof counts) _exit(123);
            _exit(0);
        }
        close(told[0]);
        close(back[1]);
        toChild_ = told[1];
        fromChild_ = back[0];
        char ready = 0;
        bound_ = pid_ > 0 && read(fromChild_, &ready, 1) == 1 && ready == 'r';
    }
    ~StrangerSocket() { report(); }
    bool bound() const { return bound_; }
    // What the socket received: connections and bytes; it is removed then.
    std::pair<long, long> report() {
        if (pid_ <= 0) return {received_[0], received_[1]};
        close(toChild_);
        if (read(fromChild_, received_, sizeof received_) != sizeof received_)
            received_[0] = received_[1] = -1;
        close(fromChild_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return {received_[0], received_[1]};
    }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    bool bound_ = false;
    long received_[2] = {0, 0};
};

// The socket file the office makes for a pipe of that name ("OSL_PIPE_<uid>_<name>", without the
// user's id for a user with no passwd entry).
std::string pipeSocketPath(const std::string& name) {
    if (getpwuid(getuid()) == nullptr) return "/tmp/OSL_PIPE_" + name;
    return "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + name;
}

// Another user's socket at the office's pipe, or at its single-instance pipe, bound before the office
// makes it (the office held back meanwhile by the script in its place): the start ends at once,
// saying another program holds the office's connection; the program never connects to that socket;
// no office is left.
TEST_F(OfficeStartTest, AnotherUsersSocketAtAPipeOfTheOfficeEndsTheStartAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can listen as another user";
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "the single-instance pipe" : "the pipe it accepts on");
        // The script notes the office's arguments, then waits for the stranger's socket and a while
        // longer before it starts the office.
        const std::string arguments = folder + "/arguments", go = folder + "/go";
        std::filesystem::remove(arguments);
        std::filesystem::remove(go);
        std::filesystem::remove(folder + "/went-on");
        startThrough("printf '%s\\n' \"$@\" > '" + arguments + ".part'\nmv '" + arguments + ".part' '" +
                     arguments + "'\nwhile [ ! -e '" + go + "' ]; do sleep 0.05; done\nsleep 20\n: > '" +
                     folder + "/went-on'\nexec \"$@\"");
        std::unique_ptr<StrangerSocket> stranger;
        std::thread binder([&] {
            for (int i = 0; i < 3000 && !std::filesystem::exists(arguments); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(arguments);
            std::string path;
            for (std::string line; std::getline(in, line);) {
                if (!single && line.rfind("--accept=pipe,name=", 0) == 0)
                    path = pipeSocketPath(line.substr(19, line.find(';') - 19));
                if (single && line.rfind("-env:UserInstallation=", 0) == 0)
                    path = pipeSocketPath(platform::testing::singleInstancePipe(line.substr(22)));
            }
            if (!path.empty()) stranger = std::make_unique<StrangerSocket>(path);
            std::ofstream(go).put('\n');
        });
        Office office;
        const std::string failure = startFailure(office);
        binder.join();
        ASSERT_TRUE(stranger && stranger->bound()) << "the stranger's socket was not bound";
        EXPECT_EQ(failure, kPipeTakenText);
        // Ended at once, long before the office itself would have started.
        EXPECT_FALSE(std::filesystem::exists(folder + "/went-on")) << "the start waited for the office";
        const std::pair<long, long> received = stranger->report();
        EXPECT_EQ(received.first, 0) << "connected to the stranger's socket";
        EXPECT_EQ(received.second, 0);
        EXPECT_FALSE(office.running());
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
