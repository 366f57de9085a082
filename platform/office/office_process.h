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
    // Whether the process is still alive (not yet exited).
    bool alive() const;
    // Waits up to `seconds` for the process to exit by itself, calling `meanwhile` between its looks;
    // true when it has.
    bool waitForExit(double seconds, const std::function<void()>& meanwhile = {}) const;
    // How the whole process group is doing now: whether any of it is alive and not stopped, and the
    // processor time it has used so far.
    struct Activity {
        bool stopped = false;  // every live process of the group is stopped (or none lives)
        long long ticks = 0;   // processor time of the group's processes and their reaped children
    };
    Activity activity() const;
    // The process id (and process group id) of the instance; -1 when none.
    pid_t pid() const { return pid_; }
    // The instance's own profile folder; empty when none.
    const std::string& profileFolder() const { return profileDir_; }
    // The names of the instance's pipes (the one it accepts UNO on and its own single-instance
    // pipe); the office makes a socket file for each ("OSL_PIPE_<uid>_<name>", or "OSL_PIPE_<name>"
    // for a user with no passwd entry) in its profile folder, which only its user can enter, so that
    // nobody else reaches them whatever the umask; they go with the folder. Empty when none.
    const std::vector<std::string>& pipeNames() const { return pipeNames_; }
    // Whose the sockets at the instance's pipe names are: none there yet, the office's own (the pipe
    // it accepts UNO on, in its folder, answered by a process of its group), or another's (anything at
    // those names in /tmp, where an office without a folder of its own makes them and its launcher
    // looks for a running office, or a socket in its folder answered by a process that is not the
    // office's). Nothing but a connection without a byte is ever made to tell, and only to a socket
    // of this user's own.
    enum class PipeOwner { None, Office, Other };
    PipeOwner pipeOwner() const;
    // A connection to the pipe the office accepts UNO on, its peer a process of the office's group:
    // the socket's descriptor, for the caller to keep; -1 when the office does not accept (yet).
    int openConnection() const;
    // Kills the whole process group at once, without waiting: for an office that no longer answers.
    // end() still reaps it and removes what it left.
    void kill();
    // Ends the whole process group (whatever is left of it), reaps the process and deletes the
    // profile folder, calling `meanwhile` while it waits for the group to end. Never throws; a
    // second call does nothing. It never waits long: an office that cannot die yet (its processes
    // frozen, or in a write to a lost network share) is left killed but not reaped, its group id
    // still this process's and its keeper still watching, and is reaped by a later launch() or end()
    // once it has died.
    void end(const std::function<void()>& meanwhile = {});

  private:
    // Starts the keeper: a small program that ends the office's group as soon as this process
    // is gone, however it ended (it sees its end of a pipe close), and removes what the office left.
    void startWatcher();
    // Tells the watcher one step of the end is done (the group killed, then its files removed).
    void tellWatcher();
    void endWatcher();
    // Reaps the offices left behind that have died since, and lets their keepers go.
    void reapLeftBehind();

    pid_t pid_ = -1;
    bool killed_ = false;  // kill() was called: end() need not ask it to end first
    pid_t watcher_ = -1;
    int watcherPipe_ = -1;  // our end; closed by the kernel when this process dies
    std::string pipeName_;
    std::string profileDir_;
    std::vector<std::string> pipeNames_;
    struct LeftBehind {
        pid_t pid;
        pid_t watcher;
        int watcherPipe;
    };
    std::vector<LeftBehind> leftBehind_;
};

// What a start says when a socket at one of its office's pipe names is another's (PipeOwner::Other).
inline constexpr const char* kPipeTakenText =
    "办公软件启动失败：本机的另一个程序占用了办公软件的连接，办公软件没有启动";

// Removes what the offices of this user's programs that are gone left in /tmp: the office itself
// where it still runs, its profile folder and its pipes' sockets, and their tickets of the start's
// turn. An office is known by the record its program wrote into its profile folder, never by a name
// alone, and is judged only in the pid namespace its program ran in; those of live programs, of other
// namespaces and of other users are left alone, and of the processes only the office's own are ended.
// Called at each office start and at the program's start. With `meanwhile` the work runs off the
// calling thread while the one wait (waitFor) calls `meanwhile`: the windows answer while it runs,
// and the user's close of the program ends the wait at once (the work then stops at its next step;
// what it left is removed by the next start). A removal cut short at any moment leaves nothing that
// the next start does not remove: a profile folder's owner record goes last.
LUMVEX_OFFICE_API void removeLeftOffices(const std::function<void()>& meanwhile = {});

// Why the temporary folder (/tmp), where an office keeps its profile while it runs, cannot take an
// office's start, in words: its disk full ("临时文件夹/tmp所在的磁盘已满") or the folder not writable;
// empty when it can.
LUMVEX_OFFICE_API std::string temporaryFolderFailure();

// The judgement of a starting office by its own progress, not by a clock: it waits on while the
// office lives, is not stopped and keeps using processor time; it gives up when the office has died,
// or when it made no progress for kStallSeconds (stopped, or alive but doing nothing).
class LUMVEX_OFFICE_API StartProgress {
  public:
    enum class Verdict { Working, Died, Stopped, Stalled };
    // A slow office still gains processor time all along: held to 5 % of a processor, or beside 60
    // busy loops on 8 cores, a working office never went 1.1 s without any during its start or a call.
    static constexpr double kStallSeconds = 30;

    // One look at the office at `now` (seconds on a steady clock): whether its process lives and its
    // activity then.
    Verdict look(double now, bool alive, const OfficeProcess::Activity& activity);
    // The office is held back on purpose (a test's gate) at `now`: the time does not count.
    void heldBack(double now);
    // Why a start (`starting`), or a later call, was given up, in words (GBK).
    static std::string failureText(Verdict verdict, bool starting = true);

  private:
    long long ticks_ = -1;
    double since_ = 0;  // when the office last made progress
};

// The turn of an office start among all programs of this user: offices started at the same moment
// slow each other down, so they start one after the other, in the order they came. A start waits
// only a few seconds (kWaitSeconds) for the starts before it, and not at all for those of stopped
// programs: a turn orders starts, it never fails one. The turn is taken before the office is
// launched and given back once it answers (or the start failed).
class LUMVEX_OFFICE_API OfficeStartTurn {
  public:
    static constexpr double kWaitSeconds = 5;
    // What a progress window says while a start waits for its turn.
    static constexpr const char* kWaitingNote = "正在等待本机其他程序启动办公软件…";

    OfficeStartTurn() = default;
    ~OfficeStartTurn() { release(); }
    OfficeStartTurn(const OfficeStartTurn&) = delete;
    OfficeStartTurn& operator=(const OfficeStartTurn&) = delete;

    // Queues for the turn and waits until the starts that came before are done, their programs
    // stopped or gone, kWaitSeconds have passed, or the user has closed the program, calling
    // `meanwhile` between its looks (the one wait, waitFor). When it
    // has to wait, `note` is called with kWaitingNote first and with an empty text once the wait is
    // over. Without a queue of this user's own (a folder of another owner) it goes on at once.
    void take(const std::function<void()>& meanwhile,
              const std::function<void(const std::string&)>& note = {});
    void release();
    // Removes the tickets of the starts whose programs are gone, and the queue's folder once it is
    // empty (as the clean-up at a start does).
    static void removeGoneTickets();

  private:
    int folder_ = -1;  // the queue's folder
    int fd_ = -1;      // our ticket, locked while we live
    std::string name_;
};

}  // namespace platform::office
