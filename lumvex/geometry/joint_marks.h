// JointMarks: the marks that show corner posts and splice strips on the drawing.
#pragma once

#include <cstdint>

#include "lumvex/model/design_state.h"
#include "platform/canvas.h"

namespace lumvex {

// Colours of the joint marks (0x00BBGGRR).
inline constexpr platform::Colour kJointSymbolFill = 16711824;  // red 144, blue 255
inline constexpr platform::Colour kJointMarkerLine = 16711680;  // blue 255
inline constexpr platform::Colour kJointLabelText = 32768;      // green 128

// Marks are sized in canvas units times the zoom. The class has no data of its own.
class JointMarks {
  public:
    // Draws the mark of a corner post (kind 20) or splice strip (kind 21); nothing for other kinds.
    // The editor's drawing records how far the mark reaches in jointMarkReach; a picture's drawing
    // (forPicture) leaves it alone.
    void drawJointMark(const DesignElement& element, platform::Canvas& canvas, bool forPicture = false) const;
    // The filled symbol beside the start of the line: markType 1 an L (corner), 2 a bar between two
    // arrowheads (splice); orientation 2 vertical, anything else horizontal.
    void drawJointArrows(const CanvasSegment& line, int32_t orientation, int32_t markType,
                         platform::Canvas& canvas) const;
};

}  // namespace lumvex
