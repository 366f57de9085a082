// What a file holds, told by its length and a hash: how a file is known after a remount.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/fs.h"

namespace common::fs {

namespace {

// Offset basis and prime of the 64-bit FNV-1a hash the header names. The contents texts the staged
// writes keep depend on these values, so changing them makes every stored text stop matching.
constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

// This is the FNV-1a step: each byte is XORed in first and then multiplied. Swapping the two steps
// gives different hashes. The cast to unsigned char keeps GBK bytes of 0x80 and above from
// sign-extending into the high bits. Size grows by the same count, so a content is told by its
// length and hash together.
void addBytes(FileContent& c, const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        c.hash ^= static_cast<unsigned char>(bytes[i]);
        c.hash *= kFnvPrime;
    }
    c.size += count;
}

}  // namespace

FileContent contentOfBytes(std::string_view bytes) {
    // With no bytes this is {0, kFnvOffset}, the same value contentOfFileAt gives for an empty
    // file.
    FileContent c{0, kFnvOffset};
    addBytes(c, bytes.data(), bytes.size());
    return c;
}

std::optional<FileContent> contentOfFileAt(int folderFd, const std::string& osName) {
    // O_NOFOLLOW makes a link fail to open, so a link has no content. O_NONBLOCK keeps the open of
    // a FIFO from waiting for a writer; the regular-file check below then refuses it.
    const int fd = ::openat(folderFd, osName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    FileContent c{0, kFnvOffset};
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        // A read cut short by a signal is retried rather than taken as unreadable.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;  // unreadable: no content it could be told by
        }
        if (n == 0) break;
        addBytes(c, block, static_cast<size_t>(n));
    }
    ::close(fd);
    return c;
}

std::string fileContentText(const FileContent& content) {
    char hash[17];
    // The buffer holds 16 digits plus the terminator. Zero padding always gives 16 characters,
    // e.g. hash 0xab becomes "00000000000000ab", which readFileContentText requires.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(content.hash));
    return std::to_string(content.size) + ":" + hash;
}

std::optional<FileContent> readFileContentText(std::string_view text) {
    const size_t colon = text.find(':');
    // An empty length is refused, and so is any length longer than 20 digits, the most a uint64_t
    // holds.
    if (colon == std::string_view::npos || colon == 0 || colon > 20) return std::nullopt;
    FileContent c;
    for (const char ch : text.substr(0, colon)) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(ch - '0');
        // Overflow is refused before it happens. E.g. size 1844674407370955161 with digit 6:
        // (UINT64_MAX - 6) / 10 is 1844674407370955160, which is smaller, so nullopt.
        if (c.size > (UINT64_MAX - digit) / 10) return std::nullopt;
        c.size = c.size * 10 + digit;
    }
    const std::string_view hash = text.substr(colon + 1);
    // Exactly 16 digits can never overflow 64 bits. Only lower case is accepted, as
    // fileContentText writes it.
    if (hash.size() != 16) return std::nullopt;
    for (const char ch : hash) {
        if (ch >= '0' && ch <= '9')
            c.hash = c.hash * 16 + static_cast<uint64_t>(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            c.hash = c.hash * 16 + static_cast<uint64_t>(ch - 'a' + 10);
        else
            return std::nullopt;
    }
    return c;
}

}  // namespace common::fs
