// Tests of taking back and repeating recorded steps.
#include "lumvex/model/undo_history.h"

#include <gtest/gtest.h>

#include <vector>

#include "lumvex/model/design_state.h"
#include "lumvex/model/undo_recorder.h"

namespace lumvex {
namespace {

// Undo and redo work on the global designState, so each test starts and ends with a reset.
class UndoHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }
    // Appends `count` elements with the given kind and records them as one appending step.
    static void appendStep(int count, ElementKind kind) {
        // New numbers continue from the current size, which keeps each number equal to its 1-based
        // position.
        auto& elements = designState.designElements;
        for (int i = 0; i < count; ++i) {
            DesignElement e;
            e.number = static_cast<int32_t>(elements.size()) + 1;
            e.kind = kind;
            // The x coordinate of number * 10 makes each element unequal to the others, so the
            // equality checks catch any misplaced element.
            e.centreLine.p1.x = e.number * 10.0;
            elements.push_back(e);
        }
        // The step records only the count appended, which is what undoing one appending step takes
        // back.
        UndoStep step;
        step.appendedCount = count;
        designState.undoSteps.push_back(step);
    }
};

TEST_F(UndoHistoryTest, NothingToTakeBackOrRepeat) {
    // With both stacks empty, neither call has anything to work on, and both return false.
    EXPECT_FALSE(undoLastStep());
    EXPECT_FALSE(redoLastStep());
    appendStep(1, kBar);
    // With its step cleared, the element has no recorded step, so undo must leave it and the redo
    // stack untouched.
    designState.undoSteps.clear();  // an element without a recorded step
    EXPECT_FALSE(undoLastStep());
    EXPECT_EQ(designState.designElements.size(), 1u);
    EXPECT_TRUE(designState.redoSteps.empty());
}

TEST_F(UndoHistoryTest, AppendingStepsGoBackAndForthInOrder) {
    appendStep(4, kCasementWindowFrame);
    appendStep(1, kBar);
    const std::vector<DesignElement> drawn = designState.designElements;

    // Each call takes back one step and returns true only while steps remain. The first call
    // removes the bar; the second removes the four frame sides and returns false.
    EXPECT_TRUE(undoLastStep());
    EXPECT_FALSE(undoLastStep());  // nothing left in the design
    EXPECT_TRUE(designState.designElements.empty());
    // The five removed elements are kept, and both steps move to the redo stack.
    EXPECT_EQ(designState.undoneElements.size(), 5u);
    EXPECT_EQ(designState.redoSteps.size(), 2u);
    EXPECT_FALSE(undoLastStep());

    EXPECT_TRUE(redoLastStep());
    EXPECT_EQ(designState.designElements.size(), 4u);
    // This second repeat appends the bar again and empties the redo stack, so it returns false.
    EXPECT_FALSE(redoLastStep());  // nothing left to repeat
    EXPECT_EQ(designState.designElements, drawn);
    EXPECT_EQ(designState.undoSteps.size(), 2u);
    EXPECT_FALSE(redoLastStep());
}

TEST_F(UndoHistoryTest, AChangingStepPutsBackItsCopiesAndKeepsTheLaterVersions) {
    appendStep(3, kBar);
    const std::vector<DesignElement> before = designState.designElements;
    // An edit that changes elements 1 and 3 and appends one.
    UndoStep step;
    // The old numbers pair with the old copies by position: number 3 with before[2], number 1 with
    // before[0].
    step.changeKind = 1;
    step.appendedCount = 1;
    step.oldNumbers = {3, 1};
    step.oldElements = {before[2], before[0]};
    designState.designElements[0].kind = kCornerPost;
    designState.designElements[2].frameKey = 7;
    DesignElement added;
    added.number = 4;
    designState.designElements.push_back(added);
    designState.undoSteps.push_back(step);
    const std::vector<DesignElement> after = designState.designElements;

    // Undo drops the appended element and puts back both copies. Before it does so, it saves the
    // current versions into laterElements in the same order as oldNumbers.
    EXPECT_TRUE(undoLastStep());
    EXPECT_EQ(designState.designElements, before);
    const UndoStep& taken = designState.redoSteps.back();
    ASSERT_EQ(taken.laterElements.size(), 2u);
    EXPECT_EQ(taken.laterElements[0], after[2]);
    EXPECT_EQ(taken.laterElements[1], after[0]);

    // Repeating restores the later versions and the appended element; the redo stack is then
    // empty, so the call returns false.
    EXPECT_FALSE(redoLastStep());
    EXPECT_EQ(designState.designElements, after);
    EXPECT_TRUE(designState.redoSteps.empty());
    ASSERT_EQ(designState.undoSteps.size(), 2u);

    // A number that names no element leaves its later version blank and changes nothing.
    designState.undoSteps.back().oldNumbers = {9, 1};
    EXPECT_TRUE(undoLastStep());
    EXPECT_EQ(designState.redoSteps.back().laterElements[0], DesignElement());
    // Element 3 was not named this time, so it keeps its later version while element 1 is put
    // back.
    EXPECT_EQ(designState.designElements[2], after[2]);
    EXPECT_EQ(designState.designElements[0], before[0]);
}

TEST_F(UndoHistoryTest, RecorderRecordsOneStepOnlyWhenCommitted) {
    appendStep(4, kCasementWindowFrame);
    appendStep(1, kBar);
    EXPECT_TRUE(undoLastStep());
    const auto undoBefore = designState.undoSteps;
    const auto redoBefore = designState.redoSteps;
    const auto undoneBefore = designState.undoneElements;
    {
        // A recorder destroyed without a commit records no step and clears neither the redo stack
        // nor the undone elements.
        UndoRecorder dropped(1);  // a refused command: nothing is recorded, the redo side stays
        designState.designElements[0].kind = kFixedSideFrameBar;
    }
    EXPECT_EQ(designState.undoSteps, undoBefore);
    EXPECT_EQ(designState.redoSteps, redoBefore);
    EXPECT_EQ(designState.undoneElements, undoneBefore);
    designState.designElements[0].kind = kCasementWindowFrame;

    // Committing after one element is appended records a pure appending step with changeKind 0.
    // That commit also clears the redo stack and the undone elements.
    UndoRecorder appending;
    DesignElement bar;
    bar.number = 5;
    designState.designElements.push_back(bar);
    appending.commit(1);
    appending.commit(1);  // a second commit records nothing
    EXPECT_TRUE(designState.redoSteps.empty());
    EXPECT_TRUE(designState.undoneElements.empty());
    ASSERT_EQ(designState.undoSteps.size(), 2u);
    EXPECT_EQ(designState.undoSteps.back().appendedCount, 1);
    EXPECT_EQ(designState.undoSteps.back().changeKind, 0);
    EXPECT_TRUE(designState.undoSteps.back().oldElements.empty());
}

TEST_F(UndoHistoryTest, RecorderKeepsNamedElementsFirstAndEveryChangedElementOnce) {
    appendStep(4, kCasementWindowFrame);
    const std::vector<DesignElement> before = designState.designElements;
    UndoRecorder recorder(1);
    auto& elements = designState.designElements;
    elements[1].kind = kFixedSideFrameBar;
    elements[3].profile.drawnLength = 260.9;
    DesignElement bar;
    bar.number = 5;
    elements.push_back(bar);
    // Named numbers come first in the given order, and a repeated 3 is kept once. Zero and 9 name
    // no element that existed before, so they are dropped. Element 4 changed without being named
    // and is added after them, giving {3, 2, 4}; element 5 is counted as appended.
    recorder.commit(1, {3, 2, 3, 0, 9});  // unchanged 3 named, 2 named; 0 and 9 name nothing before
    const UndoStep& step = designState.undoSteps.back();
    EXPECT_EQ(step.changeKind, 1);
    EXPECT_EQ(step.oldNumbers, (std::vector<int32_t>{3, 2, 4}));
    EXPECT_EQ(step.oldElements, (std::vector<DesignElement>{before[2], before[1], before[3]}));

    EXPECT_TRUE(undoLastStep());
    EXPECT_EQ(designState.designElements, before);
    EXPECT_FALSE(redoLastStep());  // repeated; nothing left to repeat
    // elements refers to designState.designElements, so after the repeat it shows the changed
    // values again.
    EXPECT_EQ(elements[1].kind, kFixedSideFrameBar);
    EXPECT_EQ(elements[3].profile.drawnLength, 260.9);
}

}  // namespace
}  // namespace lumvex
