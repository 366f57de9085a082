// The program's windows while the office works: painted and answering the window manager.
#pragma once

#include "platform/office/office_process.h"  // LUMVEX_OFFICE_API

namespace platform::office {

// Runs the window system's waiting events with the user's input set aside (InputSetAside): the
// windows are painted and answer the window manager's pings (so the desktop never offers to end the
// program), and the main window's close from the desktop is taken at once, so the user can always
// end the program. Called between the office's calls, while it starts, and while a save waits for
// the lock another copy of the program holds; runs at most every few hundredths of a second, only on
// the thread of the program's windows, never within itself, and does nothing in a program without
// windows.
LUMVEX_OFFICE_API void letWindowsAnswer();

// While it lives, the user's input to the program's windows (keys, clicks, the wheel, a window's
// close from the desktop) is set aside and dropped, so that nothing starts within a running command;
// only the close of a window marked closable while busy (platform::kClosableWhileBusyProperty, the
// main window) goes through. Only on the thread of the program's windows.
class LUMVEX_OFFICE_API InputSetAside {
  public:
    InputSetAside();
    ~InputSetAside();
    InputSetAside(const InputSetAside&) = delete;
    InputSetAside& operator=(const InputSetAside&) = delete;

  private:
    class Filter;
    Filter* filter_ = nullptr;
};

}  // namespace platform::office
