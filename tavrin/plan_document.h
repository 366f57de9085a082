// The cutting-plan document: plans one after another, each on its own page, with the plan page
// header and footer, saved as a Word 97 file by the process's office.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/office/office.h"

namespace tavrin {

// The face plans are printed and written in (GBK name): the plans' "宋体" has fixed-pitch ASCII, so
// each quantity stands under its length; the installed face with fixed-pitch ASCII serves it.
std::string planFontFace();

// Empty plans are left out; no page follows the last plan. `step` is called with the 1-based
// number of each plan handled. A failure throws ExportFailed naming the file; the document is
// written into a stand-in and replaces the file at `path` only once saved, and it is closed on every
// path; `saved` is called once the file is in place.
void writePlansDocument(platform::office::Office& office, const std::vector<std::string>& plans,
                        const std::string& path, const std::string& settingsFile,
                        const std::function<void(int)>& step, const std::function<void()>& saved = nullptr);

// The same document written into the stand-in `standIn` of the report at `path` (of a staged set
// that puts it in place); a failure throws ExportFailed naming `path`; the document is closed on
// every path.
void writePlansInto(platform::office::Office& office, const std::vector<std::string>& plans,
                    const std::string& standIn, const std::string& path, const std::string& settingsFile,
                    const std::function<void(int)>& step);

}  // namespace tavrin
