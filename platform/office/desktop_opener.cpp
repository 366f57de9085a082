// Opens a finished file in the desktop's application for it, through the desktop services.
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <string>

namespace platform::office {

bool openWithDesktop(const std::string& osPath) {
    if (QGuiApplication::instance() == nullptr) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(osPath)));
}

}  // namespace platform::office
