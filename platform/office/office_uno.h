// The office layer's own pieces over UNO shared by its files: texts across the border, guarded calls
// and the instance. Not for the layer's users.
#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <initializer_list>
#include <rtl/ustring.hxx>
#include <string>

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

// ---- texts across the UNO border --------------------------------------------------------------

// Throws OfficeError for a text that is no GBK.
OUString fromGbk(const std::string& gbk);
// A character that GBK cannot hold becomes "?".
std::string toGbk(const OUString& text);

// Runs a UNO call; any UNO failure (a lost office included) becomes an OfficeError saying what
// failed in our words: the office's own message is its internal English, never shown to a user.
// The windows are painted and answer the window manager between calls.
template <typename F>
auto guarded(const std::string& what, F&& f) -> decltype(f()) {
    letWindowsAnswer();
    try {
        return f();
    } catch (const OfficeError&) {
        throw;
    } catch (const lang::DisposedException&) {
        throw OfficeError(what + "：办公软件意外退出", OfficeError::Cause::OfficeLost);
    } catch (const uno::Exception&) {
        throw OfficeError(what);
    }
}

// Calls the test hook of the document steps (setDocumentStepHook), if any.
void documentStep(DocumentStep step, const std::string& path);
// Closes a document without saving; one gone with the office, or closed already, is left alone.
void closeUnsaved(const Reference<lang::XComponent>& component);
// The file URL of a GBK path. Throws OfficeError.
OUString fileUrl(const std::string& gbkPath);
beans::PropertyValue property(const char* name, const Any& value);
Sequence<beans::PropertyValue> properties(std::initializer_list<beans::PropertyValue> list);

// ---- the instance -----------------------------------------------------------------------------

struct Office::Impl {
    OfficeProcess process;
    Reference<uno::XComponentContext> context;
    Reference<frame::XDesktop2> desktop;
    double startSeconds = 0;
    bool quitAtExit = false;  // the shared office: ended by an exit handler
    bool exitHandlerSet = false;

    void requireRunning() const {
        if (!desktop.is()) throw OfficeError("办公软件没有运行");
    }

    Reference<lang::XComponent> load(const OUString& url, const std::string& what) {
        requireRunning();
        return guarded(what, [&] {
            Sequence<beans::PropertyValue> args = properties({property("Hidden", Any(true))});
            Reference<lang::XComponent> doc = desktop->loadComponentFromURL(url, OUString("_blank"), 0, args);
            if (!doc.is()) throw OfficeError(what);
            return doc;
        });
    }

    // The windows answer meanwhile, as during the start (not at the program's exit: the windows
    // are being torn down then). An office that never answered (its start failed) is not asked: it
    // is ended at once.
    void quit(bool windowsAnswer = true) {
        const std::function<void()> meanwhile = windowsAnswer ? letWindowsAnswer : std::function<void()>();
        if (desktop.is()) {
            try {
                desktop->terminate();
            } catch (...) {
                // The bridge goes down with the office; nothing to report on the way out.
            }
            desktop.clear();
            context.clear();
            process.waitForExit(10, meanwhile);
        }
        context.clear();
        process.end(meanwhile);
    }
};

}  // namespace platform::office
