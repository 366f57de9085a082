// The private soffice process: its own process group, pipe name, profile folder and environment.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::office {

class OfficeProcess {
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
    // Ends the whole process group (whatever is left of it), reaps the process and deletes the
    // profile folder. Never throws; a second call does nothing.
    void end();

  private:
    pid_t pid_ = -1;
    std::string pipeName_;
    std::string profileDir_;
};

}  // namespace platform::office
