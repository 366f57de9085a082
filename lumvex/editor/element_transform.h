// The view transform of one element: the points that follow a pan or zoom, shared by the editor's
// view and the design picture.
#pragma once

#include <vector>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/model/design_element.h"

namespace lumvex {

// A rectangle counts as absent only when all its coordinates are 0 (a bar keeps an all-zero one).
bool isRectAbsent(const CanvasQuad& rect);

// Moves every point of the element that lies in view coordinates, in this order: centre line,
// inner line, the rectangle when present, the symbol when the first point of its segment 1 is set
// (segments 1, 2, 4, 5, then 3 only when its own first point is set), the outline; then the screen
// polygon is made again from the outline. Crossing positions and millimetre values stay.
template <class Move>
void moveElementPoints(DesignElement& e, const GeometryHelper& geometry, Move&& move) {
    auto segment = [&move](CanvasSegment& s) {
        s.p1 = move(s.p1);
        s.p2 = move(s.p2);
    };
    auto quad = [&move](CanvasQuad& q) {
        q.corner1 = move(q.corner1);
        q.corner2 = move(q.corner2);
        q.corner3 = move(q.corner3);
        q.corner4 = move(q.corner4);
    };
    segment(e.centreLine);
    segment(e.innerLine);
    if (!isRectAbsent(e.rect)) quad(e.rect);
    if (!geometry.isPointUnset(e.symbol.segment1.p1)) {
        const bool thirdSet = !geometry.isPointUnset(e.symbol.segment3.p1);
        segment(e.symbol.segment1);
        segment(e.symbol.segment2);
        segment(e.symbol.segment4);
        segment(e.symbol.segment5);
        if (thirdSet) segment(e.symbol.segment3);
    }
    quad(e.outline);
    geometry.toScreenPolygon(e.outline, e.screenPolygon);
}

// Every element's points scaled about centre: p := centre + (p - centre) * factor.
void scaleElementPoints(std::vector<DesignElement>& elements, const CanvasPoint& centre, double factor,
                        const GeometryHelper& geometry);
// Every element's points moved by to - from.
void translateElementPoints(std::vector<DesignElement>& elements, const CanvasPoint& from,
                            const CanvasPoint& to, const GeometryHelper& geometry);

}  // namespace lumvex
