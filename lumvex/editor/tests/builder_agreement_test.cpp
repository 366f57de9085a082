// The editor places frames, bars, sashes and panes exactly as the test-side DesignBuilder lays them
// out with the same profiles, and records the same undo steps.
#include "placement_test_support.h"

namespace lumvex {
namespace {

using namespace testing_support;

class BuilderAgreementTest : public PlacementTest {
  protected:
    // The builder's profile of a kind from a fixture record, for every side or for one.
    void profile(ElementKind kind, const std::string& system, const std::string& part, int side = 0) {
        // Side 0 stands for every side; a side from 1 to 4 gives that side its own record, and the
        // same side goes to the builder.
        const MaterialRow r = fixtureRow(system, part, side);
        builder.setProfile(kind, pieceOf(r), r.attachmentIds, side);
    }
    // Runs the editor's clicks, keeps what they made and lets the builder lay out the same design.
    template <typename EditorClicks, typename BuilderSteps>
    void expectAgreement(EditorClicks clicks, BuilderSteps steps) {
        clicks();
        // An empty box list means the editor accepted every click, since a refused click would
        // show a message box.
        EXPECT_TRUE(dialogs.boxes.empty());
        // These copies are taken before resetDesignState, because the builder then refills the
        // same designState that is compared against.
        const std::vector<DesignElement> placed = designState.designElements;
        const std::vector<UndoStep> recorded = designState.undoSteps;
        const int32_t keys = editor.frameKeyCounter;
        resetDesignState();
        // The builder lays out under zoom 7.0, set after the reset so the reset cannot clear it.
        designState.designZoom = 7.0;
        steps();
        // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
        ASSERT_EQ(placed.size(), designState.designElements.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            // The trace shows the 1-based element position when a comparison fails.
            SCOPED_TRACE(i + 1);
            EXPECT_TRUE(placed[i] == designState.designElements[i]);
        }
        EXPECT_TRUE(recorded == designState.undoSteps);
        // Equal counters mean both sides handed out the same number of frame keys.
        EXPECT_EQ(keys, builder.frameKeyCounter());
    }
};

TEST_F(BuilderAgreementTest, CasementWindowWithMullionSashAndPane) {
    profile(kCasementWindowFrame, "PW", "窗框");
    profile(kBar, "PW", "中挺");
    profile(kCasementDivisionLine, "PW", "形式中挺");
    profile(kInwardCasementSash, "PW", "内开扇");
    profile(kOutwardCasementSash, "PW", "外开扇");
    profile(kCasementFixedPane, "PW", "固定压线");
    expectAgreement(
        [&] {
            clickFrame(kCasementWindowFrame, {100, 100}, {1660.9, 1600});
            clickBar(kBar, kVertical, {700, 800});
            clickBar(kCasementDivisionLine, kHorizontal, {1000, 700});
            clickSash(kInwardCasementSash, {400, 800}, 3, 1);
            // The tilt-turn option is on only for the outward sash click and is switched off
            // before the pane; the builder gets it as the fifth argument of addSash.
            editor.tiltTurn = 1;
            clickSash(kOutwardCasementSash, {1000, 400}, 2, 0);
            editor.tiltTurn = 0;
            // The editor places the fixed pane with its sash click and zero options, while the
            // builder uses addPane; both must give the same elements.
            clickSash(kCasementFixedPane, {1000, 1200}, 0, 0);
        },
        [&] {
            builder.addFrame(kCasementWindowFrame, {100, 100}, {1660.9, 1600});
            builder.addBar(kBar, kVertical, {700, 800});
            builder.addBar(kCasementDivisionLine, kHorizontal, {1000, 700});
            builder.addSash(kInwardCasementSash, {400, 800}, 3, 1);
            builder.addSash(kOutwardCasementSash, {1000, 400}, 2, 0, 1);
            builder.addPane(kCasementFixedPane, {1000, 1200});
        });
}

TEST_F(BuilderAgreementTest, SlidingWindowWithRailSashesAndPane) {
    profile(kSlidingWindowFrame, "TW", "推拉窗框");
    profile(kBarWithFixedUpperRail, "TW", "带固定上滑");
    profile(kFixedSideFrameBar, "TW", "固定边框");
    profile(kSlidingDivisionLine, "TW", "推拉分格线");
    profile(kSlidingSeam, "TW", "中缝条");
    // Only the sliding sash takes a profile per side, one record each for sides 1 to 4; every
    // other kind uses one record for all sides.
    for (int side = 1; side <= 4; ++side) profile(kSlidingSash, "TW", "推拉扇", side);
    profile(kSlidingFixedSash, "TW", "推拉中扇");
    profile(kSlidingFixedPane, "TW", "固定压线");
    expectAgreement(
        [&] {
            clickFrame(kSlidingWindowFrame, {100, 100}, {1900, 1600});
            clickBar(kBarWithFixedUpperRail, kHorizontal, {700, 300});
            clickBar(kSlidingDivisionLine, kVertical, {700, 900});
            clickBar(kSlidingSeam, kVertical, {1300, 900});
            clickSash(kSlidingSash, {400, 900}, 2, 0);
            clickSash(kSlidingFixedSash, {1000, 900}, 3, 0);
            // The pane lies right of the seam bar at x 1300, in the third cell.
            clickSash(kSlidingFixedPane, {1600, 900}, 0, 0);
        },
        [&] {
            builder.addFrame(kSlidingWindowFrame, {100, 100}, {1900, 1600});
            builder.addBar(kBarWithFixedUpperRail, kHorizontal, {700, 300});
            builder.addBar(kSlidingDivisionLine, kVertical, {700, 900});
            builder.addBar(kSlidingSeam, kVertical, {1300, 900});
            builder.addSash(kSlidingSash, {400, 900}, 2, 0);
            builder.addSash(kSlidingFixedSash, {1000, 900}, 3, 0);
            builder.addPane(kSlidingFixedPane, {1600, 900});
        });
}

}  // namespace
}  // namespace lumvex
