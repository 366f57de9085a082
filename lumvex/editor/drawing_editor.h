// DrawingEditor: the editing state of the current design and the commands that place its elements.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

class DesignList;
class ExpressionEvaluator;
class SystemComboBox;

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
                        std::optional<int32_t> inward = std::nullopt,
                        std::optional<float> angle = std::nullopt);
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
    void appendSideBars(const std::array<ProfilePiece, 4>& sideProfiles,
                        const std::array<CanvasQuad, 4>& outlines, const CellCrossings& crossings,
                        int32_t width, DesignElement& templateElement,
                        const std::array<std::string, 4>& sideIds);

    // ---- The window's events, the design lists and the bar and drawing commands. -------------------

    // Attaches the window: the drawing buffer, the canvas of the design picture, the window side, the
    // component-property grid and the evaluator of the accessory scripts (all owned by the window);
    // then sets the start values of the tool options.
    void attachControls(platform::Canvas& buffer, platform::Canvas& picture, EditorView& editorView,
                        platform::Grid& grid, ExpressionEvaluator& evaluator);
    ExpressionEvaluator* scriptComponent = nullptr;
    // Sizes the drawing buffer.
    void resizeCanvas(int32_t width, int32_t height);

    // A left click at (x, y): selects the element under the mouse (or clears the selection outside
    // every cell), edits the dimension under the mouse, and with a tool active and no element under
    // the mouse places the tool's element. Every placement attempt is followed by the after-edit
    // sequence: materials, the redo side emptied, dimension chains, drawing. Key state 1 on a frame's
    // second click takes only its x, key state 2 only its y.
    void onCanvasLeftClick(int32_t x, int32_t y, int32_t keyState);
    // The materials calculated anew, the redo side emptied, the chains rebuilt, drawn and shown.
    void afterEdit();
    void onCanvasMouseMove(int32_t x, int32_t y, int32_t keyState);
    // Keys by their code: letters and digits as capital ASCII, Esc 27.
    void onCanvasKeyDown(int32_t key);
    void onCanvasKeyUp(int32_t key);
    // The pair (258, 3) starts a pan, any other pair ends it.
    void onInputDeviceEvent(int32_t a, int32_t b);
    // The pop-up menu a right click asks for: 1 the bar menu (a selected plain bar), 2 the left and
    // right end angles (a selected horizontal frame bar), 3 the top and bottom end angles (a selected
    // vertical frame bar), 0 none. The window pops it up at the mouse.
    int32_t onCanvasRightClick(int32_t x, int32_t y, int32_t keyState) const;
    void onCanvasFocus() {}
    void onCanvasBlur() {}

    // Opens the DesignFile of the list's selected row into the editor; the combo boxes show the saved
    // systems where they hold them. The histories are emptied. False, with the design unchanged, when
    // no row is selected, the row has no name or the file cannot be read (a damaged file is told).
    bool loadDesign(const DesignList& list, SystemComboBox& casementWindow, SystemComboBox& casementDoor,
                    SystemComboBox& slidingWindow, SystemComboBox& slidingDoor);
    // True when a file named like the design code already exists in the open category. A missing
    // category (categoryOk 0) or an empty drawing (hasDrawing 0) is refused with a message.
    bool checkBeforeSave(int32_t& categoryOk, int32_t& hasDrawing);
    // Saves both design files into the open category (projectName: the project of the project tree's
    // current item); 1 when saved, 0 when refused.
    int32_t saveCurrentDesign(const std::string& projectName);
    // Adds the row of a DesignFile of the open category at the end, or with replace 1 refreshes the
    // row that carries the name (a name no row carries is added at the end).
    void showDesignRow(DesignList& list, const std::string& name, int32_t replace);
    // The first row whose column 1 is the name, kNoRow when none.
    static constexpr int32_t kNoRow = -1;
    int32_t findDesignRow(const DesignList& list, const std::string& name) const;
    // The category list tagged project + "|" + category, the first made.
    bool findCategoryList(DesignList*& list, const std::string& project, const std::string& category) const;
    // Deletes both files of every selected design and its row. A DesignFile that cannot be deleted
    // keeps its row (and its MaterialDataFile) and is told.
    void deleteSelectedDesigns(DesignList& list);
    // Shows the header of the selected row's DesignFile in column 1 of rows 1 to 5 of the grid and
    // takes it into the design header.
    void showDesignHeader(platform::Grid& grid, const DesignList& list);
    // The category list views in the order they were made (the main window makes and fills them).
    std::vector<DesignList*> categoryLists;

    // One end (1 or 2) of the selected frame bar to a mitre (45) or butt (90) corner, as one undo step.
    void setSelectedEndAngle(int32_t end, float angle);
    // The selected bar becomes a corner post (mode 20) or a splice strip (any other mode).
    void setSelectedBarJoint(int32_t mode);
    // The selected bar runs through its crossing bars.
    void setSelectedBarThrough();
    // Empties the design and the histories; no tool, zoom 1, frame keys from 1 again.
    void clearDrawing();
    // Copies the drawing into the CAD application; an empty drawing is refused with a message.
    void exportDrawingToCad();
    // The copy of a drawn design into the CAD application, set by the window that offers it.
    std::function<void()> cadExport;

    // ---- Editing state.
    int32_t cornerPending = 0;    // 1 after the first corner of a new outer frame
    CanvasPoint frameCorner1;     // first corner of the frame being drawn
    CanvasPoint frameCorner2;     // second corner of the last frame
    CanvasPoint mousePoint;       // last mouse position on the canvas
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
    void attachView(platform::Canvas& buffer, platform::Canvas& picture, platform::Grid& grid,
                    EditorView& view);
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
    void translateElements(std::vector<DesignElement>& elements, const CanvasPoint& from,
                           const CanvasPoint& to, int32_t redraw);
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
