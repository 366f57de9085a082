// The word-processor documents of the office layer, through UNO.
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/NumberingType.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/PageNumberType.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "common/fs.h"
#include "platform/office/office.h"
#include "platform/office/office_uno.h"

namespace platform::office {

// ---- word-processor documents -----------------------------------------------------------------

struct Document::Impl {
    // Held weakly, so a document never keeps its office alive; once the office is gone, doc()
    // reports OfficeLost instead of calling into a dead process.
    std::weak_ptr<Office::Impl> office;
    Reference<lang::XComponent> component;
    Reference<text::XTextDocument> document;
    // Set by pageBreak and consumed by the next appendText. A break asked for after the last text
    // therefore never reaches the document unless more text follows, and removeTrailingPageBreak
    // can drop it.
    bool pendingBreak = false;
    std::string savedPath;  // the file of the last successful saveAsWord97

    // Every UNO access goes through this. A closed document is checked first, so it reports
    // "closed" even after the office has quit.
    Reference<text::XTextDocument> doc() const {
        if (!document.is()) throw OfficeError("文档已经关闭");
        if (office.expired()) throw OfficeError("办公软件已经退出", OfficeError::Cause::OfficeLost);
        return document;
    }

    // Reads the page style in effect at the start of the body through a cursor placed there.
    // Header and footer settings made on it reach the pages that use that style.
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

    // Switches the header or footer on and empties its text, so each call replaces what an earlier
    // call wrote. The format is set once on the cursor before any insertion, so every piece
    // inserted after it takes that alignment and size.
    void fillPageText(const char* onProperty, const char* textProperty, const std::vector<PagePiece>& pieces,
                      Alignment alignment, float fontSize) {
        Reference<beans::XPropertySet> page = pageStyle();
        page->setPropertyValue(OUString::createFromAscii(onProperty), Any(true));
        Reference<text::XText> text(page->getPropertyValue(OUString::createFromAscii(textProperty)),
                                    UNO_QUERY_THROW);
        text->setString(OUString());
        Reference<text::XTextCursor> cursor = text->createTextCursor();
        Reference<beans::XPropertySet> format(cursor, UNO_QUERY_THROW);
        // Stays LEFT for any Alignment value that the switch does not name.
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
        // Set for Asian script as well as Western, so GBK text converted to Chinese characters
        // gets the same size.
        format->setPropertyValue("CharHeightAsian", Any(fontSize));
        Reference<lang::XMultiServiceFactory> factory(doc(), UNO_QUERY_THROW);
        for (const PagePiece& piece : pieces) {
            if (piece.kind == PagePiece::Text) {
                text->insertString(cursor.get(), fromGbk(piece.text), false);
                continue;
            }
            // Any piece that is not Text and not PageNumber becomes a page-count field.
            bool number = piece.kind == PagePiece::PageNumber;
            Reference<beans::XPropertySet> field(
                factory->createInstance(number ? OUString("com.sun.star.text.TextField.PageNumber")
                                               : OUString("com.sun.star.text.TextField.PageCount")),
                UNO_QUERY_THROW);
            field->setPropertyValue("NumberingType", Any(style::NumberingType::ARABIC));
            // Only the page-number field takes a SubType; CURRENT shows the number of the page the
            // field appears on.
            if (number) field->setPropertyValue("SubType", Any(text::PageNumberType_CURRENT));
            text->insertTextContent(cursor.get(), Reference<text::XTextContent>(field, UNO_QUERY_THROW),
                                    false);
        }
    }
};

Document::Document(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Document Office::newDocument() {
    std::string what = "无法建立文档";
    // The Open step is reported before loading. The factory URL makes a new, empty word-processor
    // document rather than opening a file.
    documentStep(DocumentStep::Open, "");
    Reference<lang::XComponent> component = impl_->load(OUString("private:factory/swriter"), what);
    Reference<text::XTextDocument> document =
        guarded(impl_.get(), what, [&] { return Reference<text::XTextDocument>(component, UNO_QUERY); });
    // A component that does not offer XTextDocument is refused here rather than failing later in
    // doc().
    if (!document.is()) throw OfficeError(what);
    auto d = std::make_shared<Document::Impl>();
    d->office = impl_;
    d->component = component;
    d->document = document;
    return Document(d);
}

// The cursor always starts at the end of the body, so text is only ever appended. A pending page
// break is placed before the new text is written.
void Document::appendText(const std::string& input) {
    guarded(impl_->office.lock().get(), "写入文档失败", [&] {
        Reference<text::XText> body = impl_->doc()->getText();
        Reference<text::XTextCursor> cursor = body->createTextCursor();
        cursor->gotoEnd(false);
        if (impl_->pendingBreak) {
            // The break goes on the last paragraph when it is still empty, else on a new one.
            Reference<text::XParagraphCursor> para(cursor, UNO_QUERY_THROW);
            // Selects from the start of the last paragraph to the end to test whether it holds
            // text, then collapses back to the end. A paragraph left empty by a trailing line end
            // is reused, so no blank page-opening paragraph is added.
            para->gotoStartOfParagraph(true);
            bool empty = cursor->getString().isEmpty();
            cursor->gotoEnd(false);
            if (!empty)
                body->insertControlCharacter(cursor.get(), text::ControlCharacter::PARAGRAPH_BREAK, false);
            // The BreakType goes on the paragraph at the cursor, so the new text starts a new
            // page.
            Reference<beans::XPropertySet>(cursor, UNO_QUERY_THROW)
                ->setPropertyValue("BreakType", Any(style::BreakType_PAGE_BEFORE));
            impl_->pendingBreak = false;
        }
        size_t start = 0;
        // Runs to i == size so the last run, which has no line end, is still inserted. Each CR, LF
        // or CRLF becomes one paragraph break: "a\r\nb" gives "a", a break, then "b", while
        // "a\n\nb" leaves an empty paragraph between them.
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
    // Called only so that a closed document, or a lost office, throws before the break is
    // recorded.
    impl_->doc();
    impl_->pendingBreak = true;
}

// Clears only the request; a break already placed by appendText stays in the document.
void Document::removeTrailingPageBreak() { impl_->pendingBreak = false; }

void Document::setTextFont(const std::string& face) {
    guarded(impl_->office.lock().get(), "设置文档字体失败", [&] {
        Reference<style::XStyleFamiliesSupplier> families(impl_->doc(), UNO_QUERY_THROW);
        Reference<container::XNameAccess> paragraphStyles(
            families->getStyleFamilies()->getByName("ParagraphStyles"), UNO_QUERY_THROW);
        // The font is set on the "Standard" paragraph style for Western, Asian and complex
        // scripts, not on text already written.
        Reference<beans::XPropertySet> standard(paragraphStyles->getByName("Standard"), UNO_QUERY_THROW);
        const OUString name = fromGbk(face);
        for (const char* property : {"CharFontName", "CharFontNameAsian", "CharFontNameComplex"})
            standard->setPropertyValue(OUString::createFromAscii(property), Any(name));
    });
}

void Document::setHeader(const std::vector<PagePiece>& pieces, Alignment alignment, float fontSize) {
    guarded(impl_->office.lock().get(), "设置页眉失败",
            [&] { impl_->fillPageText("HeaderIsOn", "HeaderText", pieces, alignment, fontSize); });
}

void Document::setFooter(const std::vector<PagePiece>& pieces, Alignment alignment, float fontSize) {
    guarded(impl_->office.lock().get(), "设置页脚失败",
            [&] { impl_->fillPageText("FooterIsOn", "FooterText", pieces, alignment, fontSize); });
}

void Document::saveAsWord97(const std::string& path) {
    // The Save step is reported before storing; the file is written with the Word 97 filter and
    // overwrites any existing file.
    documentStep(DocumentStep::Save, path);
    guarded(impl_->office.lock().get(), "保存文档失败：" + path, [&] {
        Reference<frame::XStorable> storable(impl_->doc(), UNO_QUERY_THROW);
        Sequence<beans::PropertyValue> args = properties(
            {property("FilterName", Any(OUString("MS Word 97"))), property("Overwrite", Any(true))});
        storable->storeAsURL(fileUrl(path), args);
    });
    // Recorded only after guarded has returned, and showToUser and close rely on it.
    impl_->savedPath = path;
}

void Document::showToUser() {
    // The path is taken first. The document is closed even when it was never saved, and then the
    // error is thrown.
    std::string path = impl_->savedPath;
    close();
    if (path.empty()) throw OfficeError("文档还没有保存");
    if (!openOnDesktop(common::fs::toOsPath(path).string())) throw OfficeError("无法打开文档：" + path);
}

// Repeated calls do nothing. The references are cleared before the UNO close, so the document
// counts as closed even if that close fails, and nothing is sent to an office that has already
// gone.
void Document::close() {
    if (!impl_->component.is()) return;
    Reference<lang::XComponent> component = impl_->component;
    impl_->component.clear();
    impl_->document.clear();
    if (impl_->office.expired()) return;
    documentStep(DocumentStep::Close, impl_->savedPath);
    guarded(impl_->office.lock().get(), "关闭文档失败",
            [&] { Reference<util::XCloseable>(component, UNO_QUERY_THROW)->close(true); });
}

}  // namespace platform::office
