// UndoStep: one recorded edit of the undo and redo histories.
#pragma once

#include <cstdint>
#include <vector>

#include "lumvex/model/design_element.h"

namespace lumvex {

struct UndoStep {
    int32_t appendedCount = 0;                 // elements the edit appended at the end of the design
    int32_t changeKind = 0;                    // 0 only appended; 1 also changed existing elements
    std::vector<DesignElement> oldElements;    // copies of the changed elements before the edit
    std::vector<int32_t> oldNumbers;           // their numbers, item k belonging to oldElements[k]
    std::vector<DesignElement> laterElements;  // the same elements as they were when last taken back

    bool operator==(const UndoStep&) const = default;
};

}  // namespace lumvex
