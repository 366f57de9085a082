// Starts and ends the private soffice process group with its own profile folder.
#include "platform/office/office_process.h"

#include <fcntl.h>
#include <rtl/digest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace platform::office {

namespace {

const char* const kSoffice = "/usr/lib/libreoffice/program/soffice";

std::atomic<int> instanceCounter{0};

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
    if (!pipeName_.empty()) {
        // An office that did not end by itself leaves its pipe's socket file behind.
        std::error_code ec;
        std::string prefix = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_";
        std::filesystem::remove(prefix + pipeName_, ec);
        // The instance's own pipe is named after the MD5 of its profile URL in UTF-16.
        std::u16string url;
        for (char c : "file://" + profileDir_ + "/profile") url.push_back(static_cast<unsigned char>(c));
        sal_uInt8 digest[RTL_DIGEST_LENGTH_MD5];
        if (rtl_digest_MD5(url.data(), static_cast<sal_uInt32>(url.size() * 2), digest, sizeof digest) ==
            rtl_Digest_E_None) {
            std::string hash;
            char hex[4];
            for (sal_uInt8 b : digest) {
                std::snprintf(hex, sizeof hex, "%x", b);
                hash += hex;
            }
            std::filesystem::remove(prefix + "SingleOfficeIPC_" + hash, ec);
        }
        pipeName_.clear();
    }
    if (!profileDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(profileDir_, ec);
        profileDir_.clear();
    }
}

}  // namespace platform::office
