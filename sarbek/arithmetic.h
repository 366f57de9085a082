// The optimiser's number helpers: integer parts without overflow and snapping to whole numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace sarbek {

// Comparison tolerance of the optimiser.
constexpr double kEpsilon = 1e-7;

// The integer part (truncation toward zero), held inside the int32 range; not-a-number gives 0.
inline int32_t integerPart(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// x becomes the whole number floor(x + eps) when it lies within eps of it.
inline float snapToInteger(float x, double eps) {
    double f = std::floor(static_cast<double>(x) + eps);
    if (std::fabs(static_cast<double>(x) - f) - eps <= kEpsilon) return static_cast<float>(f);
    return x;
}

// The fraction x - floor(x), in [0, 1).
inline double fractionOf(double x) { return x - std::floor(x); }

}  // namespace sarbek
