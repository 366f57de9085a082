// Tests of the optimisation driver: integer plans, the two piece orders, the fixed-length step and
// the sound answers to calls that used to hang or print NaN.
#include "sarbek/cutting_optimiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/texts.h"
#include "sarbek/cutting_plan.h"
#include "sarbek/fixed_length.h"
#include "sarbek/integer_plan.h"
#include "sarbek/tests/optimiser_fixture.h"
#include "sarbek/tests/pass_fixture.h"

namespace sarbek {
namespace {

using testing::makeCall;
using testing::planLines;

// Every used pattern fits the bar and the plan produces exactly the demand.
void expectSoundPlan(const OptimiserState& s) {
    // Reads the plan from pattern matrix columns 1..usedPatternCount, where it is stored as plain
    // positive piece counts rather than the negated counts that count() reads; produced is indexed
    // 1..n, so slot 0 stays unused. The exact equality with pieceQuantity at the end makes this
    // check fit only complete plans, not ones that left demand uncut.
    const int n = s.pieceKinds;
    std::vector<int64_t> produced(static_cast<size_t>(n) + 1, 0);
    int64_t bars = 0;
    for (int j = 1; j <= s.usedPatternCount; ++j) {
        double used = 0;
        for (int i = 1; i <= n; ++i) {
            EXPECT_GE(s.patternMatrix(i, j), 0);
            used += static_cast<double>(s.pieceLength[i]) * s.patternMatrix(i, j);
            // Both factors are widened to int64 before multiplying, so a piece count times a large
            // bar count cannot overflow int32 arithmetic.
            produced[static_cast<size_t>(i)] +=
                static_cast<int64_t>(s.patternMatrix(i, j)) * s.barsPerPosition[j];
        }
        // stockLength and pieceLength both include one kerf during a pass, so a pattern whose
        // pieces exactly fill the bar passes; 1e-3 absorbs the rounding of summing float lengths
        // in double.
        EXPECT_LE(used, static_cast<double>(s.stockLength) + 1e-3) << "pattern " << j;
        EXPECT_GT(s.barsPerPosition[j], 0);
        bars += s.barsPerPosition[j];
    }
    // barTotal must be exactly the sum over the positions, each of which must hold at least one
    // bar.
    EXPECT_EQ(bars, s.barTotal);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(produced[static_cast<size_t>(i)], s.pieceQuantity[i]) << "kind " << i;
}

TEST(IntegerPlan, CanonicalExampleAndRandomInstancesAreSound) {
    auto s = testing::newState();
    runCuttingOptimisation(*s, makeCall(6000, 5, 1, "1195,10,"));
    EXPECT_EQ(s->barTotal, 2);
    EXPECT_EQ(s->usedPatternCount, 1);
    // Each 1195 piece counts as 1200 with its kerf and the bar as 6005, so five pieces fit per bar
    // and two bars are used: 10 × 1200 / (2 × 6005) = 12000 / 12010 ≈ 99.9167 %.
    EXPECT_NEAR(s->utilisation, 99.9167, 1e-3);
    expectSoundPlan(*s);
    // The same state is reused for every seed, so each plan must be sound whatever the previous
    // call left behind; n runs from 2 to 31 (seed 1 gives 2 + 7 = 9).
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const int n = 2 + static_cast<int>(seed * 7 % 30);
        runCuttingOptimisation(*s, makeCall(6000, 3, n, testing::randomPieces(n, seed, 300, 3000, 40)));
        expectSoundPlan(*s);
    }
}

TEST(IntegerPlan, WithoutABasisTheResidualCoverCutsEverything) {
    auto s = testing::newState();
    testing::startPass(*s, 6000, 5, 3, "2000,4,1500,3,700,9,");
    // rowCount 0 is read as no basis, so the residual cover must cut all 16 pieces; every length
    // fits the bar, so buildIntegerPlan returns true.
    s->rowCount = 0;  // as after a failed relaxation
    s->generatedColumns = 0;
    EXPECT_TRUE(buildIntegerPlan(*s));
    expectSoundPlan(*s);
}

TEST(CuttingOptimiser, CallsWhoseCutPhaseRunsAwayStillGetSoundPlans) {
    // In single precision the fractional cuts of these calls drive basic values to 1e7 and beyond
    // (plans of 2^31 bars); the unsound plan falls back to the relaxation without cuts. `bound` is
    // the larger of the material bound and the rounded-up LP bound.
    const struct {
        float stock, kerf;
        int n;
        const char* pieces;
        int minPct;
        int bound;
    } cases[] = {
        {6300, 4, 2, "260.9,361,449.7,487,", 0, 51},
        {6000, 5, 5, "2135.7,328,860.8,375,1341.0,324,2119.2,109,1225.1,440,", 0, 377},
        {6000, 3, 1, "22.2,2398,", 0, 11},
        {103.1f, 2.5f, 2, "15.4,554,1.0,1217,", 90, 137},
        {733.4f, 0.4f, 1, "1.0,571,", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pieces);
        auto s = testing::newState();
        runCuttingOptimisation(*s, makeCall(c.stock, c.kerf, c.n, c.pieces, c.minPct));
        const std::vector<std::string> items = common::splitText(s->stockBarList, ',');
        // One answer lists "bars," as a single item; two answers list length, bars, length, bars,
        // so items 1 and 3 are the two bar counts. Only a one-answer plan is then checked piece by
        // piece.
        ASSERT_TRUE(items.size() == 1 || items.size() == 4) << s->stockBarList;
        const int64_t bars = items.size() == 1 ? common::textToInt(items[0])
                                               : common::textToInt(items[1]) + common::textToInt(items[3]);
        // Worked bound for the 22.2 case: each piece is 25.2 with its kerf, so 2398 pieces need
        // 60429.6 of material over a 6003 bar ≈ 10.07, rounded up to 11; the plan may use at most
        // two bars more.
        EXPECT_GE(bars, c.bound);
        EXPECT_LE(bars, c.bound + 2);
        if (items.size() == 1) expectSoundPlan(*s);
    }
}

TEST(CuttingOptimiser, KnapsacksWithNothingToPruneStopAtTheCallBudget) {
    // Values proportional to length (the second pass's starting patterns) leave the knapsack's bound
    // nothing to prune: these calls once searched for seconds to minutes. A small budget keeps the
    // test fast; the plan stays sound and near the material bound.
    std::string equal500, shortAndLong;
    for (int i = 0; i < 30; ++i) equal500 += "500,1,";
    for (int i = 0; i < 6; ++i) shortAndLong += std::to_string(6 + i) + ".5,1,";
    shortAndLong += testing::randomPieces(34, 7, 200, 2500, 1);
    std::string short25;
    for (int i = 0; i < 25; ++i) short25 += std::to_string(100 + i) + ",1,";
    const struct {
        int n;
        std::string pieces;
        int materialBound;
    } cases[] = {{25, short25, 1}, {30, equal500, 3}, {40, shortAndLong, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pieces);
        auto s = testing::newState();
        // A call budget of 200,000 nodes, and 2,000 per knapsack once it is spent, keeps these
        // searches short; stoppedKnapsacks above 0 shows the budget was really reached, yet the
        // plan must still be sound.
        s->limits.callKnapsackNodes = 200'000;
        s->limits.spentKnapsackNodes = 2'000;
        runCuttingOptimisation(*s, makeCall(6000, 3, c.n, c.pieces));
        EXPECT_GT(s->stoppedKnapsacks, 0);
        expectSoundPlan(*s);
        double material = 0;
        for (int i = 1; i <= s->pieceKinds; ++i)
            material += static_cast<double>(s->pieceLength[i]) * s->pieceQuantity[i];
        // Subtracting 1e-9 keeps float error from rounding an exact whole number of bars up by
        // one; thirty 500 pieces are 30 × 503 = 15090 over 6003 ≈ 2.51, so the bound is 3.
        const int bound = static_cast<int>(std::ceil(material / s->stockLength - 1e-9));
        // A materialBound of 0 skips the check of the computed bound, for the random mix; short25
        // is 2800 + 25 × 3 = 2875, under one 6003 bar, so its bound is 1.
        if (c.materialBound) {
            EXPECT_EQ(bound, c.materialBound);
        }
        EXPECT_LE(s->barTotal, bound + 1);
    }
}

TEST(CuttingOptimiser, OrdinaryCallsSearchEveryKnapsackToTheEnd) {
    auto s = testing::newState();
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const int n = 5 + static_cast<int>(seed * 11 % 50);
        runCuttingOptimisation(*s, makeCall(6000, 3, n, testing::randomPieces(n, seed, 300, 3000, 40)));
        // With default limits every knapsack of these calls must finish its search, so
        // stoppedKnapsacks must be 0 after each call even though the state is reused, which needs
        // the count to start anew per call.
        EXPECT_EQ(s->stoppedKnapsacks, 0) << seed;
    }
}

TEST(IntegerPlan, AnAbsurdBasisIsTrimmedAndTheCheckRejectsUnsoundPlans) {
    auto s = testing::newState();
    testing::startPass(*s, 6000, 5, 2, "2000,4,1500,3,");
    s->rowCount = 1;
    s->generatedColumns = 0;
    s->basicColumn[1] = 3;    // a starting pattern
    // 3e9 exceeds both int32's maximum of about 2.15e9 and the 7 pieces demanded, so the pattern
    // must keep at most 7 bars and the trimming must still leave an exact plan.
    s->basicValue[1] = 3e9f;  // more bars than pieces in all, more pieces than int32 holds
    EXPECT_TRUE(buildIntegerPlan(*s));
    expectSoundPlan(*s);

    testing::startPass(*s, 6000, 5, 2, "2000,4,1500,3,");
    // A whole pass from a fresh piece list must give a plan that passes the soundness check with
    // complete set, the reference the spoilt copies below are measured against.
    EXPECT_TRUE(solvePass(*s));
    EXPECT_TRUE(integerPlanIsSound(*s, true));
    expectSoundPlan(*s);
    const struct {
        const char* name;
        void (*spoil)(OptimiserState&);
    } spoilt[] = {
        {"a bar count of 0", [](OptimiserState& t) { t.barsPerPosition[1] = 0; }},
        {"a negative piece count", [](OptimiserState& t) { t.patternMatrix(1, 1) = -1; }},
        {"a pattern longer than the bar", [](OptimiserState& t) { t.patternMatrix(2, 1) += 3; }},
        {"a total that is not the sum", [](OptimiserState& t) { t.barTotal += 1; }},
        {"one bar more than needed",
         [](OptimiserState& t) {
             // Raising barTotal with the extra bar keeps the sum rule met, so the rejection has to
             // come from the other rules, such as pieces cut beyond the demand.
             ++t.barsPerPosition[1];
             ++t.barTotal;
         }},
    };
    for (const auto& c : spoilt) {
        SCOPED_TRACE(c.name);
        // The implicit copy copies every std::vector and string member, so each case spoils its
        // own state and s stays sound for the next one.
        OptimiserState copy = *s;
        c.spoil(copy);
        EXPECT_FALSE(integerPlanIsSound(copy, true));
    }
}

TEST(CuttingOptimiser, PassChoice) {
    struct Case {
        const char* name;
        int n;
        const char* pieces;
        bool secondPass;
        bool keptDescending;
    };
    const Case cases[] = {
        {"15 kinds: pass 1 only", 15,
         "2009,1,2253,3,1048,3,2329,2,2551,3,410,2,1733,3,1949,2,2364,1,1510,1,1170,2,353,3,1668,3,773,2,"
         "1014,1,",
         false, true},
        {"16 kinds, a tie: pass 2 stays", 16,
         "2009,1,2253,3,1048,3,2329,2,2551,3,410,2,1733,3,1949,2,2364,1,1510,1,1170,2,353,3,1668,3,773,2,"
         "1014,1,"
         "1743,3,",
         true, false},
        {"16 kinds, pass 1 better: pass 1 again", 16,
         "330,1,1028,2,2883,3,1494,3,1296,2,1309,2,2805,1,1318,2,794,3,1821,2,2182,3,1358,3,2778,2,688,1,946,"
         "1,"
         "2800,3,",
         true, true},
        {"16 kinds, pass 2 better: pass 2 stays", 16,
         "1033,3,572,1,2544,1,1499,2,1071,3,917,3,1786,2,2788,3,2476,1,889,3,1914,2,1799,3,1632,3,2648,1,"
         "1410,2,"
         "2302,3,",
         true, false},
    };
    auto s = testing::newState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // passTwoBars is set to -1 before each call so that any other value afterwards shows the
        // call ran a second pass; the state is shared across cases.
        s->passTwoBars = -1;
        runCuttingOptimisation(*s, makeCall(6000, 5, c.n, c.pieces));
        EXPECT_EQ(s->passTwoBars != -1, c.secondPass);
        // A piece list left longest first marks the first pass's order as kept, and barTotal must
        // then be that pass's bar count.
        EXPECT_EQ(s->pieceLength[1] > s->pieceLength[c.n], c.keptDescending);
        const int kept = c.keptDescending ? s->passOneBars : s->passTwoBars;
        EXPECT_EQ(s->barTotal, kept);
        // With two passes the kept plan must use the fewer bars; in the tie case both counts are
        // equal and the second pass's order stays.
        if (c.secondPass) {
            EXPECT_EQ(s->barTotal, std::min(s->passOneBars, s->passTwoBars));
        }
        expectSoundPlan(*s);
    }
}

TEST(FixedLength, ShorteningIsTheMeanRoundedToTens) {
    // The first value over the second, rounded to tens with halves up: 237.4 gives 240, 234.9
    // gives 230, 235 gives 240, and 470 over 2 is 235, so 240.
    EXPECT_EQ(fixedLengthShortening(237.4f, 1), 240.0f);
    EXPECT_EQ(fixedLengthShortening(234.9f, 1), 230.0f);
    EXPECT_EQ(fixedLengthShortening(235.0f, 1), 240.0f);
    EXPECT_EQ(fixedLengthShortening(470.0f, 2), 240.0f);
}

TEST(FixedLength, MinimumMetOrNotMet) {
    auto s = testing::newState();
    std::string plain = runCuttingOptimisation(*s, makeCall(6000, 5, 2, "2754,6,378,1,"));
    const int bars = s->barTotal;
    const float stock = s->stockLength;
    for (float utilisation : {92.5f, 89.99f}) {
        SCOPED_TRACE(utilisation);
        runCuttingOptimisation(*s, makeCall(6000, 5, 2, "2754,6,378,1,"));
        // Only the utilisation is overwritten, to sit just above and just below the minimum of 90
        // passed to applyFixedLengthAndFormat; stockBarList is cleared so that only this call's
        // output is read.
        s->utilisation = utilisation;
        s->stockBarList.clear();
        std::string text = applyFixedLengthAndFormat(*s, 90, 6000);
        if (utilisation > 90) {
            EXPECT_EQ(s->stockBarList, std::to_string(bars) + ",");
            EXPECT_EQ(s->stockLength, stock);
        } else {
            EXPECT_LT(s->stockLength, stock);  // re-run on a shortened bar
        }
    }
    // A minimum of 0 never re-runs.
    EXPECT_EQ(runCuttingOptimisation(*s, makeCall(6000, 5, 2, "2754,6,378,1,", 0)), plain);
}

TEST(FixedLength, OneReRunOnAShortenedBar) {
    auto s = testing::newState();
    const std::string pieces = "2670,2,1534,5,429,5,2581,8,1958,2,";
    std::string text = runCuttingOptimisation(*s, makeCall(6000, 5, 5, pieces, 95));
    std::vector<std::string> lines = planLines(text);
    // The fifth line of the plan starts with the stock length; 5760 shows the single re-run
    // replaced the 6000 bar, while stockBarList still holds one answer.
    EXPECT_EQ(lines[4].substr(0, 15), "原料长度:  5760");
    EXPECT_EQ(s->stockBarList, std::to_string(s->barTotal) + ",");
    expectSoundPlan(*s);
}

TEST(FixedLength, TwoAnswers) {
    auto s = testing::newState();
    std::string text = runCuttingOptimisation(*s, makeCall(6000, 5, 2, "1435,17,1469,15,", 99));
    // Two answers, 4 bars of 6000 and 4 of 5760, each with its own plan in the text.
    EXPECT_EQ(s->stockBarList, "6000,4,5760,4,");
    const std::string title = std::string(24, ' ') + "型    材    下    料    方    案";
    // Searching from position 1 skips a title at the very start and so finds the second plan's
    // title; the three CRs before it end the first plan.
    const size_t second = text.find(title, 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.substr(second - 3, 3), "\r\r\r");  // the first plan's last line, its empty line, one CR
    EXPECT_EQ(text.back(), '\r');
    EXPECT_EQ(planLines(text.substr(0, second))[4].substr(0, 15), "原料长度:  6000");
    EXPECT_EQ(planLines(text.substr(second))[4].substr(0, 15), "原料长度:  5760");
    expectSoundPlan(*s);
}

TEST(FixedLength, MergingEqualLengths) {
    auto s = testing::newState();
    // Equal lengths are merged with their quantities added, longest first: 1200 gets 4 + 6 = 10
    // and 905 gets 2 + 1 = 3.
    mergePieceLengths(*s, {{1200, 4}, {905, 2}, {1200, 6}, {3000, 1}, {905, 1}});
    ASSERT_EQ(s->pieceLength.size(), 3);
    EXPECT_EQ(s->pieceLength[1], 3000);
    EXPECT_EQ(s->pieceQuantity[1], 1);
    EXPECT_EQ(s->pieceLength[2], 1200);
    EXPECT_EQ(s->pieceQuantity[2], 10);
    EXPECT_EQ(s->pieceLength[3], 905);
    EXPECT_EQ(s->pieceQuantity[3], 3);
}

TEST(FaultsMended, ShorteningBelowTheLongestPieceKeepsThePlan) {
    // The mean long remnant (2550) would leave a 3450 mm bar for a 5000 mm piece.
    auto s = testing::newState();
    std::string kept = runCuttingOptimisation(*s, makeCall(6000, 5, 2, "5000,1,900,2,", 0));
    std::string text = runCuttingOptimisation(*s, makeCall(6000, 5, 2, "5000,1,900,2,", 90));
    // With a minimum of 90 the text must equal the minimum-0 run, so no shortened bar is used; two
    // bars, since 5005 plus two 905 pieces exceed one 6005 bar.
    EXPECT_EQ(text, kept);
    EXPECT_EQ(s->stockBarList, "2,");
    expectSoundPlan(*s);
}

TEST(FaultsMended, NoDemandGivesNoBarsAndNoNaN) {
    auto s = testing::newState();
    std::string text = runCuttingOptimisation(*s, makeCall(6000, 5, 2, "1200,0,800,0,", 90));
    EXPECT_EQ(s->barTotal, 0);
    EXPECT_EQ(s->utilisation, 0.0f);
    EXPECT_EQ(s->stockBarList, "0,");
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_NE(text.find("原材料总支数: 0 支"), std::string::npos);
    EXPECT_NE(text.find("材料利用率:0 %"), std::string::npos);
    // 6005 is still the 6000 bar plus one kerf, so no re-run happened even though utilisation 0 is
    // below the minimum of 90.
    EXPECT_EQ(s->stockLength, 6005.0f);  // no re-run
}

TEST(CuttingOptimiser, FullPatternStorageNamesTheUncutPiecesAndCountsOnlyWhatIsCut) {
    // 250 kinds leave room for 51 residual patterns, fewer than this demand needs.
    auto s = testing::newState();
    // The call must still return a plan: every kind cut at most to its demand, some demand left
    // uncut, and utilisation counting only the cut pieces, so it stays at or below 100 %.
    std::string text =
        runCuttingOptimisation(*s, makeCall(6000, 5, 250, testing::randomPieces(250, 7, 300, 3000, 3)));
    int64_t missing = 0;
    float cutLength = 0;
    for (int i = 1; i <= s->pieceKinds; ++i) {
        const int64_t cut = piecesCut(*s, i);
        EXPECT_LE(cut, s->pieceQuantity[i]) << "kind " << i;
        missing += s->pieceQuantity[i] - cut;
        cutLength += static_cast<float>(s->pieceLength[i] * static_cast<double>(cut));
    }
    ASSERT_GT(missing, 0);
    EXPECT_LE(s->utilisation, 100.0f);
    // cutLength sums each kind's kerf-included length times its cut count in float, and the 1e-2
    // tolerance absorbs the rounding of that sum.
    EXPECT_NEAR(s->utilisation, cutLength * 100.0 / (static_cast<double>(s->stockLength) * s->barTotal),
                1e-2);
    const size_t note = text.find("下料方式过多，未下料: ");
    ASSERT_NE(note, std::string::npos);
    EXPECT_EQ(text.back(), '\r');
}

TEST(CuttingOptimiser, CallsOutsideThePreconditions) {
    auto s = testing::newState();
    {
        SCOPED_TRACE("a piece longer than the bar is left out and named");
        std::string text = runCuttingOptimisation(*s, makeCall(6000, 5, 2, "6500,2,1000,5,"));
        // The 6500 piece exceeds the 6005 bar and is left out; five 1000 pieces take 5 × 1005 =
        // 5025, which is one bar.
        EXPECT_EQ(s->stockBarList, "1,");
        EXPECT_NE(text.find("超过原料长度，未下料: 6500×2\r"), std::string::npos);
    }
    {
        SCOPED_TRACE("no piece kinds, or more than 250");
        runCuttingOptimisation(*s, makeCall(6000, 5, 0, ""));
        EXPECT_EQ(s->stockBarList, "0,");
        // 251 kinds is one above kMaxPieceKinds; like 0 kinds, it gives "0," and no bars.
        std::string text = runCuttingOptimisation(*s, makeCall(6000, 5, 251, "1000,1,"));
        EXPECT_EQ(s->stockBarList, "0,");
        EXPECT_NE(text.find("规格数超过250种"), std::string::npos);
    }
}

TEST(CuttingOptimiser, PiecesTextsWithoutNPairsAreRefusedWhateverCameBefore) {
    const struct {
        int n;
        std::string pieces;
        std::string line;
    } cases[] = {
        {2, "", "没有下料规格，未优化。"},
        {5, "", "没有下料规格，未优化。"},
        {3, "1195,10,", "下料规格不全，未优化。"},
        {2, "1195,10,800,", "下料规格不全，未优化。"},
    };
    for (const auto& c : cases) {
        for (bool afterValidCall : {false, true}) {
            SCOPED_TRACE(std::to_string(c.n) + " kinds, \"" + c.pieces + "\"" +
                         (afterValidCall ? " after a valid call" : " in a fresh state"));
            auto s = testing::newState();
            if (afterValidCall) {
                runCuttingOptimisation(*s,
                                       makeCall(6000, 3, 5, "2135.7,3,860.8,3,1341,3,2119.2,1,1225.1,4,"));
                // After a valid call with bars, the refused call must still reset barTotal to 0
                // and stockBarList to "0,", not leave the earlier plan in place.
                ASSERT_GT(s->barTotal, 0);
            }
            const std::string text = runCuttingOptimisation(*s, makeCall(6000, 3, c.n, c.pieces));
            EXPECT_EQ(s->stockBarList, "0,");
            EXPECT_EQ(s->barTotal, 0);
            EXPECT_EQ(text.find("#方式"), std::string::npos);
            EXPECT_NE(text.find("原材料总支数: 0 支"), std::string::npos);
            const std::vector<std::string> lines = planLines(text);
            // The text must end with the case's refusal line: one line for an empty pieces text,
            // another for an incomplete one.
            EXPECT_EQ(lines.back(), c.line);
        }
    }
}

}  // namespace
}  // namespace sarbek
