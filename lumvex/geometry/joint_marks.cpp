// JointMarks: symbols, marker lines and labels of corner posts and splice strips.
#include "lumvex/geometry/joint_marks.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/model/element_kind.h"

namespace lumvex {

namespace {

// Offsets from the start point, as multiples of the zoom.
using Offsets = std::initializer_list<std::pair<double, double>>;

// Builds a flat x, y list from the offsets, each scaled by the zoom, added to the start point and
// truncated toward zero. For example, s.x 100, zoom 2 and dx 3 give 106.
void drawPolygon(platform::Canvas& canvas, const CanvasPoint& s, double zoom, Offsets offsets) {
    std::vector<int> xy;
    for (const auto& [dx, dy] : offsets) {
        xy.push_back(truncateToInt32(s.x + dx * zoom));
        xy.push_back(truncateToInt32(s.y + dy * zoom));
    }
    canvas.polygon(xy);
}

// Each end coordinate is truncated toward zero before the canvas draws the line.
void drawLine(platform::Canvas& canvas, double x1, double y1, double x2, double y2) {
    canvas.line(truncateToInt32(x1), truncateToInt32(y1), truncateToInt32(x2), truncateToInt32(y2));
}

}  // namespace

void JointMarks::drawJointMark(const DesignElement& element, platform::Canvas& canvas,
                               bool forPicture) const {
    // A corner post gets mark type 1 (the L symbol) and a splice strip gets type 2. The filled
    // symbol is drawn first, and the marker lines and label go over it.
    const bool corner = kindIs(element.kind, kCornerPost);
    if (!corner && !kindIs(element.kind, kSpliceStrip)) return;
    const std::string label = corner ? designState.cornerMarkLabel : designState.spliceMarkLabel;
    drawJointArrows(element.centreLine, element.orientation, corner ? 1 : 2, canvas);

    const GeometryHelper geometry;
    // With unscaled 1, toCanvas is only value * zoom, so u(20) at zoom 1.5 is 30 canvas units.
    auto u = [&geometry](double v) { return geometry.toCanvas(v, 1); };
    // At a very small zoom the product truncates to 0, so the size is raised to 1. For example,
    // zoom 0.05 gives 0.5, which truncates to 0 and is then raised to 1.
    int32_t fontSize = truncateToInt32(designState.designZoom * 10);
    if (fontSize < 1) fontSize = 1;
    canvas.setFontSize(fontSize);

    const CanvasPoint& s = element.centreLine.p1;
    const CanvasPoint& e = element.centreLine.p2;
    canvas.setPenWidth(0);
    canvas.setFontBold(true);
    canvas.setPenColour(kJointMarkerLine);
    // Vertical: a stub runs 20 units up from the start, ending in a crossbar 40 wide with the
    // label above it. The reach is recorded 45 units above the start.
    if (element.orientation == kVertical) {
        drawLine(canvas, s.x, s.y, s.x, s.y - u(20));
        drawLine(canvas, s.x - u(20), s.y - u(20), s.x + u(20), s.y - u(20));
        canvas.setTextColour(kJointLabelText);
        canvas.text(truncateToInt32(s.x - u(21)), truncateToInt32(s.y - u(34)), label);
        if (!forPicture) designState.jointMarkReach.y = s.y - u(45);
    } else {
        drawLine(canvas, s.x, s.y, s.x - u(20), s.y);
        drawLine(canvas, s.x - u(20), s.y - u(20), s.x - u(20), s.y + u(20));
        canvas.setTextColour(kJointLabelText);
        // The label is turned for the horizontal mark. The escapement is reset to 0 right after,
        // so later text is not turned.
        canvas.setFontEscapement(900);
        canvas.text(truncateToInt32(s.x - u(35)), truncateToInt32(s.y + u(20)), label);
        canvas.setFontEscapement(0);
        if (!forPicture) designState.jointMarkReach.x = s.x - u(45);
    }
    // Pen and text colours go back to 0 before the centre line is drawn, so later drawing does not
    // keep the mark's colours.
    canvas.setPenColour(0);
    drawLine(canvas, s.x, s.y, e.x, e.y);
    canvas.setTextColour(0);
}

// Offsets are zoom multiples from line.p1. Any mark type other than 1 or 2 sets the fill colour
// but draws nothing.
void JointMarks::drawJointArrows(const CanvasSegment& line, int32_t orientation, int32_t markType,
                                 platform::Canvas& canvas) const {
    const CanvasPoint& s = line.p1;
    const double z = designState.designZoom;
    canvas.setFillColour(kJointSymbolFill);
    const bool vertical = orientation == kVertical;
    if (markType == 1) {
        if (vertical)
            drawPolygon(canvas, s, z, {{3, -16}, {3, -3}, {16, -3}, {16, -6}, {6, -6}, {6, -16}});
        else
            drawPolygon(canvas, s, z, {{-16, -16}, {-16, -3}, {-3, -3}, {-3, -6}, {-13, -6}, {-13, -16}});
    } else if (markType == 2) {
        if (vertical) {
            // A 3-unit-wide upright bar between x 8 and 11. The two triangles beside it point
            // toward the bar from x 3 and x 16.
            drawPolygon(canvas, s, z, {{8, -16}, {8, -3}, {11, -3}, {11, -16}});
            drawPolygon(canvas, s, z, {{7, -10}, {3, -12}, {3, -8}});
            drawPolygon(canvas, s, z, {{12, -10}, {16, -12}, {16, -8}});
        } else {
            // The vertical splice symbol turned on its side: the bar lies between y -11 and -8,
            // with its triangles below and above it.
            drawPolygon(canvas, s, z, {{-16, -8}, {-3, -8}, {-3, -11}, {-16, -11}});
            drawPolygon(canvas, s, z, {{-10, -7}, {-12, -3}, {-8, -3}});
            drawPolygon(canvas, s, z, {{-10, -12}, {-12, -16}, {-8, -16}});
        }
    }
}

}  // namespace lumvex
