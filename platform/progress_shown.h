// The progress windows as the office layer's waits find them: every ProgressWindow carries a mark,
// and a wait on an office that has not answered for a while tells the shown ones how long; the close
// of such a window gives that office up. Kept as properties of the windows, so the program and every
// library it loaded read the same.
#pragma once

namespace platform {

// Set (true) on every progress window.
inline constexpr const char* kProgressWindowProperty = "lumvexProgressWindow";
// Set by a wait on the shown progress windows once its office has not answered for a while: the whole
// seconds it has waited (an int). Absent while the office answers; while it is set, the window's close
// (its close box, Escape, Alt+F4) gives the office up.
inline constexpr const char* kOfficeUnansweredProperty = "lumvexOfficeUnansweredSeconds";

}  // namespace platform
