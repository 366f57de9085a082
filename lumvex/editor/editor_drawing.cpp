// DrawingEditor: the drawing of the design on the editor's buffer with the preview of the current
// tool, and its presentation on the visible canvas.
#include <array>
#include <vector>

#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/element_drawing.h"
#include "lumvex/geometry/joint_marks.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/model/element_kind.h"

namespace lumvex {

namespace {

// Colour given to the canvas before any tool preview is drawn; the frame branch then switches the
// brush off.
constexpr platform::Colour kPreviewFill = 0xFF0090;
constexpr platform::Colour kSnapMarkerColour = 0x000080;
// Half the side of the square drawn around a snapped frame corner: a corner at (100, 50) gives the
// rectangle from (89, 39) to (111, 61).
constexpr int kSnapMarkerHalfSize = 11;

// Converts one outline quad to screen coordinates through the geometry helper, then copies the
// eight integers into a vector for Canvas::polygon.
std::vector<int> screenPolygonOf(const CanvasQuad& outline, const GeometryHelper& geometry) {
    std::array<int32_t, 8> polygon{};
    geometry.toScreenPolygon(outline, polygon);
    return {polygon.begin(), polygon.end()};
}

}  // namespace

// Only the addresses are stored, so the objects must stay alive while the editor draws; until this
// runs, canvas and view are null, and drawDesign, presentCanvas and redrawWithPreview check for
// that before drawing.
void DrawingEditor::attachView(platform::Canvas& buffer, platform::Canvas& picture, platform::Grid& grid,
                               EditorView& editorView) {
    canvas = &buffer;
    pictureCanvas = &picture;
    propertyGrid = &grid;
    view = &editorView;
    // The buffer starts with a solid pen of colour 0. drawDesign sets only the brush style and pen
    // width, so the preview code puts the pen back to this state after changing it.
    canvas->setPenStyle(platform::kPenSolid);
    canvas->setPenColour(0);
}

// Rebuilds the whole buffer from scratch, with every element and then the dimension chains, but
// does not present it; callers follow with presentCanvas or go through redrawWithPreview.
void DrawingEditor::drawDesign() {
    if (canvas == nullptr) return;
    platform::Canvas& buffer = *canvas;
    const JointMarks marks;
    buffer.clear();
    buffer.setBrushStyle(platform::kBrushSolid);
    buffer.setPenWidth(0);
    for (const DesignElement& e : designState.designElements) {
        // An element is highlighted when it is the element found under the mouse by the last
        // preview pass (propertyElement) or the selected one.
        const bool highlighted = e.number == propertyElement || e.number == selectedElement;
        drawElement(e, highlighted ? kElementHighlight : kElementFill, buffer, marks, false);
    }
    // The chains are drawn with the hovered dimension from the previous pass. The next line looks
    // it up again at the current mouse point, and that value picks the pointer below and the
    // highlight in the next redraw.
    dimensions.drawDimensionChains(dimensionBoxes, horizontalChain, verticalChain, hoverDimension, buffer);
    hoverDimension = dimensions.dimensionAt(mousePoint, dimensionBoxes);
    if (view == nullptr) return;
    // Pointer priority: a hovered dimension shows the hand even while panning, panning shows the
    // four-way arrow, and otherwise the cross is shown.
    if (hoverDimension != 0)
        view->setMousePointer(platform::kPointerHand);
    else if (panning == 1)
        view->setMousePointer(platform::kPointerMove);
    else
        view->setMousePointer(platform::kPointerCross);
}

// Does nothing until attachView has supplied both a buffer and a view.
void DrawingEditor::presentCanvas() {
    if (canvas != nullptr && view != nullptr) view->presentBuffer(*canvas);
}

void DrawingEditor::redrawWithPreview() {
    drawDesign();
    // The tool preview is left out while panning is 1, so only the design follows the mouse.
    if (canvas != nullptr && panning == 0) drawToolPreview(*canvas);
    presentCanvas();
}

void DrawingEditor::drawToolPreview(platform::Canvas& buffer) {
    // propertyElement becomes the topmost element under the mouse, which drawDesign then
    // highlights. A preview is drawn only when a tool is chosen (toolKind non-zero) and the mouse
    // is over no element.
    propertyElement = geometry.pickTopElement(mousePoint);
    if (toolKind == 0.0f || propertyElement != 0) return;
    buffer.setFillColour(kPreviewFill);
    // toolKind bands choose the preview: below 2 for frames, 2 to below 3 for bars, 3 to below 5
    // for sashes; 5 and above draws nothing.
    if (below(toolKind, 2.0)) {
        snapPoint = geometry.frameCornerAt(mousePoint);
        // A snap point with a zero coordinate counts as no corner found, so no marker is drawn for
        // it.
        if (snapPoint.x != 0.0 && snapPoint.y != 0.0) {
            const int x = truncateToInt32(snapPoint.x), y = truncateToInt32(snapPoint.y);
            buffer.setBrushStyle(platform::kBrushNone);
            buffer.setPenWidth(3);
            buffer.setPenColour(kSnapMarkerColour);
            buffer.rectangle(x - kSnapMarkerHalfSize, y - kSnapMarkerHalfSize, x + kSnapMarkerHalfSize,
                             y + kSnapMarkerHalfSize);
            buffer.setPenWidth(0);
            buffer.setPenColour(0);
        }
        // While a frame's first corner is set (cornerPending == 1), an unfilled rubber-band
        // rectangle runs from that corner to the mouse.
        if (cornerPending == 1) {
            buffer.setBrushStyle(platform::kBrushNone);
            buffer.rectangle(truncateToInt32(frameCorner1.x), truncateToInt32(frameCorner1.y),
                             truncateToInt32(mousePoint.x), truncateToInt32(mousePoint.y));
        }
    } else if (below(toolKind, 3.0)) {
        buffer.setBrushStyle(platform::kBrushSolid);
        const auto span = geometry.findSpan(mousePoint, barOrientation);
        // No bar preview is drawn when the span is reported open, or when a bar already lies on
        // the line the new bar would take.
        if (geometry.spanIsOpen(span)) return;
        if (geometry.barAlreadyThere(geometry.spanLine(span, mousePoint, barOrientation))) return;
        // Kinds from 2.8 to 2.9 show the new bar as a dashed centre line. Every other bar kind
        // shows a filled rectangle between the bar's two corners.
        if (atLeast(toolKind, 2.8) && atMost(toolKind, 2.9)) {
            const CanvasSegment line = geometry.newBarCentreLine(span, mousePoint, barOrientation);
            buffer.setPenWidth(1);
            buffer.setPenStyle(platform::kPenDashed);
            drawCanvasLine(buffer, line.p1, line.p2);
            buffer.setPenStyle(platform::kPenSolid);
        } else {
            const CanvasSegment corners = geometry.newBarCorners(span, mousePoint, barOrientation);
            buffer.rectangle(truncateToInt32(corners.p1.x), truncateToInt32(corners.p1.y),
                             truncateToInt32(corners.p2.x), truncateToInt32(corners.p2.y));
        }
    } else if (below(toolKind, 5.0)) {
        CanvasQuad centreRect;
        const CanvasQuad cell = geometry.cellRectAt(mousePoint, &centreRect);
        // No sash preview is drawn outside a cell, or where the cell's centre rectangle from
        // cellRectAt already holds a sash.
        if (geometry.isRectUnset(cell) || geometry.sashAlreadyThere(centreRect)) return;
        auto drawSegments = [&buffer](std::initializer_list<const CanvasSegment*> segments) {
            for (const CanvasSegment* s : segments) drawCanvasLine(buffer, s->p1, s->p2);
        };
        // Kinds from 3 to below 4 draw the four profile outlines of the sash frame plus a
        // four-segment symbol. Kinds from 4 to below 5 draw only a three-segment symbol with a
        // two-pixel pen.
        if (below(toolKind, 4.0)) {
            std::array<CanvasQuad, 4> outlines;
            geometry.frameOutline(cell.corner1, cell.corner4, designState.drawnProfileWidth, globalAngle,
                                  outlines);
            for (const CanvasQuad& outline : outlines) buffer.polygon(screenPolygonOf(outline, geometry));
            // Sliding and sliding fixed sashes take the sliding symbol. Every other kind in this
            // band takes the opening symbol, which also depends on tiltTurn.
            const SymbolSegments symbol =
                kindIs(toolKind, kSlidingSash) || kindIs(toolKind, kSlidingFixedSash)
                    ? SashSymbol().slidingSymbol(cell, openingDirection)
                    : geometry.openingSymbol(cell, openingDirection, tiltTurn);
            // An inward sash (sashInward == 1) draws its symbol dashed.
            buffer.setPenStyle(sashInward == 1 ? platform::kPenDashed : platform::kPenSolid);
            buffer.setPenColour(kSymbolColour);
            buffer.setPenWidth(0);
            drawSegments({&symbol.segment1, &symbol.segment2, &symbol.segment4, &symbol.segment5});
        } else {
            const SymbolSegments symbol = geometry.openingSymbol(cell, openingDirection, tiltTurn);
            buffer.setPenColour(kSymbolColour);
            buffer.setPenWidth(2);
            drawSegments({&symbol.segment1, &symbol.segment2, &symbol.segment3});
        }
        // Restores the solid pen of colour 0 that drawDesign relies on, since that method does not
        // set the pen style or colour itself.
        buffer.setPenStyle(platform::kPenSolid);
        buffer.setPenColour(0);
    }
}

}  // namespace lumvex
