// The office's sockets and the user's files under the program's umask: whatever the umask (000, 002,
// 022), neither of the office's sockets in /tmp ever carries a permission of group or other, from the
// moment it exists; the files the office saves for the user get the modes the umask gives, as any
// program's do (0666 & ~umask for a new file; a file saved in place keeps its own).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/office/tests/office_pipe_names.h"
#include "platform/office/tests/office_probe.h"

namespace {

using platform::testing::pipeSocket;

// The mode bits of a path (not followed); -1 when nothing is there.
int modeOf(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

std::string octal(int mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

class OfficeUmask : public ::testing::TestWithParam<mode_t> {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/lumvex-office-umask-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

// The probe, started under the umask of the case, starts an office (through a script in its place
// that notes the office's arguments), saves its files and waits; meanwhile both sockets of its office
// are looked at every few milliseconds from the moment the arguments name them.
TEST_P(OfficeUmask, TheOfficesSocketsAreItsUsersAloneAndTheUsersFilesKeepTheUmasksModes) {
    const mode_t mask = GetParam();
    const std::string arguments = folder + "/arguments", wrapper = folder + "/office";
    std::ofstream(wrapper) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments << ".part'\nmv '"
                           << arguments << ".part' '" << arguments << "'\nexec \"$@\"\n";
    chmod(wrapper.c_str(), 0700);
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    const pid_t probe = fork();
    if (probe == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        close(input[1]);
        close(output[0]);
        umask(mask);
        setenv("LUMVEX_OFFICE_START_WRAPPER", wrapper.c_str(), 1);
        execl(OFFICE_UMASK_PROBE_PATH, OFFICE_UMASK_PROBE_PATH, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(probe, 0);
    close(input[0]);
    close(output[1]);
    const struct Ending {
        pid_t probe;
        int in, out;
        ~Ending() {
            close(in);  // the probe ends its office once its input ends
            close(out);
            for (int i = 0; i < 6000 && waitpid(probe, nullptr, WNOHANG) == 0; ++i) usleep(20000);
            if (waitpid(probe, nullptr, WNOHANG) == 0) {
                kill(probe, SIGKILL);
                waitpid(probe, nullptr, 0);
            }
        }
    } ending{probe, input[1], output[0]};

    // The sockets' names, once the office's arguments are known.
    std::string acceptSocket, ownSocket;
    std::atomic<bool> looking{true};
    std::atomic<int> seen{0}, worst{0};
    std::thread watcher([&] {
        while (looking && acceptSocket.empty()) {
            std::ifstream in(arguments);
            std::string accept, profile;
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("--accept=pipe,name=", 0) == 0) accept = line.substr(19, line.find(';') - 19);
                if (line.rfind("-env:UserInstallation=", 0) == 0) profile = line.substr(22);
            }
            if (!accept.empty() && !profile.empty()) {
                ownSocket = pipeSocket("/tmp", platform::testing::singleInstancePipe(profile));
                acceptSocket = pipeSocket("/tmp", accept);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        while (looking) {
            for (const std::string& socket : {acceptSocket, ownSocket}) {
                const int mode = modeOf(socket);
                if (mode < 0) continue;
                seen |= socket == acceptSocket ? 1 : 2;
                worst |= mode & 077;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // The start and the saves: a generous guard on a busy machine.
    std::string line;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
         std::chrono::steady_clock::now() < deadline;) {
        pollfd wait = {output[0], POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0) continue;
        char c = 0;
        if (read(output[0], &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    looking = false;
    watcher.join();
    ASSERT_EQ(line, "ready") << "the probe's office did not start and save its files within 240 s";

    // While the office runs: both sockets there, neither open to group or other.
    EXPECT_EQ(seen, 3) << "a socket of the office was never seen";
    EXPECT_EQ(worst, 0) << "a socket of the office carried " << octal(worst) << " for group or other";
    for (const std::string& socket : {acceptSocket, ownSocket}) {
        struct stat status {};
        ASSERT_EQ(lstat(socket.c_str(), &status), 0) << socket << " is not there while the office runs";
        EXPECT_TRUE(S_ISSOCK(status.st_mode)) << socket;
        EXPECT_EQ(octal(static_cast<int>(status.st_mode & 077)), "0000") << socket;
    }

    const int fresh = static_cast<int>(0666 & ~mask);
    for (const char* file : {"document.doc", "document.pdf", "converted.xls"})
        EXPECT_EQ(octal(modeOf(folder + "/" + file)), octal(fresh)) << file << " under umask " << octal(mask);
    EXPECT_EQ(octal(modeOf(folder + "/kept.xls")), "0604") << "a workbook saved in place lost its mode";
}

INSTANTIATE_TEST_SUITE_P(Umasks, OfficeUmask, ::testing::Values(mode_t{0}, mode_t{002}, mode_t{022}),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                             return "umask" + octal(static_cast<int>(info.param)).substr(1);
                         });

}  // namespace
