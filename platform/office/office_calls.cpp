// The office's calls made on a thread of their own while the windows answer and the office is watched,
// and the offices they found lost.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/office/office_uno.h"
#include "platform/program_ending.h"

namespace platform::office {

namespace {

// How many times a call found its office gone in this process.
std::atomic<int> lostOffices{0};

// Test seam: LUMVEX_OFFICE_CALL_LIMIT gives the bound of one call in a program without windows in
// seconds, so that a test need not wait the real one. Read only here; unset in the program's use.
double callLimitSeconds() {
    if (const char* limit = std::getenv("LUMVEX_OFFICE_CALL_LIMIT"); limit != nullptr && *limit != '\0') {
        const double seconds = std::atof(limit);
        if (seconds > 0) return seconds;
    }
    return kCallLimitSeconds;
}

// Shuts this process's connections to the office's pipe down, from our side: a call that waits on
// them returns at once, also when the office's processes keep their end open (frozen, or stuck in
// a write to a lost network share, they take the kill only once they run again).
void cutConnections(const OfficeProcess& process) {
    if (process.pipeNames().empty()) return;
    const std::string& name = process.pipeNames().front();
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return;
    while (dirent* entry = readdir(fds)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int fd = std::atoi(entry->d_name);
        int domain = 0;
        socklen_t length = sizeof domain;
        if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_UNIX) continue;
        sockaddr_un peer{};
        socklen_t peerLength = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
            peerLength <= offsetof(sockaddr_un, sun_path))
            continue;
        const std::string path(peer.sun_path, strnlen(peer.sun_path, sizeof peer.sun_path));
        const std::string file = path.substr(path.rfind('/') + 1);
        // "OSL_PIPE_<uid>_<name>", or "OSL_PIPE_<name>" for a user without a passwd entry.
        if (file.rfind("OSL_PIPE_", 0) == 0 && file.size() >= name.size() + 9 &&
            file.compare(file.size() - name.size(), name.size(), name) == 0 &&
            file[file.size() - name.size() - 1] == '_')
            shutdown(fd, SHUT_RDWR);
    }
    closedir(fds);
}

}  // namespace

void noteOfficeLost() { ++lostOffices; }

int lostOfficeCount() { return lostOffices.load(); }

namespace {

// The command of several reports whose report is being written (OfficeFailureEndsCommand), and the
// counts of failed starts and lost offices when it began.
struct EndedByOffice {
    std::optional<CommandLeftUndone> undone;
    int failedStarts = 0;
    int lostOffices = 0;
};
EndedByOffice& endedByOffice() {
    static EndedByOffice held;
    return held;
}

}  // namespace

OfficeFailureEndsCommand::OfficeFailureEndsCommand(CommandLeftUndone undone) {
    endedByOffice() = {std::move(undone), failedStartCount(), lostOfficeCount()};
}

OfficeFailureEndsCommand::~OfficeFailureEndsCommand() { endedByOffice() = {}; }

std::optional<CommandLeftUndone> leftUndoneByOfficeFailure() {
    const EndedByOffice& held = endedByOffice();
    if (!held.undone || (failedStartCount() == held.failedStarts && lostOfficeCount() == held.lostOffices))
        return std::nullopt;
    return held.undone;
}

// One thread per office that makes its calls, so that the windows' thread can answer and watch the
// office while a call waits. It takes one call at a time.
struct CallThread {
    std::mutex mutex;
    std::condition_variable wake;      // a call was given, or the thread is to end
    std::condition_variable finished;  // the call given is done
    std::function<void()> job;
    bool busy = false;  // a call was given and its caller has not taken its end back yet
    bool done = false;
    bool stop = false;
    std::exception_ptr error;
    std::thread thread;

    CallThread() : thread([this] { run(); }) {}
    ~CallThread() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || (busy && !done && job); });
            if (stop) return;
            std::function<void()> call = std::move(job);
            job = nullptr;
            lock.unlock();
            std::exception_ptr failure;
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
            call = nullptr;
            lock.lock();
            error = failure;
            done = true;
            finished.notify_all();
        }
    }
};

void callWatched(Office::Impl* office, const std::function<void()>& call, const CallWatch& watch) {
    if (office == nullptr || office->process.pid() <= 0) return call();
    if (!office->calls) office->calls = std::make_shared<CallThread>();
    const std::shared_ptr<CallThread> calls = office->calls;
    std::unique_lock<std::mutex> lock(calls->mutex);
    if (calls->busy || std::this_thread::get_id() == calls->thread.get_id()) {
        lock.unlock();
        return call();  // within a call, or beside one: as it is
    }
    calls->busy = true;
    calls->done = false;
    calls->error = nullptr;
    calls->job = call;
    calls->wake.notify_one();

    lock.unlock();

    const auto finished = [&](std::chrono::milliseconds step) {
        std::unique_lock<std::mutex> waiting(calls->mutex);
        return calls->finished.wait_for(waiting, step, [&] { return calls->done; });
    };
    const std::function<void()> meanwhile = watch.windowsAnswer ? letWindowsAnswer : std::function<void()>();
    const WaitEnd end = waitFor(Wait{
        .done = finished,
        .meanwhile = meanwhile,
        .office = &office->process,
        .boundSeconds = watch.endAfterSeconds > 0 ? watch.endAfterSeconds : callLimitSeconds(),
        .userGivesUp = watch.endAfterSeconds <= 0,
        .afterCloseSeconds = watch.afterCloseSeconds,
    });
    if (end != WaitEnd::Done) {
        // Ended at once, the whole group, and our side of its connection closed: the call returns
        // whatever the office's processes do.
        office->process.kill();
        cutConnections(office->process);
        while (!finished(std::chrono::milliseconds(20)))
            if (meanwhile) meanwhile();
    }
    lock.lock();
    const std::exception_ptr error = calls->error;
    calls->error = nullptr;
    calls->busy = false;
    lock.unlock();
    // For an office asked to end (endAfterSeconds), its bound or the user's close is its end, not a
    // failure.
    const bool overdue = watch.endAfterSeconds > 0 && (end == WaitEnd::Bound || end == WaitEnd::Closed);
    if (end != WaitEnd::Done && !overdue) {
        // However it was ended, once the user has closed the program that is what is said.
        const bool closed = end == WaitEnd::Closed || platform::programEnding();
        const bool givenUp = end == WaitEnd::GivenUp && !closed;
        if (!watch.replacedWhenLost || givenUp) noteOfficeLost();
        office->abandon(watch.windowsAnswer);  // the next command starts it anew
        std::string words;
        if (closed)
            words = watch.starting ? kStartEndedByClose : kCallEndedByClose;
        else if (givenUp)
            words = givenUpText(givenUpSeconds());
        else
            // An office that passed its bound is said as one that stalled: it did not answer.
            words = StartProgress::failureText(end == WaitEnd::Died      ? StartProgress::Verdict::Died
                                               : end == WaitEnd::Stopped ? StartProgress::Verdict::Stopped
                                                                         : StartProgress::Verdict::Stalled,
                                               watch.starting);
        if (watch.starting) throw OfficeError(words, OfficeError::Cause::Other, {}, givenUp);
        throw OfficeError(words, OfficeError::Cause::OfficeLost, words, givenUp);
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace platform::office
