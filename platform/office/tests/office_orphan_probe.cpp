// Starts a private office process, prints its process group, its profile folder and the socket
// files of its pipes on one line, and waits to be killed.
#include <unistd.h>

#include <cstdio>

#include "platform/office/office_process.h"

int main() {
    platform::office::OfficeProcess process;
    if (!process.launch().empty()) return 1;
    std::printf("%d %s", static_cast<int>(process.pid()), process.profileFolder().c_str());
    for (const std::string& socket : process.pipeSockets()) std::printf(" %s", socket.c_str());
    std::printf("\n");
    std::fflush(stdout);
    for (;;) pause();
}
