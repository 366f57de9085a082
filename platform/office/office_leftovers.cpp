// The sockets, profile folder and owner record of a private office in /tmp.
#include "platform/office/office_leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform::office {

namespace {

bool namesBefore(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

// Whether `name` is among the sorted `names`.
bool amongSorted(const char* name, const char* const* names, size_t count) {
    size_t low = 0, high = count;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int order = std::strcmp(names[middle], name);
        if (order == 0) return true;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

}  // namespace

void removePipeSockets(const char** names, size_t count) {
    const int dir = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    std::sort(names, names + count, namesBefore);  // in place: no allocation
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
            // The pipe's name follows a "_": the prefix's own, or one after what the office put between.
            for (size_t underscore = kPrefixLength - 1; underscore + 1 < entryLength; ++underscore) {
                if (entry[underscore] != '_' || !amongSorted(entry + underscore + 1, names, count)) continue;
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

namespace {

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A process's start in clock ticks since the boot (the 22nd field of its stat); 0 when it is gone.
unsigned long long processStart(pid_t pid) {
    const std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size()) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
    }
    return 0;
}

std::string bootId() {
    std::string id = readSmallFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

}  // namespace

std::string ownerRecordText(const OfficeOwner& owner) {
    std::string text = "lumvex office owner\n";
    text += "user " + std::to_string(owner.user) + "\n";
    text += "program " + std::to_string(owner.program) + "\n";
    text += "start " + std::to_string(owner.programStart) + "\n";
    text += "boot " + owner.boot + "\n";
    if (!owner.pidNamespace.empty()) text += "namespace " + owner.pidNamespace + "\n";
    for (const std::string& pipe : owner.pipes) text += "pipe " + pipe + "\n";
    return text + "end\n";
}

bool readOwnerRecord(const std::string& text, OfficeOwner& owner) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "lumvex office owner") return false;
    OfficeOwner read;
    bool user = false, program = false, start = false, boot = false;
    while (std::getline(lines, line)) {
        if (line == "end") {
            if (!user || !program || !start || !boot || read.program <= 0 || read.boot.empty()) return false;
            owner = read;
            return true;
        }
        const size_t space = line.find(' ');
        if (space == std::string::npos) return false;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        char* end = nullptr;
        const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
        const bool isNumber = !value.empty() && value[0] >= '0' && value[0] <= '9' && *end == '\0';
        if (key == "user" && isNumber) {
            read.user = static_cast<uid_t>(number);
            user = true;
        } else if (key == "program" && isNumber && number < (1ull << 31)) {
            read.program = static_cast<pid_t>(number);
            program = true;
        } else if (key == "start" && isNumber) {
            read.programStart = number;
            start = true;
        } else if (key == "boot") {
            read.boot = value;
            boot = true;
        } else if (key == "namespace" && !value.empty()) {
            read.pidNamespace = value;
        } else if (key == "pipe" && !value.empty() && value.find('/') == std::string::npos) {
            read.pipes.push_back(value);
        } else {
            return false;
        }
    }
    return false;  // cut before its end
}

std::string pidNamespace() {
    char link[64];
    const ssize_t length = readlink("/proc/self/ns/pid", link, sizeof link);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof link) return {};
    // A /proc of another pid namespace (the one it was mounted in) shows this process under another
    // id, or not at all.
    char self[32];
    const ssize_t selfLength = readlink("/proc/self", self, sizeof self);
    if (selfLength <= 0 || std::string(self, static_cast<size_t>(selfLength)) != std::to_string(getpid()))
        return {};
    return std::string(link, static_cast<size_t>(length));
}

OfficeOwner thisProgram() {
    OfficeOwner owner;
    owner.user = geteuid();
    owner.program = getpid();
    owner.programStart = processStart(owner.program);
    owner.boot = bootId();
    owner.pidNamespace = pidNamespace();
    return owner;
}

bool ownerGone(const OfficeOwner& owner, const OfficeOwner& self) {
    if (self.boot.empty()) return false;
    if (owner.boot != self.boot) return true;  // no program of an earlier boot runs, in any namespace
    if (owner.pidNamespace.empty() || owner.pidNamespace != self.pidNamespace) return false;
    const unsigned long long start = processStart(owner.program);
    return start == 0 || start != owner.programStart;
}

namespace {

// Reads the file `name` in the folder `dir` into `buffer`, at most `size` - 1 bytes, and ends them with
// a 0; how many it read, or -1.
ssize_t readAt(int dir, const char* name, char* buffer, size_t size) {
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    size_t total = 0;
    while (total + 1 < size) {
        const ssize_t got = read(fd, buffer + total, size - 1 - total);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    buffer[total] = '\0';
    return static_cast<ssize_t>(total);
}

bool startsWith(const char* text, size_t length, const char* prefix, size_t prefixLength) {
    return length >= prefixLength && std::memcmp(text, prefix, prefixLength) == 0;
}

// A decimal number at `at`, moved past it and the space after it.
long long readNumber(const char*& at) {
    bool negative = *at == '-';
    if (negative) ++at;
    long long number = 0;
    while (*at >= '0' && *at <= '9') number = number * 10 + (*at++ - '0');
    if (*at == ' ') ++at;
    return negative ? -number : number;
}

// Looks at one process (its folder in /proc open at `process`): whether it is an office's (with
// `anyProgram`, whatever it runs), and then what `seen` says of it, its profile pointing into
// `arguments`.
bool lookAtProcess(int process, pid_t pid, uid_t user, char* arguments, size_t argumentsSize,
                   OfficeProcessSeen& seen, bool anyProgram = false) {
    struct stat status {};
    if (fstat(process, &status) != 0 || status.st_uid != user) return false;
    // What it runs: an office's own program (also one replaced since by an update, " (deleted)"), as
    // the kernel says; never a file it only has open or names.
    char program[256];
    const ssize_t programLength = readlinkat(process, "exe", program, sizeof program);
    if (programLength <= 0) return false;  // a kernel's thread, or gone
    if (!anyProgram && !startsWith(program, static_cast<size_t>(programLength), kOfficeProgramFolder,
                                   sizeof kOfficeProgramFolder - 1))
        return false;
    // Its profile, a whole argument of its own.
    static constexpr char kArgument[] = "-env:UserInstallation=file://";
    static constexpr char kEnd[] = "/profile";
    const ssize_t got = readAt(process, "cmdline", arguments, argumentsSize);
    if (got <= 0) return false;
    const char* profile = nullptr;
    size_t profileLength = 0;
    for (size_t at = 0; at < static_cast<size_t>(got) && profile == nullptr;) {
        const char* argument = arguments + at;
        const size_t length = std::strlen(argument);
        at += length + 1;
        if (startsWith(argument, length, kArgument, sizeof kArgument - 1) &&
            length > sizeof kArgument - 1 + sizeof kEnd - 1 &&
            std::memcmp(argument + length - (sizeof kEnd - 1), kEnd, sizeof kEnd - 1) == 0) {
            profile = argument + sizeof kArgument - 1;
            profileLength = length - (sizeof kArgument - 1) - (sizeof kEnd - 1);
        }
    }
    if (profile == nullptr) return false;
    // Alive (not a zombie), and its group.
    char stat[512];
    if (readAt(process, "stat", stat, sizeof stat) <= 0) return false;
    const char* close = nullptr;
    for (const char* at = stat; *at != '\0'; ++at)
        if (*at == ')') close = at;
    if (close == nullptr || close[1] != ' ' || close[2] == '\0') return false;
    const char* at = close + 2;
    const char state = *at++;
    if (state == 'Z' || state == 'X' || *at++ != ' ') return false;
    readNumber(at);  // its parent
    const long long group = readNumber(at);
    seen.pid = pid;
    seen.group = static_cast<pid_t>(group);
    seen.profile = profile;
    seen.profileLength = profileLength;
    return true;
}

}  // namespace

void visitOfficeProcesses(bool (*visit)(void* context, const OfficeProcessSeen& seen), void* context) {
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return;
    const uid_t user = geteuid();
    const pid_t self = getpid();
    alignas(8) char entries[8192];
    char arguments[16384];  // an office's profile is among its first arguments
    bool going = true;
    while (going) {
        const long got = syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (got <= 0) break;
        for (long at = 0; at < got && going;) {
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* entry = entries + at + 19;
            at += length;
            if (entry[0] < '1' || entry[0] > '9') continue;
            const char* digits = entry;
            const long long pid = readNumber(digits);
            if (*digits != '\0' || pid == self) continue;
            const int process = openat(proc, entry, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (process < 0) continue;  // gone meanwhile
            OfficeProcessSeen seen;
            if (lookAtProcess(process, static_cast<pid_t>(pid), user, arguments, sizeof arguments, seen))
                going = visit(context, seen);
            close(process);
        }
    }
    close(proc);
}

bool officeRunsIn(const char* profile, pid_t group) {
    if (profile == nullptr || *profile == '\0' || group <= 0) return false;
    struct Wanted {
        const char* profile;
        size_t length;
        pid_t group;
        bool found;
    } wanted = {profile, std::strlen(profile), group, false};
    visitOfficeProcesses(
        [](void* context, const OfficeProcessSeen& seen) {
            Wanted& w = *static_cast<Wanted*>(context);
            w.found = seen.group == w.group && seen.profileLength == w.length &&
                      std::memcmp(seen.profile, w.profile, w.length) == 0;
            return !w.found;
        },
        &wanted);
    return wanted.found;
}

namespace {

// Whether the leader of the process group `group` is a process of this user started on the profile
// folder `profile` that runs no office program yet: the shell running the office's start script,
// before the office's program takes its place. Never a reason to signal it, only to look again.
bool startingIn(const char* profile, pid_t group) {
    char path[32] = "/proc/";
    char digits[16];
    int count = 0;
    for (unsigned long value = static_cast<unsigned long>(group); count == 0 || value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    size_t at = 6;
    while (count > 0) path[at++] = digits[--count];
    path[at] = '\0';
    const int process = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (process < 0) return false;
    char arguments[16384];
    OfficeProcessSeen seen;
    const size_t length = std::strlen(profile);
    const bool starting = lookAtProcess(process, group, geteuid(), arguments, sizeof arguments, seen, true) &&
                          seen.group == group && seen.profileLength == length &&
                          std::memcmp(seen.profile, profile, length) == 0;
    close(process);
    return starting;
}

}  // namespace

bool keepOffice(int readEnd, pid_t group, const char* profile, const char** pipes, size_t pipeCount) {
    char byte;
    int told = 0;
    for (;;) {
        const ssize_t got = read(readEnd, &byte, 1);
        if (got == 1 && ++told >= 2) return false;
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    // The group is signalled only while an office of that profile runs in it: its id may have been
    // taken by another process once the office's leader was reaped. While the office is still in its
    // start script (a shell, which runs no office program yet) it is looked at again until its program
    // runs, or the start has ended otherwise (for a minute at most).
    const auto pause = [](long milliseconds) {
        struct timespec left = {0, milliseconds * 1000 * 1000};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    };
    if (told == 0 && profile != nullptr && *profile != '\0') {
        for (int look = 0; look < 600; ++look) {
            if (officeRunsIn(profile, group)) {
                killpg(group, SIGKILL);
                killpg(group, SIGCONT);
                // Killed processes may still write into the profile until they are gone: a busy
                // machine takes a while to end them (ten seconds at most are waited for).
                for (int gone = 0; gone < 100 && officeRunsIn(profile, group); ++gone) pause(100);
                break;
            }
            if (!startingIn(profile, group)) break;
            pause(100);
        }
    }
    // Then the sockets go, and the profile folder, once the killed processes have let go of them.
    pause(300);
    removePipeSockets(pipes, pipeCount);
    return true;
}

namespace {

// How deep a profile folder's removal goes; an office's profile is far shallower.
constexpr int kDeepestFolder = 32;

// Removes what the folder open at `dir` holds, but the entry named `keep` (none when null), folders
// depth first; links are removed, never followed. Between removals `step` (when given) is asked
// whether to go on. False when anything stayed or the removal was stopped.
bool emptyFolder(int dir, const char* keep, int depth, const RemovalStep& step) {
    if (depth > kDeepestFolder) return false;
    alignas(8) char entries[2048];
    // Entries removed while the folder is read may move the rest: it is read again until a reading
    // removes nothing.
    for (bool removedSome = true; removedSome;) {
        removedSome = false;
        bool all = true;
        if (lseek(dir, 0, SEEK_SET) != 0) return false;
        for (;;) {
            const long got = syscall(SYS_getdents64, dir, entries, sizeof entries);
            if (got < 0) return false;
            if (got == 0) break;
            for (long at = 0; at < got;) {
                unsigned short length = 0;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* entry = entries + at + 19;
                at += length;
                if (std::strcmp(entry, ".") == 0 || std::strcmp(entry, "..") == 0) continue;
                if (keep != nullptr && std::strcmp(entry, keep) == 0) continue;
                bool gone = unlinkat(dir, entry, 0) == 0 || errno == ENOENT;
                if (!gone && errno == EISDIR) {
                    const int folder = openat(dir, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (folder >= 0) {
                        const bool emptied = emptyFolder(folder, nullptr, depth + 1, step);
                        close(folder);
                        if (!emptied) return false;
                    }
                    gone = unlinkat(dir, entry, AT_REMOVEDIR) == 0 || errno == ENOENT;
                }
                if (!gone) {
                    all = false;
                    continue;
                }
                removedSome = true;
                if (step.next != nullptr && !step.next(step.context)) return false;
            }
        }
        if (!removedSome) return all;
    }
    return true;
}

}  // namespace

bool removeProfileFolder(const char* path, const RemovalStep& step) {
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return errno == ENOENT;
    // Its owner record goes last: a removal cut short at any moment leaves a folder that the next
    // start still knows by its record, and removes.
    const bool emptied = emptyFolder(folder, kOwnerRecordName, 0, step);
    const bool removed = emptied && (unlinkat(folder, kOwnerRecordName, 0) == 0 || errno == ENOENT) &&
                         (rmdir(path) == 0 || errno == ENOENT);
    close(folder);
    return removed;
}

}  // namespace platform::office
