// Tests of the cutting plan text: the whole text of the canonical plan and the layout rules.
#include "sarbek/cutting_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "sarbek/cutting_optimiser.h"
#include "sarbek/tests/optimiser_fixture.h"
#include "sarbek/tests/pass_fixture.h"

namespace sarbek {
namespace {

using testing::makeCall;
using testing::planLines;

// Builds the run of n spaces that pads the plan's fixed-width fields in the expected texts.
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST(CuttingPlan, CanonicalPlanByteForByte) {
    auto s = testing::newState();
    // One kind of 1195 × 10 on 6000 stock with kerf 5: each piece takes 1200, so a 6005 bar holds
    // five, and the plan uses two bars with no remnant.
    std::string text = runCuttingOptimisation(*s, makeCall(6000, 5, 1, "1195,10,"));
    // Plan lines end in a bare carriage return, and blank lines separate the header, the piece
    // table and the pattern lines.
    const std::string cr = "\r";
    const std::string expected = sp(24) + "型    材    下    料    方    案" + cr + cr + cr +
                                 "原材料名称:  窗框" + sp(12) + "代号:  KC01" + sp(12) + "切割角度: 45度" +
                                 cr + "原料长度:  6000" + sp(40) + "锯缝:  5mm" + cr + "原材料总支数: 2 支" +
                                 sp(29) + "材料利用率:99.92 %" + cr + cr + "下  料  规  格:" + cr +
                                 "规  格:1195    " + cr + "数  量:10      " + cr + cr + cr +
                                 "1  #方式: 1195×5" + sp(50) + "余0需2 支" + cr + cr;
    EXPECT_EQ(text, expected);
    // The one pattern's bar count is also stored as a comma-terminated list.
    EXPECT_EQ(s->stockBarList, "2,");
    std::vector<std::string> lines = planLines(text);
    // Lengths count GBK bytes, two per Chinese character, and the header rows are padded to a
    // common width of 65.
    EXPECT_EQ(lines[4].size(), 65u);
    EXPECT_EQ(lines[5].size(), 65u);
    EXPECT_EQ(lines[12].size(), 76u);
    // "1  #方式: " is 10 GBK bytes, so the pattern text starts at byte 10.
    EXPECT_EQ(lines[12].substr(10, 7),
              "1195\xA1\xC1"
              "5");  // "×" is its two GBK bytes
}

// A state holding a plan set up by hand: kinds with lengths (kerf included) and one pattern each.
struct HandPlan {
    std::unique_ptr<OptimiserState> s = testing::newState();
    HandPlan(float stock, float kerf, const std::vector<float>& lengths, const std::vector<int>& perBar) {
        const int n = static_cast<int>(lengths.size());
        // Stock and piece lengths are stored with the kerf added, as the optimiser holds them, and
        // the arrays are indexed from 1.
        s->stockLength = stock + kerf;
        s->kerf = kerf;
        s->pieceKinds = n;
        s->pieceLength.recreate(n);
        s->pieceQuantity.recreate(n);
        for (int i = 1; i <= n; ++i) {
            s->pieceLength[i] = lengths[static_cast<size_t>(i - 1)] + kerf;
            s->pieceQuantity[i] = perBar[static_cast<size_t>(i - 1)];
            // Pattern 1 cuts each kind exactly its quantity, and it is used on one bar.
            s->patternMatrix(i, 1) = perBar[static_cast<size_t>(i - 1)];
        }
        s->usedPatternCount = 1;
        s->barsPerPosition[1] = 1;
        s->barTotal = 1;
        // A fixed utilisation keeps the header independent of the lengths under test.
        s->utilisation = 50;
    }
};

TEST(CuttingPlan, LayoutRules) {
    {
        SCOPED_TRACE("lengths rounded to 0.1 mm; remnants as in the fixed-length step");
        HandPlan p(5400, 5, {1195, 2995, 1450.55f}, {2, 1, 0});
        std::vector<std::string> lines = planLines(formatCuttingPlan(*p.s));
        // Each length field is 8 bytes, padded with spaces, and 1450.55 prints as 1450.6.
        EXPECT_EQ(lines[8], "规  格:1195    2995    1450.6  ");
        // 5405 - (2 x 1200 + 3000) = 5 is not above the kerf: remnant 0.
        EXPECT_NE(lines[12].find("余0需1 支"), std::string::npos);
        // 5405 − (1200 + 3000) = 1205 is above the kerf, and the remnant is printed less one kerf:
        // 1200.
        HandPlan q(5400, 5, {1195, 2995}, {1, 1});
        EXPECT_NE(planLines(formatCuttingPlan(*q.s))[12].find("余1200需1 支"), std::string::npos);
    }
    {
        SCOPED_TRACE("9 kinds: two row pairs; 8 kinds: one");
        std::vector<float> lengths = {100, 200, 300, 400, 500, 600, 700, 800, 900};
        HandPlan p(6000, 0, lengths, std::vector<int>(9, 1));
        std::vector<std::string> lines = planLines(formatCuttingPlan(*p.s));
        // A row holds eight fields, so the ninth kind starts a second pair of rows after a blank
        // line, and the pattern lines move down.
        EXPECT_EQ(
            lines[8],
            "规  格:" + std::string("100     200     300     400     500     600     700     800     "));
        EXPECT_EQ(lines[11], "规  格:900     ");
        EXPECT_EQ(lines[12], "数  量:1       ");
        lengths.pop_back();
        HandPlan q(6000, 0, lengths, std::vector<int>(8, 1));
        std::vector<std::string> qLines = planLines(formatCuttingPlan(*q.s));
        // With eight kinds the single row pair is followed by blank lines, and the pattern line
        // stays at index 12.
        EXPECT_EQ(qLines[10], "");
        EXPECT_EQ(qLines[12].substr(0, 3), "1  ");
    }
    {
        SCOPED_TRACE("a pattern line too long for spaces; an 8-byte length text has no space");
        HandPlan p(60000, 0, {1000.25f, 1100.25f, 1200.25f, 1300.25f, 1400.25f, 1500.25f},
                   {2, 2, 2, 2, 2, 2});
        std::vector<std::string> lines = planLines(formatCuttingPlan(*p.s));
        EXPECT_NE(lines[8].find("1000.3  1100.3"), std::string::npos);
        // When the pattern text fills the width, no padding is left before the remnant text.
        EXPECT_NE(lines[12].find("1500.3×2余"), std::string::npos);
        HandPlan q(200000, 0, {123456.5f}, {1});
        // "123456.5" fills all 8 bytes of its field, so no space follows it.
        EXPECT_EQ(planLines(formatCuttingPlan(*q.s))[8], "规  格:123456.5");
    }
    {
        SCOPED_TRACE("a long material name and an empty angle text");
        HandPlan p(6000, 0, {1000}, {1});
        p.s->materialName = std::string(60, 'N');
        p.s->materialCode = "C";
        std::vector<std::string> lines = planLines(formatCuttingPlan(*p.s));
        // A 60-byte name leaves no room, so neither header gap gets spaces, and the empty angle
        // prints nothing after its label.
        EXPECT_EQ(lines[3], "原材料名称:  " + std::string(60, 'N') + "代号:  C切割角度: ");
    }
}

TEST(CuttingPlan, StockLengthIsRoundedToTenthsOfAMillimetre) {
    // 6000 + 3.2 - 3.2 in single precision is 6000.000195...; it prints (and is listed) as 6000.
    auto s = testing::newState();
    std::vector<std::string> lines =
        planLines(runCuttingOptimisation(*s, makeCall(6000, 3.2f, 1, "1000,6,")));
    EXPECT_EQ(lines[4].substr(0, 15), "原料长度:  6000");
    EXPECT_NE(lines[4].find(" 锯缝:  3.2mm"), std::string::npos);
    // The 3.2 kerf text does not change the row's padded width.
    EXPECT_EQ(lines[4].size(), 65u);
}

}  // namespace
}  // namespace sarbek
