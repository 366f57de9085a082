// DrawingEditor: the commands on the selected bar (end angles, joints, through length) and on the
// whole drawing (clearing it, the copy into the CAD application).
#include <cmath>
#include <string>

#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/placement_messages.h"
#include "lumvex/geometry/corner_angles.h"
#include "lumvex/geometry/joint_rules.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/profile_database.h"
#include "lumvex/model/undo_recorder.h"

namespace lumvex {

void DrawingEditor::setSelectedEndAngle(int32_t end, float angle) {
    const CornerAngles corners;
    MaterialCalculator calculator(runDirectory_);
    if (selectedElement != 0 && elementAt(selectedElement) != nullptr) {
        // One change step, so that undo takes the new corner back and redo repeats it.
        const std::vector<DesignElement> before = designState.designElements;
        UndoRecorder recorder(1);
        corners.setCornerAngle(selectedElement, end, angle);
        if (!(designState.designElements == before)) recorder.commit(0);
    }
    redrawWithPreview();
    calculator.calculateMaterials();
}

void DrawingEditor::setSelectedBarJoint(int32_t mode) {
    const bool corner = mode == 20;
    const std::string part = corner ? "转角" : "拼接条";
    const char* missing =
        corner ? "数据库中未找到<转角>型材,请添加后再设置." : "数据库中未找到<拼接条>型材,请添加后再设置.";
    const ProfileDatabase database(runDirectory_);
    const JointRules joints;
    MaterialCalculator calculator(runDirectory_);

    DesignElement* selected = elementAt(selectedElement);
    if (selected == nullptr) return;
    const double drawnLength = selected->profile.drawnLength;
    const ElementKind frameKind = database.frameKindAt(joints.centreOfSegment(selected->centreLine));

    std::string series;
    std::string system;
    if (kindIs(frameKind, kCasementWindowFrame)) {
        designState.jointFrameKind = kCasementWindowFrame;
        series = "平开窗系列";
        system = designState.casementWindowSystem;
    } else if (kindIs(frameKind, kCasementDoorFrame)) {
        designState.jointFrameKind = kCasementDoorFrame;
        series = "平开门系列";
        system = designState.casementDoorSystem;
    } else {
        return;  // a bar in a sliding frame or in no frame gets no joint
    }
    if (!calculator.materialExists(series, part, system)) {
        placement::refuse(missing);
        return;
    }
    const double section = calculator.sectionSize(part, system, series, 1);
    if (std::fabs(section) <= 1e-7) return;  // the record has no section: nothing to make

    // The joint takes the looked-up profile only once its own checks pass.
    ProfilePiece profile = calculator.lookupMaterialWithSide(part, system, series);
    profile.drawnLength = drawnLength;
    profile.cutLength = drawnLength;
    joints.setJoint(mode, selectedElement, frameKeyCounter, section, profile);
    selectedElement = 0;
    dimensions.buildDimensionChains(horizontalChain, verticalChain);
    redrawWithPreview();
    calculator.calculateMaterials();
}

void DrawingEditor::setSelectedBarThrough() {
    const JointRules joints;
    MaterialCalculator calculator(runDirectory_);
    joints.makeThroughLength(selectedElement);
    selectedElement = 0;
    dimensions.buildDimensionChains(horizontalChain, verticalChain);
    calculator.calculateMaterials();
    redrawWithPreview();
}

void DrawingEditor::clearDrawing() {
    designState.designElements.clear();
    designState.undoneElements.clear();
    designState.redoSteps.clear();
    designState.undoSteps.clear();
    frameKeyCounter = 0;
    selectedElement = 0;
    toolKind = 0.0f;
    designState.designZoom = 1.0;
    dimensions.buildDimensionChains(horizontalChain, verticalChain);
    redrawWithPreview();
}

void DrawingEditor::exportDrawingToCad() {
    if (designState.designElements.empty()) {
        placement::refuse("当前没有绘制任何图形,请绘制后再转到CAD!");
        return;
    }
    if (cadExport) cadExport();
}

}  // namespace lumvex
