// What a private office leaves in /tmp while it runs (its profile folder, with its pipes' sockets and
// the record of the program it belongs to), and the removal of it: shared by the office layer and the
// office's keeper.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/office/office_process.h"  // LUMVEX_OFFICE_API

namespace platform::office {

// Removes the socket files an office made in /tmp for the pipes of these names (an office of an
// earlier version of the program made them there; an office now makes them in its profile folder). The office
// puts its user's id between ("OSL_PIPE_<uid>_<name>") only when the user has a passwd entry, and
// "OSL_PIPE_<name>" otherwise (a container run with an arbitrary uid), so a socket is known by the
// name we gave its pipe, whatever the office put before it; and only a socket of this user's own is
// removed (no link followed, nothing else of that name). One look at /tmp for all the names, which it
// sorts in place. Only system calls, no allocation: it also runs in a forked copy of a process with
// threads.
void removePipeSockets(const char** names, size_t count);

// The record a program writes into its office's profile folder before the office starts: whose the
// office is, so that the next start of a program of the same user can tell an office whose program
// is gone (killed with everything else of its session) from one of a live program.
struct OfficeOwner {
    uid_t user = 0;
    pid_t program = 0;
    unsigned long long programStart = 0;  // the program's start, in clock ticks since the boot
    std::string boot;                     // the boot the program ran in
    std::string pidNamespace;             // the pid namespace its id is of (pidNamespace()); empty in
                                          // the record of an earlier version
    std::vector<std::string> pipes;       // the names of the office's pipes
};
// The name of the record in the profile folder.
inline constexpr const char* kOwnerRecordName = "lumvex-office-owner";
// The record's text, and its reading back; false for a text that is not a whole record.
LUMVEX_OFFICE_API std::string ownerRecordText(const OfficeOwner& owner);
LUMVEX_OFFICE_API bool readOwnerRecord(const std::string& text, OfficeOwner& owner);
// This process as the owner of an office (the pipes left empty).
LUMVEX_OFFICE_API OfficeOwner thisProgram();
// The pid namespace of this process ("pid:[<its number>]"), where its process ids mean what they say;
// empty when the /proc it sees is of another namespace (a process id cannot be read there).
std::string pidNamespace();
// Whether the program of a record is known to be gone, judged by `self` (thisProgram()): one of an
// earlier boot is; otherwise a record is judged only in the pid namespace that wrote it (elsewhere its
// process id is another process's, or none), where its program is gone when no process of that id
// started at that moment. A record of this boot and another namespace, or of none (an earlier
// version's), is never known gone.
bool ownerGone(const OfficeOwner& owner, const OfficeOwner& self);

// The office's own program files: what an office's processes run.
inline constexpr const char kOfficeProgramFolder[] = "/usr/lib/libreoffice/program/";
// The script that starts the office; a shell runs it until it starts the office's programs in its place.
inline constexpr const char kOfficeStartScript[] = "/usr/lib/libreoffice/program/soffice";

// An office's process as the process list shows it.
struct OfficeProcessSeen {
    pid_t pid = 0;
    pid_t group = 0;
    const char* profile = nullptr;  // its profile folder, `profileLength` bytes (not terminated)
    size_t profileLength = 0;
};
// Calls `visit` with each live process of this user that is an office's: one that runs the office's
// own program files (its executable, as the kernel says, is one of kOfficeProgramFolder) and was
// started on a profile folder, whose whole argument "-env:UserInstallation=file://<folder>/profile"
// it has. A process that only names such a folder, or has a file of the office open (an editor, a
// `tail -f` on a file of the profile, a viewer of the start script), is none. Stops once `visit` returns
// false. One look at the process list; only system calls, no allocation: it also runs in a forked copy
// of a process with threads.
void visitOfficeProcesses(bool (*visit)(void* context, const OfficeProcessSeen& seen), void* context);
// Whether an office of the profile folder `profile` runs in the process group `group`: a group id is
// trusted only by what runs in it, as it may have passed to another process once the office's leader
// was reaped. Only system calls, no allocation.
bool officeRunsIn(const char* profile, pid_t group);

// What a removal asks between its steps: whether to go on (`next` with `context`); none goes on.
struct RemovalStep {
    bool (*next)(void* context) = nullptr;
    void* context = nullptr;
};
// Removes an office's profile folder `path`: all it holds first, its owner record (kOwnerRecordName)
// last, then the folder, so that a removal cut short at any moment (the process killed) leaves a
// folder the next start still knows by its record. Links are removed, never followed. True when
// the folder is gone. Only system calls, no allocation: it also runs in a forked copy of a process
// with threads.
bool removeProfileFolder(const char* path, const RemovalStep& step = {});

// What keeps an office once its program is gone, in the keeper program and in the copy of the
// program that stands in for it where that program is missing. It reads `readEnd` (the program's end
// of a pipe): a byte once the program has killed the office's group itself, a second once the
// office's files are removed too. Told both, it returns false: nothing is left to do. Once the pipe
// ends (the program gone), it kills the office's group `group` unless told the first byte, and only
// while an office of `profile` runs in it (officeRunsIn; an office still in its start script is
// waited for until its program runs), then removes the sockets of the office's
// pipes and returns true: the caller removes the profile folder. Only system calls, no allocation.
bool keepOffice(int readEnd, pid_t group, const char* profile, const char** pipes, size_t pipeCount);

}  // namespace platform::office
