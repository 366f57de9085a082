// Hands a finished file or a folder to the desktop: xdg-open with the path as its one argument (no
// shell), judged by how xdg-open ends, also when it ends only after the hand-over was counted; the
// opener in place, which tests replace.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/fs.h"
#include "platform/office/office.h"
#include "platform/office/window_events.h"
#include "platform/program_ending.h"

namespace platform::office {

namespace {

// xdg-open ends once the desktop has started the application for the file, at once when it finds
// none (exit code 3) or when it fails (1, 2, 4). Some desktops run the application in the
// foreground of xdg-open: one still running after this long has started it, and is watched on.
constexpr int kStartWaitMs = 5000;
// xdg-open's exit code when the desktop has no application for the path.
constexpr int kNoApplication = 3;
// A watched xdg-open that ends in another failure (or crashes) within this long of the hand-over
// failed to show the file: a busy machine takes this long to find or start the application. Later,
// only the exit code of "no application" is the hand-over's; any other is the end of the
// application the user has had in front of them.
constexpr qint64 kLateFailureMs = 60000;

std::atomic<int> shownCount{0};

// The hand-overs counted as shown whose xdg-open still runs, by their number in the count: what
// the caller says and what others undo when one turns out not shown after all; and the numbers of
// those that did.
struct Watch {
    NotShownAfterAll said;
    std::vector<std::function<void()>> undo;
};
std::mutex watchMutex;
std::map<int, Watch> watched;
std::set<int> notShownNumbers;

// The opener tests put in place of xdg-open (an empty one shows nothing).
struct ReplacedOpener {
    bool inPlace = false;
    DesktopOpener opener;
};

ReplacedOpener& replacedOpener() {
    static ReplacedOpener replaced;
    return replaced;
}

// What xdg-open made of a path: whether the desktop took it, and the xdg-open still running at the
// end of the wait (null once it has ended).
struct XdgOpenAnswer {
    bool shown = false;
    QProcess* running = nullptr;
};

XdgOpenAnswer handToXdgOpen(const std::string& osPath) {
    if (QCoreApplication::instance() == nullptr) return {};
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({QString::fromStdString(osPath)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();

    // Windows are painted meanwhile, and the user's input is set aside until the answer is known, so
    // the command that shows its result finds its windows as it left them; only the main window's
    // close is taken, and then the wait ends at once.
    waitFor(Wait{.done =
                     [process](std::chrono::milliseconds step) {
                         return process->state() == QProcess::NotRunning ||
                                process->waitForFinished(static_cast<int>(step.count()));
                     },
                 .boundSeconds = kStartWaitMs / 1000.0});

    if (process->state() == QProcess::NotRunning) {
        const bool shown = process->error() != QProcess::FailedToStart &&
                           process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return {shown, nullptr};
    }
    return {true, process};
}

// Watches the xdg-open of hand-over `number`, which runs the application in its foreground: it is
// left running, also past our end; when it ends in a failure that is the hand-over's, the undoing
// is done and the caller's words are said, on this thread from its event loop.
void watchXdgOpen(QProcess* process, int number, NotShownAfterAll said) {
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        watched[number].said = std::move(said);
    }
    QElapsedTimer handedOver;
    handedOver.start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, number, handedOver](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         const bool failed = status != QProcess::NormalExit || exitCode != 0;
                         const bool notShown =
                             (status == QProcess::NormalExit && exitCode == kNoApplication) ||
                             (failed && !handedOver.hasExpired(kLateFailureMs));
                         Watch watch;
                         {
                             std::lock_guard<std::mutex> lock(watchMutex);
                             watch = std::move(watched[number]);
                             watched.erase(number);
                             if (notShown) notShownNumbers.insert(number);
                         }
                         if (!notShown) return;
                         // Said once no command runs: this may come within another command's wait,
                         // where the user's input is set aside. What made way for the file comes
                         // back before the user is told.
                         sayWhenNoCommandRuns([watch = std::move(watch)] {
                             for (const auto& undo : watch.undo) undo();
                             if (watch.said) watch.said();
                         });
                     });
}

}  // namespace

void setDesktopOpener(DesktopOpener opener) { replacedOpener() = {true, std::move(opener)}; }

HandOver handToDesktop(const std::string& osPath, NotShownAfterAll notShownAfterAll) {
    // Once the user has closed the program nothing more is handed to the desktop.
    if (platform::programEnding()) return HandOver::NotHandedForTheClose;
    if (const ReplacedOpener& replaced = replacedOpener(); replaced.inPlace) {
        if (!replaced.opener || !replaced.opener(osPath)) return HandOver::NotShown;
        ++shownCount;
        return HandOver::Shown;
    }
    const XdgOpenAnswer answer = handToXdgOpen(osPath);
    if (!answer.shown) return HandOver::NotShown;
    const int number = ++shownCount;
    if (answer.running != nullptr) watchXdgOpen(answer.running, number, std::move(notShownAfterAll));
    return HandOver::Shown;
}

bool openOnDesktop(const std::string& osPath, NotShownAfterAll notShownAfterAll) {
    return handToDesktop(osPath, std::move(notShownAfterAll)) == HandOver::Shown;
}

int shownOnDesktopCount() { return shownCount.load(); }

void whenNotShownAfterAll(int number, std::function<void()> undo) {
    if (!undo) return;
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        if (auto watch = watched.find(number); watch != watched.end()) {
            watch->second.undo.push_back(std::move(undo));
            return;
        }
        if (notShownNumbers.count(number) == 0) return;
    }
    undo();
}

void showWorkbookFile(const std::string& path, std::function<void(const OfficeError&)> notShownAfterAll) {
    const OfficeError notShown("无法打开工作簿：" + path);
    NotShownAfterAll late;
    if (notShownAfterAll) late = [notShown, said = std::move(notShownAfterAll)] { said(notShown); };
    switch (handToDesktop(common::fs::toOsPath(path).string(), std::move(late))) {
        case HandOver::Shown:
            return;
        case HandOver::NotShown:
            throw notShown;
        case HandOver::NotHandedForTheClose:
            throw OfficeError(kNotHandedForTheClose);
    }
}

}  // namespace platform::office
