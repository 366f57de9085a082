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
    ino_t number = 0;
};
Entry entryAt(int folderFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(folderFd, osName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return {static_cast<mode_t>(st.st_mode & S_IFMT), st.st_ino};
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

bool isWhole(const std::string& reportFolder, const EarlierRecord& record) {
    const int folder = ::open((common::fs::toOsPath(reportFolder) / osName(record.folder)).c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    bool all = true;
    for (const std::string& name : record.expected) all = all && entryAt(folder, name).type == S_IFREG;
    ::close(folder);
    return all;
}

// Settles the record of a dead command; false with the text of an earlier folder left hidden.
bool settleRecord(const std::string& reportFolder, int reportFd, const EarlierRecord& record,
                  std::string& stuck) {
    const stdfs::path base = common::fs::toOsPath(reportFolder);
    const stdfs::path folder = base / osName(record.folder);
    const Entry now = entryAt(reportFd, record.folder);
    const bool ours = now.type == S_IFDIR && record.made && *record.made == now.number;
    std::error_code ec;
    if (record.aside.empty()) {
        // Nothing was set aside: a new folder that is not whole goes, as when the command fails.
        if (ours && !isWhole(reportFolder, record)) stdfs::remove_all(folder, ec);
        return true;
    }
    const stdfs::path aside = base / osName(record.aside);
    const Entry earlier = entryAt(reportFd, record.aside);
    if (earlier.type != S_IFDIR) return true;  // put back or dropped already (or not ours any more)
    auto putBack = [&] {
        if (::renameat(reportFd, osName(record.aside).c_str(), reportFd, osName(record.folder).c_str()) == 0)
            return true;
        stuck = stuckText(reportFolder, record, common::fs::writeFailureText(errno));
        return false;
    };
    if (!record.made) {
        // Stopped before the new folder was known: the folder is the earlier one still (its place
        // kept empty) or an empty new one.
        if (now.type == 0) return putBack();
        if (now.type == S_IFDIR && emptyFolder(folder)) {
            if (::unlinkat(reportFd, osName(record.folder).c_str(), AT_REMOVEDIR) != 0) {
                stuck = stuckText(reportFolder, record, common::fs::writeFailureText(errno));
                return false;
            }
            return putBack();
        }
        if (emptyFolder(aside)) {
            ::unlinkat(reportFd, osName(record.aside).c_str(), AT_REMOVEDIR);
            return true;
        }
        stuck = stuckText(reportFolder, record, "它的位置上已有别的文件夹");
        return false;
    }
    if (now.type == S_IFDIR && isWhole(reportFolder, record)) {
        stdfs::remove_all(aside, ec);
        if (!ec) return true;
        stuck = stuckText(reportFolder, record, common::fs::writeFailureText(ec.value()));
        return false;
    }
    if (now.type == 0) return putBack();
    if (ours || (now.type == S_IFDIR && emptyFolder(folder))) {
        stdfs::remove_all(folder, ec);
        if (ec) {
            stuck = stuckText(reportFolder, record, common::fs::writeFailureText(ec.value()));
            return false;
        }
        return putBack();
    }
    stuck = stuckText(reportFolder, record, "它的位置上已有别的文件夹");
    return false;
}

struct Settled {
    std::set<std::string> running;   // folders of commands that still run
    std::vector<std::string> stuck;  // texts of earlier folders left hidden
    std::set<std::string> stuckFolders;
};

// Settles every dead command's record of the bookkeeping folder (its lock held).
Settled settleAll(const std::string& reportFolder, const Folders& folders) {
    Settled out;
    const int listFd = ::dup(folders.book);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return out;
    }
    ::rewinddir(dir);  // the copy shares the folder's position with every earlier listing
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        const bool isRecord = name.rfind("record", 0) == 0, isUnfinished = name.rfind("new", 0) == 0;
        if (!isRecord && !isUnfinished) continue;
        const int fd = ::openat(folders.book, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        struct stat named {};
        std::string bytes;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !readAll(fd, bytes)) {
            ::close(fd);
            continue;
        }
        const std::optional<EarlierRecord> record = readEarlierRecord(bytes);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (record) out.running.insert(record->folder);
            ::close(fd);
            continue;
        }
        // Still the file of that name (not one another settling removed meanwhile)?
        if (::fstatat(folders.book, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != st.st_ino || named.st_dev != st.st_dev || !readAll(fd, bytes)) {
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
        if (!locked) {  // not a record this program wrote: left as it is
            ::close(fd);
            continue;
        }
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
    return out;
}

std::string busyText() { return "本程序的另一个窗口正在这个报表文件夹建立报表,请等它完成后再试"; }

}  // namespace

std::string writeEarlierRecord(const EarlierRecord& record) {
    std::string out = kMagic;
    field(out, record.folder);
    field(out, record.aside);
    field(out, std::to_string(record.expected.size()));
    for (const std::string& name : record.expected) field(out, name);
    if (record.made) field(out, "made " + std::to_string(*record.made));
    return out;
}

std::optional<EarlierRecord> readEarlierRecord(std::string_view bytes) {
    const std::string_view magic(kMagic);
    if (bytes.substr(0, magic.size()) != magic) return std::nullopt;
    bytes.remove_prefix(magic.size());
    EarlierRecord record;
    const std::optional<std::string> folder = takeField(bytes), aside = takeField(bytes),
                                     count = takeField(bytes);
    if (!folder || !aside || !count || !plainName(*folder) || (!aside->empty() && !plainName(*aside)) ||
        *aside == *folder || count->empty() || count->size() > 2 ||
        count->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    record.folder = *folder;
    record.aside = *aside;
    const size_t n = std::stoul(*count);
    if (n == 0 || n > kMaxExpected) return std::nullopt;
    for (size_t i = 0; i < n; ++i) {
        std::optional<std::string> name = takeField(bytes);
        if (!name || !plainName(*name)) return std::nullopt;
        record.expected.push_back(*name);
    }
    // The new folder's number, appended once it was made; a line cut short counts as none.
    if (std::optional<std::string> made = takeField(bytes); made && made->rfind("made ", 0) == 0) {
        const std::string digits = made->substr(5);
        if (!digits.empty() && digits.size() <= 20 &&
            digits.find_first_not_of("0123456789") == std::string::npos) {
            errno = 0;
            const unsigned long long number = std::strtoull(digits.c_str(), nullptr, 10);
            if (errno == 0) record.made = number;
        }
    }
    return record;
}

void setEarlierStepHook(std::function<void(EarlierStep)> hook) { stepHook() = std::move(hook); }

std::vector<std::string> settleEarlierReports(const std::string& reportFolder) {
    const Folders folders(reportFolder, false);
    if (folders.book < 0) return {};  // nothing was ever set aside here (or not by this program)
    const BookLock lock(folders.book, std::chrono::steady_clock::now() + kLockWait);
    if (!lock.held()) return {};  // another copy settles or sets aside now: left to it
    return settleAll(reportFolder, folders).stuck;
}

EarlierReports::~EarlierReports() { release(); }

void EarlierReports::release() {
    for (int* fd : {&recordFd_, &bookFd_, &reportFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool EarlierReports::begin(const std::string& reportFolder, const std::string& folder,
                           const std::vector<std::string>& expected, std::string& cause,
                           std::vector<std::string>& notes) {
    reportFolder_ = reportFolder;
    record_ = {folder, "", expected, std::nullopt};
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
            cause = lock->error() == EWOULDBLOCK ? busyText() : common::fs::writeFailureText(lock->error());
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
            cause = busyText();
            return false;
        }
        std::this_thread::sleep_for(kLockPoll);
    }

    const Entry earlier = entryAt(folders.report, folder);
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
    if (::mkdirat(reportFd_, osName(folder).c_str(), 0777) != 0) {
        cause = common::fs::writeFailureText(errno);
        if (!record_.aside.empty() &&
            ::renameat(reportFd_, osName(record_.aside).c_str(), reportFd_, osName(folder).c_str()) != 0) {
            release();  // the record stays: the next command puts the folder back
            return false;
        }
        forget();
        return false;
    }
    step(EarlierStep::FolderMade);
    record_.made = entryAt(reportFd_, folder).number;
    std::string made;
    field(made, "made " + std::to_string(*record_.made));
    ::lseek(recordFd_, 0, SEEK_END);
    writeAll(recordFd_, made);  // a record without it still knows an empty new folder
    flushFolder(reportFd_);
    lock.reset();
    step(EarlierStep::Started);
    return true;
}

bool EarlierReports::whole() const { return recordFd_ >= 0 && isWhole(reportFolder_, record_); }

bool EarlierReports::finish(bool complete, std::string& failure) {
    if (recordFd_ < 0) return true;
    step(EarlierStep::Written);
    const stdfs::path base = common::fs::toOsPath(reportFolder_);
    std::error_code ec;
    if (complete) {
        if (!record_.aside.empty()) stdfs::remove_all(base / osName(record_.aside), ec);
        step(EarlierStep::Dropped);
    } else {
        stdfs::remove_all(base / osName(record_.folder), ec);
        step(EarlierStep::Cleared);
        int error = ec.value();
        if (!ec && !record_.aside.empty() &&
            ::renameat(reportFd_, osName(record_.aside).c_str(), reportFd_, osName(record_.folder).c_str()) !=
                0)
            error = errno;
        if (error != 0 && !record_.aside.empty()) {
            failure = stuckText(reportFolder_, record_, common::fs::writeFailureText(error));
            release();  // the record stays: the next command puts the folder back
            return false;
        }
        flushFolder(reportFd_);
        step(EarlierStep::PutBack);
    }
    // An earlier folder that could not be removed whole keeps its record: the next command removes it.
    if (!ec) ::unlinkat(bookFd_, recordName_.c_str(), 0);
    release();
    return true;
}

}  // namespace lumvex
