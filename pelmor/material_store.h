// Values handed from one command to the next material window: the MaterialToEdit store, and the
// PendingAttachment record a material window keeps for an attached profile.
#pragma once

#include <cstdint>
#include <string>

namespace pelmor {

// The values the next MaterialWindow opens with. A record number other than 0 makes that window
// modify the record; the list row is kept for the caller that stored it.
struct MaterialToEdit {
    std::string name;
    std::string code;
    std::string part;
    double sectionA = 0;
    double sectionB = 0;
    double weightPerMetre = 0;
    std::string surface;
    int32_t recordNumber = 0;
    int32_t listRow = 0;
};

// Stores the values for the next MaterialWindow; returns the list row.
int32_t storeMaterialToEdit(const MaterialToEdit& values);
// Hands the stored values to the window that opens and empties the store, so that no later window
// takes over another one's target.
MaterialToEdit takeMaterialToEdit();

// The main profile chosen for an attached profile with its link values (fields 12 to 14).
struct PendingAttachment {
    int32_t mainRecord = 0;      // record number in MDB.edb when chosen (preferred among alike records)
    int64_t mainMaterialId = 0;  // the main profile, found again by this ID when written
    bool followsParentLength = false;
    double customLength = 0;
    int32_t quantityMultiplier = 0;
    std::string mainName{}, mainCode{};  // the main profile as the user saw it
};

}  // namespace pelmor
