// The sets of the staged-write service as they lie on the disk: what identifies a file, the records
// a set keeps, and the recovery of the sets a dead program left. Only the service itself uses these.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/fs.h"

namespace common::fs::staged {

namespace stdfs = std::filesystem;

// Flushes the entries of a folder (the renames done in it) to the disk.
void flushFolder(const stdfs::path& folder);

// Reads a small file of the set (a record), never through a link; false when it is not there, is
// no plain file or is larger than any record.
bool readSetFile(const stdfs::path& file, std::string& text);

// What identifies a file on its disk, taken without following a link: device, number, length, time
// of the last change of its content and type; or that nothing is there.
struct Identity {
    bool present = false;
    unsigned long long device = 0, inode = 0, size = 0, type = 0;
    long long mtimeNs = 0;
};

Identity identityOf(const stdfs::path& file);
bool same(const Identity& a, const Identity& b);
bool isPlainFile(const Identity& id);

// What a file holds, as far as telling it from another content goes (its length and hash), or
// nothing when there is no plain file there (a link is not followed).
using Content = std::optional<FileContent>;
Content contentOf(const stdfs::path& file);

// What one target was when its set was committed.
struct TargetIdentities {
    Identity before;  // the target
    Identity former;  // its second name in the set (a copy where the disk has no second names)
    Identity fresh;   // the new content (the stand-in, which the rename makes the target)
};

// What one target held, and what its new content holds, when its set was committed.
struct TargetContents {
    Content before, fresh;
};

// The stand-in of target i keeps the target's extension (the office reads the type from it).
stdfs::path standInName(size_t index, const stdfs::path& target);
// The second name of target i's former content.
stdfs::path formerName(size_t index);

struct RecordEntry {
    bool existed = false;
    stdfs::path relative;  // the target, from the folder holding the staging folder
};

// The record naming a set's targets (written last: "commit", or "abort" when put back), what the
// targets were (device, number, length, time, type) and what they held (length and a hash), and
// their reading back; a reading fails on anything but a whole record of that many targets.
std::string recordText(const std::vector<RecordEntry>& entries);
bool parseRecord(const std::string& text, std::vector<RecordEntry>& entries);
std::string targetsText(const std::vector<TargetIdentities>& targets);
bool parseTargets(const std::string& text, size_t count, std::vector<TargetIdentities>& targets);
std::string contentsText(const std::vector<TargetContents>& targets);
bool parseContents(const std::string& text, size_t count, std::vector<TargetContents>& targets);

// Every folder between the base and the target is a real folder (no link, no file); 0 or the errno
// that says what is in the way, with the place where it is.
int checkFoldersBetween(const stdfs::path& base, const stdfs::path& relative, stdfs::path* where = nullptr);

// A set as found on the disk: its record and, when the record has them, what its targets were.
struct FoundSet {
    stdfs::path base, folder;
    std::vector<RecordEntry> entries;
    std::vector<TargetIdentities> identities;  // empty: a record of an early version of the program
    std::vector<TargetContents> contents;      // empty: none recorded (an earlier version) or damaged
    bool committed = false;                    // else its replacement failed and is to be put back

    stdfs::path target(size_t i) const { return base / entries[i].relative; }
    stdfs::path standIn(size_t i) const { return folder / standInName(i, entries[i].relative); }
    stdfs::path former(size_t i) const { return folder / formerName(i); }
};

// Puts target i back: its former content again, or none when it was new; false when that failed.
bool putBack(const FoundSet& set, size_t i);

// What became of a set a dead program left.
enum class Settled { Done, LeftAlone, Alive, Unsettled };

// A set left unsettled: the targets its record names (none where it cannot be read), and whether it
// is the service's own alone (only plain files, every target known), so that a save that replaces
// all of them may remove it afterwards.
struct UnsettledSet {
    stdfs::path folder;
    std::vector<stdfs::path> targets;  // from the folder holding the staging folder
    bool removable = false;
};

// Settles one set of the staging folder whose owner is gone: a committed one is finished and a failed
// one put back while their targets allow it, else dropped; a set without a record is removed. With
// `over`, only a set with a record naming one of those targets is settled. A set that holds a link,
// or names a target reached through one, is left as it is; so is a set whose owner still runs. A set
// with a record that cannot be settled (its targets cannot be judged, it holds a link, or a rename or
// put-back fails now) is left as it is and described in `unsettled`.
Settled settleSet(const stdfs::path& base, const stdfs::path& folder, const std::vector<stdfs::path>* over,
                  UnsettledSet* unsettled = nullptr);

// The sets of a staging folder: real folders named as the service names them.
std::vector<stdfs::path> setsOf(const stdfs::path& staging);

}  // namespace common::fs::staged
