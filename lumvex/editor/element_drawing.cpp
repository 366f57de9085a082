// The drawing of one design element, shared by the editor's canvas and the design picture.
#include "lumvex/editor/element_drawing.h"

#include <vector>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/model/element_kind.h"

namespace lumvex {

// Every coordinate is truncated on its own, so a line from (10.9, -2.7) is drawn from (10, -2).
void drawCanvasLine(platform::Canvas& canvas, const CanvasPoint& from, const CanvasPoint& to) {
    canvas.line(truncateToInt32(from.x), truncateToInt32(from.y), truncateToInt32(to.x),
                truncateToInt32(to.y));
}

void drawElement(const DesignElement& e, platform::Colour fill, platform::Canvas& canvas,
                 const JointMarks& marks, bool forPicture) {
    // The screen polygon is copied into an int vector, the form canvas.polygon takes, and the same
    // copy serves both polygon calls below.
    const std::vector<int> polygon(e.screenPolygon.begin(), e.screenPolygon.end());
    canvas.setFillColour(fill);
    // Only kinds below 4.0 take this branch; within it the kinds from 2.8 to 2.9 get a dashed
    // inner line and no filled polygon.
    if (below(e.kind, 4.0)) {
        if (atLeast(e.kind, 2.8) && atMost(e.kind, 2.9)) {
            canvas.setPenColour(kSymbolColour);
            canvas.setPenStyle(platform::kPenDashed);
            drawCanvasLine(canvas, e.innerLine.p1, e.innerLine.p2);
            canvas.setPenStyle(platform::kPenSolid);
            // Pen colour 0 is black in the 0x00BBGGRR form, the state drawElement leaves behind.
            canvas.setPenColour(0);
        } else {
            canvas.polygon(polygon);
        }
    }
    if (!GeometryHelper().isPointUnset(e.symbol.segment1.p1)) {
        canvas.setPenColour(kSymbolColour);
        canvas.setPenStyle(e.inward == 1 ? platform::kPenDashed : platform::kPenSolid);
        for (const CanvasSegment* s : {&e.symbol.segment1, &e.symbol.segment2, &e.symbol.segment3,
                                       &e.symbol.segment4, &e.symbol.segment5})
            drawCanvasLine(canvas, s->p1, s->p2);
        canvas.setPenColour(0);
        canvas.setPenStyle(platform::kPenSolid);
    }
    // Corner posts and splice strips are filled here, after the opening symbol, whichever way the
    // first branch went.
    if (kindIs(e.kind, kCornerPost) || kindIs(e.kind, kSpliceStrip)) canvas.polygon(polygon);
    // The joint mark is drawn last, over the polygon and the symbol.
    marks.drawJointMark(e, canvas, forPicture);
}

}  // namespace lumvex
