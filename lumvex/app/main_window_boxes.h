// The title and kinds of the boxes that the main window's own commands show.
#pragma once

#include "common/dialogs.h"

namespace lumvex::main_window_boxes {

inline constexpr const char* kDrawingTitle = "绘图消息：";
inline constexpr int kWarning = common::kIconWarning;
inline constexpr int kAskWarning = common::kIconWarning | common::kOkCancel;

}  // namespace lumvex::main_window_boxes
