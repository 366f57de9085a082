// Tests only: another program of the same user holding the turn of an office start (the office
// layer's probe program, started with "turn").
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "platform/testing/test_children.h"

namespace platform::testing {

// Starts the probe that takes the turn of an office start and keeps it; its process id once it has
// it, -1 when it did not get it. It is killed when the test's thread ends (endWithTheTest).
inline pid_t startTurnHolder(const char* probePath) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t test = getpid();
    const pid_t probe = fork();
    if (probe == 0) {
        dup2(out[1], 1);
        close(out[0]);
        endWithTheTest(test);
        execl(probePath, probePath, "turn", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (probe > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line == "held") return probe;
    OwnedChild without(probe);  // ended here: it holds no turn
    return -1;
}

}  // namespace platform::testing
