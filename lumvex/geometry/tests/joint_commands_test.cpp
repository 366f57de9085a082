// Tests of the joint commands: corner posts and splice strips, through-length bars, their refusals and
// the undo steps they record.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/joint_rules.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/model/undo_history.h"

namespace lumvex {
namespace {

const std::string kTitle = "绘图消息：";
const std::string kCornerPosition = "你选的转角位置不成立!\r\n(如何设置转角?请参考绘图说明。)";
const std::string kSplicePosition = "你选的拼接位置不成立!\r\n(如何设置拼接?请参考绘图说明。)";
const std::string kCannotRunThrough = "你选的杆件不能通长!";
const std::string kAlreadyThrough = "你选的杆件已经通长,请不要重复操作!";

// The first position at which two element lists differ, -1 when they are equal.
int firstDifference(const std::vector<DesignElement>& a, const std::vector<DesignElement>& b) {
    for (size_t n = 0; n < a.size() && n < b.size(); ++n) {
        if (!(a[n] == b[n])) return static_cast<int>(n + 1);
    }
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()) + 1);
}

// At zoom 7 a canvas unit is a millimetre: a 1500 x 1200 frame at (100, 100) with a mullion 600 from
// its left side, joints of W = 40 mm, frame profiles e = 50 mm.
class JointCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetDesignState();
        designState.designZoom = 7.0;
    }
    void TearDown() override { resetDesignState(); }
    static DesignElement& at(int n) { return designState.designElements.at(static_cast<size_t>(n - 1)); }
    static int count() { return static_cast<int>(designState.designElements.size()); }
    static ProfilePiece jointPiece() {
        ProfilePiece p;
        p.name = "转角料";
        p.code = "ZJ-80";
        p.sectionA = W;
        p.sectionB = 60;
        return p;
    }
    // Frame 1-4 and the mullion 5 (vertical at 700) or a transom 5 (horizontal at 600).
    void frameWithBar(float angle, int orientation) {
        ProfilePiece mullion;
        mullion.code = "ZT-50";
        b.setProfile(kBar, mullion);
        b.addFrame(kCasementWindowFrame, {100, 100}, {1600, 1300}, angle);
        ASSERT_EQ(b.addBar(kBar, orientation,
                           orientation == kVertical ? CanvasPoint{700, 400} : CanvasPoint{400, 600}),
                  5);
        counter = b.frameKeyCounter();
    }
    // Keeps a taken-back step on the redo side, to show whether a command empties it.
    static void putOnRedoSide() {
        UndoStep s;
        s.appendedCount = 1;
        designState.redoSteps.push_back(s);
        designState.undoneElements.push_back(DesignElement());
    }
    void expectRefused(const std::string& text, int style) {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, text);
        EXPECT_EQ(dialogs.boxes[0].style, style);
        EXPECT_EQ(dialogs.boxes[0].title, kTitle);
        dialogs.boxes.clear();
    }
    static constexpr double W = 40;
    static constexpr double e = 50;
    common::DialogStub dialogs;
    DesignBuilder b;
    GeometryHelper g;
    JointRules rules;
    int32_t counter = 0;
};

TEST_F(JointCommandsTest, PositionRefusals) {
    frameWithBar(45.0f, kVertical);
    ASSERT_EQ(b.addBar(kBar, kHorizontal, {300, 700}), 6);  // a transom ending on the mullion
    putOnRedoSide();
    const std::vector<DesignElement> before = designState.designElements;
    const size_t undoCount = designState.undoSteps.size();

    rules.setJoint(20, 6, counter, W, jointPiece());
    expectRefused(kCornerPosition, 48);
    rules.setJoint(21, 6, counter, W, jointPiece());
    expectRefused(kSplicePosition, 48);
    rules.makeThroughLength(6);
    expectRefused(kCannotRunThrough, 48);

    // Numbers that name no element: the command refuses without touching anything.
    rules.setJoint(21, 0, counter, W, jointPiece());
    expectRefused(kSplicePosition, 48);
    rules.setJoint(20, 99, counter, W, jointPiece());
    expectRefused(kCornerPosition, 48);
    rules.makeThroughLength(99);
    expectRefused(kCannotRunThrough, 48);
    at(5).endJoints.end2.neighbour = 0;
    rules.setJoint(20, 5, counter, W, jointPiece());
    expectRefused(kCornerPosition, 48);
    rules.makeThroughLength(5);
    expectRefused(kCannotRunThrough, 48);
    at(5) = before[4];
    at(3).endJoints.end1.neighbour = 0;  // the top frame bar without its left side
    rules.makeThroughLength(5);
    expectRefused(kCannotRunThrough, 48);
    at(3) = before[2];
    at(5).links.throughLength = 1;  // flagged through-length, but its frame pieces were never linked
    rules.setJoint(20, 5, counter, W, jointPiece());
    expectRefused(kCornerPosition, 48);
    rules.makeThroughLength(5);
    expectRefused(kAlreadyThrough, 48);
    at(5) = before[4];

    // Nothing changed: no element (the bar keeps its own profile), no history, no counter.
    EXPECT_EQ(firstDifference(designState.designElements, before), -1);
    EXPECT_EQ(at(5).profile.code, "ZT-50");
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(designState.undoSteps.size(), undoCount);
    EXPECT_EQ(designState.redoSteps.size(), 1u);
    EXPECT_EQ(designState.undoneElements.size(), 1u);
}

TEST_F(JointCommandsTest, CornerRefusalsStopAtTheFirstPairThatDiffers) {
    struct Case {
        int side;
        int end;
        float angle;
        const char* message;
    } cases[] = {
        {1, 1, 90.0f, "当前矩形边框左上角与右上角的角度不同."},
        {2, 2, 45.0001f, "当前矩形边框左下角与右下角的角度不同."},  // angles compare exactly
        {3, 1, 90.0f, "当前矩形边框左上角与左下角的角度不同."},
        {4, 2, 90.0f, "当前矩形边框右上角与右下角的角度不同."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        resetDesignState();
        designState.designZoom = 7.0;
        b = DesignBuilder();
        frameWithBar(45.0f, kVertical);
        AnglePair& angles = at(c.side).profile.endAngles;
        (c.end == 1 ? angles.end1 : angles.end2) = c.angle;
        putOnRedoSide();
        const std::vector<DesignElement> before = designState.designElements;
        rules.setJoint(21, 5, counter, W, jointPiece());
        expectRefused(c.message, 49);
        EXPECT_EQ(firstDifference(designState.designElements, before), -1);
        EXPECT_EQ(counter, 1);
        EXPECT_EQ(designState.redoSteps.size(), 1u);
    }
    // Two pairs differ: only the first is reported.
    resetDesignState();
    designState.designZoom = 7.0;
    b = DesignBuilder();
    frameWithBar(45.0f, kVertical);
    at(1).profile.endAngles.end2 = 90.0f;
    at(3).profile.endAngles.end1 = 90.0f;
    dialogs.answers.push_back(common::MessageAnswer::Cancel);  // the answer changes nothing
    rules.setJoint(20, 5, counter, W, jointPiece());
    expectRefused("当前矩形边框左下角与右下角的角度不同.", 49);
    EXPECT_EQ(count(), 5);
}

TEST_F(JointCommandsTest, PlainVerticalJoint) {
    for (float angle : {90.0f, 45.0f}) {
        SCOPED_TRACE(angle);
        resetDesignState();
        designState.designZoom = 7.0;
        b = DesignBuilder();
        frameWithBar(angle, kVertical);
        putOnRedoSide();
        const double drawn = at(5).profile.drawnLength;
        rules.setJoint(20, 5, counter, W, jointPiece());
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_TRUE(designState.redoSteps.empty());
        EXPECT_TRUE(designState.undoneElements.empty());
        ASSERT_EQ(count(), 9);
        EXPECT_EQ(counter, 2);

        // The joint: the selected bar, 2W wide, between the ends of its centre line, with the joint profile.
        const DesignElement& joint = at(5);
        EXPECT_EQ(joint.kind, 20.0f);
        EXPECT_EQ(joint.number, 5);
        EXPECT_EQ(joint.links.throughLength, 0);
        EXPECT_EQ(joint.profile.code, "ZJ-80");
        EXPECT_NEAR(joint.profile.drawnLength, drawn, 1e-9);
        EXPECT_NEAR(joint.outline.corner1.x, 700 - W, 1e-9);
        EXPECT_NEAR(joint.outline.corner4.x, 700 + W, 1e-9);
        EXPECT_NEAR(joint.outline.corner1.y, joint.centreLine.p1.y, 1e-9);
        EXPECT_NEAR(joint.outline.corner4.y, joint.centreLine.p2.y, 1e-9);
        EXPECT_NEAR(joint.outline.corner3.x - joint.outline.corner1.x, 2 * W, 1e-9);

        // Two frames: widths 600 - W and 900 - W, all four sides of each found by key.
        const CanvasQuad nearRect = g.rectFromCorners({{100, 100}, {700 - W, 1300}});
        const CanvasQuad farRect = g.rectFromCorners({{700 + W, 100}, {1600, 1300}});
        for (int n : {1, 3, 4, 8}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(at(n).frameKey, 1);
            EXPECT_TRUE(g.rectsEqual(at(n).rect, nearRect));
        }
        for (int n : {2, 6, 7, 9}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(at(n).frameKey, 2);
            EXPECT_TRUE(g.rectsEqual(at(n).rect, farRect));
        }
        EXPECT_NEAR(g.sideLength(at(1).rect, 3), 600 - W, 1e-9);
        EXPECT_NEAR(g.sideLength(at(2).rect, 3), 900 - W, 1e-9);
        EXPECT_EQ(rules.frameSide(1, 1, 2), 8);
        EXPECT_EQ(rules.frameSide(2, 1, 1), 9);
        EXPECT_EQ(rules.frameSide(2, 2, 1), 6);
        EXPECT_EQ(rules.frameSide(2, 2, 2), 7);

        // The new sides lie at x - w and x + w; the cut frame bars stop short of them like the corners.
        EXPECT_NEAR(at(8).centreLine.p1.x, 700 - W, 1e-9);
        EXPECT_NEAR(at(9).centreLine.p1.x, 700 + W, 1e-9);
        EXPECT_EQ(at(8).profile.side, 2);
        EXPECT_EQ(at(9).profile.side, 1);
        EXPECT_NEAR(at(3).centreLine.p2.x, 700 - W, 1e-9);
        EXPECT_NEAR(at(6).centreLine.p1.x, 700 + W, 1e-9);
        EXPECT_NEAR(at(3).outline.corner4.x, 700 - W - e, 1e-9);
        EXPECT_NEAR(at(6).outline.corner2.x, 700 + W + e, 1e-9);
        EXPECT_NEAR(at(3).outline.corner3.x, angle == 45.0f ? 700 - W : 700 - W - e, 1e-9);
        EXPECT_EQ(at(3).profile.endAngles.end2, angle);
        EXPECT_EQ(at(7).profile.endAngles.end1, angle);
        EXPECT_NEAR(at(3).profile.drawnLength + at(6).profile.drawnLength, 1500 - 2 * W, 1e-9);

        const UndoStep& step = designState.undoSteps.back();
        EXPECT_EQ(step.appendedCount, 4);
        EXPECT_EQ(step.changeKind, 1);
        ASSERT_GE(step.oldNumbers.size(), 5u);
        EXPECT_EQ(std::vector<int32_t>(step.oldNumbers.begin(), step.oldNumbers.begin() + 5),
                  (std::vector<int32_t>{5, 1, 2, 3, 4}));
        EXPECT_EQ(step.oldElements[0].kind, kBar);
        EXPECT_EQ(step.oldElements[0].profile.code, "ZT-50");  // the mullion as it was
        EXPECT_TRUE(step.laterElements.empty());
    }
}

TEST_F(JointCommandsTest, PlainHorizontalJointAtSquareCornersRegroupsTheSidePieces) {
    frameWithBar(90.0f, kHorizontal);
    rules.setJoint(21, 5, counter, W, jointPiece());
    ASSERT_EQ(count(), 9);
    EXPECT_EQ(at(5).kind, 21.0f);
    EXPECT_NEAR(at(5).outline.corner1.y, 600 - W, 1e-9);
    EXPECT_NEAR(at(5).outline.corner4.y, 600 + W, 1e-9);
    // The upper frame keeps its key, the lower one gets the new key: its side pieces, which run
    // to the new top side's outer line at square corners, included.
    const CanvasQuad upper = g.rectFromCorners({{100, 100}, {1600, 600 - W}});
    const CanvasQuad lower = g.rectFromCorners({{100, 600 + W}, {1600, 1300}});
    for (int n : {1, 2, 3, 8}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(at(n).frameKey, 1);
        EXPECT_TRUE(g.rectsEqual(at(n).rect, upper));
    }
    for (int n : {4, 6, 7, 9}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(at(n).frameKey, 2);
        EXPECT_TRUE(g.rectsEqual(at(n).rect, lower));
    }
    EXPECT_NEAR(at(1).outline.corner4.y, 600 - W, 1e-9);
    EXPECT_NEAR(at(6).outline.corner1.y, 600 + W, 1e-9);
    EXPECT_NEAR(at(8).centreLine.p1.y, 600 - W, 1e-9);
    EXPECT_NEAR(at(9).centreLine.p1.y, 600 + W, 1e-9);
    EXPECT_EQ(rules.frameSide(2, 1, 1), 6);
    EXPECT_EQ(rules.frameSide(2, 1, 2), 7);
    const UndoStep& step = designState.undoSteps.back();
    EXPECT_EQ(std::vector<int32_t>(step.oldNumbers.begin(), step.oldNumbers.begin() + 5),
              (std::vector<int32_t>{5, 1, 2, 3, 4}));
}

TEST_F(JointCommandsTest, ThroughLengthBars) {
    struct Case {
        float angle;
        int orientation;
    } cases[] = {{90.0f, kVertical}, {45.0f, kVertical}, {45.0f, kHorizontal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.orientation);
        resetDesignState();
        designState.designZoom = 7.0;
        b = DesignBuilder();
        frameWithBar(c.angle, c.orientation);
        const bool vertical = c.orientation == kVertical;
        const double x = vertical ? 700 : 600;
        const double h = 25;
        const DesignElement f1 = at(vertical ? 3 : 1);
        putOnRedoSide();
        rules.makeThroughLength(5);
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_TRUE(designState.redoSteps.empty());
        ASSERT_EQ(count(), 7);

        const DesignElement& bar = at(5);
        EXPECT_EQ(bar.links.throughLength, 1);
        const int n1 = vertical ? 3 : 1;
        const int n2 = vertical ? 4 : 2;
        EXPECT_EQ(bar.links.end1Frames.ending, n1);
        EXPECT_EQ(bar.links.end1Frames.starting, 6);
        EXPECT_EQ(bar.links.end2Frames.ending, n2);
        EXPECT_EQ(bar.links.end2Frames.starting, 7);
        if (vertical) {
            EXPECT_EQ(bar.outline.corner1.y, 100);
            EXPECT_EQ(bar.outline.corner4.y, 1300);
            EXPECT_NEAR(at(3).outline.corner4.x, x - h, 1e-9);
            EXPECT_NEAR(at(6).outline.corner1.x, x + h, 1e-9);
        } else {
            EXPECT_EQ(bar.outline.corner1.x, 100);
            EXPECT_EQ(bar.outline.corner4.x, 1600);
            EXPECT_NEAR(at(1).outline.corner4.y, x - h, 1e-9);
            EXPECT_NEAR(at(6).outline.corner1.y, x + h, 1e-9);
        }
        // The pieces meet at the bar's line, square at the cut, the frame's own angle at the corner.
        EXPECT_EQ(vertical ? at(n1).centreLine.p2.x : at(n1).centreLine.p2.y, x);
        EXPECT_EQ(vertical ? at(6).centreLine.p1.x : at(6).centreLine.p1.y, x);
        EXPECT_EQ(vertical ? at(7).centreLine.p1.x : at(7).centreLine.p1.y, x);
        EXPECT_EQ(at(n1).profile.endAngles.end1, c.angle);
        EXPECT_EQ(at(n1).profile.endAngles.end2, 90.0f);
        EXPECT_EQ(at(6).profile.endAngles.end1, 90.0f);
        EXPECT_EQ(at(6).profile.endAngles.end2, c.angle);
        EXPECT_NEAR(at(n1).profile.drawnLength + at(6).profile.drawnLength, f1.profile.drawnLength, 1e-9);
        const UndoStep& made = designState.undoSteps.back();
        EXPECT_EQ(made.appendedCount, 2);
        EXPECT_EQ(made.changeKind, 1);
        // The bar, then the sides at the ends of F1 and F1, F2 (vertical bar: 1, 2, 3, 4) or F1, F2
        // and the sides at the ends of F1 (horizontal bar: 1, 2, 3, 4): the whole frame either way.
        ASSERT_GE(made.oldNumbers.size(), 5u);
        EXPECT_EQ(std::vector<int32_t>(made.oldNumbers.begin(), made.oldNumbers.begin() + 5),
                  (std::vector<int32_t>{5, 1, 2, 3, 4}));

        rules.makeThroughLength(5);
        expectRefused(kAlreadyThrough, 48);
        ASSERT_EQ(count(), 7);

        // A corner post on the through-length bar uses the pieces it cut.
        const size_t steps = designState.undoSteps.size();
        rules.setJoint(20, 5, counter, W, jointPiece());
        EXPECT_TRUE(dialogs.boxes.empty());
        ASSERT_EQ(count(), 9);
        EXPECT_EQ(designState.undoSteps.size(), steps + 1);
        EXPECT_EQ(designState.undoSteps.back().appendedCount, 2);
        EXPECT_EQ(counter, 2);
        const DesignElement& joint = at(5);
        EXPECT_EQ(joint.kind, 20.0f);
        EXPECT_EQ(joint.links.throughLength, 0);
        const bool mitred = c.angle == 45.0f;
        if (vertical) {
            EXPECT_EQ(joint.outline.corner1.y, 100);  // as long as the through-length bar was
            EXPECT_EQ(joint.outline.corner4.y, 1300);
            EXPECT_NEAR(joint.outline.corner1.x, x - W, 1e-9);
            EXPECT_NEAR(joint.outline.corner4.x, x + W, 1e-9);
            EXPECT_NEAR(at(3).centreLine.p2.x, x - W, 1e-9);
            EXPECT_NEAR(at(6).centreLine.p1.x, x + W, 1e-9);
            EXPECT_NEAR(at(3).outline.corner3.x, mitred ? x - W : x - W - e, 1e-9);
            EXPECT_NEAR(at(3).outline.corner4.x, x - W - e, 1e-9);
            EXPECT_NEAR(at(7).outline.corner1.x, x + W + e, 1e-9);
            EXPECT_NEAR(at(7).outline.corner2.x, mitred ? x + W : x + W + e, 1e-9);
        } else {
            EXPECT_EQ(joint.outline.corner1.x, 100);
            EXPECT_EQ(joint.outline.corner4.x, 1600);
            EXPECT_NEAR(joint.outline.corner1.y, x - W, 1e-9);
            EXPECT_NEAR(joint.outline.corner4.y, x + W, 1e-9);
            EXPECT_NEAR(at(1).outline.corner2.y, x - W, 1e-9);
            EXPECT_NEAR(at(1).outline.corner4.y, x - W - e, 1e-9);
            EXPECT_NEAR(at(7).outline.corner1.y, x + W + e, 1e-9);
            EXPECT_NEAR(at(7).outline.corner3.y, x + W, 1e-9);
        }
        EXPECT_EQ(at(n1).profile.endAngles.end2, c.angle);
        EXPECT_EQ(at(6).profile.endAngles.end1, c.angle);
        // Near frame: key 1 with its new side 8; far frame: key 2 with its new side 9.
        for (int n : {n1 == 3 ? 1 : 3, n1, n2, 8}) EXPECT_EQ(at(n).frameKey, 1) << n;
        for (int n : {n1 == 3 ? 2 : 4, 6, 7, 9}) EXPECT_EQ(at(n).frameKey, 2) << n;
        const double nearSize = g.sideLength(at(n1 == 3 ? 1 : 3).rect, vertical ? 3 : 1);
        const double farSize = g.sideLength(at(9).rect, vertical ? 3 : 1);
        EXPECT_NEAR(nearSize, (vertical ? 600 : 500) - W, 1e-9);
        EXPECT_NEAR(farSize, (vertical ? 900 : 700) - W, 1e-9);
    }
}

// Taking a command back gives the element list it found; repeating it gives the one it left, also
// for the sashes, panes and bars that the rebuild refitted and the links and units it renewed.
TEST_F(JointCommandsTest, UndoAndRedoRestoreTheDesignExactly) {
    struct Case {
        const char* name;
        float angle;
        int orientation;
        bool through;  // made through-length first (a step of its own)
        bool joint;
    } cases[] = {
        {"plain vertical corner", 45.0f, kVertical, false, true},
        {"plain horizontal splice", 90.0f, kHorizontal, false, true},
        {"through-length", 45.0f, kVertical, true, false},
        {"corner on a through-length bar", 90.0f, kVertical, true, true},
        {"splice on a through-length transom", 45.0f, kHorizontal, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetDesignState();
        designState.designZoom = 7.0;
        b = DesignBuilder();
        frameWithBar(c.angle, c.orientation);
        const bool vertical = c.orientation == kVertical;
        // A bar, a sash and a pane in the two halves, which the rebuild refits.
        ASSERT_NE(b.addBar(kBar, vertical ? kHorizontal : kVertical,
                           vertical ? CanvasPoint{400, 800} : CanvasPoint{800, 300}),
                  0);
        ASSERT_NE(b.addSash(kInwardCasementSash, vertical ? CanvasPoint{400, 300} : CanvasPoint{400, 300}),
                  0);
        ASSERT_NE(b.addPane(kCasementFixedPane, vertical ? CanvasPoint{1200, 700} : CanvasPoint{800, 1000}),
                  0);
        counter = b.frameKeyCounter();

        std::vector<std::vector<DesignElement>> states{designState.designElements};
        if (c.through) {
            rules.makeThroughLength(5);
            states.push_back(designState.designElements);
        }
        if (c.joint) {
            rules.setJoint(20, 5, counter, W, jointPiece());
            states.push_back(designState.designElements);
        }
        ASSERT_TRUE(dialogs.boxes.empty());
        ASSERT_EQ(states.size(), static_cast<size_t>(1 + c.through + c.joint));
        EXPECT_NE(firstDifference(states.back(), states.front()), -1);
        for (size_t n = 1; n < states.size(); ++n) {
            const UndoStep& step = designState.undoSteps[designState.undoSteps.size() - states.size() + n];
            const std::set<int32_t> distinct(step.oldNumbers.begin(), step.oldNumbers.end());
            EXPECT_EQ(distinct.size(), step.oldNumbers.size());  // every element recorded once
            EXPECT_EQ(step.oldElements.size(), step.oldNumbers.size());
        }

        for (size_t n = states.size() - 1; n > 0; --n) {
            undoLastStep();
            EXPECT_EQ(firstDifference(designState.designElements, states[n - 1]), -1) << "undo " << n;
        }
        for (size_t n = 1; n < states.size(); ++n) {
            redoLastStep();
            EXPECT_EQ(firstDifference(designState.designElements, states[n]), -1) << "redo " << n;
        }
        undoLastStep();
        EXPECT_EQ(firstDifference(designState.designElements, states[states.size() - 2]), -1);
        EXPECT_EQ(designState.undoneElements.size(), c.joint ? (c.through ? 2u : 4u) : 2u);
    }
}

}  // namespace
}  // namespace lumvex
