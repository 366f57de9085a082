// What a private office leaves in /tmp while it runs (its pipes' sockets, its profile folder and the
// record of the program it belongs to), and the removal of it: shared by the office layer and the
// office's keeper.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/office/office_process.h"  // LUMVEX_OFFICE_API

namespace platform::office {

// Removes the socket files the office made in /tmp for the pipes of these names. The office puts
// its user's id between ("OSL_PIPE_<uid>_<name>") only when the user has a passwd entry, and
// "OSL_PIPE_<name>" otherwise (a container run with an arbitrary uid), so a socket is known by the
// name we gave its pipe, whatever the office put before it; and only a socket of this user's own is
// removed (no link followed, nothing else of that name). Only system calls, no allocation: it also
// runs in a forked copy of a process with threads.
void removePipeSockets(const char* const* names, size_t count);

// The record a program writes into its office's profile folder before the office starts: whose the
// office is, so that the next start of a program of the same user can tell an office whose program
// is gone (killed with everything else of its session) from one of a live program.
struct OfficeOwner {
    uid_t user = 0;
    pid_t program = 0;
    unsigned long long programStart = 0;  // the program's start, in clock ticks since the boot
    std::string boot;                     // the boot the program ran in
    std::vector<std::string> pipes;       // the names of the office's pipes
};
// The name of the record in the profile folder.
inline constexpr const char* kOwnerRecordName = "lumvex-office-owner";
// The record's text, and its reading back; false for a text that is not a whole record.
LUMVEX_OFFICE_API std::string ownerRecordText(const OfficeOwner& owner);
LUMVEX_OFFICE_API bool readOwnerRecord(const std::string& text, OfficeOwner& owner);
// This process as the owner of an office (the pipes left empty).
OfficeOwner thisProgram();
// Whether the program of a record still runs: the same process id, started at the same moment of
// the same boot.
bool ownerAlive(const OfficeOwner& owner);
// The live processes of this user whose command line names the office profile folder `profile`
// (an office of it), only those of the process group `group` when it is above 0: a process or group
// id is only trusted by what runs in it.
std::vector<pid_t> officeProcesses(const std::string& profile, pid_t group = 0);

}  // namespace platform::office
