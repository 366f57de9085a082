// ProgressWindow: the small window of a step text and a progress bar that every long step of
// Tavrin shows; the program's own long steps show the same window.
#pragma once

#include "platform/qt_progress_window.h"

namespace tavrin {

using platform::ProgressWindow;
using platform::wholePercent;

}  // namespace tavrin
