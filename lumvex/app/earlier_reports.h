// The one-click reports' earlier folder: set aside under a hidden name while the new reports are
// written in its place, and settled again after a program that died in the middle.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumvex {

// Every report folder whose one-click folder was set aside keeps its bookkeeping in a hidden folder
// of its own, ".lumvex-oneclick":
//   lock          held (flock) while a command sets a folder aside or the dead commands are settled
//   recordXXXXXX  one per running command: the folder, the hidden name its earlier reports were moved
//                 to, the reports the command writes and (once made) which folder is the new one; its
//                 command holds a lock on it for as long as it runs
// A record whose lock is free is a dead command's: its earlier folder is put back when the visible
// folder is not a whole set of the reports it was to write, and removed when it is. Only what a
// record names is touched, no link is followed, and a record of a command that still runs is left.
inline constexpr char kOneClickFolderName[] = ".lumvex-oneclick";

// What a record holds: names inside the report folder.
struct EarlierRecord {
    std::string folder;                 // the one-click folder
    std::string aside;                  // where its earlier reports wait; empty: there was none
    std::vector<std::string> expected;  // the reports the command writes
    std::optional<uint64_t> made;       // the new folder, once it was made (its file number)
    bool operator==(const EarlierRecord&) const = default;
};
std::string writeEarlierRecord(const EarlierRecord& record);
// The record the bytes hold; nothing for bytes no command wrote (damaged, cut, another layout).
std::optional<EarlierRecord> readEarlierRecord(std::string_view bytes);

// Settles what dead one-click commands of the report folder set aside. Returns a text for every
// earlier folder that could not be put back, naming where it is; empty when nothing is left hidden.
// Another copy of the program setting a folder aside there is waited for a bounded time (after which
// nothing is settled now); a command that still runs is left to it.
std::vector<std::string> settleEarlierReports(const std::string& reportFolder);

// One command's folder: begin() sets the earlier folder aside and makes the folder afresh, finish()
// drops the earlier folder once the new reports are whole or puts it back when they are not.
class EarlierReports {
  public:
    EarlierReports() = default;
    ~EarlierReports();
    EarlierReports(const EarlierReports&) = delete;
    EarlierReports& operator=(const EarlierReports&) = delete;

    // `folder` is a name inside `reportFolder`. False with the user-facing cause when the folder
    // cannot be made afresh, and then the earlier folder is as it was. `notes` gets the texts of other
    // folders' earlier reports that dead commands left and that could not be put back.
    bool begin(const std::string& reportFolder, const std::string& folder,
               const std::vector<std::string>& expected, std::string& cause, std::vector<std::string>& notes);
    // Whether every expected report is in the new folder.
    bool whole() const;
    // Drops the earlier folder (whole) or puts it back (not whole). False with a text naming where the
    // earlier reports are when they could not be put back.
    bool finish(bool whole, std::string& failure);

  private:
    void release();
    std::string reportFolder_;
    int reportFd_ = -1, bookFd_ = -1, recordFd_ = -1;
    std::string recordName_;
    EarlierRecord record_;
};

// The steps of the command where tests stop it (a test ends the process there).
enum class EarlierStep {
    Recorded,
    AsideMade,
    MovedAside,
    FolderMade,
    Started,
    Written,
    Dropped,
    Cleared,
    PutBack
};
void setEarlierStepHook(std::function<void(EarlierStep)> hook);

}  // namespace lumvex
