// The records of a staged set on the disk: what identifies a file and what a set writes of its
// targets, read back only when whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/staged_set.h"

namespace common::fs::staged {

// Opens the folder itself and fsyncs it so that renames and unlinks done in it reach the disk. An
// empty path means the current folder, and a folder that cannot be opened is skipped without a
// word.
void flushFolder(const stdfs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool readSetFile(const stdfs::path& file, std::string& text) {
    // Reading stops at 1 MiB (1 << 20 bytes), larger than any record.
    constexpr size_t kLargest = 1 << 20;
    text.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Type and size are checked before any read. A link was already refused by O_NOFOLLOW.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kLargest;
    char block[4096];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        // A read cut short by a signal is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of file (0) ends the reading as a success; an error (-1) fails it.
            ok = n == 0;
            break;
        }
        text.append(block, static_cast<size_t>(n));
        // Checked again after each block, so a file that grew after fstat still stops the reading
        // once past the cap.
        ok = text.size() <= kLargest;
    }
    ::close(fd);
    return ok;
}

Identity identityOf(const stdfs::path& file) {
    Identity id;
    struct stat st {};
    // lstat describes a link itself, not what it points to. Any failure, not only absence, leaves
    // the identity absent.
    if (::lstat(file.c_str(), &st) != 0) return id;
    id.present = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    id.type = st.st_mode & S_IFMT;
    // Seconds and nanoseconds become one count, e.g. 2 s and 5 ns gives 2000000005.
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

bool same(const Identity& a, const Identity& b) {
    // Two absent identities count as the same; an absent one never matches a present one.
    if (!a.present || !b.present) return a.present == b.present;
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.type == b.type &&
           a.mtimeNs == b.mtimeNs;
}

bool isPlainFile(const Identity& id) { return id.present && id.type == S_IFREG; }

Content contentOf(const stdfs::path& file) { return contentOfFileAt(AT_FDCWD, file.string()); }

// Index 3 with target "plan.xlsx" gives "3.xlsx"; a target without an extension gives just "3".
stdfs::path standInName(size_t index, const stdfs::path& target) {
    return std::to_string(index) + target.extension().native();
}

stdfs::path formerName(size_t index) { return "old" + std::to_string(index); }

namespace {

// A target's place in a record: below the folder, in plain steps, and not in the staging folder.
bool isPlainRelativePath(const stdfs::path& relative) {
    // Refuses an empty or absolute path and one ending in a separator, which has no file name.
    if (relative.empty() || relative.is_absolute() || !relative.has_filename()) return false;
    // Requires normal form, so "a/./b", "a//b" and "a/../b" all fail because normalizing changes
    // them.
    if (relative.lexically_normal() != relative) return false;
    bool first = true;
    for (const stdfs::path& step : relative) {
        // The staging folder's name is refused only as the first step; deeper down it is an
        // ordinary folder name.
        if (step.empty() || step == "." || step == ".." || (first && step == kStagingFolderName))
            return false;
        first = false;
    }
    return true;
}

}  // namespace

// A header, one line per target as "flag length name", then "end". An existing "a/b.txt" gives "1
// 7 a/b.txt". The length lets a name hold spaces or newlines, and a cut-off record lacks the final
// "end".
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
    // The loop stops only when everything left is exactly "end\n", so trailing bytes after it fail
    // the reading.
    while (text.compare(at, std::string::npos, "end\n") != 0) {
        // At least four characters must remain so that the flag, the space and a first digit can
        // be indexed.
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
        // The name must be followed by a newline exactly at start + length. In "1 7 a/b.txt\n",
        // start points at "a" and the newline sits 7 bytes later.
        if (start + length >= text.size() || text[start + length] != '\n') return false;
        e.relative = text.substr(start, length);
        if (!isPlainRelativePath(e.relative)) return false;
        // A target named twice fails the whole record.
        for (const RecordEntry& earlier : entries)
            if (earlier.relative == e.relative) return false;
        entries.push_back(std::move(e));
        at = start + length + 1;
    }
    // A record naming no targets is refused.
    return !entries.empty();
}

namespace {

const char kTargetsHead[] = "lumvex staged targets\n";

// Fields go device, inode, size, mtimeNs, type, joined by colons. None holds a space, which
// parseTargets relies on to split a line.
std::string identityText(const Identity& id) {
    if (!id.present) return "-";
    return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.mtimeNs) + ":" + std::to_string(id.type);
}

}  // namespace

// Each line holds the before, former and fresh identities of one target, separated by single
// spaces, in the order of the entries.
std::string targetsText(const std::vector<TargetIdentities>& targets) {
    std::string text = kTargetsHead;
    for (const TargetIdentities& t : targets)
        text += identityText(t.before) + " " + identityText(t.former) + " " + identityText(t.fresh) + "\n";
    return text + "end\n";
}

namespace {

// One decimal number of an identity, whole and in range.
bool readUnsigned(const std::string& text, unsigned long long& value) {
    // Digits only, at most 20, so a sign or blank that strtoull would accept is refused. errno
    // catches 20-digit values beyond the unsigned range.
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
    // A negative value may reach 2^63 so the smallest long long fits. The negation is done
    // unsigned to avoid signed overflow.
    if (magnitude > (negative ? 9223372036854775808ULL : 9223372036854775807ULL)) return false;
    value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return true;
}

bool parseIdentity(const std::string& text, Identity& id) {
    // Starts absent, so "-" yields an absent identity and a failed parse leaves no stale present
    // flag.
    id = {};
    if (text == "-") return true;
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t colon = text.find(':', at);
        parts.push_back(text.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    // Exactly five colon-separated parts are needed; only the time may be negative.
    if (parts.size() != 5 || !readUnsigned(parts[0], id.device) || !readUnsigned(parts[1], id.inode) ||
        !readUnsigned(parts[2], id.size) || !readSigned(parts[3], id.mtimeNs) ||
        !readUnsigned(parts[4], id.type))
        return false;
    id.present = true;
    return true;
}

}  // namespace

// Reads exactly count lines after the header and then requires "end\n" as the whole rest; fewer
// lines fail, and so do more.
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

namespace {

const char kContentsHead[] = "lumvex staged contents\n";

std::string contentText(const Content& c) { return c ? fileContentText(*c) : "-"; }

}  // namespace

std::string contentsText(const std::vector<TargetContents>& targets) {
    std::string text = kContentsHead;
    for (const TargetContents& t : targets) text += contentText(t.before) + " " + contentText(t.fresh) + "\n";
    return text + "end\n";
}

namespace {

bool parseContent(const std::string& text, Content& c) {
    // "-" means no content; any other text must be accepted by readFileContentText.
    c = text == "-" ? std::nullopt : readFileContentText(text);
    return text == "-" || c.has_value();
}

}  // namespace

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

// Checks only the folders between the base and the file, not the file itself. For "a/b/c.txt" it
// checks base/a, then base/a/b. A link gives ELOOP and a non-folder ENOTDIR; a failed lstat
// returns its own errno.
int checkFoldersBetween(const stdfs::path& base, const stdfs::path& relative, stdfs::path* where) {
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
            // Reports the first step in the way, and only when the caller asked for it.
            if (where != nullptr) *where = at;
            return error;
        }
    }
    return 0;
}

}  // namespace common::fs::staged
