// An entry point whose input says how its one timed call spends its time, for the test of how
// scripts/fuzz judges slowness: "sleep <ms>" waits (wall time only), "spin <ms>" uses that much
// processor time, "forever" never returns.
#include <time.h>

#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

void spin(double seconds) {
    const double start = fuzz::threadSeconds();
    volatile unsigned long turns = 0;
    while (seconds < 0 || fuzz::threadSeconds() - start < seconds) turns = turns + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const std::string what(in.until(' '));
    const double seconds = std::atof(std::string(in.rest()).c_str()) / 1000;
    fuzz::timedCall([&] {
        if (what == "sleep") {
            timespec t{static_cast<time_t>(seconds),
                       static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
            while (nanosleep(&t, &t) != 0) {
            }
        } else if (what == "spin") {
            spin(seconds);
        } else if (what == "forever") {
            spin(-1);
        }
        return 0;
    });
    return 0;
}
