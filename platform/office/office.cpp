// The spreadsheet and word-processor layer over the private office instance, through UNO.
#include "platform/office/office.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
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
#include "platform/office/window_events.h"

namespace platform::office {

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::Sequence;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// ---- texts across the UNO border --------------------------------------------------------------

OUString fromGbk(const std::string& gbk) {
    std::optional<std::string> utf8 = common::gbkToUtf8(gbk);
    if (!utf8) throw OfficeError("文本不是有效的GBK编码：" + gbk);
    return OUString(utf8->data(), static_cast<sal_Int32>(utf8->size()), RTL_TEXTENCODING_UTF8);
}

// A character that GBK cannot hold becomes "?".
std::string toGbk(const OUString& text) {
    rtl::OString utf8 = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    std::string_view all(utf8.getStr(), static_cast<size_t>(utf8.getLength()));
    if (auto gbk = common::utf8ToGbk(all)) return *gbk;
    std::string out;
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

DocumentStepHook& documentStepHook() {
    static DocumentStepHook hook;
    return hook;
}

void documentStep(DocumentStep step, const std::string& path) {
    if (documentStepHook()) documentStepHook()(step, path);
}

// The import filter the office loaded a document with ("MS Excel 97", "Text - txt - csv (StarCalc)").
std::string importFilterOf(const Reference<lang::XComponent>& component) {
    Reference<frame::XModel> model(component, UNO_QUERY_THROW);
    const Sequence<beans::PropertyValue> args = model->getArgs();
    for (const beans::PropertyValue& arg : args) {
        OUString name;
        if (arg.Name == "FilterName" && (arg.Value >>= name)) return toGbk(name);
    }
    return {};
}

void closeUnsaved(const Reference<lang::XComponent>& component) {
    try {
        Reference<util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
    } catch (...) {
        // Gone with the office, or closed already: nothing is left open.
    }
}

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

Sequence<beans::PropertyValue> properties(std::initializer_list<beans::PropertyValue> list) {
    return Sequence<beans::PropertyValue>(list.begin(), static_cast<sal_Int32>(list.size()));
}

// 1/100 mm from points.
sal_Int32 hmm(double points) { return static_cast<sal_Int32>(std::lround(points * 2540.0 / 72.0)); }

// The local UNO context of this process, made once.
Reference<uno::XComponentContext> localContext() {
    static std::once_flag once;
    static Reference<uno::XComponentContext> context;
    std::call_once(once, [] {
        // The bridge writes without MSG_NOSIGNAL: a dying office must not kill us silently.
        signal(SIGPIPE, SIG_IGN);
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

    void quit() {
        if (desktop.is()) {
            try {
                desktop->terminate();
            } catch (...) {
                // The bridge goes down with the office; nothing to report on the way out.
            }
        }
        desktop.clear();
        context.clear();
        process.waitForExit(10);
        process.end();
    }
};

Office::Office() : impl_(std::make_shared<Impl>()) {}

Office::~Office() { quit(); }

bool Office::running() const { return impl_->desktop.is() && impl_->process.alive(); }

double Office::startSeconds() const { return impl_->startSeconds; }

namespace {

// How long a start may take until the office answers (its own limit), and how long it waits for its
// turn among the offices that other programs of this user are starting.
constexpr int kStartLimitSeconds = 120;
constexpr int kTurnLimitSeconds = 300;

// Test seam: a file named by LUMVEX_OFFICE_START_GATE holds a start back (before its first try to
// connect) until the file exists, within the start's own limit, so that a test sees what the
// windows do during a slow start. Read only here; unset in the program's use.
bool startHeldBack() {
    const char* gate = std::getenv("LUMVEX_OFFICE_START_GATE");
    return gate != nullptr && *gate != '\0' && !std::filesystem::exists(gate);
}

// A pause between the start's looks, the windows answering meanwhile.
void pauseAnswering() {
    letWindowsAnswer();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

}  // namespace

void Office::start() {
    if (impl_->desktop.is()) return;
    Reference<uno::XComponentContext> local = localContext();
    OfficeStartTurn turn;
    std::string failure = turn.take(kTurnLimitSeconds, letWindowsAnswer);
    if (!failure.empty()) throw OfficeError(failure);
    // The start's own limit counts from its turn.
    auto begin = std::chrono::steady_clock::now();
    failure = impl_->process.launch();
    if (!failure.empty()) throw OfficeError(failure);
    OUString url = OUString::createFromAscii(impl_->process.connectionUrl().c_str());
    try {
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
        auto deadline = begin + std::chrono::seconds(kStartLimitSeconds);
        while (!impl_->context.is()) {
            if (!startHeldBack()) {
                try {
                    impl_->context.set(resolver->resolve(url), UNO_QUERY_THROW);
                    break;
                } catch (const connection::NoConnectException&) {
                    // Not accepting yet.
                }
            }
            if (!impl_->process.alive()) throw OfficeError("办公软件启动后立即退出");
            if (std::chrono::steady_clock::now() > deadline) throw OfficeError("办公软件启动超时");
            pauseAnswering();
        }
        impl_->desktop = frame::Desktop::create(impl_->context);
    } catch (const OfficeError&) {
        impl_->quit();
        throw;
    } catch (const uno::Exception&) {
        impl_->quit();
        throw OfficeError("无法连接办公软件：办公软件启动后没有回应");
    }
    turn.release();
    impl_->startSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (impl_->quitAtExit && !impl_->exitHandlerSet) {
        // Set once the UNO runtime has made what a connection needs, so at exit this handler
        // runs before that is torn down.
        std::atexit([] { sharedOffice().quit(); });
        impl_->exitHandlerSet = true;
    }
}

void Office::quit() { impl_->quit(); }

void Office::ensureRunning() {
    if (impl_->desktop.is()) {
        bool answers = false;
        if (impl_->process.alive()) {
            try {
                impl_->desktop->getCurrentFrame();  // one round trip: is the bridge still up?
                answers = true;
            } catch (const uno::Exception&) {
            }
        }
        if (answers) return;
        impl_->quit();  // lost: clear what is left, then start anew
    }
    start();
}

int Office::openDocumentCount() {
    if (!impl_->desktop.is()) return 0;
    return guarded("读取打开的文档失败", [&] {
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
    static Office* office = [] {
        auto* made = new Office;
        made->impl_->quitAtExit = true;
        return made;
    }();
    return *office;
}

void Office::convertFile(const std::string& from, const std::string& to, const std::string& filter,
                         const std::string& filterOptions) {
    std::string what = "转换文件失败：" + from;
    Reference<lang::XComponent> doc = impl_->load(fileUrl(from), what);
    OUString target = fileUrl(to);
    try {
        guarded(what, [&] {
            Reference<frame::XStorable> storable(doc, UNO_QUERY_THROW);
            Sequence<beans::PropertyValue> args = properties(
                {property("FilterName", Any(fromGbk(filter))),
                 property("FilterOptions", Any(fromGbk(filterOptions))), property("Overwrite", Any(true))});
            storable->storeToURL(target, args);
        });
    } catch (...) {
        try {
            Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
        } catch (...) {
        }
        throw;
    }
    guarded(what, [&] { Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true); });
}

// ---- workbooks and worksheets -----------------------------------------------------------------

struct Workbook::Impl {
    std::weak_ptr<Office::Impl> office;
    Reference<lang::XComponent> component;
    Reference<sheet::XSpreadsheetDocument> document;
    std::string path;
    bool displayAlerts = true;

    Reference<sheet::XSpreadsheetDocument> doc() const {
        if (!document.is()) throw OfficeError("工作簿已经关闭：" + path);
        if (office.expired()) throw OfficeError("办公软件已经退出：" + path, OfficeError::Cause::OfficeLost);
        return document;
    }
    Reference<container::XIndexAccess> sheets() const {
        return Reference<container::XIndexAccess>(doc()->getSheets(), UNO_QUERY_THROW);
    }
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
    Reference<table::XCell> cell(const std::string& address) const {
        table::CellRangeAddress a = rangeAddress(address);
        return sheet->getCellByPosition(a.StartColumn, a.StartRow);
    }
    sal_Int32 usedEndRow() const {
        Reference<sheet::XSheetCellCursor> cursor = sheet->createCursor();
        Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        used->gotoEndOfUsedArea(false);
        return Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress().EndRow;
    }
};

Workbook::Workbook(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Worksheet::Worksheet(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Workbook Office::openWorkbook(const std::string& path, const std::string& requiredFilter) {
    std::string what = "无法打开工作簿：" + path;
    if (!common::fs::isFile(path)) throw OfficeError(what + "（文件不存在）");
    documentStep(DocumentStep::Open, path);
    Reference<lang::XComponent> component = impl_->load(fileUrl(path), what);
    try {
        return guarded(what, [&] {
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
        if (e.cause() != OfficeError::Cause::OfficeLost) closeUnsaved(component);
        throw;
    }
}

void Workbook::activate() {
    guarded("激活工作簿失败", [&] { impl_->doc(); });
}

int Workbook::sheetCount() {
    return guarded("读取工作表数目失败", [&] { return static_cast<int>(impl_->sheets()->getCount()); });
}

Worksheet Workbook::sheet(int position) {
    return guarded("取得工作表失败", [&] {
        auto ws = std::make_shared<Worksheet::Impl>();
        ws->book = impl_;
        ws->sheet = impl_->sheetAt(position);
        return Worksheet(ws);
    });
}

void Workbook::copyFirstSheetToEnd() {
    guarded("复制工作表失败", [&] {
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

void Workbook::deleteSheet(int position) {
    guarded("删除工作表失败", [&] {
        Reference<sheet::XSpreadsheets> all = impl_->doc()->getSheets();
        Reference<container::XIndexAccess> index(all, UNO_QUERY_THROW);
        sal_Int32 count = index->getCount();
        OUString name = Reference<container::XNamed>(impl_->sheetAt(position), UNO_QUERY_THROW)->getName();
        all->removeByName(name);
        if (index->getCount() != count - 1) throw OfficeError("删除工作表失败");
    });
}

void Workbook::setDisplayAlerts(bool on) { impl_->displayAlerts = on; }

void Workbook::save() {
    std::string what = "保存工作簿失败：" + impl_->path;
    documentStep(DocumentStep::Save, impl_->path);
    guarded(what, [&] {
        Reference<frame::XStorable> storable(impl_->doc(), UNO_QUERY_THROW);
        storable->store();
    });
}

void Workbook::close() {
    if (!impl_->component.is()) return;
    Reference<lang::XComponent> component = impl_->component;
    impl_->component.clear();
    impl_->document.clear();
    if (impl_->office.expired()) return;
    documentStep(DocumentStep::Close, impl_->path);
    guarded("关闭工作簿失败", [&] { Reference<util::XCloseable>(component, UNO_QUERY_THROW)->close(true); });
}

void Workbook::showToUser() {
    save();
    close();
    showWorkbookFile(impl_->path);
}

std::string Worksheet::name() const {
    return guarded("读取工作表名称失败", [&] {
        return toGbk(Reference<container::XNamed>(impl_->sheet, UNO_QUERY_THROW)->getName());
    });
}

bool Worksheet::rename(const std::string& newName) {
    if (!isValidSheetName(newName)) return false;
    return guarded("工作表改名失败", [&] {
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

void Worksheet::activate() {
    guarded("激活工作表失败", [&] {
        Reference<frame::XModel> model(impl_->book->doc(), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
        if (view.is()) view->setActiveSheet(impl_->sheet);
    });
}

void Worksheet::setValue(const std::string& address, const std::string& text) {
    guarded("写入单元格" + address + "失败", [&] {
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
    guarded("写入公式" + address + "失败", [&] { impl_->cell(address)->setFormula(fromGbk(formula)); });
}

float Worksheet::rowHeight(const std::string& address) {
    return guarded("读取行高" + address + "失败", [&] {
        Reference<table::XColumnRowRange> rows(impl_->range(address), UNO_QUERY_THROW);
        Reference<beans::XPropertySet> row(rows->getRows()->getByIndex(0), UNO_QUERY_THROW);
        sal_Int32 height = 0;
        row->getPropertyValue("Height") >>= height;
        return static_cast<float>(height * 72.0 / 2540.0);
    });
}

void Worksheet::setRowHeight(const std::string& address, float points) {
    guarded("设置行高" + address + "失败", [&] {
        if (!(points >= 0 && points <= 409.5f)) throw OfficeError("行高超出范围");
        Reference<table::XColumnRowRange> rows(impl_->range(address), UNO_QUERY_THROW);
        // All rows of the block in one call where the rows collection takes it.
        Reference<beans::XPropertySet> together(rows->getRows(), UNO_QUERY);
        if (together.is()) {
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

void Worksheet::insertCells(const std::string& address) {
    guarded("插入单元格" + address + "失败", [&] {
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

void Worksheet::setValues(const std::string& topLeft, const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty() || rows.front().empty()) return;
    size_t width = rows.front().size();
    for (const auto& row : rows)
        if (row.size() != width) throw OfficeError("写入单元格" + topLeft + "失败：各行的单元格数目不同");
    guarded("写入单元格" + topLeft + "失败", [&] {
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

void Worksheet::mergeCells(const std::string& address) {
    guarded("合并单元格" + address + "失败", [&] {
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
    shape->setPosition(awt::Point(hmm(left), hmm(top)));
    shape->setSize(awt::Size(hmm(width), hmm(height)));
}

}  // namespace

void Worksheet::insertPicture(const std::string& path, double left, double top, double width, double height) {
    guarded("插入图片失败：" + path, [&] {
        if (!common::fs::isFile(path)) throw OfficeError("图片文件不存在：" + path);
        auto office = impl_->book->office.lock();
        if (!office) throw OfficeError("办公软件已经退出");
        placePicture(*impl_, office->context, property("URL", Any(fileUrl(path))), path, left, top, width,
                     height);
    });
}

void Worksheet::insertPictureData(const std::string& bytes, double left, double top, double width,
                                  double height) {
    guarded("插入图片失败", [&] {
        auto office = impl_->book->office.lock();
        if (!office) throw OfficeError("办公软件已经退出");
        Sequence<sal_Int8> data(reinterpret_cast<const sal_Int8*>(bytes.data()),
                                static_cast<sal_Int32>(bytes.size()));
        Reference<io::XInputStream> stream(
            io::SequenceInputStream::createStreamFromSequence(office->context, data), UNO_QUERY_THROW);
        placePicture(*impl_, office->context, property("InputStream", Any(stream)), "图片数据", left, top,
                     width, height);
    });
}

// ---- word-processor documents -----------------------------------------------------------------

struct Document::Impl {
    std::weak_ptr<Office::Impl> office;
    Reference<lang::XComponent> component;
    Reference<text::XTextDocument> document;
    bool pendingBreak = false;
    std::string savedPath;  // the file of the last successful saveAsWord97

    Reference<text::XTextDocument> doc() const {
        if (!document.is()) throw OfficeError("文档已经关闭");
        if (office.expired()) throw OfficeError("办公软件已经退出", OfficeError::Cause::OfficeLost);
        return document;
    }

    Reference<beans::XPropertySet> pageStyle() const {
        Reference<text::XText> body = doc()->getText();
        Reference<beans::XPropertySet> start(body->createTextCursorByRange(body->getStart()),
                                             UNO_QUERY_THROW);
        OUString styleName;
        start->getPropertyValue("PageStyleName") >>= styleName;
        Reference<style::XStyleFamiliesSupplier> families(doc(), UNO_QUERY_THROW);
        Reference<container::XNameAccess> pageStyles(families->getStyleFamilies()->getByName("PageStyles"),
                                                     UNO_QUERY_THROW);
        return Reference<beans::XPropertySet>(pageStyles->getByName(styleName), UNO_QUERY_THROW);
    }

    void fillPageText(const char* onProperty, const char* textProperty, const std::vector<PagePiece>& pieces,
                      Alignment alignment, float fontSize) {
        Reference<beans::XPropertySet> page = pageStyle();
        page->setPropertyValue(OUString::createFromAscii(onProperty), Any(true));
        Reference<text::XText> text(page->getPropertyValue(OUString::createFromAscii(textProperty)),
                                    UNO_QUERY_THROW);
        text->setString(OUString());
        Reference<text::XTextCursor> cursor = text->createTextCursor();
        Reference<beans::XPropertySet> format(cursor, UNO_QUERY_THROW);
        style::ParagraphAdjust adjust = style::ParagraphAdjust_LEFT;
        switch (alignment) {
            case Alignment::Left:
                adjust = style::ParagraphAdjust_LEFT;
                break;
            case Alignment::Centre:
                adjust = style::ParagraphAdjust_CENTER;
                break;
            case Alignment::Right:
                adjust = style::ParagraphAdjust_RIGHT;
                break;
            case Alignment::Justified:
                adjust = style::ParagraphAdjust_BLOCK;
                break;
        }
        format->setPropertyValue("ParaAdjust", Any(static_cast<sal_Int16>(adjust)));
        format->setPropertyValue("CharHeight", Any(fontSize));
        format->setPropertyValue("CharHeightAsian", Any(fontSize));
        Reference<lang::XMultiServiceFactory> factory(doc(), UNO_QUERY_THROW);
        for (const PagePiece& piece : pieces) {
            if (piece.kind == PagePiece::Text) {
                text->insertString(cursor.get(), fromGbk(piece.text), false);
                continue;
            }
            bool number = piece.kind == PagePiece::PageNumber;
            Reference<beans::XPropertySet> field(
                factory->createInstance(number ? OUString("com.sun.star.text.TextField.PageNumber")
                                               : OUString("com.sun.star.text.TextField.PageCount")),
                UNO_QUERY_THROW);
            field->setPropertyValue("NumberingType", Any(style::NumberingType::ARABIC));
            if (number) field->setPropertyValue("SubType", Any(text::PageNumberType_CURRENT));
            text->insertTextContent(cursor.get(), Reference<text::XTextContent>(field, UNO_QUERY_THROW),
                                    false);
        }
    }
};

Document::Document(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Document Office::newDocument() {
    std::string what = "无法建立文档";
    documentStep(DocumentStep::Open, "");
    Reference<lang::XComponent> component = impl_->load(OUString("private:factory/swriter"), what);
    Reference<text::XTextDocument> document =
        guarded(what, [&] { return Reference<text::XTextDocument>(component, UNO_QUERY); });
    if (!document.is()) throw OfficeError(what);
    auto d = std::make_shared<Document::Impl>();
    d->office = impl_;
    d->component = component;
    d->document = document;
    return Document(d);
}

void Document::appendText(const std::string& input) {
    guarded("写入文档失败", [&] {
        Reference<text::XText> body = impl_->doc()->getText();
        Reference<text::XTextCursor> cursor = body->createTextCursor();
        cursor->gotoEnd(false);
        if (impl_->pendingBreak) {
            // The break goes on the last paragraph when it is still empty, else on a new one.
            Reference<text::XParagraphCursor> para(cursor, UNO_QUERY_THROW);
            para->gotoStartOfParagraph(true);
            bool empty = cursor->getString().isEmpty();
            cursor->gotoEnd(false);
            if (!empty)
                body->insertControlCharacter(cursor.get(), text::ControlCharacter::PARAGRAPH_BREAK, false);
            Reference<beans::XPropertySet>(cursor, UNO_QUERY_THROW)
                ->setPropertyValue("BreakType", Any(style::BreakType_PAGE_BEFORE));
            impl_->pendingBreak = false;
        }
        size_t start = 0;
        for (size_t i = 0; i <= input.size(); ++i) {
            bool end = i == input.size();
            if (!end && input[i] != '\r' && input[i] != '\n') continue;
            if (i > start) body->insertString(cursor.get(), fromGbk(input.substr(start, i - start)), false);
            if (end) break;
            body->insertControlCharacter(cursor.get(), text::ControlCharacter::PARAGRAPH_BREAK, false);
            if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
            start = i + 1;
        }
    });
}

void Document::pageBreak() {
    impl_->doc();
    impl_->pendingBreak = true;
}

void Document::removeTrailingPageBreak() { impl_->pendingBreak = false; }

void Document::setTextFont(const std::string& face) {
    guarded("设置文档字体失败", [&] {
        Reference<style::XStyleFamiliesSupplier> families(impl_->doc(), UNO_QUERY_THROW);
        Reference<container::XNameAccess> paragraphStyles(
            families->getStyleFamilies()->getByName("ParagraphStyles"), UNO_QUERY_THROW);
        Reference<beans::XPropertySet> standard(paragraphStyles->getByName("Standard"), UNO_QUERY_THROW);
        const OUString name = fromGbk(face);
        for (const char* property : {"CharFontName", "CharFontNameAsian", "CharFontNameComplex"})
            standard->setPropertyValue(OUString::createFromAscii(property), Any(name));
    });
}

void Document::setHeader(const std::vector<PagePiece>& pieces, Alignment alignment, float fontSize) {
    guarded("设置页眉失败",
            [&] { impl_->fillPageText("HeaderIsOn", "HeaderText", pieces, alignment, fontSize); });
}

void Document::setFooter(const std::vector<PagePiece>& pieces, Alignment alignment, float fontSize) {
    guarded("设置页脚失败",
            [&] { impl_->fillPageText("FooterIsOn", "FooterText", pieces, alignment, fontSize); });
}

void Document::saveAsWord97(const std::string& path) {
    documentStep(DocumentStep::Save, path);
    guarded("保存文档失败：" + path, [&] {
        Reference<frame::XStorable> storable(impl_->doc(), UNO_QUERY_THROW);
        Sequence<beans::PropertyValue> args = properties(
            {property("FilterName", Any(OUString("MS Word 97"))), property("Overwrite", Any(true))});
        storable->storeAsURL(fileUrl(path), args);
    });
    impl_->savedPath = path;
}

void Document::showToUser() {
    std::string path = impl_->savedPath;
    close();
    if (path.empty()) throw OfficeError("文档还没有保存");
    if (!openOnDesktop(common::fs::toOsPath(path).string())) throw OfficeError("无法打开文档：" + path);
}

void Document::close() {
    if (!impl_->component.is()) return;
    Reference<lang::XComponent> component = impl_->component;
    impl_->component.clear();
    impl_->document.clear();
    if (impl_->office.expired()) return;
    documentStep(DocumentStep::Close, impl_->savedPath);
    guarded("关闭文档失败", [&] { Reference<util::XCloseable>(component, UNO_QUERY_THROW)->close(true); });
}

}  // namespace platform::office
