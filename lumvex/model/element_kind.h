// ElementKind: the single-precision code of an element's kind, its named codes and the range tests.
#pragma once

#include <string>

#include "lumvex/model/tolerance.h"

namespace lumvex {

using ElementKind = float;

// Outer frames (below 2).
inline constexpr ElementKind kCasementWindowFrame = 1.0f;
inline constexpr ElementKind kSlidingWindowFrame = 1.1f;
inline constexpr ElementKind kCasementDoorFrame = 1.2f;
inline constexpr ElementKind kSlidingDoorFrame = 1.3f;
inline constexpr ElementKind kSlidingDoorFixedFrame = 1.7f;
inline constexpr ElementKind kFixedSideFrameBar = 1.8f;
inline constexpr ElementKind kSlidingWindowFixedFrame = 1.9f;
// Bars and division lines (2 up to 3).
inline constexpr ElementKind kBar = 2.0f;
inline constexpr ElementKind kBarWithFixedUpperRail = 2.5f;
inline constexpr ElementKind kBarWithFixedLowerRail = 2.6f;
inline constexpr ElementKind kCasementDivisionLine = 2.8f;
inline constexpr ElementKind kSlidingSeam = 2.81f;
inline constexpr ElementKind kSlidingDivisionLine = 2.9f;
// Sashes (3 up to 4).
inline constexpr ElementKind kInwardCasementSash = 3.0f;
inline constexpr ElementKind kOutwardCasementSash = 3.01f;
inline constexpr ElementKind kSlidingSash = 3.1f;
inline constexpr ElementKind kSlidingFixedSash = 3.2f;
// Fixed panes (4 up to 5).
inline constexpr ElementKind kCasementFixedPane = 4.0f;
inline constexpr ElementKind kSlidingFixedPane = 4.5f;
// Joint elements.
inline constexpr ElementKind kCornerPost = 20.0f;
inline constexpr ElementKind kSpliceStrip = 21.0f;

// The kind matches a code within 1e-7 (the kind widened to double first).
inline bool kindIs(ElementKind kind, double code) { return near(kind, code); }
// Outer frame side: kind < 2.
inline bool isFrameKind(ElementKind kind) { return below(kind, 2.0); }
// Bar or division line: kind in [2, 3).
inline bool isBarKind(ElementKind kind) { return atLeast(kind, 2.0) && below(kind, 3.0); }
// Sash side: kind in [3, 4).
inline bool isSashKind(ElementKind kind) { return atLeast(kind, 3.0) && below(kind, 4.0); }
// Fixed pane side: kind in [4, 5).
inline bool isPaneKind(ElementKind kind) { return atLeast(kind, 4.0) && below(kind, 5.0); }
// Sash or fixed pane side: kind in [3, 5).
inline bool isSashOrPaneKind(ElementKind kind) { return atLeast(kind, 3.0) && below(kind, 5.0); }

// The series text (GBK) of an outer-frame kind: 1.0 casement window, 1.2 casement door, 1.1 and 1.9
// sliding window, 1.3 and 1.7 sliding door; an empty text for any other kind.
std::string seriesOfFrameKind(ElementKind kind);

}  // namespace lumvex
