// The private soffice process: its own process group, pipe name, profile folder and environment.
#pragma once

#include <sys/types.h>

#include <string>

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
};

}  // namespace platform::office
