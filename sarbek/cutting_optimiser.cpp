// The optimisation driver behind yhcx: two passes in two piece orders, the fixed-length step and the
// plan text.
#include "sarbek/cutting_optimiser.h"

#include <vector>

#include "common/texts.h"
#include "sarbek/cutting_lp.h"
#include "sarbek/cutting_plan.h"
#include "sarbek/demand_list.h"
#include "sarbek/fixed_length.h"
#include "sarbek/integer_plan.h"

namespace sarbek {

namespace {

constexpr int kTwoPassKinds = 15;  // both piece orders are tried above this many kinds

// One pass: piece list in the given order, starting patterns, relaxation and integer plan. Pieces
// that no bar can hold get no demand in the pass (they are reported by the driver).
void runPass(OptimiserState& s, const CuttingCall& call, int32_t descending) {
    s.stockLength = call.stockLength;
    s.pieceKinds = call.pieceKinds;
    parsePieceList(s, descending, call.pieces);
    for (int i = 1; i <= s.pieceKinds; ++i) {
        if (s.pieceLength[i] > s.stockLength) s.pieceQuantity[i] = 0;
    }
    buildInitialPatterns(s);
    solvePass(s);
}

// The pieces of the call that are longer than the stock bar, as "length×count，" items.
std::string uncuttablePieces(OptimiserState& s, const CuttingCall& call) {
    s.stockLength = call.stockLength;
    s.pieceKinds = call.pieceKinds;
    parsePieceList(s, 1, call.pieces);
    std::string list;
    for (int i = 1; i <= s.pieceKinds; ++i) {
        if (s.pieceLength[i] > s.stockLength && s.pieceQuantity[i] > 0) {
            if (!list.empty()) list += "，";
            list += pieceLengthText(s, i) + "×" + common::intToText(s.pieceQuantity[i]);
        }
    }
    return list;
}

// The pieces that the kept plan leaves uncut although they fit the bar (the pattern storage ran
// full), as "length×count，" items.
std::string piecesLeftOver(const OptimiserState& s) {
    std::string list;
    for (int i = 1; i <= s.pieceKinds; ++i) {
        const int64_t missing = static_cast<int64_t>(s.pieceQuantity[i]) - piecesCut(s, i);
        if (missing > 0) {
            if (!list.empty()) list += "，";
            list += pieceLengthText(s, i) + "×" + common::intToText(static_cast<int32_t>(missing));
        }
    }
    return list;
}

void clearPlan(OptimiserState& s) {
    s.pieceKinds = 0;
    s.pieceLength.recreate(0);
    s.pieceQuantity.recreate(0);
    s.usedPatternCount = 0;
    s.barTotal = 0;
    s.utilisation = 0;
    s.stockLength = static_cast<float>(static_cast<double>(s.stockLength) + static_cast<double>(s.kerf));
}

}  // namespace

std::string runCuttingOptimisation(OptimiserState& s, const CuttingCall& call) {
    s.stockBarList.clear();
    s.materialName = call.materialName;
    s.materialCode = call.materialCode;
    s.angleText = call.angleText;
    s.stockLength = call.stockLength;
    s.kerf = call.kerf;
    s.pieceKinds = call.pieceKinds;
    s.callKnapsackNodes = 0;
    s.stoppedKnapsacks = 0;

    // Refused calls get a plan of no bars and a line saying why: too many piece lengths, none, or a
    // pieces text with fewer than n (length, quantity) pairs.
    const size_t items = common::splitText(call.pieces, ',').size();
    const char* refusal = nullptr;
    if (call.pieceKinds > kMaxPieceKinds) {
        refusal = "规格数超过250种，未优化。";
    } else if (call.pieceKinds < 1 || items == 0) {
        refusal = "没有下料规格，未优化。";
    } else if (items < 2 * static_cast<size_t>(call.pieceKinds)) {
        refusal = "下料规格不全，未优化。";
    }
    if (refusal) {
        clearPlan(s);
        resizePieceArrays(s, 0);
        std::string text = applyFixedLengthAndFormat(s, 0, call.stockLength);
        return text + refusal + '\r';
    }

    resizePieceArrays(s, call.pieceKinds);
    const std::string uncut = uncuttablePieces(s, call);

    runPass(s, call, 1);
    s.passOneBars = s.barTotal;
    if (call.pieceKinds > kTwoPassKinds) {
        runPass(s, call, 0);
        s.passTwoBars = s.barTotal;
        if (s.passOneBars < s.passTwoBars) runPass(s, call, 1);
    }

    const std::string leftOver = piecesLeftOver(s);
    std::string text = applyFixedLengthAndFormat(s, call.minUtilisationPct, call.stockLength);
    if (!leftOver.empty()) text += "下料方式过多，未下料: " + leftOver + '\r';
    if (!uncut.empty()) text += "超过原料长度，未下料: " + uncut + '\r';
    return text;
}

}  // namespace sarbek
