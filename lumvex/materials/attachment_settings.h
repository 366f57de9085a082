// AttachmentSettings: how an attached profile is cut and counted with each piece of its main profile.
#pragma once

#include <cstdint>

namespace lumvex {

// The attachment values of one attached profile's MDB.edb record.
struct AttachmentSettings {
    bool followsParentLength = false;  // field 12: cut to the main profile's cut length
    double customLength = 0.0;         // field 13: mm added to the main profile's cut length; 0 not set
    int32_t quantityMultiplier = 0;    // field 14, cut toward zero: pieces per main piece
};

}  // namespace lumvex
