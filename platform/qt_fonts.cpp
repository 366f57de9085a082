// The faces the system names, served by the one CJK font family installed.
#include "platform/qt_fonts.h"

#include <QFont>

#include "platform/qt_text.h"

namespace platform {

void registerFontAliases() {
    static bool done = [] {
        for (const char* name : {"宋体", "黑体", "新宋体", "仿宋", "楷体"})
            QFont::insertSubstitution(toQString(name), QStringLiteral("WenQuanYi Micro Hei"));
        return true;
    }();
    (void)done;
}

QString fixedPitchFamily() { return QStringLiteral("WenQuanYi Micro Hei Mono"); }

}  // namespace platform
