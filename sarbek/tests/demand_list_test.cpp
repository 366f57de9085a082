// Tests of the piece list and the starting patterns.
#include "sarbek/demand_list.h"

#include <gtest/gtest.h>

#include "sarbek/tests/pass_fixture.h"

namespace sarbek {
namespace {

using testing::newState;
using testing::startPass;

struct ParseCase {
    const char* pieces;
    int n;
    int descending;
    std::vector<float> lengths;  // before the kerf
    std::vector<int> quantities;
};

TEST(PieceList, ParsesSortsAndAddsTheKerf) {
    const ParseCase cases[] = {
        {"800,3,1200,2,", 2, 1, {1200, 800}, {2, 3}},
        {"800,3,1200,2,", 2, 0, {800, 1200}, {3, 2}},
        // Items after the 2n-th do not change the list.
        {"800,3,1200,2,5000,9,", 2, 1, {1200, 800}, {2, 3}},
        {"800,3,1200,2,100,", 1, 1, {800}, {3}},
        {"1450.5,4,780,12,1450.5,1,", 3, 1, {1450.5f, 1450.5f, 780}, {4, 1, 12}},
        // Full-width digits read as numbers.
        {"\xA3\xB1\xA3\xB0\xA3\xB0,2,", 1, 1, {100}, {2}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.pieces);
        auto s = newState();
        resizePieceArrays(*s, c.n);
        s->stockLength = 6000;
        s->kerf = 5;
        s->pieceKinds = c.n;
        EXPECT_TRUE(parsePieceList(*s, c.descending, c.pieces));
        EXPECT_EQ(s->stockLength, 6005.0f);
        ASSERT_EQ(s->pieceLength.size(), c.n);
        for (int i = 1; i <= c.n; ++i) {
            EXPECT_EQ(s->pieceLength[i], c.lengths[i - 1] + 5.0f) << i;
            EXPECT_EQ(s->pieceQuantity[i], c.quantities[i - 1]) << i;
        }
    }
}

TEST(PieceList, ExchangeSortCanReorderEqualLengthsThroughAThirdEntry) {
    // 500(a) 500(b) 900: i = 1 swaps with 900 -> 900 500(b) 500(a); equal lengths are never swapped
    // directly, so the two 500s end in the reverse order.
    auto s = newState();
    resizePieceArrays(*s, 3);
    s->pieceKinds = 3;
    parsePieceList(*s, 1, "500,1,500,2,900,3,");
    EXPECT_EQ(s->pieceQuantity[1], 3);
    EXPECT_EQ(s->pieceQuantity[2], 2);
    EXPECT_EQ(s->pieceQuantity[3], 1);
}

TEST(PieceList, RefusesWhatItCannotHold) {
    auto s = newState();
    s->stockLength = 6000;
    s->pieceKinds = 2;
    EXPECT_FALSE(parsePieceList(*s, 1, ""));  // no item: nothing changes
    EXPECT_EQ(s->stockLength, 6000.0f);
    s->pieceKinds = kMaxPieceKinds + 1;
    EXPECT_FALSE(parsePieceList(*s, 1, "800,3,"));
    EXPECT_EQ(s->stockLength, 6000.0f);
    EXPECT_FALSE(resizePieceArrays(*s, kMaxPieceKinds + 1));
    EXPECT_TRUE(resizePieceArrays(*s, kMaxPieceKinds));

    // Fewer pairs than n: the missing items read as 0 and the list is reported incomplete.
    s->pieceKinds = 2;
    EXPECT_FALSE(parsePieceList(*s, 1, "800,3,"));
    EXPECT_EQ(s->pieceLength[2], 0.0f);
    EXPECT_EQ(s->pieceQuantity[2], 0);
}

TEST(StartingPatterns, RepeatOwnPieceAndFillTheRest) {
    auto s = newState();
    // One kind of 1195 with quantity 10: lengths 6005 and 1200, the pattern cuts 5 (6005 / 1200 = 5.004).
    startPass(*s, 6000, 5, 1, "1195,10,");
    EXPECT_EQ(s->stockLength, 6005.0f);
    EXPECT_EQ(s->pieceLength[1], 1200.0f);
    EXPECT_EQ(s->patternMatrix(1, 1), 1);
    EXPECT_EQ(s->patternMatrix(1, 2), -5);
    EXPECT_FLOAT_EQ(s->pieceValue[1], 12.0f);

    // Longest first: 2000 x2, 1500 x3, 1000 x4 on 6000 (kerf 0). Column n + i belongs to kind i.
    startPass(*s, 6000, 0, 3, "1000,4,1500,3,2000,2,");
    const int expected[3][3] = {
        {2, 0, 2},  // 2000 twice; the rest 2000 takes two 1000 (value 20) rather than one 1500
        {0, 3, 1},  // 1500 three times; the rest 1500 takes one 1000
        {1, 0, 4},  // 1000 four times (its demand); the rest 2000 takes one 2000
    };
    for (int kind = 1; kind <= 3; ++kind) {
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(s->count(i, 3 + kind), expected[kind - 1][i - 1]) << kind << i;
    }
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(s->patternMatrix(i, j), i == j ? 1 : 0);
    }
}

TEST(StartingPatterns, ZeroQuantityAndPieceAsLongAsTheBar) {
    auto s = newState();
    // 6000 fills the bar exactly: its pattern is that piece alone. The 1000 kind has quantity 0:
    // no repeat, its pattern holds the other pieces only.
    startPass(*s, 6000, 0, 3, "6000,2,1000,0,500,3,");
    EXPECT_EQ(s->count(1, 4), 1);
    EXPECT_EQ(s->count(2, 4), 0);
    EXPECT_EQ(s->count(3, 4), 0);
    EXPECT_EQ(s->count(1, 5), 1);  // quantity 0 of 1000: the bar takes 6000 first
    EXPECT_EQ(s->count(2, 5), 0);
    EXPECT_EQ(s->count(3, 5), 0);
    EXPECT_EQ(s->count(1, 6), 0);  // 500 x3 = 1500, rest 4500: 6000 does not fit, 1000 has no demand
    EXPECT_EQ(s->count(2, 6), 0);
    EXPECT_EQ(s->count(3, 6), 3);
}

}  // namespace
}  // namespace sarbek
