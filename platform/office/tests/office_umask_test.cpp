// The office's sockets and the user's files under the program's umask: whatever the umask (000, 002,
// 022), the office's sockets are in its own profile folder, which only its user can enter, from the
// moment they exist: no other user can connect to either, and nothing of the office is at their names
// in /tmp; the files the office saves for the user get the modes the umask gives, as any program's do
// (0666 & ~umask for a new file; a file saved in place keeps its own).
#include <fcntl.h>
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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/office/tests/office_pipe_names.h"
#include "platform/office/tests/office_probe.h"

namespace {

using platform::testing::pipeSocket;

// The mode bits of a path (not followed); -1 when nothing is there.
int modeOf(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

std::string octal(int mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

// Whether a user with no rights of this one's (another uid, no groups) can connect to the socket:
// tried from a child that takes that uid; only root can. Nothing when it cannot be tried.
std::optional<bool> strangerConnects(const std::string& socketPath) {
    if (geteuid() != 0) return std::nullopt;
    uid_t stranger = 54321;
    while (getpwuid(stranger) != nullptr || getgrgid(stranger) != nullptr) ++stranger;
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(stranger) != 0 || setuid(stranger) != 0) _exit(3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (socketPath.size() >= sizeof address.sun_path) _exit(4);
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        _exit(fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

class OfficeUmask : public ::testing::TestWithParam<mode_t> {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/lumvex-office-umask-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

// The probe, started under the umask of the case, starts an office (through a script in its place
// that notes the office's arguments), saves its files and waits; meanwhile both sockets of its office
// are looked at every few milliseconds from the moment the arguments name them.
TEST_P(OfficeUmask, TheOfficesSocketsAreItsUsersAloneAndTheUsersFilesKeepTheUmasksModes) {
    const mode_t mask = GetParam();
    const std::string arguments = folder + "/arguments", wrapper = folder + "/office";
    std::ofstream(wrapper) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments << ".part'\nmv '"
                           << arguments << ".part' '" << arguments << "'\nexec \"$@\"\n";
    chmod(wrapper.c_str(), 0700);
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    const pid_t probe = fork();
    if (probe == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        close(input[1]);
        close(output[0]);
        umask(mask);
        setenv("LUMVEX_OFFICE_START_WRAPPER", wrapper.c_str(), 1);
        execl(OFFICE_UMASK_PROBE_PATH, OFFICE_UMASK_PROBE_PATH, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(probe, 0);
    close(input[0]);
    close(output[1]);
    const struct Ending {
        pid_t probe;
        int in, out;
        ~Ending() {
            close(in);  // the probe ends its office once its input ends
            close(out);
            for (int i = 0; i < 6000 && waitpid(probe, nullptr, WNOHANG) == 0; ++i) usleep(20000);
            if (waitpid(probe, nullptr, WNOHANG) == 0) {
                kill(probe, SIGKILL);
                waitpid(probe, nullptr, 0);
            }
        }
    } ending{probe, input[1], output[0]};

    // The sockets' names, once the office's arguments are known: in its profile folder, and (where
    // nothing may be) in /tmp.
    std::string acceptSocket, ownSocket, acceptInTmp, ownInTmp, folderOfSockets;
    std::atomic<bool> looking{true};
    std::atomic<int> seen{0}, worst{0};
    std::thread watcher([&] {
        while (looking && acceptSocket.empty()) {
            std::ifstream in(arguments);
            std::string accept, profile;
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("--accept=pipe,name=", 0) == 0) accept = line.substr(19, line.find(';') - 19);
                if (line.rfind("-env:UserInstallation=", 0) == 0) profile = line.substr(22);
            }
            if (!accept.empty() && !profile.empty()) {
                // "file://<folder>/profile": the sockets are in <folder>.
                const std::string folder = profile.substr(7, profile.size() - 7 - 8);
                const std::string own = platform::testing::singleInstancePipe(profile);
                ownInTmp = pipeSocket("/tmp", own);
                acceptInTmp = pipeSocket("/tmp", accept);
                ownSocket = pipeSocket(folder, own);
                folderOfSockets = folder;
                acceptSocket = pipeSocket(folder, accept);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // From the moment they exist: both in the folder, and that folder only the user's.
        while (looking) {
            for (const std::string& socket : {acceptSocket, ownSocket}) {
                if (modeOf(socket) < 0) continue;
                seen |= socket == acceptSocket ? 1 : 2;
                worst |= modeOf(folderOfSockets) & 077;
            }
            for (const std::string& socket : {acceptInTmp, ownInTmp})
                if (modeOf(socket) >= 0) seen |= 4;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // The start and the saves: a generous guard on a busy machine.
    std::string line;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
         std::chrono::steady_clock::now() < deadline;) {
        pollfd wait = {output[0], POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0) continue;
        char c = 0;
        if (read(output[0], &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    looking = false;
    watcher.join();
    ASSERT_EQ(line, "ready") << "the probe's office did not start and save its files within 240 s";

    // While the office runs: both sockets in its folder, which group and other cannot enter, and
    // nothing at their names in /tmp; another user cannot connect to either.
    EXPECT_EQ(seen & 3, 3) << "a socket of the office was never seen in its folder";
    EXPECT_EQ(seen & 4, 0) << "the office made a socket in /tmp";
    EXPECT_EQ(worst, 0) << "the sockets' folder carried " << octal(worst) << " for group or other";
    struct stat sockets {};
    ASSERT_EQ(lstat(folderOfSockets.c_str(), &sockets), 0);
    EXPECT_TRUE(S_ISDIR(sockets.st_mode) && sockets.st_uid == geteuid()) << folderOfSockets;
    EXPECT_EQ(octal(static_cast<int>(sockets.st_mode & 077)), "0000") << folderOfSockets;
    for (const std::string& socket : {acceptSocket, ownSocket}) {
        struct stat status {};
        ASSERT_EQ(lstat(socket.c_str(), &status), 0) << socket << " is not there while the office runs";
        EXPECT_TRUE(S_ISSOCK(status.st_mode)) << socket;
        if (const std::optional<bool> reached = strangerConnects(socket)) {
            EXPECT_FALSE(*reached) << "another user connected to " << socket;
        }
    }

    const int fresh = static_cast<int>(0666 & ~mask);
    for (const char* file : {"document.doc", "document.pdf", "converted.xls"})
        EXPECT_EQ(octal(modeOf(folder + "/" + file)), octal(fresh)) << file << " under umask " << octal(mask);
    EXPECT_EQ(octal(modeOf(folder + "/kept.xls")), "0604") << "a workbook saved in place lost its mode";
}

INSTANTIATE_TEST_SUITE_P(Umasks, OfficeUmask,
                         ::testing::Values(mode_t{0}, mode_t{002}, mode_t{022}, mode_t{077}),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             return "umask" + octal(static_cast<int>(info.param)).substr(1);
                         });

// A probe started as `user` (root: 0) under `mask` in `folder`: "ready" once its office started and
// saved its files, then it ends its office; whatever it said otherwise, or why it did not run.
std::string probeOffice(uid_t user, mode_t mask, const std::string& folder) {
    int output[2];
    if (pipe(output) != 0) return "no pipe";
    const pid_t probe = fork();
    if (probe == 0) {
        dup2(output[1], 1);
        close(output[0]);
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);  // its input ends at once: it ends its office once ready
        if (user != 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) _exit(126);
        setenv("HOME", folder.c_str(), 1);
        umask(mask);
        execl(OFFICE_UMASK_PROBE_PATH, OFFICE_UMASK_PROBE_PATH, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    // A generous guard on a busy machine; past it the probe is ended (its office with it, by its keeper).
    std::string said;
    bool ended = false;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(200);
         probe > 0 && !ended;) {
        if (std::chrono::steady_clock::now() >= deadline) {
            said = "the probe's office did not start and save its files within 200 s";
            kill(probe, SIGKILL);
            break;
        }
        pollfd wait = {output[0], POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0) continue;
        char c = 0;
        ended = read(output[0], &c, 1) != 1 || c == '\n';
        if (!ended) said += c;
    }
    close(output[0]);
    int status = 0;
    if (probe > 0) waitpid(probe, &status, 0);
    if (said.empty()) return "the probe said nothing (status " + std::to_string(status) + ")";
    return said;
}

// Root's office writes the machine's shared caches (the office's shared extensions, the fonts' cache)
// under root's own umask: all it makes there stays readable to all, so another user's office still
// starts after it. Run in a mount namespace of a child of its own, with empty folders over both
// caches, so this machine's caches stay as they are.
TEST(OfficeSharedCaches, RootsOfficeLeavesThemReadableToAllAndAnotherUsersOfficeStartsAfterIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root writes the machine's shared caches";
    uid_t stranger = 54321;
    while (getpwuid(stranger) != nullptr || getgrgid(stranger) != nullptr) ++stranger;
    char dir[] = "/tmp/lumvex-office-caches-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string scratch = dir, rootFolder = scratch + "/root", strangerFolder = scratch + "/stranger";
    std::filesystem::create_directories(rootFolder);
    std::filesystem::create_directories(strangerFolder);
    chmod(dir, 0755);
    chown(strangerFolder.c_str(), stranger, stranger);
    const std::vector<std::string> caches = {"/var/spool/libreoffice", "/var/cache/fontconfig"};

    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        std::string said;
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            said = "skip: no mount namespace of its own\n";
        } else {
            for (const std::string& cache : caches) {
                std::filesystem::create_directories(cache);
                if (mount("lumvex-test-cache", cache.c_str(), "tmpfs", 0, "size=64m,mode=0755") != 0)
                    said += "skip: no empty folder over " + cache + "\n";
            }
        }
        if (said.empty()) {
            said += "root: " + probeOffice(0, 022, rootFolder) + "\n";
            for (const std::string& cache : caches) {
                std::error_code ec;
                for (auto it = std::filesystem::recursive_directory_iterator(cache, ec);
                     !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                    struct stat status {};
                    if (lstat(it->path().c_str(), &status) != 0 || S_ISLNK(status.st_mode)) continue;
                    const mode_t needed = S_ISDIR(status.st_mode) ? 0005 : 0004;
                    if ((status.st_mode & needed) != needed)
                        said += "closed: " + it->path().string() + " " +
                                octal(static_cast<int>(status.st_mode & 07777)) + "\n";
                }
            }
            said += "stranger: " + probeOffice(stranger, 022, strangerFolder) + "\n";
        }
        const ssize_t written = write(report[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    close(report[1]);
    std::string text;
    char block[512];
    for (ssize_t n; (n = read(report[0], block, sizeof block)) > 0;)
        text.append(block, static_cast<size_t>(n));
    close(report[0]);
    waitpid(child, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    if (text.rfind("skip: ", 0) == 0) GTEST_SKIP() << text;
    EXPECT_NE(text.find("root: ready\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("closed: "), std::string::npos) << "root's office closed shared files to others:\n"
                                                        << text;
    EXPECT_NE(text.find("stranger: ready\n"), std::string::npos) << "uid " << stranger << "'s office:\n"
                                                                 << text;
}
}  // namespace
