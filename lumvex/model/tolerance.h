// The comparison forms of lengths, coordinates, angles and kinds: everything within 1e-7 is equal.
#pragma once

#include <cmath>

#include "common/texts.h"

namespace lumvex {

// a = b: |a - b| <= 1e-7.
inline bool near(double a, double b) { return std::fabs(a - b) <= common::kTolerance; }
// a > b: a - b > 1e-7.
inline bool above(double a, double b) { return a - b > common::kTolerance; }
// a >= b: a - b >= -1e-7.
inline bool atLeast(double a, double b) { return a - b >= -common::kTolerance; }
// a < b: a - b < -1e-7.
inline bool below(double a, double b) { return a - b < -common::kTolerance; }
// a <= b: a - b <= 1e-7.
inline bool atMost(double a, double b) { return a - b <= common::kTolerance; }
// A value of magnitude at most 1e-7 counts as 0 (unset).
inline bool isUnset(double a) { return std::fabs(a) <= common::kTolerance; }

}  // namespace lumvex
