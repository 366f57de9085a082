// The Qt border of texts: the system's GBK bytes to and from QString.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace platform {

// A GBK text as a QString (bytes that are not valid GBK are shown as U+FFFD, never dropped silently).
QString toQString(const std::string& gbk);
// A QString as GBK bytes; characters without a GBK form become "?".
std::string fromQString(const QString& text);
// A QString as GBK bytes, or nothing when some character has no GBK form.
std::optional<std::string> fromQStringExact(const QString& text);

}  // namespace platform
