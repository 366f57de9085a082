// DrawingEditor: the editing state of the current design and the commands that place its elements.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumvex/editor/editor_view.h"
#include "lumvex/geometry/dimension_chains.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/model/design_state.h"
#include "platform/canvas.h"
#include "platform/grid.h"

namespace lumvex {

// The one long-lived editor of the program. It works on the global design state; every placement
// reads the material database and the settings of its run directory afresh, so nothing of them is
// kept between two clicks. The window controls it draws on and reports to are attached by the main
// window.
class DrawingEditor {
  public:
    // Every member 0, every point (0, 0), every list empty; the zoom of the design back to 1. The run
    // directory holds szwj.ini, Yybw.ini and MCData/.
    explicit DrawingEditor(std::string runDirectory);

    const std::string& runDirectory() const { return runDirectory_; }

    // The start values of the tool options and of the design's drawn width and joint labels.
    void initEditorDefaults();

    // Chooses the drawing tool; each option that is given is stored (bar orientation, opening
    // direction, inward flag, global angle). The selection is cleared.
    void setDrawingTool(ElementKind kind, std::optional<int32_t> orientation = std::nullopt,
                        std::optional<int32_t> direction = std::nullopt,
                        std::optional<int32_t> inward = std::nullopt, std::optional<float> angle = std::nullopt);
    float getGlobalAngle() const { return globalAngle; }
    // The corner angle of frames placed from now on.
    void setGlobalAngle(float angle) { globalAngle = angle; }

    // ---- Placement. Each refusal is a warning box with OK, titled "绘图消息：", and changes nothing.

    // Adds a bar or division line (kind 2 up to 3) of the given orientation through the clicked point
    // (or on the line of the selected bar of that orientation) between its two nearest neighbours,
    // with its profile from the material database, and records it as one undo step. A bar with a
    // fixed upper or lower rail also turns the top or bottom side of its outer frame into a fixed side
    // frame bar, recorded in the same step.
    void placeFrameOrBar(ElementKind kind, int32_t orientation, int32_t width);
    // Places an outer frame between the two frame corners, or a sash or fixed pane in the cell around
    // the clicked point, once the frame kind around it and the cell's neighbours allow it.
    void placeSashOrPane(ElementKind kind, int32_t width, float angle);
    // Stores an accepted rectangle as its four side bars with their profiles and records one undo
    // step. The frame-key counter is raised first, also when the profiles refuse the placement.
    void addSashBars(ElementKind kind, int32_t width, const std::array<CanvasQuad, 4>& outlines,
                     const CellCrossings& crossings, const CanvasQuad& rect, const SymbolSegments& symbol);
    // The cell's left or right neighbour is a side of a sliding window or sliding door frame.
    bool touchesSlidingFrame(const CellCrossings& crossings) const;
    // Appends the four sides (left, right, top, bottom) built from the template.
    void appendSideBars(const std::array<ProfilePiece, 4>& sideProfiles, const std::array<CanvasQuad, 4>& outlines,
                        const CellCrossings& crossings, int32_t width, DesignElement& templateElement,
                        const std::array<std::string, 4>& sideIds);

    // ---- Editing state.
    int32_t cornerPending = 0;  // 1 after the first corner of a new outer frame
    CanvasPoint frameCorner1;   // first corner of the frame being drawn
    CanvasPoint frameCorner2;   // second corner of the last frame
    CanvasPoint mousePoint;     // last mouse position on the canvas
    ElementKind toolKind = 0.0f;  // kind of the drawing tool, 0 none
    GeometryHelper geometry;
    DimensionChains dimensions;
    float globalAngle = 0.0f;      // corner angle of new frames, 45 or 90
    int32_t barOrientation = 0;    // 1 horizontal, 2 vertical
    int32_t propertyElement = 0;   // element under the mouse, 0 none
    int32_t frameKeyCounter = 0;   // last frame key given
    int32_t sashInward = 0;        // 1 inward casement sash
    int32_t openingDirection = 0;  // of the next sash or pane
    int32_t panning = 0;           // 1 while the view is panned
    CanvasPoint panAnchor;         // where the current pan step started
    int32_t frameReady = 0;        // 1 while an accepted frame is being placed
    int32_t selectedElement = 0;   // 0 none
    CanvasPoint snapPoint;         // frame corner near the mouse, (0, 0) none
    DimensionChain horizontalChain;
    DimensionChain verticalChain;
    std::vector<DimensionBox> dimensionBoxes;
    int32_t hoverDimension = 0;  // 1-based entry of dimensionBoxes under the mouse, 0 none
    int32_t tiltTurn = 0;        // 1 while V is held

    // ---- The view: drawing, undo and redo, pan and zoom. ----------------------------------------

    // Keeps the drawing buffer, the canvas of the design picture, the property grid and the window
    // side of the editor (all owned by the main window, which outlives their use here). The buffer's
    // pen is set to solid black, the state the drawing relies on. Until this is called the drawing
    // operations do nothing and the messages go nowhere.
    void attachView(platform::Canvas& buffer, platform::Canvas& picture, platform::Grid& grid, EditorView& view);
    platform::Canvas* canvas = nullptr;         // the drawing buffer, copied onto the visible canvas
    platform::Canvas* pictureCanvas = nullptr;  // where the design picture saved with a design is drawn
    platform::Grid* propertyGrid = nullptr;     // the component-property grid
    EditorView* view = nullptr;                 // visible canvas, status bar, message timer

    // Takes back the last recorded edit. Returns whether the design still has elements (false also
    // when nothing could be taken back: then only the status message "当前已撤销到最原始!").
    bool undo();
    // Repeats the edit taken back last. Returns whether more can be repeated (false also when
    // nothing could be repeated: then only the status message "当前已恢复到最大值!").
    bool redo();

    // Draws the whole design and its dimension chains on the buffer, finds the dimension under the
    // mouse and sets the pointer (hand over a dimension, four-way arrow while panning, else cross).
    void drawDesign();
    // Shows the buffer on the visible canvas.
    void presentCanvas();
    // drawDesign, then (when not panning) finds the element under the mouse and previews the current
    // tool there unless the mouse is over an element; then presentCanvas.
    void redrawWithPreview();

    // Moves every view point of the elements by (to - from); redraw = 1 also draws and presents.
    void translateElements(std::vector<DesignElement>& elements, const CanvasPoint& from, const CanvasPoint& to,
                           int32_t redraw);
    // Moves the editor's frame corners and dimension chains by (to - from) and refreshes the
    // design state's copies of the chains.
    void translateView(const CanvasPoint& from, const CanvasPoint& to);
    // Scales every view point of the elements about the centre; redraw = 1 also redraws with the
    // tool preview.
    void scaleElements(std::vector<DesignElement>& elements, const CanvasPoint& centre, double factor,
                       int32_t redraw);
    // Scales the editor's frame corners and dimension chains about the centre and refreshes the
    // design state's copies of the chains.
    void scaleView(const CanvasPoint& centre, double factor);
    // One wheel step about the mouse: in (delta > 0) by 1.2 or out by 1/1.2, the view, both histories
    // and the design alike; refused with a status message beyond the zoom limits. Nothing on an
    // empty design.
    void zoomByWheel(int32_t delta);
    // One step of panning: the view, both histories and the design move from panAnchor to
    // mousePoint, the design is drawn and presented, and panAnchor becomes mousePoint.
    void panStep();

  private:
    // The preview of the current tool under the mouse (the part of redrawWithPreview after drawDesign).
    void drawToolPreview(platform::Canvas& buffer);
    // Writes a message into status part 0 and starts the timer that clears it.
    void showStatusMessage(const std::string& text);
    // The view, undoneElements, the old and later elements of every redo step, then of every undo
    // step, and last designElements (with redraw), each through the given operations.
    template <class ViewOp, class ElementsOp>
    void transformAll(ViewOp&& viewOp, ElementsOp&& elementsOp);

  public:

  private:
    std::string runDirectory_;
};

}  // namespace lumvex
