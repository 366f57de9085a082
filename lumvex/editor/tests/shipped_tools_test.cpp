// Every drawing tool, used in a frame of its series on the shipped material database and part lists,
// finds its material and gets the shipped profile of the chosen system.
#include "placement_test_support.h"

namespace lumvex {
namespace {

using namespace testing_support;

class ShippedToolsTest : public PlacementTest {
  protected:
    void SetUp() override {
        PlacementTest::SetUp();
        editor = DrawingEditor(shippedRunDirectory());
        editor.initEditorDefaults();
        designState.designZoom = 7.0;
        // The first system of each series, as the main window chooses them at start.
        designState.casementWindowSystem = "恒达50平开窗";
        designState.casementDoorSystem = "恒达70平开门";
        designState.slidingWindowSystem = "恒达88推拉窗";
        designState.slidingDoorSystem = "恒达110推拉门";
    }
};

TEST_F(ShippedToolsTest, EveryToolFindsTheProfileOfItsSeries) {
    struct Tool {
        const char* name;
        ElementKind kind;
        int32_t option;  // bar orientation, or opening direction of a sash or pane
        ElementKind frame;
        const char* code;  // of the new element (its left side for a rectangle)
    } tools[] = {
        {"平开窗框", kCasementWindowFrame, 0, kCasementWindowFrame, "HD50-01"},
        {"平开门框", kCasementDoorFrame, 0, kCasementDoorFrame, "HD70-01"},
        {"推拉窗框", kSlidingWindowFrame, 0, kSlidingWindowFrame, "HD88-01"},
        {"推拉窗固框", kSlidingWindowFixedFrame, 0, kSlidingWindowFixedFrame, "HD88-06"},
        {"推拉门框", kSlidingDoorFrame, 0, kSlidingDoorFrame, "HD110-01"},
        {"推拉门固框", kSlidingDoorFixedFrame, 0, kSlidingDoorFixedFrame, "HD110-06"},
        {"实体杆件(通用)", kBar, kVertical, kCasementWindowFrame, "HD50-03"},
        {"分格线条(推拉通用)", kSlidingDivisionLine, kVertical, kSlidingWindowFrame, "HD88-12"},
        {"推拉对缝(推拉专用)", kSlidingSeam, kVertical, kSlidingDoorFrame, "HD110-11"},
        {"分格线条(平开通用)", kCasementDivisionLine, kVertical, kCasementDoorFrame, "HD70-06"},
        {"带固定上滑(推拉专用)", kBarWithFixedUpperRail, kHorizontal, kSlidingWindowFrame, "HD88-08"},
        {"带固定下滑(推拉专用)", kBarWithFixedLowerRail, kHorizontal, kSlidingDoorFrame, "HD110-09"},
        {"内开扇", kInwardCasementSash, 1, kCasementWindowFrame, "HD50-07"},
        {"外开扇", kOutwardCasementSash, 1, kCasementDoorFrame, "HD70-09"},
        {"平开固定扇", kCasementFixedPane, 0, kCasementWindowFrame, "HD50-11"},
        {"推拉扇左", kSlidingSash, 1, kSlidingWindowFrame, "HD88-13"},
        {"推拉扇右", kSlidingSash, 2, kSlidingDoorFrame, "HD110-14"},
        {"推拉固定扇(扇)", kSlidingFixedSash, 3, kSlidingWindowFrame, "HD88-18"},
        {"推拉固定扇(固)", kSlidingFixedPane, 0, kSlidingDoorFixedFrame, "HD110-19"},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        resetDesignState();
        SetUp();
        clickFrame(t.frame, {100, 100}, {1300, 1400});
        ASSERT_EQ(designState.designElements.size(), 4u);
        size_t expected = 4;
        if (kindIs(t.kind, kSlidingSash) || kindIs(t.kind, kSlidingFixedSash)) {
            clickBar(kSlidingDivisionLine, kVertical, {700, 800});
            expected += 1;
        }
        if (isBarKind(t.kind)) {
            clickBar(t.kind, t.option, {400, 800});
            expected += 1;
        } else if (!isFrameKind(t.kind)) {
            clickSash(t.kind, {400, 800}, t.option, kindIs(t.kind, kInwardCasementSash) ? 1 : 0);
            expected += 4;
        }
        EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
        ASSERT_EQ(designState.designElements.size(), expected);
        const size_t first = isBarKind(t.kind) ? expected : expected - 3;  // the bar, or the left side
        EXPECT_EQ(at(static_cast<int>(first)).profile.code, t.code);
        EXPECT_FALSE(at(static_cast<int>(first)).profile.name.empty());
        if (kindIs(t.kind, kBarWithFixedUpperRail)) {
            EXPECT_EQ(at(3).profile.code, "HD88-10");
        }
        if (kindIs(t.kind, kBarWithFixedLowerRail)) {
            EXPECT_EQ(at(4).profile.code, "HD110-10");
        }
    }
}

}  // namespace
}  // namespace lumvex
