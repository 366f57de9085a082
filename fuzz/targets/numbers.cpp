// Number texts: textToDouble and textToInt on any bytes; a plain decimal must read as its value.
#include <cmath>
#include <cstdlib>

#include "common/texts.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double d = common::textToDouble(text);
    (void)common::textToInt(text);
    // A text of digits with at most one point is an ordinary number: its value is the nearest double.
    bool plain = !text.empty() && text.size() < 2000;
    int points = 0, digits = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            plain = false;
    }
    if (plain && points <= 1 && digits > 0) {
        const double expected = std::strtod(text.c_str(), nullptr);
        fuzz::check(d == expected, "a plain decimal text read as another value");
    }
    return 0;
}
