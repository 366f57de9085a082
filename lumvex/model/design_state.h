// The global state of the one design being edited, shared by the editor, geometry and calculation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumvex/model/design_element.h"
#include "lumvex/model/design_header.h"
#include "lumvex/model/undo_step.h"

namespace lumvex {

// A horizontal or vertical chain of dimension points.
using DimensionChain = std::vector<CanvasPoint>;

struct DesignState {
    std::vector<DesignElement> designElements;  // drawing order; the last is on top
    DesignHeader header;
    double designWidth = 0.0;   // mm
    double designHeight = 0.0;  // mm
    double designZoom = 1.0;
    std::string casementWindowSystem;
    std::string casementDoorSystem;
    std::string slidingWindowSystem;
    std::string slidingDoorSystem;
    std::string designFolder;  // folder of the open category, empty when none
    std::string dataFolder;    // designFolder + "DATA/"
    std::string reportFolder;
    int32_t drawnProfileWidth = 50;  // mm
    ElementKind jointFrameKind = 0.0f;
    std::string cornerMarkLabel;
    std::string spliceMarkLabel;
    CanvasPoint jointMarkReach;
    std::vector<UndoStep> undoSteps;
    std::vector<UndoStep> redoSteps;
    std::vector<DesignElement> undoneElements;
    DimensionChain horizontalChain;
    DimensionChain verticalChain;
};

// The one design state of the program.
extern DesignState designState;

// Puts the design state back to its start-up values (tests use it between cases).
void resetDesignState();

// The element numbered `number` (its 1-based position), or nullptr when there is none.
DesignElement* elementAt(int32_t number);

}  // namespace lumvex
