// The desktop's DXF application: asked with xdg-mime (an argument vector, no shell), opened through
// the desktop services.
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <string>

namespace platform::cad {

bool desktopHasDxfApplication() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("image/vnd.dxf")});
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool openWithDesktop(const std::string& osPath) {
    if (QGuiApplication::instance() == nullptr) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(osPath)));
}

}  // namespace platform::cad
