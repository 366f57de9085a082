// The small geometry records every element holds: points, segments, quadrilaterals, symbols, end angles.
#pragma once

namespace lumvex {

// A point in canvas units (x right, y down).
struct CanvasPoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const CanvasPoint&) const = default;
};

// A line from p1 to p2.
struct CanvasSegment {
    CanvasPoint p1;
    CanvasPoint p2;

    bool operator==(const CanvasSegment&) const = default;
};

// A quadrilateral: corner1 top-left, corner2 bottom-left, corner3 top-right, corner4 bottom-right.
// Sides: 1 left (corner1-corner2), 2 right (corner3-corner4), 3 top (corner1-corner3),
// 4 bottom (corner2-corner4).
struct CanvasQuad {
    CanvasPoint corner1;
    CanvasPoint corner2;
    CanvasPoint corner3;
    CanvasPoint corner4;

    bool operator==(const CanvasQuad&) const = default;
};

// The opening-symbol lines of a sash or pane; unused segments keep all points 0.
struct SymbolSegments {
    CanvasSegment segment1;
    CanvasSegment segment2;
    CanvasSegment segment3;
    CanvasSegment segment4;
    CanvasSegment segment5;

    bool operator==(const SymbolSegments&) const = default;
};

// End angles of a bar in degrees, stored in single precision: 45 mitre, 90 butt.
struct AnglePair {
    float end1 = 0.0f;
    float end2 = 0.0f;

    bool operator==(const AnglePair&) const = default;
};

}  // namespace lumvex
