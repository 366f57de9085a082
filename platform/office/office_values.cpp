// The rules of the spreadsheet layer for what it writes: a plain number, and a sheet name.
#include <charconv>
#include <cmath>
#include <string>

#include "common/texts.h"
#include "platform/office/office.h"

namespace platform::office {

bool isPlainNumber(const std::string& text, double* value) {
    // Optional sign, digits with an optional fraction, an optional exponent; nothing else.
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t intStart = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    size_t intDigits = i - intStart;
    size_t fracDigits = 0;
    if (i < n && text[i] == '.') {
        ++i;
        size_t f = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        fracDigits = i - f;
    }
    if (intDigits + fracDigits == 0) return false;
    // A leading zero before another digit ("0012") is a code, not a number: keep it as text.
    if (intDigits > 1 && text[intStart] == '0') return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t e = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == e) return false;
    }
    if (i != n) return false;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, text.data() + n, v);
    if (ec != std::errc() || ptr != text.data() + n || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

bool isValidSheetName(const std::string& name) {
    if (name.empty()) return false;
    int chars = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (common::isGbkLeadByte(c) && i + 1 < name.size()) {
            ++i;
        } else if (c < 0x20 || c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' ||
                   c == ']') {
            return false;
        }
        ++chars;
    }
    return chars <= 31 && name.front() != '\'' && name.back() != '\'';
}

}  // namespace platform::office
