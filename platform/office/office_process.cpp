// Starts and ends the private soffice process group with its own profile folder.
#include "platform/office/office_process.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <rtl/digest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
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
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "common/fs.h"
#include "platform/office/office.h"
#include "platform/office/office_leftovers.h"
#include "platform/office/office_profile.h"
#include "platform/office/office_uno.h"
#include "platform/office/window_events.h"
#include "platform/program_ending.h"

extern char** environ;

namespace platform::office {

namespace {

const char* const kSoffice = kOfficeStartScript;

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

// The keeper's name, as its program is called and as the process shows in the process list: not the
// program's, so that a kill of the program by its name does not reach its keeper.
constexpr const char* kKeeperName = "office-keeper";

// How long the end waits for a killed office to die before it leaves it to be reaped later.
constexpr double kReapSeconds = 2;

// A file of the run directory, beside this layer's shared object; empty when it is not there (or, with
// `program`, cannot be run).
std::string besideTheLayer(const char* name, bool program) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&besideTheLayer), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::error_code ec;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return std::string();
    const std::string path = (library.parent_path() / name).string();
    return access(path.c_str(), program ? X_OK : R_OK) == 0 ? path : std::string();
}

// The keeper program beside this layer; empty when it is not there.
std::string keeperProgram() {
    static const std::string path = besideTheLayer(kKeeperName, true);
    return path;
}

// The library the office is started with, beside this layer, that makes it put its pipes' sockets into
// its own profile folder (office_sockets.cpp); empty when it is not there.
constexpr const char* kSocketsLibrary = "liblumvex_office_sockets.so";
std::string socketsLibrary() {
    static const std::string path = besideTheLayer(kSocketsLibrary, false);
    return path;
}

// Writes the record of this program into a new office's profile folder, whole or not at all: the
// next start of a program of this user removes what the office left once this program is gone.
void writeOwnerRecord(const std::string& profile, const std::vector<std::string>& pipes) {
    OfficeOwner owner = thisProgram();
    owner.pipes = pipes;
    const std::string text = ownerRecordText(owner);
    const std::string path = profile + "/" + kOwnerRecordName, part = path + ".part";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!whole || rename(part.c_str(), path.c_str()) != 0) unlink(part.c_str());
}

// The fields of a process's /proc stat after its name (its state first); empty when it is gone.
std::string statFields(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (pid <= 0 || !std::getline(in, stat)) return {};
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return {};
    return stat.substr(close + 2);
}

bool exitedWithoutReaping(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid == pid;
}

// Starts the office's program in a process group of its own, its input /dev/null and its output into
// `log`, with the default handling of every signal, none blocked, under the program's own umask (the
// office also writes the machine's shared caches, which stay readable to all; its sockets are private
// by the folder they are in). Its process id, or -1 when it could not be run.
pid_t spawnOffice(const char* program, char* const* argv, char* const* envp, const char* log) {
    int told[2];
    if (pipe2(told, O_CLOEXEC) != 0) return -1;
    // No handler of this process runs in the copy before it runs the office.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here: this is a copy of a process with threads.
        close(told[0]);
        setpgid(0, 0);  // its own process group, ended as a whole
        for (int signal = 1; signal < NSIG; ++signal) {
            // This process's handlers never run in the copy; of the signals it ignores, the office
            // takes back those it must end by (and a broken pipe, as any program).
            struct sigaction action {};
            if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_DFL) continue;
            if (action.sa_handler == SIG_IGN && signal != SIGPIPE && signal != SIGTERM && signal != SIGINT)
                continue;
            action = {};
            action.sa_handler = SIG_DFL;
            sigaction(signal, &action, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (in >= 0 && out >= 0 && dup2(in, 0) == 0 && dup2(out, 1) == 1 && dup2(out, 2) == 2) {
            if (in > 2) close(in);
            if (out > 2) close(out);
            execve(program, argv, envp);
        }
        const int error = errno;
        while (write(told[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(told[1]);
    if (pid < 0) {
        close(told[0]);
        return -1;
    }
    // The copy says why when it could not run the office; its end of the pipe closes once it does.
    int error = 0;
    ssize_t got;
    while ((got = read(told[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(told[0]);
    if (got > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
}

}  // namespace

std::string temporaryFolderFailure() {
    // The room an office's profile and its temporary files take while it starts.
    constexpr off_t kStartRoom = 32 << 20;
    const int fd = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        error = posix_fallocate(fd, 0, kStartRoom);
        close(fd);
    }
    if (error == ENOSPC || error == EDQUOT) return "临时文件夹/tmp所在的磁盘已满";
    if (error == EROFS || error == EACCES || error == EPERM) return "临时文件夹/tmp不能写入";
    return {};
}

std::string OfficeProcess::launch() {
    end();  // and reaps what earlier ends left behind
    removeLeftOffices(letWindowsAnswer);
    // The user closed the program while the windows answered: no office is started any more.
    if (platform::programEnding()) return kStartEndedByClose;
    char dirTemplate[] = "/tmp/lumvex-office-XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) {
        const std::string cause = temporaryFolderFailure();
        return "无法建立办公软件的临时配置文件夹" + (cause.empty() ? std::string() : "：" + cause);
    }
    profileDir_ = dirTemplate;
    std::error_code ec;
    std::filesystem::create_directory(profileDir_ + "/tmp", ec);
    writeProfileSettings(profileDir_ + "/profile");
    pipeName_ = "lumvex_office_" + std::to_string(getpid()) + "_" +
                std::to_string(instanceCounter.fetch_add(1)) + "_" +
                profileDir_.substr(profileDir_.size() - 6);
    pipeNames_ = pipeNamesOf(pipeName_, profileDir_);
    writeOwnerRecord(profileDir_, pipeNames_);
    // The names are new: a socket there already is another program's, which would take the office's
    // connection (its name is for everyone to read) or hold its start. No office is started then.
    if (pipeOwner() != PipeOwner::None) {
        removeProfileFolder(profileDir_.c_str());
        profileDir_.clear();
        pipeNames_.clear();
        return kPipeTakenText;
    }

    // The library is named to the office by a link in the profile folder: a name without the spaces
    // or colons a run directory's path may hold, which the loader would take as separators; the
    // library itself is mapped from the run directory.
    const std::string sockets = profileDir_ + "/sockets.so";
    const std::string library = socketsLibrary();
    if (library.empty() || symlink(library.c_str(), sockets.c_str()) != 0) {
        removeProfileFolder(profileDir_.c_str());
        profileDir_.clear();
        pipeNames_.clear();
        if (library.empty())
            return std::string("办公软件启动失败：本程序的文件不完整(缺少") + kSocketsLibrary +
                   ")，请重新安装本程序";
        const std::string cause = temporaryFolderFailure();
        return "无法建立办公软件的临时配置文件夹" + (cause.empty() ? std::string() : "：" + cause);
    }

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
    std::string preload = sockets;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("LANG=", 0) == 0 || entry.rfind("LC_", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0 ||
            entry.rfind("LANGUAGE=", 0) == 0 || entry.rfind("OSL_SOCKET_PATH=", 0) == 0)
            continue;
        if (entry.rfind("LD_PRELOAD=", 0) == 0) {
            if (entry.size() > 11) preload += ":" + entry.substr(11);
            continue;
        }
        env.push_back(entry);
    }
    // A UTF-8 locale: saving to a Chinese file name fails otherwise.
    env.push_back("LANG=C.UTF-8");
    env.push_back("LC_ALL=C.UTF-8");
    env.push_back("TMPDIR=" + profileDir_ + "/tmp");
    // Its pipes' sockets in its own profile folder, which only this user can enter (mkdtemp makes it
    // so, whatever the umask): nobody else reaches them, whatever modes the umask gives them.
    env.push_back("OSL_SOCKET_PATH=" + profileDir_);
    env.push_back("LD_PRELOAD=" + preload);

    // Test seam: LUMVEX_OFFICE_START_WRAPPER names a program started in the office's place, with the
    // office's program and arguments after it, so that a test can make a start slow, stop it or end
    // it. Read only here; unset in the program's use.
    std::string program = kSoffice;
    if (const char* wrapper = std::getenv("LUMVEX_OFFICE_START_WRAPPER");
        wrapper != nullptr && *wrapper != '\0') {
        program = wrapper;
        args.insert(args.begin(), program);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string log = profileDir_ + "/soffice.log";
    const pid_t pid = spawnOffice(program.c_str(), argv.data(), envp.data(), log.c_str());
    if (pid < 0) {
        removeProfileFolder(profileDir_.c_str());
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
    std::string pipes;
    for (const std::string& name : pipeNames_) pipes += (pipes.empty() ? "" : " ") + name;
    if (const std::string keeper = keeperProgram(); !keeper.empty()) {
        // The keeper in a session of its own; only the read end of the pipe passes to it, as fd 3.
        std::vector<std::string> env = {"LUMVEX_OFFICE_GROUP=" + std::to_string(pid_),
                                        "LUMVEX_OFFICE_PROFILE=" + profileDir_,
                                        "LUMVEX_OFFICE_PIPES=" + pipes};
        std::string name = kKeeperName;
        char* argv[] = {name.data(), nullptr};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 3);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t keeperPid = -1;
        const int rc = posix_spawn(&keeperPid, keeper.c_str(), &actions, &attr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc == 0) {
            close(fds[0]);
            watcher_ = keeperPid;
            watcherPipe_ = fds[1];
            return;
        }
    }
    // No keeper program beside the layer: a copy of this process keeps the office, under the
    // keeper's name and in a session of its own, as the keeper does.
    const pid_t office = pid_;
    // Made before the fork: the watcher may not allocate.
    const std::string profile = profileDir_;
    // The names of the pipes whose socket files a killed office leaves behind.
    std::vector<const char*> pipePointers;
    for (const std::string& name : pipeNames_) pipePointers.push_back(name.c_str());
    pid_t watcher = fork();
    if (watcher == 0) {
        // Only async-signal-safe calls from here: this is a copy of a process with threads.
        setsid();  // out of the terminal's group and session, so their end does not end us
        prctl(PR_SET_NAME, kKeeperName, 0, 0, 0);
        int readEnd = fds[0];
        if (readEnd > 3) syscall(SYS_close_range, 3u, static_cast<unsigned>(readEnd - 1), 0u);
        syscall(SYS_close_range, static_cast<unsigned>(readEnd + 1), ~0u, 0u);
        if (keepOffice(readEnd, office, profile.c_str(), pipePointers.data(), pipePointers.size()))
            removeProfileFolder(profile.c_str());  // the profile folder goes last, its record last of all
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

void OfficeProcess::tellWatcher() {
    if (watcherPipe_ < 0) return;
    const char byte = 1;
    while (write(watcherPipe_, &byte, 1) < 0 && errno == EINTR) {
    }
}

void OfficeProcess::endWatcher() {
    if (watcher_ > 0) {
        ::kill(watcher_, SIGKILL);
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

bool OfficeProcess::alive() const { return pid_ > 0 && !exitedWithoutReaping(pid_); }

namespace {

// The process group of a process as this process's namespace sees it; -1 when it is gone or unseen.
pid_t groupOf(pid_t pid) {
    std::istringstream fields(statFields(pid));
    char state = 0;
    long parent = 0, group = -1;
    fields >> state >> parent >> group;
    return fields ? static_cast<pid_t>(group) : -1;
}

}  // namespace

namespace {

// The names the office may give a pipe's socket in `folder`: with its user's id when the user has a
// passwd entry ("OSL_PIPE_<uid>_<name>"), without it otherwise ("OSL_PIPE_<name>").
std::vector<std::string> socketFiles(const std::string& folder, const std::string& name) {
    return {folder + "/OSL_PIPE_" + std::to_string(geteuid()) + "_" + name, folder + "/OSL_PIPE_" + name};
}

// What is at a socket file: nothing, a socket of this user's, or anything else.
enum class SocketFile { None, Own, Other };
SocketFile socketFile(const std::string& file) {
    struct stat status {};
    if (lstat(file.c_str(), &status) != 0) return SocketFile::None;
    return S_ISSOCK(status.st_mode) && status.st_uid == geteuid() ? SocketFile::Own : SocketFile::Other;
}

// A connection to the socket `file` whose peer is a process of the process group `group` of this
// user: its descriptor; -1 while nothing accepts there, -2 when the peer is another.
int connectToGroup(const std::string& file, pid_t group) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (file.size() >= sizeof address.sun_path) return -2;
    std::memcpy(address.sun_path, file.c_str(), file.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);  // not listening yet
        return -1;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    // A peer in another pid namespace shows as 0: it is no process of ours.
    if (!known || peer.uid != geteuid() || group <= 0 || peer.pid <= 0 || groupOf(peer.pid) != group) {
        close(fd);
        return -2;
    }
    return fd;
}

}  // namespace

OfficeProcess::PipeOwner OfficeProcess::pipeOwner() const {
    // Where an office makes its sockets without a folder of its own, and where its launcher looks for
    // a running office: anything there at the instance's new names is another's.
    for (const std::string& name : pipeNames_)
        for (const std::string& file : socketFiles("/tmp", name))
            if (socketFile(file) != SocketFile::None) return PipeOwner::Other;
    if (pipeNames_.empty() || profileDir_.empty()) return PipeOwner::None;
    // In its own folder: the pipe it accepts UNO on, answered by a process of its group. (Its own
    // single-instance pipe there is the office's business.)
    for (const std::string& file : socketFiles(profileDir_, pipeNames_.front())) {
        switch (socketFile(file)) {
            case SocketFile::None:
                continue;
            case SocketFile::Other:
                return PipeOwner::Other;
            case SocketFile::Own:
                break;
        }
        const int fd = connectToGroup(file, pid_);
        if (fd == -2) return PipeOwner::Other;
        if (fd >= 0) {
            close(fd);
            return PipeOwner::Office;
        }
    }
    return PipeOwner::None;
}

int OfficeProcess::openConnection() const {
    if (pipeNames_.empty() || profileDir_.empty()) return -1;
    for (const std::string& file : socketFiles(profileDir_, pipeNames_.front())) {
        if (socketFile(file) != SocketFile::Own) continue;
        if (const int fd = connectToGroup(file, pid_); fd >= 0) return fd;
    }
    return -1;
}

bool OfficeProcess::waitForExit(double seconds, const std::function<void()>& meanwhile) const {
    if (pid_ <= 0) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exitedWithoutReaping(pid_)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (meanwhile) meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

OfficeProcess::Activity OfficeProcess::activity() const {
    Activity now;
    now.stopped = true;
    if (pid_ <= 0) return now;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return now;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;  // gone meanwhile
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 > stat.size()) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        long long parent = 0, group = 0, skip = 0, user = 0, system = 0, childUser = 0, childSystem = 0;
        fields >> state >> parent >> group;
        if (!fields || group != pid_) continue;
        for (int i = 0; i < 8; ++i) fields >> skip;  // session .. cmajflt
        fields >> user >> system >> childUser >> childSystem;
        if (!fields) continue;
        now.ticks += user + system + childUser + childSystem;
        if (state != 'Z' && state != 'X' && state != 'T' && state != 't') now.stopped = false;
    }
    closedir(proc);
    return now;
}

namespace {

// Test seam: a file named by LUMVEX_OFFICE_END_GATE holds the end of an office (once it was asked
// to end, before it is killed) until the file exists, so that a test sees what the windows do
// while an office ends. Read only here; unset in the program's use.
bool endHeldBack() {
    const char* gate = std::getenv("LUMVEX_OFFICE_END_GATE");
    return gate != nullptr && *gate != '\0' && !std::filesystem::exists(gate);
}

// Test seam: LUMVEX_OFFICE_END_STOP names a step of an office's end (1 to 6) at which the process
// stops itself, so that a test can kill it there. Read only here; unset in the program's use.
void endStep(int step) {
    const char* at = std::getenv("LUMVEX_OFFICE_END_STOP");
    if (at != nullptr && std::atoi(at) == step) raise(SIGSTOP);
}

}  // namespace

void OfficeProcess::kill() {
    // The group id stays ours while the leader is not reaped.
    if (pid_ <= 0) return;
    killpg(pid_, SIGKILL);
    killpg(pid_, SIGCONT);
    killed_ = true;
}

void OfficeProcess::end(const std::function<void()>& meanwhile) {
    // The watcher stays until the office's group is killed and its files are removed, and is told
    // each of these as it is done: this process killed at any moment of the end leaves no office
    // running, and the watcher never signals a group whose id may have been reused.
    const bool ending = pid_ > 0;
    if (ending) {
        // The group id stays ours while the leader is not reaped, so no stranger is hit.
        endStep(1);
        // Asked to end first, unless the user closed the program: then it is ended at once.
        if (!killed_ && !platform::programEnding() && !waitForExit(0)) {
            killpg(pid_, SIGTERM);
            killpg(pid_, SIGCONT);  // a stopped office takes its end too
            endStep(2);
            while (endHeldBack() && !waitForExit(0.1, meanwhile)) {
            }
            if (!waitForExit(3, meanwhile)) killpg(pid_, SIGKILL);
        }
        killpg(pid_, SIGKILL);  // whatever the leader left behind
        killpg(pid_, SIGCONT);
        endStep(3);
        if (waitForExit(kReapSeconds, meanwhile)) {
            tellWatcher();  // the group is killed: the watcher no longer signals it
            endStep(4);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            endStep(5);
        } else {
            // It cannot die yet: left to be reaped later, its keeper watching on in case this
            // process ends first.
            leftBehind_.push_back({pid_, watcher_, watcherPipe_});
            watcher_ = -1;
            watcherPipe_ = -1;
        }
        pid_ = -1;
        killed_ = false;
    }
    // An office that did not end by itself leaves its pipes' socket files behind.
    std::vector<const char*> pipes;
    for (const std::string& name : pipeNames_) pipes.push_back(name.c_str());
    removePipeSockets(pipes.data(), pipes.size());
    pipeNames_.clear();
    pipeName_.clear();
    if (!profileDir_.empty()) {
        removeProfileFolder(profileDir_.c_str());
        profileDir_.clear();
    }
    if (ending) endStep(6);
    tellWatcher();  // nothing is left for it to do
    endWatcher();
    reapLeftBehind();
}

void OfficeProcess::reapLeftBehind() {
    for (auto it = leftBehind_.begin(); it != leftBehind_.end();) {
        if (!exitedWithoutReaping(it->pid)) {
            ++it;
            continue;
        }
        int status = 0;
        while (waitpid(it->pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Its files went when it was left; the keeper has nothing more to do.
        const char bytes[2] = {1, 1};
        if (it->watcherPipe >= 0) {
            while (write(it->watcherPipe, bytes, sizeof bytes) < 0 && errno == EINTR) {
            }
            close(it->watcherPipe);
        }
        if (it->watcher > 0) {
            ::kill(it->watcher, SIGKILL);
            while (waitpid(it->watcher, &status, 0) < 0 && errno == EINTR) {
            }
        }
        it = leftBehind_.erase(it);
    }
}

StartProgress::Verdict StartProgress::look(double now, bool alive, const OfficeProcess::Activity& activity) {
    if (!alive) return Verdict::Died;
    if (ticks_ < 0 || activity.ticks > ticks_) {
        since_ = now;
        ticks_ = activity.ticks;
    } else {
        ticks_ = activity.ticks;  // a process of the group went away with its time
    }
    if (now - since_ < kStallSeconds) return Verdict::Working;
    return activity.stopped ? Verdict::Stopped : Verdict::Stalled;
}

void StartProgress::heldBack(double now) { since_ = now; }

std::string StartProgress::failureText(Verdict verdict, bool starting) {
    switch (verdict) {
        case Verdict::Died:
            return starting ? "办公软件启动失败：办公软件在启动过程中退出了" : "办公软件意外退出";
        case Verdict::Stopped:
        case Verdict::Stalled:
            // Whatever held it (stopped, or busy without an answer), the user only sees it not answer.
            return starting
                       ? "办公软件启动失败：办公软件停止了响应，已被结束；再次执行这个命令会重新启动办公软件"
                       : "办公软件停止了响应，已被结束；再次执行这个命令会重新启动办公软件";
        case Verdict::Working:
            break;
    }
    return {};
}

namespace {

// The queue of office starts of this user: one ticket file per start, named by when it came (the
// boot clock in nanoseconds, zero-padded, so names sort by it) and its process, holding the
// process's id and locked by it for as long as it lives (the kernel lets go of a dead one's lock).
std::string turnFolder() { return "/tmp/lumvex-office-start-" + std::to_string(getuid()); }

std::string newTicketName() {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    const unsigned long long ns = static_cast<unsigned long long>(t.tv_sec) * 1000000000ull +
                                  static_cast<unsigned long long>(t.tv_nsec);
    char name[64];
    std::snprintf(name, sizeof name, "%020llu-%d", ns, static_cast<int>(getpid()));
    return name;
}

bool isTicketName(const char* name) {
    size_t digits = 0;
    while (name[digits] >= '0' && name[digits] <= '9') ++digits;
    return digits == 20 && name[20] == '-' && name[21] >= '0' && name[21] <= '9';
}

bool processStopped(long pid) {
    const std::string fields = statFields(pid);
    return !fields.empty() && (fields[0] == 'T' || fields[0] == 't');
}

// Whether a start came before ours (`own`) and still goes on: its program alive and not stopped.
// The tickets of programs that are gone are removed on the way (their lock free: no one holds it).
bool startBefore(int folder, const std::string& own) {
    const int listing = dup(folder);
    if (listing < 0) return false;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return false;
    }
    rewinddir(dir);
    bool before = false;
    while (dirent* entry = readdir(dir)) {
        if (!isTicketName(entry->d_name) || own == entry->d_name) continue;
        const int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != getuid()) {
            close(fd);
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Its program is gone: the ticket goes, if the name still holds the file we locked.
            struct stat named {};
            if (fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_dev == held.st_dev && named.st_ino == held.st_ino)
                unlinkat(folder, entry->d_name, 0);
            close(fd);
            continue;
        }
        if (std::string(entry->d_name) < own) {
            char text[32] = {};
            const ssize_t n = pread(fd, text, sizeof text - 1, 0);
            const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
            if (!processStopped(pid)) before = true;
        }
        close(fd);
    }
    closedir(dir);
    return before;
}

}  // namespace

void OfficeStartTurn::take(const std::function<void()>& meanwhile,
                           const std::function<void(const std::string&)>& note) {
    release();
    const std::string path = turnFolder();
    // The ticket is made unnamed, locked and filled, then linked into the queue: no one ever sees it
    // unlocked. A folder removed meanwhile by the last one out is made anew.
    for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return;
        const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) return;
        struct stat status {};
        if (fstat(folder, &status) != 0 || status.st_uid != getuid() || (status.st_mode & 077) != 0) {
            close(folder);  // not this user's own queue: the start goes on without a turn
            return;
        }
        const int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            close(folder);
            if (errno == ENOENT) continue;
            return;
        }
        const std::string pid = std::to_string(getpid()) + "\n";
        const std::string name = newTicketName();
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()) ||
            linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            const bool removed = errno == ENOENT;
            close(fd);
            close(folder);
            if (removed) continue;
            return;
        }
        folder_ = folder;
        fd_ = fd;
        name_ = name;
    }
    if (fd_ < 0) return;
    // Given up at once when the user closes the program (no office is started then).
    bool said = false;
    waitFor(Wait{.done = pollEvery([&] {
                     if (!startBefore(folder_, name_)) return true;
                     if (!said && note) note(kWaitingNote);
                     said = true;
                     return false;
                 }),
                 .meanwhile = meanwhile,
                 .boundSeconds = kWaitSeconds});
    if (said && note) note("");
}

void OfficeStartTurn::release() {
    if (fd_ >= 0) {
        struct stat held {
        }, named{};
        if (fstat(fd_, &held) == 0 && fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            unlinkat(folder_, name_.c_str(), 0);  // still ours: removed before the lock is given back
        close(fd_);
        fd_ = -1;
        name_.clear();
    }
    if (folder_ >= 0) {
        close(folder_);
        folder_ = -1;
        rmdir(turnFolder().c_str());  // the last one out takes the queue's folder (only when empty)
    }
}

void OfficeStartTurn::removeGoneTickets() {
    const std::string turns = turnFolder();
    const int folder = open(turns.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    struct stat status {};
    if (fstat(folder, &status) == 0 && status.st_uid == getuid() && (status.st_mode & 077) == 0) {
        startBefore(folder, "");
        rmdir(turns.c_str());
    }
    close(folder);
}

}  // namespace platform::office
