// The canvas interface's shared helpers.
#include "platform/canvas.h"

#include "common/texts.h"

namespace platform {

void drawNumber(Canvas& canvas, int x, int y, double value) {
    canvas.text(x, y, common::doubleToText(value));
}

}  // namespace platform
