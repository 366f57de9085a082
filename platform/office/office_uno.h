// The office layer's own pieces over UNO shared by its files: texts across the border, guarded calls
// and the instance. Not for the layer's users.
#pragma once

#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <rtl/ustring.hxx>
#include <string>
#include <type_traits>

#include "platform/office/office.h"
#include "platform/office/office_process.h"
#include "platform/office/window_events.h"

namespace platform::office {

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::Sequence;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

// ---- the connection ---------------------------------------------------------------------------

// The office's component context, over the bridge made on `fd`, a connection to the pipe named
// `pipeName` that OfficeProcess::openConnection made (the bridge keeps it); the bridge itself in
// `bridge`, for its owner to end with the office. Throws uno::Exception.
Reference<uno::XComponentContext> bridgeToOffice(const Reference<uno::XComponentContext>& local, int fd,
                                                 const std::string& pipeName,
                                                 Reference<lang::XComponent>& bridge);

// ---- texts across the UNO border --------------------------------------------------------------

// Throws OfficeError for a text that is no GBK.
OUString fromGbk(const std::string& gbk);
// A character that GBK cannot hold becomes "?".
std::string toGbk(const OUString& text);

// Once the user has closed the program, a call still waits until this long after the close at most
// (a report being saved finishes); a stopped office not at all.
inline constexpr double kEndingSeconds = 10;
// In a program with windows the user gives up an office that is busy but never answers, from the
// progress window (Wait::userGivesUp): no clock ends an office that works, however slow the machine.
// Only in a program without windows (the build's converter, a test or benchmark without an
// application object), where nobody can, does no call wait longer than this: only an office that
// never answers meets it (one that is stopped or idle is ended for lack of progress long before). Far
// above the slowest call of a working office on a slow or busy machine, the save of a drawing table
// of 200 designs: 104-117 s with the office held to 5 % of a processor, 120 s beside 60 busy loops on
// 8 cores (load 80-106); a report's other calls took 5 s at most there.
inline constexpr double kCallLimitSeconds = 900;
// Nor, there, does a start that never accepts: far above the slowest start there (58 s at 5 % of a
// processor, 36 s beside the 60 loops, 2.3-2.9 s of the office's processor time), which other
// programs' starts lengthen further.
inline constexpr double kStartLimitSeconds = 900;

// Runs `call` (UNO calls to `office`) on the office's own call thread while this thread waits by the
// one wait's rules (waitFor): the windows answer, and an office that died, stopped or made no
// progress for StartProgress::kStallSeconds, that the user gave up from the progress window (or, in
// a program without windows, that passed the call's bound), or that is still busy after the user
// closed the program, is ended so that the call returns, and OfficeError (Cause::OfficeLost) says why
// in words (givenUp() for the user's give-up). A slow office that keeps working is waited for. Whatever
// `call` throws is thrown here. Without an office (gone already), or when the call thread is busy (a
// call made within a call, or from another thread), the call runs here as it is.
struct CallWatch {
    bool starting = false;       // the start's own call: a failure is said as a failed start
    bool windowsAnswer = true;   // false at the program's exit, when the windows are being torn down
    double endAfterSeconds = 0;  // when above 0, the office is ended after that long whatever it does
                                 // (its end: it is ended anyway)
    // How long after the user's close the call may still wait (Wait::afterCloseSeconds).
    double afterCloseSeconds = kEndingSeconds;
    // The first look of a command at an office kept from an earlier one: an office ended here is
    // replaced by its caller, not counted as lost (lostOfficeCount); one the user gave up is.
    bool replacedWhenLost = false;
};
void callWatched(Office::Impl* office, const std::function<void()>& call, const CallWatch& watch = {});
// Counts an office found gone by a call (lostOfficeCount).
void noteOfficeLost();

// Bench seam: LUMVEX_OFFICE_CALL_TIMES names a file to which every watched call of a document adds
// one line, when it began (seconds on the steady clock), how long it took and its words, so that a
// benchmark finds a report's slowest call. Read once; unset in the program's use, where a call pays
// one test of a pointer.
inline std::FILE* callTimesFile() {
    static std::FILE* const file = [] {
        const char* path = std::getenv("LUMVEX_OFFICE_CALL_TIMES");
        return path != nullptr && *path != '\0' ? std::fopen(path, "ae") : nullptr;
    }();
    return file;
}
struct CallTimer {
    explicit CallTimer(const std::string& what) : what_(what), file_(callTimesFile()) {
        if (file_ != nullptr) begin_ = std::chrono::steady_clock::now();
    }
    ~CallTimer() {
        if (file_ == nullptr) return;
        const auto end = std::chrono::steady_clock::now();
        std::fprintf(file_, "%.3f\t%.3f\t%s\n",
                     std::chrono::duration<double>(begin_.time_since_epoch()).count(),
                     std::chrono::duration<double>(end - begin_).count(), what_.c_str());
        std::fflush(file_);
    }
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

  private:
    const std::string& what_;
    std::FILE* file_;
    std::chrono::steady_clock::time_point begin_;
};

// Runs a UNO call to `office` watched (callWatched); any UNO failure (a lost office included)
// becomes an OfficeError saying what failed in our words: the office's own message is its internal
// English, never shown to a user. The windows are painted and answer the window manager meanwhile.
template <typename F>
auto guarded(Office::Impl* office, const std::string& what, F&& f) -> decltype(f()) {
    letWindowsAnswer();
    using Result = decltype(f());
    const CallTimer timer(what);
    try {
        if constexpr (std::is_void_v<Result>) {
            callWatched(office, [&] { f(); });
        } else {
            std::optional<Result> result;
            callWatched(office, [&] { result.emplace(f()); });
            return std::move(*result);
        }
    } catch (const OfficeError& e) {
        if (e.cause() == OfficeError::Cause::OfficeLost && !e.lostCause().empty())
            throw OfficeError(what + "：" + e.lostCause(), OfficeError::Cause::OfficeLost, e.lostCause(),
                              e.givenUp());
        throw;
    } catch (const lang::DisposedException&) {
        noteOfficeLost();
        throw OfficeError(what + "：办公软件意外退出", OfficeError::Cause::OfficeLost);
    } catch (const uno::Exception&) {
        throw OfficeError(what);
    }
}

// Calls the test hook of the document steps (setDocumentStepHook), if any.
void documentStep(DocumentStep step, const std::string& path);
// Closes a document without saving; one gone with the office, or closed already, is left alone.
void closeUnsaved(Office::Impl* office, const Reference<lang::XComponent>& component);
// The file URL of a GBK path. Throws OfficeError.
OUString fileUrl(const std::string& gbkPath);
beans::PropertyValue property(const char* name, const Any& value);
Sequence<beans::PropertyValue> properties(std::initializer_list<beans::PropertyValue> list);

// ---- the instance -----------------------------------------------------------------------------

// The thread the calls to one office run on (callWatched).
struct CallThread;

struct Office::Impl {
    OfficeProcess process;
    std::shared_ptr<CallThread> calls;  // made at the first watched call
    Reference<uno::XComponentContext> context;
    Reference<frame::XDesktop2> desktop;
    Reference<lang::XComponent> bridge;  // the connection's bridge, ended with the office
    double startSeconds = 0;
    bool quitAtExit = false;  // the shared office: ended by an exit handler
    bool exitHandlerSet = false;

    void requireRunning() const {
        if (!desktop.is()) throw OfficeError("办公软件没有运行");
    }

    Reference<lang::XComponent> load(const OUString& url, const std::string& what) {
        requireRunning();
        return guarded(this, what, [&] {
            Sequence<beans::PropertyValue> args = properties({property("Hidden", Any(true))});
            Reference<lang::XComponent> doc = desktop->loadComponentFromURL(url, OUString("_blank"), 0, args);
            if (!doc.is()) throw OfficeError(what);
            return doc;
        });
    }

    // The windows answer meanwhile, as during the start (not at the program's exit: the windows
    // are being torn down then). An office that never answered (its start failed) is not asked: it
    // is ended at once; one that does not end within a few seconds of being asked is ended too.
    void quit(bool windowsAnswer = true) {
        const std::function<void()> meanwhile = windowsAnswer ? letWindowsAnswer : std::function<void()>();
        if (desktop.is()) {
            Reference<frame::XDesktop2> asked = desktop;
            desktop.clear();
            context.clear();
            try {
                callWatched(
                    this, [&] { asked->terminate(); },
                    CallWatch{.windowsAnswer = windowsAnswer,
                              .endAfterSeconds = kQuitSeconds,
                              .afterCloseSeconds = 0});  // the user's close ends it at once
            } catch (...) {
                // The bridge goes down with the office; nothing to report on the way out.
            }
            asked.clear();
            process.waitForExit(kQuitSeconds, meanwhile);
        }
        context.clear();
        process.end(meanwhile);
        endBridge();
    }
    // Ends what is left of an office that was lost or ended for lack of progress, without asking it.
    void abandon(bool windowsAnswer = true) {
        desktop.clear();
        context.clear();
        process.end(windowsAnswer ? letWindowsAnswer : std::function<void()>());
        endBridge();
    }
    // Once the office is gone: the bridge's own threads end here and now (its connection shut down,
    // calls still waiting on it released), not on their own while the program goes on or exits.
    void endBridge() {
        Reference<lang::XComponent> ending = bridge;
        bridge.clear();
        if (!ending.is()) return;
        try {
            ending->dispose();
        } catch (...) {
            // Gone with the office already.
        }
    }
    static constexpr double kQuitSeconds = 10;
};

}  // namespace platform::office
