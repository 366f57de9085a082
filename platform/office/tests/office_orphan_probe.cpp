// Starts a private office process, prints its process group, its profile folder and the names of
// its pipes on one line, and waits to be killed. With the argument "end" it then waits until the
// office accepts connections and ends it (a test stops it on the way, LUMVEX_OFFICE_END_STOP, and
// kills it there). With the argument "turn" it takes the turn of an office start instead, prints
// "held" once it has it and waits to be killed. With the argument "clean" it removes what the offices
// of this user's gone programs left (as a start does), prints "clean" and ends.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/office/office_process.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "turn") == 0) {
        platform::office::OfficeStartTurn turn;
        turn.take(nullptr);
        std::printf("held\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    if (argc > 1 && std::strcmp(argv[1], "clean") == 0) {
        platform::office::removeLeftOffices();
        std::printf("clean\n");
        return 0;
    }
    platform::office::OfficeProcess process;
    if (!process.launch().empty()) return 1;
    std::printf("%d %s", static_cast<int>(process.pid()), process.profileFolder().c_str());
    for (const std::string& name : process.pipeNames()) std::printf(" %s", name.c_str());
    std::printf("\n");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "end") == 0) {
        const std::string accept = process.pipeNames().front();
        for (bool accepting = false; !accepting && process.alive(); usleep(20000))
            for (const auto& entry : std::filesystem::directory_iterator(process.profileFolder())) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("OSL_PIPE_", 0) == 0 && name.size() > accept.size() &&
                    name.compare(name.size() - accept.size(), accept.size(), accept) == 0)
                    accepting = true;
            }
        process.end();
        return 0;
    }
    for (;;) pause();
}
