// Tests: the office processes a program started (their command line carries its pipe names).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lumvex::testing {

// Office processes whose command line carries the pipe name of the given process.
inline int officesOf(pid_t pid) {
    const std::string mark = "lumvex_office_" + std::to_string(pid) + "_";
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline");
        std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmd.find(mark) != std::string::npos) ++found;
    }
    return found;
}

}  // namespace lumvex::testing
