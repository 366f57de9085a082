// Tests: a casement window of the shipped system drawn in the editor's design: a frame of
// 1200.5 x 1500.25 mm, its mullion off the middle, two fixed panes of different widths.
#pragma once

#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/testing/material_fixture.h"
#include "lumvex/model/design_state.h"
#include "lumvex/model/element_kind.h"

namespace lumvex::testing {

inline void drawFixedWindow() {
    designState.casementWindowSystem = "恒达50平开窗";
    designState.designZoom = 7;  // a canvas unit is a millimetre
    DesignBuilder b;
    b.setProfile(kCasementWindowFrame, shippedProfile("窗框", "HD50-01", 50, 21))
        .setProfile(kBar, shippedProfile("中挺", "HD50-03", 60, 21))
        .setProfile(kCasementFixedPane, shippedProfile("固定压线", "HD50-11", 18, 20));
    b.addFrame(kCasementWindowFrame, {100, 100}, {1300.5, 1600.25});
    b.addBar(kBar, 2, {560.9, 800});
    b.addPane(kCasementFixedPane, {300, 800});
    b.addPane(kCasementFixedPane, {1000, 800});
}

}  // namespace lumvex::testing
