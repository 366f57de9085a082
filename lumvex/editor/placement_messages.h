// The texts with which the placement commands refuse a click, and the box that shows them.
#pragma once

#include "common/dialogs.h"

namespace lumvex::placement {

inline constexpr const char* kTitle = "绘图消息：";
inline constexpr const char* kNoMaterial = "型材数据库未找到该部位的材料,请添加型材后再绘制!";
inline constexpr const char* kBarAlreadyThere = "该部位已有构件元素,请勿重复添加!";
inline constexpr const char* kNoReinforcedMullion =
    "系统自动设置加强中挺,但型材数据库中未找到<加强中挺>数据,请核查!";
inline constexpr const char* kSashKindMismatch = "当前矩形边框类型与实际放置的开启扇类型不符!";
inline constexpr const char* kNoSlidingDivision = "当前位置不存在有推拉分格线条,请设置分格线条,再放置推拉扇!";
inline constexpr const char* kPaneKindMismatch = "当前矩形边框类型与实际放置的固定扇类型不符!";
inline constexpr const char* kSashAlreadyThere = "该部位已有窗扇元素,请勿重复添加!";
inline constexpr const char* kNoSideCover = "此部位需要边封盖板,但数据库中未找到,请添加后再试!";

// A warning box with OK.
inline void refuse(const char* text) { common::messageBox(text, common::kIconWarning | common::kOk, kTitle); }

}  // namespace lumvex::placement
