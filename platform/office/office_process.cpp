// Starts and ends the private soffice process group with its own profile folder.
#include "platform/office/office_process.h"

#include <fcntl.h>
#include <rtl/digest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "common/fs.h"

extern char** environ;

namespace platform::office {

namespace {

const char* const kSoffice = "/usr/lib/libreoffice/program/soffice";

std::atomic<int> instanceCounter{0};

// The names of an instance's pipes: the one it accepts UNO on, named by us, and its own
// single-instance pipe, named after the MD5 of its profile URL in UTF-16. Both are the instance's
// own (our pid, a counter and its profile folder's unique name).
std::vector<std::string> pipeNamesOf(const std::string& pipeName, const std::string& profileDir) {
    std::vector<std::string> names = {pipeName};
    std::u16string url;
    for (char c : "file://" + profileDir + "/profile") url.push_back(static_cast<unsigned char>(c));
    sal_uInt8 digest[RTL_DIGEST_LENGTH_MD5];
    if (rtl_digest_MD5(url.data(), static_cast<sal_uInt32>(url.size() * 2), digest, sizeof digest) ==
        rtl_Digest_E_None) {
        std::string hash;
        char hex[4];
        for (sal_uInt8 b : digest) {
            std::snprintf(hex, sizeof hex, "%x", b);
            hash += hex;
        }
        names.push_back("SingleOfficeIPC_" + hash);
    }
    return names;
}

// Removes the socket files the office made in /tmp for the pipes of these names. The office puts
// its user's id between ("OSL_PIPE_<uid>_<name>") only when the user has a passwd entry, and
// "OSL_PIPE_<name>" otherwise (a container run with an arbitrary uid), so a socket is known by the
// name we gave its pipe, whatever the office put before it; and only a socket of this user's own is
// removed (no link followed, nothing else of that name). Only system calls, no allocation: the
// watcher runs this in a forked copy of a process with threads.
void removePipeSockets(const char* const* names, size_t count) {
    const int dir = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    static constexpr char kPrefix[] = "OSL_PIPE_";
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    const uid_t user = geteuid();
    alignas(8) char entries[8192];
    for (;;) {
        const long got = syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (got <= 0) break;
        // Each entry: inode (8 bytes), offset (8), its length (2), type (1), then the name.
        for (long at = 0; at < got;) {
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* entry = entries + at + 19;
            at += length;
            const size_t entryLength = std::strlen(entry);
            if (entryLength <= kPrefixLength || std::memcmp(entry, kPrefix, kPrefixLength) != 0) continue;
            for (size_t i = 0; i < count; ++i) {
                const size_t nameLength = std::strlen(names[i]);
                if (entryLength < kPrefixLength + nameLength ||
                    std::memcmp(entry + entryLength - nameLength, names[i], nameLength) != 0 ||
                    entry[entryLength - nameLength - 1] != '_')
                    continue;
                struct stat status {};
                if (fstatat(dir, entry, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(status.st_mode) &&
                    status.st_uid == user)
                    unlinkat(dir, entry, 0);
                break;
            }
        }
    }
    close(dir);
}

bool exitedWithoutReaping(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid == pid;
}

}  // namespace

std::string OfficeProcess::launch() {
    end();
    char dirTemplate[] = "/tmp/lumvex-office-XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return "无法建立办公软件的临时配置文件夹";
    profileDir_ = dirTemplate;
    std::error_code ec;
    std::filesystem::create_directory(profileDir_ + "/tmp", ec);
    pipeName_ = "lumvex_office_" + std::to_string(getpid()) + "_" +
                std::to_string(instanceCounter.fetch_add(1)) + "_" +
                profileDir_.substr(profileDir_.size() - 6);
    pipeNames_ = pipeNamesOf(pipeName_, profileDir_);

    std::vector<std::string> args = {
        kSoffice,
        "--headless",
        "--invisible",
        "--nologo",
        "--norestore",
        "--nodefault",
        "--nolockcheck",
        "--nofirststartwizard",
        "--accept=pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext",
        "-env:UserInstallation=file://" + profileDir_ + "/profile",
    };
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("LANG=", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0 ||
            entry.rfind("LANGUAGE=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    // A UTF-8 locale: saving to a Chinese file name fails otherwise.
    env.push_back("LANG=C.UTF-8");
    env.push_back("LC_ALL=C.UTF-8");
    env.push_back("TMPDIR=" + profileDir_ + "/tmp");

    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);  // its own process group, ended as a whole
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = profileDir_ + "/soffice.log";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, kSoffice, &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        std::filesystem::remove_all(profileDir_, ec);
        profileDir_.clear();
        pipeNames_.clear();
        return "无法启动办公软件（" + std::string(kSoffice) + "）";
    }
    pid_ = pid;
    startWatcher();
    return "";
}

void OfficeProcess::startWatcher() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;  // no watcher: the office still ends with quit()
    pid_t office = pid_;
    // Made before the fork: the watcher may not allocate.
    std::string rm = "/bin/rm";
    std::string rmArgs[] = {"rm", "-rf", "--", profileDir_};
    char* rmArgv[] = {rmArgs[0].data(), rmArgs[1].data(), rmArgs[2].data(), rmArgs[3].data(), nullptr};
    char* noEnv[] = {nullptr};
    // The names of the pipes whose socket files a killed office leaves behind.
    std::vector<const char*> pipes;
    for (const std::string& name : pipeNames_) pipes.push_back(name.c_str());
    pid_t watcher = fork();
    if (watcher == 0) {
        // Only async-signal-safe calls from here: this is a copy of a process with threads.
        setpgid(0, 0);  // out of the terminal's group, so Ctrl+C ends the program, not us
        int readEnd = fds[0];
        if (readEnd > 3) syscall(SYS_close_range, 3u, static_cast<unsigned>(readEnd - 1), 0u);
        syscall(SYS_close_range, static_cast<unsigned>(readEnd + 1), ~0u, 0u);
        char byte;
        while (read(readEnd, &byte, 1) != 0) {
            if (errno != EINTR && errno != EAGAIN) break;
        }
        killpg(office, SIGKILL);
        // Then the profile folder goes, once the killed processes have let go of it.
        struct timespec pause = {0, 300 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        removePipeSockets(pipes.data(), pipes.size());
        execve(rm.c_str(), rmArgv, noEnv);
        _exit(0);
    }
    close(fds[0]);
    if (watcher < 0) {
        close(fds[1]);
        return;
    }
    watcher_ = watcher;
    watcherPipe_ = fds[1];
}

void OfficeProcess::endWatcher() {
    // The watcher goes first, so it never signals a group whose id was reused.
    if (watcher_ > 0) {
        kill(watcher_, SIGKILL);
        int status = 0;
        while (waitpid(watcher_, &status, 0) < 0 && errno == EINTR) {
        }
        watcher_ = -1;
    }
    if (watcherPipe_ >= 0) {
        close(watcherPipe_);
        watcherPipe_ = -1;
    }
}

std::string OfficeProcess::connectionUrl() const {
    return "uno:pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext";
}

bool OfficeProcess::alive() const { return pid_ > 0 && !exitedWithoutReaping(pid_); }

bool OfficeProcess::waitForExit(double seconds) const {
    if (pid_ <= 0) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exitedWithoutReaping(pid_)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void OfficeProcess::end() {
    endWatcher();
    if (pid_ > 0) {
        // The group id stays ours while the leader is not reaped, so no stranger is hit.
        if (!waitForExit(0)) {
            killpg(pid_, SIGTERM);
            if (!waitForExit(3)) killpg(pid_, SIGKILL);
        }
        killpg(pid_, SIGKILL);  // whatever the leader left behind
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    // An office that did not end by itself leaves its pipes' socket files behind.
    std::vector<const char*> pipes;
    for (const std::string& name : pipeNames_) pipes.push_back(name.c_str());
    removePipeSockets(pipes.data(), pipes.size());
    pipeNames_.clear();
    pipeName_.clear();
    if (!profileDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(profileDir_, ec);
        profileDir_.clear();
    }
}

std::string OfficeStartTurn::take(double seconds, const std::function<void()>& meanwhile) {
    release();
    // One lock file per user, held with flock (the kernel gives the turn back when its holder
    // ends) and removed by the holder that gives it back, so none stays behind in /tmp. A waiter
    // that gets the lock of a file removed meanwhile takes the one at the name now.
    const std::string path = "/tmp/lumvex-office-start-" + std::to_string(getuid()) + ".lock";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Not a file of this user's own: the start goes on without a turn.
        if (fd < 0) return "";
        struct stat held {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != getuid()) {
            close(fd);
            return "";
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!common::fs::lockWithin(fd, static_cast<int>(std::max<int64_t>(left.count(), 0)), meanwhile)) {
            const bool waitedOut = errno == EWOULDBLOCK;
            close(fd);
            if (!waitedOut) return "";
            return "办公软件启动超时：本机的其他程序启动办公软件已占用" +
                   std::to_string(static_cast<long>(seconds)) + "秒，请稍后再试";
        }
        struct stat named {};
        if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            fd_ = fd;
            path_ = path;
            return "";
        }
        close(fd);  // the file of a holder that gave the turn back meanwhile: the one at the name now
    }
}

void OfficeStartTurn::release() {
    if (fd_ < 0) return;
    unlink(path_.c_str());  // still ours: removed before the lock is given back
    close(fd_);
    fd_ = -1;
}

}  // namespace platform::office
