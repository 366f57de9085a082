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

// Flushes a file written by someone else (the office, a library) to the disk; 0 or the errno.
int flushFile(const stdfs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Reads a small file of the set (a record), never through a link; false when it is not there, is
// no plain file or is larger than any record.
bool readSetFile(const stdfs::path& file, std::string& text) {
    constexpr size_t kLargest = 1 << 20;
    text.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kLargest;
    char block[4096];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(block, static_cast<size_t>(n));
        ok = text.size() <= kLargest;
    }
    ::close(fd);
    return ok;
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

// What identifies a file on its disk, taken without following a link: device, number, length, time
// of the last change of its content and type; or that nothing is there.
struct Identity {
    bool present = false;
    unsigned long long device = 0, inode = 0, size = 0, type = 0;
    long long mtimeNs = 0;
};

Identity identityOf(const stdfs::path& file) {
    Identity id;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return id;
    id.present = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    id.type = st.st_mode & S_IFMT;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

bool same(const Identity& a, const Identity& b) {
    if (!a.present || !b.present) return a.present == b.present;
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.type == b.type &&
           a.mtimeNs == b.mtimeNs;
}

bool isPlainFile(const Identity& id) { return id.present && id.type == S_IFREG; }

// What a file holds, as far as telling it from another content goes (its length and hash), or
// nothing when there is no plain file there (a link is not followed).
using Content = std::optional<FileContent>;

Content contentOf(const stdfs::path& file) { return contentOfFileAt(AT_FDCWD, file.string()); }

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
stdfs::path standInName(size_t index, const stdfs::path& target) {
    return std::to_string(index) + target.extension().native();
}

stdfs::path formerName(size_t index) { return "old" + std::to_string(index); }

struct RecordEntry {
    bool existed = false;
    stdfs::path relative;  // the target, from the folder holding the staging folder
};

// A target's place in a record: below the folder, in plain steps, and not in the staging folder.
bool isPlainRelativePath(const stdfs::path& relative) {
    if (relative.empty() || relative.is_absolute() || !relative.has_filename()) return false;
    if (relative.lexically_normal() != relative) return false;
    bool first = true;
    for (const stdfs::path& step : relative) {
        if (step.empty() || step == "." || step == ".." || (first && step == kStagingFolderName))
            return false;
        first = false;
    }
    return true;
}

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
        if (!isPlainRelativePath(e.relative)) return false;
        for (const RecordEntry& earlier : entries)
            if (earlier.relative == e.relative) return false;
        entries.push_back(std::move(e));
        at = start + length + 1;
    }
    return !entries.empty();
}

const char kTargetsHead[] = "lumvex staged targets\n";

std::string identityText(const Identity& id) {
    if (!id.present) return "-";
    return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.mtimeNs) + ":" + std::to_string(id.type);
}

std::string targetsText(const std::vector<TargetIdentities>& targets) {
    std::string text = kTargetsHead;
    for (const TargetIdentities& t : targets)
        text += identityText(t.before) + " " + identityText(t.former) + " " + identityText(t.fresh) + "\n";
    return text + "end\n";
}

// One decimal number of an identity, whole and in range.
bool readUnsigned(const std::string& text, unsigned long long& value) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool readSigned(const std::string& text, long long& value) {
    const bool negative = !text.empty() && text[0] == '-';
    unsigned long long magnitude = 0;
    if (!readUnsigned(negative ? text.substr(1) : text, magnitude)) return false;
    if (magnitude > (negative ? 9223372036854775808ULL : 9223372036854775807ULL)) return false;
    value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return true;
}

bool parseIdentity(const std::string& text, Identity& id) {
    id = {};
    if (text == "-") return true;
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t colon = text.find(':', at);
        parts.push_back(text.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    if (parts.size() != 5 || !readUnsigned(parts[0], id.device) || !readUnsigned(parts[1], id.inode) ||
        !readUnsigned(parts[2], id.size) || !readSigned(parts[3], id.mtimeNs) ||
        !readUnsigned(parts[4], id.type))
        return false;
    id.present = true;
    return true;
}

bool parseTargets(const std::string& text, size_t count, std::vector<TargetIdentities>& targets) {
    targets.clear();
    if (text.compare(0, sizeof kTargetsHead - 1, kTargetsHead) != 0) return false;
    size_t at = sizeof kTargetsHead - 1;
    while (targets.size() < count) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(at, end - at);
        const size_t first = line.find(' '),
                     second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) return false;
        TargetIdentities t;
        if (!parseIdentity(line.substr(0, first), t.before) ||
            !parseIdentity(line.substr(first + 1, second - first - 1), t.former) ||
            !parseIdentity(line.substr(second + 1), t.fresh) || !isPlainFile(t.fresh))
            return false;
        targets.push_back(t);
        at = end + 1;
    }
    return text.compare(at, std::string::npos, "end\n") == 0;
}

const char kContentsHead[] = "lumvex staged contents\n";

std::string contentText(const Content& c) { return c ? fileContentText(*c) : "-"; }

std::string contentsText(const std::vector<TargetContents>& targets) {
    std::string text = kContentsHead;
    for (const TargetContents& t : targets) text += contentText(t.before) + " " + contentText(t.fresh) + "\n";
    return text + "end\n";
}

bool parseContent(const std::string& text, Content& c) {
    c = text == "-" ? std::nullopt : readFileContentText(text);
    return text == "-" || c.has_value();
}

bool parseContents(const std::string& text, size_t count, std::vector<TargetContents>& targets) {
    targets.clear();
    if (text.compare(0, sizeof kContentsHead - 1, kContentsHead) != 0) return false;
    size_t at = sizeof kContentsHead - 1;
    while (targets.size() < count) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(at, end - at);
        const size_t space = line.find(' ');
        TargetContents t;
        if (space == std::string::npos || !parseContent(line.substr(0, space), t.before) ||
            !parseContent(line.substr(space + 1), t.fresh) || !t.fresh)
            return false;
        targets.push_back(t);
        at = end + 1;
    }
    return text.compare(at, std::string::npos, "end\n") == 0;
}

// Every folder between the base and the target is a real folder (no link, no file); 0 or the errno
// that says what is in the way, with the place where it is.
int checkFoldersBetween(const stdfs::path& base, const stdfs::path& relative, stdfs::path* where = nullptr) {
    stdfs::path at = base;
    const stdfs::path folders = relative.parent_path();
    for (const stdfs::path& step : folders) {
        at /= step;
        struct stat st {};
        int error = 0;
        if (::lstat(at.c_str(), &st) != 0) {
            error = errno;
        } else if (S_ISLNK(st.st_mode)) {
            error = ELOOP;
        } else if (!S_ISDIR(st.st_mode)) {
            error = ENOTDIR;
        }
        if (error != 0) {
            if (where != nullptr) *where = at;
            return error;
        }
    }
    return 0;
}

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

// The numbers the set recorded still hold on the disk (it was not mounted again since): one of the
// set's own files still shows what was recorded of it.
bool recordedNumbersHold(const FoundSet& set) {
    for (size_t i = 0; i < set.identities.size(); ++i) {
        const TargetIdentities& t = set.identities[i];
        if (t.former.present && same(t.former, identityOf(set.former(i)))) return true;
        if (same(t.fresh, identityOf(set.standIn(i)))) return true;
    }
    return false;
}

// What a target of a set with identities holds now: the set's new content, what the set found there
// (its former content, or nothing where it was new), both (a save of the same bytes), neither
// (anything else put there since), or unknown: its numbers changed, no record of the contents tells
// (an earlier version wrote none, or it is damaged) and the set's own files show other numbers too
// (the disk was mounted again).
struct TargetNow {
    bool fresh = false, found = false, unknown = false;
    bool changed() const { return !fresh && !found && !unknown; }
};

TargetNow targetNow(const FoundSet& set, size_t i) {
    const Identity now = identityOf(set.target(i));
    const TargetIdentities& t = set.identities[i];
    TargetNow m;
    m.fresh = same(t.fresh, now);
    m.found = !m.fresh && (same(t.before, now) || (t.former.present && same(t.former, now)));
    if (m.fresh || m.found || !isPlainFile(now)) return m;
    if (!set.contents.empty()) {
        // The numbers changed (another device number after the disk was mounted again; new file
        // numbers on a network share): the content tells.
        const Content content = contentOf(set.target(i));
        m.fresh = content == set.contents[i].fresh;
        m.found = content == set.contents[i].before;
        return m;
    }
    m.unknown = !recordedNumbersHold(set);
    return m;
}

// Whether the stand-in of target i is still the set's new content; nothing when nothing tells.
std::optional<bool> standInIsFresh(const FoundSet& set, size_t i, const Identity& standIn) {
    if (same(standIn, set.identities[i].fresh)) return true;
    if (!isPlainFile(standIn)) return false;
    if (!set.contents.empty()) return contentOf(set.standIn(i)) == set.contents[i].fresh;
    if (recordedNumbersHold(set)) return false;
    return std::nullopt;
}

// For a record of an early version of the program, which names no identities: a target still to be
// replaced is the one its second name holds (or still absent). A target already replaced cannot be
// told from a newer one, but one that is gone was deleted since: the set then brings nothing back.
bool replacedTargetIsThere(const FoundSet& set, size_t i) { return identityOf(set.target(i)).present; }

bool unchangedSinceRecord(const FoundSet& set, size_t i) {
    const Identity target = identityOf(set.target(i));
    if (!set.entries[i].existed) return !target.present;
    const Identity former = identityOf(set.former(i));
    return isPlainFile(former) && target.present && former.device == target.device &&
           former.inode == target.inode;
}

// What is to become of a set a dead program left: finished, put back, dropped with nothing changed
// (anything else replaced a target since: the newer content wins), or left as it is because a target
// cannot be judged (an older content must never land over a newer one, nor a pair stay half of each
// without a word).
enum class Verdict { Finish, PutBack, Drop, Undecided };

// A committed set is finished when every target is still what the set found there (its stand-in
// still waiting) or already its new content.
Verdict judgeCommitted(const FoundSet& set) {
    bool dropped = false, unknown = false, replaced = false;
    for (size_t i = 0; i < set.entries.size(); ++i) {
        const Identity standIn = identityOf(set.standIn(i));
        const bool waiting = standIn.present;
        if (set.identities.empty()) {
            // Finishing an early version's set puts its new content only over what it found there.
            // Where it found a file, all it kept of it is a second name of that same file, which holds
            // whatever the file holds now: a program that wrote into the file in place since wrote
            // into the second name too. Nothing the early version recorded tells the file it found
            // from a newer content, so its new content is not put over it on a guess; a target still
            // absent where it found none is known (another file in a target's place drops the set).
            if (waiting ? !isPlainFile(standIn) || !unchangedSinceRecord(set, i)
                        : !replacedTargetIsThere(set, i)) {
                dropped = true;
            } else if (waiting && set.entries[i].existed) {
                unknown = true;
            }
            continue;
        }
        const TargetNow now = targetNow(set, i);
        if (waiting) {
            const std::optional<bool> fresh = standInIsFresh(set, i, standIn);
            if (!fresh.has_value() || now.unknown) {
                unknown = true;
            } else if (!*fresh || !now.found) {
                dropped = true;
            }
        } else if (now.unknown) {
            unknown = true;
        } else if (!now.fresh) {
            dropped = true;
        } else {
            replaced = true;
        }
    }
    // Dropped beside a target that holds the set's new content, the pair would stay half of each.
    return unknown || (dropped && replaced) ? Verdict::Undecided : dropped ? Verdict::Drop : Verdict::Finish;
}

// A failed set is put back when every target is what the set found there or its new content, and a
// replaced target that existed still has its second name.
Verdict judgeFailed(const FoundSet& set) {
    bool dropped = false, unknown = false, replaced = false;
    for (size_t i = 0; i < set.entries.size(); ++i) {
        if (set.identities.empty()) {
            if (identityOf(set.standIn(i)).present) {
                if (!unchangedSinceRecord(set, i)) dropped = true;
            } else if (!replacedTargetIsThere(set, i)) {
                dropped = true;  // deleted since: nothing is brought back
            } else if (!set.entries[i].existed || isPlainFile(identityOf(set.former(i)))) {
                // Replaced before the replacement failed, and not put back yet: the set's new content
                // or a newer one, which nothing the early version recorded tells apart.
                unknown = true;
            }
            continue;
        }
        const TargetNow now = targetNow(set, i);
        if (now.unknown || (now.fresh && set.entries[i].existed && !isPlainFile(identityOf(set.former(i))))) {
            unknown = true;  // cannot tell, or the former content is lost: it cannot be put back
        } else if (now.changed()) {
            dropped = true;
        } else if (now.fresh && !now.found) {
            replaced = true;
        }
    }
    return unknown || (dropped && replaced) ? Verdict::Undecided : dropped ? Verdict::Drop : Verdict::PutBack;
}

// Finishes a judged committed set; false when a rename failed (a later recovery tries again).
bool rollForward(const FoundSet& set) {
    for (size_t i = 0; i < set.entries.size(); ++i) {
        if (identityOf(set.standIn(i)).present &&
            ::rename(set.standIn(i).c_str(), set.target(i).c_str()) != 0)
            return false;
        flushFolder(set.target(i).parent_path());
    }
    return true;
}

// Whether target i holds the set's new content (put there before the replacement failed).
bool holdsNewContent(const FoundSet& set, size_t i) {
    if (!set.identities.empty()) return targetNow(set, i).fresh;
    if (identityOf(set.standIn(i)).present) return false;
    return set.entries[i].existed ? identityOf(set.former(i)).present : identityOf(set.target(i)).present;
}

// Puts target i back: its former content again, or none when it was new; false when that failed.
bool putBack(const FoundSet& set, size_t i) {
    if (!holdsNewContent(set, i)) return true;
    const bool done = set.entries[i].existed ? ::rename(set.former(i).c_str(), set.target(i).c_str()) == 0
                                             : ::unlink(set.target(i).c_str()) == 0;
    flushFolder(set.target(i).parent_path());
    return done;
}

// The set holds only plain files (what the service writes there); anything else leaves it alone.
bool holdsOnlyPlainFiles(const stdfs::path& set) {
    std::error_code ec;
    stdfs::directory_iterator it(set, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!isPlainFile(identityOf(it->path()))) return false;
    }
    return !ec;
}

// How much of a set's record could be read: all of it; its record of the targets damaged (or one
// of the contents without one of the targets, which no version wrote); not even which targets.
enum class RecordRead { Whole, Damaged, Unreadable };

// Reads a set's record (and what it says of its targets) from the disk. A record of the contents
// that cannot be read leaves the identities alone to tell.
RecordRead readFoundSet(FoundSet& found) {
    std::string text;
    found.committed = readSetFile(found.folder / "commit", text) && parseRecord(text, found.entries);
    if (!found.committed) {
        found.entries.clear();
        if (!readSetFile(found.folder / "abort", text) || !parseRecord(text, found.entries))
            return RecordRead::Unreadable;
    }
    const bool targets = identityOf(found.folder / "targets").present;
    const bool contents = identityOf(found.folder / "contents").present;
    if (!targets) return contents ? RecordRead::Damaged : RecordRead::Whole;  // an early version's
    if (!readSetFile(found.folder / "targets", text) ||
        !parseTargets(text, found.entries.size(), found.identities)) {
        found.identities.clear();
        return RecordRead::Damaged;
    }
    if (!contents || !readSetFile(found.folder / "contents", text) ||
        !parseContents(text, found.entries.size(), found.contents))
        found.contents.clear();
    return RecordRead::Whole;
}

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
// with a record that cannot be settled (see Verdict::Undecided; or it holds a link, or a rename or
// put-back fails now) is left as it is and described in `unsettled`.
Settled settleSet(const stdfs::path& base, const stdfs::path& folder, const std::vector<stdfs::path>* over,
                  UnsettledSet* unsettled = nullptr) {
    // Only a set with a record can be one that a later save must settle; a set being opened has none.
    const bool hasRecord = identityOf(folder / "commit").present || identityOf(folder / "abort").present;
    const bool plain = holdsOnlyPlainFiles(folder);
    if (!hasRecord && (over != nullptr || !plain)) return Settled::LeftAlone;
    const int owner = ::open((folder / "lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int ownerError = owner < 0 ? errno : 0;
    if (owner >= 0 && ::flock(owner, LOCK_EX | LOCK_NB) != 0) {
        ::close(owner);
        return Settled::Alive;
    }
    // A lock that is missing belongs to nobody; one that cannot be opened (a link) may be held.
    const bool actable = plain && (owner >= 0 || ownerError == ENOENT);
    const auto done = [&](Settled settled) {
        if (owner >= 0) ::close(owner);
        return settled;
    };
    if (!hasRecord) {
        if (!actable) return done(Settled::LeftAlone);
        std::error_code ec;
        stdfs::remove_all(folder, ec);
        flushFolder(folder.parent_path());
        return done(Settled::Done);
    }
    FoundSet found;
    found.base = base;
    found.folder = folder;
    const RecordRead read = readFoundSet(found);
    if (unsettled != nullptr) {
        unsettled->folder = folder;
        for (const RecordEntry& e : found.entries) unsettled->targets.push_back(e.relative);
    }
    if (read == RecordRead::Unreadable)
        return done(over != nullptr ? Settled::LeftAlone : Settled::Unsettled);
    if (over != nullptr &&
        std::none_of(found.entries.begin(), found.entries.end(), [&](const RecordEntry& e) {
            return std::find(over->begin(), over->end(), e.relative) != over->end();
        }))
        return done(Settled::LeftAlone);
    for (const RecordEntry& e : found.entries)
        if (checkFoldersBetween(base, e.relative) != 0) return done(Settled::Unsettled);
    if (read == RecordRead::Damaged) {
        if (unsettled != nullptr) unsettled->removable = actable;
        return done(Settled::Unsettled);
    }
    const Verdict verdict = found.committed ? judgeCommitted(found) : judgeFailed(found);
    // A set holding a link is never acted on; it is said unless what it would do is drop itself.
    if (!actable) return done(verdict == Verdict::Drop ? Settled::LeftAlone : Settled::Unsettled);
    if (unsettled != nullptr) unsettled->removable = true;
    bool settled = verdict != Verdict::Undecided;
    if (verdict == Verdict::Finish) {
        settled = rollForward(found);
    } else if (verdict == Verdict::PutBack) {
        for (size_t i = 0; i < found.entries.size(); ++i) settled = putBack(found, i) && settled;
    }
    if (!settled) return done(Settled::Unsettled);
    std::error_code ec;
    stdfs::remove_all(folder, ec);
    flushFolder(folder.parent_path());
    return done(Settled::Done);
}

// The sets of a staging folder: real folders named as the service names them.
std::vector<stdfs::path> setsOf(const stdfs::path& staging) {
    std::vector<stdfs::path> sets;
    std::error_code ec;
    stdfs::directory_iterator it(staging, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        if (name.size() == 9 && name.starts_with("set") && identityOf(it->path()).type == S_IFDIR)
            sets.push_back(it->path());
    }
    return sets;
}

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
    // Every new content is complete on the disk before any target changes.
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (const int e = step(StagedStep::Flush, i)) return fail(i, e);
        if (const int e = flushFile(set_ / standInName(i, targets_[i]))) return fail(i, e);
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
