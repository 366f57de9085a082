// DesignBuilder: places frames, bars, sashes and panes into the global design as the editor does.
#include "lumvex/geometry/testing/design_builder.h"

#include <utility>
#include <vector>

#include "lumvex/geometry/corner_angles.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/model/tolerance.h"

namespace lumvex {

namespace {

bool spanIsOpen(const Span& s) { return isUnset(s.end1.position) || isUnset(s.end2.position); }

bool samePoint(const CanvasPoint& a, const CanvasPoint& b) { return near(a.x, b.x) && near(a.y, b.y); }

}  // namespace

DesignBuilder& DesignBuilder::setProfile(ElementKind kind, const ProfilePiece& piece,
                                         const std::string& attachedIds, int32_t side) {
    profiles_[{kind, side}] = Profile{piece, attachedIds};
    return *this;
}

DesignBuilder::Profile DesignBuilder::profileFor(ElementKind kind, int32_t side) const {
    Profile p;
    if (auto it = profiles_.find({kind, 0}); it != profiles_.end()) p = it->second;
    if (side != 0) {
        if (auto it = profiles_.find({kind, side}); it != profiles_.end()) p = it->second;
    }
    return p;
}

int32_t DesignBuilder::addFrame(ElementKind kind, CanvasPoint topLeft, CanvasPoint bottomRight, float angle) {
    const GeometryHelper geometry;
    std::array<CanvasQuad, 4> outlines;
    geometry.frameOutline(topLeft, bottomRight, designState.drawnProfileWidth, angle, outlines);
    const CanvasQuad rect = geometry.rectFromCorners({topLeft, bottomRight});
    // Frames take the options their tools set: direction 1, inward 1 for the main frames.
    const int32_t inward = kindIs(kind, kCasementWindowFrame) || kindIs(kind, kSlidingWindowFrame) ||
                                   kindIs(kind, kSlidingDoorFrame)
                               ? 1
                               : 0;
    return addRectangle(kind, rect, outlines, CellCrossings(), SymbolSegments(), 1, inward, 0);
}

int32_t DesignBuilder::addSash(ElementKind kind, CanvasPoint at, int32_t openingDirection, int32_t inward,
                               int32_t tiltTurn, float angle) {
    const GeometryHelper geometry;
    const Span h = findSpan(at, kHorizontal);
    const Span v = findSpan(at, kVertical);
    if (spanIsOpen(h) || spanIsOpen(v)) return 0;
    CanvasQuad cell;
    cell.corner1 = {crossingEdge(h.end1, 1), crossingEdge(v.end1, 1)};
    cell.corner2 = {crossingEdge(h.end1, 1), crossingEdge(v.end2, 2)};
    cell.corner3 = {crossingEdge(h.end2, 2), crossingEdge(v.end1, 1)};
    cell.corner4 = {crossingEdge(h.end2, 2), crossingEdge(v.end2, 2)};
    CanvasQuad rect;
    rect.corner1 = {h.end1.position, v.end1.position};
    rect.corner2 = {h.end1.position, v.end2.position};
    rect.corner3 = {h.end2.position, v.end1.position};
    rect.corner4 = {h.end2.position, v.end2.position};
    if (geometry.isRectUnset(cell) || geometry.isRectUnset(rect)) return 0;

    std::array<CanvasQuad, 4> outlines;
    geometry.frameOutline(cell.corner1, cell.corner4, designState.drawnProfileWidth, angle, outlines);
    SymbolSegments symbol = geometry.openingSymbol(cell, openingDirection, tiltTurn);
    if (kindIs(kind, kSlidingSash) || kindIs(kind, kSlidingFixedSash)) {
        symbol = SashSymbol().slidingSymbol(cell, openingDirection);
    }
    return addRectangle(kind, rect, outlines, CellCrossings{h, v}, symbol, openingDirection, inward,
                        tiltTurn);
}

int32_t DesignBuilder::addPane(ElementKind kind, CanvasPoint at, float angle) {
    return addSash(kind, at, 0, 0, 0, angle);
}

int32_t DesignBuilder::addRectangle(ElementKind kind, const CanvasQuad& rect,
                                    const std::array<CanvasQuad, 4>& outlines, const CellCrossings& crossings,
                                    const SymbolSegments& symbol, int32_t direction, int32_t inward,
                                    int32_t tiltTurn) {
    const GeometryHelper geometry;
    const int32_t width = designState.drawnProfileWidth;
    ++frameKeyCounter_;
    std::array<Profile, 4> sides{profileFor(kind, 1), profileFor(kind, 2), profileFor(kind, 3),
                                 profileFor(kind, 4)};
    if (kindIs(kind, kSlidingSash) && direction == 2) std::swap(sides[0].piece, sides[1].piece);

    auto& elements = designState.designElements;
    const int32_t first = static_cast<int32_t>(elements.size()) + 1;
    for (int32_t i = 1; i <= 4; ++i) {
        const CanvasQuad& outline = outlines[static_cast<size_t>(i - 1)];
        DesignElement e;
        e.number = static_cast<int32_t>(elements.size()) + 1;
        e.kind = kind;
        e.frameKey = frameKeyCounter_;
        e.profile = sides[static_cast<size_t>(i - 1)].piece;
        e.profile.side = i;
        e.profile.reinforced = 0;
        e.profile.drawnLength = geometry.sideLength(rect, i);
        e.profile.cutLength = e.profile.drawnLength;
        e.profile.endAngles = geometry.endAnglesOf(outline, width);
        e.attachedIds = sides[static_cast<size_t>(i - 1)].attachedIds;
        e.orientation = geometry.orientationOf(outline, width);
        e.openingDirection = direction;
        e.inward = inward;
        e.tiltTurn = tiltTurn;
        e.centreLine = geometry.rectSide(rect, i);
        e.symbol = symbol;
        e.sashEndJoints = e.orientation == kHorizontal ? crossings.horizontal : crossings.vertical;
        e.drawnWidth = width;
        e.rect = rect;
        e.outline = outline;
        geometry.toScreenPolygon(outline, e.screenPolygon);
        elements.push_back(e);
    }
    UndoStep step;
    step.appendedCount = 4;
    designState.undoSteps.push_back(step);
    numberWindowUnits();
    linkEndJoints();
    // A casement door frame whose bottom profile differs from its sides gets square bottom corners.
    if (kindIs(kind, kCasementDoorFrame) && sides[0].piece.code != sides[3].piece.code) {
        const int32_t bottom = static_cast<int32_t>(elements.size());
        CornerAngles().setCornerAngle(bottom, 1, 90.0f);
        CornerAngles().setCornerAngle(bottom, 2, 90.0f);
    }
    return first;
}

int32_t DesignBuilder::addBar(ElementKind kind, int32_t orientation, CanvasPoint at) {
    const GeometryHelper geometry;
    const Span span = findSpan(at, orientation);
    if (spanIsOpen(span)) return 0;
    const int32_t width = designState.drawnProfileWidth;
    const double half = geometry.toCanvas(width / 2.0);
    const double from = crossingEdge(span.end1, 1);
    const double to = crossingEdge(span.end2, 2);

    DesignElement e;
    e.number = static_cast<int32_t>(designState.designElements.size()) + 1;
    e.kind = kind;
    e.orientation = orientation;
    e.drawnWidth = width;
    e.endJoints = span;
    CanvasSegment corners;
    if (orientation == kHorizontal) {
        e.centreLine = {{span.end1.position, at.y}, {span.end2.position, at.y}};
        e.innerLine = {{from, at.y}, {to, at.y}};
        corners = {{from, at.y - half}, {to, at.y + half}};
    } else {
        e.centreLine = {{at.x, span.end1.position}, {at.x, span.end2.position}};
        e.innerLine = {{at.x, from}, {at.x, to}};
        corners = {{at.x - half, from}, {at.x + half, to}};
    }
    const Profile p = profileFor(kind, 0);
    e.profile = p.piece;
    e.profile.side = 0;
    e.attachedIds = p.attachedIds;
    e.profile.drawnLength = geometry.toMillimetres(span.end2.position - span.end1.position);
    e.profile.cutLength = e.profile.drawnLength;
    e.outline = geometry.rectFromCorners(corners);
    geometry.toScreenPolygon(e.outline, e.screenPolygon);
    e.profile.endAngles = geometry.endAnglesOf(e.outline, width);

    // A bar with a fixed upper or lower rail turns that side of its outer frame into a fixed side frame bar.
    const bool upper = kindIs(kind, kBarWithFixedUpperRail);
    if (upper || kindIs(kind, kBarWithFixedLowerRail)) {
        const int32_t side = upper ? 3 : 4;
        for (DesignElement& f : designState.designElements) {
            const CanvasQuad& r = f.rect;
            if (isFrameKind(f.kind) && f.profile.side == side && below(r.corner1.x, at.x) &&
                below(at.x, r.corner4.x) && below(r.corner1.y, at.y) && below(at.y, r.corner4.y)) {
                const Profile fixed = profileFor(kFixedSideFrameBar, 0);
                const double length = f.profile.drawnLength;
                f.profile = fixed.piece;
                f.profile.endAngles = {90.0f, 90.0f};
                f.profile.drawnLength = length;
                f.profile.cutLength = length;
                f.profile.side = side;
                f.kind = kFixedSideFrameBar;
                f.attachedIds = fixed.attachedIds;
                break;
            }
        }
    }

    UndoStep step;
    step.appendedCount = 1;
    designState.undoSteps.push_back(step);
    designState.designElements.push_back(e);
    numberWindowUnits();
    return e.number;
}

Span DesignBuilder::findSpan(const CanvasPoint& p, int32_t orientation) const {
    const GeometryHelper geometry;
    if (designState.designElements.empty()) return Span();
    std::vector<EndJoint> alongX, alongY;
    EndJoint work;
    for (const DesignElement& e : designState.designElements) {
        work.neighbour = e.number;
        work.neighbourKind = e.kind;
        work.neighbourUnit = e.unitNumber;
        if ((isFrameKind(e.kind) && geometry.pointInRect(e.rect, p)) || isBarKind(e.kind)) {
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
    work.position = c;
    list.push_back(work);
    // Stable by position: the probe stays behind a crossing at its own coordinate.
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
    if (near(c, list.front().position) || near(c, list.back().position)) return Span();
    size_t k = 1;
    while (!near(list[k].position, c)) ++k;
    const EndJoint& end1 = list[k - 1];
    const EndJoint& end2 = list[k + 1];
    if (end1.neighbourUnit != end2.neighbourUnit) return Span();
    return Span{end1, end2};
}

double DesignBuilder::crossingEdge(const EndJoint& j, int32_t side) const {
    const GeometryHelper geometry;
    const double half = geometry.toCanvas(designState.drawnProfileWidth / 2.0);
    const double full = geometry.toCanvas(designState.drawnProfileWidth);
    const double k = j.neighbourKind;
    if (below(k, 2.0)) return side == 1 ? j.position + full : j.position - full;
    if (below(k, 2.8)) return side == 1 ? j.position + half : j.position - half;
    if (below(k, 2.9)) return j.position;
    if (near(k, 2.9)) return side == 1 ? j.position - half : j.position + half;
    return j.position;
}

void DesignBuilder::numberWindowUnits() const {
    const GeometryHelper geometry;
    auto& elements = designState.designElements;
    std::vector<DesignElement> frames = elements;
    for (size_t i = 0; i < frames.size(); ++i) {
        for (size_t j = frames.size() - 1; j > i; --j) {
            if (frames[j].kind == frames[i].kind && geometry.rectsEqual(frames[j].rect, frames[i].rect)) {
                frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }
    int32_t unit = 0;
    for (const DesignElement& f : frames) {
        if (!isFrameKind(f.kind)) continue;
        ++unit;
        const CanvasPoint& lo = f.rect.corner1;
        const CanvasPoint& hi = f.rect.corner4;
        for (DesignElement& x : elements) {
            if (isFrameKind(x.kind) && geometry.rectsEqual(x.rect, f.rect)) {
                x.unitNumber = unit;
            } else if (isSashOrPaneKind(x.kind) && atLeast(x.rect.corner1.x, lo.x) &&
                       atLeast(x.rect.corner1.y, lo.y) && atMost(x.rect.corner4.x, hi.x) &&
                       atMost(x.rect.corner4.y, hi.y)) {
                x.unitNumber = unit;
            } else if (isBarKind(x.kind) && atLeast(x.centreLine.p1.x, lo.x) &&
                       atLeast(x.centreLine.p1.y, lo.y) && atMost(x.centreLine.p2.x, hi.x) &&
                       atMost(x.centreLine.p2.y, hi.y)) {
                x.unitNumber = unit;
            }
        }
    }
}

void DesignBuilder::linkEndJoints() const {
    auto& elements = designState.designElements;
    for (DesignElement& i : elements) {
        const bool sash = isSashOrPaneKind(i.kind);
        const bool frame = isFrameKind(i.kind);
        if (!sash && !frame) continue;
        for (const DesignElement& j : elements) {
            if (j.orientation == i.orientation) continue;
            if (sash && !(isSashOrPaneKind(j.kind) && j.frameKey == i.frameKey)) continue;
            if (frame &&
                !((isFrameKind(j.kind) || j.links.throughLength == 1) && j.unitNumber == i.unitNumber)) {
                continue;
            }
            if (samePoint(i.centreLine.p1, j.centreLine.p1)) i.endJoints.end1.neighbour = j.number;
            if (samePoint(i.centreLine.p1, j.centreLine.p2)) i.endJoints.end1.neighbour = j.number;
            if (samePoint(i.centreLine.p2, j.centreLine.p1)) i.endJoints.end2.neighbour = j.number;
            if (samePoint(i.centreLine.p2, j.centreLine.p2)) i.endJoints.end2.neighbour = j.number;
        }
    }
}

}  // namespace lumvex
