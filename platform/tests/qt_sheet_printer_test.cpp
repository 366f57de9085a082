// Tests of the office sheet control, the text printer (printing to PDF) and the save-file seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "platform/qt_dialogs.h"
#include "platform/qt_sheet_control.h"
#include "platform/qt_text.h"
#include "platform/qt_text_printer.h"
#include "platform/testing/pdf_pages.h"
#include "platform/testing/qt_test_app.h"

using namespace platform;

// The steps share one control and build on each other: the positions checked later depend on the
// inserts and deletes made earlier. Sheet positions are 1-based, since the single sheet of a fresh
// control is sheet 1.
TEST(SheetControl, WorksheetsByNameAndPositionWithTheirTexts) {
    // Called before the control is built, so an application object exists before any widget.
    platform::testing::testApplication();
    SheetControl control;
    ASSERT_EQ(control.sheetCount(), 1);
    EXPECT_EQ(control.sheetName(1), "工作表1");
    EXPECT_EQ(control.initialSheetPosition(), 1);

    // Inserting at 1, 2 and 3 moves the initial sheet from position 1 to 4. The second insert
    // takes the initial sheet's exact name, so the later checks show the initial position follows
    // that sheet and not its name.
    control.insertSheet("工作表-1", 1);  // a plan may look like the initial page's name
    control.insertSheet("工作表1", 2);
    control.insertSheet("中梃-ZT60", 3);
    ASSERT_EQ(control.sheetCount(), 4);
    EXPECT_EQ(control.sheetName(2), "工作表1");
    EXPECT_EQ(control.initialSheetPosition(), 4) << "the new document's own page, now the last";

    ASSERT_TRUE(control.setCurrentSheet("中梃-ZT60"));
    // The first write ends in "\r\n" but the expected text keeps only "\r", so a CR/LF pair is
    // stored as one "\r". Both writes are appended, in order, to the current sheet only.
    control.insertText("材料名称: 中梃\r  1 6000 260.9 x 2\r\n");
    control.insertText("利用率 95.2%\r");
    EXPECT_EQ(control.currentSheetText(), "材料名称: 中梃\r  1 6000 260.9 x 2\r利用率 95.2%\r");
    EXPECT_EQ(control.currentSheetName(), "中梃-ZT60");
    EXPECT_EQ(control.sheetText(1), "");
    EXPECT_FALSE(control.setCurrentSheet("没有"));

    // Once the initial sheet is deleted by position, initialSheetPosition reports 0. A second
    // delete of the same name returns false.
    control.deleteSheetAt(control.initialSheetPosition());
    EXPECT_EQ(control.sheetCount(), 3);
    EXPECT_EQ(control.sheetName(2), "工作表1") << "the plan of that name stays";
    EXPECT_EQ(control.initialSheetPosition(), 0);
    EXPECT_TRUE(control.deleteSheet("工作表-1"));
    EXPECT_FALSE(control.deleteSheet("工作表-1"));
    EXPECT_EQ(control.sheetCount(), 2);

    // The inserts and writes above set the modified flag.
    EXPECT_TRUE(control.modified());
    control.setModified(false);
    EXPECT_FALSE(control.modified());

    // A zoom of 5 reads back as 10, so lower values are raised to 10. The 80 set next is the zoom
    // behind the font size checked below.
    control.setZoom(5);
    EXPECT_EQ(control.zoom(), 10);
    control.setZoom(80);
    control.setTextLayout(1);
    // At this point sheet 1 is "工作表1", shown by tab index 0. Layout 1 gives no line wrap and a
    // font in which "1." and "WW" have the same advance.
    auto* page = static_cast<QPlainTextEdit*>(control.tabs()->widget(0));
    EXPECT_EQ(page->lineWrapMode(), QPlainTextEdit::NoWrap);
    QFontMetrics metrics(page->font());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("1.")),
              metrics.horizontalAdvance(QStringLiteral("WW")))
        << "number columns line up";
    // 12 × 0.8 = 9.6: a 12-point base size scaled by the zoom of 80 per cent.
    EXPECT_NEAR(page->font().pointSizeF(), 12 * 0.8, 1e-9);

    // newDocument leaves one initial sheet at position 1 and clears the modified flag.
    control.newDocument();
    EXPECT_EQ(control.sheetCount(), 1);
    EXPECT_EQ(control.initialSheetPosition(), 1);
    EXPECT_FALSE(control.modified());
}

TEST(TextPrinter, LinesFromTheTopMarginPagesOnlyWhenWrittenAndCancel) {
    platform::testing::testApplication();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("plan.pdf");
    // The callback stands in for the print dialog: it sends output to a PDF in the temporary
    // directory and accepts, so the test needs no user.
    setPrintDialogAnswer([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    TextPrinter printer;
    printer.setDocumentName("优化单");
    printer.setFont("宋体", 12);
    printer.setMargins(100, 200, 100);
    printer.setStartPage(-1);
    ASSERT_TRUE(printer.start());
    EXPECT_NEAR(printer.printableWidth(), 2000, 1e-9);
    EXPECT_NEAR(printer.printableHeight(), 2670, 1e-9);
    printer.writeLine("第一行");
    // writeAt puts text at an explicit y, here 100 above the top, without moving the line
    // position. The next writeLine therefore lands one line below "第一行".
    printer.writeAt(0, -100, "页眉");
    printer.writeLine("第二行");
    EXPECT_EQ(printer.pageNumber(), 1);
    printer.newPage();
    EXPECT_EQ(printer.pageNumber(), 2) << "the page the next line goes on";
    printer.writeLine("第三行");
    printer.newPage();
    // Two newPage calls with nothing written after them add no page, so the PDF has 2 pages.
    printer.newPage();  // nothing follows: no page
    printer.end();

    // written() keeps each write with its text, y and page in call order: three lines and the
    // header.
    const auto& w = printer.written();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].text, "第一行");
    EXPECT_NEAR(w[0].y, 0, 1e-9);
    EXPECT_NEAR(w[1].y, -100, 1e-9);
    // 12 × 3.528 = 42.336: for a 12-point font, the line step is the point size times 3.528.
    EXPECT_NEAR(w[2].y, 12 * 3.528, 1e-9) << "one line height below the previous line";
    EXPECT_EQ(w[3].page, 2);
    EXPECT_NEAR(w[3].y, 0, 1e-9);
    EXPECT_EQ(platform::testing::pdfPageCount(pdf.toStdString()), 2);

    // Cancel in the dialog: nothing is printed.
    QFile::remove(pdf);
    // A callback returning false acts as Cancel. start fails, later writes are dropped and no file
    // is made.
    setPrintDialogAnswer([](QPrinter&) { return false; });
    EXPECT_FALSE(printer.start());
    printer.writeLine("x");
    EXPECT_FALSE(printer.printing());
    EXPECT_FALSE(QFile::exists(pdf));
    // Resetting the seam keeps later tests from seeing this answer.
    setPrintDialogAnswer(nullptr);
}

TEST(SaveFileDialog, ChosenNameGetsTheDefaultExtension) {
    std::string seenTitle, seenFilter;
    std::optional<std::string> answer;
    // The callback reads `answer` by reference, so each case sets what the seam returns.
    setSaveFileAnswer([&](const std::string& title, const std::string& filter) {
        seenTitle = title;
        seenFilter = filter;
        return answer;
    });
    struct Case {
        std::optional<std::string> chosen;
        std::string extension;
        std::optional<std::string> expected;
    };
    // "*.doc" and bare "doc" both add ".doc". A name already ending in ".doc" is kept as it is.
    // The dot in the directory "a.b" is not taken as an extension. A cancel or an empty name gives
    // no result.
    const Case cases[] = {
        {"/tmp/下料单", "*.doc", "/tmp/下料单.doc"},
        {"/tmp/下料单.doc", "*.doc", "/tmp/下料单.doc"},
        {"/tmp/a.b/plan", "doc", "/tmp/a.b/plan.doc"},
        {std::nullopt, "*.doc", std::nullopt},
        {"", "*.doc", std::nullopt},
    };
    for (const Case& c : cases) {
        answer = c.chosen;
        EXPECT_EQ(askSaveFileName("保存文件", "doc文件(*.doc)|*.doc", c.extension), c.expected)
            << c.chosen.value_or("(cancel)");
    }
    EXPECT_EQ(seenTitle, "保存文件");
    EXPECT_EQ(seenFilter, "doc文件(*.doc)|*.doc");
    setSaveFileAnswer(nullptr);
}
