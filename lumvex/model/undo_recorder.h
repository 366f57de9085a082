// UndoRecorder: the one way a command records its step in the undo history.
#pragma once

#include <cstdint>
#include <vector>

#include "lumvex/model/design_element.h"

namespace lumvex {

// A command opens a recorder at its start and commits it once it has gone ahead, so that it records
// exactly one step; a command that is refused simply drops the recorder and the histories stay as
// they were. A recorder that tracks changes keeps a copy of the design as it was when opened.
class UndoRecorder {
  public:
    // changeKind 0: the command only appends elements; 1: it also changes existing elements in place.
    explicit UndoRecorder(int32_t changeKind = 0);

    // Records the step of a command that appended `appendedCount` elements at the end of the design.
    // The redo side of the histories is emptied (a command that goes ahead starts a new future).
    // For a step that changes elements, the copies of the elements as they were when the recorder
    // was opened go into the step with their numbers: first those named, in the order given and each
    // once, then every other element that existed then and differs now. The command may only have
    // replaced elements in place and appended new ones, so an element's position then is its number
    // now. A second commit records nothing.
    void commit(int32_t appendedCount, const std::vector<int32_t>& named = {});

  private:
    int32_t changeKind_;
    std::vector<DesignElement> before_;
    bool committed_ = false;
};

}  // namespace lumvex
