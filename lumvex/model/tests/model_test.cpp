// Tests of the design model: kind codes and ranges, default records, copies and the reset of the state.
#include <gtest/gtest.h>

#include "lumvex/model/design_state.h"

namespace lumvex {
namespace {

TEST(ElementKindTest, SinglePrecisionCodesMatchTheirDecimalCodes) {
    // Stored as float32 these codes differ from their decimal values by a few 1e-8.
    EXPECT_NE(static_cast<double>(kSlidingWindowFrame), 1.1);
    // kindIs widens the float to double and accepts a gap of up to 1e-7. The float error of 1.1f
    // is only a few 1e-8, so it matches.
    EXPECT_TRUE(kindIs(kSlidingWindowFrame, 1.1));
    EXPECT_TRUE(kindIs(kSlidingSeam, 2.81));
    EXPECT_TRUE(kindIs(kOutwardCasementSash, 3.01));
    EXPECT_TRUE(kindIs(kSlidingDivisionLine, 2.9));
    // The codes 2.81 and 2.8 differ by 0.01, far beyond the tolerance, so they must not match.
    EXPECT_FALSE(kindIs(kSlidingSeam, 2.8));
}

TEST(ElementKindTest, RangesTakeTheirBoundsWithTheTolerance) {
    struct Case {
        float kind;
        bool frame, bar, sash, pane;
    };
    // A kind that lies exactly on a bound belongs to the upper range: atLeast accepts 2.0f as a
    // bar, and below rejects it as a frame. Kinds 20 and 21 fall in no range.
    const Case cases[] = {
        {1.0f, true, false, false, false},
        {kFixedSideFrameBar, true, false, false, false},
        {kSlidingWindowFixedFrame, true, false, false, false},
        {2.0f, false, true, false, false},
        {kSlidingDivisionLine, false, true, false, false},
        {3.0f, false, false, true, false},
        {kSlidingFixedSash, false, false, true, false},
        {4.0f, false, false, false, true},
        {kSlidingFixedPane, false, false, false, true},
        {kCornerPost, false, false, false, false},
        {kSpliceStrip, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The trace prints the kind of any failing row.
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(isFrameKind(c.kind), c.frame);
        EXPECT_EQ(isBarKind(c.kind), c.bar);
        EXPECT_EQ(isSashKind(c.kind), c.sash);
        EXPECT_EQ(isPaneKind(c.kind), c.pane);
        // The combined test must equal the union of the sash and pane tests.
        EXPECT_EQ(isSashOrPaneKind(c.kind), c.sash || c.pane);
    }
}

TEST(ElementKindTest, SeriesOfFrameKinds) {
    EXPECT_EQ(seriesOfFrameKind(kCasementWindowFrame), "平开窗系列");
    EXPECT_EQ(seriesOfFrameKind(kCasementDoorFrame), "平开门系列");
    EXPECT_EQ(seriesOfFrameKind(kSlidingWindowFrame), "推拉窗系列");
    EXPECT_EQ(seriesOfFrameKind(kSlidingWindowFixedFrame), "推拉窗系列");
    EXPECT_EQ(seriesOfFrameKind(kSlidingDoorFrame), "推拉门系列");
    EXPECT_EQ(seriesOfFrameKind(kSlidingDoorFixedFrame), "推拉门系列");
    // Kind 1.8 is below 2 and so counts as a frame kind, yet it names no series.
    EXPECT_EQ(seriesOfFrameKind(kFixedSideFrameBar), "");
    EXPECT_EQ(seriesOfFrameKind(kBar), "");
}

TEST(DesignElementTest, ADefaultElementIsAllZeroWithEightPolygonItems) {
    DesignElement e;
    ASSERT_EQ(e.screenPolygon.size(), 8u);
    // The {} initialiser zeroes all eight polygon entries.
    for (int32_t v : e.screenPolygon) EXPECT_EQ(v, 0);
    EXPECT_EQ(e.symbol.segment5.p2.x, 0.0);
    EXPECT_EQ(e.links.throughLength, 0);
    EXPECT_EQ(e.links.end2Frames.starting, 0);
    EXPECT_TRUE(e.profile.name.empty());
    EXPECT_TRUE(e.attachedIds.empty());
}

TEST(DesignElementTest, ACopyOwnsEverythingItHolds) {
    DesignElement e;
    e.profile.name = "边框";
    e.profile.endAngles = {45.0f, 90.0f};
    e.outline.corner3 = {7.0, 8.0};
    e.attachedIds = "12,";
    UndoStep step;
    step.oldElements.push_back(e);
    step.oldNumbers.push_back(3);

    // Copying a step copies its elements with their strings and arrays. Changing the copy and then
    // replacing it must leave the original's values unchanged.
    UndoStep copy = step;
    copy.oldElements[0].profile.name = "中挺";
    copy.oldElements[0].profile.endAngles.end1 = 90.0f;
    copy.oldElements[0].outline.corner3.x = 0.0;
    copy.oldElements[0].attachedIds.clear();
    copy = UndoStep();  // dropping the copy leaves the original intact

    EXPECT_EQ(step.oldElements[0].profile.name, "边框");
    EXPECT_EQ(step.oldElements[0].profile.endAngles.end1, 45.0f);
    EXPECT_EQ(step.oldElements[0].outline.corner3.x, 7.0);
    EXPECT_EQ(step.oldElements[0].attachedIds, "12,");
}

TEST(DesignStateTest, ResetRestoresTheStartUpValues) {
    // Several members are set away from their defaults so the reset has something to put back.
    designState.designZoom = 1.44;
    designState.header.code = "M2";
    designState.designElements.resize(3);
    designState.undoSteps.resize(2);
    designState.drawnProfileWidth = 60;
    resetDesignState();
    EXPECT_EQ(designState.designZoom, 1.0);
    EXPECT_EQ(designState.header.code, "C1");
    EXPECT_EQ(designState.header.quantity, 1);
    EXPECT_EQ(designState.header.sillHeight, 900);
    EXPECT_EQ(designState.drawnProfileWidth, 50);
    EXPECT_TRUE(designState.designElements.empty());
    EXPECT_TRUE(designState.undoSteps.empty());
}

TEST(DesignStateTest, ElementAtFindsElementsByNumber) {
    resetDesignState();
    designState.designElements.resize(2);
    designState.designElements[1].number = 2;
    // A pointer comparison shows that elementAt returns the element inside the vector itself, not
    // a copy.
    EXPECT_EQ(elementAt(2), &designState.designElements[1]);
    // Zero, a number one past the size and a negative number all fall outside 1..size and give
    // nullptr.
    EXPECT_EQ(elementAt(0), nullptr);
    EXPECT_EQ(elementAt(3), nullptr);
    EXPECT_EQ(elementAt(-1), nullptr);
    // The state is reset afterwards so the two elements do not leak into other tests.
    resetDesignState();
}

}  // namespace
}  // namespace lumvex
