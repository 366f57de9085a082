// The drawing of one design element, shared by the editor's canvas and the design picture.
#pragma once

#include "lumvex/geometry/joint_marks.h"
#include "lumvex/model/design_element.h"
#include "platform/canvas.h"

namespace lumvex {

// Colours of the design drawing (0x00BBGGRR).
inline constexpr platform::Colour kElementFill = 0xFF8800;
inline constexpr platform::Colour kElementHighlight = 0x0000FF;
inline constexpr platform::Colour kSymbolColour = 0x606060;

// A line between two canvas points, every coordinate truncated toward zero.
void drawCanvasLine(platform::Canvas& canvas, const CanvasPoint& from, const CanvasPoint& to);

// Draws one element with the given fill: frames, bars and sashes as their polygon (a division line
// as a dashed line instead), the opening symbol when it is set (dashed for an inward sash), a
// corner post or splice strip as its polygon with its mark. The mark of the editor's drawing
// records how far its label reaches; a picture's (forPicture) does not. Pen colour and style are
// black and solid again afterwards.
void drawElement(const DesignElement& element, platform::Colour fill, platform::Canvas& canvas,
                 const JointMarks& marks, bool forPicture);

}  // namespace lumvex
