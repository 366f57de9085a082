// JointRules: corner posts, splice strips, through-length bars and the rebuild that follows them.
#pragma once

#include <cstdint>

#include "lumvex/model/design_state.h"

namespace lumvex {

// Works on the global design; the class has no data of its own. Elements are addressed by number
// (1-based position); a number that names no element stands for none.
class JointRules {
  public:
    // Turns bar `selected` (mode 20 corner post, 21 splice strip) into the joint between two frames
    // cut from the outer frame it crosses: the joint is twice `jointWidth` (mm) wide, the near frame
    // keeps its key and the far frame gets keyCounter + 1. Once the checks pass the bar takes
    // `jointProfile`, keeping its drawn length, and one undo step is recorded. Refusals are shown in
    // message boxes and change nothing.
    void setJoint(int32_t mode, int32_t selected, int32_t& keyCounter, double jointWidth,
                  const ProfilePiece& jointProfile) const;
    // Cuts outer-frame bar `frameBar` at bar `atBar`, leaving the band of the joint width either side
    // of the bar's line free; the near piece stays in place, the far piece is appended. Orientation
    // 1: the frame bar is horizontal, otherwise vertical; end 1 when the frame bar lies at end 1 of
    // `atBar`. The new ends are shaped like the corners of frame `frameKey`. Returns the far piece's
    // number, 0 when either number names no element.
    int32_t splitBar(int32_t frameBar, int32_t atBar, int32_t orientation, double jointWidth, int32_t end,
                     int32_t frameKey) const;
    // End angles and drawn length of every element from its outline and centre line.
    void refreshBarGeometry() const;
    // Gives the two sides bounding a new frame across `orientation` (1: they are vertical), and the
    // frame bars between them, the rectangle; with newKey not 0 also a new frame key from the counter.
    void barsBetween(DesignElement& first, DesignElement& second, int32_t orientation, int32_t& keyCounter,
                     int32_t newKey, const CanvasQuad& rect) const;
    // Moves a segment or outline by distance along x (axis 1) or y (other): direction 1 back, other forward.
    void shiftSegment(CanvasSegment& segment, int32_t axis, int32_t direction, double distance) const;
    void shiftOutline(CanvasQuad& outline, int32_t axis, int32_t direction, double distance) const;
    // The first outer-frame side with the frame key and the side code that pair and which choose
    // (pair 1: left for which 1, right otherwise; other pair: top for which 1, bottom otherwise); 0 none.
    int32_t frameSide(int32_t frameKey, int32_t pair, int32_t which) const;
    // Fits every ordinary bar to its span and every sash and pane to its cell again, then numbers the
    // window units and links the end joints.
    void rebuildGeometry() const;
    // The midpoint of an axis-parallel bar line; the coordinate across it is taken from p1.
    CanvasPoint centreOfSegment(const CanvasSegment& segment) const;
    // Makes bar `bar` run through the outer-frame bars at its ends, which are cut in two at it; one
    // undo step is recorded. Refusals are shown in message boxes and change nothing.
    void makeThroughLength(int32_t bar) const;
    // Every element's number becomes its position.
    void renumberElements() const;
    // Cuts outer-frame bar `frameBar` at through-length bar `throughBar` (mode 1 along x, 2 along y):
    // the frame bar keeps the part before it, the part after it is appended; both cut ends are square
    // and leave the through-length bar's drawn width free.
    void cutCrossingBar(int32_t frameBar, int32_t throughBar, int32_t mode) const;
    // Records, for every through-length bar, the outer-frame bars ending and starting at its two ends.
    void relinkFrameNeighbours() const;
};

}  // namespace lumvex
