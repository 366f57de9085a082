// The staged-write service: every write of the user's files goes through a set of stand-ins in a
// hidden staging folder inside the targets' folder, a commit record and then the renames.
//
// Layout, for a set whose targets share the folder F (the deepest folder holding them all):
//   F/.lumvex-staging/create.lock      held (flock) while a set is opened or the sets recovered
//   F/.lumvex-staging/commit.lock      held while a set is committed or the sets recovered
//   F/.lumvex-staging/setXXXXXX/lock   held by the set's owner for as long as the set lives
//   F/.lumvex-staging/setXXXXXX/<i>    the new content of target i (with the target's extension)
//   F/.lumvex-staging/setXXXXXX/old<i> a second name of target i's former content
//   F/.lumvex-staging/setXXXXXX/targets what target i, its second name and its new content were when
//                                      the set was committed (device, number, length, time, type)
//   F/.lumvex-staging/setXXXXXX/contents what target i held then and its new content hold (length and
//                                      a hash): what still tells them after the disk is mounted again
//   F/.lumvex-staging/setXXXXXX/commit the record naming the targets, written last
//   F/.lumvex-staging/setXXXXXX/abort  the record renamed when a replacement failed: put back
//
// A set left by a program that died is finished or undone only while every target is still either
// what the set found there or the set's own new content: a target that anything else replaced since
// (a newer save by another copy of the program) makes the set be dropped, so an older save never
// lands over a newer one and a pair never ends up half of each. A target is known by its device,
// number, length and time, or where those changed (the disk mounted again under another device
// number; a network share numbers its files anew) by its content. A set that cannot be judged so (a
// set of an early version, which recorded neither, whose replacement failed half way or that is still
// to replace a file it found; a damaged record of its targets; a link in it) is left with its targets
// as they are and said: an older content never lands over a newer one on a guess. Nothing is followed
// through a link: a staging folder, set, record, lock or stand-in that is a link, or a target reached
// through one, is left as it is. Only the sets are ever removed; no file is removed for what its name
// looks like.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "common/fs.h"
#include "common/staged_set.h"

namespace common::fs {

namespace stdfs = std::filesystem;
using namespace staged;

namespace {

StagedFaultPoint& faultPoint() {
    static StagedFaultPoint point;
    return point;
}

int fault(StagedStep step, size_t index) { return faultPoint() ? faultPoint()(step, index) : 0; }

// Writes the bytes as a new file and flushes it to the disk; returns 0 or the errno.
int writeFlushed(const stdfs::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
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

// The mode a target's new content takes: the target's own where it replaces a plain file (a replaced
// file keeps its mode), else the one the user's umask gives a new file. No link is followed.
mode_t modeFor(const stdfs::path& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    return static_cast<mode_t>(newFileMode());
}

// Gives a stand-in, whoever wrote it (this service, the office, a library), the mode of its target
// and flushes it to the disk; 0 or the errno. The mode is set on the file held open, never by its
// name again, and only on a plain file: what is checked is what changes.
int finishStandIn(const stdfs::path& file, mode_t mode) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? ELOOP : 0;
    if (error == 0 && (st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

std::function<void()>& lockWaitHook() {
    static std::function<void()> hook;
    return hook;
}

// The lock files of staging folders this process holds now (by their path), to tell a lock held by
// another of its own windows from one another copy of the program holds.
std::mutex heldLocksMutex;
std::multiset<std::string>& heldLocks() {
    static std::multiset<std::string> held;
    return held;
}

std::string lockKey(const stdfs::path& file) {
    std::error_code ec;
    const stdfs::path absolute = stdfs::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().native();
}

// An exclusive lock on a lock file of the staging folder (created when missing, never through a
// link); -1 with errno set when it cannot be had. With `wait`, a lock another process holds is waited
// for kStagedLockWaitMs at most (a copy of the program stopped while it holds it must not hold up
// every other one), the program's windows answering meanwhile, then EWOULDBLOCK; EDEADLK when it was
// this process that held it all the while (another of its windows).
int lockFile(const stdfs::path& file, bool wait) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (!lockWithin(fd, wait ? kStagedLockWaitMs : 0, wait ? lockWaitHook() : std::function<void()>())) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            const std::lock_guard<std::mutex> guard(heldLocksMutex);
            if (heldLocks().count(lockKey(file)) != 0) error = EDEADLK;
        }
        errno = error;
        return -1;
    }
    return fd;
}

class FolderLock {
  public:
    FolderLock(const stdfs::path& staging, const char* name)
        : key_(lockKey(staging / name)),
          fd_(lockFile(staging / name, true)),
          error_(fd_ < 0 ? (errno != 0 ? errno : EIO) : 0) {
        if (fd_ < 0) return;
        const std::lock_guard<std::mutex> guard(heldLocksMutex);
        heldLocks().insert(key_);
    }
    ~FolderLock() {
        if (fd_ < 0) return;
        {
            const std::lock_guard<std::mutex> guard(heldLocksMutex);
            heldLocks().erase(heldLocks().find(key_));
        }
        ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }
    // Why it is not held: EWOULDBLOCK when another copy of the program held it longer than the wait,
    // EDEADLK when this process did.
    int error() const { return error_; }

  private:
    std::string key_;
    int fd_;
    int error_;
};

// The wait ran out: another copy of the program, or another window of this one, holds the lock.
bool heldByAnother(int error) { return error == EWOULDBLOCK || error == EDEADLK; }

// The staging folder of a folder, when it is a real folder (not a link, not a file).
bool isRealFolder(const stdfs::path& folder) { return identityOf(folder).type == S_IFDIR; }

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

// The failures that concern the folder of a file rather than the file itself.
bool concernsTheFolder(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
}

// The set's staging folder as a real folder, made when missing; 0 or the errno.
int makeStagingFolder(const stdfs::path& staging) {
    if (::mkdir(staging.c_str(), 0777) == 0) return 0;
    if (errno != EEXIST) return errno;
    const Identity there = identityOf(staging);
    return there.type == S_IFDIR ? 0 : there.type == S_IFLNK ? ELOOP : ENOTDIR;
}

// The device of a folder, following links above it as the targets' paths do; 0 when unknown.
unsigned long long deviceOf(const stdfs::path& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_dev) : 0;
}

}  // namespace

void setStagedFaultPoint(StagedFaultPoint point) { faultPoint() = std::move(point); }

void setStagedLockWaitHook(std::function<void()> meanwhile) { lockWaitHook() = std::move(meanwhile); }

StagedWrite::StagedWrite(const std::vector<std::string>& targets) : paths_(targets) {
    for (const std::string& t : targets) targets_.push_back(toOsPath(t).lexically_normal());
    if (targets_.empty()) {
        error_ = EINVAL;
        return;
    }
    base_ = commonFolder(targets_);
    // A target's folder below the base is a real one: a link there is not followed.
    for (const stdfs::path& t : targets_) {
        stdfs::path where;
        if (const int e = checkFoldersBetween(base_, t.lexically_relative(base_), &where)) {
            failAt(where, true, e);
            return;
        }
    }
    // A target's folder on another disk than the staging folder (a disk mounted there) cannot take
    // its stand-in by a rename: said before anything is written.
    const unsigned long long device = deviceOf(base_);
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (device != 0 && deviceOf(targets_[i].parent_path()) != device) {
            failedIndex_ = i;
            failAt(targets_[i], false, EXDEV);
            return;
        }
    }
    // The locks and sets the service keeps for itself are never named: a failure there names the
    // first target.
    const stdfs::path staging = base_ / kStagingFolderName;
    if (const int e = fault(StagedStep::Open, 0)) {
        failAt(targets_.front(), false, e == kStagedStopHere ? ECANCELED : e);
        return;
    }
    if (const int e = makeStagingFolder(staging)) {
        // A file or a link in the staging folder's place is named: the user has to move it away.
        if (e == ELOOP || e == ENOTDIR) {
            failAt(staging, true, e);
        } else {
            failAt(targets_.front(), false, e);
        }
        return;
    }
    // The set and its lock appear together: a recovery never sees a set without its owner's lock.
    const FolderLock lock(staging, "create.lock");
    if (!lock.held()) {
        failAt(targets_.front(), false, lock.error());
        return;
    }
    std::string pattern = (staging / "setXXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) {
        failAt(targets_.front(), false, errno);
        return;
    }
    set_ = pattern;
    setLock_ = lockFile(set_ / "lock", false);
    if (setLock_ < 0) {
        failAt(targets_.front(), false, errno != 0 ? errno : EIO);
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

void StagedWrite::failAt(const stdfs::path& place, bool folder, int error) {
    if (error_ != 0) return;
    error_ = error != 0 ? error : EIO;
    failedPlace_ = place;
    failedPlaceIsFolder_ = folder;
}

bool StagedWrite::fail(size_t index, int error) {
    if (error_ == 0) {
        error_ = error != 0 ? error : EIO;
        failedIndex_ = index;
        const stdfs::path& target = targets_[std::min(index, targets_.size() - 1)];
        failedPlaceIsFolder_ = concernsTheFolder(error_);
        failedPlace_ = failedPlaceIsFolder_ ? target.parent_path() : target;
    }
    return false;
}

int StagedWrite::step(StagedStep at, size_t index) {
    const int e = fault(at, index);
    if (e != kStagedStopHere) return e;
    // Left on the disk as a program killed here leaves it: the set stays, its lock is given up.
    if (setLock_ >= 0) ::close(setLock_);
    setLock_ = -1;
    set_.clear();
    return ECANCELED;
}

bool StagedWrite::write(size_t index, const std::string& bytes) {
    if (error_ != 0 || set_.empty()) return fail(index, error_);
    if (const int e = step(StagedStep::Write, index)) return fail(index, e);
    if (const int e = writeFlushed(set_ / standInName(index, targets_[index]), bytes)) return fail(index, e);
    return true;
}

bool StagedWrite::commit() {
    if (error_ != 0 || set_.empty()) return fail(0, error_);
    std::error_code ec;
    // Every new content is complete on the disk, with its target's mode, before any target changes.
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (const int e = step(StagedStep::Flush, i)) return fail(i, e);
        if (const int e = finishStandIn(set_ / standInName(i, targets_[i]), modeFor(targets_[i])))
            return fail(i, e);
    }
    const stdfs::path staging = set_.parent_path();
    const FolderLock lock(staging, "commit.lock");  // two copies of the program never mix their sets
    if (!lock.held()) return fail(0, lock.error());
    FoundSet own;
    own.base = base_;
    own.folder = set_;
    own.committed = true;
    for (const stdfs::path& t : targets_) own.entries.push_back({false, t.lexically_relative(base_)});
    // A set a dead copy of the program left over the same targets is settled first, so it can never
    // be finished later over this one.
    // One that cannot be settled is left, and removed once this save has replaced all it names.
    std::vector<stdfs::path> over;
    for (const RecordEntry& e : own.entries) over.push_back(e.relative);
    std::vector<stdfs::path> superseded;
    for (const stdfs::path& other : setsOf(staging)) {
        if (other == set_) continue;
        UnsettledSet left;
        if (settleSet(base_, other, &over, &left) == Settled::Unsettled && left.removable &&
            std::all_of(left.targets.begin(), left.targets.end(), [&](const stdfs::path& t) {
                return std::find(over.begin(), over.end(), t) != over.end();
            }))
            superseded.push_back(other);
    }
    // A second name for every former content, so a failed replacement can put it back, and what
    // every target is now, so that only this state is ever finished or put back.
    std::vector<TargetContents> contents;
    for (size_t i = 0; i < targets_.size(); ++i) {
        TargetIdentities t;
        t.before = identityOf(targets_[i]);
        own.entries[i].existed = isPlainFile(t.before);
        if (own.entries[i].existed) {
            const stdfs::path old = own.former(i);
            if (::link(targets_[i].c_str(), old.c_str()) != 0 &&
                !stdfs::copy_file(targets_[i], old, stdfs::copy_options::overwrite_existing, ec))
                return fail(i, ec ? ec.value() : errno);
            t.former = identityOf(old);
        }
        t.fresh = identityOf(own.standIn(i));
        if (!isPlainFile(t.fresh)) return fail(i, t.fresh.present ? ELOOP : ENOENT);
        own.identities.push_back(t);
        contents.push_back(
            {isPlainFile(t.before) ? contentOf(targets_[i]) : std::nullopt, contentOf(own.standIn(i))});
        if (!contents.back().fresh) return fail(i, EIO);
    }
    // The record goes last: from here on the set is finished, by this process or the next recovery.
    if (const int e = step(StagedStep::Record, 0)) return fail(0, e);
    if (const int e = writeFlushed(set_ / "targets", targetsText(own.identities))) return fail(0, e);
    if (const int e = writeFlushed(set_ / "contents", contentsText(contents))) return fail(0, e);
    if (const int e = writeFlushed(set_ / "commit.part", recordText(own.entries))) return fail(0, e);
    stdfs::rename(set_ / "commit.part", set_ / "commit", ec);
    if (ec) return fail(0, ec.value());
    flushFolder(set_);
    for (size_t i = 0; i < targets_.size(); ++i) {
        int e = step(StagedStep::Rename, i);
        if (e == 0 && ::rename(own.standIn(i).c_str(), targets_[i].c_str()) != 0) e = errno;
        if (e == 0) e = step(StagedStep::Renamed, i);
        if (e != 0) {
            if (set_.empty()) return fail(i, e);  // stopped here
            // Put back: the record turns into an abort record first, so a kill now is undone too.
            stdfs::rename(set_ / "commit", set_ / "abort", ec);
            flushFolder(set_);
            for (size_t j = 0; j < targets_.size(); ++j) {
                if (const int stop = step(StagedStep::PutBack, j); stop != 0 && set_.empty()) break;
                putBack(own, j);
            }
            return fail(i, e);
        }
    }
    for (const stdfs::path& t : targets_) flushFolder(t.parent_path());
    stdfs::remove_all(set_, ec);
    set_.clear();
    // A dead set that could not be settled is moot now: this save is newer than anything it holds.
    for (const stdfs::path& other : superseded) stdfs::remove_all(other, ec);
    flushFolder(staging);
    return true;
}

std::string StagedWrite::failedTarget() const {
    return error_ != 0 && failedIndex_ < paths_.size() ? paths_[failedIndex_] : std::string();
}

std::string StagedWrite::failedPlace() const {
    return error_ != 0 ? fromOsPath(failedPlace_) : std::string();
}

std::string StagedWrite::failureText() const {
    if (error_ == 0) return {};
    return std::string(failedPlaceIsFolder_ ? "无法写入文件夹:" : "无法写入文件:") + failedPlace() + "(" +
           writeFailureText(error_) + ")";
}

bool finishStagedWrites(const std::string& folder, std::vector<UnsettledSave>* unsettled) {
    const stdfs::path base = toOsPath(folder);
    const stdfs::path staging = base / kStagingFolderName;
    if (!isRealFolder(staging)) return true;  // none, or a link or a file in its place: left alone
    const FolderLock creating(staging, "create.lock");
    if (!creating.held()) return !heldByAnother(creating.error());
    const FolderLock committing(staging, "commit.lock");
    if (!committing.held()) return !heldByAnother(committing.error());
    for (const stdfs::path& set : setsOf(staging)) {
        UnsettledSet left;
        if (settleSet(base, set, nullptr, &left) != Settled::Unsettled || unsettled == nullptr) continue;
        UnsettledSave save;
        save.folder = folder;
        for (const stdfs::path& t : left.targets) save.targets.push_back(fromOsPath(base / t));
        unsettled->push_back(std::move(save));
    }
    return true;
}

int readFilesTogether(const std::vector<std::string>& paths, std::vector<std::string>& contents) {
    contents.clear();
    if (paths.empty()) return EINVAL;
    std::vector<stdfs::path> targets;
    for (const std::string& p : paths) targets.push_back(toOsPath(p).lexically_normal());
    const stdfs::path base = commonFolder(targets);
    const stdfs::path staging = base / kStagingFolderName;
    // Under the lock a save replaces its targets under, after the dead sets over them are settled
    // as a save settles them: never half of one save and half of another.
    // Where the lock cannot be had for another reason (a read-only disk) nothing can be settled:
    // the files are read as they are.
    std::optional<FolderLock> committing;
    if (isRealFolder(staging)) committing.emplace(staging, "commit.lock");
    if (committing && heldByAnother(committing->error())) return committing->error();
    if (committing && committing->held()) {
        std::vector<stdfs::path> over;
        for (const stdfs::path& t : targets) over.push_back(t.lexically_relative(base));
        bool unsettled = false;
        for (const stdfs::path& set : setsOf(staging))
            unsettled = settleSet(base, set, &over) == Settled::Unsettled || unsettled;
        if (unsettled) return ENOTRECOVERABLE;
    }
    for (const std::string& p : paths) {
        contents.emplace_back();
        if (!readWholeFile(p, contents.back())) {
            const int error = isFile(p) ? EIO : ENOENT;
            contents.clear();
            return error;
        }
    }
    return 0;
}

std::vector<std::string> listFinishedFiles(const std::string& folder) {
    finishStagedWrites(folder);
    return listFiles(folder);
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
        case EISDIR:
        case ENOTEMPTY:
            return "文件的位置上是一个文件夹";
        case ELOOP:
            return "位置上是一个链接";
        case ENOENT:
            return "文件夹不存在";
        case EXDEV:
            return "文件夹在另一个磁盘上";
        case EWOULDBLOCK:
            return "本程序的另一个副本正在这个文件夹中保存文件,请等它保存完再试";
        case ENOTRECOVERABLE:
            return "上一次保存没有完成,不能判断这些文件是不是同一次保存的";
        case EDEADLK:
            return "本程序的另一个窗口正在这个文件夹中保存文件,请等它保存完再试";
        case ENAMETOOLONG:
            return "文件名太长";
        case EFBIG:
            return "文件太大";
        case EIO:
            return "磁盘读写出错";
        case EBUSY:
        case ETXTBSY:
            return "文件正在被使用";
        case EMFILE:
        case ENFILE:
            return "同时打开的文件太多";
        case ENOMEM:
            return "内存不足";
        case ENODEV:
        case ENXIO:
        case ENOTCONN:
        case ESTALE:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH:
        case ETIMEDOUT:
            return "磁盘或网络文件夹不可用";
        default:
            return "写入出错";
    }
}

}  // namespace common::fs
