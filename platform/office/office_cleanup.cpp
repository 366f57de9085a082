// The clean-up at a start of what the offices of this user's programs that are gone left in /tmp.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/office/office_leftovers.h"
#include "platform/office/office_process.h"
#include "platform/office/window_events.h"

namespace platform::office {

namespace {

// One clean-up: told to stop once its caller no longer waits for it (the user closed the program).
struct CleanUp {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    // Test seams, read by the caller before the work begins: LUMVEX_OFFICE_CLEANUP_STOP names a count
    // of removals after which the process stops itself (a test kills it there);
    // LUMVEX_OFFICE_CLEANUP_GATE names a file until whose existence the clean-up waits after each
    // removal (a test closes the program meanwhile). Unset in the program's use.
    long stopAfter = 0;
    std::string gate;
    long removals = 0;
};

// Between two removals: whether the clean-up goes on.
bool nextStep(void* context) {
    CleanUp& work = *static_cast<CleanUp*>(context);
    if (++work.removals == work.stopAfter) raise(SIGSTOP);
    while (!work.gate.empty() && !work.stop && access(work.gate.c_str(), F_OK) != 0) usleep(10000);
    return !work.stop;
}

// The work of removeLeftOffices(), on whichever thread; it stops early once told to.
void removeLeftOfficesNow(CleanUp& work) {
    const int tmp = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tmp < 0) return;
    std::vector<std::string> names;
    if (DIR* dir = fdopendir(dup(tmp))) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // mkdtemp's folders: the prefix and six characters.
            if (name.size() == 20 && name.rfind("lumvex-office-", 0) == 0) names.push_back(name);
        }
        closedir(dir);
    }
    const uid_t user = geteuid();
    const OfficeOwner self = thisProgram();
    std::vector<std::string> gone;       // the profile folders of programs that are gone
    std::vector<std::string> gonePipes;  // and the names of their offices' pipes
    for (const std::string& name : names) {
        if (work.stop) break;
        struct stat status {};
        if (fstatat(tmp, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != user)
            continue;
        const int folder = openat(tmp, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        std::string text;
        const int record = openat(folder, kOwnerRecordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat recordStatus {};
        if (record >= 0 && fstat(record, &recordStatus) == 0 && S_ISREG(recordStatus.st_mode) &&
            recordStatus.st_uid == user && recordStatus.st_size < 4096) {
            char buffer[4096];
            const ssize_t got = read(record, buffer, sizeof buffer);
            if (got > 0) text.assign(buffer, static_cast<size_t>(got));
        }
        if (record >= 0) close(record);
        close(folder);
        OfficeOwner owner;
        // No record, or not a whole one: not known to be an office of ours, left alone; so is one
        // whose program is not known to be gone.
        if (!readOwnerRecord(text, owner) || owner.user != user || !ownerGone(owner, self)) continue;
        gone.push_back("/tmp/" + name);
        gonePipes.insert(gonePipes.end(), owner.pipes.begin(), owner.pipes.end());
    }
    close(tmp);
    if (work.stop) return;
    if (!gone.empty()) {
        // Their offices still run where their keepers went with their programs: one look at the
        // processes finds them all.
        struct Search {
            std::unordered_set<std::string> profiles;
            std::vector<pid_t> found;
            const CleanUp& work;
        } search{{gone.begin(), gone.end()}, {}, work};
        visitOfficeProcesses(
            [](void* context, const OfficeProcessSeen& seen) {
                Search& s = *static_cast<Search*>(context);
                if (s.profiles.count(std::string(seen.profile, seen.profileLength)) != 0)
                    s.found.push_back(seen.pid);
                return !s.work.stop;
            },
            &search);
        if (work.stop) return;  // the folders stay, and their offices, for the next start
        for (const pid_t pid : search.found) {
            ::kill(pid, SIGKILL);
            ::kill(pid, SIGCONT);
        }
        std::vector<const char*> pipes;
        for (const std::string& pipe : gonePipes) pipes.push_back(pipe.c_str());
        removePipeSockets(pipes.data(), pipes.size());
        for (const std::string& profile : gone)
            if (!removeProfileFolder(profile.c_str(), {nextStep, &work}) && work.stop) return;
    }
    // The tickets of the start's turn whose programs are gone, and the turn's folder once empty.
    OfficeStartTurn::removeGoneTickets();
}

}  // namespace

void removeLeftOffices(const std::function<void()>& meanwhile) {
    const auto work = std::make_shared<CleanUp>();
    if (const char* stop = std::getenv("LUMVEX_OFFICE_CLEANUP_STOP")) work->stopAfter = std::atol(stop);
    if (const char* gate = std::getenv("LUMVEX_OFFICE_CLEANUP_GATE")) work->gate = gate;
    if (!meanwhile) {
        removeLeftOfficesNow(*work);
        return;
    }
    // Off the caller's thread, through the one wait: the windows answer meanwhile, and the user's
    // close ends the wait at once, whatever the work is doing (reading a process that holds it, say);
    // the work is then told to stop and ends by itself.
    try {
        std::thread([work] {
            removeLeftOfficesNow(*work);
            work->done = true;
        }).detach();
    } catch (const std::system_error&) {
        removeLeftOfficesNow(*work);  // no thread to be had: here, then
        return;
    }
    waitFor(Wait{.done = pollEvery([&] { return work->done.load(); }), .meanwhile = meanwhile});
    work->stop = true;
}

}  // namespace platform::office
