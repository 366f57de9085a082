// Tests: the probe program (office_orphan_probe), which starts an office and waits to be killed, its
// office as the probe names it, and what that office has in /tmp.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>

#include "platform/testing/process_group.h"

namespace platform::testing {

// Starts the probe `program` (with an argument or none) and reads its first line; its process id.
// `inChild` runs in the forked child first, its standard output already the pipe read here.
inline pid_t startProbe(const std::string& program, const char* argument, std::string& line,
                        const std::function<void()>& inChild = nullptr) {
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t probe = fork();
    if (probe == 0) {
        dup2(out[1], 1);
        close(out[0]);
        if (inChild) inChild();
        execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char c;
    while (probe > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    return probe;
}

// The probe's office as its first line gives it: its process group, profile folder and pipe names.
struct ProbeOffice {
    pid_t group = 0;
    std::string profile, acceptName, ownName;
};
inline ProbeOffice probeOffice(const std::string& line) {
    ProbeOffice office;
    std::istringstream fields(line);
    fields >> office.group >> office.profile >> office.acceptName >> office.ownName;
    return office;
}

// Whether the path names anything (a link, a socket, a folder), not followed.
inline bool present(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// The socket file the office makes in `folder` for a pipe: its user's id goes into the name only
// when the user has a passwd entry.
inline std::string pipeSocket(const std::string& folder, const std::string& pipeName) {
    const std::string user = getpwuid(geteuid()) != nullptr ? std::to_string(geteuid()) + "_" : "";
    return folder + "/OSL_PIPE_" + user + pipeName;
}

// Waits until the file exists, while the probe lives and its office group has a live member; true
// when it does. Bounded by the office's progress, not by the clock: a cold start on a loaded machine
// is slow but alive.
inline bool waitWhileStarting(const std::string& path, pid_t probe, pid_t group) {
    for (int i = 0; i < 15000; ++i) {
        if (present(path)) return true;
        if (waitpid(probe, nullptr, WNOHANG) != 0 || groupState(group).live.empty()) return false;
        usleep(20000);
    }
    return present(path);
}

}  // namespace platform::testing
