// The cutting plan text: title, material header, piece table and one line per cutting pattern.
#pragma once

#include <string>

#include "sarbek/optimiser_state.h"

namespace sarbek {

// The remnant of used pattern `column` (pattern matrix column with positive counts): the bar less
// its pieces (lengths rounded to 0.1 mm, kerf included) and, when that is above the kerf, less one
// kerf more; otherwise 0.
double patternRemnant(const OptimiserState& state, int column);

// A piece length as the plan prints it: length less kerf, rounded to 0.1 mm.
std::string pieceLengthText(const OptimiserState& state, int kind);

// The stock length as printed and listed: stock less kerf, rounded to 0.1 mm.
std::string stockLengthText(const OptimiserState& state);

// The plan text of the plan last computed (GBK, CR line breaks, widths in bytes). Changes nothing.
std::string formatCuttingPlan(const OptimiserState& state);

}  // namespace sarbek
