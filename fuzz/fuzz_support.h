// Helpers of the fuzz entry points: a fault found by a check stops the run the way a sanitizer does.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

// The bytes of the input being run, as the entry point's Input took them (empty before one did).
inline std::string_view& currentInput() {
    static std::string_view input;
    return input;
}

// Runs one call of the code under test; with LUMVEX_FUZZ_CALL_SECONDS set a call that uses more
// processor time fails. Processor time, not wall time: fuzzing shares the machine's cores with other
// work. scripts/fuzz judges slowness in the shipped build, where a slow call fails; its instrumented
// runs also name LUMVEX_FUZZ_SLOW_FOLDER, where a slow call only leaves its input (slow-<hash>) for
// that judgement and the run goes on: instrumentation alone makes a call several times slower.
// The replay of the corpora never sets either: a test does not time anything.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Leaves the current input in `folder` under a name made of its bytes; false when it cannot.
inline bool keepSlowInput(const char* folder) {
    const std::string_view input = currentInput();
    uint64_t hash = 1469598103934665603ULL;  // FNV-1a
    for (const char c : input) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
    char name[32];
    std::snprintf(name, sizeof name, "slow-%016llx", static_cast<unsigned long long>(hash));
    const std::string path = std::string(folder) + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(input.data(), 1, input.size(), file) == input.size();
    if (std::fclose(file) != 0 || !written) return false;
    std::fprintf(stderr, "fuzz: a slow call's input left as %s\n", path.c_str());
    return true;
}

template <typename Call>
auto timedCall(Call&& call) {
    static const double limit = [] {
        const char* text = std::getenv("LUMVEX_FUZZ_CALL_SECONDS");
        return text ? std::atof(text) : 0.0;
    }();
    static const char* const slowFolder = std::getenv("LUMVEX_FUZZ_SLOW_FOLDER");
    struct Check {
        double limit;
        double start;
        ~Check() {
            const double took = threadSeconds() - start;
            if (limit > 0 && took > limit) {
                std::fprintf(stderr, "fuzz: the call took %.3f s of processor time\n", took);
                if (slowFolder == nullptr || currentInput().data() == nullptr || !keepSlowInput(slowFolder))
                    fail("a call took longer than the time limit");
            }
        }
    } check{limit, limit > 0 ? threadSeconds() : 0.0};
    return call();
}

// The folder of the targets' scratch files: the memory file system when there is one, where a write
// and its flush cost no disk (the writers flush every file they replace), else the temporary folder.
inline std::string scratchFolder() {
    if (::access("/dev/shm", W_OK | X_OK) == 0 && std::filesystem::is_directory("/dev/shm"))
        return "/dev/shm";
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : dir.string();
}

// Removes the scratch paths of the process when it ends normally.
inline std::vector<std::string>& scratchPaths() {
    static std::vector<std::string> paths;
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            for (const std::string& path : scratchPaths()) std::filesystem::remove_all(path, ec);
        });
        return true;
    }();
    (void)registered;
    return paths;
}

// A new, unique scratch file (or, with `folder`, folder) in scratchFolder(), removed at exit; its path
// (empty when none can be made). The paths are ASCII, so they read the same as GBK texts.
inline std::string scratchPath(const std::string& suffix = "", bool folder = false) {
    std::string pattern = scratchFolder() + "/lumvex_fuzz_XXXXXX";
    if (folder) {
        if (::mkdtemp(pattern.data()) == nullptr) return {};
    } else {
        pattern += suffix;
        const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
        if (fd < 0) return {};
        ::close(fd);
    }
    scratchPaths().push_back(pattern);
    return pattern;
}

// Takes the input apart: small numbers from the front, the rest as bytes; the input taken is the
// current one (currentInput).
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data), size) {
        currentInput() = data_;
    }
    uint8_t byte() {
        if (data_.empty()) return 0;
        uint8_t b = static_cast<uint8_t>(data_.front());
        data_.remove_prefix(1);
        return b;
    }
    uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    // The bytes up to the next `separator` (dropped), or all that is left.
    std::string_view until(char separator) {
        size_t end = data_.find(separator);
        std::string_view part = data_.substr(0, end);
        data_.remove_prefix(end == std::string_view::npos ? data_.size() : end + 1);
        return part;
    }
    std::string_view rest() {
        std::string_view r = data_;
        data_ = {};
        return r;
    }

  private:
    std::string_view data_;
};

}  // namespace fuzz
