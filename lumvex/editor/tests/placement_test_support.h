// Shared set-up of the placement tests: a temporary run directory with the shipped part lists, a small
// material database of one system per series, the editor at its start values and a design drawn in
// millimetres (zoom 7).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/placement_messages.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/testing/material_fixture.h"

namespace lumvex::testing_support {

inline const char* const kCasementWindow = "平开窗系列";
inline const char* const kCasementDoor = "平开门系列";
inline const char* const kSlidingWindow = "推拉窗系列";
inline const char* const kSlidingDoor = "推拉门系列";

// The run directory of the build, where the shipped data lies.
inline std::string shippedRunDirectory() {
    const char* dir = std::getenv("LUMVEX_RUN_DIR");
    return dir != nullptr ? dir : ".";
}

// A material record of the fixture systems; the name is the part, the code given.
inline MaterialRow row(const std::string& category, const std::string& system, const std::string& part,
                       const std::string& code, int side = 0, const std::string& ids = "") {
    MaterialRow r;
    r.system = system;
    r.name = part;
    r.code = code;
    r.part = part;
    r.sectionA = 50.0;
    r.sectionB = 21.5;
    r.weightPerMetre = 0.95;
    r.surface = "白色";
    r.category = category;
    r.side = side;
    r.attachmentIds = ids;
    return r;
}

// The profile an element gets from such a record (DesignBuilder's form).
inline ProfilePiece pieceOf(const MaterialRow& r) {
    ProfilePiece p;
    p.name = r.name;
    p.code = r.code;
    p.sectionA = r.sectionA;
    p.sectionB = r.sectionB;
    p.weightPerMetre = r.weightPerMetre;
    p.surface = r.surface;
    return p;
}

// One system per series ("PW", "PD", "TW", "TD") with a record for every part the tools need, and a
// second sliding-window system "TW2" with frame, bar, rails, division line and fixed pane only.
inline std::vector<MaterialRow> fixtureRows() {
    return {
        row(kCasementWindow, "PW", "窗框", "K1", 0, "7,"),
        row(kCasementWindow, "PW", "中挺", "Z1", 0, "8,"),
        row(kCasementWindow, "PW", "加强中挺", "J1"),
        row(kCasementWindow, "PW", "形式中挺", "X1"),
        row(kCasementWindow, "PW", "内开扇", "N1"),
        row(kCasementWindow, "PW", "外开扇", "W1"),
        row(kCasementWindow, "PW", "固定压线", "G1"),
        row(kCasementDoor, "PD", "门框", "M1"),
        row(kCasementDoor, "PD", "中挺", "MZ"),
        row(kSlidingWindow, "TW", "推拉窗框", "T1"),
        row(kSlidingWindow, "TW", "固定窗框", "TF"),
        row(kSlidingWindow, "TW", "中挺", "TZ"),
        row(kSlidingWindow, "TW", "带固定上滑", "TS"),
        row(kSlidingWindow, "TW", "带固定下滑", "TX"),
        row(kSlidingWindow, "TW", "固定边框", "TB", 0, "5,"),
        row(kSlidingWindow, "TW", "中缝条", "TC"),
        row(kSlidingWindow, "TW", "推拉分格线", "TD"),
        row(kSlidingWindow, "TW", "推拉扇", "S1", 1, "11,"),
        row(kSlidingWindow, "TW", "推拉扇", "S2", 2, "12,"),
        row(kSlidingWindow, "TW", "推拉扇", "S3", 3, "13,"),
        row(kSlidingWindow, "TW", "推拉扇", "S4", 4, "14,"),
        row(kSlidingWindow, "TW", "推拉中扇", "SM"),
        row(kSlidingWindow, "TW", "固定压线", "TG"),
        row(kSlidingWindow, "TW", "边封盖板", "BF"),
        row(kSlidingWindow, "TW2", "推拉窗框", "T1"),
        row(kSlidingWindow, "TW2", "中挺", "TZ"),
        row(kSlidingWindow, "TW2", "带固定上滑", "TS"),
        row(kSlidingWindow, "TW2", "推拉分格线", "TD"),
        row(kSlidingWindow, "TW2", "固定压线", "TG"),
        row(kSlidingDoor, "TD", "推拉门框", "D1"),
        row(kSlidingDoor, "TD", "固定门框", "DF"),
        row(kSlidingDoor, "TD", "中挺", "DZ"),
        row(kSlidingDoor, "TD", "推拉分格线", "DD"),
        row(kSlidingDoor, "TD", "推拉门扇", "DS"),
        row(kSlidingDoor, "TD", "固定压线", "DG"),
    };
}

// The record of a part of a system in fixtureRows (side 0 or the given side).
inline MaterialRow fixtureRow(const std::string& system, const std::string& part, int side = 0) {
    for (const MaterialRow& r : fixtureRows())
        if (r.system == system && r.part == part && r.side == side) return r;
    ADD_FAILURE() << "no fixture row";
    return {};
}

class PlacementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetDesignState();
        ASSERT_TRUE(fixture.copyFrom(shippedRunDirectory(), "Yybw.ini"));
        ASSERT_TRUE(fixture.writeMaterials(fixtureRows()));
        setting("jq", "no");
        setting("jqcd", "1500");
        editor.initEditorDefaults();
        designState.designZoom = 7.0;  // one canvas unit is one millimetre
        designState.casementWindowSystem = "PW";
        designState.casementDoorSystem = "PD";
        designState.slidingWindowSystem = "TW";
        designState.slidingDoorSystem = "TD";
    }
    void TearDown() override { resetDesignState(); }

    void setting(const char* key, const char* value, const char* section = "pkcs") {
        ASSERT_TRUE(fixture.writeIni("szwj.ini", section, key, value));
    }
    static DesignElement& at(int n) { return designState.designElements.at(static_cast<size_t>(n - 1)); }

    // The editor continues the builder's frame keys.
    void followBuilder() { editor.frameKeyCounter = builder.frameKeyCounter(); }

    // One click of a bar tool, with the options its menu item sets.
    void clickBar(ElementKind kind, int32_t orientation, CanvasPoint at) {
        editor.setDrawingTool(kind, orientation);
        editor.mousePoint = at;
        editor.placeFrameOrBar(editor.toolKind, editor.barOrientation, designState.drawnProfileWidth);
    }
    // An outer frame from its two corners, with the options its menu item sets.
    void clickFrame(ElementKind kind, CanvasPoint corner1, CanvasPoint corner2) {
        const bool inward = kindIs(kind, kCasementWindowFrame) || kindIs(kind, kSlidingWindowFrame) ||
                            kindIs(kind, kSlidingDoorFrame);
        editor.setDrawingTool(kind, std::nullopt, 1, inward ? std::optional<int32_t>(1) : std::nullopt);
        editor.frameCorner1 = corner1;
        editor.frameCorner2 = corner2;
        editor.mousePoint = corner2;
        editor.placeSashOrPane(editor.toolKind, designState.drawnProfileWidth, editor.globalAngle);
    }
    // One click of a sash or pane tool with its opening direction and inward flag.
    void clickSash(ElementKind kind, CanvasPoint at, int32_t direction, int32_t inward) {
        editor.setDrawingTool(kind, std::nullopt, direction, inward);
        editor.mousePoint = at;
        editor.placeSashOrPane(editor.toolKind, designState.drawnProfileWidth, editor.globalAngle);
    }

    // The one box a refused click shows (a warning with OK and the drawing title), or none (nullptr).
    void expectMessage(const char* message) {
        if (message == nullptr) {
            EXPECT_TRUE(dialogs.boxes.empty());
            return;
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, message);
        EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning | common::kOk);
        EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    }

    // Puts a taken-back step on the redo side, so a test sees whether a click touches it.
    static void putOnRedoSide() {
        UndoStep s;
        s.appendedCount = 1;
        designState.redoSteps.push_back(s);
        designState.undoneElements.push_back(DesignElement());
    }

    MaterialFixture fixture;
    common::DialogStub dialogs;
    DrawingEditor editor{fixture.runDirectory()};
    DesignBuilder builder;
};

// The whole design state a refused click must leave as it was.
struct DesignSnapshot {
    std::vector<DesignElement> elements = designState.designElements;
    std::vector<UndoStep> undoSteps = designState.undoSteps;
    std::vector<UndoStep> redoSteps = designState.redoSteps;
    std::vector<DesignElement> undoneElements = designState.undoneElements;

    bool operator==(const DesignSnapshot&) const = default;
};

}  // namespace lumvex::testing_support
