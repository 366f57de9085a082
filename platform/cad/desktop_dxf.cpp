// The desktop's DXF application: asked with xdg-mime (an argument vector, no shell), the drawing
// handed to it as every file the program shows.
#include <QProcess>
#include <string>

#include "common/fs.h"
#include "platform/cad/cad_drawing.h"
#include "platform/office/office.h"
#include "platform/program_ending.h"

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

void setDxfApplicationCheck(DxfApplicationCheck check) { applicationCheck() = std::move(check); }
void setDxfOpener(DxfOpener open) { opener() = std::move(open); }

bool hasDxfApplication() { return applicationCheck() ? applicationCheck()() : desktopHasDxfApplication(); }

platform::office::HandOver showDrawing(const std::string& path, std::function<void()> notShownAfterAll) {
    using platform::office::HandOver;
    std::string osPath = common::fs::toOsPath(path).string();
    if (!opener()) return platform::office::handToDesktop(osPath, std::move(notShownAfterAll));
    // A replaced opener is not reached after the user's close either.
    if (platform::programEnding()) return HandOver::NotHandedForTheClose;
    return opener()(osPath) ? HandOver::Shown : HandOver::NotShown;
}

}  // namespace platform::cad
