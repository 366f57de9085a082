// Tests of the editor's view: taking edits back and repeating them, drawing the design with the
// highlight and the tool preview, and panning and zooming, on a recording canvas and view.
#include "lumvex/editor/editor_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lumvex/editor/element_drawing.h"
#include "lumvex/editor/element_transform.h"
#include "lumvex/geometry/joint_rules.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/material_lines.h"
#include "placement_test_support.h"

namespace lumvex::testing_support {
namespace {

using Op = platform::RecordingCanvas::Op;
using Entry = platform::RecordingCanvas::Entry;

// Runs the outline through the editor's own toScreenPolygon and returns the eight coordinates as a
// vector, so a recorded Polygon entry can be matched by comparing its coords directly.
std::vector<int> polygonOf(const CanvasQuad& outline) {
    std::array<int32_t, 8> p{};
    GeometryHelper().toScreenPolygon(outline, p);
    return {p.begin(), p.end()};
}
// Truncates each end point the way the canvas records coordinates, in the order x1, y1, x2, y2.
// The inner line {320.7, 210.2}-{320.7, 790.9} becomes {320, 210, 320, 790}, which is the line the
// drawing test looks for.
std::vector<int> lineOf(const CanvasSegment& s) {
    return {truncateToInt32(s.p1.x), truncateToInt32(s.p1.y), truncateToInt32(s.p2.x),
            truncateToInt32(s.p2.y)};
}

// The largest distance between corresponding view points of two element lists.
double largestPointDistance(const std::vector<DesignElement>& a, const std::vector<DesignElement>& b) {
    // Lists of different lengths start at 1e300, so any "less than 1e-9" check fails. The loop
    // still compares only the common prefix, and std::max keeps the 1e300.
    double worst = a.size() == b.size() ? 0.0 : 1e300;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        std::vector<CanvasPoint> pa, pb;
        // The loop body runs twice: on the first pass it fills pa from a[i], on the second pb from
        // b[i]. The pointer comparison picks which element to read.
        for (auto* list : {&pa, &pb}) {
            const DesignElement& e = list == &pa ? a[i] : b[i];
            // Seven segments give fourteen points and the two quads below add eight more, in a
            // fixed order. Index k in pa and pb therefore names the same point of the two
            // elements.
            for (const CanvasSegment* s :
                 {&e.centreLine, &e.innerLine, &e.symbol.segment1, &e.symbol.segment2, &e.symbol.segment3,
                  &e.symbol.segment4, &e.symbol.segment5}) {
                list->push_back(s->p1);
                list->push_back(s->p2);
            }
            for (const CanvasQuad* q : {&e.rect, &e.outline})
                for (const CanvasPoint* p : {&q->corner1, &q->corner2, &q->corner3, &q->corner4})
                    list->push_back(*p);
        }
        // Takes the larger of the x and y differences, not the Euclidean distance. Points shifted
        // by (0.5, 0.2) therefore give 0.5.
        for (size_t k = 0; k < pa.size(); ++k)
            worst = std::max({worst, std::fabs(pa[k].x - pb[k].x), std::fabs(pa[k].y - pb[k].y)});
    }
    // Two equal lists, including two empty ones, give exactly 0.
    return worst;
}

// Attaches the editor to two recording canvases, a memory grid and a recording view, so each test
// can inspect what was drawn, presented and written to the status bar.
class EditorViewTest : public PlacementTest {
  protected:
    void SetUp() override {
        PlacementTest::SetUp();
        editor.attachView(buffer, picture, grid, view);
    }
    // hasProfileCode is static and reads profileLines, so that list does not belong to one fixture
    // instance. profileLines and glassLines are emptied before the base tear-down so that no
    // test's material lines reach the next test.
    void TearDown() override {
        profileLines.clear();
        glassLines.clear();
        PlacementTest::TearDown();
    }
    // A casement frame 100-1300 x 100-1500 with a mullion at 700 (elements 1-5), placed and recorded
    // by the editor.
    void placeFrameAndMullion() {
        // Goes through the editor's clicks rather than the builder, so each placement is recorded
        // as an undo step. The two asserts check exactly that: five elements and one step per
        // click.
        clickFrame(kCasementWindowFrame, {100, 100}, {1300, 1500});
        clickBar(kBar, kVertical, {700, 800});
        ASSERT_EQ(designState.designElements.size(), 5u);
        ASSERT_EQ(designState.undoSteps.size(), 2u);
    }
    // The entries a redraw with the preview adds to what drawDesign alone draws.
    std::vector<Entry> previewEntries() {
        buffer.entries.clear();
        editor.drawDesign();
        const size_t designOnly = buffer.entries.size();
        buffer.entries.clear();
        editor.redrawWithPreview();
        // If the redraw drew fewer entries than the design alone, std::min below keeps the slice
        // start within the buffer, so the result is empty instead of out of range.
        EXPECT_GE(buffer.entries.size(), designOnly);
        return {buffer.entries.begin() + static_cast<long>(std::min(designOnly, buffer.entries.size())),
                buffer.entries.end()};
    }
    // Runs the material calculation against the fixture's run directory. This fills profileLines,
    // which hasProfileCode then searches.
    void calculate() { MaterialCalculator(fixture.runDirectory()).calculateMaterials(); }
    // A linear search by code. It is true if any line has the code, so duplicates do not matter.
    static bool hasProfileCode(const std::string& code) {
        return std::any_of(profileLines.begin(), profileLines.end(),
                           [&](const MaterialLine& l) { return l.code == code; });
    }

    // buffer is the canvas the tests inspect for drawing entries. The view records presents,
    // pointer shapes, status text and timer starts.
    platform::RecordingCanvas buffer;
    platform::RecordingCanvas picture;
    platform::MemoryGrid grid;
    RecordingEditorView view;
};

// ---- Undo and redo -----------------------------------------------------------------------------

TEST_F(EditorViewTest, UndoAndRedoAFrameAndABar) {
    placeFrameAndMullion();
    calculate();  // the calculation writes cut lengths into the elements
    // The copy is taken after the calculation, so comparing it with the redone design also covers
    // the values the calculation wrote into the elements.
    const std::vector<DesignElement> placed = designState.designElements;
    // A non-zero selection and hand-built chains, set up so the test can show that undo resets the
    // selection and rebuilds the chains.
    editor.selectedElement = 5;
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    ASSERT_EQ(editor.horizontalChain.size(), 3u);  // frame sides and the mullion

    EXPECT_TRUE(editor.undo());
    EXPECT_EQ(editor.selectedElement, 0);
    EXPECT_EQ(editor.horizontalChain.size(), 2u);  // the chains follow the design
    EXPECT_TRUE(hasProfileCode("K1"));
    EXPECT_FALSE(hasProfileCode("Z1"));  // the mullion's profile line went with it
    // One present for the one undo so far.
    EXPECT_EQ(view.presentCount, 1);

    EXPECT_FALSE(editor.undo());  // the design is empty afterwards
    EXPECT_TRUE(designState.designElements.empty());
    // The second undo took back the frame. Its four elements plus the mullion's one make five on
    // the undone side, held as two redo steps.
    EXPECT_EQ(designState.undoneElements.size(), 5u);
    EXPECT_EQ(designState.redoSteps.size(), 2u);
    EXPECT_TRUE(editor.horizontalChain.empty());
    EXPECT_TRUE(profileLines.empty());

    EXPECT_TRUE(editor.redo());
    EXPECT_FALSE(editor.redo());  // nothing more to repeat
    EXPECT_EQ(designState.designElements, placed);
    EXPECT_TRUE(designState.undoneElements.empty());
    EXPECT_EQ(editor.horizontalChain.size(), 3u);
    EXPECT_TRUE(hasProfileCode("Z1"));
    // Four presents: one for each of the two undos and two redos, including the calls that
    // returned false.
    EXPECT_EQ(view.presentCount, 4);
    EXPECT_TRUE(view.statusWrites.empty());  // a successful step writes no message
}

TEST_F(EditorViewTest, UndoAndRedoAJointGiveTheDesignsBeforeAndAfter) {
    // The bar profile comes from a fixture row, so setJoint below has a different piece to put in
    // its place.
    builder.setProfile(kBar, pieceOf(fixtureRow("PW", "中挺")));
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1600, 1300});
    // The bar is the fifth element, after the four frame sides. That number is passed to setJoint.
    ASSERT_EQ(builder.addBar(kBar, kVertical, {700, 400}), 5);
    int32_t counter = builder.frameKeyCounter();
    calculate();
    const std::vector<DesignElement> before = designState.designElements;
    JointRules().setJoint(20, 5, counter, 40, pieceOf(fixtureRow("PW", "加强中挺")));
    // No message box was raised, so the joint change went through and left an undo step.
    ASSERT_TRUE(dialogs.boxes.empty());
    calculate();
    const std::vector<DesignElement> after = designState.designElements;
    // Guards the test against passing trivially when the joint changes nothing.
    ASSERT_NE(after, before);

    editor.undo();
    EXPECT_EQ(designState.designElements, before);
    editor.redo();
    EXPECT_EQ(designState.designElements, after);
    editor.undo();  // and once more, from the versions the second taking back kept
    EXPECT_EQ(designState.designElements, before);
}

TEST_F(EditorViewTest, NothingToTakeBackOrRepeatOnlyShowsTheMessage) {
    struct Case {
        const char* name;
        bool withDesign;  // a design without history, as after loading one
        std::function<bool(DrawingEditor&)> operation;
        const char* message;
    };
    // Each case expects the operation to fail and show only the message named in its row.
    const Case cases[] = {
        {"undo, empty design", false, [](DrawingEditor& e) { return e.undo(); }, "当前已撤销到最原始!"},
        {"undo, no steps", true, [](DrawingEditor& e) { return e.undo(); }, "当前已撤销到最原始!"},
        {"redo, nothing undone", true, [](DrawingEditor& e) { return e.redo(); }, "当前已恢复到最大值!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty design state and a fresh view, so the counters checked
        // below count only this case's call.
        resetDesignState();
        view = RecordingEditorView();
        buffer.entries.clear();
        if (c.withDesign) {
            builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1500});
            designState.undoSteps.clear();  // as after loading a design
        }
        // Non-zero selection and chain values that a refused step must leave exactly as they are.
        editor.selectedElement = 3;
        editor.horizontalChain = {{100, 50}, {1300, 50}};
        // Snapshot of the whole design state before the call, compared after it to show nothing
        // changed.
        const DesignSnapshot before;
        EXPECT_FALSE(c.operation(editor));
        EXPECT_EQ(view.status[kStatusMessagePart], c.message);
        // A refused step starts the timer once with 1500, presents nothing and draws nothing to
        // the buffer.
        EXPECT_EQ(view.timerStarts, std::vector<int>{1500});
        EXPECT_EQ(view.presentCount, 0);
        EXPECT_TRUE(buffer.entries.empty());
        EXPECT_EQ(editor.selectedElement, 3);
        EXPECT_EQ(editor.horizontalChain.size(), 2u);
        EXPECT_TRUE(DesignSnapshot() == before);
    }
}

// ---- Drawing -----------------------------------------------------------------------------------

TEST_F(EditorViewTest, EachKindIsDrawnItsOwnWay) {
    // The label is set so the corner post's mark has text to draw. That text is the single Text
    // entry the loop expects for that kind.
    designState.cornerMarkLabel = "转折线";
    struct Case {
        ElementKind kind;
        int inward;
        bool symbol;
        int polygons;     // the element's own polygon (a joint's mark adds its arrows)
        bool dashedLine;  // innerLine as a dashed grey line
        int symbolStyle;  // pen style of the five symbol lines, 0 none
    };
    const Case cases[] = {
        {kCasementWindowFrame, 0, false, 1, false, 0},
        {kBar, 0, false, 1, false, 0},
        {kCasementDivisionLine, 0, false, 0, true, 0},
        {kSlidingSeam, 0, false, 0, true, 0},
        {kSlidingDivisionLine, 0, false, 0, true, 0},  // the float 2.9 lies just above 2.9
        {kInwardCasementSash, 1, true, 1, false, platform::kPenDashed},
        {kOutwardCasementSash, 0, true, 1, false, platform::kPenSolid},
        {kSlidingSash, 0, true, 1, false, platform::kPenSolid},
        {kCasementFixedPane, 0, true, 0, false, platform::kPenSolid},  // a pane only by its symbol
        {kSlidingFixedPane, 0, true, 0, false, platform::kPenSolid},
        {kCornerPost, 0, false, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DesignElement e;
        e.kind = c.kind;
        e.number = 1;
        e.inward = c.inward;
        e.orientation = kVertical;
        e.outline = {{300, 200}, {340, 200}, {300, 800}, {340, 800}};
        // screenPolygon is filled the same way polygonOf computes it, so the drawn polygon can be
        // matched against polygonOf(e.outline).
        GeometryHelper().toScreenPolygon(e.outline, e.screenPolygon);
        e.centreLine = {{320, 200}, {320, 800}};
        // Fractional coordinates check that the dashed inner line is drawn truncated, at {320,
        // 210, 320, 790}.
        e.innerLine = {{320.7, 210.2}, {320.7, 790.9}};
        // Only two symbol segments are set, yet five symbol lines are expected for symbol kinds.
        // The drawing therefore draws all five segments, set or not.
        if (c.symbol) {
            e.symbol.segment1 = {{400, 300}, {500, 400}};
            e.symbol.segment2 = {{500, 400}, {400, 500}};
        }
        designState.designElements = {e};
        // Reset before each drawing, so the check on jointMarkReach sees only what this drawing
        // recorded.
        designState.jointMarkReach = {};
        buffer.entries.clear();
        editor.drawDesign();

        ASSERT_FALSE(buffer.entries.empty());
        EXPECT_EQ(buffer.entries[0].op, Op::Clear);
        const auto polygons = buffer.ofKind(Op::Polygon);
        // Only polygons equal to the element's outline are counted. The arrow polygons of a
        // joint's mark are left out.
        const auto own = std::count_if(polygons.begin(), polygons.end(),
                                       [&](const Entry& p) { return p.coords == polygonOf(e.outline); });
        EXPECT_EQ(own, c.polygons);
        for (const Entry& p : polygons) {
            if (p.coords == polygonOf(e.outline)) {
                EXPECT_EQ(p.state.fillColour, kElementFill);
            }
        }
        std::vector<Entry> dashedInner, symbolLines;
        for (const Entry& l : buffer.ofKind(Op::Line)) {
            if (l.coords == std::vector<int>{320, 210, 320, 790}) dashedInner.push_back(l);
            // The dashed inner line and the symbol lines share kSymbolColour, so they are told
            // apart by the inner line's coordinates.
            if (l.state.penColour == kSymbolColour && l.coords != std::vector<int>{320, 210, 320, 790})
                symbolLines.push_back(l);
        }
        EXPECT_EQ(dashedInner.size(), c.dashedLine ? 1u : 0u);
        for (const Entry& l : dashedInner) {
            EXPECT_EQ(l.state.penStyle, platform::kPenDashed);
            EXPECT_EQ(l.state.penColour, kSymbolColour);
        }
        EXPECT_EQ(symbolLines.size(), c.symbolStyle != 0 ? 5u : 0u);
        for (const Entry& l : symbolLines) EXPECT_EQ(l.state.penStyle, c.symbolStyle);
        // A joint's mark with its label, which the editor's drawing records the reach of.
        const bool joint = kindIs(c.kind, kCornerPost);
        EXPECT_EQ(buffer.ofKind(Op::Text).size(), joint ? 1u : 0u);
        // A non-zero reach.y is recorded exactly for the corner post, the only joint kind in the
        // table.
        EXPECT_EQ(designState.jointMarkReach.y != 0.0, joint);
        // The pen is black and solid between drawings.
        EXPECT_EQ(buffer.state.penColour, 0u);
        EXPECT_EQ(buffer.state.penStyle, platform::kPenSolid);
    }
}

TEST_F(EditorViewTest, EmptyDesignIsAClearedBufferWithTheCross) {
    // A non-zero hover index on an empty design shows the redraw resets it to 0.
    editor.hoverDimension = 2;
    editor.redrawWithPreview();
    // An empty design draws only the Clear, then presents the buffer once with the cross pointer.
    ASSERT_EQ(buffer.entries.size(), 1u);
    EXPECT_EQ(buffer.entries[0].op, Op::Clear);
    EXPECT_EQ(editor.hoverDimension, 0);
    EXPECT_EQ(view.pointer, platform::kPointerCross);
    EXPECT_EQ(view.presentCount, 1);
    EXPECT_EQ(view.lastPresented, &buffer);
}

TEST_F(EditorViewTest, TheElementUnderTheMouseTurnsRedOneRedrawLateAndTheSelectionStaysRed) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1500});
    builder.addBar(kBar, kVertical, {700.4, 800});
    // When no polygon matches, the lambda returns 0xFFFFFFFF. A missing polygon then fails both
    // fill checks instead of passing one.
    auto fillOf = [this](int number) {
        for (const Entry& p : buffer.ofKind(Op::Polygon))
            if (p.coords == polygonOf(at(number).outline)) return p.state.fillColour;
        return platform::Colour(0xFFFFFFFF);
    };
    // The mouse sits on the bar, which was placed at the fractional x 700.4.
    editor.mousePoint = {700.4, 800};
    buffer.entries.clear();
    editor.redrawWithPreview();
    // This redraw finds the bar and sets propertyElement, but it filled with the element found by
    // the previous drawing. The highlight therefore appears only on the second redraw.
    EXPECT_EQ(editor.propertyElement, 5);
    EXPECT_EQ(fillOf(5), kElementFill);  // found after this drawing
    buffer.entries.clear();
    editor.redrawWithPreview();
    EXPECT_EQ(fillOf(5), kElementHighlight);

    // The selected element is filled with the highlight wherever the mouse is.
    editor.selectedElement = 2;
    editor.mousePoint = {50, 50};
    // The mouse is now over empty space. This redraw still highlights the bar found last time, and
    // only the next one draws it plain.
    editor.redrawWithPreview();  // the bar is still the element found last
    buffer.entries.clear();
    editor.redrawWithPreview();
    EXPECT_EQ(editor.propertyElement, 0);
    EXPECT_EQ(fillOf(5), kElementFill);
    EXPECT_EQ(fillOf(2), kElementHighlight);
    EXPECT_EQ(fillOf(1), kElementFill);
}

TEST_F(EditorViewTest, PointerIsTheHandOverADimensionTheArrowWhilePanningElseTheCross) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1500});
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    editor.drawDesign();
    ASSERT_FALSE(editor.dimensionBoxes.empty());
    const CanvasQuad& box = editor.dimensionBoxes[0].textBox;
    // The midpoint of the first dimension's text box, taken from corners 1 and 4, lies over that
    // dimension's text.
    const CanvasPoint overText{(box.corner1.x + box.corner4.x) / 2, (box.corner1.y + box.corner4.y) / 2};
    struct Case {
        CanvasPoint mouse;
        int panning;
        int pointer;
    };
    // The hand wins over panning when over a dimension. The move pointer appears only while
    // panning elsewhere, and the cross otherwise.
    for (const Case& c :
         {Case{overText, 0, platform::kPointerHand}, Case{overText, 1, platform::kPointerHand},
          Case{{700, 800}, 1, platform::kPointerMove}, Case{{700, 800}, 0, platform::kPointerCross}}) {
        editor.mousePoint = c.mouse;
        editor.panning = c.panning;
        editor.drawDesign();
        EXPECT_EQ(view.pointer, c.pointer);
        // The hover index is non-zero exactly when the pointer is the hand.
        EXPECT_EQ(editor.hoverDimension != 0, c.pointer == platform::kPointerHand);
    }
    // The dimension under the mouse is drawn highlighted at the next drawing: the chains' texts differ.
    editor.mousePoint = overText;
    // Two drawings are needed because the hovered dimension is highlighted one drawing late, as
    // elements are. After the second, at least one text colour differs from the first text's.
    editor.drawDesign();
    buffer.entries.clear();
    editor.drawDesign();
    const auto texts = buffer.ofKind(Op::Text);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const Entry& t) { return t.state.textColour != texts[0].state.textColour; }));
}

// ---- Tool previews -----------------------------------------------------------------------------

class ToolPreviewTest : public EditorViewTest {
  protected:
    void SetUp() override {
        EditorViewTest::SetUp();
        // A frame with a mullion at x = 700, so the previews have two cells and an existing
        // element to meet.
        builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1500});
        builder.addBar(kBar, kVertical, {700, 800});  // left cell 100-700, right cell 700-1300
    }
    // Sets the tool and mouse point, then returns only what the preview draws beyond the design.
    std::vector<Entry> previewAt(ElementKind tool, CanvasPoint mouse) {
        editor.toolKind = tool;
        editor.mousePoint = mouse;
        return previewEntries();
    }
    static std::vector<Entry> drawn(const std::vector<Entry>& entries, Op op) {
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.op == op) out.push_back(e);
        return out;
    }
};

TEST_F(ToolPreviewTest, FrameToolShowsTheCornerMarkerNearACornerAndTheRubberBand) {
    // The mouse is 11.5 left of and 8 above the corner (100, 100), and the frame tool snaps to it.
    auto marker = previewAt(kCasementWindowFrame, {88.5, 92});  // outside the frame, within 15 of (100, 100)
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_EQ(marker[0].op, Op::Rectangle);
    // The marker spans the snapped corner plus and minus 11, from 89 to 111.
    EXPECT_EQ(marker[0].coords, (std::vector<int>{89, 89, 111, 111}));
    EXPECT_EQ(marker[0].state.penWidth, 3);
    EXPECT_EQ(marker[0].state.penColour, 0x000080u);
    EXPECT_EQ(marker[0].state.brushStyle, platform::kBrushNone);
    EXPECT_EQ(editor.snapPoint, (CanvasPoint{100, 100}));

    // At x = 84 the point is 16 away on x, one past the 15 the snap allows. Nothing is drawn and
    // snapPoint returns to (0, 0).
    EXPECT_TRUE(previewAt(kCasementWindowFrame, {84, 92}).empty());  // 16 away
    EXPECT_EQ(editor.snapPoint, (CanvasPoint{0, 0}));

    // With a first corner pending, the frame tool draws the rubber band from that corner to the
    // mouse. This holds for the sliding frame tool too, and the band's x of 1760.9 is truncated to
    // 1760.
    editor.cornerPending = 1;
    editor.frameCorner1 = {1500, 100};
    auto band = previewAt(kSlidingWindowFrame, {1760.9, 400});
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].coords, (std::vector<int>{1500, 100, 1760, 400}));
    EXPECT_EQ(band[0].state.brushStyle, platform::kBrushNone);
    EXPECT_EQ(band[0].state.penWidth, 0);
}

TEST_F(ToolPreviewTest, BarToolsShowARectangleOrADashedDivisionLine) {
    editor.barOrientation = kHorizontal;
    const CanvasPoint mouse{400, 600.6};
    // The span found for the same point and orientation. The expected bar corners and centre line
    // are derived from it.
    const auto span = editor.geometry.findSpan(mouse, kHorizontal);

    auto bar = previewAt(kBar, mouse);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].op, Op::Rectangle);
    // newBarCorners returns a two-point segment, so lineOf gives the rectangle's four coordinates.
    EXPECT_EQ(bar[0].coords, lineOf(editor.geometry.newBarCorners(span, mouse, kHorizontal)));
    EXPECT_EQ(bar[0].state.fillColour, 0xFF0090u);
    EXPECT_EQ(bar[0].state.brushStyle, platform::kBrushSolid);

    // Each of the three line-only kinds previews the bar's centre line as a dashed line of width
    // 1.
    for (ElementKind kind : {kCasementDivisionLine, kSlidingSeam, kSlidingDivisionLine}) {
        SCOPED_TRACE(kind);
        auto line = previewAt(kind, mouse);
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0].op, Op::Line);
        EXPECT_EQ(line[0].coords, lineOf(editor.geometry.newBarCentreLine(span, mouse, kHorizontal)));
        EXPECT_EQ(line[0].state.penStyle, platform::kPenDashed);
        EXPECT_EQ(line[0].state.penWidth, 1);
    }
}

TEST_F(ToolPreviewTest, NothingIsPreviewedWhereTheToolCannotGo) {
    // A sash in the right cell, so the cell at (1000, 800) is already taken.
    builder.addSash(kInwardCasementSash, {1000, 800});
    editor.barOrientation = kVertical;
    struct Case {
        const char* name;
        ElementKind tool;
        CanvasPoint mouse;
    };
    const Case cases[] = {
        {"bar outside every frame (open span)", kBar, {1500, 800}},
        {"bar over an existing element", kBar, {700, 800}},
        {"bar inside a sash", kBar, {1000, 800}},
        {"sash in a cell that has one", kInwardCasementSash, {1000, 800}},
        {"sash outside every frame", kInwardCasementSash, {1500, 800}},
        {"pane over an element", kCasementFixedPane, {120, 800}},
        {"no tool", 0.0f, {400, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(previewAt(c.tool, c.mouse).empty());
    }
    // While panning, nothing is previewed and propertyElement keeps its value.
    editor.panning = 1;  // and nothing at all while panning
    editor.propertyElement = 7;
    EXPECT_TRUE(previewAt(kBar, {400, 800}).empty());
    EXPECT_EQ(editor.propertyElement, 7);
}

TEST_F(ToolPreviewTest, SashAndPanePreviews) {
    const CanvasPoint mouse{1000.5, 800};
    // The right cell, found from the mouse point. Both the expected sash outlines and the expected
    // symbols are built from it.
    const CanvasQuad cell = editor.geometry.cellRectAt(mouse);
    struct Case {
        ElementKind tool;
        float angle;
        int inward;
        int direction;
    };
    for (const Case& c : {Case{kInwardCasementSash, 45.0f, 1, 1}, Case{kOutwardCasementSash, 90.0f, 0, 3},
                          Case{kSlidingSash, 45.0f, 0, 2}, Case{kSlidingFixedSash, 90.0f, 0, 3}}) {
        SCOPED_TRACE(c.tool);
        editor.globalAngle = c.angle;
        editor.sashInward = c.inward;
        editor.openingDirection = c.direction;
        const auto entries = previewAt(c.tool, mouse);
        // The expected four side outlines: the cell corners, the drawn profile width and the mitre
        // angle, run through the same frameOutline the preview uses.
        std::array<CanvasQuad, 4> outlines;
        editor.geometry.frameOutline(cell.corner1, cell.corner4, designState.drawnProfileWidth, c.angle,
                                     outlines);
        const auto polygons = drawn(entries, Op::Polygon);
        ASSERT_EQ(polygons.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(polygons[i].coords, polygonOf(outlines[i]));
            EXPECT_EQ(polygons[i].state.fillColour, 0xFF0090u);
        }
        // Tools other than the two casement sashes use the sliding symbol. Casements use the
        // opening symbol for the chosen direction.
        const bool sliding = !kindIs(c.tool, kInwardCasementSash) && !kindIs(c.tool, kOutwardCasementSash);
        const SymbolSegments symbol = sliding ? SashSymbol().slidingSymbol(cell, c.direction)
                                              : editor.geometry.openingSymbol(cell, c.direction, 0);
        const auto lines = drawn(entries, Op::Line);
        ASSERT_EQ(lines.size(), 4u);  // segments 1, 2, 4, 5
        const CanvasSegment* expected[] = {&symbol.segment1, &symbol.segment2, &symbol.segment4,
                                           &symbol.segment5};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(lines[i].coords, lineOf(*expected[i]));
            EXPECT_EQ(lines[i].state.penColour, kSymbolColour);
            // Symbol lines are dashed only for an inward sash, matching how the drawing test draws
            // an inward sash's symbol.
            EXPECT_EQ(lines[i].state.penStyle, c.inward == 1 ? platform::kPenDashed : platform::kPenSolid);
        }
        EXPECT_NE(polygons[0].coords, std::vector<int>());
    }
    // Mitred and square previews differ.
    editor.globalAngle = 45.0f;
    const auto mitred = drawn(previewAt(kInwardCasementSash, mouse), Op::Polygon);
    editor.globalAngle = 90.0f;
    EXPECT_NE(drawn(previewAt(kInwardCasementSash, mouse), Op::Polygon)[0].coords, mitred[0].coords);

    // A fixed pane previews no outline, only the first three symbol segments at pen width 2.
    editor.openingDirection = 0;
    const auto pane = previewAt(kCasementFixedPane, mouse);
    const SymbolSegments symbol = editor.geometry.openingSymbol(cell, 0, 0);
    EXPECT_TRUE(drawn(pane, Op::Polygon).empty());
    const auto lines = drawn(pane, Op::Line);
    ASSERT_EQ(lines.size(), 3u);
    const CanvasSegment* expected[] = {&symbol.segment1, &symbol.segment2, &symbol.segment3};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].coords, lineOf(*expected[i]));
        EXPECT_EQ(lines[i].state.penWidth, 2);
        EXPECT_EQ(lines[i].state.penColour, kSymbolColour);
    }
    // The pen ends black and solid after the previews too.
    EXPECT_EQ(buffer.state.penColour, 0u);
    EXPECT_EQ(buffer.state.penStyle, platform::kPenSolid);
}

// ---- Pan and zoom ------------------------------------------------------------------------------

TEST_F(EditorViewTest, WheelOnAnEmptyDesignDoesNothing) {
    editor.mousePoint = {400, 300};
    editor.zoomByWheel(120);
    editor.zoomByWheel(-120);
    // With nothing drawn, the wheel leaves the starting zoom of 7.0, writes no status and presents
    // nothing.
    EXPECT_EQ(designState.designZoom, 7.0);
    EXPECT_TRUE(view.statusWrites.empty());
    EXPECT_EQ(view.presentCount, 0);
}

TEST_F(EditorViewTest, ZoomLimitsAreTestedBeforeTheStep) {
    struct Case {
        int delta;
        int steps;
        double reached;
        const char* message;
    };
    // Each notch scales by 1.2. From 1.0, seventeen steps up reach about 22.19, and thirteen steps
    // down reach about 0.0935. The next notch in the same direction is refused with the message.
    for (const Case& c : {Case{120, 17, std::pow(1.2, 17), "已放大到最大,无法进一步缩放."},
                          Case{-120, 13, std::pow(1.2, -13), "已缩小到最小,无法进一步缩小."}}) {
        SCOPED_TRACE(c.delta);
        resetDesignState();
        designState.designZoom = 1.0;
        builder.addFrame(kCasementWindowFrame, {100, 100}, {300, 400});
        view = RecordingEditorView();
        editor.mousePoint = {200, 200};
        for (int i = 0; i < c.steps; ++i) editor.zoomByWheel(c.delta);
        EXPECT_NEAR(designState.designZoom, c.reached, 1e-9);
        EXPECT_EQ(view.status[kStatusMessagePart], "");  // each step clears the message part
        EXPECT_TRUE(view.timerStarts.empty());
        // One present for each accepted step. The refused step adds none and leaves the elements
        // unchanged.
        EXPECT_EQ(view.presentCount, c.steps);
        const std::vector<DesignElement> before = designState.designElements;
        editor.zoomByWheel(c.delta);
        EXPECT_NEAR(designState.designZoom, c.reached, 1e-9);
        EXPECT_EQ(view.status[kStatusMessagePart], c.message);
        EXPECT_EQ(view.timerStarts, std::vector<int>{1500});
        EXPECT_EQ(designState.designElements, before);
        EXPECT_EQ(view.presentCount, c.steps);
    }
}

TEST_F(EditorViewTest, ZoomKeepsMillimetresThePointUnderTheMouseAndComesBack) {
    placeFrameAndMullion();
    clickSash(kInwardCasementSash, {1000, 800}, 1, 1);
    // After this undo, both the design and the undone elements hold points the zoom must scale.
    editor.undo();  // the sash goes to the redo side, so both histories hold copies
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    editor.frameCorner1 = {100, 100};
    editor.frameCorner2 = {1300, 1500};
    const GeometryHelper& g = editor.geometry;
    // Converts each gap between successive chain points to millimetres. These figures must not
    // change when the zoom does.
    auto chainFigures = [&g](const DimensionChain& chain, bool horizontal) {
        std::vector<double> mm;
        for (size_t i = 1; i < chain.size(); ++i)
            mm.push_back(
                g.toMillimetres(horizontal ? chain[i].x - chain[i - 1].x : chain[i].y - chain[i - 1].y));
        return mm;
    };
    const auto widths = chainFigures(editor.horizontalChain, true);
    const auto heights = chainFigures(editor.verticalChain, false);
    const std::vector<DesignElement> design = designState.designElements;
    const std::vector<DesignElement> undone = designState.undoneElements;
    // The frame's top-left corner, used as the fixed point of the zoom.
    const CanvasPoint corner = at(1).rect.corner1;

    editor.mousePoint = corner;
    editor.zoomByWheel(120);
    // One notch in from 7.0 gives 7.0 × 1.2 = 8.4. The 1200-unit width about the fixed corner
    // grows to 1440.
    EXPECT_NEAR(designState.designZoom, 8.4, 1e-12);
    EXPECT_EQ(at(1).rect.corner1, corner);  // the point under the mouse stays
    EXPECT_NEAR(at(1).rect.corner4.x, corner.x + 1200 * 1.2, 1e-9);
    for (size_t i = 0; i < widths.size(); ++i)
        EXPECT_NEAR(chainFigures(editor.horizontalChain, true)[i], widths[i], 1e-9);
    for (size_t i = 0; i < heights.size(); ++i)
        EXPECT_NEAR(chainFigures(editor.verticalChain, false)[i], heights[i], 1e-9);
    EXPECT_EQ(designState.horizontalChain, editor.horizontalChain);
    EXPECT_EQ(designState.verticalChain, editor.verticalChain);
    // toMillimetres follows the new zoom, so the widened frame still measures 1200.
    EXPECT_NEAR(g.toMillimetres(at(1).rect.corner4.x - at(1).rect.corner1.x), 1200.0, 1e-9);
    EXPECT_EQ(at(5).profile, design[4].profile);

    // A notch in and a notch out about the same point cancel. The last notch out at the corner
    // then undoes the first notch in, so every point returns within 1e-9.
    editor.mousePoint = {432.1, 260.9};
    editor.zoomByWheel(120);
    editor.zoomByWheel(-120);
    editor.mousePoint = corner;
    editor.zoomByWheel(-120);
    EXPECT_NEAR(designState.designZoom, 7.0, 1e-12);
    EXPECT_LT(largestPointDistance(designState.designElements, design), 1e-9);
    EXPECT_LT(largestPointDistance(designState.undoneElements, undone), 1e-9);
    EXPECT_NEAR(editor.frameCorner2.x, 1300, 1e-9);
    // Bars keep an all-zero rectangle, elements without a symbol an all-zero symbol.
    EXPECT_TRUE(isRectAbsent(at(5).rect));
    EXPECT_EQ(at(5).symbol, SymbolSegments());
}

TEST_F(EditorViewTest, PanMovesTheDesignTheHistoriesAndTheViewPoints) {
    // The sliding system is set before the sliding frame is placed.
    designState.slidingWindowSystem = "TW";
    clickFrame(kSlidingWindowFrame, {100, 100}, {1300, 1500});
    clickBar(kSlidingDivisionLine, kVertical, {700, 800});
    clickSash(kSlidingSash, {400, 800}, 1, 0);
    // Four frame sides, the division line and four sash elements. The sliding symbol leaves
    // segment 3 unset.
    ASSERT_EQ(designState.designElements.size(), 9u);
    ASSERT_TRUE(editor.geometry.isPointUnset(at(6).symbol.segment3.p1));
    editor.undo();  // the sash waits on the redo side
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    editor.frameCorner1 = {100, 100};
    editor.frameCorner2 = {1300, 1500};
    const auto chain = editor.horizontalChain;
    std::vector<DesignElement> expectedDesign = designState.designElements;
    std::vector<DesignElement> expectedSash = designState.undoneElements;
    // undoneElements holds the sash in the reverse of the order redo restores it. The expectation
    // is reversed to line up with elements 6 onward after the redo.
    std::reverse(expectedSash.begin(), expectedSash.end());

    editor.panning = 1;
    editor.panAnchor = {500, 500};
    editor.mousePoint = {530, 480};
    // The first step moves by (+30, -20) and the second by (+30.5, -10), a total of (+60.5, -30).
    // The anchor follows the mouse after each step.
    editor.panStep();
    editor.mousePoint = {560.5, 470};
    editor.panStep();
    EXPECT_EQ(editor.panAnchor, (CanvasPoint{560.5, 470}));
    EXPECT_EQ(view.presentCount, 3);  // the undo and each pan step
    EXPECT_EQ(view.pointer, platform::kPointerMove);

    const GeometryHelper& g = editor.geometry;
    translateElementPoints(expectedDesign, {500, 500}, {560.5, 470}, g);
    translateElementPoints(expectedSash, {500, 500}, {560.5, 470}, g);
    EXPECT_LT(largestPointDistance(designState.designElements, expectedDesign), 1e-9);
    // 100 + 60.5 = 160.5 and 1500 - 30 = 1470. The frame corners move with the design.
    EXPECT_NEAR(editor.frameCorner1.x, 160.5, 1e-9);
    EXPECT_NEAR(editor.frameCorner2.y, 1470, 1e-9);
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_NEAR(editor.horizontalChain[i].x, chain[i].x + 60.5, 1e-9);
    EXPECT_EQ(designState.horizontalChain, editor.horizontalChain);
    EXPECT_TRUE(isRectAbsent(at(5).rect));  // the division line keeps no rectangle

    // Panning is stopped before the redo. The sash that comes back must carry the pan applied
    // while it was undone.
    editor.panning = 0;
    editor.redo();  // the sash comes back under the pan applied meanwhile
    const std::vector<DesignElement> sash(designState.designElements.begin() + 5,
                                          designState.designElements.end());
    EXPECT_LT(largestPointDistance(sash, expectedSash), 1e-9);
    EXPECT_EQ(sash[0].symbol.segment3, CanvasSegment());  // segment 3 of the sliding symbol stays unset
}

TEST_F(EditorViewTest, PannedJointStepComesBackUnderThePan) {
    builder.setProfile(kBar, pieceOf(fixtureRow("PW", "中挺")));
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1600, 1300});
    builder.addBar(kBar, kVertical, {700, 400});
    int32_t counter = builder.frameKeyCounter();
    JointRules().setJoint(20, 5, counter, 40, pieceOf(fixtureRow("PW", "加强中挺")));
    std::vector<DesignElement> after = designState.designElements;
    editor.undo();  // the changed elements' later versions wait in the redo step
    std::vector<DesignElement> before = designState.designElements;
    editor.mousePoint = {250, 300};
    editor.panAnchor = {200, 200};
    // A pan of (+50, +100) while the joint's later versions wait in the redo step. Both redo and
    // undo must give versions moved by the same amount.
    editor.panStep();
    editor.redo();
    translateElementPoints(after, {200, 200}, {250, 300}, editor.geometry);
    EXPECT_LT(largestPointDistance(designState.designElements, after), 1e-9);
    editor.undo();
    translateElementPoints(before, {200, 200}, {250, 300}, editor.geometry);
    EXPECT_LT(largestPointDistance(designState.designElements, before), 1e-9);
}

TEST_F(EditorViewTest, FramePannedOntoTheAxisKeepsItsRectangle) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1500});
    editor.panAnchor = {100, 300};
    // A pan of (-100, 0) puts the frame's left edge exactly on x = 0.
    editor.mousePoint = {0, 300};  // the left edge onto x = 0
    editor.panStep();
    EXPECT_EQ(at(1).rect.corner1, (CanvasPoint{0, 100}));
    editor.mousePoint = {30.5, 320};
    editor.panStep();
    // All four frame sides share the frame rectangle, now moved by (+30.5, +20) from (0, 100).
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(at(n).rect.corner1, (CanvasPoint{30.5, 120}));
        EXPECT_EQ(at(n).rect.corner4, (CanvasPoint{1230.5, 1520}));
    }
    EXPECT_EQ(at(1).outline.corner1, (CanvasPoint{30.5, 120}));  // the outline went the same way
    // The cell inside still answers from the moved rectangle.
    EXPECT_FALSE(editor.geometry.isRectUnset(editor.geometry.cellRectAt({600, 800})));
}

}  // namespace
}  // namespace lumvex::testing_support
