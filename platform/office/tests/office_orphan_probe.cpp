// Starts a private office process, prints its process group and profile folder and waits to be
// killed.
#include <unistd.h>

#include <cstdio>

#include "platform/office/office_process.h"

int main() {
    platform::office::OfficeProcess process;
    if (!process.launch().empty()) return 1;
    std::printf("%d %s\n", static_cast<int>(process.pid()), process.profileFolder().c_str());
    std::fflush(stdout);
    for (;;) pause();
}
