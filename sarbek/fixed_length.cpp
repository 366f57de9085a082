// The fixed-length step: re-optimise on shortened stock bars when the plan falls short of a minimum
// utilisation, and the plan text that ends every call.
#include "sarbek/fixed_length.h"

#include <algorithm>
#include <utility>

#include "common/texts.h"
#include "sarbek/arithmetic.h"
#include "sarbek/cutting_lp.h"
#include "sarbek/cutting_plan.h"
#include "sarbek/demand_list.h"
#include "sarbek/integer_plan.h"

namespace sarbek {

namespace {

// A pattern whose remnant is more than this (in the units of the lengths) counts as long.
constexpr double kLongRemnant = 150;

// Holds one used pattern: its nonzero piece counts per bar, its remnant and how many bars cut it.
struct PatternRecord {
    std::vector<PieceRecord> pieces;
    float remnant = 0;
    int32_t bars = 0;
};

// `stockBarList` only grows: each ending call appends the bar total and a comma.
std::string keepPlan(OptimiserState& s) {
    s.stockBarList += common::intToText(s.barTotal) + ",";
    return formatCuttingPlan(s);
}

// Adds in double and stores the result back as float, like the other length sums of the optimiser.
float addFloat(float a, double b) { return static_cast<float>(static_cast<double>(a) + b); }

// Runs a pass on the piece list in place (no parsing: lengths keep their kerf).
void rerun(OptimiserState& s) {
    // `buildIntegerPlan` overwrote the leading pattern columns, so the starting patterns must be
    // rebuilt before the pass.
    buildInitialPatterns(s);
    solvePass(s);
}

// Returns 0 for an empty list.
float longestOf(const std::vector<PieceRecord>& records) {
    float longest = 0;
    for (const PieceRecord& r : records) longest = std::max(longest, r.length);
    return longest;
}

}  // namespace

void mergePieceLengths(OptimiserState& s, std::vector<PieceRecord> records) {
    const size_t atStart = records.size();
    // Erasures shrink the vector, hence the size check. The inner loop runs backwards, so erasing
    // entry a never moves an entry it has yet to see. Example: {1000,2},{800,1},{1000,3} becomes
    // {1000,5},{800,1}.
    for (size_t i = 0; i < atStart && i < records.size(); ++i) {
        for (size_t a = records.size() - 1; a > i; --a) {
            if (records[a].length == records[i].length) {
                records[i].count += records[a].count;
                records.erase(records.begin() + static_cast<std::ptrdiff_t>(a));
            }
        }
    }
    const int n = static_cast<int>(records.size());
    s.pieceLength.recreate(n);
    s.pieceQuantity.recreate(n);
    for (int i = 1; i <= n; ++i) {
        s.pieceLength[i] = records[static_cast<size_t>(i - 1)].length;
        s.pieceQuantity[i] = records[static_cast<size_t>(i - 1)].count;
    }
    for (int k = 1; k <= n; ++k) {
        for (int l = k + 1; l <= n; ++l) {
            if (s.pieceLength[l] > s.pieceLength[k]) {
                std::swap(s.pieceLength[k], s.pieceLength[l]);
                std::swap(s.pieceQuantity[k], s.pieceQuantity[l]);
            }
        }
    }
}

float fixedLengthShortening(float remnantSum, int32_t count) {
    if (count <= 0) return 0;
    // Example: a remnant sum of 900 over 4 records gives 225, which rounds to 230.
    return static_cast<float>(common::roundTo(static_cast<double>(remnantSum) / count, -1));
}

std::string applyFixedLengthAndFormat(OptimiserState& s, int32_t minUtilisationPct, float requestedStock) {
    // Nothing cut (no demand): no utilisation to improve.
    if (s.barTotal <= 0 ||
        static_cast<double>(minUtilisationPct) - static_cast<double>(s.utilisation) <= kEpsilon) {
        // Reached when the utilisation is already within kEpsilon of the minimum or above it,
        // which includes a minimum of 0.
        return keepPlan(s);
    }

    const int n = s.pieceKinds;
    std::vector<PatternRecord> patterns;
    // After `computeBarTotals`, columns 1..usedPatternCount hold the used patterns, packed in
    // order, with their bars in `barsPerPosition[j]`.
    for (int j = 1; j <= s.usedPatternCount; ++j) {
        PatternRecord record;
        for (int i = 1; i <= n; ++i) {
            if (s.patternMatrix(i, j) != 0)
                record.pieces.push_back({s.pieceLength[i], s.patternMatrix(i, j)});
        }
        record.remnant = static_cast<float>(patternRemnant(s, j));
        record.bars = s.barsPerPosition[j];
        patterns.push_back(std::move(record));
    }

    int longCount = 0;
    int shortCount = 0;
    float longRemnantSum = 0;
    for (const PatternRecord& p : patterns) {
        // A remnant of exactly 150 counts as short here.
        if (static_cast<double>(p.remnant) - kLongRemnant > kEpsilon) {
            ++longCount;
            longRemnantSum = addFloat(longRemnantSum, p.remnant);
        } else {
            ++shortCount;
        }
    }

    // When most patterns are short, the plan is split in two: the pieces of short patterns are cut
    // again on full bars, and those of long patterns on shortened bars.
    if (shortCount > longCount) {
        std::vector<PieceRecord> shortGroup;
        std::vector<PieceRecord> longGroup;
        float splitRemnantSum = 0;
        int32_t splitRecordCount = 0;
        for (const PatternRecord& p : patterns) {
            const bool isLong = static_cast<double>(p.remnant) - kLongRemnant >= -kEpsilon;
            for (const PieceRecord& piece : p.pieces) {
                // The record carries the pieces the pattern cut in all its bars: the count per bar
                // × the bars.
                PieceRecord record{piece.length, piece.count * p.bars};
                if (isLong) {
                    longGroup.push_back(record);
                    // The remnant is added once per piece record, so a pattern with two piece
                    // kinds and remnant 300 adds 600 over 2 records.
                    splitRemnantSum = addFloat(splitRemnantSum, p.remnant);
                    ++splitRecordCount;
                } else {
                    shortGroup.push_back(record);
                }
            }
        }
        // Without long patterns there is nothing to shorten; a bar shorter than the longest piece
        // could never hold it. Both keep the plan.
        const float fullStock = addFloat(requestedStock, s.kerf);
        // The shortening is the mean remnant over the long group's records, taken from the
        // requested stock plus the kerf, the same adjustment `parsePieceList` made.
        const float shortening = fixedLengthShortening(splitRemnantSum, splitRecordCount);
        const float shortStock = addFloat(fullStock, -static_cast<double>(shortening));
        if (longGroup.empty() || shortStock < longestOf(longGroup)) return keepPlan(s);

        // The short group is run first on full bars, and its plan text is closed with a CR.
        mergePieceLengths(s, std::move(shortGroup));
        int32_t kinds = s.pieceLength.size();
        resizePieceArrays(s, kinds);
        s.stockLength = fullStock;
        s.pieceKinds = kinds;
        rerun(s);
        // Each group adds its printed stock length and its bar total to `stockBarList`.
        s.stockBarList += stockLengthText(s) + "," + common::intToText(s.barTotal) + ",";
        std::string text = formatCuttingPlan(s) + '\r';

        // The state ends holding the long group on shortened bars.
        mergePieceLengths(s, std::move(longGroup));
        kinds = s.pieceLength.size();
        resizePieceArrays(s, kinds);
        s.stockLength = shortStock;
        s.pieceKinds = kinds;
        rerun(s);
        s.stockBarList += stockLengthText(s) + "," + common::intToText(s.barTotal) + ",";
        return text + formatCuttingPlan(s) + '\r';
    }

    // Otherwise every bar is shortened by the long remnants' sum spread over all used patterns.
    // Example: long remnants 400 and 200 in 5 patterns give 600 / 5 = 120.
    const float shortening = fixedLengthShortening(longRemnantSum, s.usedPatternCount);
    // `stockLength` already holds the kerf, so no kerf is added here.
    const float shortStock = addFloat(s.stockLength, -static_cast<double>(shortening));
    float longest = 0;
    // Only kinds with positive demand must still fit the shortened bar.
    for (int i = 1; i <= n; ++i) {
        if (s.pieceQuantity[i] > 0) longest = std::max(longest, s.pieceLength[i]);
    }
    if (shortStock < longest) return keepPlan(s);
    s.stockLength = shortStock;
    // A single rerun follows, and its plan is kept whatever utilisation it reaches.
    rerun(s);
    return keepPlan(s);
}

}  // namespace sarbek
