// Tests of GBK texts, splitting, number <-> text, rounding and column letters.
#include "common/texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace common;

// The expectations hold only if narrow string literals are stored as GBK, two bytes per Chinese
// character, while u8 literals stay UTF-8. The round trip then checks both directions, and checks
// that GB2312 gives the same bytes for characters it shares with GBK.
TEST(Texts, GbkLiteralsAndConversionsRoundTrip) {
    std::string gbk = "平开窗系列";
    EXPECT_EQ(gbk.size(), 10u);  // five double-byte characters
    auto utf8 = gbkToUtf8(gbk);
    ASSERT_TRUE(utf8);
    // The cast lets a u8 literal, whose characters are char8_t under C++20, build a std::string to
    // compare against.
    EXPECT_EQ(*utf8, std::string(reinterpret_cast<const char*>(u8"平开窗系列")));
    EXPECT_EQ(utf8ToGbk(*utf8), gbk);
    // GB2312 has the common characters; a GBK-only character does not convert.
    EXPECT_EQ(gb2312ToUtf8(gbk), utf8);
    EXPECT_EQ(utf8ToGb2312(*utf8), gbk);
    EXPECT_FALSE(utf8ToGb2312(reinterpret_cast<const char*>(u8"亅")));
}

TEST(Texts, ConversionReportsFailureInsteadOfTruncating) {
    // The final lead byte has no trail byte, so iconv stops at an incomplete sequence and convert
    // returns nullopt instead of the two bytes it already wrote.
    EXPECT_FALSE(gbkToUtf8(std::string("ab\xC6", 3)));  // cut-off double-byte character
    EXPECT_FALSE(utf8ToGbk("ab\xFF"));
    // Empty input skips the conversion loop and still gives an engaged optional holding an empty
    // string, which differs from a failure.
    EXPECT_EQ(gbkToUtf8(""), "");
}

// A trailing separator adds no empty last item, while separators at the start or in the middle do:
// "|" gives one empty item and "a||b" keeps its middle one.
TEST(Texts, SplitNeverMatchesInsideDoubleByteCharacters) {
    // 亅 is 0x81 0x7C ("|" as trail byte), 乗 is 0x81 0x5C ("\" as trail byte).
    std::string a = "亅";
    std::string b = "乗";
    // These guards stop the test early if the literals were not stored with the expected trail
    // bytes, because the cases below would then test nothing about them.
    ASSERT_EQ(a, std::string("\x81\x7C"));
    ASSERT_EQ(b, std::string("\x81\x5C"));
    struct Case {
        std::string text;
        char sep;
        std::vector<std::string> items;
    } cases[] = {
        {"a|b|", '|', {"a", "b"}},
        {"a||b", '|', {"a", "", "b"}},
        {"a|b", '|', {"a", "b"}},
        {"", '|', {}},
        {"|", '|', {""}},
        {a + "|" + a + "x|", '|', {a, a + "x"}},
        {b + "\\" + b, '\\', {b, b}},
        {"1,2,,3,", ',', {"1", "2", "", "3"}},
    };
    // Worked case: in a + "|" + a + "x|", each 0x81 lead byte carries its 0x7C trail byte into the
    // item, so only the two lone '|' bytes split.
    for (const auto& c : cases) EXPECT_EQ(splitText(c.text, c.sep), c.items) << c.text;
}

TEST(Texts, ContainsCharacterFollowsTheSplittingRule) {
    // 東 is 0x96 0x7C and 乗 0x81 0x5C: their trail bytes are no "|" or "\\".
    ASSERT_EQ(std::string("東方"), std::string("\x96\x7C\xB7\xBD"));
    struct Case {
        std::string text;
        char c;
        bool found;
    } cases[] = {
        {"東方", '|', false}, {"億縷纜", '|', false}, {"乗", '\\', false}, {"a|b", '|', true},
        {"東|", '|', true},   {"|", '|', true},       {"", '|', false},    {"東方\\x", '\\', true},
        {"\x96", '|', false},  // a lead byte at the end stands alone
    };
    // containsCharacter steps over each lead-and-trail pair the way splitText does, so a trail
    // byte equal to the searched character never counts.
    for (const Case& c : cases) EXPECT_EQ(containsCharacter(c.text, c.c), c.found) << c.text;
}

TEST(Texts, NumberToTextIgnoresProcessLocale) {
    // The next setlocale call may overwrite the name returned here, so it is copied into saved
    // before the locale changes.
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    // When that locale is not installed, setlocale returns null and the checks simply run under
    // the current locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // decimal comma, when installed
    // The sum is 0.30000000000000004. At 13 significant digits it rounds to 0.3000000000000, and
    // the general format drops the zeros.
    EXPECT_EQ(doubleToText(0.1 + 0.2), "0.3");  // 13 digits, trailing zeros dropped
    EXPECT_EQ(doubleToText(1195.0), "1195");
    EXPECT_EQ(doubleToText(6000.000195265), "6000.000195265");
    EXPECT_EQ(floatToText(0.1f + 0.2f), "0.3");
    EXPECT_EQ(floatToText(45.0f), "45");
    // At six significant digits the decimal exponent 6 is not below the precision, so the general
    // format switches to scientific notation.
    EXPECT_EQ(floatToText(1234567.0f), "1.23457e+06");
    EXPECT_EQ(doubleToText(1e20), "1e+20");
    EXPECT_EQ(intToText(-42), "-42");
    std::setlocale(LC_ALL, saved.c_str());
}

// Only a leading number is read and the rest is ignored. "1e" stops before the 'e', "0x1A" reads
// just "0" and "3,5" stops at the comma. textToInt reads whole numbers only, so it stops "
// -12.5e2mm" at the point, giving -12, and it clamps "99999999999" to INT32_MAX.
TEST(Texts, TextToNumber) {
    struct Case {
        std::string text;
        double value;
        int32_t whole;
    } cases[] = {
        {"１２３．５", 123.5, 123},
        {"  -12.5e2mm", -1250.0, -12},
        {"+7", 7.0, 7},
        {".5", 0.5, 0},
        {"5.", 5.0, 5},
        {"1e", 1.0, 1},
        {"abc", 0.0, 0},
        {"", 0.0, 0},
        {"0x1A", 0.0, 0},
        {"inf", 0.0, 0},
        {"nan", 0.0, 0},
        {"　４５", 45.0, 45},  // full-width space
        {"3,5", 3.0, 3},
        {"99999999999", 99999999999.0, INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(textToDouble(c.text), c.value) << c.text;
        EXPECT_EQ(textToInt(c.text), c.whole) << c.text;
    }
}

// Numbers past the double range are settled by their power of ten. "0." followed by 400 zeros and
// a 1 is about 1e-401, so it becomes zero. A 1 followed by 400 zeros times 1e-5 is 1e395, so it
// becomes HUGE_VAL.
TEST(Texts, OutOfRangeNumbersGoByTheirValueNotTheirSpelling) {
    const std::string zeros(400, '0');
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"0." + zeros + "1", 0.0},
        {"-0." + zeros + "1mm", -0.0},
        {"1" + zeros + "e-5", HUGE_VAL},
        {"-1" + zeros + "e-5", -HUGE_VAL},
        {"1e400", HUGE_VAL},
        {"1e-400", 0.0},
        {"0.00" + zeros + "5e+20", 0.0},
        {"1" + zeros + "e-395", 1e5},  // many digits, value within range
        {"1e99999999999999999999", HUGE_VAL},
        {"1e-99999999999999999999", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        EXPECT_EQ(textToDouble(c.text), c.value);
        // EXPECT_EQ treats -0.0 as equal to 0.0, so the sign bit is checked separately to catch a
        // lost minus on an underflowed value.
        EXPECT_EQ(std::signbit(textToDouble(c.text)), std::signbit(c.value));
    }
    EXPECT_EQ(decimalValue("12.5e-3x"), std::nullopt);  // must be a number to its end
    // decimalValue takes only unsigned text that begins with a digit or a point, and leaves signs
    // to its callers.
    EXPECT_EQ(decimalValue("-1"), std::nullopt);
}

// Each value is rounded on its magnitude and then given its sign back, so halves go away from
// zero. A negative decimals count rounds to tens: 235 × 0.1 = 23.5, which rounds to 24 and gives
// 240.
TEST(Texts, RoundingHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {0.05, 1, 0.1},   {-0.05, 1, -0.1}, {235, -1, 240},
        {234.9, -1, 230}, {-235, -1, -240}, {2.675, 2, 2.68},  // 267.49999999999997 + 1e-12 nudge
        {1.4999, 0, 1},   {0, 1, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundTo(c.value, c.decimals), c.expected) << c.value;
}

// The letters count in bijective base 26, which has no zero digit. For 27, (27−1)%26 = 0 gives
// 'A', then (27−1)/26 = 1 gives another 'A', so the result is "AA".
TEST(Texts, ColumnLetters) {
    EXPECT_EQ(columnLetters(1), "A");
    EXPECT_EQ(columnLetters(26), "Z");
    EXPECT_EQ(columnLetters(27), "AA");
    EXPECT_EQ(columnLetters(52), "AZ");
    EXPECT_EQ(columnLetters(53), "BA");
    EXPECT_EQ(columnLetters(702), "ZZ");
    EXPECT_EQ(columnLetters(703), "AAA");
    EXPECT_EQ(columnLetters(0), "");
}

// A typed number is read whole by one rule, for the check and the use: what it refuses, it refuses
// with the field's name and range; what it takes, it takes at the value the user sees.
TEST(Texts, TypedNumbersAreReadWholeOrRefused) {
    // The positional fields run name, minimum, maximum, whole, then aboveMinimum (stock's
    // exclusive-minimum refusal shows this), then the percent flag that minimum uses.
    const NumberField quantity{"门窗数量", 1, 99999, true};
    const NumberField stock{"原料长度", 0, 20000, false, true};
    const NumberField minimum{"不低于值", 0, 100, true, false, true};
    // The design information's quantity: every space goes before the reading.
    const NumberField spaced{
        .name = "门窗数量", .minimum = 1, .maximum = 99999, .whole = true, .spacesRemoved = true};
    // In spaced fields, ASCII spaces are removed after full-width folding, so full-width spaces
    // are removed too, but a tab is kept and causes a refusal. A whole reading allows only digits
    // and one sign, so "1e2" and "2.5" are refused even though they are numbers.
    const struct {
        const NumberField* field;
        std::string typed;
        std::optional<double> value;
    } cases[] = {
        {&quantity, "456", 456},
        {&quantity, " 12 ", 12},
        {&quantity, "\xA3\xB1\xA3\xB2", 12},  // full-width １２
        {&quantity,
         "\xA1\xA1"
         "7\xA1\xA1",
         7},  // full-width spaces around
        {&quantity,
         "1\xA1\xA1"
         "2",
         std::nullopt},  // a full-width space inside
        {&quantity, "1 2", std::nullopt},
        {&quantity, "1e2", std::nullopt},
        {&quantity, "2.5", std::nullopt},
        {&quantity, "abc", std::nullopt},
        {&quantity, "", std::nullopt},
        {&quantity, "   ", std::nullopt},
        {&quantity, "0", std::nullopt},
        {&quantity, "-1", std::nullopt},
        {&quantity, "+3", 3},
        {&quantity, "99999", 99999},
        {&quantity, "100000", std::nullopt},
        {&quantity, "2147483647", std::nullopt},
        {&quantity, "99999999999", std::nullopt},
        {&quantity, "12%", std::nullopt},
        {&spaced, "1 2", 12},
        {&spaced,
         "1\xA1\xA1"
         "2",
         12},  // a full-width space inside
        {&spaced, " 1 2 ", 12},
        {&spaced, "\xA3\xB1 \xA3\xB2", 12},  // full-width １ ２
        {&spaced, "1 2 0 0 0 0", std::nullopt},
        {&spaced, "+ 3", 3},
        {&spaced, "12", 12},
        {&spaced, "1 2.5", std::nullopt},
        {&spaced, "2.5", std::nullopt},
        {&spaced, "1e2", std::nullopt},
        {&spaced, "1 e2", std::nullopt},
        {&spaced, "abc", std::nullopt},
        {&spaced, "a b c", std::nullopt},
        {&spaced, "1\t2", std::nullopt},
        {&spaced, " \xA1\xA1 ", std::nullopt},
        {&stock, "260.9", 260.9},
        {&stock, "6000.", 6000},
        {&stock, ".5", 0.5},
        {&stock, "20000", 20000},
        {&stock, "20000.1", std::nullopt},
        {&stock, "0", std::nullopt},
        {&stock, "1e9", std::nullopt},
        {&stock, "1.2.3", std::nullopt},
        {&stock, ".", std::nullopt},
        {&stock, "0x10", std::nullopt},
        {&stock, "inf", std::nullopt},
        {&stock, "6000mm", std::nullopt},
        {&minimum, "88%", 88},
        {&minimum, " 88 % ", 88},
        {&minimum, "100\xA3\xA5", 100},  // full-width ％
        {&minimum, "1e2%", std::nullopt},
        {&minimum, "95.5%", std::nullopt},
        {&minimum, "101%", std::nullopt},
        {&minimum, "%", std::nullopt},
    };
    // A refusal message appears exactly when no value does, and a value appears only when it lies
    // inside the field's range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const TypedNumber read = readTypedNumber(c.typed, *c.field);
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.refusal.empty(), c.value.has_value()) << read.refusal;
    }
    EXPECT_EQ(readTypedNumber("0", quantity).refusal, "门窗数量必须是1到99999之间的整数!");
    // Removing spaces changes only the reading, not the refusal, which is built from the name and
    // the rule alone.
    EXPECT_EQ(readTypedNumber("2.5", spaced).refusal, readTypedNumber("2.5", quantity).refusal);
    EXPECT_EQ(readTypedNumber("0", stock).refusal, "原料长度必须是大于0且不大于20000的数!");
    // The omitted flags leave an inclusive range for any number, and boundText prints non-whole
    // bounds through doubleToText.
    EXPECT_EQ(numberFieldRule({"x", -1.5, 2.25}), "必须是-1.5到2.25之间的数");
}
