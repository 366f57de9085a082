// Starts a private office process, prints its process group, its profile folder and the names of
// its pipes on one line, and waits to be killed. With the argument "turn" it takes the
// turn of an office start instead, prints "held" once it has it and waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/office/office_process.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "turn") == 0) {
        platform::office::OfficeStartTurn turn;
        turn.take(nullptr);
        std::printf("held\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    platform::office::OfficeProcess process;
    if (!process.launch().empty()) return 1;
    std::printf("%d %s", static_cast<int>(process.pid()), process.profileFolder().c_str());
    for (const std::string& name : process.pipeNames()) std::printf(" %s", name.c_str());
    std::printf("\n");
    std::fflush(stdout);
    for (;;) pause();
}
