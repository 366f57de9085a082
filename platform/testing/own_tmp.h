// Test helper: a child process with a /tmp of its own (a scratch folder mounted there) in which the
// build and the sources stay reachable at their own paths when they lie under /tmp themselves.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

// The files and folders a program started by a test may need from the build and the sources: the
// test program's folder, the current folder, the run directory and the sources (in the environment
// CTest gives), and any given here.
inline std::vector<std::string> buildFolders(const std::vector<std::string>& more = {}) {
    std::vector<std::string> folders = more;
    std::error_code ec;
    folders.push_back(std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string());
    folders.push_back(std::filesystem::current_path(ec).string());
    for (const char* name : {"LUMVEX_RUN_DIR", "LUMVEX_SOURCE_DIR"})
        if (const char* value = std::getenv(name)) folders.push_back(value);
    return folders;
}

// Prepared in the test before the fork, entered in the child before it starts its program. The
// child gets a mount namespace of its own with the scratch folder bound over /tmp; every entry of
// the real /tmp that holds a needed folder is bound back at its own path, so the program, the
// libraries it loads from the build, its data files and the folders of the test are all where
// they were. Those entries show in the scratch folder as empty mount points, and only those.
class OwnTmp {
  public:
    explicit OwnTmp(std::string scratch, const std::vector<std::string>& needed = buildFolders())
        : scratch_(std::move(scratch)) {
        std::error_code ec;
        const std::filesystem::path tmp = std::filesystem::canonical("/tmp", ec);
        for (const std::string& path : needed) {
            const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
            if (ec || tmp.empty() || real.empty()) continue;
            const std::filesystem::path inside = real.lexically_relative(tmp);
            if (inside.empty() || *inside.begin() == "." || *inside.begin() == "..") continue;
            const std::string name = inside.begin()->string();
            bool known = false;
            for (const Kept& k : kept_) known = known || k.name == name;
            if (known) continue;
            const std::filesystem::path at = tmp / name;
            kept_.push_back({name, at.string(), std::filesystem::is_directory(at, ec)});
        }
    }

    // In the forked child, as root: true when it now has the scratch folder as its /tmp. False
    // when the system does not let it mount (or bind the build back); /tmp is then the shared one
    // and the scratch folder holds nothing of this.
    bool enter() const {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        // Opened before /tmp is hidden: the bind back goes through these descriptors.
        int fds[kMostKept];
        size_t opened = 0;
        for (; opened < kept_.size() && opened < kMostKept; ++opened)
            if ((fds[opened] = open(kept_[opened].path.c_str(), O_PATH | O_CLOEXEC)) < 0) break;
        const bool bound =
            opened == kept_.size() && mount(scratch_.c_str(), "/tmp", nullptr, MS_BIND, nullptr) == 0;
        bool own = bound;
        for (size_t i = 0; own && i < opened; ++i) {
            const Kept& k = kept_[i];
            const bool point = k.folder ? mkdir(k.path.c_str(), 0755) == 0
                                        : close(open(k.path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644)) == 0;
            char source[32];
            std::snprintf(source, sizeof source, "/proc/self/fd/%d", fds[i]);
            own = point && mount(source, k.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
        }
        if (bound && !own && umount2("/tmp", MNT_DETACH) == 0) {
            // Back to the shared /tmp: the mount points made in the scratch folder go again.
            for (const Kept& k : kept_) {
                const std::string point = scratch_ + "/" + k.name;
                if (k.folder)
                    rmdir(point.c_str());
                else
                    unlink(point.c_str());
            }
        }
        for (size_t i = 0; i < opened; ++i) close(fds[i]);
        return own;
    }

    // What the program left in the scratch folder: every entry but the untouched mount points.
    std::vector<std::string> leftBehind() const {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(scratch_, ec)) {
            const std::string name = entry.path().filename().string();
            bool point = false;
            for (const Kept& k : kept_) {
                if (k.name != name) continue;
                const auto status = std::filesystem::symlink_status(entry.path(), ec);
                point = k.folder ? std::filesystem::is_directory(status) &&
                                       std::filesystem::is_empty(entry.path(), ec)
                                 : std::filesystem::is_regular_file(status) &&
                                       std::filesystem::file_size(entry.path(), ec) == 0;
            }
            if (!point) left.push_back(name);
        }
        return left;
    }

  private:
    static constexpr size_t kMostKept = 16;
    struct Kept {
        std::string name;  // the entry of /tmp
        std::string path;  // /tmp/<name>
        bool folder;
    };
    std::string scratch_;
    std::vector<Kept> kept_;
};

}  // namespace platform::testing
