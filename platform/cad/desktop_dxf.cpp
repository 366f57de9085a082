// The desktop's DXF application: asked with xdg-mime (an argument vector, no shell), opened through
// the desktop services.
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <string>

#include "common/fs.h"
#include "platform/cad/cad_drawing.h"

namespace platform::cad {

namespace {

DxfApplicationCheck& applicationCheck() {
    static DxfApplicationCheck check;
    return check;
}

DxfOpener& opener() {
    static DxfOpener open;
    return open;
}

}  // namespace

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

void setDxfApplicationCheck(DxfApplicationCheck check) { applicationCheck() = std::move(check); }
void setDxfOpener(DxfOpener open) { opener() = std::move(open); }

bool hasDxfApplication() { return applicationCheck() ? applicationCheck()() : desktopHasDxfApplication(); }

bool showDrawing(const std::string& path) {
    std::string osPath = common::fs::toOsPath(path).string();
    return opener() ? opener()(osPath) : openWithDesktop(osPath);
}

}  // namespace platform::cad
