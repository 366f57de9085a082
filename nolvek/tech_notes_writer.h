// Writes the four technical notes into the drawing-sheet template through the office layer.
#pragma once

#include <array>
#include <string>

namespace nolvek {

// The template every drawing sheet is made from: run directory + "/MCData/BZTK.xls".
std::string techNotesTemplatePath();

// The text of note cell k (1 to 4): k + "、" + the note; an empty note still gets its prefix.
std::string noteCellText(int k, const std::string& note);

// Writes the notes into A18 to A21 of the template's first worksheet. The work is done on a copy
// that replaces the template only once it has been saved, so a failure leaves the template as it
// was. Returns "" on success, else the reason (GBK).
std::string writeTechNotes(const std::string& templatePath, const std::array<std::string, 4>& notes);

}  // namespace nolvek
