// The 60-element design of the shipped data that the benchmarks work on.
#pragma once

#include "lumvex/geometry/testing/design_builder.h"

namespace lumvex::bench {

// A casement window (frame, four bars, two sashes and a pane: 20 elements), a two-sash sliding window
// (13), a three-sash sliding door (18) and a sliding window with a mullion and a fixed pane (9).
inline void buildSixtyElementDesign() {
    resetDesignState();
    designState.casementWindowSystem = "恒达50平开窗";
    designState.slidingWindowSystem = "恒达88推拉窗";
    designState.slidingDoorSystem = "恒达110推拉门";
    designState.header.quantity = 2;
    designState.designWidth = 9380;
    designState.designHeight = 5740;
    DesignBuilder b;
    b.addFrame(kCasementWindowFrame, {20, 20}, {920, 420});
    b.addBar(kBar, kVertical, {320, 100});
    b.addBar(kBar, kVertical, {620, 100});
    b.addBar(kBar, kHorizontal, {100, 200});
    b.addBar(kBar, kHorizontal, {800, 200});
    b.addSash(kInwardCasementSash, {100, 100}, 1, 1);
    b.addPane(kCasementFixedPane, {450, 200});
    b.addSash(kOutwardCasementSash, {800, 300}, 2, 0);

    b.addFrame(kSlidingWindowFrame, {20, 440}, {420, 840});
    b.addBar(kSlidingDivisionLine, kVertical, {220, 600});
    b.addSash(kSlidingSash, {120, 600}, 1);
    b.addSash(kSlidingSash, {320, 600}, 2);

    b.addFrame(kSlidingDoorFrame, {440, 440}, {920, 840});
    b.addBar(kSlidingDivisionLine, kVertical, {600, 600});
    b.addBar(kSlidingDivisionLine, kVertical, {760, 600});
    b.addSash(kSlidingSash, {520, 600}, 1);
    b.addSash(kSlidingFixedSash, {680, 600}, 3);
    b.addSash(kSlidingSash, {840, 600}, 2);

    b.addFrame(kSlidingWindowFrame, {940, 20}, {1340, 420});
    b.addBar(kBar, kVertical, {1140, 200});
    b.addPane(kSlidingFixedPane, {1040, 200});
}

}  // namespace lumvex::bench
