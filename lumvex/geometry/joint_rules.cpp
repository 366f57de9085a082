// JointRules: the joint operations on the bars of a design.
#include "lumvex/geometry/joint_rules.h"

#include <array>
#include <cmath>
#include <vector>

#include "common/dialogs.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/model/tolerance.h"
#include "lumvex/model/undo_recorder.h"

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

const char* const kMessageTitle = "绘图消息：";

// The message of a joint refused at its position.
void refuseJointPosition(int32_t mode) {
    common::messageBox(mode == 20 ? "你选的转角位置不成立!\r\n(如何设置转角?请参考绘图说明。)"
                                  : "你选的拼接位置不成立!\r\n(如何设置拼接?请参考绘图说明。)",
                       common::kIconWarning | common::kOk, kMessageTitle);
}

void refuseThroughLength() {
    common::messageBox("你选的杆件不能通长!", common::kIconWarning | common::kOk, kMessageTitle);
}

// An end of a bar whose neighbour is an outer-frame bar (kind below 2).
bool endsOnFrame(const EndJoint& joint) { return !atLeast(joint.neighbourKind, 2.0); }

// The element numbered n when it is an outer-frame bar, else nullptr.
const DesignElement* frameBarAt(int32_t n) {
    const DesignElement* e = elementAt(n);
    return e != nullptr && isFrameKind(e->kind) ? e : nullptr;
}

// The five elements a joint or through-length command names in its record: the bar, the frame bars
// at its two ends and the two sides at the ends of its end-1 frame bar (0 where there is none).
std::vector<int32_t> namedElements(int32_t bar) {
    const DesignElement& b = *elementAt(bar);
    const int32_t f1 = b.endJoints.end1.neighbour;
    const int32_t f2 = b.endJoints.end2.neighbour;
    const DesignElement* first = elementAt(f1);
    const int32_t s1 = first != nullptr ? first->endJoints.end1.neighbour : 0;
    const int32_t s2 = first != nullptr ? first->endJoints.end2.neighbour : 0;
    if (b.orientation == kVertical) return {bar, s1, s2, f1, f2};
    return {bar, f1, f2, s1, s2};
}

}  // namespace

void JointRules::setJoint(int32_t mode, int32_t selected, int32_t& keyCounter, double jointWidth,
                          const ProfilePiece& jointProfile) const {
    const GeometryHelper geometry;
    const double w = geometry.toCanvas(jointWidth);
    const double e = geometry.toCanvas(designState.drawnProfileWidth);

    // Both ends must meet outer-frame bars, and every element the joint works on must exist.
    const DesignElement* bar = elementAt(selected);
    if (bar == nullptr || !endsOnFrame(bar->endJoints.end1) || !endsOnFrame(bar->endJoints.end2)) {
        refuseJointPosition(mode);
        return;
    }
    const int32_t end1Bar = bar->endJoints.end1.neighbour;
    const int32_t end2Bar = bar->endJoints.end2.neighbour;
    if (frameBarAt(end1Bar) == nullptr || frameBarAt(end2Bar) == nullptr) {
        refuseJointPosition(mode);
        return;
    }
    const bool through = bar->links.throughLength != 0;
    const FramePair at1 = bar->links.end1Frames;
    const FramePair at2 = bar->links.end2Frames;
    if (through && (frameBarAt(at1.ending) == nullptr || frameBarAt(at1.starting) == nullptr ||
                    frameBarAt(at2.ending) == nullptr || frameBarAt(at2.starting) == nullptr)) {
        refuseJointPosition(mode);
        return;
    }
    const int32_t frameKey = frameBarAt(end1Bar)->frameKey;
    const int32_t g = through ? frameBarAt(at1.ending)->frameKey : frameKey;

    // The corners of the frame must pair up in equal angles.
    const DesignElement* left = elementAt(frameSide(frameKey, 1, 1));
    const DesignElement* right = elementAt(frameSide(frameKey, 1, 2));
    const DesignElement* top = elementAt(frameSide(frameKey, 2, 1));
    const DesignElement* bottom = elementAt(frameSide(frameKey, 2, 2));
    if (left == nullptr || right == nullptr || top == nullptr || bottom == nullptr ||
        frameSide(g, 1, 1) == 0 || frameSide(g, 1, 2) == 0 || frameSide(g, 2, 1) == 0 ||
        frameSide(g, 2, 2) == 0) {
        refuseJointPosition(mode);
        return;
    }
    const struct {
        float a, b;
        const char* message;
    } corners[] = {
        {left->profile.endAngles.end1, right->profile.endAngles.end1,
         "当前矩形边框左上角与右上角的角度不同."},
        {left->profile.endAngles.end2, right->profile.endAngles.end2,
         "当前矩形边框左下角与右下角的角度不同."},
        {top->profile.endAngles.end1, bottom->profile.endAngles.end1,
         "当前矩形边框左上角与左下角的角度不同."},
        {top->profile.endAngles.end2, bottom->profile.endAngles.end2,
         "当前矩形边框右上角与右下角的角度不同."},
    };
    for (const auto& c : corners) {
        if (c.a != c.b) {
            common::messageBox(c.message, common::kIconWarning | common::kOkCancel, kMessageTitle);
            return;
        }
    }

    // The command goes ahead: the design as it is now for the record.
    UndoRecorder recorder(1);
    const std::vector<int32_t> named = namedElements(selected);

    auto& elements = designState.designElements;
    const bool vertical = bar->orientation == kVertical;
    const int32_t axis = vertical ? 1 : 2;
    const CanvasPoint p1 = bar->centreLine.p1;
    const CanvasPoint p2 = bar->centreLine.p2;
    const double x = vertical ? p1.x : p1.y;  // the joint line
    auto across = [&](const CanvasPoint& p) { return vertical ? p.x : p.y; };
    auto sideOf = [&](int32_t pair, int32_t which) -> DesignElement& {
        return *elementAt(frameSide(g, pair, which));
    };

    // The rectangles of the two new frames, before anything moves.
    CanvasSegment nearDiagonal;
    CanvasSegment farDiagonal;
    if (vertical) {
        nearDiagonal = {sideOf(1, 1).centreLine.p1, {p1.x - w, p2.y}};
        farDiagonal = {{p1.x + w, p1.y}, sideOf(1, 2).centreLine.p2};
    } else {
        nearDiagonal = {sideOf(1, 1).centreLine.p1, {p2.x, p2.y - w}};
        farDiagonal = {{p1.x, p1.y + w},
                       through ? elementAt(at1.ending)->rect.corner4 : sideOf(1, 2).centreLine.p2};
    }
    const CanvasQuad nearRect = geometry.rectFromCorners(nearDiagonal);
    const CanvasQuad farRect = geometry.rectFromCorners(farDiagonal);

    // The frame bars at the joint.
    if (!through) {
        splitBar(end1Bar, selected, axis, jointWidth, 1, g);
        splitBar(end2Bar, selected, axis, jointWidth, 2, g);
    } else {
        // The pieces a through-length bar left: ending pieces stop at x - w, starting pieces begin at
        // x + w, shaped like the corner of their frame at that end.
        const int32_t nearPair = vertical ? 1 : 2;  // left or top side decides the ending pieces
        const bool nearMitred1 = cornerIsMitred(*this, g, nearPair, 1, 1);
        const bool farMitred1 = cornerIsMitred(*this, g, nearPair, 2, 1);
        const bool nearMitred2 = cornerIsMitred(*this, g, nearPair, 1, 2);
        const bool farMitred2 = cornerIsMitred(*this, g, nearPair, 2, 2);
        struct Piece {
            int32_t number;
            bool ending, mitred;
            int32_t end;
        } pieces[] = {{at1.ending, true, nearMitred1, 1},
                      {at1.starting, false, farMitred1, 1},
                      {at2.ending, true, nearMitred2, 2},
                      {at2.starting, false, farMitred2, 2}};
        for (const Piece& piece : pieces) {
            DesignElement& f = *elementAt(piece.number);
            CanvasQuad& q = f.outline;
            const double line = piece.ending ? x - w : x + w;           // the new side's outer line
            const double inner = piece.ending ? x - w - e : x + w + e;  // and its inner line
            // At a mitre the corner nearer the frame's end-1 side lies on the outer line; at a square
            // corner horizontal pieces stop at the inner line and vertical pieces run to the outer one.
            const double square = vertical ? inner : line;
            const double first = !piece.mitred ? square : piece.end == 1 ? line : inner;
            const double second = !piece.mitred ? square : piece.end == 1 ? inner : line;
            if (vertical && piece.ending) {
                f.centreLine.p2.x = line;
                q.corner3.x = first;
                q.corner4.x = second;
            } else if (vertical) {
                f.centreLine.p1.x = line;
                q.corner1.x = first;
                q.corner2.x = second;
            } else if (piece.ending) {
                f.centreLine.p2.y = line;
                q.corner2.y = first;
                q.corner4.y = second;
            } else {
                f.centreLine.p1.y = line;
                q.corner1.y = first;
                q.corner3.y = second;
            }
            geometry.toScreenPolygon(q, f.screenPolygon);
        }
    }

    // The near frame's new side at x - w, a copy of the far side; the near frame keeps its key.
    DesignElement nearNew = sideOf(vertical ? 1 : 2, 2);
    {
        const double d = across(nearNew.centreLine.p1) - x + w;
        shiftSegment(nearNew.centreLine, axis, 1, d);
        shiftOutline(nearNew.outline, axis, 1, d);
        geometry.toScreenPolygon(nearNew.outline, nearNew.screenPolygon);
        int32_t unchanged = 0;
        barsBetween(sideOf(vertical ? 1 : 2, 1), nearNew, axis, unchanged, 0, nearRect);
        nearNew.number = static_cast<int32_t>(elements.size()) + 1;
        elements.push_back(nearNew);
    }
    // The far frame's new side at x + w, a copy of the near side; the far frame gets a new key.
    {
        DesignElement farNew = sideOf(vertical ? 1 : 2, 1);
        DesignElement& farSide = sideOf(vertical ? 1 : 2, 2);
        const double d = x - across(farNew.centreLine.p1) + w;
        shiftSegment(farNew.centreLine, axis, 2, d);
        shiftOutline(farNew.outline, axis, 2, d);
        geometry.toScreenPolygon(farNew.outline, farNew.screenPolygon);
        barsBetween(farNew, farSide, axis, keyCounter, 1, farRect);
        farNew.number = static_cast<int32_t>(elements.size()) + 1;
        elements.push_back(farNew);
    }

    // The selected bar becomes the joint element, at its own position.
    {
        const size_t position = static_cast<size_t>(selected) - 1;
        DesignElement joint = elements[position];
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(position));
        joint.kind = static_cast<ElementKind>(mode);
        joint.links.throughLength = 0;
        CanvasQuad& q = joint.outline;
        if (vertical) {
            q.corner1.x = q.corner2.x = x - w;
            q.corner3.x = q.corner4.x = x + w;
            if (!through) {
                q.corner1.y = q.corner3.y = p1.y;
                q.corner2.y = q.corner4.y = p2.y;
            }
        } else {
            q.corner1.y = q.corner3.y = x - w;
            q.corner2.y = q.corner4.y = x + w;
            if (!through) {
                q.corner1.x = q.corner2.x = p1.x;
                q.corner3.x = q.corner4.x = p2.x;
            }
        }
        geometry.toScreenPolygon(q, joint.screenPolygon);
        const double length = joint.profile.drawnLength;
        joint.profile = jointProfile;
        joint.profile.drawnLength = length;
        joint.profile.cutLength = length;
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(position), joint);
    }

    renumberElements();
    geometry.linkEndJoints();
    rebuildGeometry();
    relinkFrameNeighbours();
    refreshBarGeometry();
    recorder.commit(through ? 2 : 4, named);
}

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
    // A frame bar belongs to the new frame when one of its long edges lies between a and c, ends on
    // their lines included (a vertical piece at a square corner runs right to the frame's outer line),
    // and strictly within a's extent across, which the outer edge on the frame's own line fails.
    std::vector<size_t> found;
    for (size_t n = 0; n < elements.size(); ++n) {
        const DesignElement& e = elements[n];
        if (!isFrameKind(e.kind) || e.orientation != wanted) continue;
        const CanvasQuad& q = e.outline;
        if (across) {
            auto edgeBetween = [&](const CanvasPoint& from, const CanvasPoint& to) {
                return atLeast(from.x, aLine.p1.x) && atMost(to.x, cStart) && below(aLine.p1.y, from.y) &&
                       below(from.y, aLine.p2.y);
            };
            if (edgeBetween(q.corner2, q.corner4)) found.push_back(n);
            if (edgeBetween(q.corner1, q.corner3)) found.push_back(n);
        } else {
            auto edgeBetween = [&](const CanvasPoint& from, const CanvasPoint& to) {
                return atLeast(from.y, aLine.p1.y) && atMost(to.y, cStart) && below(aLine.p1.x, from.x) &&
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

void JointRules::makeThroughLength(int32_t n) const {
    const GeometryHelper geometry;
    DesignElement* bar = elementAt(n);
    if (bar == nullptr || !endsOnFrame(bar->endJoints.end1) || !endsOnFrame(bar->endJoints.end2)) {
        refuseThroughLength();
        return;
    }
    if (bar->links.throughLength != 0) {
        common::messageBox("你选的杆件已经通长,请不要重复操作!", common::kIconWarning | common::kOk,
                           kMessageTitle);
        return;
    }
    // The frame bars at both ends, and the sides at the ends of the first, must exist.
    const int32_t f1 = bar->endJoints.end1.neighbour;
    const int32_t f2 = bar->endJoints.end2.neighbour;
    const DesignElement* first = frameBarAt(f1);
    if (first == nullptr || frameBarAt(f2) == nullptr ||
        elementAt(first->endJoints.end1.neighbour) == nullptr ||
        elementAt(first->endJoints.end2.neighbour) == nullptr) {
        refuseThroughLength();
        return;
    }

    UndoRecorder recorder(1);
    const std::vector<int32_t> named = namedElements(n);

    // The bar runs out to the frame's outer lines.
    bar->links.throughLength = 1;
    const bool vertical = bar->orientation == kVertical;
    CanvasQuad& q = bar->outline;
    if (vertical) {
        q.corner1.y = q.corner3.y = elementAt(f1)->centreLine.p1.y;
        q.corner2.y = q.corner4.y = elementAt(f2)->centreLine.p1.y;
    } else {
        q.corner1.x = q.corner2.x = elementAt(f1)->centreLine.p1.x;
        q.corner3.x = q.corner4.x = elementAt(f2)->centreLine.p1.x;
    }
    geometry.toScreenPolygon(q, bar->screenPolygon);

    const int32_t mode = vertical ? 1 : 2;
    cutCrossingBar(f1, n, mode);
    cutCrossingBar(f2, n, mode);

    renumberElements();
    geometry.linkEndJoints();
    rebuildGeometry();
    relinkFrameNeighbours();
    recorder.commit(2, named);
}

void JointRules::cutCrossingBar(int32_t frameBar, int32_t throughBar, int32_t mode) const {
    const DesignElement* through = elementAt(throughBar);
    if (through == nullptr || elementAt(frameBar) == nullptr) return;
    const GeometryHelper geometry;
    const double h = geometry.toCanvas(through->drawnWidth / 2.0);
    const CanvasPoint c = through->centreLine.p1;

    DesignElement after = *elementAt(frameBar);
    DesignElement& kept = *elementAt(frameBar);
    if (mode == 1) {
        kept.centreLine.p2.x = c.x;
        kept.outline.corner3.x = kept.outline.corner4.x = c.x - h;
        after.centreLine.p1.x = c.x;
        after.outline.corner1.x = after.outline.corner2.x = c.x + h;
    } else {
        kept.centreLine.p2.y = c.y;
        kept.outline.corner2.y = kept.outline.corner4.y = c.y - h;
        after.centreLine.p1.y = c.y;
        after.outline.corner1.y = after.outline.corner3.y = c.y + h;
    }
    finishPiece(geometry, kept, mode == 1 ? kHorizontal : kVertical);
    finishPiece(geometry, after, mode == 1 ? kHorizontal : kVertical);
    auto& elements = designState.designElements;
    after.number = static_cast<int32_t>(elements.size()) + 1;
    elements.push_back(after);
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
