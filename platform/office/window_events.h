// The program's windows while the office works: painted and answering the window manager.
#pragma once

#include "platform/office/office_process.h"  // LUMVEX_OFFICE_API

namespace platform::office {

// Runs the window system's waiting events except the user's input, which waits for the end of the
// command as it waits during every command: the windows are painted and answer the window
// manager's pings (so the desktop never offers to end the program), and a request to close a window
// waits too. Called between the office's calls, while it starts, and while a save waits for the lock
// another copy of the program holds; runs at most every few hundredths of a second, only on the
// thread of the program's windows, never within itself, and does nothing in a program without
// windows.
LUMVEX_OFFICE_API void letWindowsAnswer();

}  // namespace platform::office
