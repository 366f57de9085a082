// The spreadsheet and word-processor layer over the private office instance, through UNO.
#include "platform/office/office.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/PageNumberType.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <osl/file.hxx>
#include <rtl/ustring.hxx>
#include <thread>

#include "common/fs.h"
#include "common/texts.h"
#include "platform/office/office_process.h"
#include "platform/office/office_uno.h"
#include "platform/office/window_events.h"
#include "platform/program_ending.h"

namespace platform::office {

// ---- texts across the UNO border --------------------------------------------------------------

OUString fromGbk(const std::string& gbk) {
    std::optional<std::string> utf8 = common::gbkToUtf8(gbk);
    if (!utf8) throw OfficeError("文本不是有效的GBK编码：" + gbk);
    return OUString(utf8->data(), static_cast<sal_Int32>(utf8->size()), RTL_TEXTENCODING_UTF8);
}

// A character that GBK cannot hold becomes "?".
std::string toGbk(const OUString& text) {
    // All-or-nothing conversion of the whole text comes first; only a text with some character GBK
    // lacks takes the slow path below.
    rtl::OString utf8 = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    std::string_view all(utf8.getStr(), static_cast<size_t>(utf8.getLength()));
    if (auto gbk = common::utf8ToGbk(all)) return *gbk;
    std::string out;
    // Splits the UTF-8 text by lead byte (0xF0 and up: 4 bytes, 0xE0 and up: 3, 0xC0 and up: 2,
    // else 1) and converts each character alone. A 4-byte character lies outside GBK's range and
    // becomes one "?", while its neighbours keep their GBK form.
    size_t i = 0;
    while (i < all.size()) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(all[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        auto one = common::utf8ToGbk(all.substr(i, len));
        out += one ? *one : "?";
        i += len;
    }
    return out;
}

namespace {

// Empty until setDocumentStepHook puts one in place; documentStep then does nothing.
DocumentStepHook& documentStepHook() {
    static DocumentStepHook hook;
    return hook;
}

// The import filter the office loaded a document with ("MS Excel 97", "Text - txt - csv (StarCalc)").
std::string importFilterOf(const Reference<lang::XComponent>& component) {
    // The model's arguments are the load descriptor; a document without a FilterName entry gives
    // the empty text.
    Reference<frame::XModel> model(component, UNO_QUERY_THROW);
    const Sequence<beans::PropertyValue> args = model->getArgs();
    for (const beans::PropertyValue& arg : args) {
        OUString name;
        if (arg.Name == "FilterName" && (arg.Value >>= name)) return toGbk(name);
    }
    return {};
}

}  // namespace

// Called before a workbook is opened, saved or closed, with its GBK path.
void documentStep(DocumentStep step, const std::string& path) {
    if (documentStepHook()) documentStepHook()(step, path);
}

// close(true) discards unsaved changes; any failure is swallowed, so this can run on the error
// path without hiding the first error.
void closeUnsaved(Office::Impl* office, const Reference<lang::XComponent>& component) {
    try {
        callWatched(office, [&] { Reference<util::XCloseable>(component, UNO_QUERY_THROW)->close(true); });
    } catch (...) {
        // Gone with the office, or closed already: nothing is left open.
    }
}

// A path that cannot be made absolute is used as given; the filesystem path's narrow string is
// read as UTF-8 before osl turns it into a file URL.
OUString fileUrl(const std::string& gbkPath) {
    std::filesystem::path os = common::fs::toOsPath(gbkPath);
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(os, ec);
    if (ec) abs = os;
    std::string utf8 = abs.string();
    OUString sys(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(sys, url) != osl::FileBase::E_None)
        throw OfficeError("无效的文件路径：" + gbkPath);
    return url;
}

beans::PropertyValue property(const char* name, const Any& value) {
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// Copies the listed properties into a UNO sequence in order.
Sequence<beans::PropertyValue> properties(std::initializer_list<beans::PropertyValue> list) {
    return Sequence<beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

namespace {

// 1/100 mm from points.
sal_Int32 hmm(double points) { return static_cast<sal_Int32>(std::lround(points * 2540.0 / 72.0)); }

// The local UNO context of this process, made once.
Reference<uno::XComponentContext> localContext() {
    // Runs the bootstrap once per process. Its failure is caught inside the lambda, so call_once
    // counts it as done and never retries; every later call finds the null context and throws
    // again.
    static std::once_flag once;
    static Reference<uno::XComponentContext> context;
    std::call_once(once, [] {
        // The bridge writes without MSG_NOSIGNAL: a dying office must not kill us silently.
        signal(SIGPIPE, SIG_IGN);
        // Overwrites any URE_BOOTSTRAP already set, pointing the bootstrap at the office's
        // fundamentalrc before the context is made.
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 1);
        try {
            context = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const uno::Exception&) {
            // Said below in our words; the office's own message is its internal English.
        }
    });
    if (!context.is())
        throw OfficeError("无法初始化办公软件接口：办公软件的程序文件不完整，请重新安装办公软件");
    return context;
}

}  // namespace

// ---- the instance -----------------------------------------------------------------------------

Office::Office() : impl_(std::make_shared<Impl>()) {}

// Ending an Office ends its instance too.
Office::~Office() { quit(); }

// A desktop reference alone is not enough: the process must also still be alive.
bool Office::running() const { return impl_->desktop.is() && impl_->process.alive(); }

double Office::startSeconds() const { return impl_->startSeconds; }

namespace {

// How many starts of the office have failed in this process.
std::atomic<int> failedStarts{0};

// Test seam: a file named by LUMVEX_OFFICE_START_GATE holds a start back (before its first try to
// connect) until the file exists, so that a test sees what the windows do during a slow start; the
// time held does not count against the office's progress. Read only here; unset in the program's use.
bool startHeldBack() {
    // True only while the variable names a non-empty path that does not yet exist.
    const char* gate = std::getenv("LUMVEX_OFFICE_START_GATE");
    return gate != nullptr && *gate != '\0' && !std::filesystem::exists(gate);
}

}  // namespace

// Does nothing when a desktop is already connected. Otherwise it launches the process, polls until
// the office accepts on its own pipe, bridges to it and creates the desktop. Every failure ends
// the half-started office through endFailedStart and throws an OfficeError.
void Office::start(const StartNotice& notice) {
    if (impl_->desktop.is()) return;
    // Once the user has closed the program no office is started.
    if (platform::programEnding()) {
        // A start refused for the close still counts in failedStartCount.
        ++failedStarts;
        throw OfficeError(kStartEndedByClose);
    }
    Reference<uno::XComponentContext> local = localContext();
    OfficeStartTurn turn;
    // The turn is held until released on success or in endFailedStart.
    turn.take(letWindowsAnswer, notice);
    auto begin = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    // The start's calls give up at once when the user closes the program.
    const CallWatch startCall{.starting = true, .afterCloseSeconds = 0};
    // A failed start ends its office; it throws what is said instead of the failure where that is
    // why it failed.
    const auto endFailedStart = [&] {
        // Counts the failure, lets other starts go on and ends this office. It throws only when
        // the close or a temporary-folder failure explains the failure; otherwise the caller
        // rethrows or throws its own error.
        ++failedStarts;
        turn.release();  // the others need not wait while this office ends
        impl_->quit();
        // However it failed, once the user has closed the program that is what is said.
        if (platform::programEnding()) throw OfficeError(kStartEndedByClose);
        // An office whose profile the temporary folder cannot take dies or stalls: said as that.
        if (std::string cause = temporaryFolderFailure(); !cause.empty())
            throw OfficeError("办公软件启动失败：" + cause);
    };
    try {
        if (platform::programEnding()) throw OfficeError(kStartEndedByClose);
        // launch gives the empty text on success and a failure text otherwise.
        if (std::string failure = impl_->process.launch(); !failure.empty()) throw OfficeError(failure);
        // Connected once it accepts, on its own socket only. An office that accepts and then never
        // answers is watched like every later call.
        const auto connected = [&] {
            if (startHeldBack()) return false;
            // Another process holding the pipe ends the start at once; no owner yet means keep
            // waiting.
            switch (impl_->process.pipeOwner()) {
                case OfficeProcess::PipeOwner::Other:
                    throw OfficeError(kPipeTakenText);
                case OfficeProcess::PipeOwner::None:
                    return false;  // not accepting yet
                case OfficeProcess::PipeOwner::Office:
                    break;
            }
            // A negative connection means the office is not accepting yet, so the poll goes on.
            const int connection = impl_->process.openConnection();
            if (connection < 0) return false;  // not accepting yet
            callWatched(
                impl_.get(),
                [&] {
                    impl_->context =
                        bridgeToOffice(local, connection, impl_->process.pipeNames().front(), impl_->bridge);
                },
                startCall);
            return true;
        };
        // Judged by its progress: a slow start on a busy machine goes on as long as the office works;
        // one busy for ever without accepting is given up by the user from the progress window.
        switch (waitFor(Wait{.done = pollEvery(connected),
                             .office = &impl_->process,
                             .boundSeconds = kStartLimitSeconds,
                             .userGivesUp = true,
                             .afterCloseSeconds = 0,
                             .heldBack = startHeldBack})) {
            case WaitEnd::Done:
                break;
            case WaitEnd::Closed:
                throw OfficeError(kStartEndedByClose);
            case WaitEnd::Died:
                throw OfficeError(StartProgress::failureText(StartProgress::Verdict::Died));
            case WaitEnd::Stopped:
                throw OfficeError(StartProgress::failureText(StartProgress::Verdict::Stopped));
            case WaitEnd::Stalled:
            case WaitEnd::Bound:
                throw OfficeError(StartProgress::failureText(StartProgress::Verdict::Stalled));
            case WaitEnd::GivenUp:
                throw OfficeError(givenUpText(givenUpSeconds()), OfficeError::Cause::Other, {}, true);
        }
        // The desktop is made only after the bridge is up; its reference is what start, running
        // and ensureRunning test.
        callWatched(
            impl_.get(), [&] { impl_->desktop = frame::Desktop::create(impl_->context); }, startCall);
    } catch (const OfficeError&) {
        endFailedStart();
        throw;
    } catch (const uno::Exception&) {
        endFailedStart();
        throw OfficeError("无法连接办公软件：办公软件启动后没有回应");
    }
    turn.release();
    // Measured from before the launch, so holding for the turn and waiting for the office both
    // count.
    impl_->startSeconds = seconds();
    // Registered at most once per Office, and only for the shared one, whose quitAtExit is set.
    if (impl_->quitAtExit && !impl_->exitHandlerSet) {
        // Set once the UNO runtime has made what a connection needs, so at exit this handler
        // runs before that is torn down.
        std::atexit([] { sharedOffice().impl_->quit(false); });
        impl_->exitHandlerSet = true;
    }
}

int failedStartCount() { return failedStarts.load(); }

void Office::quit() { impl_->quit(); }

// A connected office whose process lives is probed with one call. A UNO failure, or an OfficeError
// not given up by the user, marks it lost; it is then abandoned and a new one started. With no
// desktop at all it simply starts.
void Office::ensureRunning(const StartNotice& notice) {
    if (impl_->desktop.is()) {
        bool answers = false;
        if (impl_->process.alive()) {
            try {
                // One round trip: is the bridge still up, and does the office answer? One lost meanwhile
                // (died, stopped, stalled) is replaced below; one the user gave up ends the command.
                callWatched(
                    impl_.get(), [&] { impl_->desktop->getCurrentFrame(); },
                    CallWatch{.replacedWhenLost = true});
                answers = true;
            } catch (const uno::Exception&) {
            } catch (const OfficeError& e) {
                if (e.givenUp()) throw;
            }
        }
        if (answers) return;
        impl_->abandon();  // lost: what is left is ended without asking it, then it starts anew
    }
    start(notice);
}

// Without a desktop there is no office, so nothing is open. Otherwise it counts the desktop's
// components one by one.
int Office::openDocumentCount() {
    if (!impl_->desktop.is()) return 0;
    return guarded(impl_.get(), "读取打开的文档失败", [&] {
        Reference<container::XEnumeration> all = impl_->desktop->getComponents()->createEnumeration();
        int count = 0;
        while (all->hasMoreElements()) {
            all->nextElement();
            ++count;
        }
        return count;
    });
}

void setDocumentStepHook(DocumentStepHook hook) { documentStepHook() = std::move(hook); }

Office& sharedOffice() {
    // Made once on the heap and not destroyed with the statics; with quitAtExit set, start
    // registers the exit handler that ends it.
    static Office* office = [] {
        auto* made = new Office;
        made->impl_->quitAtExit = true;
        return made;
    }();
    return *office;
}

// Loads the source and writes it to the target with the given filter and options, overwriting any
// file there. storeToURL leaves the loaded document at its own location; it is closed without
// saving whether the store fails or succeeds.
void Office::convertFile(const std::string& from, const std::string& to, const std::string& filter,
                         const std::string& filterOptions) {
    std::string what = "转换文件失败：" + from;
    Reference<lang::XComponent> doc = impl_->load(fileUrl(from), what);
    OUString target = fileUrl(to);
    try {
        guarded(impl_.get(), what, [&] {
            Reference<frame::XStorable> storable(doc, UNO_QUERY_THROW);
            Sequence<beans::PropertyValue> args = properties(
                {property("FilterName", Any(fromGbk(filter))),
                 property("FilterOptions", Any(fromGbk(filterOptions))), property("Overwrite", Any(true))});
            storable->storeToURL(target, args);
        });
    } catch (...) {
        closeUnsaved(impl_.get(), doc);
        throw;
    }
    guarded(impl_.get(), what, [&] { Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true); });
}

// ---- workbooks and worksheets -----------------------------------------------------------------

struct Workbook::Impl {
    // A weak reference, so a workbook does not keep the office alive; expired means the office is
    // gone.
    std::weak_ptr<Office::Impl> office;
    Reference<lang::XComponent> component;
    Reference<sheet::XSpreadsheetDocument> document;
    std::string path;
    bool displayAlerts = true;

    // A closed workbook is reported before a lost office.
    Reference<sheet::XSpreadsheetDocument> doc() const {
        if (!document.is()) throw OfficeError("工作簿已经关闭：" + path);
        if (office.expired()) throw OfficeError("办公软件已经退出：" + path, OfficeError::Cause::OfficeLost);
        return document;
    }
    Reference<container::XIndexAccess> sheets() const {
        return Reference<container::XIndexAccess>(doc()->getSheets(), UNO_QUERY_THROW);
    }
    // Positions are 1-based: position 1 is index 0, and 0 or one past the count throws.
    Reference<sheet::XSpreadsheet> sheetAt(int position) const {
        Reference<container::XIndexAccess> all = sheets();
        if (position < 1 || position > all->getCount())
            throw OfficeError("工作表位置超出范围：" + common::intToText(position));
        return Reference<sheet::XSpreadsheet>(all->getByIndex(position - 1), UNO_QUERY_THROW);
    }
};

struct Worksheet::Impl {
    std::shared_ptr<Workbook::Impl> book;
    Reference<sheet::XSpreadsheet> sheet;

    // doc() runs first, so a closed book or lost office is reported as that, not as a bad address.
    // Any other runtime failure of the lookup is taken as an invalid address.
    Reference<table::XCellRange> range(const std::string& address) const {
        book->doc();
        Reference<table::XCellRange> r;
        try {
            r = sheet->getCellRangeByName(fromGbk(address));
        } catch (const lang::DisposedException&) {
            throw;  // the office lost, not the address
        } catch (const uno::RuntimeException&) {
        }
        if (!r.is()) throw OfficeError("无效的单元格地址：" + address);
        return r;
    }
    table::CellRangeAddress rangeAddress(const std::string& address) const {
        return Reference<sheet::XCellRangeAddressable>(range(address), UNO_QUERY_THROW)->getRangeAddress();
    }
    // The top-left cell of the range: "B2:C3" gives B2.
    Reference<table::XCell> cell(const std::string& address) const {
        table::CellRangeAddress a = rangeAddress(address);
        return sheet->getCellByPosition(a.StartColumn, a.StartRow);
    }
    // The 0-based last row of the sheet's used area.
    sal_Int32 usedEndRow() const {
        Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
        Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        used->gotoEndOfUsedArea(false);
        return Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress().EndRow;
    }
};

Workbook::Workbook(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Worksheet::Worksheet(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Refuses a missing file before loading. After loading, the component must be a spreadsheet, and
// when requiredFilter is non-empty it must have been imported with that filter (compared as GBK
// text). Any OfficeError closes the loaded document unsaved, unless the office itself was lost.
Workbook Office::openWorkbook(const std::string& path, const std::string& requiredFilter) {
    std::string what = "无法打开工作簿：" + path;
    if (!common::fs::isFile(path)) throw OfficeError(what + "（文件不存在）");
    documentStep(DocumentStep::Open, path);
    Reference<lang::XComponent> component = impl_->load(fileUrl(path), what);
    try {
        return guarded(impl_.get(), what, [&] {
            Reference<sheet::XSpreadsheetDocument> document(component, UNO_QUERY);
            if (!document.is())
                throw OfficeError(what + "（不是电子表格文件）", OfficeError::Cause::NotSpreadsheet);
            if (!requiredFilter.empty() && importFilterOf(component) != requiredFilter)
                throw OfficeError(what + "（办公软件没有按它的格式打开它，文件可能已损坏）",
                                  OfficeError::Cause::OtherFormat);
            auto book = std::make_shared<Workbook::Impl>();
            book->office = impl_;
            book->component = component;
            book->document = document;
            book->path = path;
            return Workbook(book);
        });
    } catch (const OfficeError& e) {
        if (e.cause() != OfficeError::Cause::OfficeLost) closeUnsaved(impl_.get(), component);
        throw;
    }
}

void Workbook::activate() {
    // Only checks that the workbook is still open and its office alive.
    guarded(impl_->office.lock().get(), "激活工作簿失败", [&] { impl_->doc(); });
}

int Workbook::sheetCount() {
    return guarded(impl_->office.lock().get(), "读取工作表数目失败",
                   [&] { return static_cast<int>(impl_->sheets()->getCount()); });
}

Worksheet Workbook::sheet(int position) {
    return guarded(impl_->office.lock().get(), "取得工作表失败", [&] {
        auto ws = std::make_shared<Worksheet::Impl>();
        ws->book = impl_;
        ws->sheet = impl_->sheetAt(position);
        return Worksheet(ws);
    });
}

// Names the copy after the first sheet's first 25 characters plus " (k)", trying k from 2 upward:
// "Data" with "Data (2)" taken gives "Data (3)". It inserts the copy at index count, after the
// last sheet, and checks that the count grew by one.
void Workbook::copyFirstSheetToEnd() {
    guarded(impl_->office.lock().get(), "复制工作表失败", [&] {
        Reference<sheet::XSpreadsheets> all = impl_->doc()->getSheets();
        Reference<container::XIndexAccess> index(all, UNO_QUERY_THROW);
        sal_Int32 count = index->getCount();
        OUString first = Reference<container::XNamed>(index->getByIndex(0), UNO_QUERY_THROW)->getName();
        OUString base = first.getLength() > 25 ? first.copy(0, 25) : first;
        OUString name;
        for (int k = 2;; ++k) {
            name = base + " (" + OUString::number(k) + ")";
            if (!all->hasByName(name)) break;
        }
        all->copyByName(first, name, static_cast<sal_Int16>(count));
        if (index->getCount() != count + 1) throw OfficeError("复制工作表失败");
    });
}

// Removes by name, looked up from the 1-based position, and checks the count fell by one.
void Workbook::deleteSheet(int position) {
    guarded(impl_->office.lock().get(), "删除工作表失败", [&] {
        Reference<sheet::XSpreadsheets> all = impl_->doc()->getSheets();
        Reference<container::XIndexAccess> index(all, UNO_QUERY_THROW);
        sal_Int32 count = index->getCount();
        OUString name = Reference<container::XNamed>(impl_->sheetAt(position), UNO_QUERY_THROW)->getName();
        all->removeByName(name);
        if (index->getCount() != count - 1) throw OfficeError("删除工作表失败");
    });
}

void Workbook::setDisplayAlerts(bool on) { impl_->displayAlerts = on; }

// Stores the document to the location it was loaded from.
void Workbook::save() {
    std::string what = "保存工作簿失败：" + impl_->path;
    documentStep(DocumentStep::Save, impl_->path);
    guarded(impl_->office.lock().get(), what, [&] {
        Reference<frame::XStorable> storable(impl_->doc(), UNO_QUERY_THROW);
        storable->store();
    });
}

// The references are cleared before closing, so a second call returns at once. When the office is
// already gone the book is just dropped, with no step reported.
void Workbook::close() {
    if (!impl_->component.is()) return;
    Reference<lang::XComponent> component = impl_->component;
    impl_->component.clear();
    impl_->document.clear();
    if (impl_->office.expired()) return;
    documentStep(DocumentStep::Close, impl_->path);
    guarded(impl_->office.lock().get(), "关闭工作簿失败",
            [&] { Reference<util::XCloseable>(component, UNO_QUERY_THROW)->close(true); });
}

// Saves and closes before handing the file to the desktop, so the workbook is closed afterwards.
void Workbook::showToUser() {
    save();
    close();
    showWorkbookFile(impl_->path);
}

std::string Worksheet::name() const {
    return guarded(impl_->book->office.lock().get(), "读取工作表名称失败", [&] {
        return toGbk(Reference<container::XNamed>(impl_->sheet, UNO_QUERY_THROW)->getName());
    });
}

// False for a name isValidSheetName rejects, or one the office refuses or does not keep. The
// current name is true without a call.
bool Worksheet::rename(const std::string& newName) {
    if (!isValidSheetName(newName)) return false;
    return guarded(impl_->book->office.lock().get(), "工作表改名失败", [&] {
        impl_->book->doc();
        Reference<container::XNamed> named(impl_->sheet, UNO_QUERY_THROW);
        OUString wanted = fromGbk(newName);
        if (named->getName() == wanted) return true;
        try {
            named->setName(wanted);
        } catch (const lang::DisposedException&) {
            throw;  // the office lost, not the name
        } catch (const uno::RuntimeException&) {
            return false;
        }
        return named->getName() == wanted;
    });
}

// Does nothing when the document's controller is not a spreadsheet view.
void Worksheet::activate() {
    guarded(impl_->book->office.lock().get(), "激活工作表失败", [&] {
        Reference<frame::XModel> model(impl_->book->doc(), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
        if (view.is()) view->setActiveSheet(impl_->sheet);
    });
}

// Text that isPlainNumber accepts goes in as a number value; anything else goes in as a plain
// string, never as a formula.
void Worksheet::setValue(const std::string& address, const std::string& text) {
    guarded(impl_->book->office.lock().get(), "写入单元格" + address + "失败", [&] {
        Reference<table::XCell> c = impl_->cell(address);
        double number = 0;
        if (isPlainNumber(text, &number)) {
            c->setValue(number);
        } else {
            Reference<text::XText>(c, UNO_QUERY_THROW)->setString(fromGbk(text));
        }
    });
}

void Worksheet::setFormula(const std::string& address, const std::string& formula) {
    guarded(impl_->book->office.lock().get(), "写入公式" + address + "失败",
            [&] { impl_->cell(address)->setFormula(fromGbk(formula)); });
}

// Reads the first row of the range and turns 1/100 mm into points: 2540 gives 72.
float Worksheet::rowHeight(const std::string& address) {
    return guarded(impl_->book->office.lock().get(), "读取行高" + address + "失败", [&] {
        Reference<table::XColumnRowRange> rows(impl_->range(address), UNO_QUERY_THROW);
        Reference<beans::XPropertySet> row(rows->getRows()->getByIndex(0), UNO_QUERY_THROW);
        sal_Int32 height = 0;
        row->getPropertyValue("Height") >>= height;
        return static_cast<float>(height * 72.0 / 2540.0);
    });
}

void Worksheet::setRowHeight(const std::string& address, float points) {
    guarded(impl_->book->office.lock().get(), "设置行高" + address + "失败", [&] {
        // Written as a negated test, so NaN is refused as well.
        if (!(points >= 0 && points <= 409.5f)) throw OfficeError("行高超出范围");
        Reference<table::XColumnRowRange> rows(impl_->range(address), UNO_QUERY_THROW);
        // All rows of the block in one call where the rows collection takes it.
        Reference<beans::XPropertySet> together(rows->getRows(), UNO_QUERY);
        if (together.is()) {
            // 20 points become lround(20 × 2540 / 72) = 706 hundredths of a millimetre.
            together->setPropertyValue("Height", Any(hmm(points)));
            return;
        }
        Reference<container::XIndexAccess> all(rows->getRows(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < all->getCount(); ++i) {
            Reference<beans::XPropertySet> row(all->getByIndex(i), UNO_QUERY_THROW);
            row->setPropertyValue("Height", Any(hmm(points)));
        }
    });
}

// Shifts cells down to make room. The check applies only when the used area reaches the first
// inserted row: inserting A3:A4 (2 rows) while used rows end at index 9 must leave them ending at
// 11.
void Worksheet::insertCells(const std::string& address) {
    guarded(impl_->book->office.lock().get(), "插入单元格" + address + "失败", [&] {
        table::CellRangeAddress a = impl_->rangeAddress(address);
        sal_Int32 before = impl_->usedEndRow();
        Reference<sheet::XCellRangeMovement>(impl_->sheet, UNO_QUERY_THROW)
            ->insertCells(a, sheet::CellInsertMode_DOWN);
        // The office refuses silently (a merged block in the way, the sheet full): tell it by
        // whether the used area moved down.
        if (before >= a.StartRow && impl_->usedEndRow() != before + (a.EndRow - a.StartRow + 1))
            throw OfficeError("插入单元格" + address + "失败");
    });
}

// Empty input writes nothing, and ragged rows throw before the office is touched. The block starts
// at topLeft's first cell and spans the rows given and the first row's width.
void Worksheet::setValues(const std::string& topLeft, const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty() || rows.front().empty()) return;
    size_t width = rows.front().size();
    for (const auto& row : rows)
        if (row.size() != width) throw OfficeError("写入单元格" + topLeft + "失败：各行的单元格数目不同");
    guarded(impl_->book->office.lock().get(), "写入单元格" + topLeft + "失败", [&] {
        table::CellRangeAddress a = impl_->rangeAddress(topLeft);
        Sequence<Sequence<Any>> data(static_cast<sal_Int32>(rows.size()));
        Sequence<Any>* out = data.getArray();
        for (size_t i = 0; i < rows.size(); ++i) {
            Sequence<Any> line(static_cast<sal_Int32>(width));
            Any* cells = line.getArray();
            for (size_t j = 0; j < width; ++j) {
                double number = 0;
                if (isPlainNumber(rows[i][j], &number))
                    cells[j] <<= number;
                else
                    cells[j] <<= fromGbk(rows[i][j]);
            }
            out[i] = line;
        }
        Reference<table::XCellRange> block = impl_->sheet->getCellRangeByPosition(
            a.StartColumn, a.StartRow, a.StartColumn + static_cast<sal_Int32>(width) - 1,
            a.StartRow + static_cast<sal_Int32>(rows.size()) - 1);
        Reference<sheet::XCellRangeData>(block, UNO_QUERY_THROW)->setDataArray(data);
    });
}

// A single cell is left alone. Otherwise the merge is checked afterwards, since the office can
// leave the block unmerged without an error.
void Worksheet::mergeCells(const std::string& address) {
    guarded(impl_->book->office.lock().get(), "合并单元格" + address + "失败", [&] {
        Reference<util::XMergeable> block(impl_->range(address), UNO_QUERY_THROW);
        table::CellRangeAddress a = impl_->rangeAddress(address);
        if (a.StartRow == a.EndRow && a.StartColumn == a.EndColumn) return;  // one cell: nothing to join
        block->merge(true);
        if (!block->getIsMerged()) throw OfficeError("合并单元格" + address + "失败");
    });
}

namespace {

// Embeds the picture the office's graphic provider reads by `source` (a file's URL or a stream of
// its bytes) in the worksheet, placed and sized in points.
void placePicture(Worksheet::Impl& sheet, const Reference<uno::XComponentContext>& context,
                  const beans::PropertyValue& source, const std::string& what, double left, double top,
                  double width, double height) {
    // The graphic comes from the office's graphic provider and is set on a new graphic shape. The
    // shape is added to the sheet's draw page, then placed and sized, with points turned into
    // 1/100 mm.
    Reference<lang::XMultiServiceFactory> factory(sheet.book->doc(), UNO_QUERY_THROW);
    Reference<graphic::XGraphicProvider> provider = graphic::GraphicProvider::create(context);
    Reference<graphic::XGraphic> picture = provider->queryGraphic(properties({source}));
    if (!picture.is()) throw OfficeError("无法读取图片：" + what);
    Reference<drawing::XShape> shape(factory->createInstance("com.sun.star.drawing.GraphicObjectShape"),
                                     UNO_QUERY_THROW);
    Reference<beans::XPropertySet>(shape, UNO_QUERY_THROW)->setPropertyValue("Graphic", Any(picture));
    // The sheet's own drawing page is the document's page of the same index.
    const sal_Int16 index =
        Reference<sheet::XCellRangeAddressable>(sheet.sheet, UNO_QUERY_THROW)->getRangeAddress().Sheet;
    Reference<drawing::XDrawPagesSupplier> pages(sheet.book->doc(), UNO_QUERY_THROW);
    Reference<drawing::XDrawPage> page(pages->getDrawPages()->getByIndex(index), UNO_QUERY_THROW);
    page->add(shape);
    // Position and size are set after the shape is on the page.
    shape->setPosition(awt::Point(hmm(left), hmm(top)));
    shape->setSize(awt::Size(hmm(width), hmm(height)));
}

}  // namespace

// A missing file is reported before the office reads it; the office must still be alive to lend
// its component context.
void Worksheet::insertPicture(const std::string& path, double left, double top, double width, double height) {
    guarded(impl_->book->office.lock().get(), "插入图片失败：" + path, [&] {
        if (!common::fs::isFile(path)) throw OfficeError("图片文件不存在：" + path);
        auto office = impl_->book->office.lock();
        if (!office) throw OfficeError("办公软件已经退出");
        placePicture(*impl_, office->context, property("URL", Any(fileUrl(path))), path, left, top, width,
                     height);
    });
}

void Worksheet::insertPictureData(const std::string& bytes, double left, double top, double width,
                                  double height) {
    guarded(impl_->book->office.lock().get(), "插入图片失败", [&] {
        auto office = impl_->book->office.lock();
        if (!office) throw OfficeError("办公软件已经退出");
        // The bytes are copied into a UNO sequence and read by the provider through an input
        // stream over that sequence.
        Sequence<sal_Int8> data(reinterpret_cast<const sal_Int8*>(bytes.data()),
                                static_cast<sal_Int32>(bytes.size()));
        Reference<io::XInputStream> stream(
            io::SequenceInputStream::createStreamFromSequence(office->context, data), UNO_QUERY_THROW);
        placePicture(*impl_, office->context, property("InputStream", Any(stream)), "图片数据", left, top,
                     width, height);
    });
}

}  // namespace platform::office
