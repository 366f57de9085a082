// The private soffice process: its own process group, pipe name, profile folder and environment.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What the office layer's shared object offers to the program and the libraries that load it.
#define LUMVEX_OFFICE_API __attribute__((visibility("default")))

namespace platform::office {

class LUMVEX_OFFICE_API OfficeProcess {
  public:
    OfficeProcess() = default;
    ~OfficeProcess() { end(); }
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // Starts soffice headless, accepting UNO on a fresh pipe; an empty text on success, else
    // the reason (GBK).
    std::string launch();
    // The UNO connection string of the running instance.
    std::string connectionUrl() const;
    // Whether the process is still alive (not yet exited).
    bool alive() const;
    // Waits up to `seconds` for the process to exit by itself; true when it has.
    bool waitForExit(double seconds) const;
    // The process id (and process group id) of the instance; -1 when none.
    pid_t pid() const { return pid_; }
    // The instance's own profile folder; empty when none.
    const std::string& profileFolder() const { return profileDir_; }
    // The names of the instance's pipes (the one it accepts UNO on and its own single-instance
    // pipe); the office makes a socket file in /tmp for each ("OSL_PIPE_<uid>_<name>", or
    // "OSL_PIPE_<name>" for a user with no passwd entry), removed with the instance; empty when none.
    const std::vector<std::string>& pipeNames() const { return pipeNames_; }
    // Ends the whole process group (whatever is left of it), reaps the process and deletes the
    // profile folder. Never throws; a second call does nothing.
    void end();

  private:
    // Starts the watcher: a small process that ends the office's group as soon as this process
    // is gone, however it ended (it sees its end of a pipe close).
    void startWatcher();
    void endWatcher();

    pid_t pid_ = -1;
    pid_t watcher_ = -1;
    int watcherPipe_ = -1;  // our end; closed by the kernel when this process dies
    std::string pipeName_;
    std::string profileDir_;
    std::vector<std::string> pipeNames_;
};

// The turn of one office start among all programs of this user: offices started at the same moment
// slow each other down until none answers in time, so they start one after the other. The turn is
// taken before the office is launched and given back once it answers (or the start failed).
class LUMVEX_OFFICE_API OfficeStartTurn {
  public:
    OfficeStartTurn() = default;
    ~OfficeStartTurn() { release(); }
    OfficeStartTurn(const OfficeStartTurn&) = delete;
    OfficeStartTurn& operator=(const OfficeStartTurn&) = delete;

    // Waits for the turn, at most `seconds`, calling `meanwhile` between its looks; an empty text
    // once it is ours (or when no turn can be kept, e.g. the lock file is not this user's: the start
    // then goes on without one), else the reason (GBK).
    std::string take(double seconds, const std::function<void()>& meanwhile);
    void release();

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace platform::office
