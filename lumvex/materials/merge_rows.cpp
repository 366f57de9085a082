// Merging of equal material lines, the design quantity and the grouping by name.
#include "lumvex/materials/merge_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/texts.h"
#include "lumvex/model/design_state.h"

namespace lumvex {

namespace {

// Counts stay whole numbers of 32 bits; a sum or product beyond that range sticks to its end.
int32_t clampedCount(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool sameProfileLine(const MaterialLine& a, const MaterialLine& b) {
    return std::fabs(a.cutLength - b.cutLength) <= common::kTolerance && a.code == b.code &&
           sameAnglePair(a.endAngles, b.endAngles) && a.name == b.name;
}

bool sameGlassLine(const GlassLine& a, const GlassLine& b) {
    return std::fabs(a.width - b.width) <= common::kTolerance &&
           std::fabs(a.height - b.height) <= common::kTolerance && a.name == b.name;
}

// Line i absorbs every later line equal to line i itself; the remaining lines keep their order.
template <typename Line, typename Same, typename Count>
void mergeEqualLines(std::vector<Line>& lines, Same same, Count count) {
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t b = lines.size() - 1; b > i; --b) {
            if (!same(lines[b], lines[i])) continue;
            count(lines[i]) = clampedCount(int64_t{count(lines[i])} + count(lines[b]));
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(b));
        }
    }
}

}  // namespace

bool sameAnglePair(const AnglePair& a, const AnglePair& b) { return a.end1 == b.end1 && a.end2 == b.end2; }

void groupRowsByName(std::vector<MaterialLine>& lines) {
    const size_t count = lines.size();
    for (size_t i = 0; i < count; ++i) {
        size_t c = 0;
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (lines[j].name != lines[i].name) continue;
            ++c;
            // Line j moves to position i + c; the lines from i + c to j - 1 move down by one.
            std::rotate(lines.begin() + static_cast<std::ptrdiff_t>(i + c),
                        lines.begin() + static_cast<std::ptrdiff_t>(j),
                        lines.begin() + static_cast<std::ptrdiff_t>(j + 1));
        }
    }
}

void mergeMaterialRows() {
    mergeEqualLines(profileLines, sameProfileLine, [](MaterialLine& l) -> int32_t& { return l.quantity; });
    mergeEqualLines(glassLines, sameGlassLine, [](GlassLine& l) -> int32_t& { return l.count; });

    const int64_t designQuantity = designState.header.quantity;
    for (MaterialLine& line : profileLines) line.quantity = clampedCount(line.quantity * designQuantity);
    for (GlassLine& line : glassLines) line.count = clampedCount(line.count * designQuantity);

    groupRowsByName(profileLines);
}

}  // namespace lumvex
