// Tests and benchmarks: a cgroup of the cgroup v1 cpu controller that holds its processes to a share
// of one processor, as on a slow machine or one busy with other work.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/process_group.h"  // readText

namespace platform::testing {

// Made with `percent` of one processor for its processes; removed with the object (what is left in it
// goes back to the root group first). Needs root and the cgroup v1 cpu controller; `unavailable` says
// why no cap could be made.
struct CpuCap {
    std::string folder;       // the cgroup's folder; its cgroup.procs takes a process
    std::string unavailable;  // why no cap could be made; empty when it was

    CpuCap(const std::string& name, int percent) {
        const std::string root = "/sys/fs/cgroup/cpu";
        if (geteuid() != 0) {
            unavailable = "only root can make a cgroup to cap the office";
            return;
        }
        if (!std::filesystem::exists(root + "/cpu.cfs_quota_us")) {
            unavailable = "no cgroup v1 cpu controller at " + root;
            return;
        }
        const std::string made = root + "/" + name;
        if (mkdir(made.c_str(), 0700) != 0) {
            unavailable = "cannot make the cgroup " + made + ": " + std::strerror(errno);
            return;
        }
        folder = made;
        if (!writeText(folder + "/cpu.cfs_period_us", "100000") ||
            !writeText(folder + "/cpu.cfs_quota_us", std::to_string(percent * 1000)))
            unavailable = "cannot set the cgroup's CPU quota in " + folder;
    }
    ~CpuCap() {
        if (folder.empty()) return;
        for (int i = 0; i < 250; ++i) {
            std::istringstream left(readText(folder + "/cgroup.procs"));
            for (std::string pid; left >> pid;) writeText("/sys/fs/cgroup/cpu/cgroup.procs", pid);
            if (rmdir(folder.c_str()) == 0 || errno != EBUSY) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    CpuCap(const CpuCap&) = delete;
    CpuCap& operator=(const CpuCap&) = delete;

    std::vector<std::string> processes() const {
        std::vector<std::string> pids;
        std::istringstream in(readText(folder + "/cgroup.procs"));
        for (std::string pid; in >> pid;) pids.push_back(pid);
        return pids;
    }
    // How many of its periods the quota held the cgroup's processes back.
    long throttledPeriods() const {
        std::istringstream stat(readText(folder + "/cpu.stat"));
        for (std::string key; stat >> key;) {
            long value = 0;
            stat >> value;
            if (key == "nr_throttled") return value;
        }
        return 0;
    }

    static bool writeText(const std::string& path, const std::string& text) {
        std::ofstream out(path);
        out << text;
        out.close();
        return static_cast<bool>(out);
    }
};

}  // namespace platform::testing
