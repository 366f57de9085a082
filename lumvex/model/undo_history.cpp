// Taking back and repeating recorded steps on the global design state.
#include "lumvex/model/undo_history.h"

#include <algorithm>
#include <utility>

#include "lumvex/model/design_state.h"

namespace lumvex {

namespace {

// Moves up to `count` elements from the end of `from` to the end of `to`, the last one first.
void moveFromEnd(std::vector<DesignElement>& from, std::vector<DesignElement>& to, int32_t count) {
    for (int32_t i = 0; i < count && !from.empty(); ++i) {
        to.push_back(std::move(from.back()));
        from.pop_back();
    }
}

}  // namespace

bool undoLastStep() {
    auto& elements = designState.designElements;
    if (elements.empty() || designState.undoSteps.empty()) return false;
    UndoStep step = std::move(designState.undoSteps.back());
    designState.undoSteps.pop_back();
    moveFromEnd(elements, designState.undoneElements, step.appendedCount);
    if (step.changeKind != 0) {
        step.laterElements.assign(step.oldNumbers.size(), DesignElement());
        for (size_t k = step.oldNumbers.size(); k > 0; --k) {
            for (size_t i = elements.size(); i > 0; --i) {
                if (elements[i - 1].number != step.oldNumbers[k - 1]) continue;
                step.laterElements[k - 1] = elements[i - 1];
                if (k - 1 < step.oldElements.size()) elements[i - 1] = step.oldElements[k - 1];
            }
        }
    }
    designState.redoSteps.push_back(std::move(step));
    return !elements.empty();
}

bool canRedo() {
    return !designState.redoSteps.empty() &&
           designState.undoneElements.size() >=
               static_cast<size_t>(std::max(0, designState.redoSteps.back().appendedCount));
}

bool redoLastStep() {
    auto& elements = designState.designElements;
    // A step that only changed elements in place (a dimension or corner edit) brings none back.
    if (!canRedo()) return false;
    UndoStep step = std::move(designState.redoSteps.back());
    designState.redoSteps.pop_back();
    moveFromEnd(designState.undoneElements, elements, step.appendedCount);
    if (step.changeKind != 0) {
        for (size_t k = step.oldNumbers.size(); k > 0; --k) {
            for (size_t i = elements.size(); i > 0; --i) {
                if (elements[i - 1].number != step.oldNumbers[k - 1]) continue;
                if (k - 1 < step.laterElements.size()) elements[i - 1] = step.laterElements[k - 1];
            }
        }
    }
    designState.undoSteps.push_back(std::move(step));
    return !designState.undoneElements.empty();
}

}  // namespace lumvex
