// The view transform of one element: the points that follow a pan or zoom, shared by the editor's
// view and the design picture.
#include "lumvex/editor/element_transform.h"

namespace lumvex {

bool isRectAbsent(const CanvasQuad& r) {
    for (const CanvasPoint* p : {&r.corner1, &r.corner2, &r.corner3, &r.corner4})
        if (p->x != 0.0 || p->y != 0.0) return false;
    return true;
}

void scaleElementPoints(std::vector<DesignElement>& elements, const CanvasPoint& centre, double factor,
                        const GeometryHelper& geometry) {
    for (DesignElement& e : elements)
        moveElementPoints(e, geometry,
                          [&](const CanvasPoint& p) { return geometry.scalePoint(p, centre, factor); });
}

void translateElementPoints(std::vector<DesignElement>& elements, const CanvasPoint& from,
                            const CanvasPoint& to, const GeometryHelper& geometry) {
    for (DesignElement& e : elements)
        moveElementPoints(e, geometry,
                          [&](const CanvasPoint& p) { return geometry.translatePoint(p, from, to); });
}

}  // namespace lumvex
