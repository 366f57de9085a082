// GeometryHelper: scaling, outlines, angles, points and rectangles.
#include "lumvex/geometry/geometry_helper.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lumvex/model/tolerance.h"
#include "platform/grid.h"

namespace lumvex {

namespace {

// Pi as the angle conversion uses it.
constexpr double kPi = 3.1415926535;

CanvasSegment segment(double x1, double y1, double x2, double y2) { return {{x1, y1}, {x2, y2}}; }

// Two points are the same when both coordinates agree within the tolerance.
bool samePoint(const CanvasPoint& a, const CanvasPoint& b) { return near(a.x, b.x) && near(a.y, b.y); }

// The end point of an axis-parallel element's centre line, its coordinate across the element read
// from p1.
CanvasPoint lineEnd(const DesignElement& e, int32_t end) {
    // Example: a horizontal line from (10,20) to (90,21) gives end 2 as (90,20), so both ends lie
    // on one line.
    const CanvasSegment& s = e.centreLine;
    if (end == 1) return s.p1;
    return e.orientation == kHorizontal ? CanvasPoint{s.p2.x, s.p1.y} : CanvasPoint{s.p1.x, s.p2.y};
}

}  // namespace

int32_t truncateToInt32(double value) {
    // NaN gives 0, and values beyond the int32 range, infinities included, are clamped to its
    // limits. Examples: 3.9 gives 3, -3.9 gives -3, and 3e9 gives 2147483647.
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

int32_t wholeMillimetres(double length) {
    // The 1e-12 covers the binary form of such a decimal.
    const double nearest = std::round(length);
    // A length within the tolerance of a whole number takes that number, and any other length is
    // floored. With a tolerance below 0.3, 1200.7 therefore gives 1200, not 1201.
    if (std::fabs(length - nearest) <= common::kTolerance + 1e-12) return truncateToInt32(nearest);
    return truncateToInt32(std::floor(length));
}

void GeometryHelper::frameOutline(const CanvasPoint& p, const CanvasPoint& q, int32_t width, float angle,
                                  std::array<CanvasQuad, 4>& outlines) const {
    const double w = toCanvas(width);
    if (near(angle, 45.0)) {
        outlines[0] = {{p.x, p.y}, {p.x, q.y}, {p.x + w, p.y + w}, {p.x + w, q.y - w}};
        outlines[1] = {{q.x - w, p.y + w}, {q.x - w, q.y - w}, {q.x, p.y}, {q.x, q.y}};
        outlines[2] = {{p.x, p.y}, {p.x + w, p.y + w}, {q.x, p.y}, {q.x - w, p.y + w}};
        outlines[3] = {{p.x + w, q.y - w}, {p.x, q.y}, {q.x - w, q.y - w}, {q.x, q.y}};
    } else {
        outlines[0] = {{p.x, p.y}, {p.x, q.y}, {p.x + w, p.y}, {p.x + w, q.y}};
        outlines[1] = {{q.x - w, p.y}, {q.x - w, q.y}, {q.x, p.y}, {q.x, q.y}};
        outlines[2] = {{p.x + w, p.y}, {p.x + w, p.y + w}, {q.x - w, p.y}, {q.x - w, p.y + w}};
        outlines[3] = {{p.x + w, q.y - w}, {p.x + w, q.y}, {q.x - w, q.y - w}, {q.x - w, q.y}};
    }
}

void GeometryHelper::toScreenPolygon(const CanvasQuad& o, std::array<int32_t, 8>& polygon) const {
    // Corners go in the order 1, 2, 4, 3 so the polygon walks round the quad instead of crossing
    // itself.
    polygon = {truncateToInt32(o.corner1.x), truncateToInt32(o.corner1.y), truncateToInt32(o.corner2.x),
               truncateToInt32(o.corner2.y), truncateToInt32(o.corner4.x), truncateToInt32(o.corner4.y),
               truncateToInt32(o.corner3.x), truncateToInt32(o.corner3.y)};
}

// Orientation decides which corner pairs form each end: 1-3 and 2-4 for a vertical bar, 1-2 and
// 3-4 for a horizontal one. An angle of 135 folds to 45, and 0 or 180 to 90. Example: corners
// (70,0) and (0,70) give 135, which becomes 45; (0,0) and (0,70) give 90.
AnglePair GeometryHelper::endAnglesOf(const CanvasQuad& o, int32_t width) const {
    AnglePair angles;
    if (orientationOf(o, width) == kVertical) {
        angles.end1 = static_cast<float>(std::fabs(lineAngle(o.corner1, o.corner3)));
        angles.end2 = static_cast<float>(std::fabs(lineAngle(o.corner2, o.corner4)));
    } else {
        angles.end1 = static_cast<float>(std::fabs(lineAngle(o.corner1, o.corner2)));
        angles.end2 = static_cast<float>(std::fabs(lineAngle(o.corner3, o.corner4)));
    }
    for (float* a : {&angles.end1, &angles.end2}) {
        if (near(*a, 135.0)) *a = 45.0f;
        if (near(*a, 180.0) || near(*a, 0.0)) *a = 90.0f;
    }
    return angles;
}

double GeometryHelper::sideLength(const CanvasQuad& r, int32_t side) const {
    // Sides 1 and 2 are the left and right heights, and sides 3 and 4 the top and bottom widths,
    // all in millimetres. Any other side gives 0.
    switch (side) {
        case 1:
            return toMillimetres(r.corner2.y - r.corner1.y);
        case 2:
            return toMillimetres(r.corner4.y - r.corner3.y);
        case 3:
            return toMillimetres(r.corner3.x - r.corner1.x);
        case 4:
            return toMillimetres(r.corner4.x - r.corner2.x);
        default:
            return 0.0;
    }
}

double GeometryHelper::toCanvas(double value, int32_t unscaled) const {
    // Example: at zoom 3.5, 70 becomes 35, or 245 with unscaled 1. At zoom 7 the default form
    // leaves the value unchanged.
    const double scaled = value * designState.designZoom;
    return unscaled == 1 ? scaled : scaled / 7.0;
}

// This is the inverse of the default toCanvas: canvas units are divided by the zoom and multiplied
// by 7.
double GeometryHelper::toMillimetres(double value) const { return value / designState.designZoom * 7.0; }

int32_t GeometryHelper::orientationOf(const CanvasQuad& outline, int32_t width) const {
    // A zoomed outline measures a few 1e-13 mm off its whole width; within the system tolerance
    // a value just below a whole number counts as that number.
    const double extent = toMillimetres(outline.corner3.x - outline.corner1.x);
    // The width across x, in whole millimetres, is compared with the profile width, and a match
    // means vertical. Example: 69.99999999 floors to 69 but is near 70, so it counts as 70.
    double whole = std::floor(extent);
    if (near(extent, whole + 1.0)) whole += 1.0;
    return whole == static_cast<double>(width) ? kVertical : kHorizontal;
}

double GeometryHelper::lineAngle(const CanvasPoint& from, const CanvasPoint& to) const {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    // The result lies in degrees from -180 to 180 and is negative when dy is below 0. Example:
    // (0,0) to (0,-70) gives arcCos(0), 90, returned as -90.
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0)) return 0.0;  // two equal points have no direction
    const double a = arcCos(dx / length);
    // 180 / (kPi / a) is a * 180 / kPi, written so that a zero angle never divides.
    const double degrees = a == 0.0 ? 0.0 : 180.0 / (kPi / a);
    if (below(dy, 0.0)) return -degrees;
    if (isUnset(dy) && below(dx, 0.0)) return 180.0;
    return degrees;
}

double GeometryHelper::arcCos(double x) const {
    const double root = std::sqrt(1.0 - x * x);
    // At x = 1 or x = -1 the root is 0 and the identity below would divide by zero, so 0 or pi is
    // returned directly.
    if (root == 0.0) return x > 0.0 ? 0.0 : 4.0 * std::atan(1.0);
    return std::atan(-x / root) + 2.0 * std::atan(1.0);
}

CanvasPoint GeometryHelper::translatePoint(const CanvasPoint& point, const CanvasPoint& from,
                                           const CanvasPoint& to) const {
    // The point moves by to minus from. Example: from (0,0), to (5,-2) moves (10,10) to (15,8).
    const CanvasPoint d = pointDifference(from, to);
    return {point.x + d.x, point.y + d.y};
}

CanvasPoint GeometryHelper::pointDifference(const CanvasPoint& a, const CanvasPoint& b) const {
    return {b.x - a.x, b.y - a.y};
}

CanvasPoint GeometryHelper::scalePoint(const CanvasPoint& point, const CanvasPoint& centre,
                                       double factor) const {
    return {(point.x - centre.x) * factor + centre.x, (point.y - centre.y) * factor + centre.y};
}

int32_t GeometryHelper::pickTopElement(const CanvasPoint& p) const {
    const auto& elements = designState.designElements;
    const int32_t x = truncateToInt32(p.x);
    const int32_t y = truncateToInt32(p.y);
    // Elements are searched from the last to the first, so a later element wins where polygons
    // overlap. The result is 1-based, or 0 when no polygon holds the point.
    for (size_t i = elements.size(); i > 0; --i) {
        if (pointInPolygon(elements[i - 1].screenPolygon, x, y)) return static_cast<int32_t>(i);
    }
    return 0;
}

// Even-odd test: each edge crossing the point's row strictly to the right of x flips the result.
// The 64-bit differences keep int32 coordinates from overflowing.
bool GeometryHelper::pointInPolygon(std::span<const int32_t> polygon, int32_t x, int32_t y) const {
    const size_t n = polygon.size() / 2;
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = i == 0 ? n - 1 : i - 1;
        const int32_t xi = polygon[2 * i], yi = polygon[2 * i + 1];
        const int32_t xj = polygon[2 * j], yj = polygon[2 * j + 1];
        if ((y < yj) == (y < yi)) continue;  // the edge does not cross the point's row (so yj != yi)
        const double edgeX = static_cast<double>(static_cast<int64_t>(xj) - xi) *
                                 static_cast<double>(static_cast<int64_t>(y) - yi) /
                                 static_cast<double>(static_cast<int64_t>(yj) - yi) +
                             xi;
        if (below(x, edgeX)) inside = !inside;
    }
    return inside;
}

void GeometryHelper::linkEndJoints() const {
    auto& elements = designState.designElements;
    // Only sash, pane and frame elements get neighbours, and each is paired only with elements of
    // the other orientation. A later match overwrites an earlier one, and an end with no match
    // keeps whatever neighbour it had.
    for (DesignElement& i : elements) {
        const bool sash = isSashOrPaneKind(i.kind);
        const bool frame = isFrameKind(i.kind);
        if (!sash && !frame) continue;
        for (size_t n = 0; n < elements.size(); ++n) {
            const DesignElement& j = elements[n];
            if (&j == &i || j.orientation == i.orientation) continue;
            // A sash or pane pairs only with sashes or panes of the same frameKey. A frame pairs
            // only with frames, or with elements whose throughLength is 1, in the same unit.
            if (sash && !(isSashOrPaneKind(j.kind) && j.frameKey == i.frameKey)) continue;
            if (frame &&
                !((isFrameKind(j.kind) || j.links.throughLength == 1) && j.unitNumber == i.unitNumber)) {
                continue;
            }
            const int32_t number = static_cast<int32_t>(n + 1);
            const CanvasPoint i1 = lineEnd(i, 1), i2 = lineEnd(i, 2);
            const CanvasPoint j1 = lineEnd(j, 1), j2 = lineEnd(j, 2);
            if (samePoint(i1, j1)) i.endJoints.end1.neighbour = number;
            if (samePoint(i1, j2)) i.endJoints.end1.neighbour = number;
            if (samePoint(i2, j1)) i.endJoints.end2.neighbour = number;
            if (samePoint(i2, j2)) i.endJoints.end2.neighbour = number;
        }
    }
}

CanvasSegment GeometryHelper::newBarCorners(const Span& span, const CanvasPoint& p,
                                            int32_t orientation) const {
    // The span ends are turned into profile edges by crossingEdge, and the bar is given half the
    // drawn profile width on either side of p across its length.
    const double half = toCanvas(designState.drawnProfileWidth / 2.0);
    const double from = crossingEdge(span.end1, 1);
    const double to = crossingEdge(span.end2, 2);
    if (orientation == kHorizontal) return segment(from, p.y - half, to, p.y + half);
    return segment(p.x - half, from, p.x + half, to);
}

CanvasSegment GeometryHelper::newBarCentreLine(const Span& span, const CanvasPoint& p,
                                               int32_t orientation) const {
    const double from = crossingEdge(span.end1, 1);
    const double to = crossingEdge(span.end2, 2);
    if (orientation == kHorizontal) return segment(from, p.y, to, p.y);
    return segment(p.x, from, p.x, to);
}

CanvasQuad GeometryHelper::rectFromCorners(const CanvasSegment& d) const {
    // The quad keeps the layout used throughout: corner1 top-left, corner2 bottom-left, corner3
    // top-right and corner4 bottom-right, when p1 holds the smaller coordinates.
    return {{d.p1.x, d.p1.y}, {d.p1.x, d.p2.y}, {d.p2.x, d.p1.y}, {d.p2.x, d.p2.y}};
}

bool GeometryHelper::pointInRect(const CanvasQuad& r, const CanvasPoint& p) const {
    // The test includes the edges, within the tolerance.
    return atMost(r.corner1.x, p.x) && atMost(p.x, r.corner3.x) && atMost(r.corner1.y, p.y) &&
           atMost(p.y, r.corner2.y);
}

Span GeometryHelper::findSpan(const CanvasPoint& p, int32_t orientation) const {
    const auto& elements = designState.designElements;
    if (elements.empty()) return Span();
    std::vector<EndJoint> alongX, alongY;
    EndJoint work;
    for (size_t n = 0; n < elements.size(); ++n) {
        const DesignElement& e = elements[n];
        work.neighbour = static_cast<int32_t>(n + 1);
        work.neighbourKind = e.kind;
        work.neighbourUnit = e.unitNumber;
        // A frame counts only when its rectangle holds p, but every bar counts. An element whose
        // centre line strictly spans p's y is a crossing along x, and one that spans p's x is a
        // crossing along y.
        if ((isFrameKind(e.kind) && pointInRect(e.rect, p)) || isBarKind(e.kind)) {
            if (below(e.centreLine.p1.y, p.y) && below(p.y, e.centreLine.p2.y)) {
                work.position = e.centreLine.p1.x;
                alongX.push_back(work);
            }
            if (below(e.centreLine.p1.x, p.x) && below(p.x, e.centreLine.p2.x)) {
                work.position = e.centreLine.p1.y;
                alongY.push_back(work);
            }
        }
    }
    std::vector<EndJoint>& list = orientation == kHorizontal ? alongX : alongY;
    const double c = orientation == kHorizontal ? p.x : p.y;
    // A point on a crossing's centre line is not between two crossings.
    for (const EndJoint& j : list) {
        // A point on a crossing's centre line lies between no two crossings.
        if (near(j.position, c)) return Span();
    }
    // p's own coordinate is added and sorted in, so the entries just before and after it are the
    // nearest crossings on each side.
    work.position = c;
    list.push_back(work);
    sortCrossings(list);
    // If p's coordinate sorts first or last, there is no crossing on one side, and the span is
    // empty.
    if (isOuterCrossing(list, p, orientation)) return Span();
    size_t k = 1;
    while (k + 1 < list.size() && !near(list[k].position, c)) ++k;
    // A coordinate that is not a finite number (a corrupt record) equals no entry, not even its own.
    if (k + 1 >= list.size() || !near(list[k].position, c)) return Span();
    const EndJoint& end1 = list[k - 1];
    const EndJoint& end2 = list[k + 1];
    // Crossings from different window units do not bound one cell.
    if (end1.neighbourUnit != end2.neighbourUnit) return Span();
    return Span{end1, end2};
}

CanvasSegment GeometryHelper::rectSide(const CanvasQuad& r, int32_t side) const {
    // Side 1 is the left side, 2 the right, 3 the top and 4 the bottom. Any other side gives an
    // empty segment.
    switch (side) {
        case 1:
            return {r.corner1, r.corner2};
        case 2:
            return {r.corner3, r.corner4};
        case 3:
            return {r.corner1, r.corner3};
        case 4:
            return {r.corner2, r.corner4};
        default:
            return CanvasSegment();
    }
}

void GeometryHelper::sortCrossings(std::vector<EndJoint>& list) const {
    // A bubble sort that stops after a pass without swaps. Positions equal within the tolerance
    // are never swapped, so they keep their order.
    for (size_t n = list.size(); n > 1; --n) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < n; ++i) {
            if (above(list[i].position, list[i + 1].position)) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

bool GeometryHelper::isOuterCrossing(const std::vector<EndJoint>& list, const CanvasPoint& p,
                                     int32_t orientation) const {
    // An empty list counts as outer, so findSpan returns no span for it.
    if (list.empty()) return true;
    const double c = orientation == kHorizontal ? p.x : p.y;
    return near(c, list.front().position) || near(c, list.back().position);
}

bool GeometryHelper::spanIsOpen(const Span& span) const {
    // A span is open when either end position is unset.
    return isUnset(span.end1.position) || isUnset(span.end2.position);
}

CanvasSegment GeometryHelper::spanLine(const Span& span, const CanvasPoint& p, int32_t orientation) const {
    if (orientation == kHorizontal) return segment(span.end1.position, p.y, span.end2.position, p.y);
    return segment(p.x, span.end1.position, p.x, span.end2.position);
}

CanvasQuad GeometryHelper::cellRectAt(const CanvasPoint& p, CanvasQuad* rect,
                                      CellCrossings* crossings) const {
    const Span h = findSpan(p, kHorizontal);
    const Span v = findSpan(p, kVertical);
    if (crossings != nullptr) *crossings = CellCrossings{h, v};
    if (spanIsOpen(h) || spanIsOpen(v)) return CanvasQuad();
    const double left = crossingEdge(h.end1, 1), right = crossingEdge(h.end2, 2);
    const double top = crossingEdge(v.end1, 1), bottom = crossingEdge(v.end2, 2);
    if (rect != nullptr) {
        *rect = rectFromCorners(segment(h.end1.position, v.end1.position, h.end2.position, v.end2.position));
    }
    return rectFromCorners(segment(left, top, right, bottom));
}

// Side 1 is the low end, so its edge moves toward larger coordinates, and side 2 toward smaller
// ones. Kind below 2 moves a full profile width, below 2.8 a half, and near 2.9 a half the other
// way; any other kind stays on the centre line. Example at zoom 7, width 70: kind 1 at 100, side
// 1, gives 170.
double GeometryHelper::crossingEdge(const EndJoint& j, int32_t side) const {
    const double half = toCanvas(designState.drawnProfileWidth / 2.0);
    const double full = toCanvas(designState.drawnProfileWidth);
    const double k = j.neighbourKind;
    const bool before = side == 1;
    if (below(k, 2.0)) return before ? j.position + full : j.position - full;
    if (below(k, 2.8)) return before ? j.position + half : j.position - half;
    if (below(k, 2.9)) return j.position;
    if (near(k, 2.9)) return before ? j.position - half : j.position + half;
    return j.position;
}

bool GeometryHelper::isRectUnset(const CanvasQuad& r) const {
    // Any single unset coordinate makes the whole rectangle unset.
    for (const CanvasPoint* c : {&r.corner1, &r.corner2, &r.corner3, &r.corner4}) {
        if (isUnset(c->x) || isUnset(c->y)) return true;
    }
    return false;
}

bool GeometryHelper::sashAlreadyThere(const CanvasQuad& r) const {
    for (const DesignElement& e : designState.designElements) {
        // Only sash and pane rectangles are compared, corner by corner within the tolerance.
        if (isSashOrPaneKind(e.kind) && rectsEqual(e.rect, r)) return true;
    }
    return false;
}

bool GeometryHelper::rectsEqual(const CanvasQuad& a, const CanvasQuad& b) const {
    auto same = [](const CanvasPoint& p, const CanvasPoint& q) { return near(p.x, q.x) && near(p.y, q.y); };
    return same(a.corner1, b.corner1) && same(a.corner2, b.corner2) && same(a.corner3, b.corner3) &&
           same(a.corner4, b.corner4);
}

bool GeometryHelper::barAlreadyThere(const CanvasSegment& s) const {
    for (const DesignElement& e : designState.designElements) {
        if (segmentMatchesElement(s, e)) return true;
    }
    return false;
}

bool GeometryHelper::segmentMatchesElement(const CanvasSegment& s, const DesignElement& e) const {
    // A segment matches an element with the same centre line ends. For a sash or pane, it also
    // matches when it lies inside the element's rectangle.
    if (samePoint(s.p1, e.centreLine.p1) && samePoint(s.p2, e.centreLine.p2)) return true;
    if (!isSashOrPaneKind(e.kind)) return false;
    return atLeast(s.p1.x, e.rect.corner1.x) && atMost(s.p2.x, e.rect.corner3.x) &&
           atLeast(s.p1.y, e.rect.corner1.y) && atMost(s.p2.y, e.rect.corner4.y);
}

CanvasPoint GeometryHelper::frameCornerAt(const CanvasPoint& p) const {
    for (const DesignElement& e : designState.designElements) {
        if (!isFrameKind(e.kind)) continue;
        for (const CanvasPoint* c : {&e.rect.corner1, &e.rect.corner2, &e.rect.corner3, &e.rect.corner4}) {
            // The first frame corner within 15 canvas units on both axes is returned; with none, a
            // default point is returned.
            if (pointNear(p, *c, 15)) return *c;
        }
    }
    return CanvasPoint();
}

bool GeometryHelper::pointNear(const CanvasPoint& p, const CanvasPoint& q, int32_t distance) const {
    const double d = distance;
    // The test is an open square of half-side distance around q, so a point exactly distance away
    // does not count.
    return above(p.x, q.x - d) && below(p.x, q.x + d) && above(p.y, q.y - d) && below(p.y, q.y + d);
}

void GeometryHelper::numberWindowUnits() const {
    auto& elements = designState.designElements;
    // Deduplicated copies give one unit number per distinct frame rectangle. Units are numbered
    // from 1 in element order, and a later frame containing an element overwrites its earlier
    // number.
    std::vector<DesignElement> frames = elements;
    removeDuplicateRects(frames);
    int32_t unit = 0;
    for (const DesignElement& f : frames) {
        if (!isFrameKind(f.kind)) continue;
        ++unit;
        const CanvasPoint& lo = f.rect.corner1;
        const CanvasPoint& hi = f.rect.corner4;
        // Frames with an equal rectangle, sashes and panes whose rectangle lies inside, and bars
        // whose centre line lies inside, all take the unit.
        for (DesignElement& x : elements) {
            if (isFrameKind(x.kind)) {
                if (rectsEqual(x.rect, f.rect)) x.unitNumber = unit;
            } else if (isSashOrPaneKind(x.kind)) {
                if (atLeast(x.rect.corner1.x, lo.x) && atLeast(x.rect.corner1.y, lo.y) &&
                    atMost(x.rect.corner4.x, hi.x) && atMost(x.rect.corner4.y, hi.y)) {
                    x.unitNumber = unit;
                }
            } else if (isBarKind(x.kind)) {
                if (atLeast(x.centreLine.p1.x, lo.x) && atLeast(x.centreLine.p1.y, lo.y) &&
                    atMost(x.centreLine.p2.x, hi.x) && atMost(x.centreLine.p2.y, hi.y)) {
                    x.unitNumber = unit;
                }
            }
        }
    }
}

void GeometryHelper::removeDuplicateRects(std::vector<DesignElement>& list) const {
    for (size_t i = 0; i < list.size(); ++i) {
        // Later entries equal in kind and rectangle to an earlier one are removed, so the first
        // stays. The backward inner loop keeps indexes valid after an erase.
        for (size_t j = list.size() - 1; j > i; --j) {
            if (list[j].kind == list[i].kind && rectsEqual(list[j].rect, list[i].rect)) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }
}

SymbolSegments GeometryHelper::openingSymbol(const CanvasQuad& r, int32_t direction, int32_t tilt) const {
    const CanvasPoint& c1 = r.corner1;
    const CanvasPoint& c2 = r.corner2;
    const CanvasPoint& c3 = r.corner3;
    const CanvasPoint& c4 = r.corner4;
    // ml, mr, mt and mb are the midpoints of the left, right, top and bottom sides.
    const CanvasPoint ml{c1.x, c1.y + (c2.y - c1.y) / 2};
    const CanvasPoint mr{c3.x, c3.y + (c4.y - c3.y) / 2};
    const CanvasPoint mt{c1.x + (c3.x - c1.x) / 2, c3.y};
    const CanvasPoint mb{c2.x + (c4.x - c2.x) / 2, c4.y};
    SymbolSegments s;
    // Directions 1 to 4 draw two lines meeting at the middle of the left, right, top or bottom
    // side. Tilt adds a bottom apex to directions 1 and 2 only. Direction 0 draws three parallel
    // diagonals round the centre, and any other direction leaves the symbol empty.
    switch (direction) {
        case 1:
        case 2:
            if (direction == 1) {
                s.segment1 = {c3, ml};
                s.segment2 = {ml, c4};
            } else {
                s.segment1 = {c1, mr};
                s.segment2 = {mr, c2};
            }
            if (tilt == 1) {
                s.segment4 = {c1, mb};
                s.segment5 = {mb, c3};
            }
            break;
        case 3:
            s.segment1 = {c2, mt};
            s.segment2 = {mt, c4};
            break;
        case 4:
            s.segment1 = {c1, mb};
            s.segment2 = {mb, c3};
            break;
        case 0: {
            const CanvasPoint c = rectCentre(r);
            const double size = symbolSize(r);
            const double g10 = toCanvas(10), g50 = toCanvas(50);
            s.segment1 = segment(c.x - size, c.y + size, c.x + size, c.y - size);
            s.segment2 = segment(c.x - size - g10, c.y + size - g50, c.x + size - g50, c.y - size - g10);
            s.segment3 = segment(c.x - size + g50, c.y + size + g10, c.x + size + g10, c.y - size + g50);
            break;
        }
        default:
            break;
    }
    return s;
}

int32_t GeometryHelper::symbolSize(const CanvasQuad& r) const {
    const double width = r.corner3.x - r.corner1.x;
    const double height = r.corner2.y - r.corner1.y;
    // The size is the smaller side less 40 mm, capped at 50 mm, in canvas units. Example at zoom
    // 7: a 300 by 200 cell gives 160, capped to 50. A cell under 40 mm gives a negative size.
    const double m = atMost(width, height) ? width : height;
    int32_t size = truncateToInt32(m - toCanvas(40));
    const double g50 = toCanvas(50);
    if (above(size, g50)) size = truncateToInt32(g50);
    return size;
}

CanvasPoint GeometryHelper::rectCentre(const CanvasQuad& r) const {
    // The centre is taken from corner1 and corner3 across and from corner3 and corner4 down.
    return {r.corner1.x + (r.corner3.x - r.corner1.x) / 2, r.corner3.y + (r.corner4.y - r.corner3.y) / 2};
}

// Both coordinates must be unset.
bool GeometryHelper::isPointUnset(const CanvasPoint& p) const { return isUnset(p.x) && isUnset(p.y); }

void GeometryHelper::showBarProperties(platform::Grid& grid, int32_t elementNumber, int32_t clear) const {
    const int32_t rows = grid.rowCount();
    // Row 1 is deleted repeatedly because each deletion moves the next row up. Row 0 stays for the
    // header.
    for (int32_t i = 1; i < rows; ++i) grid.deleteRow(1);
    // The header row is a real row of the grid.
    if (grid.rowCount() == 0) grid.appendRow();
    grid.setCellText(0, 0, "名称");
    grid.setCellText(0, 1, "数据");
    // A nonzero clear leaves only the header.
    if (clear != 0) return;
    const DesignElement* element = elementAt(elementNumber);
    if (element == nullptr) return;
    const ProfilePiece& p = element->profile;
    const std::pair<const char*, std::string> properties[] = {
        {"材料名称", p.name},
        {"材料代号", p.code},
        {"材料长度", common::doubleToText(p.cutLength)},
        {"截面A", common::doubleToText(p.sectionA)},
        {"截面B", common::doubleToText(p.sectionB)},
        {"端头1角度", common::floatToText(p.endAngles.end1)},
        {"端头2角度", common::floatToText(p.endAngles.end2)},
        {"表面处理", p.surface},
    };
    for (const auto& [name, value] : properties) {
        grid.appendRow();
        const int32_t row = grid.rowCount() - 1;
        grid.setCellText(row, 0, name);
        grid.setCellText(row, 1, value);
        grid.setRangeColour(row, 0, row, 0, 16711680);  // blue
    }
}

// The first frame whose rectangle strictly holds p decides the result; later frames are not
// consulted.
bool GeometryHelper::frameKindIsOneOf(const CanvasPoint& p, ElementKind a, ElementKind b) const {
    for (const DesignElement& e : designState.designElements) {
        if (!isFrameKind(e.kind)) continue;
        const CanvasQuad& r = e.rect;
        if (below(r.corner1.x, p.x) && below(p.x, r.corner4.x) && below(r.corner1.y, p.y) &&
            below(p.y, r.corner4.y)) {
            return e.kind == a || e.kind == b;
        }
    }
    return false;
}

bool GeometryHelper::cellBoundedBy(const CellCrossings& c, ElementKind a, ElementKind b) const {
    // The cell is bounded by a or b if any of its four crossings has that kind.
    for (const EndJoint* j : {&c.horizontal.end1, &c.horizontal.end2, &c.vertical.end2, &c.vertical.end1}) {
        if (j->neighbourKind == a || j->neighbourKind == b) return true;
    }
    return false;
}

}  // namespace lumvex
