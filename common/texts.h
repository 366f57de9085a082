// GBK texts: encoding conversion, splitting, number <-> text, rounding and column letters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Encoding conversions through iconv. Each returns nothing when the input cannot be converted
// completely (an invalid or cut-off sequence); a text is never silently truncated.
std::optional<std::string> gbkToUtf8(std::string_view gbk);
std::optional<std::string> utf8ToGbk(std::string_view utf8);
std::optional<std::string> gb2312ToUtf8(std::string_view gb2312);
std::optional<std::string> utf8ToGb2312(std::string_view utf8);

// True when byte `c` starts a GBK double-byte character.
inline bool isGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Splits a GBK text at a one-byte separator. Each separator ends one item (two in a row give an
// empty item); what follows the last separator is an item only when it is not empty; a separator
// byte inside a double-byte character is never matched.
std::vector<std::string> splitText(std::string_view text, char separator);
// True when the one-byte character `c` stands in the text as a character of its own, read by the
// splitting rule: a byte inside a double-byte character (the trail byte 0x7C of 東, 0x5C of 乗) is
// never taken for it.
bool containsCharacter(std::string_view text, char c);

// Number to text in the C locale, whatever the process locale is.
std::string intToText(int64_t value);
std::string floatToText(float value);    // "%.6g"
std::string doubleToText(double value);  // "%.13g"

// Full-width ASCII forms (lead byte 0xA3) and the full-width space folded to ASCII.
std::string foldFullWidth(std::string_view text);

// Text to number: full-width folding, leading white space, optional sign, digits with optional
// fraction and exponent; the first other character ends the number; no number gives 0.
double textToDouble(std::string_view text);
// The value of an unsigned decimal text read whole in the C locale: digits with optional fraction and
// exponent ("12.5e-3", ".5", "5."). A value beyond the double range is infinite, one too small for it
// is 0, whatever the number of digits. Nothing when the text is not entirely such a number.
std::optional<double> decimalValue(std::string_view text);
// Whole number: the digits alone (a fraction or exponent ends it). Saturates at the int32 range.
int32_t textToInt(std::string_view text);

// A field the user types a number into: the label its messages name, its range, and whether only
// whole numbers (and a "%" after the number) fit.
struct NumberField {
    std::string_view name;  // GBK
    double minimum = 0;
    double maximum = 0;
    bool whole = false;
    bool aboveMinimum = false;   // the minimum itself is outside the range
    bool percent = false;        // a "%" may follow the number
    bool spacesRemoved = false;  // every space, full-width ones too, goes before the reading ("1 2" is 12)
};
// What a typed number reads as: its value, or the reason it is refused.
struct TypedNumber {
    std::optional<double> value;
    std::string refusal;  // the field's name and its rule, "门窗数量必须是1到99999之间的整数!"
};
// The one reader of a number typed by the user, for the check and for the use alike: full-width
// forms folded, every space removed where the field says so, blanks at either end dropped, then the
// whole text must be an optional sign and decimal digits (with one decimal point unless the field is
// whole, with "%" after it where the field allows it) in the field's range. An exponent, any other
// blank inside the number, letters or nothing at all are refused, as is a value outside the range.
TypedNumber readTypedNumber(std::string_view typed, const NumberField& field);
// The rule of the field as its messages state it: "必须是1到99999之间的整数".
std::string numberFieldRule(const NumberField& field);

// A flag setting is on exactly when its text is "yes".
inline bool textIsYes(std::string_view text) { return text == "yes"; }

// Rounding to d decimals, halves away from zero, with a 1e-12 nudge; d = -1 rounds to tens.
double roundTo(double value, int decimals);

// Spreadsheet column name of a 1-based column number: "A".."Z", "AA", "AB", ...
std::string columnLetters(int column);

// Tolerance of every length, coordinate, angle and kind comparison.
constexpr double kTolerance = 1e-7;

}  // namespace common
