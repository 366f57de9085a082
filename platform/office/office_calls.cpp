// The office's calls made on a thread of their own while the windows answer and the office is watched.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/office/office_uno.h"

namespace platform::office {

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

    const auto begin = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    // Most calls are done long before the first look.
    auto nextLook = begin + std::chrono::milliseconds(250);
    StartProgress progress;
    StartProgress::Verdict verdict = StartProgress::Verdict::Working;
    bool ended = false;
    while (!calls->finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return calls->done; })) {
        lock.unlock();
        if (watch.windowsAnswer) letWindowsAnswer();
        if (!ended && std::chrono::steady_clock::now() >= nextLook) {
            const bool alive = office->process.alive();
            verdict = progress.look(seconds(), alive,
                                    alive ? office->process.activity() : OfficeProcess::Activity{});
            const bool overdue = watch.endAfterSeconds > 0 && seconds() >= watch.endAfterSeconds;
            if (verdict != StartProgress::Verdict::Working || overdue) {
                // Ended at once, the whole group: the call returns once its connection is gone.
                office->process.kill();
                ended = true;
            }
            nextLook = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        }
        lock.lock();
    }
    const std::exception_ptr error = calls->error;
    calls->error = nullptr;
    calls->busy = false;
    lock.unlock();
    if (ended && verdict != StartProgress::Verdict::Working) {
        office->abandon(watch.windowsAnswer);  // the next command starts it anew
        const std::string words = StartProgress::failureText(verdict, watch.starting);
        if (watch.starting) throw OfficeError(words);
        throw OfficeError(words, OfficeError::Cause::OfficeLost, words);
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace platform::office
