// Tests: the processes of a process group (an office's) as /proc shows them, and the small files
// read on the way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::testing {

// Waits until `done` holds, looking every `step`, for `bound` at most as the clock counts it (a look
// that reads /proc takes long on a busy machine, so a count of looks bounds nothing); whether it
// holds.
template <typename Done>
bool waitUntil(Done&& done, std::chrono::milliseconds bound,
               std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(step);
    }
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A process id written as the first word of a file (a script's "echo $$ > file"); 0 when none.
inline pid_t readPid(const std::string& file) {
    return static_cast<pid_t>(std::atol(readText(file).c_str()));
}

// The processes whose command line, as /proc shows it, holds `mark` (an office's carries the names of
// its program's pipes). A process that ends while it is looked at is not counted: nothing here throws
// (a /proc file read after its process went fails with ESRCH).
inline std::set<pid_t> processesNaming(const std::string& mark) {
    std::set<pid_t> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator entry("/proc", ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (readText(entry->path().string() + "/cmdline").find(mark) != std::string::npos)
            found.insert(static_cast<pid_t>(std::atol(name.c_str())));
    }
    return found;
}

// The live (not zombie) processes of a process group, and how many of them are stopped.
struct GroupState {
    std::vector<pid_t> live;
    size_t stopped = 0;
    // Every live process stopped (and one lives).
    bool allStopped() const { return !live.empty() && stopped == live.size(); }
    // Its own processes (`own` of them) stopped while another of the group goes on.
    bool hungBusy(size_t own) const { return stopped >= own && live.size() > stopped; }
};
inline GroupState groupState(pid_t group) {
    GroupState state;
    if (group <= 0) return state;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string stat = readText(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size()) continue;
        std::istringstream fields(stat.substr(close + 2));
        char s = 0;
        long parent = 0, pgrp = 0;
        fields >> s >> parent >> pgrp;
        if (pgrp != group || s == 'Z' || s == 'X') continue;
        state.live.push_back(static_cast<pid_t>(std::atol(entry.path().filename().c_str())));
        if (s == 'T' || s == 't') ++state.stopped;
    }
    return state;
}

// The processes whose parent is `parent` and whose name (as /proc shows it) is `name`.
inline std::vector<pid_t> childrenNamed(pid_t parent, const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string stat = readText(entry.path().string() + "/stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
        std::istringstream fields(stat.substr(close + 2));
        char s = 0;
        long ppid = 0;
        fields >> s >> ppid;
        if (ppid == parent && stat.substr(open + 1, close - open - 1) == name)
            found.push_back(std::stoi(entry.path().filename()));
    }
    return found;
}

// The end of an office start script (LUMVEX_OFFICE_START_WRAPPER, a shell script): it runs the office
// and, once `trigger` exists, stops the office's own processes and spins in their place, busy but
// never answering (as an office spinning on a damaged document does).
inline std::string officeSpinsOnceTold(const std::string& trigger) {
    return "\"$@\" &\nwhile [ ! -e '" + trigger + "' ]; do sleep 0.05; done\n" +
           "for p in $(pgrep -g $$); do [ \"$p\" = $$ ] || kill -STOP \"$p\"; done\nwhile :; do :; done\n";
}

// The same, but once told the office stalls: its own processes stopped, the script sleeps in their
// place, alive and not stopped yet using no processor time (as an office blocked for good does).
inline std::string officeStallsOnceTold(const std::string& trigger) {
    return "\"$@\" &\nwhile [ ! -e '" + trigger + "' ]; do sleep 0.05; done\n" +
           "for p in $(pgrep -g $$); do [ \"$p\" = $$ ] || kill -STOP \"$p\"; done\nexec sleep 100000\n";
}

// Tells the office of such a script, in the process group `group`, to spin or stall (makes `trigger`)
// and waits, ten seconds at most, until its own processes are seen stopped while the script lives on;
// the group's state then.
inline GroupState makeOfficeSpin(const std::string& trigger, pid_t group) {
    std::ofstream(trigger).put('\n');
    GroupState state = groupState(group);
    for (int i = 0; i < 500 && !state.hungBusy(2); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state = groupState(group);
    }
    return state;
}

}  // namespace platform::testing
