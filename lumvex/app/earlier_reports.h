// The one-click reports' earlier folder: set aside under a hidden name while the new reports are
// written in its place, and settled again after a program that died in the middle.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fs.h"

namespace lumvex {

// Every report folder whose one-click folder was set aside keeps its bookkeeping in a hidden folder
// of its own, ".lumvex-oneclick":
//   lock          held (flock) while a command sets a folder aside or the dead commands are settled
//   recordXXXXXX  one per running command: the folder, the hidden name its earlier reports were moved
//                 to, the reports the command writes, whether the new folder was made, and what each
//                 report held once its export was done (length and hash); its command holds a lock on
//                 it for as long as it runs
// A record whose lock is free is a dead command's. The new folder is known by what it holds, which
// survives the disk being mounted again: nothing but the record's reports (and the staging folder
// their writes use), each with the content the record noted for it. Its earlier folder is put back
// when the visible folder is missing or such a folder that is not a whole set, and removed when it is
// a whole one. Only what a record names is touched, no link is followed, and a record of a command
// that still runs is left.
inline constexpr char kOneClickFolderName[] = ".lumvex-oneclick";

// What a record holds: names inside the report folder.
struct EarlierRecord {
    std::string folder;                               // the one-click folder
    std::string aside;                                // where its earlier reports wait; empty: none
    std::vector<std::string> expected;                // the reports the command writes
    bool made = false;                                // the new folder was made
    std::map<size_t, common::fs::FileContent> wrote;  // what expected[i] held once written
    bool operator==(const EarlierRecord&) const = default;
};
std::string writeEarlierRecord(const EarlierRecord& record);
// The record the bytes hold; nothing for bytes no command wrote (damaged, cut, another layout).
// Records of the earlier build (the new folder's file number after "made", no contents) are read
// too; the number is not used.
std::optional<EarlierRecord> readEarlierRecord(std::string_view bytes);

// Settles what dead one-click commands of the report folder set aside (the start runs it on the
// report folder of szwj.ini, every one-click on its own). Returns the texts the user is to be told:
// every earlier folder that could not be put back, naming where it is; the hidden folders that a
// record that cannot be read may have left; that another copy of the program kept the report folder
// for the whole bounded wait, so that nothing was settled now. A command that still runs is left to
// it. Empty when nothing is left hidden.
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
    // Notes in the record what the reports written so far hold (the new folder's own, even when
    // something else stands in its place now). Called after each export.
    void noteWritten();
    // Whether the folder holds every expected report and nothing but what the command noted.
    bool whole() const;
    // Whether there was an earlier folder, set aside by begin().
    bool hadEarlier() const { return !record_.aside.empty(); }
    // The expected reports noted as written so far (by noteWritten or finish), in their order.
    std::vector<std::string> written() const;
    // Drops the earlier folder (whole) or removes the new folder and puts the earlier one back (not
    // whole). A folder that is not the command's own (the user put another in its place) is left as
    // it is. False with a text naming the folder, and where the earlier reports are when they could
    // not be put back.
    bool finish(bool whole, std::string& failure);

  private:
    void release();
    std::string reportFolder_;
    int reportFd_ = -1, bookFd_ = -1, recordFd_ = -1, madeFd_ = -1;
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
    Noted,
    Written,
    Dropped,
    Cleared,
    PutBack
};
void setEarlierStepHook(std::function<void(EarlierStep)> hook);

}  // namespace lumvex
