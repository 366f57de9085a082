// Tests of placing outer frames, sashes and fixed panes: the refusals of the rectangle tools and of
// their side profiles, and the side rules of the four new bars.
#include <functional>

#include "common/ini.h"
#include "placement_test_support.h"

namespace lumvex {
namespace {

using namespace testing_support;

// Adds nothing to PlacementTest: each test starts with its temporary run directory, the PW, PD, TW
// and TD systems, zoom 7 and the DesignBuilder and click helpers.
class SashPlacementTest : public PlacementTest {};

// Each case draws one outer frame (plus whatever prepare adds), snapshots the whole design, clicks
// one sash or pane tool, and then checks three things: the design is the same as the snapshot, the
// frame key counter moved by keysUsed, and exactly the expected box was shown.
TEST_F(SashPlacementTest, RefusedRectanglesChangeNothing) {
    struct Case {
        const char* name;
        ElementKind frame;
        std::function<void(DesignBuilder&)> prepare;  // more of the design, or another system
        ElementKind kind;                             // the tool
        int32_t direction;
        const char* message;  // nullptr: refused without a message
        int keysUsed;         // 1 when the side profiles refused it
    };
    // Makes a prepare step that puts a vertical bar of the given kind at x 700. That splits the
    // frame's 100..1300 width into two cells, and the click at x 400 lands in the left one.
    auto division = [](ElementKind kind) {
        return [kind](DesignBuilder& b) { b.addBar(kind, kVertical, {700, 800}); };
    };
    const Case cases[] = {
        {"cell open at the click", kCasementWindowFrame, nullptr, kInwardCasementSash, 1, nullptr, 0},
        {"sliding sash in a casement frame", kCasementWindowFrame, division(kSlidingDivisionLine),
         kSlidingSash, 1, placement::kSashKindMismatch, 0},
        {"sliding fixed sash in a sliding fixed frame", kSlidingWindowFixedFrame,
         division(kSlidingDivisionLine), kSlidingFixedSash, 3, placement::kSashKindMismatch, 0},
        {"sliding sash beside a plain bar only", kSlidingWindowFrame, division(kBar), kSlidingSash, 1,
         placement::kNoSlidingDivision, 0},
        {"sliding fixed pane in a casement door frame", kCasementDoorFrame, nullptr, kSlidingFixedPane, 0,
         placement::kPaneKindMismatch, 0},
        {"inward sash in a sliding window frame", kSlidingWindowFrame, nullptr, kInwardCasementSash, 1,
         placement::kSashKindMismatch, 0},
        {"casement pane in a sliding door frame", kSlidingDoorFrame, nullptr, kCasementFixedPane, 0,
         placement::kSashKindMismatch, 0},
        {"pane where a sash stands", kCasementWindowFrame,
         [](DesignBuilder& b) {
             // The sash fills the one cell of the frame, so the pane click at (400, 800) meets a
             // sash already standing there.
             b.addSash(kInwardCasementSash, {700, 800});
         },
         kCasementFixedPane, 0, placement::kSashAlreadyThere, 0},
        {"no left profile of the part", kCasementWindowFrame,
         [](DesignBuilder&) { designState.casementWindowSystem = "无此系统"; }, kOutwardCasementSash, 1,
         placement::kNoMaterial, 1},
        {"fixed pane beside a sliding window frame without side cover", kSlidingWindowFrame,
         [](DesignBuilder&) { designState.slidingWindowSystem = "TW2"; }, kSlidingFixedPane, 0,
         placement::kNoSideCover, 1},
        {"fixed pane beside a sliding door frame without side cover", kSlidingDoorFrame, nullptr,
         kSlidingFixedPane, 0, placement::kNoSideCover, 1},
    };
    // Every case resets the design and runs SetUp again, so fixture files, editor defaults and
    // system names changed by an earlier prepare do not carry into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetDesignState();
        SetUp();
        DesignBuilder b;
        b.addFrame(c.frame, {100, 100}, {1300, 1600});
        if (c.prepare) c.prepare(b);
        // The editor starts from the builder's key counter, so any difference after the click is
        // the keys the click itself used.
        editor.frameKeyCounter = b.frameKeyCounter();
        // A non-empty redo side means a refused click that cleared or consumed redo steps would
        // show up in the snapshot comparison.
        putOnRedoSide();
        // The member initialisers copy the design state when the snapshot is constructed, so this
        // records the state before the click.
        const DesignSnapshot before;
        dialogs.boxes.clear();

        // The open cell is clicked outside the frame.
        clickSash(c.kind, c.message == nullptr ? CanvasPoint{1500, 800} : CanvasPoint{400, 800}, c.direction,
                  0);

        EXPECT_TRUE(DesignSnapshot() == before);
        // A refusal made by the side-profile lookup still uses one key (keysUsed 1); refusals made
        // earlier, such as an open cell or a kind mismatch, leave the counter alone.
        EXPECT_EQ(editor.frameKeyCounter, b.frameKeyCounter() + c.keysUsed);
        expectMessage(c.message);
    }
}

// A first corner with x 0 or y 0 is dropped without elements, without a box and without using a
// key; the counter stays at 0.
TEST_F(SashPlacementTest, FrameWithACornerOnTheCanvasEdgeIsNotPlaced) {
    for (CanvasPoint corner1 : {CanvasPoint{0, 100}, CanvasPoint{100, 0}}) {
        clickFrame(kCasementWindowFrame, corner1, {1300, 1600});
        EXPECT_TRUE(designState.designElements.empty());
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(editor.frameKeyCounter, 0);
    }
}

TEST_F(SashPlacementTest, CasementSashStandsInASlidingFixedFrameOnly) {
    // The sliding-window part list gains a casement sash part, so that only the frame kind decides.
    const std::string parts = fixture.path("Yybw.ini");
    // The sliding-window part list in Yybw.ini gains the inward sash part. Its XCLX list gains one
    // more entry after a comma, so the part is listed for that series.
    ASSERT_TRUE(
        fixture.writeIni("Yybw.ini", "tlc", "Data", common::iniRead(parts, "tlc", "Data") + ",内开扇"));
    ASSERT_TRUE(fixture.writeIni("Yybw.ini", "tlc", "XCLX", common::iniRead(parts, "tlc", "XCLX") + ",3"));
    std::vector<MaterialRow> rows = fixtureRows();
    // TW gets an inward sash record, so a material exists and only the frame kind can refuse the
    // click.
    rows.push_back(row(kSlidingWindow, "TW", "内开扇", "TN"));
    ASSERT_TRUE(fixture.writeMaterials(rows));
    // The fixed frame is elements 1..4 and the sliding frame 5..8; the builder's keys are handed
    // to the editor next.
    builder.addFrame(kSlidingWindowFixedFrame, {100, 100}, {1300, 1600});
    builder.addFrame(kSlidingWindowFrame, {1400, 100}, {2600, 1600});
    followBuilder();
    // The click at x 700 falls inside the fixed frame. Its four sides become elements 9..12, take
    // the TN record and stay in unit 1.
    clickSash(kInwardCasementSash, {700, 800}, 1, 1);
    ASSERT_EQ(designState.designElements.size(), 12u);
    EXPECT_EQ(at(9).kind, kInwardCasementSash);
    EXPECT_EQ(at(9).profile.code, "TN");
    EXPECT_EQ(at(9).unitNumber, 1);
    // The same tool inside the plain sliding frame is refused with the kind-mismatch box and adds
    // nothing.
    clickSash(kInwardCasementSash, {2000, 800}, 1, 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, placement::kSashKindMismatch);
    EXPECT_EQ(designState.designElements.size(), 12u);
}

TEST_F(SashPlacementTest, FrameSidesInOrderWithConsecutiveNumbersAndKeys) {
    clickFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
    ASSERT_EQ(designState.designElements.size(), 4u);
    // Sides come out in the order left, right, top, bottom. Verticals are 1600 - 100 = 1500 long
    // and horizontals 1300 - 100 = 1200; side n carries profile side n.
    const int32_t orientation[] = {kVertical, kVertical, kHorizontal, kHorizontal};
    const double length[] = {1500, 1500, 1200, 1200};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(at(n).number, n);
        EXPECT_EQ(at(n).frameKey, 1);
        EXPECT_EQ(at(n).profile.side, n);
        EXPECT_EQ(at(n).profile.code, "K1");
        EXPECT_EQ(at(n).attachedIds, "7,");
        EXPECT_EQ(at(n).orientation, orientation[n - 1]);
        EXPECT_DOUBLE_EQ(at(n).profile.drawnLength, length[n - 1]);
        EXPECT_EQ(at(n).profile.endAngles, (AnglePair{45.0f, 45.0f}));
        EXPECT_EQ(at(n).sashEndJoints, EndJointPair());
        EXPECT_EQ(at(n).openingDirection, 1);
        EXPECT_EQ(at(n).inward, 1);
    }
    // All four sides are undone as one step that appended 4 elements.
    EXPECT_EQ(designState.undoSteps.size(), 1u);
    EXPECT_EQ(designState.undoSteps[0].appendedCount, 4);
    EXPECT_EQ(designState.undoSteps[0].changeKind, 0);

    // The next rectangle takes the next key; one refused by its profiles uses one up.
    clickSash(kInwardCasementSash, {700, 800}, 1, 1);
    // The sash sides are elements 5..8 and take key 2, so keys are shared by frames and sashes.
    EXPECT_EQ(at(5).frameKey, 2);
    EXPECT_EQ(at(8).profile.side, 4);
    // Without this system the frame is refused by its profiles. The count stays at 8, but key 3 is
    // used, which is why the next frame gets key 4.
    designState.casementWindowSystem = "无此系统";
    clickFrame(kCasementWindowFrame, {1400, 100}, {2600, 1600});
    EXPECT_EQ(designState.designElements.size(), 8u);
    designState.casementWindowSystem = "PW";
    clickFrame(kCasementWindowFrame, {1400, 100}, {2600, 1600});
    ASSERT_EQ(designState.designElements.size(), 12u);
    EXPECT_EQ(at(9).frameKey, 4);
    EXPECT_EQ(at(12).number, 12);
    EXPECT_EQ(at(12).unitNumber, 2);  // a new outer frame is a window unit of its own
}

TEST_F(SashPlacementTest, RightOpeningSlidingSashSwapsItsSideProfilesButNotTheirIds) {
    builder.addFrame(kSlidingWindowFrame, {100, 100}, {1300, 1600});
    builder.addBar(kSlidingDivisionLine, kVertical, {700, 800});
    followBuilder();
    clickSash(kSlidingSash, {400, 800}, 1, 0);
    clickSash(kSlidingSash, {1000, 800}, 2, 0);
    ASSERT_EQ(designState.designElements.size(), 13u);
    const char* left[] = {"S1", "S2", "S3", "S4"};
    // For direction 2 the records of sides 1 and 2 are swapped (S2 on side 1, S1 on side 2). The
    // attached ids still follow side order.
    const char* right[] = {"S2", "S1", "S3", "S4"};
    const char* ids[] = {"11,", "12,", "13,", "14,"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(6 + i).profile.code, left[i]);
        EXPECT_EQ(at(10 + i).profile.code, right[i]);
        EXPECT_EQ(at(10 + i).profile.side, i + 1);
        EXPECT_EQ(at(10 + i).attachedIds, ids[i]);
    }
    EXPECT_EQ(at(10).openingDirection, 2);
    EXPECT_EQ(at(10).inward, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SashPlacementTest, SlidingFrameWithASideRecordFirstGetsSquareCorners) {
    for (bool sideFirst : {false, true}) {
        SCOPED_TRACE(sideFirst);
        resetDesignState();
        SetUp();
        std::vector<MaterialRow> rows = fixtureRows();
        // A side-3 record of the frame part placed ahead of the others turns the left and top
        // corners square (90) instead of the global 45.
        if (sideFirst) rows.insert(rows.begin(), row(kSlidingWindow, "TW", "推拉窗框", "T3", 3));
        ASSERT_TRUE(fixture.writeMaterials(rows));
        ASSERT_EQ(editor.globalAngle, 45.0f);
        clickFrame(kSlidingWindowFrame, {100, 100}, {1300, 1600});
        ASSERT_EQ(designState.designElements.size(), 4u);
        const float angle = sideFirst ? 90.0f : 45.0f;
        EXPECT_EQ(at(1).profile.endAngles, (AnglePair{angle, angle}));
        EXPECT_EQ(at(3).profile.endAngles, (AnglePair{angle, angle}));
    }
}

TEST_F(SashPlacementTest, CasementDoorWithAnotherBottomProfileGetsSquareBottomCorners) {
    for (bool sill : {false, true}) {
        SCOPED_TRACE(sill);
        resetDesignState();
        SetUp();
        std::vector<MaterialRow> rows = fixtureRows();
        // A separate side-4 door frame record "MS" becomes the bottom. The bottom turns square at
        // both ends, the left and right sides become square at their second end, and the top keeps
        // 45 at both.
        if (sill) rows.push_back(row(kCasementDoor, "PD", "门框", "MS", 4));
        ASSERT_TRUE(fixture.writeMaterials(rows));
        clickFrame(kCasementDoorFrame, {100, 100}, {1000, 2200});
        ASSERT_EQ(designState.designElements.size(), 4u);
        EXPECT_EQ(at(4).profile.code, sill ? "MS" : "M1");
        const float bottom = sill ? 90.0f : 45.0f;
        EXPECT_EQ(at(4).profile.endAngles, (AnglePair{bottom, bottom}));
        EXPECT_EQ(at(1).profile.endAngles, (AnglePair{45.0f, bottom}));
        EXPECT_EQ(at(2).profile.endAngles, (AnglePair{45.0f, bottom}));
        EXPECT_EQ(at(3).profile.endAngles, (AnglePair{45.0f, 45.0f}));
        EXPECT_EQ(designState.undoSteps.size(), 1u);
    }
}

TEST_F(SashPlacementTest, SlidingFixedPaneNeedsASideCoverOnlyBesideASlidingFrame) {
    // The pane between two division lines touches no frame side: no side cover record is asked for.
    designState.slidingWindowSystem = "TW2";
    builder.addFrame(kSlidingWindowFrame, {100, 100}, {1300, 1600});
    builder.addBar(kSlidingDivisionLine, kVertical, {500, 800});
    builder.addBar(kSlidingDivisionLine, kVertical, {900, 800});
    followBuilder();
    clickSash(kSlidingFixedPane, {700, 800}, 0, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    // 4 frame sides + 2 division lines + 4 pane sides = 10, and the pane's first side is element
    // 7.
    ASSERT_EQ(designState.designElements.size(), 10u);
    EXPECT_EQ(at(7).profile.code, "TG");
    // In a sliding fixed frame it stands without a side cover too.
    builder.addFrame(kSlidingWindowFixedFrame, {1400, 100}, {2600, 1600});
    followBuilder();
    clickSash(kSlidingFixedPane, {2000, 800}, 0, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(designState.designElements.size(), 18u);
}

}  // namespace
}  // namespace lumvex
