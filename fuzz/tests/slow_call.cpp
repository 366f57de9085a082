// An entry point whose input says how its one timed call spends its time, for the test of how
// scripts/fuzz judges slowness: "sleep <ms>" waits (wall time only), "spin <ms>" uses that much
// processor time, "forever" never returns (spinning on a thread a processor, so that the process's
// processor time grows faster than the wall clock even on a machine busy with other work);
// "<what> <ms> <runs> <file>" does so in the first <runs> runs only (counted in <file>, a byte a
// run) and returns at once after them.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fuzz/fuzz_support.h"

namespace {

void spin(double seconds) {
    const double start = fuzz::threadSeconds();
    volatile unsigned long turns = 0;
    while (seconds < 0 || fuzz::threadSeconds() - start < seconds) turns = turns + 1;
}

// Counts this run in the file; whether it is one of the first `runs`.
bool amongFirst(const std::string& file, long runs) {
    std::error_code ec;
    const uintmax_t before = std::filesystem::file_size(file, ec);
    std::ofstream(file, std::ios::app) << 'x';
    return (ec ? 0 : before) < static_cast<uintmax_t>(runs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    std::string what(in.until(' '));
    const double seconds = std::atof(std::string(in.until(' ')).c_str()) / 1000;
    const std::string runs(in.until(' ')), file(in.rest());
    if (!file.empty() && !amongFirst(file, std::atol(runs.c_str()))) what.clear();
    fuzz::timedCall([&] {
        if (what == "sleep") {
            timespec t{static_cast<time_t>(seconds),
                       static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
            while (nanosleep(&t, &t) != 0) {
            }
        } else if (what == "spin") {
            spin(seconds);
        } else if (what == "forever") {
            const unsigned helpers = std::max(2u, std::thread::hardware_concurrency()) - 1;
            for (unsigned i = 0; i < helpers; ++i) std::thread([] { spin(-1); }).detach();
            spin(-1);
        }
        return 0;
    });
    return 0;
}
