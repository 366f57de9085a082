// The one-click reports' earlier folder: set aside while the new reports are written, dropped or put
// back afterwards, and settled after a program that died in the middle (see earlier_reports.h).
#include "lumvex/app/earlier_reports.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "common/fs.h"

namespace lumvex {

namespace {

namespace stdfs = std::filesystem;

constexpr char kMagic[] = "lumvex one-click earlier folder 1\n";
constexpr size_t kMaxExpected = 64;
// How long a command waits for another copy of the program working in the same report folder.
constexpr auto kLockWait = std::chrono::seconds(10);
constexpr auto kLockPoll = std::chrono::milliseconds(20);  // between looks at a running command

std::function<void(EarlierStep)>& stepHook() {
    static std::function<void(EarlierStep)> hook;
    return hook;
}
void step(EarlierStep at) {
    if (stepHook()) stepHook()(at);
}

// A name of one entry of a folder (no separator, not "." or "..").
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

void field(std::string& out, const std::string& value) {
    out += std::to_string(value.size()) + ":" + value + "\n";
}

// Reads "<length>:<bytes>\n" at the front of the bytes.
std::optional<std::string> takeField(std::string_view& bytes) {
    size_t length = 0, i = 0;
    for (; i < bytes.size() && i < 4 && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
        length = length * 10 + static_cast<size_t>(bytes[i] - '0');
    if (i == 0 || i >= bytes.size() || bytes[i] != ':') return std::nullopt;
    bytes.remove_prefix(i + 1);
    if (length >= bytes.size() || bytes[length] != '\n') return std::nullopt;
    std::string value(bytes.substr(0, length));
    bytes.remove_prefix(length + 1);
    return value;
}

std::string osName(const std::string& gbkName) { return common::fs::toOsPath(gbkName).native(); }

// lstat of a name inside a folder: no link followed. The type is 0 when there is nothing.
struct Entry {
    mode_t type = 0;
};
Entry entryAtOs(int folderFd, const std::string& osEntry) {
    struct stat st {};
    if (::fstatat(folderFd, osEntry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return {static_cast<mode_t>(st.st_mode & S_IFMT)};
}
Entry entryAt(int folderFd, const std::string& name) { return entryAtOs(folderFd, osName(name)); }

// The names (operating-system form) in an open folder, "." and ".." left out; false when it cannot
// be listed.
bool namesIn(int folderFd, std::vector<std::string>& names) {
    names.clear();
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return false;
    }
    ::rewinddir(dir);  // the copy shares the folder's position with every earlier listing
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return true;
}

bool emptyFolder(const stdfs::path& folder) {
    std::error_code ec;
    return stdfs::is_empty(folder, ec) && !ec;
}

void flushFolder(int fd) { ::fsync(fd); }

std::string randomLetters(size_t count) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;  // fresh for every name: a forked copy never repeats its parent's
    std::string out;
    for (size_t i = 0; i < count; ++i) out += kLetters[random() % (sizeof kLetters - 1)];
    return out;
}

// The exclusive lock of a file, waited on until the deadline.
bool lockUntil(int fd, std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return common::fs::lockWithin(fd, static_cast<int>(std::max<int64_t>(left.count(), 0)));
}

// The report folder and its bookkeeping folder, opened without following a link to the latter.
struct Folders {
    int report = -1, book = -1;
    int error = 0;
    Folders(const std::string& reportFolder, bool create) {
        report = ::open(common::fs::toOsPath(reportFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (report < 0) {
            error = errno;
            return;
        }
        if (create && ::mkdirat(report, kOneClickFolderName, 0777) != 0 && errno != EEXIST) {
            error = errno;
            return;
        }
        book = ::openat(report, kOneClickFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (book < 0) error = errno;
    }
    ~Folders() {
        if (book >= 0) ::close(book);
        if (report >= 0) ::close(report);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;
};

// The lock of a bookkeeping folder, taken within the wait.
class BookLock {
  public:
    BookLock(int bookFd, std::chrono::steady_clock::time_point deadline) {
        fd_ = ::openat(bookFd, "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            error_ = errno;
        } else if (!lockUntil(fd_, deadline)) {
            error_ = errno == EINTR ? EWOULDBLOCK : errno;
            unlock();
        }
    }
    ~BookLock() { unlock(); }
    BookLock(const BookLock&) = delete;
    BookLock& operator=(const BookLock&) = delete;
    bool held() const { return fd_ >= 0; }
    // Why it is not held: EWOULDBLOCK when another copy held it all the wait.
    int error() const { return error_; }
    void unlock() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    int error_ = 0;
};

bool readAll(int fd, std::string& bytes) {
    bytes.clear();
    char block[4096];
    for (;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(block, static_cast<size_t>(n));
        if (bytes.size() > (1u << 20)) return false;  // no record is this long
    }
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

std::string pathIn(const std::string& reportFolder, const std::string& name) {
    return common::fs::joinPath(reportFolder, name);
}

std::string stuckText(const std::string& reportFolder, const EarlierRecord& record, const std::string& why) {
    return "原来的工艺单文件夹没有放回:" + pathIn(reportFolder, record.folder) +
           "\r\n原来的报表在隐藏的文件夹" + pathIn(reportFolder, record.aside) + "中(" + why + ")";
}

// Why something that stands in the folder's place is not the command's own.
std::string otherText(mode_t type) {
    return type == S_IFDIR ? "它的位置上已有别的文件夹" : "它的位置上已有别的文件";
}

// What stands in the place of a record's folder, judged by what it holds (never by its device or
// file number, which change when the disk is mounted again).
enum class Holds {
    Nothing,  // no entry at all
    Ours,     // a folder holding nothing but the command's reports (none, some)
    Whole,    // the same, holding every report
    Other     // anything else: a file, a link, a folder with anything the command did not write
};
// `live`: the judging command noted every report it wrote, so a report without a note is not its
// own; a dead command may have died before noting the report its export had just written.
Holds judgeFolder(int reportFd, const EarlierRecord& record, bool live) {
    const Entry at = entryAt(reportFd, record.folder);
    if (at.type == 0) return Holds::Nothing;
    if (at.type != S_IFDIR) return Holds::Other;
    const int folder =
        ::openat(reportFd, osName(record.folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return Holds::Other;
    std::vector<std::string> names;
    bool ours = namesIn(folder, names);
    size_t reports = 0;
    for (const std::string& name : names) {
        if (!ours) break;
        if (name == common::fs::kStagingFolderName) {  // the staged writes of the reports
            ours = entryAtOs(folder, name).type == S_IFDIR;
            continue;
        }
        size_t i = 0;
        while (i < record.expected.size() && osName(record.expected[i]) != name) ++i;
        if (i == record.expected.size() || entryAtOs(folder, name).type != S_IFREG) {
            ours = false;
            continue;
        }
        if (const auto noted = record.wrote.find(i); noted != record.wrote.end())
            ours = common::fs::contentOfFileAt(folder, name) == noted->second;
        else
            ours = !live;
        ++reports;
    }
    ::close(folder);
    if (!ours) return Holds::Other;
    return reports == record.expected.size() ? Holds::Whole : Holds::Ours;
}

// Removes a folder the command made, with what it holds (a link in it is removed, not followed).
int removeFolder(const std::string& reportFolder, const std::string& name) {
    std::error_code ec;
    stdfs::remove_all(common::fs::toOsPath(reportFolder) / osName(name), ec);
    return ec.value();
}

// Settles the record of a dead command; false with the text of an earlier folder left hidden.
bool settleRecord(const std::string& reportFolder, int reportFd, const EarlierRecord& record,
                  std::string& stuck) {
    const Holds now = judgeFolder(reportFd, record, false);
    if (record.aside.empty()) {
        // Nothing was set aside: a new folder that is not whole goes, as when the command fails.
        if (record.made && now == Holds::Ours) removeFolder(reportFolder, record.folder);
        return true;
    }
    const Entry earlier = entryAt(reportFd, record.aside);
    if (earlier.type != S_IFDIR) return true;  // put back or dropped already (or not ours any more)
    auto putBack = [&] {
        if (::renameat(reportFd, osName(record.aside).c_str(), reportFd, osName(record.folder).c_str()) == 0)
            return true;
        stuck = stuckText(reportFolder, record, common::fs::writeFailureText(errno));
        return false;
    };
    const Entry place = entryAt(reportFd, record.folder);
    if (!record.made) {
        // Stopped before the new folder was made: the folder is the earlier one still (its place
        // kept empty) or an empty new one.
        if (place.type == 0) return putBack();
        const stdfs::path folder = common::fs::toOsPath(reportFolder) / osName(record.folder);
        if (place.type == S_IFDIR && emptyFolder(folder)) {
            if (::unlinkat(reportFd, osName(record.folder).c_str(), AT_REMOVEDIR) != 0) {
                stuck = stuckText(reportFolder, record, common::fs::writeFailureText(errno));
                return false;
            }
            return putBack();
        }
        if (emptyFolder(common::fs::toOsPath(reportFolder) / osName(record.aside))) {
            ::unlinkat(reportFd, osName(record.aside).c_str(), AT_REMOVEDIR);
            return true;
        }
        stuck = stuckText(reportFolder, record, otherText(place.type));
        return false;
    }
    if (now == Holds::Whole) {
        if (const int error = removeFolder(reportFolder, record.aside)) {
            stuck = stuckText(reportFolder, record, common::fs::writeFailureText(error));
            return false;
        }
        return true;
    }
    if (now == Holds::Nothing) return putBack();
    if (now == Holds::Ours) {
        if (const int error = removeFolder(reportFolder, record.folder)) {
            stuck = stuckText(reportFolder, record, common::fs::writeFailureText(error));
            return false;
        }
        return putBack();
    }
    stuck = stuckText(reportFolder, record, otherText(place.type));
    return false;
}

// Whether a name is one this program gives an earlier folder it sets aside.
bool earlierFolderName(const std::string& osEntry) {
    return osEntry.rfind(".lumvex-earlier-", 0) == 0 ||
           (osEntry.size() > 1 && osEntry[0] == '.' && osEntry.find(".earlier-", 1) != std::string::npos);
}

// The text for records that cannot be read: the hidden folders named as earlier folders are that no
// record that can be read names (nothing is done to them: which record was theirs is not known).
std::string damagedText(const std::string& reportFolder, int reportFd, const std::set<std::string>& named) {
    std::vector<std::string> names;
    if (!namesIn(reportFd, names)) return {};
    std::sort(names.begin(), names.end());
    std::string listed;
    for (const std::string& name : names)
        if (earlierFolderName(name) && named.count(name) == 0 && entryAtOs(reportFd, name).type == S_IFDIR)
            listed += "\r\n" + common::fs::joinPath(reportFolder, common::fs::fromOsPath(name));
    if (listed.empty()) return {};
    return "一键建立报表的记录已损坏,原来的工艺单文件夹没有放回,原来的报表可能在以下隐藏的文件夹中:" + listed;
}

struct Settled {
    std::set<std::string> running;   // folders of commands that still run
    std::vector<std::string> stuck;  // texts of earlier folders left hidden
    std::set<std::string> stuckFolders;
};

// Settles every dead command's record of the bookkeeping folder (its lock held).
Settled settleAll(const std::string& reportFolder, const Folders& folders) {
    Settled out;
    std::vector<std::string> names;
    if (!namesIn(folders.book, names)) return out;
    std::set<std::string> named;  // the hidden folders of the records that can be read
    bool damaged = false;
    for (const std::string& name : names) {
        const bool isRecord = name.rfind("record", 0) == 0, isUnfinished = name.rfind("new", 0) == 0;
        if (!isRecord && !isUnfinished) continue;
        if (entryAtOs(folders.book, name).type != S_IFREG) continue;  // not a file this program wrote
        const int fd = ::openat(folders.book, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        struct stat named_ {};
        std::string bytes;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !readAll(fd, bytes)) {
            damaged = damaged || isRecord;  // a record that cannot be read
            if (fd >= 0) ::close(fd);
            continue;
        }
        const std::optional<EarlierRecord> record = readEarlierRecord(bytes);
        if (record) named.insert(osName(record->aside));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (record) out.running.insert(record->folder);
            ::close(fd);
            continue;
        }
        // Still the file of that name (not one another settling removed meanwhile)?
        if (::fstatat(folders.book, name.c_str(), &named_, AT_SYMLINK_NOFOLLOW) != 0 ||
            named_.st_ino != st.st_ino || named_.st_dev != st.st_dev || !readAll(fd, bytes)) {
            ::close(fd);
            continue;
        }
        const std::optional<EarlierRecord> locked = readEarlierRecord(bytes);
        if (isUnfinished) {
            // A record its command was still writing when it died: nothing was set aside for it yet.
            if (locked ||
                std::string_view(kMagic).substr(0, bytes.size()) == bytes.substr(0, sizeof kMagic - 1))
                ::unlinkat(folders.book, name.c_str(), 0);
            ::close(fd);
            continue;
        }
        if (!locked) {  // damaged: left as it is, and its hidden folder named below
            damaged = true;
            ::close(fd);
            continue;
        }
        named.insert(osName(locked->aside));
        std::string stuck;
        if (settleRecord(reportFolder, folders.report, *locked, stuck)) {
            ::unlinkat(folders.book, name.c_str(), 0);
            flushFolder(folders.report);
        } else {
            out.stuck.push_back(stuck);
            out.stuckFolders.insert(locked->folder);
        }
        ::close(fd);
    }
    flushFolder(folders.book);
    if (damaged)
        if (std::string text = damagedText(reportFolder, folders.report, named); !text.empty())
            out.stuck.push_back(text);
    return out;
}

// The report folders where a one-click of this process runs now: a lock held there by this process
// is another of its windows, any other holder another copy of the program.
std::multiset<std::string>& runningHere() {
    static std::multiset<std::string> folders;
    return folders;
}

std::string busyText(const std::string& reportFolder) {
    return runningHere().count(reportFolder) != 0
               ? "本程序的另一个窗口正在这个报表文件夹建立报表,请等它完成后再试"
               : "本程序的另一个副本正在这个报表文件夹建立报表,请等它完成后再试";
}

// The note of what report i held once written.
std::string wroteText(size_t index, const common::fs::FileContent& content) {
    return "wrote " + std::to_string(index) + " " + common::fs::fileContentText(content);
}

// Reads "wrote <index> <content>" of a record of `count` reports.
std::optional<std::pair<size_t, common::fs::FileContent>> readWrote(std::string_view text, size_t count) {
    constexpr std::string_view kHead = "wrote ";
    if (text.substr(0, kHead.size()) != kHead) return std::nullopt;
    text.remove_prefix(kHead.size());
    const size_t space = text.find(' ');
    if (space == 0 || space > 2 || space == std::string_view::npos) return std::nullopt;
    size_t index = 0;
    for (const char c : text.substr(0, space)) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + static_cast<size_t>(c - '0');
    }
    const std::optional<common::fs::FileContent> content =
        common::fs::readFileContentText(text.substr(space + 1));
    if (index >= count || !content || text.substr(0, space) != std::to_string(index)) return std::nullopt;
    return std::make_pair(index, *content);
}

// A name a record may give the folder or its hidden earlier folder: one entry of the report folder,
// never the bookkeeping or the staging folder.
bool folderName(const std::string& name) {
    return plainName(name) && name != kOneClickFolderName && name != common::fs::kStagingFolderName;
}

}  // namespace

std::string writeEarlierRecord(const EarlierRecord& record) {
    std::string out = kMagic;
    field(out, record.folder);
    field(out, record.aside);
    field(out, std::to_string(record.expected.size()));
    for (const std::string& name : record.expected) field(out, name);
    if (record.made) {
        field(out, "made");
        for (const auto& [index, content] : record.wrote) field(out, wroteText(index, content));
    }
    return out;
}

std::optional<EarlierRecord> readEarlierRecord(std::string_view bytes) {
    const std::string_view magic(kMagic);
    if (bytes.substr(0, magic.size()) != magic) return std::nullopt;
    bytes.remove_prefix(magic.size());
    EarlierRecord record;
    const std::optional<std::string> folder = takeField(bytes), aside = takeField(bytes),
                                     count = takeField(bytes);
    if (!folder || !aside || !count || !folderName(*folder) || (!aside->empty() && !folderName(*aside)) ||
        *aside == *folder || count->empty() || count->size() > 2 ||
        count->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    record.folder = *folder;
    record.aside = *aside;
    const size_t n = std::stoul(*count);
    if (n == 0 || n > kMaxExpected) return std::nullopt;
    for (size_t i = 0; i < n; ++i) {
        std::optional<std::string> name = takeField(bytes);
        if (!name || !plainName(*name) ||
            std::find(record.expected.begin(), record.expected.end(), *name) != record.expected.end())
            return std::nullopt;
        record.expected.push_back(*name);
    }
    // Appended while the command runs: "made" once the new folder was made (the earlier build added
    // the folder's file number, which is not used: it changes when the disk is mounted again), then
    // what each report held once its export was done. A line cut short, and what follows it, counts
    // as not written.
    const std::optional<std::string> made = takeField(bytes);
    if (!made) return record;
    const std::string_view number = std::string_view(*made).substr(std::min<size_t>(made->size(), 5));
    if (*made != "made" && (made->rfind("made ", 0) != 0 || number.empty() || number.size() > 20 ||
                            number.find_first_not_of("0123456789") != std::string_view::npos))
        return record;
    record.made = true;
    while (const std::optional<std::string> line = takeField(bytes)) {
        const auto wrote = readWrote(*line, n);
        if (!wrote || record.wrote.count(wrote->first) != 0) break;
        record.wrote.insert(*wrote);
    }
    return record;
}

void setEarlierStepHook(std::function<void(EarlierStep)> hook) { stepHook() = std::move(hook); }

std::vector<std::string> settleEarlierReports(const std::string& reportFolder) {
    const Folders folders(reportFolder, false);
    const std::string notSettled = "报表文件夹中没有完成的一键报表这次没有整理:" + reportFolder;
    if (folders.book < 0) {
        // Nothing was ever set aside here (or not by this program: a link in its place).
        if (folders.report < 0 || folders.error == ENOENT || folders.error == ELOOP ||
            folders.error == ENOTDIR)
            return {};
        return {notSettled + "(" + common::fs::writeFailureText(folders.error) + ")"};
    }
    const BookLock lock(folders.book, std::chrono::steady_clock::now() + kLockWait);
    if (lock.error() == EWOULDBLOCK)  // another copy settles or sets aside now: left to it
        return {"本程序的另一个副本正在这个报表文件夹中建立报表,没有完成的一键报表这次没有整理:" +
                reportFolder};
    if (!lock.held()) return {notSettled + "(" + common::fs::writeFailureText(lock.error()) + ")"};
    return settleAll(reportFolder, folders).stuck;
}

EarlierReports::~EarlierReports() { release(); }

void EarlierReports::release() {
    if (recordFd_ >= 0) runningHere().erase(runningHere().find(reportFolder_));
    for (int* fd : {&recordFd_, &bookFd_, &reportFd_, &madeFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool EarlierReports::begin(const std::string& reportFolder, const std::string& folder,
                           const std::vector<std::string>& expected, std::string& cause,
                           std::vector<std::string>& notes) {
    reportFolder_ = reportFolder;
    record_ = {folder, "", expected, false, {}};
    Folders folders(reportFolder, true);
    if (folders.book < 0) {
        cause = common::fs::writeFailureText(folders.error);
        return false;
    }
    // Waits for another copy of the program that works in this report folder or on this folder.
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    std::optional<BookLock> lock;
    for (;;) {
        lock.emplace(folders.book, deadline);
        if (!lock->held()) {
            cause = lock->error() == EWOULDBLOCK ? busyText(reportFolder)
                                                 : common::fs::writeFailureText(lock->error());
            return false;
        }
        Settled settled = settleAll(reportFolder, folders);
        if (settled.stuckFolders.count(folder) != 0) {
            cause = settled.stuck.front();
            for (const std::string& text : settled.stuck)
                if (text.find(pathIn(reportFolder, folder) + "\r\n") != std::string::npos) cause = text;
            return false;
        }
        if (settled.running.count(folder) == 0) {
            notes = settled.stuck;
            break;
        }
        lock.reset();
        if (std::chrono::steady_clock::now() >= deadline) {
            cause = busyText(reportFolder);
            return false;
        }
        std::this_thread::sleep_for(kLockPoll);
    }

    const Entry earlier = entryAt(folders.report, folder);
    if (earlier.type != 0 && earlier.type != S_IFDIR) {  // nothing of it is moved or followed
        cause =
            earlier.type == S_IFLNK ? "它的位置上是一个链接,不是文件夹" : "它的位置上是一个文件,不是文件夹";
        return false;
    }
    if (earlier.type != 0) {
        std::string name = "." + folder + ".earlier-";
        if (osName(name).size() + 6 > NAME_MAX) name = ".lumvex-earlier-";
        record_.aside = name + randomLetters(6);
    }

    // The record, written whole under a name no settling takes for one, then named as one.
    const std::string unfinished = "new" + randomLetters(8);
    const int fd =
        ::openat(folders.book, unfinished.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        cause = common::fs::writeFailureText(errno);
        return false;
    }
    recordName_ = "record" + randomLetters(8);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, writeEarlierRecord(record_)) ||
        ::renameat(folders.book, unfinished.c_str(), folders.book, recordName_.c_str()) != 0) {
        cause = common::fs::writeFailureText(errno != 0 ? errno : EIO);
        ::unlinkat(folders.book, unfinished.c_str(), 0);
        ::close(fd);
        return false;
    }
    flushFolder(folders.book);
    recordFd_ = fd;
    runningHere().insert(reportFolder_);
    std::swap(reportFd_, folders.report);
    std::swap(bookFd_, folders.book);
    step(EarlierStep::Recorded);

    auto forget = [&] {
        ::unlinkat(bookFd_, recordName_.c_str(), 0);
        release();
    };
    if (!record_.aside.empty()) {
        // The hidden name is taken first (an empty folder the move replaces), so no other file is
        // ever replaced by the move.
        if (::mkdirat(reportFd_, osName(record_.aside).c_str(), 0700) != 0) {
            cause = common::fs::writeFailureText(errno);
            forget();
            return false;
        }
        step(EarlierStep::AsideMade);
        if (::renameat(reportFd_, osName(folder).c_str(), reportFd_, osName(record_.aside).c_str()) != 0) {
            cause = common::fs::writeFailureText(errno);
            ::unlinkat(reportFd_, osName(record_.aside).c_str(), AT_REMOVEDIR);
            forget();
            return false;
        }
        flushFolder(reportFd_);
        step(EarlierStep::MovedAside);
    }
    // The new folder, held open for noting what its reports hold even when something else is put in
    // its place. Where it cannot be made (or opened), the earlier folder goes back.
    int error = ::mkdirat(reportFd_, osName(folder).c_str(), 0777) != 0 ? errno : 0;
    if (error == 0) {
        step(EarlierStep::FolderMade);
        madeFd_ =
            ::openat(reportFd_, osName(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (madeFd_ < 0) {
            error = errno;
            ::unlinkat(reportFd_, osName(folder).c_str(), AT_REMOVEDIR);
        }
    }
    if (error != 0) {
        cause = common::fs::writeFailureText(error);
        if (!record_.aside.empty() &&
            ::renameat(reportFd_, osName(record_.aside).c_str(), reportFd_, osName(folder).c_str()) != 0) {
            release();  // the record stays: the next start or command puts the folder back
            return false;
        }
        forget();
        return false;
    }
    record_.made = true;
    std::string made;
    field(made, "made");
    ::lseek(recordFd_, 0, SEEK_END);
    writeAll(recordFd_, made);  // a record without it still knows an empty new folder
    flushFolder(reportFd_);
    lock.reset();
    step(EarlierStep::Started);
    return true;
}

void EarlierReports::noteWritten() {
    if (recordFd_ < 0 || madeFd_ < 0) return;
    std::string notes;
    for (size_t i = 0; i < record_.expected.size(); ++i) {
        if (record_.wrote.count(i) != 0) continue;
        if (const auto content = common::fs::contentOfFileAt(madeFd_, osName(record_.expected[i]))) {
            record_.wrote[i] = *content;
            field(notes, wroteText(i, *content));
        }
    }
    if (notes.empty()) return;
    ::lseek(recordFd_, 0, SEEK_END);
    writeAll(recordFd_, notes);  // a note cut short counts as none: the report is judged by its name
    step(EarlierStep::Noted);
}

std::vector<std::string> EarlierReports::written() const {
    std::vector<std::string> names;
    for (const auto& [index, content] : record_.wrote) names.push_back(record_.expected[index]);
    return names;
}

bool EarlierReports::whole() const {
    return recordFd_ >= 0 && judgeFolder(reportFd_, record_, true) == Holds::Whole;
}

bool EarlierReports::finish(bool complete, std::string& failure) {
    if (recordFd_ < 0) return true;
    noteWritten();
    step(EarlierStep::Written);
    const std::string folder = pathIn(reportFolder_, record_.folder);
    int error = 0;
    if (complete) {
        if (!record_.aside.empty()) error = removeFolder(reportFolder_, record_.aside);
        step(EarlierStep::Dropped);
    } else {
        // Only the command's own folder goes: one the user put in its place meanwhile stays.
        const Holds now = judgeFolder(reportFd_, record_, true);
        if (now == Holds::Ours || now == Holds::Whole) error = removeFolder(reportFolder_, record_.folder);
        step(EarlierStep::Cleared);
        if (now == Holds::Other) {
            const mode_t type = entryAt(reportFd_, record_.folder).type;
            if (record_.aside.empty()) {
                failure = std::string(type == S_IFDIR ? "工艺单文件夹的位置上已有别的文件夹,那个文件夹"
                                                      : "工艺单文件夹的位置上已有别的文件,那个文件") +
                          "保持原样:" + folder;
                ::unlinkat(bookFd_, recordName_.c_str(), 0);
            } else {
                failure = stuckText(reportFolder_, record_, otherText(type));
            }
            release();  // a record left: the next start or one-click puts the folder back once it can
            return false;
        }
        if (error == 0 && !record_.aside.empty() &&
            ::renameat(reportFd_, osName(record_.aside).c_str(), reportFd_, osName(record_.folder).c_str()) !=
                0)
            error = errno;
        if (error != 0) {
            failure = record_.aside.empty()
                          ? "没有写完的工艺单文件夹没有删除:" + folder + "(" +
                                common::fs::writeFailureText(error) + ")"
                          : stuckText(reportFolder_, record_, common::fs::writeFailureText(error));
            release();  // the record stays: the next start or one-click settles it
            return false;
        }
        flushFolder(reportFd_);
        step(EarlierStep::PutBack);
    }
    // An earlier folder that could not be removed whole keeps its record: the next settling removes it.
    if (error == 0) ::unlinkat(bookFd_, recordName_.c_str(), 0);
    release();
    return true;
}

}  // namespace lumvex
