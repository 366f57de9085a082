// Files and folders behind GBK paths: the border to the operating system's UTF-8 names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common::fs {

// The path the operating system sees for a GBK path text (its UTF-8 form; a text that is not
// valid GBK is passed through byte for byte).
std::filesystem::path toOsPath(const std::string& gbkPath);
// The GBK text of an operating-system name (a name that has no GBK form is kept byte for byte).
std::string fromOsPath(const std::filesystem::path& osPath);

bool exists(const std::string& path);
bool isFolder(const std::string& path);
bool isFile(const std::string& path);
// Copies a file, replacing the target.
bool copyFile(const std::string& from, const std::string& to);
// Copies a folder with everything in it into `to` (created when missing), replacing files.
bool copyFolder(const std::string& from, const std::string& to);
bool deleteFile(const std::string& path);
// Creates one folder; true when it exists afterwards.
bool createFolder(const std::string& path);
// Creates every missing folder of the path up to its last separator ("a/b/c/" creates c,
// "a/b/c" creates only a/b).
bool createFolderPath(const std::string& path);
// Deletes a folder with its contents.
bool deleteFolder(const std::string& path);
// Names (not paths) of the plain files / the sub-folders of a folder, sorted by byte order;
// "." and ".." and the staging folder of staged writes are skipped; every name counts, with or
// without extension.
std::vector<std::string> listFiles(const std::string& folder);
std::vector<std::string> listFolders(const std::string& folder);

// Whole-file access. Reading returns false for a missing or unreadable file.
bool readWholeFile(const std::string& path, std::string& bytes);
// How a bounded read of a plain file went.
enum class PlainFileRead { Read, Unreadable, NotPlain, TooLarge };
// Reads the whole file at `path` (through links) when it is a plain file of at most `limit` bytes,
// without ever waiting: a FIFO, device, socket or folder is NotPlain at once, and a file of more
// bytes, also one that grows past the limit while it is read, is TooLarge; neither is read further.
PlainFileRead readPlainFile(const std::string& path, std::string& bytes, size_t limit);
// Creates or replaces the file.
bool writeWholeFile(const std::string& path, const std::string& bytes);
// Writing the user's files goes through one staged-write service. A set of targets gets a set of
// stand-ins in a hidden staging folder (".lumvex-staging") inside the deepest folder holding every
// target, so on the same file system, and where no list looks (lists skip it). The new contents are
// written and flushed there; then, under a lock on the staging folder (so two copies of the program
// never mix their sets), a second name for every former content and a commit record naming the
// targets (with what each target is then, and what it and its new content hold) are written last, and
// the targets are replaced one by one. A kill before the record leaves only the staging folder's set,
// which the next recovery removes; a kill after it leaves a set that the next recovery, or the next
// save or read of the same targets, finishes (or puts back) while the targets are still what the set
// found there or its own new contents, and otherwise drops; after the disk was mounted again (other
// device or file numbers) a target is known by its content. A lock another copy of the program holds
// is waited for kStagedLockWaitMs at most: the write then fails with EWOULDBLOCK, its targets as they
// were.
// A replacement that fails puts the former contents back. Nothing is followed through a link: a
// target's folder below the common one, the staging folder and what is in it are real folders and
// files, or the write fails (ELOOP) and the recovery leaves them alone.

// The staging folder's name.
inline constexpr char kStagingFolderName[] = ".lumvex-staging";
// The longest wait for a lock of a staging folder that another copy of the program holds.
inline constexpr int kStagedLockWaitMs = 5000;

// The exclusive lock (flock) of the open file `fd`, waited for `waitMs` at most while another process
// holds it, `meanwhile` (when given) called between the looks. False with errno set when it cannot be
// had: EWOULDBLOCK when the wait ran out. A copy of the program stopped while it holds a lock never
// holds up another for ever.
bool lockWithin(int fd, int waitMs, const std::function<void()>& meanwhile = {});
// What the program does while a staged write waits for a lock of its staging folder (the windows'
// events, so that they are painted and answer the desktop): called between the looks. The main
// window installs it; empty (none) in a program without windows. A wait that runs out fails with
// EWOULDBLOCK when another copy of the program held the lock, EDEADLK when this process itself did
// (another of its windows): writeFailureText says which.
void setStagedLockWaitHook(std::function<void()> meanwhile);

// The mode bits a new file of the user gets: what the program's umask leaves of 0666.
unsigned newFileMode();

// One file: the target keeps its former content unless the whole new one is on the disk. A target
// that was a plain file keeps its mode; a new one gets newFileMode(). (So do the targets of every
// staged set, whoever wrote their stand-ins.)
bool writeWholeFileAtomic(const std::string& path, const std::string& bytes);
// Files that belong together (path, bytes), e.g. a design and its data file in DATA: all or none.
// On failure false is returned with the file that failed in `failedPath`.
bool writeFilesTogether(const std::vector<std::pair<std::string, std::string>>& files,
                        std::string* failedPath = nullptr);

enum class StagedStep;  // the steps where tests stop or fail a write (below)

// A staged set for writers that need the stand-in's path (a library or the office writes it):
// write the stand-ins (write(), or any writer at standIn()), then commit(). A set that is not
// committed is removed with everything in it when the object goes.
class StagedWrite {
  public:
    explicit StagedWrite(const std::vector<std::string>& targets);
    ~StagedWrite();
    StagedWrite(const StagedWrite&) = delete;
    StagedWrite& operator=(const StagedWrite&) = delete;

    bool ok() const { return error_ == 0; }
    // The errno of the first failure (0: none) and the target it concerned.
    int error() const { return error_; }
    std::string failedTarget() const;
    // Where the first failure lies, for the user to act on: the target, or a folder of the user's
    // when the folder is the cause (cannot be written, missing, a file or link in its place). A
    // failure in the staging folder names the first target.
    std::string failedPlace() const;
    // The failure for a message: "无法写入文件:<place>(<cause>)" or "无法写入文件夹:<place>(<cause>)".
    std::string failureText() const;
    // The GBK path of target `index`'s stand-in (it keeps the target's extension).
    std::string standIn(size_t index) const;
    // Writes the stand-in whole and flushes it to the disk.
    bool write(size_t index, const std::string& bytes);
    // Flushes every stand-in, writes the commit record and replaces the targets.
    bool commit();

  private:
    bool fail(size_t index, int error);
    void failAt(const std::filesystem::path& place, bool folder, int error);
    int step(StagedStep at, size_t index);
    std::vector<std::string> paths_;  // as given
    std::vector<std::filesystem::path> targets_;
    std::filesystem::path base_, set_, failedPlace_;
    int setLock_ = -1;
    int error_ = 0;
    size_t failedIndex_ = 0;
    bool failedPlaceIsFolder_ = false;
};

// A dead set that could not be settled, its files left as they are: what its record names (GBK paths
// of the user's files; empty where the record itself cannot be read) and the folder it is in. Such a
// set is one that began its renames (or may have) but no longer tells its own new content from a
// newer one: a set of an early version of the program whose replacement failed half way, or that was
// committed while a file it is still to replace was there (it kept no record of what that file held),
// a set whose record of its targets or their contents is damaged while the targets' numbers changed,
// a set holding a link or naming a target reached through one.
struct UnsettledSave {
    std::vector<std::string> targets;
    std::string folder;
};

// Finishes the committed sets of a folder's staging folder, puts back the failed ones and removes the
// uncommitted ones; a set whose writer still runs is left to it, and so is anything that is a link
// or is reached through one. Removes nothing but the sets. Never puts an older content over a newer
// one: a set that cannot be judged is left with its targets as they are, and added to `unsettled`
// (when given) for the user to be told. Runs at the start and when a category is listed. False when
// another copy of the program held the staging folder's locks longer than kStagedLockWaitMs
// (nothing was settled then).
bool finishStagedWrites(const std::string& folder, std::vector<UnsettledSave>* unsettled = nullptr);
// Reads files that belong together (a design's two files, to copy them) as one save left them: the
// dead sets over them are settled first, as a save settles them, and they are read under the lock a
// save replaces them under. 0, or ENOENT when one is missing, EWOULDBLOCK when another copy of the
// program held the lock longer than kStagedLockWaitMs, ENOTRECOVERABLE when a dead set over them
// could not be settled (they may be halves of two saves), another errno when one cannot be read.
// A save of the files settles that: it is newer than both halves.
int readFilesTogether(const std::vector<std::string>& paths, std::vector<std::string>& contents);
// The plain files of a folder (as listFiles) once its staged writes are finished.
std::vector<std::string> listFinishedFiles(const std::string& folder);
// The user-facing cause of a failed write, for an errno ("磁盘已满", ...): always words, never the
// number.
std::string writeFailureText(int error);

// The steps of a staged write where tests stop or fail it: the hook returns 0 to go on or the errno
// the step fails with (a test may also end the process there), or kStagedStopHere to leave the set
// on the disk as a program killed at that step leaves it (its lock given up). PutBack comes before
// each target is put back after a failed replacement; Open before the staging folder is made and
// locked (a failure there is the one its folder or lock gave). Empty: none.
enum class StagedStep { Write, Flush, Record, Rename, Renamed, PutBack, Open };
inline constexpr int kStagedStopHere = -1;
using StagedFaultPoint = std::function<int(StagedStep step, size_t index)>;
void setStagedFaultPoint(StagedFaultPoint point);

// What a file holds, as far as telling it from another content goes: its length and a 64-bit FNV-1a
// hash of its bytes (the staged writes' contents file keeps the same). Not cryptographic: another
// writer that put exactly the same bytes there counts as that content, which gives the same bytes.
// What survives the disk being mounted again, unlike its device and file numbers.
struct FileContent {
    uint64_t size = 0, hash = 0;
    bool operator==(const FileContent&) const = default;
};
FileContent contentOfBytes(std::string_view bytes);
// The content of the plain file `osName` (an operating-system name) in the open folder `folderFd`;
// nothing when there is no plain file of that name (a link is not followed) or it cannot be read.
std::optional<FileContent> contentOfFileAt(int folderFd, const std::string& osName);
// "<length>:<16 lower-case hex digits>", and back (nothing for any other text).
std::string fileContentText(const FileContent& content);
std::optional<FileContent> readFileContentText(std::string_view text);

int64_t fileLength(const std::string& path);

// A new, unique, empty temporary file; its GBK path (empty on failure).
std::string temporaryFileName(const std::string& suffix = "");

// The folder of the running executable, ending without a separator.
std::string runDirectory();
// Joins a folder and a name with exactly one "/".
std::string joinPath(const std::string& folder, const std::string& name);

// A design code, project or category name is a file name: refuses empty and blank-only names,
// blanks at either end, "/", "\", "." and "..", control characters and names too long for the
// file system. Returns the user-facing reason, empty when acceptable (common/names.cpp).
std::string checkFileName(const std::string& name);

// A data or report folder is listed, and projects, categories and report folders inside it are
// deleted with everything they hold: refuses an empty path, a relative one and the root ("/",
// "//", "/a/.." and the like). Returns the user-facing reason, empty when acceptable.
std::string checkDataFolder(const std::string& path);

}  // namespace common::fs
