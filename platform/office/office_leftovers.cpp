// The sockets, profile folder and owner record of a private office in /tmp.
#include "platform/office/office_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform::office {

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
                if (nameLength == 0 || entryLength < kPrefixLength + nameLength ||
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
        } else if (key == "pipe" && !value.empty() && value.find('/') == std::string::npos) {
            read.pipes.push_back(value);
        } else {
            return false;
        }
    }
    return false;  // cut before its end
}

OfficeOwner thisProgram() {
    OfficeOwner owner;
    owner.user = geteuid();
    owner.program = getpid();
    owner.programStart = processStart(owner.program);
    owner.boot = bootId();
    return owner;
}

bool ownerAlive(const OfficeOwner& owner) {
    if (owner.boot != bootId()) return false;
    const unsigned long long start = processStart(owner.program);
    return start != 0 && start == owner.programStart;
}

std::vector<pid_t> officeProcesses(const std::string& profile, pid_t group) {
    std::vector<pid_t> found;
    if (profile.empty()) return found;
    const std::string mark = "file://" + profile + "/profile";
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    const uid_t user = geteuid();
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0 || status.st_uid != user) continue;
        const std::string stat = readSmallFile(folder + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 > stat.size()) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        long parent = 0, pgrp = 0;
        fields >> state >> parent >> pgrp;
        if (!fields || state == 'Z' || state == 'X' || (group > 0 && pgrp != group)) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid != getpid() && readSmallFile(folder + "/cmdline").find(mark) != std::string::npos)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

}  // namespace platform::office
