// The global design state.
#include "lumvex/model/design_state.h"

namespace lumvex {

DesignState designState;

// Assigning a fresh DesignState drops every element and undo step and restores each member
// default, such as zoom 1 and code "C1".
void resetDesignState() { designState = DesignState(); }

DesignElement* elementAt(int32_t number) {
    // Numbers are 1-based positions, so number n is index n - 1; the element's own number field is
    // never checked.
    if (number < 1 || static_cast<size_t>(number) > designState.designElements.size()) return nullptr;
    return &designState.designElements[static_cast<size_t>(number) - 1];
}

}  // namespace lumvex
