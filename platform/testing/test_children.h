// Tests: the programs a test starts (probes, programs of another user, program sides) end with the
// test, however the test ends: a failed assertion's return, or the test program killed (ctest's
// timeout, a crash), where no code of the test runs any more.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform::testing {

// In a child the test forked, once it runs as the user it keeps (a change of user clears what this
// sets): the kernel kills the child as soon as the test's thread that forked it ends, the test
// program killed included, also when the child runs as another user, whom the test's own signal
// might not reach; a child whose test has already ended ends here. What the child starts in turn
// ends with it by its own means (an office's keeper ends the office once its program is gone). Only
// system calls: the child is a copy of a process with threads.
inline void endWithTheTest(pid_t test) {
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (syscall(SYS_getppid) != test) syscall(SYS_exit_group, 125);
}

// The same for a child that is the test program run again (a program side): the test puts
// testParentEntry() into the child's environment, and the child calls endWithTheTestThatStartedThis()
// as it starts (nothing when it was not started so).
inline constexpr const char* kTestParentVariable = "LUMVEX_TEST_PARENT";
inline std::string testParentEntry() {
    return std::string(kTestParentVariable) + "=" + std::to_string(getpid());
}
inline void endWithTheTestThatStartedThis() {
    if (const char* parent = std::getenv(kTestParentVariable); parent != nullptr && *parent != '\0')
        endWithTheTest(static_cast<pid_t>(std::atol(parent)));
}

// A child of the test, ended when the scope ends unless the test has reaped it by then: killed (with
// its process group, when it leads one of its own) and reaped.
class OwnedChild {
  public:
    explicit OwnedChild(pid_t pid = -1, bool group = false) : pid_(pid), group_(group) {}
    ~OwnedChild() { end(); }
    OwnedChild(const OwnedChild&) = delete;
    OwnedChild& operator=(const OwnedChild&) = delete;

    pid_t pid() const { return pid_; }
    // The test reaped it itself: nothing is left to end.
    void reaped() { pid_ = -1; }
    // Kills it now unless it has been reaped; a second call does nothing.
    void end() {
        if (pid_ <= 0) return;
        // Only a child not reaped yet is ours: a reaped one's id may be another process's by now.
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            if (group_) kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

  private:
    pid_t pid_;
    bool group_;
};

}  // namespace platform::testing
