// GeometryHelper: millimetre/canvas scaling, outlines, angles, points and rectangles of a design.
#pragma once

#include <array>
#include <cstdint>

#include "lumvex/model/design_state.h"

namespace platform {
class Grid;
}

namespace lumvex {

// Truncates a canvas coordinate toward zero to a 32-bit integer; values beyond the range stick to
// its ends and a value that is not a number gives 0.
int32_t truncateToInt32(double value);

// Geometry of the current design. The class has no data of its own: it reads the global design
// state (designZoom, drawnProfileWidth, designElements) and the records it is given.
class GeometryHelper {
  public:
    // Fills the outlines of the four sides of the rectangle topLeft-bottomRight, in the order
    // left, right, top, bottom: mitred when angle is 45, butt-jointed otherwise.
    void frameOutline(const CanvasPoint& topLeft, const CanvasPoint& bottomRight, int32_t width, float angle,
                      std::array<CanvasQuad, 4>& outlines) const;
    // The 8 integers of the outline's corners 1, 2, 4, 3, truncated toward zero.
    void toScreenPolygon(const CanvasQuad& outline, std::array<int32_t, 8>& polygon) const;
    // The end angles (45 or 90) read back from a bar outline.
    AnglePair endAnglesOf(const CanvasQuad& outline, int32_t width) const;
    // The length in millimetres of side 1-4 of a rectangle; 0 for another code.
    double sideLength(const CanvasQuad& rect, int32_t side) const;
    // Millimetres to canvas units (value * zoom / 7); with unscaled 1 only value * zoom.
    double toCanvas(double value, int32_t unscaled = 0) const;
    // Canvas units to millimetres (value / zoom * 7).
    double toMillimetres(double value) const;
    // 2 when the outline is one profile width wide (vertical), else 1.
    int32_t orientationOf(const CanvasQuad& outline, int32_t width) const;
    // The direction of the line from-to in degrees, in (-180, 180]; 0 for two equal points.
    double lineAngle(const CanvasPoint& from, const CanvasPoint& to) const;
    // Arc cosine in radians, [0, pi].
    double arcCos(double x) const;
    // The point moved by to - from.
    CanvasPoint translatePoint(const CanvasPoint& point, const CanvasPoint& from,
                               const CanvasPoint& to) const;
    // (b.x - a.x, b.y - a.y).
    CanvasPoint pointDifference(const CanvasPoint& a, const CanvasPoint& b) const;
    // The point scaled by factor about centre.
    CanvasPoint scalePoint(const CanvasPoint& point, const CanvasPoint& centre, double factor) const;

    // The rectangle with the diagonal p1 (top-left) to p2 (bottom-right).
    CanvasQuad rectFromCorners(const CanvasSegment& diagonal) const;

    // The point lies in the rectangle, bounds included.
    bool pointInRect(const CanvasQuad& rect, const CanvasPoint& point) const;
    // Side 1-4 of a rectangle as a segment; all zero for another code.
    CanvasSegment rectSide(const CanvasQuad& rect, int32_t side) const;

    // Some coordinate of the rectangle is 0.
    bool isRectUnset(const CanvasQuad& rect) const;

    // Every corner equal, x and y each within 1e-7.
    bool rectsEqual(const CanvasQuad& a, const CanvasQuad& b) const;

    // The point lies strictly within distance of target in x and in y.
    bool pointNear(const CanvasPoint& point, const CanvasPoint& target, int32_t distance) const;

    // The opening symbol of a casement sash (direction 1-4, tilt 1 for tilt-and-turn) or of a fixed
    // pane (direction 0), drawn inside the rectangle.
    SymbolSegments openingSymbol(const CanvasQuad& rect, int32_t direction, int32_t tilt) const;
    // Half-length of a symbol's main lines in whole canvas units: the smaller side less 40 mm, at most 50 mm.
    int32_t symbolSize(const CanvasQuad& rect) const;
    // x from the top side, y from the right side.
    CanvasPoint rectCentre(const CanvasQuad& rect) const;
    // Both coordinates are 0.
    bool isPointUnset(const CanvasPoint& point) const;

    // Fills the component-property grid with the profile of element elementNumber (clear 0), or
    // empties it to its header row (clear 1).
    void showBarProperties(platform::Grid& grid, int32_t elementNumber, int32_t clear) const;
};

}  // namespace lumvex
