// Tests: the probe program (office_orphan_probe), which starts an office and waits to be killed, its
// office as the probe names it, and what that office has in /tmp.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "platform/testing/process_group.h"
#include "platform/testing/test_children.h"

namespace platform::testing {

// Starts the probe `program` (with an argument or none) and reads its first line; its process id.
// `inChild` runs in the forked child first, its standard output already the pipe read here. The probe
// is killed when the test's thread ends (endWithTheTest), its office with it.
inline pid_t startProbe(const std::string& program, const char* argument, std::string& line,
                        const std::function<void()>& inChild = nullptr) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t test = getpid();
    pid_t probe = fork();
    if (probe == 0) {
        dup2(out[1], 1);
        close(out[0]);
        if (inChild) inChild();
        endWithTheTest(test);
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

// How long a probe's office may take to start before the test says it did not: far past a start on a
// busy machine (twelve at once beside 24 busy loops and 3 offices started over and over: 17-24 s), so
// that a share of three such tests ends within half of ctest's limit, in words, even when one fails.
inline constexpr std::chrono::seconds kProbeStartBound{90};

// Waits until the file exists, while the probe lives and its office group has a live member, for
// kProbeStartBound at most; true when it does.
inline bool waitWhileStarting(const std::string& path, pid_t probe, pid_t group) {
    bool gone = false;
    const bool made = waitUntil(
        [&] {
            if (present(path)) return true;
            gone = waitpid(probe, nullptr, WNOHANG) != 0 || groupState(group).live.empty();
            return gone;
        },
        kProbeStartBound);
    return made && !gone;
}

}  // namespace platform::testing
