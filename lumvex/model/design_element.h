// DesignElement, one drawn element of the design, with the records it owns (all plain values).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lumvex/model/element_kind.h"
#include "lumvex/model/geometry_records.h"

namespace lumvex {

// The crossing at one end of a bar: the neighbour met there and where its centre line lies.
struct EndJoint {
    int32_t neighbour = 0;  // number of the crossed element, 0 none
    double position = 0.0;  // canvas coordinate of its centre line along the bar's line
    int32_t spare = 0;      // always 0; kept for the design file
    ElementKind neighbourKind = 0.0f;
    int32_t neighbourUnit = 0;  // the crossed element's window unit

    bool operator==(const EndJoint&) const = default;
};

// The two crossings of a bar: end 1 (left or above), end 2 (right or below). A pair whose records
// are all zero is an open span.
struct EndJointPair {
    EndJoint end1;
    EndJoint end2;

    bool operator==(const EndJointPair&) const = default;
};
using Span = EndJointPair;

// The crossings of a cell: the horizontal line's pair (left, right), then the vertical line's (above, below).
struct CellCrossings {
    Span horizontal;
    Span vertical;

    bool operator==(const CellCrossings&) const = default;
};

// The numbers of the outer-frame bars whose centre lines end and start at one end point of a bar.
struct FramePair {
    int32_t ending = 0;
    int32_t starting = 0;

    bool operator==(const FramePair&) const = default;
};

// The through-length flag of a bar and the frame bars at its two end points.
struct JointLinks {
    int32_t throughLength = 0;  // 1 when the bar runs through its crossing bars
    FramePair end1Frames;       // at centreLine.p1
    FramePair end2Frames;       // at centreLine.p2

    bool operator==(const JointLinks&) const = default;
};

// The profile of an element.
struct ProfilePiece {
    std::string name;
    std::string code;
    double sectionA = 0.0;  // mm
    double sectionB = 0.0;  // mm
    double weightPerMetre = 0.0;
    double drawnLength = 0.0;  // mm, measured on the drawing
    double cutLength = 0.0;    // mm, rewritten by the material calculation
    AnglePair endAngles;
    std::string surface;
    int32_t side = 0;        // 0 general, 1 left, 2 right, 3 top, 4 bottom
    int32_t reinforced = 0;  // 1 for a reinforced mullion

    bool operator==(const ProfilePiece&) const = default;
};

// Orientation codes of an element.
inline constexpr int32_t kHorizontal = 1;
inline constexpr int32_t kVertical = 2;

// One drawn element: a side of a frame, sash or pane, a bar or division line, a corner post or splice
// strip. Copying an element copies everything it owns.
struct DesignElement {
    int32_t number = 0;  // 1-based position in designElements
    ElementKind kind = 0.0f;
    int32_t frameKey = 0;    // shared by the four sides of one rectangle; 0 for bars
    int32_t unitNumber = 0;  // window unit
    ProfilePiece profile;
    int32_t orientation = 0;  // 1 horizontal, 2 vertical
    int32_t openingDirection = 0;
    int32_t inward = 0;
    int32_t tiltTurn = 0;
    CanvasSegment centreLine;  // from the smaller to the larger coordinate
    CanvasSegment innerLine;
    JointLinks links;
    SymbolSegments symbol;
    EndJointPair endJoints;
    EndJointPair sashEndJoints;
    int32_t drawnWidth = 0;  // mm
    CanvasQuad rect;         // rectangle of the frame, sash or pane; all 0 for bars
    CanvasQuad outline;
    std::array<int32_t, 8> screenPolygon{};  // outline corners 1, 2, 4, 3 as x, y pairs
    std::string attachedIds;                 // attached-profile IDs, each followed by ","

    // Exact equality of every field (geometry compares coordinates with the tolerance instead).
    bool operator==(const DesignElement&) const = default;
};

}  // namespace lumvex
