// DesignHeader: the header values of the current design (design-information grid rows 1 to 5).
#pragma once

#include <cstdint>
#include <string>

namespace lumvex {

struct DesignHeader {
    std::string code = "C1";   // design code, the file name of both design files
    int32_t quantity = 1;      // identical windows; multiplies every material count
    int32_t sillHeight = 900;  // mm
    int32_t floor = 0;
    std::string note;
};

}  // namespace lumvex
