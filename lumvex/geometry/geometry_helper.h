// GeometryHelper: millimetre/canvas scaling, outlines, angles, points and rectangles of a design.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "lumvex/model/design_state.h"

namespace platform {
class Grid;
}

namespace lumvex {

// Truncates a canvas coordinate toward zero to a 32-bit integer; values beyond the range stick to
// its ends and a value that is not a number gives 0.
int32_t truncateToInt32(double value);

// A length in millimetres rounded down to whole millimetres, for the reinforcement test. A length
// within 1e-7 of a whole number counts as that number, so the 1499.9999999 that canvas arithmetic
// leaves of 1500 mm still reaches a threshold of 1500.
int32_t wholeMillimetres(double length);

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
    // The number of the topmost element whose screen polygon holds the point (truncated), 0 none.
    int32_t pickTopElement(const CanvasPoint& point) const;
    // Even-odd test of an integer polygon given as x, y pairs: left and top edges are inside,
    // right and bottom edges outside.
    bool pointInPolygon(std::span<const int32_t> polygon, int32_t x, int32_t y) const;
    // Records in the end joints of every frame side and sash or pane side the perpendicular sides
    // that meet its two ends (frame sides within one window unit, sash sides within one rectangle).
    void linkEndJoints() const;
    // Fills the component-property grid with the profile of element elementNumber (clear 0), or
    // empties it to its header row (clear 1).
    void showBarProperties(platform::Grid& grid, int32_t elementNumber, int32_t clear) const;

    // Two opposite corners of a new bar's outline: one profile width wide, between the inner edges
    // of the span's two neighbours.
    CanvasSegment newBarCorners(const Span& span, const CanvasPoint& point, int32_t orientation) const;
    // The new bar's line from the inner edge of one neighbour to that of the other.
    CanvasSegment newBarCentreLine(const Span& span, const CanvasPoint& point, int32_t orientation) const;
    // The rectangle with the diagonal p1 (top-left) to p2 (bottom-right).
    CanvasQuad rectFromCorners(const CanvasSegment& diagonal) const;
    // The nearest crossings before and after the point on the line through it (orientation 1 along x,
    // 2 along y); open (all zero) when one side has none, when the two lie in different window units
    // or when the point lies on a crossing's centre line.
    Span findSpan(const CanvasPoint& point, int32_t orientation) const;
    // The point lies in the rectangle, bounds included.
    bool pointInRect(const CanvasQuad& rect, const CanvasPoint& point) const;
    // Side 1-4 of a rectangle as a segment; all zero for another code.
    CanvasSegment rectSide(const CanvasQuad& rect, int32_t side) const;
    // Sorts crossings by position, keeping the order of equal positions.
    void sortCrossings(std::vector<EndJoint>& crossings) const;
    // The point's coordinate equals the first or the last position of the sorted crossings.
    bool isOuterCrossing(const std::vector<EndJoint>& crossings, const CanvasPoint& point,
                         int32_t orientation) const;
    // One end of the span was not found (its position is 0).
    bool spanIsOpen(const Span& span) const;
    // The line through the point between the centre lines of the span's two neighbours.
    CanvasSegment spanLine(const Span& span, const CanvasPoint& point, int32_t orientation) const;
    // The cell around the point between the inner edges of its four neighbours; all zero when the
    // cell is not closed. When asked, `rect` receives the rectangle through the neighbours' centre
    // lines (only for a closed cell) and `crossings` the two spans (always).
    CanvasQuad cellRectAt(const CanvasPoint& point, CanvasQuad* rect = nullptr,
                          CellCrossings* crossings = nullptr) const;
    // Where a neighbouring cell or bar begins beside a crossed element: side 1 for the crossing before
    // the point, any other value for the one after it.
    double crossingEdge(const EndJoint& joint, int32_t side) const;
    // Some coordinate of the rectangle is 0.
    bool isRectUnset(const CanvasQuad& rect) const;
    // A sash or pane with this rectangle exists.
    bool sashAlreadyThere(const CanvasQuad& rect) const;
    // Every corner equal, x and y each within 1e-7.
    bool rectsEqual(const CanvasQuad& a, const CanvasQuad& b) const;
    // Some element has this centre line, or is a sash or pane whose rectangle holds the segment.
    bool barAlreadyThere(const CanvasSegment& segment) const;
    bool segmentMatchesElement(const CanvasSegment& segment, const DesignElement& element) const;
    // The first outer-frame corner within 15 canvas units of the point in x and y; (0, 0) none.
    CanvasPoint frameCornerAt(const CanvasPoint& point) const;
    // The point lies strictly within distance of target in x and in y.
    bool pointNear(const CanvasPoint& point, const CanvasPoint& target, int32_t distance) const;
    // Numbers the window units: every distinct outer frame in order of first appearance, with the
    // sashes, panes and bars inside it.
    void numberWindowUnits() const;
    // Keeps one entry of every run of entries with the same kind and an equal rectangle.
    void removeDuplicateRects(std::vector<DesignElement>& elements) const;

    // The opening symbol of a casement sash (direction 1-4, tilt 1 for tilt-and-turn) or of a fixed
    // pane (direction 0), drawn inside the rectangle.
    SymbolSegments openingSymbol(const CanvasQuad& rect, int32_t direction, int32_t tilt) const;
    // Half-length of a symbol's main lines in whole canvas units: the smaller side less 40 mm, at most 50 mm.
    int32_t symbolSize(const CanvasQuad& rect) const;
    // x from the top side, y from the right side.
    CanvasPoint rectCentre(const CanvasQuad& rect) const;
    // Both coordinates are 0.
    bool isPointUnset(const CanvasPoint& point) const;
    // The first outer frame holding the point strictly inside has kind a or b (exact codes).
    bool frameKindIsOneOf(const CanvasPoint& point, ElementKind a, ElementKind b = 0.0f) const;
    // One of the four crossings of the cell has kind a or b (exact codes).
    bool cellBoundedBy(const CellCrossings& crossings, ElementKind a, ElementKind b = 0.0f) const;
};

}  // namespace lumvex
