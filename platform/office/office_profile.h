// The settings a new office profile starts with, written before the office's first start on it.
#pragma once

#include <string>

#include "platform/office/office_process.h"  // LUMVEX_OFFICE_API

namespace platform::office {

// The office's version as its installation names it ("7.4"); empty when its registry does not say.
LUMVEX_OFFICE_API std::string installedOfficeVersion();

// Writes the settings of the new profile `profile` (the folder the office is started on, which does
// not exist yet or is empty): the profile counts as one this very version of the office has run
// before. An office that finds a profile of an older version, or a new one, first runs its rendering
// checks (drawings of 4096 x 4096 pixels, most of a start's work, a minute and more of it on a busy
// machine), which a private office that never shows a window has no use for. False when nothing was
// written (the office then starts as on any new profile).
bool writeProfileSettings(const std::string& profile);

}  // namespace platform::office
