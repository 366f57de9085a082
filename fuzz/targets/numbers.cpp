// Number texts: textToDouble and textToInt on any bytes; a plain decimal must read as its value. A
// typed number the user's reader takes is read at the same value by the reader of stored texts (the
// settings file keeps what was typed), with its spaces removed where the field reads it so.
#include <cmath>
#include <cstdlib>
#include <string>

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
    const common::NumberField decimal{"x", -1e6, 1e6};
    const common::NumberField whole{"x", -99999, 99999, true};
    if (const common::TypedNumber typed = common::readTypedNumber(text, decimal); typed.value)
        fuzz::check(*typed.value == d, "a typed number taken at another value than the stored reader's");
    else
        fuzz::check(!typed.refusal.empty(), "a typed number refused without a reason");
    if (const common::TypedNumber typed = common::readTypedNumber(text, whole); typed.value)
        fuzz::check(*typed.value == common::textToInt(text), "a typed whole number read as another");
    // A field read with every space removed takes what the whole-number reader takes of the text
    // without its spaces, full-width ones included.
    const common::NumberField spaced{
        .name = "x", .minimum = -99999, .maximum = 99999, .whole = true, .spacesRemoved = true};
    std::string unspaced = common::foldFullWidth(text);
    std::erase(unspaced, ' ');
    if (const common::TypedNumber typed = common::readTypedNumber(text, spaced); typed.value)
        fuzz::check(*typed.value == common::textToInt(unspaced), "a number with spaces read as another");
    return 0;
}
