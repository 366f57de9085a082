// Files and folders behind GBK paths: the border to the operating system's UTF-8 names.
#include "common/fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

#include "common/texts.h"

namespace common::fs {

namespace stdfs = std::filesystem;

stdfs::path toOsPath(const std::string& gbkPath) {
    std::optional<std::string> utf8 = gbkToUtf8(gbkPath);
    // When the text is not valid GBK, its bytes are used unchanged as the OS name.
    return stdfs::path(utf8 ? *utf8 : gbkPath);
}

std::string fromOsPath(const stdfs::path& osPath) {
    std::string native = osPath.native();
    std::optional<std::string> gbk = utf8ToGbk(native);
    return gbk ? *gbk : native;
}

bool exists(const std::string& path) {
    std::error_code ec;
    // An empty path is false before the file system is asked. The error_code overload turns errors
    // into false instead of exceptions.
    return !path.empty() && stdfs::exists(toOsPath(path), ec);
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && stdfs::is_directory(toOsPath(path), ec);
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && stdfs::is_regular_file(toOsPath(path), ec);
}

bool copyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    stdfs::copy_file(toOsPath(from), toOsPath(to), stdfs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool copyFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!stdfs::is_directory(toOsPath(from), ec)) return false;
    // A failure here is dropped: the copy below reports whether the target could be used.
    stdfs::create_directories(toOsPath(to), ec);
    ec.clear();
    stdfs::copy(toOsPath(from), toOsPath(to),
                stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool deleteFile(const std::string& path) {
    std::error_code ec;
    // Only a plain file or a link is removed; remove takes the link itself, not what it points to.
    // A folder is refused, so this never deletes one.
    if (!stdfs::is_regular_file(toOsPath(path), ec) && !stdfs::is_symlink(toOsPath(path), ec)) return false;
    return stdfs::remove(toOsPath(path), ec) && !ec;
}

bool createFolder(const std::string& path) {
    std::error_code ec;
    stdfs::create_directory(toOsPath(path), ec);
    // Success is judged by the folder existing afterwards, so a folder that was already there
    // counts as success.
    return stdfs::is_directory(toOsPath(path), ec);
}

bool createFolderPath(const std::string& path) {
    // Whatever follows the last "/" is taken as a file name. A path without "/" or directly under
    // the root ("/x") needs no folder and is true.
    size_t last = path.find_last_of('/');
    if (last == std::string::npos) return true;
    std::string folder = path.substr(0, last);
    if (folder.empty()) return true;
    std::error_code ec;
    stdfs::create_directories(toOsPath(folder), ec);
    return stdfs::is_directory(toOsPath(folder), ec);
}

bool deleteFolder(const std::string& path) {
    std::error_code ec;
    if (!stdfs::is_directory(toOsPath(path), ec)) return false;
    stdfs::remove_all(toOsPath(path), ec);
    return !ec;
}

namespace {

std::vector<std::string> listEntries(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    std::error_code ec;
    stdfs::directory_iterator it(toOsPath(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        bool isDir = it->is_directory(typeEc);
        bool isReg = it->is_regular_file(typeEc);
        // The staging folder of staged writes is never listed.
        if (isDir && it->path().filename() == kStagingFolderName) continue;
        // An entry whose type cannot be read counts as neither kind and is skipped.
        if (folders ? isDir : (isReg && !isDir)) names.push_back(fromOsPath(it->path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> listFiles(const std::string& folder) { return listEntries(folder, false); }
std::vector<std::string> listFolders(const std::string& folder) { return listEntries(folder, true); }

bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::ifstream in(toOsPath(path), std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    // On Linux an ifstream opens a folder without error, so the folder is refused only after the
    // open.
    if (stdfs::is_directory(toOsPath(path), ec)) return false;
    std::string data;
    // The size only reserves space; if it cannot be had, reading goes on without it.
    if (const auto size = stdfs::file_size(toOsPath(path), ec); !ec) data.reserve(static_cast<size_t>(size));
    // Read in blocks up to the end, whatever the size said: the file may change while it is read.
    char block[1 << 16];
    // The last block fills only partly: read() fails but gcount() is above 0, so it is still
    // appended. The loop ends when gcount() is 0.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        data.append(block, static_cast<size_t>(in.gcount()));
    // Reaching the end sets eof and fail, which is normal; only bad() means a read error.
    if (in.bad()) return false;
    bytes = std::move(data);
    return true;
}

PlainFileRead readPlainFile(const std::string& path, std::string& bytes, size_t limit) {
    bytes.clear();
    const stdfs::path osPath = toOsPath(path);
    // Only a plain file is opened: opening a FIFO would wait for its writer, and a device may do
    // anything. The look is made again on the opened file, which may have been replaced meanwhile.
    struct stat status {};
    // stat follows links, so a link to a plain file is read.
    if (::stat(osPath.c_str(), &status) != 0) return PlainFileRead::Unreadable;
    if (!S_ISREG(status.st_mode)) return PlainFileRead::NotPlain;
    const int fd = ::open(osPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return PlainFileRead::Unreadable;
    // Every return after a successful open goes through done, which closes the descriptor.
    const auto done = [fd](PlainFileRead outcome) {
        ::close(fd);
        return outcome;
    };
    if (::fstat(fd, &status) != 0) return done(PlainFileRead::Unreadable);
    if (!S_ISREG(status.st_mode)) return done(PlainFileRead::NotPlain);
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > limit)
        return done(PlainFileRead::TooLarge);
    std::string data;
    data.reserve(static_cast<size_t>(status.st_size));
    // Read up to the end, whatever the size said (the file may change while it is read), but never
    // more than one byte past the limit.
    char block[1 << 16];
    for (;;) {
        // Data never grows past limit + 1 bytes. E.g. limit 10 with 8 bytes read asks for 3;
        // getting all 3 gives 11 bytes, so the result is TooLarge. A file of exactly 10 bytes ends
        // on a read of 0.
        const size_t want = std::min(sizeof block, limit + 1 - data.size());
        const ssize_t got = ::read(fd, block, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done(PlainFileRead::Unreadable);
        if (got == 0) break;
        data.append(block, static_cast<size_t>(got));
        if (data.size() > limit) return done(PlainFileRead::TooLarge);
    }
    bytes = std::move(data);
    return done(PlainFileRead::Read);
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    // The file is truncated when opened, unlike writeWholeFileAtomic, which keeps the former
    // content until the whole new one is on disk.
    std::ofstream out(toOsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so fail() is checked after close to catch a failed flush.
    out.close();
    return !out.fail();
}

unsigned newFileMode() {
    // Read where the kernel says it, without changing it (another thread may be making a file).
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
    // umask can only be read by setting it, so the old mask is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~static_cast<unsigned>(mask);
}

bool writeWholeFileAtomic(const std::string& path, const std::string& bytes) {
    return writeFilesTogether({{path, bytes}});
}

bool writeFilesTogether(const std::vector<std::pair<std::string, std::string>>& files,
                        std::string* failedPath) {
    std::vector<std::string> targets;
    for (const auto& f : files) targets.push_back(f.first);
    StagedWrite set(targets);
    bool ok = set.ok();
    // Writing stops at the first failure. An uncommitted set is removed when `set` goes out of
    // scope.
    for (size_t i = 0; ok && i < files.size(); ++i) ok = set.write(i, files[i].second);
    if (ok) ok = set.commit();
    if (!ok && failedPath != nullptr)
        *failedPath = set.failedTarget().empty() ? files.front().first : set.failedTarget();
    return ok;
}

int64_t fileLength(const std::string& path) {
    std::error_code ec;
    auto size = stdfs::file_size(toOsPath(path), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

std::string temporaryFileName(const std::string& suffix) {
    std::error_code ec;
    stdfs::path dir = stdfs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    // mkstemps replaces the six X's and leaves the suffix alone, e.g. suffix ".xls" gives
    // "<temp>/lumvexAb12Cd.xls".
    std::string pattern = (dir / "lumvexXXXXXX").string() + suffix;
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemps(buf.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    ::close(fd);
    return fromOsPath(stdfs::path(buf.data()));
}

std::string runDirectory() {
    std::error_code ec;
    stdfs::path exe = stdfs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return fromOsPath(exe.parent_path());
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    // Exactly one separator results: "a/" + "b" and "a" + "b" both give "a/b".
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string checkDataFolder(const std::string& path) {
    if (path.empty()) return "没有指定文件夹。";
    stdfs::path os = toOsPath(path);
    if (!os.is_absolute()) return "文件夹必须是以“/”开头的完整路径。";
    // lexically_normal turns "/", "//" and "/a/.." into the root, which has no relative part.
    if (!os.lexically_normal().has_relative_path()) return "不能使用根文件夹“/”。";
    return {};
}

bool lockWithin(int fd, int waitMs, const std::function<void()>& meanwhile) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        // LOCK_NB keeps flock from blocking. The wait is made here in steps, so `meanwhile` can
        // run and the deadline holds.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        // Any errno other than EWOULDBLOCK fails at once. When the deadline has passed, flock's
        // EWOULDBLOCK is left in errno for the caller.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
        if (meanwhile) meanwhile();
        std::this_thread::sleep_for(pause);
        // The pause doubles up to a cap: 1, 2, 4, 8, 16, then 25 ms between tries.
        pause = std::min(pause * 2, std::chrono::milliseconds(25));
    }
}

}  // namespace common::fs
