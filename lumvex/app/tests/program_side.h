// Tests whose program runs in a child process: the test program runs its own "program side" test
// there, with an environment of the test's choosing, and the test sees how it ended and whether an
// office of it is left.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/process_group.h"
#include "platform/testing/test_children.h"

extern char** environ;

namespace lumvex::testing {

struct ChildEnd {
    pid_t pid = -1;  // -1 when it could not be started
    int status = 0;  // as waitpid gives it
};

// How long a program side may run before the test ends it: far past what a case takes on a busy
// machine, well under ctest's limit, so that a program that never ends fails its test in words.
inline constexpr std::chrono::seconds kProgramSideBound{270};

// A program side ends with the test that started it, however the test ends (killed by ctest's
// timeout, a crash): it is killed as the test's thread ends, its office with it.
inline const bool kProgramSideEndsWithTheTest = (platform::testing::endWithTheTestThatStartedThis(), true);

// Runs this program's test `test` in a child process with this process's environment, less the
// variables whose names `dropped` lists, with the entries of `added` ("NAME=value"); waits for it,
// for `bound` at most: a child still running then is killed (its office goes with it), and the test
// fails saying so; the end is then a kill by signal.
inline ChildEnd runProgramSide(const std::string& test, const std::vector<std::string>& added,
                               const std::vector<std::string>& dropped = {},
                               std::chrono::seconds bound = kProgramSideBound) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        bool keep = std::strncmp(*e, platform::testing::kTestParentVariable,
                                 std::strlen(platform::testing::kTestParentVariable)) != 0;
        for (const std::string& name : dropped)
            if (std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0) keep = false;
        if (keep) env.emplace_back(*e);
    }
    env.insert(env.end(), added.begin(), added.end());
    env.push_back(platform::testing::testParentEntry());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ChildEnd end;
    if (posix_spawn(&end.pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const pid_t ended = waitpid(end.pid, &end.status, WNOHANG);
        if (ended == end.pid || (ended < 0 && errno != EINTR)) return end;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the program side " << test << " did not end within " << bound.count()
                  << " s: the test killed it (its output is above)";
    kill(end.pid, SIGKILL);
    while (waitpid(end.pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    return end;
}

// Office processes whose command line carries the pipe name of the given process, an ended program:
// those still on their way out (a killed office takes a moment to go on a busy machine) are given a
// few seconds first.
inline int officesOf(pid_t pid) {
    const std::string mark = "lumvex_office_" + std::to_string(pid) + "_";
    const auto count = [&] { return static_cast<int>(platform::testing::processesNaming(mark).size()); };
    int found = count();
    for (int i = 0; i < 200 && found > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        found = count();
    }
    return found;
}

// A program side that ran: it ended by itself, with its own expectations met (its output shows which
// failed), and left no office running.
inline void expectEndedWell(const ChildEnd& end) {
    ASSERT_GT(end.pid, 0);
    ASSERT_TRUE(WIFEXITED(end.status)) << "the program was ended by signal " << WTERMSIG(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << "the program's own expectations failed (its output is above)";
    EXPECT_EQ(officesOf(end.pid), 0) << "an office of the program is still running";
}

}  // namespace lumvex::testing
