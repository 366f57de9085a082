// UndoRecorder: building one undo step from the design before and after a command.
#include "lumvex/model/undo_recorder.h"

#include "lumvex/model/design_state.h"

namespace lumvex {

UndoRecorder::UndoRecorder(int32_t changeKind) : changeKind_(changeKind) {
    if (changeKind_ != 0) before_ = designState.designElements;
}

void UndoRecorder::commit(int32_t appendedCount, const std::vector<int32_t>& named) {
    if (committed_) return;
    committed_ = true;
    designState.redoSteps.clear();
    designState.undoneElements.clear();

    UndoStep step;
    step.appendedCount = appendedCount;
    step.changeKind = changeKind_;
    if (changeKind_ != 0) {
        const auto& elements = designState.designElements;
        std::vector<bool> listed(before_.size() + 1, false);
        auto record = [&](size_t n) {
            listed[n] = true;
            step.oldElements.push_back(before_[n - 1]);
            step.oldNumbers.push_back(static_cast<int32_t>(n));
        };
        for (int32_t n : named) {
            if (n >= 1 && static_cast<size_t>(n) <= before_.size() && !listed[static_cast<size_t>(n)]) {
                record(static_cast<size_t>(n));
            }
        }
        for (size_t n = 1; n <= before_.size() && n <= elements.size(); ++n) {
            if (!listed[n] && !(elements[n - 1] == before_[n - 1])) record(n);
        }
    }
    designState.undoSteps.push_back(std::move(step));
}

}  // namespace lumvex
