// The staged-write service: every write of the user's files goes through a set of stand-ins in a
// hidden staging folder inside the targets' folder, a commit record and then the renames.
//
// Layout, for a set whose targets share the folder F (the deepest folder holding them all):
//   F/.lumvex-staging/create.lock      held (flock) while a set is opened or the sets recovered
//   F/.lumvex-staging/commit.lock      held while a set is committed or the sets recovered
//   F/.lumvex-staging/setXXXXXX/lock   held by the set's owner for as long as the set lives
//   F/.lumvex-staging/setXXXXXX/<i>    the new content of target i (with the target's extension)
//   F/.lumvex-staging/setXXXXXX/old<i> a second name of target i's former content
//   F/.lumvex-staging/setXXXXXX/commit the record naming the targets, written last
//   F/.lumvex-staging/setXXXXXX/abort  the record renamed when a replacement failed: put back
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/fs.h"

namespace common::fs {

namespace stdfs = std::filesystem;

namespace {

StagedFaultPoint& faultPoint() {
    static StagedFaultPoint point;
    return point;
}

int fault(StagedStep step, size_t index) { return faultPoint() ? faultPoint()(step, index) : 0; }

// Flushes the entries of a folder (the renames done in it) to the disk.
void flushFolder(const stdfs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the bytes as a new file and flushes it to the disk; returns 0 or the errno.
int writeFlushed(const stdfs::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = 0;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Flushes a file written by someone else (the office, a library) to the disk; 0 or the errno.
int flushFile(const stdfs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// An exclusive lock on a lock file (created when missing); -1 when it cannot be had.
int lockFile(const stdfs::path& file, bool wait) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return -1;
    }
    return fd;
}

class FolderLock {
  public:
    FolderLock(const stdfs::path& staging, const char* name) : fd_(lockFile(staging / name, true)) {}
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_;
};

// The stand-in of target i keeps the target's extension (the office reads the type from it).
stdfs::path standInName(size_t index, const stdfs::path& target) {
    return std::to_string(index) + target.extension().native();
}

struct RecordEntry {
    bool existed = false;
    stdfs::path relative;  // the target, from the folder holding the staging folder
};

std::string recordText(const std::vector<RecordEntry>& entries) {
    std::string text = "lumvex staged set\n";
    for (const RecordEntry& e : entries) {
        const std::string& name = e.relative.native();
        text += std::string(e.existed ? "1 " : "0 ") + std::to_string(name.size()) + " " + name + "\n";
    }
    return text + "end\n";
}

bool parseRecord(const std::string& text, std::vector<RecordEntry>& entries) {
    const std::string head = "lumvex staged set\n";
    if (text.compare(0, head.size(), head) != 0) return false;
    size_t at = head.size();
    while (text.compare(at, std::string::npos, "end\n") != 0) {
        if (at + 4 > text.size() || (text[at] != '0' && text[at] != '1') || text[at + 1] != ' ' ||
            text[at + 2] < '0' || text[at + 2] > '9')
            return false;
        RecordEntry e;
        e.existed = text[at] == '1';
        char* end = nullptr;
        const unsigned long long length = std::strtoull(text.c_str() + at + 2, &end, 10);
        // A length beyond the record could wrap the sums below around to an earlier line.
        if (*end != ' ' || length == 0 || length >= text.size()) return false;
        const size_t start = static_cast<size_t>(end - text.c_str()) + 1;
        if (start + length >= text.size() || text[start + length] != '\n') return false;
        e.relative = text.substr(start, length);
        if (e.relative.is_absolute() || e.relative.lexically_normal().native().starts_with(".."))
            return false;
        entries.push_back(std::move(e));
        at = start + length + 1;
    }
    return !entries.empty();
}

// Finishes a committed set: every stand-in still there replaces its target.
void rollForward(const stdfs::path& base, const stdfs::path& set, const std::vector<RecordEntry>& entries) {
    std::error_code ec;
    for (size_t i = 0; i < entries.size(); ++i) {
        const stdfs::path target = base / entries[i].relative;
        const stdfs::path standIn = set / standInName(i, target);
        if (stdfs::exists(stdfs::symlink_status(standIn, ec))) stdfs::rename(standIn, target, ec);
        flushFolder(target.parent_path());
    }
}

// Undoes a set whose replacement failed: every target gets its former content back, a target that
// was new and already replaced goes again.
void rollBack(const stdfs::path& base, const stdfs::path& set, const std::vector<RecordEntry>& entries) {
    std::error_code ec;
    for (size_t i = 0; i < entries.size(); ++i) {
        const stdfs::path target = base / entries[i].relative;
        const stdfs::path old = set / ("old" + std::to_string(i));
        const stdfs::path standIn = set / standInName(i, target);
        if (stdfs::exists(stdfs::symlink_status(old, ec))) {
            stdfs::rename(old, target, ec);
        } else if (!entries[i].existed && !stdfs::exists(stdfs::symlink_status(standIn, ec))) {
            stdfs::remove(target, ec);
        }
        flushFolder(target.parent_path());
    }
}

bool readRecord(const stdfs::path& file, std::vector<RecordEntry>& entries) {
    std::string text;
    return readWholeFile(fromOsPath(file), text) && parseRecord(text, entries);
}

// The deepest folder holding every target.
stdfs::path commonFolder(const std::vector<stdfs::path>& targets) {
    stdfs::path base = targets.front().parent_path();
    for (const stdfs::path& t : targets) {
        const stdfs::path folder = t.parent_path();
        while (!base.empty()) {
            const std::string b = base.native(), f = folder.native();
            if (f == b || (f.starts_with(b) && (b.back() == '/' || f[b.size()] == '/'))) break;
            base = base.parent_path() == base ? stdfs::path() : base.parent_path();
        }
    }
    return base.empty() ? stdfs::path(".") : base;
}

}  // namespace

void setStagedFaultPoint(StagedFaultPoint point) { faultPoint() = std::move(point); }

StagedWrite::StagedWrite(const std::vector<std::string>& targets) : paths_(targets) {
    for (const std::string& t : targets) targets_.push_back(toOsPath(t).lexically_normal());
    if (targets_.empty()) {
        error_ = EINVAL;
        return;
    }
    base_ = commonFolder(targets_);
    const stdfs::path staging = base_ / kStagingFolderName;
    if (::mkdir(staging.c_str(), 0777) != 0 && errno != EEXIST) {
        error_ = errno;
        return;
    }
    // The set and its lock appear together: a recovery never sees a set without its owner's lock.
    const FolderLock lock(staging, "create.lock");
    if (!lock.held()) {
        error_ = errno != 0 ? errno : EIO;
        return;
    }
    std::string pattern = (staging / "setXXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error_ = errno;
        return;
    }
    set_ = pattern;
    setLock_ = lockFile(set_ / "lock", false);
    if (setLock_ < 0) {
        error_ = errno != 0 ? errno : EIO;
        std::error_code ec;
        stdfs::remove_all(set_, ec);
        set_.clear();
    }
}

StagedWrite::~StagedWrite() {
    if (!set_.empty()) {
        std::error_code ec;
        stdfs::remove_all(set_, ec);
    }
    if (setLock_ >= 0) ::close(setLock_);
}

std::string StagedWrite::standIn(size_t index) const {
    if (set_.empty() || index >= targets_.size()) return {};
    return fromOsPath(set_ / standInName(index, targets_[index]));
}

bool StagedWrite::fail(size_t index, int error) {
    if (error_ == 0) {
        error_ = error != 0 ? error : EIO;
        failedIndex_ = index;
    }
    return false;
}

bool StagedWrite::write(size_t index, const std::string& bytes) {
    if (error_ != 0 || set_.empty()) return fail(index, error_);
    if (const int e = fault(StagedStep::Write, index)) return fail(index, e);
    if (const int e = writeFlushed(set_ / standInName(index, targets_[index]), bytes)) return fail(index, e);
    return true;
}

bool StagedWrite::commit() {
    if (error_ != 0 || set_.empty()) return fail(0, error_);
    std::error_code ec;
    // Every new content is complete on the disk before any target changes.
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (const int e = fault(StagedStep::Flush, i)) return fail(i, e);
        if (const int e = flushFile(set_ / standInName(i, targets_[i]))) return fail(i, e);
    }
    const stdfs::path staging = set_.parent_path();
    const FolderLock lock(staging, "commit.lock");  // two copies of the program never mix their sets
    if (!lock.held()) return fail(0, errno);
    // A second name for every former content, so a failed replacement can put it back.
    std::vector<RecordEntry> entries;
    for (size_t i = 0; i < targets_.size(); ++i) {
        RecordEntry e;
        e.relative = targets_[i].lexically_relative(base_);
        e.existed = stdfs::is_regular_file(stdfs::symlink_status(targets_[i], ec));
        if (e.existed) {
            const stdfs::path old = set_ / ("old" + std::to_string(i));
            if (::link(targets_[i].c_str(), old.c_str()) != 0 &&
                !stdfs::copy_file(targets_[i], old, stdfs::copy_options::overwrite_existing, ec))
                return fail(i, ec ? ec.value() : errno);
        }
        entries.push_back(std::move(e));
    }
    // The record goes last: from here on the set is finished, by this process or the next recovery.
    if (const int e = fault(StagedStep::Record, 0)) return fail(0, e);
    if (const int e = writeFlushed(set_ / "commit.part", recordText(entries))) return fail(0, e);
    stdfs::rename(set_ / "commit.part", set_ / "commit", ec);
    if (ec) return fail(0, ec.value());
    flushFolder(set_);
    for (size_t i = 0; i < targets_.size(); ++i) {
        int e = fault(StagedStep::Rename, i);
        if (e == 0 && ::rename((set_ / standInName(i, targets_[i])).c_str(), targets_[i].c_str()) != 0)
            e = errno;
        if (e == 0) e = fault(StagedStep::Renamed, i);
        if (e != 0) {
            // Put back: the record turns into an abort record first, so a kill now is undone too.
            stdfs::rename(set_ / "commit", set_ / "abort", ec);
            flushFolder(set_);
            rollBack(base_, set_, entries);
            return fail(i, e);
        }
    }
    for (const stdfs::path& t : targets_) flushFolder(t.parent_path());
    stdfs::remove_all(set_, ec);
    set_.clear();
    return true;
}

std::string StagedWrite::failedTarget() const {
    return error_ != 0 && failedIndex_ < paths_.size() ? paths_[failedIndex_] : std::string();
}

namespace {

// Finishes or removes the sets of the folder's staging folder (see finishStagedWrites).
void finishSets(const stdfs::path& base) {
    const stdfs::path staging = base / kStagingFolderName;
    std::error_code ec;
    if (!stdfs::is_directory(staging, ec)) return;
    const FolderLock creating(staging, "create.lock"), committing(staging, "commit.lock");
    if (!creating.held() || !committing.held()) return;
    for (stdfs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        const stdfs::path set = it->path();
        if (set.extension() == ".lock") continue;
        std::error_code typeEc;
        if (!it->is_directory(typeEc) || it->is_symlink(typeEc)) {
            stdfs::remove(set, typeEc);
            continue;
        }
        // A set whose owner still runs is left to it.
        const int owner = lockFile(set / "lock", false);
        if (owner < 0 && errno == EWOULDBLOCK) continue;
        std::vector<RecordEntry> entries;
        if (readRecord(set / "commit", entries)) {
            rollForward(base, set, entries);
        } else if (readRecord(set / "abort", entries)) {
            rollBack(base, set, entries);
        }
        stdfs::remove_all(set, typeEc);
        if (owner >= 0) ::close(owner);
    }
}

// The plain files of the folder, less the stand-ins an earlier version of the program left beside
// their targets ("C1.tmp18071", "C1.old18071"), which are removed where the target itself is there.
std::vector<std::string> filesWithoutOldStandIns(const std::string& folder) {
    const std::vector<std::string> names = listFiles(folder);  // sorted: the targets are searched
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        bool leftOver = false;
        for (const char* what : {".tmp", ".old"}) {
            const size_t at = name.rfind(what);
            if (at == std::string::npos || at == 0 || at + 4 == name.size()) continue;
            if (name.find_first_not_of("0123456789", at + 4) != std::string::npos) continue;
            leftOver = std::binary_search(names.begin(), names.end(), name.substr(0, at)) &&
                       deleteFile(joinPath(folder, name));
            if (leftOver) break;
        }
        if (!leftOver) kept.push_back(name);
    }
    return kept;
}

}  // namespace

void finishStagedWrites(const std::string& folder) {
    finishSets(toOsPath(folder));
    filesWithoutOldStandIns(folder);
}

std::vector<std::string> listFinishedFiles(const std::string& folder) {
    finishSets(toOsPath(folder));
    return filesWithoutOldStandIns(folder);
}

std::string writeFailureText(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "磁盘已满";
        case EACCES:
        case EPERM:
        case EROFS:
            return "文件夹不能写入";
        case ENOTDIR:
            return "文件夹的位置上是一个文件";
        case ENOENT:
            return "文件夹不存在";
        default:
            return "写入出错(错误号" + std::to_string(error) + ")";
    }
}

}  // namespace common::fs
