// CornerAngles: mitre and butt corners of frame bars.
#include "lumvex/geometry/corner_angles.h"

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/model/tolerance.h"

namespace lumvex {

namespace {

// The larger and smaller of two coordinates, chosen with the tolerance.
double larger(double a, double b) { return atLeast(a, b) ? a : b; }
double smaller(double a, double b) { return atMost(a, b) ? a : b; }

void rebuildPolygon(const GeometryHelper& geometry, int32_t number) {
    if (DesignElement* e = elementAt(number)) geometry.toScreenPolygon(e->outline, e->screenPolygon);
}

}  // namespace

// Both neighbour numbers are read before the setter runs, and the setter picks the one at the
// chosen end. An angle within the tolerance of 90 gives a butt joint; any other value, such as 45
// or 60, gives a mitre.
void CornerAngles::setCornerAngle(int32_t elementNumber, int32_t end, float angle) const {
    DesignElement* e = elementAt(elementNumber);
    // An element number with no element changes nothing, not even the end angles of the other
    // elements.
    if (e == nullptr) return;
    const GeometryHelper geometry;
    const int32_t m1 = e->endJoints.end1.neighbour;
    const int32_t m2 = e->endJoints.end2.neighbour;
    if (near(angle, 90.0)) {
        setButtCorner(e->orientation, end, e->outline, m1, m2, e->profile.side);
    } else {
        setMitreCorner(e->orientation, end, e->outline, m1, m2, e->profile.side, e->drawnWidth);
    }
    // The setters rebuild only the neighbours' polygons, so this element's polygon is rebuilt here
    // from its moved outline.
    geometry.toScreenPolygon(e->outline, e->screenPolygon);
    // End angles are read again from the outline of every element, not only the two that were
    // moved. This keeps profile.endAngles in step with the geometry of the whole design.
    for (DesignElement& each : designState.designElements) {
        each.profile.endAngles = geometry.endAnglesOf(each.outline, each.drawnWidth);
    }
}

void CornerAngles::setMitreCorner(int32_t orientation, int32_t end, CanvasQuad& o, int32_t m1, int32_t m2,
                                  int32_t side, int32_t width) const {
    const GeometryHelper geometry;
    const double w = geometry.toCanvas(width);
    const AnglePair present = geometry.endAnglesOf(o, width);
    // If the chosen end already measures 45 degrees, nothing moves. Calling this twice therefore
    // does not push the corners out a second time.
    if (near(end == 1 ? present.end1 : present.end2, 45.0)) return;
    // A missing neighbour (0) leaves only the bar's own corner to move.
    DesignElement* n = elementAt(end == 1 ? m1 : m2);
    // With no neighbour, the neighbour's edits land in this local quad and are dropped. The
    // branches below then need no null checks.
    CanvasQuad scratch;
    CanvasQuad& no = n != nullptr ? n->outline : scratch;
    // A horizontal bar moves the x of one corner at its end, and its vertical neighbour moves a y;
    // a vertical bar does the reverse. Side 3 (horizontal) or 1 (vertical) picks the other corner
    // pair. Example: horizontal, end 1, side 3, w 70: corner1.x goes from 100 to 30, and the
    // neighbour's corner3.y grows by 70.
    if (orientation == kHorizontal) {
        if (end == 1) {
            if (side == 3) {
                o.corner1.x -= w;
                no.corner3.y += w;
            } else {
                o.corner2.x -= w;
                no.corner4.y -= w;
            }
        } else {
            if (side == 3) {
                o.corner3.x += w;
                no.corner1.y += w;
            } else {
                o.corner4.x += w;
                no.corner2.y -= w;
            }
        }
    } else {
        if (end == 1) {
            if (side == 1) {
                o.corner3.y += w;
                no.corner1.x -= w;
            } else {
                o.corner1.y += w;
                no.corner3.x += w;
            }
        } else {
            if (side == 1) {
                o.corner4.y -= w;
                no.corner2.x -= w;
            } else {
                o.corner2.y -= w;
                no.corner4.x += w;
            }
        }
    }
    // Both neighbour polygons are rebuilt. The neighbour at the other end has an unchanged
    // outline, so its polygon comes out as before.
    rebuildPolygon(geometry, m1);
    rebuildPolygon(geometry, m2);
}

// Unlike the mitre, there is no early return. On an end that is already square, the two corners
// already share the value chosen, so nothing changes.
void CornerAngles::setButtCorner(int32_t orientation, int32_t end, CanvasQuad& o, int32_t m1, int32_t m2,
                                 int32_t side) const {
    const GeometryHelper geometry;
    DesignElement* n = elementAt(end == 1 ? m1 : m2);
    CanvasQuad scratch;
    CanvasQuad& no = n != nullptr ? n->outline : scratch;
    if (orientation == kHorizontal) {
        if (end == 1) {
            // A horizontal end takes its inner x. Example: corner1.x 30 and corner2.x 100 both
            // become 100. The vertical neighbour's corner is then squared to its partner across
            // the width.
            const double x = larger(o.corner1.x, o.corner2.x);
            o.corner1.x = x;
            o.corner2.x = x;
            if (side == 3) {
                no.corner3.y = no.corner1.y;
            } else {
                no.corner4.y = no.corner2.y;
            }
        } else {
            const double x = smaller(o.corner3.x, o.corner4.x);
            o.corner3.x = x;
            o.corner4.x = x;
            if (side == 3) {
                no.corner1.y = no.corner3.y;
            } else {
                no.corner2.y = no.corner4.y;
            }
        }
    } else {
        if (end == 1) {
            // A vertical end takes its outer (smaller) y and so runs through, while the horizontal
            // neighbour's corner x is squared back to its partner.
            const double y = smaller(o.corner1.y, o.corner3.y);
            o.corner1.y = y;
            o.corner3.y = y;
            if (side == 1) {
                no.corner1.x = no.corner2.x;
            } else {
                no.corner3.x = no.corner4.x;
            }
        } else {
            const double y = larger(o.corner2.y, o.corner4.y);
            o.corner2.y = y;
            o.corner4.y = y;
            if (side == 1) {
                no.corner2.x = no.corner1.x;
            } else {
                no.corner4.x = no.corner3.x;
            }
        }
    }
    rebuildPolygon(geometry, m1);
    rebuildPolygon(geometry, m2);
}

}  // namespace lumvex
