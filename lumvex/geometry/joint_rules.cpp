// JointRules: the joint operations on the bars of a design.
#include "lumvex/geometry/joint_rules.h"

#include <array>
#include <cmath>
#include <vector>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/model/tolerance.h"

namespace lumvex {

namespace {

bool samePoint(const CanvasPoint& a, const CanvasPoint& b) { return near(a.x, b.x) && near(a.y, b.y); }

// Whether the corner of frame `frameKey` that a new end copies is mitred: the end-1 or end-2 angle of
// the chosen side. A frame without that side gives a square end.
bool cornerIsMitred(const JointRules& rules, int32_t frameKey, int32_t pair, int32_t which, int32_t end) {
    const DesignElement* side = elementAt(rules.frameSide(frameKey, pair, which));
    if (side == nullptr) return false;
    const float angle = end == 1 ? side->profile.endAngles.end1 : side->profile.endAngles.end2;
    return near(angle, 45.0);
}

// End angles, drawn length along the orientation and screen polygon of a piece that has been cut.
void finishPiece(const GeometryHelper& geometry, DesignElement& piece, int32_t orientation) {
    piece.profile.endAngles = geometry.endAnglesOf(piece.outline, piece.drawnWidth);
    const CanvasSegment& s = piece.centreLine;
    piece.profile.drawnLength =
        geometry.toMillimetres(orientation == kHorizontal ? s.p2.x - s.p1.x : s.p2.y - s.p1.y);
    geometry.toScreenPolygon(piece.outline, piece.screenPolygon);
}

}  // namespace

int32_t JointRules::splitBar(int32_t frameBar, int32_t atBar, int32_t o, double jointWidth, int32_t end,
                             int32_t frameKey) const {
    const DesignElement* bar = elementAt(atBar);
    if (bar == nullptr || elementAt(frameBar) == nullptr) return 0;
    const GeometryHelper geometry;
    const double w = geometry.toCanvas(jointWidth);
    const double e = geometry.toCanvas(designState.drawnProfileWidth);
    const bool horizontal = o == kHorizontal;
    const bool nearMitred = cornerIsMitred(*this, frameKey, horizontal ? 1 : 2, 1, end);
    const bool farMitred = cornerIsMitred(*this, frameKey, horizontal ? 1 : 2, 2, end);

    DesignElement farPiece = *elementAt(frameBar);
    DesignElement& nearPiece = *elementAt(frameBar);
    CanvasQuad& a = nearPiece.outline;
    CanvasQuad& b = farPiece.outline;
    if (horizontal) {
        const double x = bar->centreLine.p1.x;
        nearPiece.centreLine.p2.x = x - w;
        a.corner3.x = !nearMitred ? x - w - e : end == 1 ? x - w : x - w - e;
        a.corner4.x = !nearMitred ? x - w - e : end == 1 ? x - w - e : x - w;
        farPiece.centreLine.p1.x = x + w;
        b.corner1.x = !farMitred ? x + w + e : end == 1 ? x + w : x + w + e;
        b.corner2.x = !farMitred ? x + w + e : end == 1 ? x + w + e : x + w;
    } else {
        const double y = bar->centreLine.p1.y;
        nearPiece.centreLine.p2.y = y - w;
        a.corner2.y = !nearMitred ? y - w : end == 1 ? y - w : y - w - e;
        a.corner4.y = !nearMitred ? y - w : end == 1 ? y - w - e : y - w;
        farPiece.centreLine.p1.y = y + w;
        b.corner1.y = !farMitred ? y + w : end == 1 ? y + w : y + w + e;
        b.corner3.y = !farMitred ? y + w : end == 1 ? y + w + e : y + w;
    }
    finishPiece(geometry, nearPiece, horizontal ? kHorizontal : kVertical);
    finishPiece(geometry, farPiece, horizontal ? kHorizontal : kVertical);
    auto& elements = designState.designElements;
    farPiece.number = static_cast<int32_t>(elements.size()) + 1;
    elements.push_back(farPiece);
    return farPiece.number;
}

void JointRules::refreshBarGeometry() const {
    const GeometryHelper geometry;
    for (DesignElement& e : designState.designElements) {
        e.profile.endAngles = geometry.endAnglesOf(e.outline, e.drawnWidth);
        const CanvasSegment& s = e.centreLine;
        e.profile.drawnLength =
            geometry.toMillimetres(e.orientation == kHorizontal ? s.p2.x - s.p1.x : s.p2.y - s.p1.y);
    }
}

void JointRules::barsBetween(DesignElement& a, DesignElement& c, int32_t o, int32_t& keyCounter,
                             int32_t newKey, const CanvasQuad& rect) const {
    auto& elements = designState.designElements;
    const bool across = o == kHorizontal;  // a and c vertical, the frame bars between them horizontal
    const int32_t wanted = across ? kHorizontal : kVertical;
    // Take the values of a and c first: either may be one of the elements changed below.
    const CanvasSegment aLine = a.centreLine;
    const double cStart = across ? c.centreLine.p1.x : c.centreLine.p1.y;
    std::vector<size_t> found;
    for (size_t n = 0; n < elements.size(); ++n) {
        const DesignElement& e = elements[n];
        if (!isFrameKind(e.kind) || e.orientation != wanted) continue;
        const CanvasQuad& q = e.outline;
        if (across) {
            auto edgeBetween = [&](const CanvasPoint& from, const CanvasPoint& to) {
                return above(from.x, aLine.p1.x) && below(to.x, cStart) && below(aLine.p1.y, from.y) &&
                       below(from.y, aLine.p2.y);
            };
            if (edgeBetween(q.corner2, q.corner4)) found.push_back(n);
            if (edgeBetween(q.corner1, q.corner3)) found.push_back(n);
        } else {
            auto edgeBetween = [&](const CanvasPoint& from, const CanvasPoint& to) {
                return above(from.y, aLine.p1.y) && below(to.y, cStart) && below(aLine.p1.x, from.x) &&
                       below(from.x, aLine.p2.x);
            };
            if (edgeBetween(q.corner3, q.corner4)) found.push_back(n);
            if (edgeBetween(q.corner1, q.corner2)) found.push_back(n);
        }
    }
    if (newKey != 0) {
        ++keyCounter;
        a.frameKey = keyCounter;
        c.frameKey = keyCounter;
    }
    a.rect = rect;
    c.rect = rect;
    for (size_t n : found) {
        if (newKey != 0) elements[n].frameKey = keyCounter;
        elements[n].rect = rect;
    }
}

void JointRules::shiftSegment(CanvasSegment& s, int32_t axis, int32_t direction, double d) const {
    const double by = direction == 1 ? -d : d;
    for (CanvasPoint* p : {&s.p1, &s.p2}) (axis == 1 ? p->x : p->y) += by;
}

void JointRules::shiftOutline(CanvasQuad& q, int32_t axis, int32_t direction, double d) const {
    const double by = direction == 1 ? -d : d;
    for (CanvasPoint* p : {&q.corner1, &q.corner2, &q.corner3, &q.corner4}) (axis == 1 ? p->x : p->y) += by;
}

int32_t JointRules::frameSide(int32_t frameKey, int32_t pair, int32_t which) const {
    const int32_t side = pair == 1 ? (which == 1 ? 1 : 2) : (which == 1 ? 3 : 4);
    const auto& elements = designState.designElements;
    for (size_t n = 0; n < elements.size(); ++n) {
        const DesignElement& e = elements[n];
        if (isFrameKind(e.kind) && e.frameKey == frameKey && e.profile.side == side) {
            return static_cast<int32_t>(n + 1);
        }
    }
    return 0;
}

void JointRules::rebuildGeometry() const {
    const GeometryHelper geometry;
    const SashSymbol sliding;
    auto& elements = designState.designElements;

    // Bars, the last first, so that every bar meets the bars after it as they now lie. A bar whose
    // span no longer closes keeps its geometry.
    for (size_t n = elements.size(); n > 0; --n) {
        DesignElement& bar = elements[n - 1];
        if (!isBarKind(bar.kind) || bar.links.throughLength != 0) continue;
        const CanvasPoint p = centreOfSegment(bar.centreLine);
        const Span span = geometry.findSpan(p, bar.orientation);
        if (geometry.spanIsOpen(span)) continue;
        bar.endJoints = span;
        bar.centreLine = geometry.spanLine(span, p, bar.orientation);
        bar.outline = geometry.rectFromCorners(geometry.newBarCorners(span, p, bar.orientation));
        geometry.toScreenPolygon(bar.outline, bar.screenPolygon);
        bar.profile.drawnLength = geometry.toMillimetres(span.end2.position - span.end1.position);
    }

    geometry.numberWindowUnits();

    // Sashes and panes: four consecutive sides sharing a frame key, refitted to the cell around the
    // centre of their rectangle. Sides that do not form such a group, and groups whose cell no
    // longer closes, are left as they are.
    size_t n = elements.size();
    while (n >= 4) {
        const size_t q = n - 4;  // 0-based position of the group's first side
        auto sideOfGroup = [&](size_t i) {
            return isSashOrPaneKind(elements[i].kind) && elements[i].frameKey == elements[q].frameKey;
        };
        if (!isSashOrPaneKind(elements[n - 1].kind)) {
            --n;
            continue;
        }
        if (!(sideOfGroup(q) && sideOfGroup(q + 1) && sideOfGroup(q + 2) && sideOfGroup(q + 3))) {
            --n;
            continue;
        }
        n = q;
        const DesignElement first = elements[q];
        CanvasQuad rect = first.rect;
        CellCrossings crossings;
        const CanvasQuad cell = geometry.cellRectAt(geometry.rectCentre(first.rect), &rect, &crossings);
        if (geometry.spanIsOpen(crossings.horizontal) || geometry.spanIsOpen(crossings.vertical)) continue;
        std::array<CanvasQuad, 4> outlines;
        geometry.frameOutline(cell.corner1, cell.corner4, first.drawnWidth, first.profile.endAngles.end1,
                              outlines);
        const SymbolSegments symbol =
            kindIs(first.kind, kSlidingSash) || kindIs(first.kind, kSlidingFixedSash)
                ? sliding.slidingSymbol(cell, first.openingDirection)
                : geometry.openingSymbol(cell, first.openingDirection, first.tiltTurn);
        for (int32_t k = 1; k <= 4; ++k) {
            DesignElement& side = elements[q + static_cast<size_t>(k) - 1];
            const CanvasQuad& outline = outlines[static_cast<size_t>(k) - 1];
            side.number = static_cast<int32_t>(q) + k;
            side.profile.side = k;
            side.rect = rect;
            side.outline = outline;
            geometry.toScreenPolygon(outline, side.screenPolygon);
            side.profile.drawnLength = geometry.sideLength(rect, k);
            side.centreLine = geometry.rectSide(rect, k);
            side.orientation = geometry.orientationOf(outline, first.drawnWidth);
            side.sashEndJoints = side.orientation == kHorizontal ? crossings.horizontal : crossings.vertical;
            side.symbol = symbol;
        }
    }

    geometry.linkEndJoints();
}

CanvasPoint JointRules::centreOfSegment(const CanvasSegment& s) const {
    if (above(std::fabs(s.p1.x - s.p2.x), 0.0)) return {s.p1.x + (s.p2.x - s.p1.x) / 2, s.p1.y};
    return {s.p1.x, s.p1.y + (s.p2.y - s.p1.y) / 2};
}

void JointRules::renumberElements() const {
    auto& elements = designState.designElements;
    for (size_t n = 0; n < elements.size(); ++n) elements[n].number = static_cast<int32_t>(n + 1);
}

void JointRules::relinkFrameNeighbours() const {
    auto& elements = designState.designElements;
    for (DesignElement& i : elements) {
        if (i.links.throughLength != 1) continue;
        const CanvasPoint& e1 = i.centreLine.p1;
        const CanvasPoint& e2 = i.centreLine.p2;
        const bool vertical = i.orientation == kVertical;
        for (size_t n = 0; n < elements.size(); ++n) {
            const DesignElement& j = elements[n];
            if (!isFrameKind(j.kind)) continue;
            const int32_t number = static_cast<int32_t>(n + 1);
            const CanvasPoint& s = j.centreLine.p1;
            const CanvasPoint& t = j.centreLine.p2;
            // The bar's cross coordinate from its first point, the frame bar's from its first point.
            const CanvasPoint start1 = e1;
            const CanvasPoint start2 = vertical ? CanvasPoint{e1.x, e2.y} : CanvasPoint{e2.x, e1.y};
            const CanvasPoint jStart = s;
            const CanvasPoint jEnd = vertical ? CanvasPoint{t.x, s.y} : CanvasPoint{s.x, t.y};
            if (samePoint(start1, jStart)) i.links.end1Frames.starting = number;
            if (samePoint(start1, jEnd)) i.links.end1Frames.ending = number;
            if (samePoint(start2, jStart)) i.links.end2Frames.starting = number;
            if (samePoint(start2, jEnd)) i.links.end2Frames.ending = number;
        }
    }
}

}  // namespace lumvex
