// The series of an outer-frame kind.
#include "lumvex/model/element_kind.h"

namespace lumvex {

std::string seriesOfFrameKind(ElementKind kind) {
    // Every test compares within 1e-7, so a float code such as 1.1f matches its decimal value. The
    // frame kind 1.8 and all non-frame kinds fall through to the empty text.
    if (kindIs(kind, kCasementWindowFrame)) return "平开窗系列";
    if (kindIs(kind, kCasementDoorFrame)) return "平开门系列";
    if (kindIs(kind, kSlidingWindowFrame) || kindIs(kind, kSlidingWindowFixedFrame)) return "推拉窗系列";
    if (kindIs(kind, kSlidingDoorFrame) || kindIs(kind, kSlidingDoorFixedFrame)) return "推拉门系列";
    return std::string();
}

}  // namespace lumvex
