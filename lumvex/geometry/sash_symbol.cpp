// SashSymbol: sliding symbols sized like the casement ones.
#include "lumvex/geometry/sash_symbol.h"

#include "lumvex/geometry/geometry_helper.h"

namespace lumvex {

// Every code draws its segments about the rectangle's centre, scaled by the symbol size the helper
// derives from the rectangle.
SymbolSegments SashSymbol::slidingSymbol(const CanvasQuad& rect, int32_t code) const {
    const GeometryHelper geometry;
    const CanvasPoint c = geometry.rectCentre(rect);
    const double s = geometry.symbolSize(rect);
    // Fixed offsets of 5, 10, 50 and 60 converted to canvas units.
    const double g5 = geometry.toCanvas(5), g10 = geometry.toCanvas(10), g50 = geometry.toCanvas(50),
                 g60 = geometry.toCanvas(60);
    // The shaft runs level through the centre and reaches the symbol size plus g60 beyond it on
    // each side.
    const CanvasSegment arrow{{c.x - s - g60, c.y}, {c.x + s + g60, c.y}};
    // Codes 1 and 2 share this barb point, above and left of the right tip, so only the end it is
    // drawn from differs.
    const CanvasPoint barbEnd{c.x + s - g50, c.y - s - g5};
    SymbolSegments out;
    switch (code) {
        case 1:
            out.segment1 = arrow;
            out.segment2 = {arrow.p2, barbEnd};
            break;
        case 2:
            out.segment1 = arrow;
            out.segment2 = {arrow.p1, barbEnd};
            break;
        case 3:
            out.segment1 = arrow;
            // A vertical line of the same length as the shaft crosses it at the centre.
            out.segment2 = {{c.x, c.y - s - g60}, {c.x, c.y + s + g60}};
            break;
        case 0:
            // Three parallel diagonals from lower left to upper right; the second and third are
            // pushed out by g10 and g50 to either side of the middle one.
            out.segment1 = {{c.x - s, c.y + s}, {c.x + s, c.y - s}};
            out.segment2 = {{c.x - s - g10, c.y + s - g50}, {c.x + s - g50, c.y - s - g10}};
            out.segment3 = {{c.x - s + g50, c.y + s + g10}, {c.x + s + g10, c.y - s + g50}};
            break;
        // The result keeps its default segments.
        default:
            break;
    }
    return out;
}

}  // namespace lumvex
