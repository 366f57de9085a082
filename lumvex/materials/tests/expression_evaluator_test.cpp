// Tests of the arithmetic evaluator of the accessory scripts.
#include "lumvex/materials/expression_evaluator.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumvex;

namespace {

TEST(ExpressionEvaluatorTest, ArithmeticWithThePrecedenceOfTheScripts) {
    const std::pair<const char*, double> cases[] = {
        {"4", 4},
        {"2400/1000*2", 4.8},
        {"(1500+1200)*2/1000*2", 10.8},
        {"(600+800)*2/1000*4", 11.2},
        {"4/2", 2},
        {"4+0.5", 4.5},
        {"2-3*4", -10},
        {"8/4/2", 1},
        {"10-4-3", 3},
        {"-3+5", 2},
        {"-(2+3)*-2", 10},
        {"2*-3", -6},
        {"1.5e3/1000", 1.5},
        {"1E-3*1000", 1},
        {"2.5e+2", 250},
        {".5+5.", 5.5},
        {" ( 1 +\t2 ) * 3 ", 9},
        {"1e-400+1", 1},  // an underflow is 0
    };
    ExpressionEvaluator evaluator;
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(evaluator.evaluate(text), value) << text;
}

TEST(ExpressionEvaluatorTest, OutOfRangeNumbersGoByTheirValueNotTheirSpelling) {
    const std::string zeros(400, '0');
    ExpressionEvaluator evaluator;
    // Far below the smallest double without an "e-": an underflow, so the sum is 1.
    EXPECT_EQ(evaluator.evaluate("0." + zeros + "1+1"), 1.0);
    EXPECT_EQ(evaluator.evaluate("0." + zeros + "1e300+1"), 1.0);
    // Far above the largest double although the exponent is negative: infinite, so the whole is 0.
    EXPECT_EQ(evaluator.evaluate("1" + zeros + "e-5+1"), 0.0);
    EXPECT_EQ(evaluator.evaluate("0.0001e-400*0+1"), 1.0);
    // Many digits that stay within range read normally.
    EXPECT_DOUBLE_EQ(evaluator.evaluate("1" + zeros + "e-395"), 1e5);
}

TEST(ExpressionEvaluatorTest, AnythingElseCountsAsZero) {
    const char* cases[] = {
        "",        "4*x", "4*",       "*2",   "(1+2", "1+2)", "1/0",     "0/0",   "1e400",
        "1e999*0", "inf", "nan",      "0x10", "4%3",  "2**3", "1,5",     "1e",    "1e+",
        ".",       "4 4", "alert(1)", "4;5",  "4*２", "１+1", "Math.PI", "4\n+1", "+4",
    };
    ExpressionEvaluator evaluator;
    for (const char* text : cases) EXPECT_EQ(evaluator.evaluate(text), 0.0) << text;
}

TEST(ExpressionEvaluatorTest, DeepNestingIsRefusedNotRecursedInto) {
    ExpressionEvaluator evaluator;
    std::string deep(100000, '(');
    deep += "1";
    deep += std::string(100000, ')');
    EXPECT_EQ(evaluator.evaluate(deep), 0.0);
    std::string minuses(100000, '-');
    EXPECT_EQ(evaluator.evaluate(minuses + "1"), 0.0);
    EXPECT_EQ(evaluator.evaluate("((((2))))*3"), 6.0);
}

}  // namespace
