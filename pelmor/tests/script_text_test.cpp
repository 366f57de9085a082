// The accessory script as text: keywords from Yybw.ini, the colouring rules, completion words and the
// token check.
#include "pelmor/script_text.h"

#include <gtest/gtest.h>

#include "common/ini.h"
#include "parts_fixture.h"

using pelmor::testing::gbk;
using pelmor::testing::utf8;

namespace pelmor {
namespace {

class ScriptText : public testing::ScratchRunDir {};

TEST_F(ScriptText, KeywordsListEveryPartOnceThenTheFixedWords) {
    std::string keywords = buildEditorKeywords(folder + "/Yybw.ini");
    EXPECT_EQ(keywords.rfind(gbk(u8"窗框  中挺  加强中挺  "), 0), 0u);
    // "中挺" and "依附型材" stand in all four series but once in the keywords.
    for (const char8_t* part : {u8"  中挺  ", u8"  依附型材  ", u8"  推拉门框  "}) {
        size_t at = keywords.find(gbk(part));
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(keywords.find(gbk(part), at + 1), std::string::npos);
    }
    std::string fixed = kScriptFixedWords;
    EXPECT_EQ(keywords.substr(keywords.size() - fixed.size()), fixed);
}

TEST(ScriptCheck, LinesWithOddTokenCounts) {
    struct Case {
        std::vector<std::string> lines;
        ScriptCheck::Problem problem;
        int line;
    };
    const Case cases[] = {
        // line 3 with five tokens and line 5 with three: line 3 is named
        {{utf8(u8"名称 铰链\r\n"), "\r\n", utf8(u8"名称 执手 数量 2 备注\r\n"), utf8(u8"单位 套\r\n"),
          utf8(u8"规格 a b\r\n")},
         ScriptCheck::OddTokens,
         3},
        // empty lines and lines of spaces count nothing; several spaces are one separator
        {{utf8(u8"名称   铰链\r\n"), "   \r\n", "\r\n", utf8(u8"数量 4")}, ScriptCheck::None, 0},
        // a full-width space belongs to its token: "名称　铰链" is one token
        {{utf8(u8"名称　铰链 数量\r\n")}, ScriptCheck::None, 0},
        {{utf8(u8"名称　铰链 数量 2\r\n")}, ScriptCheck::OddTokens, 1},
        {{utf8(u8"名称　铰链 数量\r\n"), "2 3 4\r\n"}, ScriptCheck::OddTokens, 2},
        // GBK-only characters are stored; a character outside GBK is named by its line
        {{utf8(u8"名称 镕堃\r\n")}, ScriptCheck::None, 0},
        {{utf8(u8"名称 铰链\r\n"), utf8(u8"备注 😀\r\n")}, ScriptCheck::Unconvertible, 2},
    };
    for (const Case& c : cases) {
        ScriptCheck check = checkScriptLines(c.lines);
        EXPECT_EQ(check.problem, c.problem) << c.lines[0];
        EXPECT_EQ(check.line, c.line) << c.lines[0];
    }
}

TEST(ScriptConversion, GbkOnlyCharactersRoundTrip) {
    std::string text = utf8(u8"名称 镕堃喆昇\r\n数量 260.9");
    std::optional<std::string> stored = toGb2312(text);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, gbk(u8"名称 镕堃喆昇") + "\r\n" + gbk(u8"数量 260.9"));
    EXPECT_EQ(toUtf8(*stored), text);
    EXPECT_FALSE(toUtf8("\x81\x20"));
    EXPECT_FALSE(toGb2312(utf8(u8"😀")));
}

// Styles of a UTF-8 text as one letter per byte: '.' for 0, else the style's letter from the table.
std::string styleMap(const std::string& text, const std::vector<ScriptHighlightRule>& rules) {
    std::string map;
    for (unsigned char s : scriptStyles(text, rules)) {
        switch (s) {
            case 0:
                map += '.';
                break;
            case 5:
                map += 'K';
                break;
            case 10:
                map += 'N';
                break;
            case 11:
                map += 'T';
                break;
            case 12:
                map += 'C';
                break;
            case 15:
                map += 'B';
                break;
            case 17:
                map += 'S';
                break;
            case 2:
                map += 'Q';
                break;
            case 9:
                map += 'H';
                break;
            default:
                map += '?';
        }
    }
    return map;
}

TEST(ScriptHighlight, EachRuleStylesItsBytes) {
    auto rules = scriptHighlightRules(gbk(u8"窗框  ab  周长"));
    struct Case {
        std::string text, styles;
    } cases[] = {
        {"ab 12 x", "KK.NN.."},
        {"ab12 int x", ".....TTT.."},  // "ab12" is no keyword; int is a type
                                       // word
        {"NULL ab", "KKKK.KK"},
        {"x \"a\\\"b\" y", "..SSSSSS.."},
        {"'a' '\\n'", "QQQ.QQQQ"},
        {"3.5 0x1F ", "NNN.NNNN."},
        {"ab // note\r", "KK.CCCCCCCC"},
        {"# ab", "HHHH"},
        {"/* ab */ ab", "BBBBBBBB.KK"},
        {utf8(u8"窗框 1"), "KKKKKK.."},  // UTF-8 bytes of the keyword, number
                                         // at the end not followed by \W
    };
    for (const Case& c : cases) EXPECT_EQ(styleMap(c.text, rules), c.styles) << c.text;
}

TEST(ScriptHighlight, PartNamesWithPatternCharactersStandForThemselves) {
    auto rules = scriptHighlightRules(gbk(u8"窗框(左)  扇+压线  [x]  a.b"));
    EXPECT_EQ(styleMap(utf8(u8"窗框(左) 12 "), rules), std::string(11, 'K') + ".NN.");
    EXPECT_EQ(styleMap(utf8(u8"扇+压线 "), rules), std::string(10, 'K') + ".");
    EXPECT_EQ(styleMap("[x] a.b axb", rules), "KKK.KKK....");
}

TEST(ScriptHighlight, ARuleThatFailsIsSkippedAndTheOthersStillApply) {
    std::vector<ScriptHighlightRule> rules = {{"(unclosed", 3}, {R"(\b\d+)", 10}, {R"((a+)+b)", 2}};
    // The third rule backtracks past the matcher's limits on a long run of "a".
    std::string text = "12 " + std::string(40, 'a');
    std::string map = styleMap(text, rules);
    EXPECT_EQ(map.substr(0, 3), "NN.");
    EXPECT_EQ(map.substr(3), std::string(40, '.'));
}

TEST(ScriptCompletion, WordAfterTheLastSeparator) {
    struct Case {
        std::string line, word;
    } cases[] = {
        {gbk(u8"名称 铰"), gbk(u8"铰")},
        {gbk(u8"数量 (长"), gbk(u8"长")},
        {gbk(u8"数量{周"), gbk(u8"周")},
        {gbk(u8"a,b,扇"), gbk(u8"扇")},
        {gbk(u8"扇"), gbk(u8"扇")},
        {gbk(u8"数量（长"), gbk(u8"长")},      // full-width "(" is a separator
        {gbk(u8"ＡＢ（扇玻"), gbk(u8"扇玻")},  // full-width letters before it do not shift the word
        {gbk(u8"名称 亄"), gbk(u8"亄")},       // a trail byte equal to "{" is no separator
        {gbk(u8"名称 "), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(completionWord(c.line), c.word) << c.line;
}

TEST(ScriptCompletion, KeywordsBeginningWithTheWord) {
    std::string keywords = gbk(u8"扇压线  Low-E  扇玻璃  lowe  窗框  ") + kScriptFixedWords;
    EXPECT_EQ(matchKeywords(gbk(u8"扇"), keywords), gbk(u8"扇压线 扇玻璃 扇玻璃 "));
    EXPECT_EQ(matchKeywords("LO", keywords), "Low-E lowe ");
    EXPECT_EQ(matchKeywords(gbk(u8"长"), keywords), gbk(u8"长度 "));
    EXPECT_EQ(matchKeywords(gbk(u8"铰"), keywords), "");
    EXPECT_EQ(matchKeywords("", keywords), "");
}

}  // namespace
}  // namespace pelmor
