// The program's windows while the office or the desktop works: painted and answering the window
// manager; and the one wait that every wait on them uses.
#pragma once

#include <chrono>
#include <functional>
#include <string>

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
// main window) goes through, and the close of a progress window that says its office has not answered
// for a while (its close box, Escape or Alt+F4) is taken as the user giving that office up (see
// Wait::userGivesUp). Only on the thread of the program's windows.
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

// What a wait waits for, and its one set of rules for giving up.
struct Wait {
    // One look at what is awaited: true once it has come. It may block for up to the step it is
    // given (a few hundredths of a second); pollEvery makes one of a plain test.
    std::function<bool(std::chrono::milliseconds step)> done;
    // Between the looks: the windows answer (letWindowsAnswer); empty at the program's exit, when the
    // windows are being torn down.
    std::function<void()> meanwhile = letWindowsAnswer;
    // The office the wait is for: judged by its progress (StartProgress), the wait gives up when it
    // died, or made no progress for a while (stopped, or alive but doing nothing).
    const OfficeProcess* office = nullptr;
    // Given up after this long however the office does; 0: no bound. Not for a wait the user gives
    // up (userGivesUp) where windows can say so.
    double boundSeconds = 0;
    // The user decides when the office is given up: once the wait has gone kUnansweredSeconds without
    // what it awaits, the shown progress windows say how long (platform::kOfficeUnansweredProperty),
    // and the close of one ends the wait (WaitEnd::GivenUp). Only on the thread of the program's
    // windows; in a program without windows the bound ends such a wait instead. A wait within such a
    // wait (a call of the start) counts from the outer one's beginning.
    bool userGivesUp = false;
    // Once the user has closed the program the wait goes on only until this long after the close (a
    // call of a report being saved finishes), and not at all for a stopped office; 0: it gives up at
    // once (nothing is started, waited for or handed to the desktop after the close).
    double afterCloseSeconds = 0;
    // A test holds what is awaited back on purpose (a seam): the time held counts neither against
    // the progress nor against the bound.
    std::function<bool()> heldBack = {};
};
// How long a wait the user gives up (Wait::userGivesUp) goes without an answer before the progress
// windows say so: about a minute, far above a working office's calls (a report's calls take 5 s at
// most on a slow or busy machine, but the save of a large drawing table: up to 2 minutes).
inline constexpr double kUnansweredSeconds = 60;
// How a wait ended: what it waited for came, the user closed the program, the office died, stopped
// or stalled, the bound passed, or the user gave the office up from its progress window.
enum class WaitEnd { Done, Closed, Died, Stopped, Stalled, Bound, GivenUp };
// What is said of an office the user gave up (WaitEnd::GivenUp), for its start and its calls alike:
// that it had not answered for `seconds`, was ended at the user's word and its command given up (GBK).
LUMVEX_OFFICE_API std::string givenUpText(int seconds);
// How long the last wait the user gave up had gone without an answer, in whole seconds (counted as
// the progress windows count it, from the outermost offering wait's beginning).
LUMVEX_OFFICE_API int givenUpSeconds();
// Waits by those rules, on the thread of the windows or any other. While it waits a command counts
// as running (platform::CommandRunning), so that words said meanwhile wait for its end.
LUMVEX_OFFICE_API WaitEnd waitFor(const Wait& wait);
// A look for Wait::done from a plain test: true at once when it holds, else false after the step.
LUMVEX_OFFICE_API std::function<bool(std::chrono::milliseconds)> pollEvery(std::function<bool()> test);

// Says something to the user (a box that takes the answer) once no command or wait runs, from the
// windows' own event loop: words that come late, from an event of a wait, are never shown where the
// user's input is set aside, whether or not the command around it counts as running. While they are
// said a command runs (the main window's close is taken and ends the program after them).
LUMVEX_OFFICE_API void sayWhenNoCommandRuns(std::function<void()> words);

}  // namespace platform::office
