// The faces the system names, served by the one CJK font family installed.
#pragma once

#include <QString>

namespace platform {

// Makes "宋体", "黑体" and the other Chinese face names the system asks for resolve to WenQuanYi
// Micro Hei. Safe to call more than once.
void registerFontAliases();

// The fixed-pitch face in which plan texts line up their number columns.
QString fixedPitchFamily();

}  // namespace platform
