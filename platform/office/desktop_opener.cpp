// Hands a finished file or a folder to the desktop: xdg-open with the path as its one argument (no
// shell), judged by how xdg-open ends; the opener in place, which tests replace.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <atomic>
#include <string>

#include "common/fs.h"
#include "platform/office/office.h"

namespace platform::office {

namespace {

// xdg-open ends once the desktop has started the application for the file, at once when it finds
// none (exit code 3) or when it fails (1, 2, 4). Some desktops run the application in the
// foreground of xdg-open: one still running after this long has started it.
constexpr int kStartWaitMs = 5000;

std::atomic<int> shownCount{0};

// Refuses the closing of every window while it lives.
struct KeepWindows : QObject {
    KeepWindows() { QCoreApplication::instance()->installEventFilter(this); }
    ~KeepWindows() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        return true;
    }
};

bool openWithDesktop(const std::string& osPath);

DesktopOpener& desktopOpener() {
    static DesktopOpener opener = openWithDesktop;
    return opener;
}

bool openWithDesktop(const std::string& osPath) {
    if (QCoreApplication::instance() == nullptr) return false;
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({QString::fromStdString(osPath)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());

    // Windows are painted meanwhile; the user's input waits until the answer is known, and a window
    // closed meanwhile stays open, so the command that shows its result finds its windows as it
    // left them.
    KeepWindows keepWindows;
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    QTimer::singleShot(kStartWaitMs, &loop, &QEventLoop::quit);
    process->start();
    if (!failedToStart) loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (failedToStart) {
        delete process;
        return false;
    }
    if (process->state() == QProcess::NotRunning) {
        const bool shown = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return shown;
    }
    // The application runs in the foreground of xdg-open: it is left running, also past our end.
    QObject::disconnect(process, nullptr, &loop, nullptr);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

}  // namespace

void setDesktopOpener(DesktopOpener opener) { desktopOpener() = std::move(opener); }

bool openOnDesktop(const std::string& osPath) {
    const DesktopOpener& opener = desktopOpener();
    if (!opener || !opener(osPath)) return false;
    ++shownCount;
    return true;
}

int shownOnDesktopCount() { return shownCount.load(); }

void showWorkbookFile(const std::string& path) {
    if (!openOnDesktop(common::fs::toOsPath(path).string())) throw OfficeError("无法打开工作簿：" + path);
}

}  // namespace platform::office
