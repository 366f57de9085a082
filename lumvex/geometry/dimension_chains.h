// DimensionChains: the two dimension chains of a design, their drawing and the texts that edit them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lumvex/model/design_state.h"
#include "platform/canvas.h"

namespace lumvex {

// One drawn dimension text.
struct DimensionBox {
    CanvasQuad textBox;      // corner1 top-left, corner4 bottom-right of the text; corner2, corner3 stay 0
    CanvasPoint startPoint;  // chain point where the dimension starts (smaller coordinate)
    CanvasPoint endPoint;    // chain point where it ends (larger coordinate)
    double value = 0.0;      // millimetres, rounded to one decimal
    int32_t chain = 0;       // 1 horizontal chain (a width), 2 vertical chain (a height)
};

// Colours of the dimension chains (0x00BBGGRR).
inline constexpr platform::Colour kDimensionColour = 14692440;  // red 88, green 48, blue 224
inline constexpr platform::Colour kDimensionHighlight = 128;    // red 128

// Builds, draws and hit-tests the dimension chains of the global design. The class has no data of
// its own; the editor keeps the chains and the box list.
class DimensionChains {
  public:
    // Replaces both chains (and the global copies) from the frame sides, bars and division lines.
    void buildDimensionChains(DimensionChain& horizontal, DimensionChain& vertical) const;
    // Removes every value that rounds to the same tenth as an earlier one; the order is kept.
    void dedupeRounded(std::vector<double>& values) const;
    // Draws both chains, refills the box list (widths first, then heights) and sets designWidth and
    // designHeight. The text at 1-based position hoverDimension is highlighted.
    void drawDimensionChains(std::vector<DimensionBox>& boxes, const DimensionChain& horizontal,
                             const DimensionChain& vertical, int32_t hoverDimension,
                             platform::Canvas& canvas) const;
    // The midpoint of a chain stretch and, in distance, its length in canvas units.
    CanvasPoint dimensionMidpoint(const CanvasPoint& a, const CanvasPoint& b, double& distance) const;
    // Half the estimated width of the text of a distance, in canvas units.
    double dimensionTextHalfWidth(double distance, double fontSize) const;
    // The estimated box of the text of a distance written at position (chain 2: written upward).
    DimensionBox dimensionTextBox(const CanvasPoint& position, double distance, double fontSize,
                                  int32_t chain) const;
    // The 1-based position of the first box whose text strictly holds the point, 0 when none.
    int32_t dimensionAt(const CanvasPoint& point, const std::vector<DimensionBox>& boxes) const;
    // Gives the dimension of the box the new length in millimetres: everything at or beyond the
    // box's end point moves by the difference to the shown value, then screen polygons, drawn
    // lengths, sash and pane symbols and the reinforced flags of bars are brought up to date and the
    // materials are calculated again. The material side comes from the caller (the editor passes
    // those of a MaterialCalculator): needsReinforcement(length in whole mm) and calculateMaterials()
    // (an empty function is skipped). A new value that is not a positive number is refused: nothing
    // changes and the result is false.
    bool applyDimensionEdit(double newValue, const DimensionBox& box,
                            const std::function<bool(int32_t)>& needsReinforcement,
                            const std::function<void()>& calculateMaterials) const;
};

}  // namespace lumvex
