// GBK texts: encoding conversion, splitting, number <-> text, rounding and column letters.
#include "common/texts.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>

namespace common {

namespace {

// Converts with iconv into a buffer sized at four output bytes per input byte plus 16, doubling it
// whenever iconv reports it full. Any invalid or cut-off sequence, or an encoding pair that
// iconv_open rejects, gives nullopt instead of partial output.
std::optional<std::string> convert(std::string_view in, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    out.resize(in.size() * 4 + 16);
    // iconv's POSIX signature takes char** for its input, but it only reads through that pointer.
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                // The write pointer is rebuilt from the count of bytes already written, because
                // resizing may move the buffer.
                size_t used = out.size() - outLeft;
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            ok = false;  // EILSEQ or EINVAL: invalid or cut-off sequence
            break;
        }
    }
    // The final call with null input flushes any shift state into the output, and its failure also
    // counts as a failed conversion.
    if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) ok = false;
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string formatGeneral(double value, int precision) {
    char buf[64];
    // std::to_chars formats without regard to the process locale, so the decimal point is always
    // '.'.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    return std::string(buf, res.ptr);
}

}  // namespace

std::optional<std::string> gbkToUtf8(std::string_view gbk) { return convert(gbk, "GBK", "UTF-8"); }
std::optional<std::string> utf8ToGbk(std::string_view utf8) { return convert(utf8, "UTF-8", "GBK"); }
std::optional<std::string> gb2312ToUtf8(std::string_view s) { return convert(s, "GB2312", "UTF-8"); }
std::optional<std::string> utf8ToGb2312(std::string_view s) { return convert(s, "UTF-8", "GB2312"); }

// A byte that isGbkLeadByte accepts takes the next byte into the item unchecked, so a trail byte
// equal to the separator never splits; a lead byte at the very end is treated as a single byte.
// The last item is added only when it is non-empty, which drops an empty tail after a final
// separator.
std::vector<std::string> splitText(std::string_view text, char separator) {
    std::vector<std::string> items;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (isGbkLeadByte(c) && i + 1 < text.size()) {
            current.push_back(text[i]);
            current.push_back(text[i + 1]);
            ++i;
            continue;
        }
        if (text[i] == separator) {
            items.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(text[i]);
        }
    }
    if (!current.empty()) items.push_back(std::move(current));
    return items;
}

bool containsCharacter(std::string_view text, char c) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Uses the same pairing as splitText, so the two functions agree on which bytes are real
        // separators.
        if (isGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (text[i] == c) return true;
    }
    return false;
}

std::string intToText(int64_t value) { return std::to_string(value); }

// Widening a float to double is exact, and six significant digits then hide the float's rounding,
// so 0.1f + 0.2f prints "0.3".
std::string floatToText(float value) { return formatGeneral(static_cast<double>(value), 6); }

std::string doubleToText(double value) { return formatGeneral(value, 13); }

// Folds the GBK full-width row into ASCII by subtracting 0x80 from the trail byte, so 0xA3 0xB1
// becomes 0x31, '1'; the full-width space becomes ' '. Every other pair is copied intact, which
// keeps its trail byte out of later ASCII checks.
std::string foldFullWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (isGbkLeadByte(c) && i + 1 < text.size()) {
            unsigned char t = static_cast<unsigned char>(text[i + 1]);
            if (c == 0xA3 && t >= 0xA1 && t <= 0xFE) {
                out.push_back(static_cast<char>(t - 0x80));  // full-width ASCII form
            } else if (c == 0xA1 && t == 0xA1) {
                out.push_back(' ');  // full-width space
            } else {
                out.push_back(text[i]);
                out.push_back(text[i + 1]);
            }
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the span of the leading number: [start, end) of sign+digits(+fraction+exponent).
std::string_view leadingNumber(std::string_view s, bool whole) {
    // The returned span starts after leading whitespace and includes the sign. A point counts only
    // when reading non-whole numbers, and an exponent counts only when digits follow it, so "1e"
    // yields "1" while "." and "-." yield nothing.
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (!whole && i < s.size() && s[i] == '.') {
        size_t j = i + 1;
        size_t frac = 0;
        while (j < s.size() && isDigit(s[j])) ++j, ++frac;
        if (digits + frac > 0) {
            i = j;
            digits += frac;
        }
    }
    if (digits == 0) return {};
    if (!whole && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j])) ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    return s.substr(start, i - start);
}

}  // namespace

namespace {

// The power of ten of the first significant digit of a decimal text that holds one ("0.004e2" gives
// -1), the exponent held within a range no double comes near.
int64_t decimalMagnitude(std::string_view s) {
    // Expects unsigned text. Walking "0.004e2": one integer digit starts the position at 0, the
    // digits take positions 0, -1, -2 and -3, and the first non-zero digit, 4, sits at -3. Adding
    // the exponent 2 gives -1. A text of only zeros counts as 0.
    size_t integerDigits = 0;
    while (integerDigits < s.size() && isDigit(s[integerDigits])) ++integerDigits;
    int64_t position = static_cast<int64_t>(integerDigits) - 1;  // power of ten of the digit at hand
    size_t i = 0;
    std::optional<int64_t> first;
    for (; i < s.size() && (isDigit(s[i]) || s[i] == '.'); ++i) {
        if (s[i] == '.') continue;
        if (s[i] != '0' && !first) first = position;
        --position;
    }
    int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        for (; i < s.size() && isDigit(s[i]); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    return first.value_or(0) + exponent;
}

}  // namespace

// Reads an unsigned decimal that must fill the whole text. An out-of-range result becomes 0.0 or
// HUGE_VAL, chosen by the power of ten of its first significant digit, instead of being refused.
std::optional<double> decimalValue(std::string_view text) {
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) return std::nullopt;
    double value = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The end check comes first because from_chars sets ptr past the matched characters even when
    // the value is out of range, so trailing text refuses an overflowing number as well.
    if (res.ptr != text.data() + text.size()) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Out of range either way: the power of ten of the value says which way.
        return decimalMagnitude(text) < 0 ? 0.0 : HUGE_VAL;
    }
    if (res.ec != std::errc()) return std::nullopt;
    return value;
}

double textToDouble(std::string_view text) {
    std::string folded = foldFullWidth(text);
    std::string_view num = leadingNumber(folded, false);
    if (num.empty()) return 0.0;
    bool negative = num.front() == '-';
    if (num.front() == '+' || num.front() == '-') num.remove_prefix(1);
    // The sign is applied after decimalValue, so an underflow with a minus sign gives -0.0.
    const double value = decimalValue(num).value_or(0.0);
    return negative ? -value : value;
}

int32_t textToInt(std::string_view text) {
    std::string folded = foldFullWidth(text);
    std::string_view num = leadingNumber(folded, true);
    if (num.empty()) return 0;
    bool negative = num.front() == '-';
    if (num.front() == '+' || num.front() == '-') num.remove_prefix(1);
    // Digits accumulate in int64 and stop once the value passes INT32_MAX + 1, so no string can
    // overflow. That bound still lets "-2147483648" reach INT32_MIN exactly, while anything larger
    // clamps.
    int64_t value = 0;
    for (char c : num) {
        value = value * 10 + (c - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

namespace {

// A bound in a message: whole numbers without a fraction, others as they are.
std::string boundText(double value) {
    // The 1e15 limit keeps the cast to int64 in range and exact, so 20000.0 prints "20000" while
    // 2.25 goes through doubleToText.
    return value == std::floor(value) && std::fabs(value) < 1e15 ? intToText(static_cast<int64_t>(value))
                                                                 : doubleToText(value);
}

}  // namespace

std::string numberFieldRule(const NumberField& field) {
    // With aboveMinimum set, the minimum is exclusive and the wording says so; otherwise both
    // bounds are inclusive.
    const std::string range = field.aboveMinimum
                                  ? "大于" + boundText(field.minimum) + "且不大于" + boundText(field.maximum)
                                  : boundText(field.minimum) + "到" + boundText(field.maximum);
    return "必须是" + range + (field.aboveMinimum ? "的" : "之间的") + (field.whole ? "整数" : "数");
}

TypedNumber readTypedNumber(std::string_view typed, const NumberField& field) {
    // The steps run in order: fold full-width forms, optionally remove every ASCII space, trim,
    // drop one trailing '%' for percent fields and trim again, take one sign, then allow only
    // digits and, for non-whole fields, points. Every failure, including the range check, returns
    // this same refusal.
    const TypedNumber refused{std::nullopt, std::string(field.name) + numberFieldRule(field) + "!"};
    std::string text = foldFullWidth(typed);
    if (field.spacesRemoved) text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    auto trim = [&text] {
        while (!text.empty() && isSpace(text.back())) text.pop_back();
        size_t start = 0;
        while (start < text.size() && isSpace(text[start])) ++start;
        text.erase(0, start);
    };
    trim();
    if (field.percent && !text.empty() && text.back() == '%') {
        text.pop_back();
        trim();
    }
    std::string_view number = text;
    const bool negative = !number.empty() && number.front() == '-';
    if (!number.empty() && (number.front() == '-' || number.front() == '+')) number.remove_prefix(1);
    size_t digits = 0;
    size_t points = 0;
    for (const char c : number) {
        if (isDigit(c)) {
            ++digits;
        } else if (c == '.' && !field.whole) {
            ++points;
        } else {
            return refused;
        }
    }
    // At least one digit and at most one point are required, so "." and "1.2.3" fail here before
    // decimalValue sees them.
    if (digits == 0 || points > 1) return refused;
    std::optional<double> value = decimalValue(number);
    if (!value) return refused;
    const double v = negative ? -*value : *value;
    // The bounds are written as negations so that only a value inside them passes, and an overflow
    // read as HUGE_VAL fails the maximum.
    const bool low = field.aboveMinimum ? !(v > field.minimum) : !(v >= field.minimum);
    if (low || !(v <= field.maximum)) return refused;
    return {v, {}};
}

double roundTo(double value, int decimals) {
    // Infinities and NaN are returned unchanged.
    if (!std::isfinite(value)) return value;
    double scale = std::pow(10.0, decimals);
    // The 1e-12 nudge lifts products that binary storage left just under a half. 2.675 × 100 is
    // 267.49999999999997, and the nudge puts it just above 267.5, so it rounds up.
    double magnitude = std::fabs(value) * scale + 1e-12;
    double whole = std::floor(magnitude);
    // The fraction is compared with 0.5 on the magnitude and the sign is restored afterwards, so
    // -0.05 rounds to -0.1.
    if (magnitude - whole >= 0.5) whole += 1.0;
    double result = whole / scale;
    return value < 0 ? -result : result;
}

std::string columnLetters(int column) {
    std::string out;
    while (column > 0) {
        // Subtracting 1 before each step makes the digits run from 1 to 26 with no zero. For 53,
        // 52 % 26 = 0 gives 'A', then 52 / 26 = 2 gives 'B' in front, so the result is "BA". A
        // column of zero or below gives an empty string.
        int rem = (column - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + rem));
        column = (column - 1) / 26;
    }
    return out;
}

}  // namespace common
