// Drives the office layer on scratch workbooks and documents and checks the saved files by
// converting them back to CSV, HTML, text or PDF, through the one office the program starts.
#include "platform/office/office.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/fs.h"
#include "platform/office/tests/scratch_office.h"

using namespace platform::office;

namespace {

// Shared by every test in this file: OfficeEnvironment creates and starts it once before the first
// test and deletes it after the last, so a test never starts an office of its own and is null only
// outside that span.
Office* office = nullptr;

// UTF-8 bytes of a literal (what the office writes into CSV, text and HTML).
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A gtest global environment: SetUp runs once before any test of the program and TearDown once
// after all of them, around the per-test SetUp and TearDown of OfficeTest.
class OfficeEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        office = new Office;
        office->start();
        // Printed because this start is the only cold start of the run, so its time is seen once
        // per run.
        std::printf("office cold start: %.3f s\n", office->startSeconds());
    }
    void TearDown() override {
        // The pointer is cleared after deletion so that nothing run later can reach the deleted
        // office.
        delete office;
        office = nullptr;
    }
};

// Registered during static initialisation, before main runs the tests; gtest owns the environment,
// and the pointer is kept only so the call has somewhere to go.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

// The first bytes of an Excel 97 or Word 97 file (a compound document).
const std::string kCompoundFile = "\xD0\xCF\x11\xE0";

using platform::office::testing::causeOf;
using platform::testing::readText;

// A scratch folder per test, removed afterwards.
class OfficeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(office, nullptr);
        // One shared office means an earlier test that lost it would make every later test fail;
        // restarting here gives each test a running office.
        if (!office->running()) office->start();  // lost by a test before
        // mkdtemp rewrites the XXXXXX in the array itself, so the template must be a writable
        // array and not a string literal.
        char dir[] = "/tmp/lumvex-office-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    // Converted outputs (CSV, HTML, text, PDF) are written into the same folder, so this one call
    // removes everything a test made.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A scratch workbook of the test's folder (scratchWorkbook of scratch_office.h).
    std::string scratchWorkbook(const std::string& name = "scratch.xls") {
        return platform::office::testing::scratchWorkbook(*office, folder, name);
    }
    // The sheet at a 1-based position as CSV, read through the shared office.
    std::string csv(const std::string& xls, int position) {
        return platform::office::testing::sheetCsv(*office, xls, position, folder);
    }

    std::string folder;
};

// The office that shows the user the reports speaks Chinese: its zh-CN language pack
// (libreoffice-l10n-zh-cn, installed by scripts/install-deps) is there, with the messages of the
// spreadsheet, the word processor and the shared dialogs.
TEST(OfficeInstall, TheChineseLanguagePackIsInstalled) {
    // Three message catalogues under zh_CN (spreadsheet, word processor, shared dialogs) and the
    // language pack's registry file must all be regular files; a missing path or a folder fails.
    const std::string program = "/usr/lib/libreoffice/program/resource/zh_CN/LC_MESSAGES/";
    for (const char* file : {"sc.mo", "sw.mo", "sfx.mo"})
        EXPECT_TRUE(std::filesystem::is_regular_file(program + file)) << program << file;
    EXPECT_TRUE(std::filesystem::is_regular_file("/usr/lib/libreoffice/share/.registry/Langpack-zh-CN.xcd"));
}

TEST(OfficeRules, PlainNumbersAndSheetNames) {
    struct Case {
        const char* text;
        bool number;
    } cases[] = {{"12", true},     {"-3.5", true}, {"0.25", true},  {"1.5e+06", true},
                 {".5", true},     {"0", true},    {"0012", false}, {"=SUM(A1)", false},
                 {"1,000", false}, {" 12", false}, {"12 ", false},  {"0x10", false},
                 {"inf", false},   {"nan", false}, {"", false},     {"1e", false},
                 {"C1", false},    {"+", false},   {"１２", false}, {"2024-05-07", false}};
    // The cases expect only plain decimals to count: leading zeros, surrounding spaces, thousands
    // separators, hex, inf and nan, full-width digits, dates, cell names and a bare sign are all
    // refused.
    for (const Case& c : cases) EXPECT_EQ(isPlainNumber(c.text), c.number) << c.text;
    double v = 0;
    // The optional second argument receives the parsed value when the text counts as a number.
    ASSERT_TRUE(isPlainNumber("-3.5", &v));
    EXPECT_EQ(v, -3.5);

    EXPECT_TRUE(isValidSheetName("C1"));
    EXPECT_TRUE(isValidSheetName("平开窗C1-1"));
    // 31 characters is the longest name accepted; the next check shows that 32 is refused.
    EXPECT_TRUE(isValidSheetName(std::string(31, 'x')));
    EXPECT_FALSE(isValidSheetName(std::string(32, 'x')));
    for (const char* bad : {"", "a/b", "a\\b", "a:b", "a?b", "a*b", "a[b", "a]b", "'a"})
        EXPECT_FALSE(isValidSheetName(bad)) << bad;
}

TEST_F(OfficeTest, ValuesFormulasAndLiteralTexts) {
    std::string xls = scratchWorkbook();
    Workbook book = office->openWorkbook(xls);
    book.activate();
    Worksheet sheet = book.sheet(1);
    sheet.activate();
    // Per the expected CSV, setValue writes "12" and "2.5" as numbers but keeps "0012" and
    // "=SUM(B1:B2)" as literal text, so C3 and C4 give 0 while C1 sums to 12 + 2.5 = 14.5.
    sheet.setValue("B1", "12");
    sheet.setValue("B2", "2.5");
    sheet.setValue("B3", "0012");
    sheet.setValue("B4", "=SUM(B1:B2)");
    sheet.setValue("B5", "推拉窗系列");
    sheet.setValue("B6", "1500×1200");
    sheet.setFormula("C1", "=SUM(B1:B2)");
    sheet.setFormula("C2", "=ISNUMBER(B1)");
    sheet.setFormula("C3", "=ISNUMBER(B3)");
    sheet.setFormula("C4", "=ISNUMBER(B4)");
    book.save();
    book.close();
    book.close();                                          // a second close does nothing
    EXPECT_EQ(readText(xls).substr(0, 4), kCompoundFile);  // saved in its own format, Excel 97

    std::string text = csv(xls, 1);
    // Column A comes from the scratch workbook (title, model, total); TRUE of ISNUMBER appears as
    // 1 and FALSE as 0 in the CSV.
    EXPECT_EQ(text,
              "title,12,14.5\n"
              "model,2.5,1\n"
              "total,0012,0\n"
              ",=SUM(B1:B2),0\n" +
                  std::string(U8(u8",推拉窗系列,\n")) + std::string(U8(u8",1500×1200,\n")));
}

TEST_F(OfficeTest, BlockWriteKeepsTheNumberAndLiteralTextRule) {
    std::string xls = scratchWorkbook();
    // The count goes 0, then 1 after the open, then back to 0 after close, which shows close
    // releases the document from the office.
    EXPECT_EQ(office->openDocumentCount(), 0);
    Workbook book = office->openWorkbook(xls);
    EXPECT_EQ(office->openDocumentCount(), 1);
    Worksheet sheet = book.sheet(1);
    // The block fills B1:D3 row by row under the same rule as setValue; "" leaves B3 empty.
    sheet.setValues(
        "B1", {{"12", "0012", "=SUM(B1:B2)"}, {"260.9", "2024-05-07", "推拉窗系列"}, {"", "-3.5", "50%"}});
    // Only B1 = 12, B2 = 260.9 and C3 = -3.5 are numbers in B1:C3, so E1 is 12 + 260.9 - 3.5 =
    // 269.4; "0012" and the date stay text.
    sheet.setFormula("E1", "=SUM(B1:C3)");  // only the plain numbers count
    sheet.setValues("B5", {});              // nothing to write
    // Row 4's height is read before the block resize so the check after it can show that a row
    // outside A1:A3 kept its height.
    float h = sheet.rowHeight("A4");
    sheet.setRowHeight("A1:A3", 21.5f);  // the rows of a block together
    for (const char* row : {"A1", "A2", "A3"}) EXPECT_NEAR(sheet.rowHeight(row), 21.5f, 0.1f) << row;
    EXPECT_NEAR(sheet.rowHeight("A4"), h, 0.1f);
    // The whole call throws when the rows have different lengths.
    EXPECT_THROW(sheet.setValues("B5", {{"1", "2"}, {"3"}}), OfficeError);  // rows of unequal length
    book.save();
    book.close();
    EXPECT_EQ(office->openDocumentCount(), 0);
    EXPECT_EQ(csv(xls, 1), "title,12,0012,=SUM(B1:B2),269.4\n" +
                               std::string(U8(u8"model,260.9,2024-05-07,推拉窗系列,\n")) +
                               "total,,-3.5,50%,\n");
}

TEST_F(OfficeTest, InsertRowsKeepsModelRowHeightAndShiftsCellsDown) {
    std::string xls = scratchWorkbook();
    Workbook book = office->openWorkbook(xls);
    Worksheet sheet = book.sheet(1);
    float h = sheet.rowHeight("A2");
    EXPECT_NEAR(h, 30.0f, 0.1f);
    for (int i = 1; i <= 3; ++i) {
        std::string row = std::to_string(i + 1);
        // Each insertion at row i+1 pushes the model and total rows down one: after three of them
        // model sits on row 5 and total on row 6, so B6 sums A2:A5 = 1 + 2 + 3, with the text
        // "model" not counted, giving 6.
        sheet.insertCells("A" + row + ":C" + row);
        // Inserted rows are given the model row's height h (30) explicitly; A4 is then checked to
        // be 30.
        sheet.setRowHeight("A" + row, h);
        sheet.setValue("A" + row, std::to_string(i));
        sheet.setValue("B" + row, "item" + std::to_string(i));
    }
    sheet.setFormula("B6", "=SUM(A2:A5)");
    EXPECT_NEAR(sheet.rowHeight("A4"), 30.0f, 0.1f);
    sheet.setRowHeight("A6", 18.5f);
    EXPECT_NEAR(sheet.rowHeight("A6"), 18.5f, 0.1f);
    book.save();
    book.close();
    EXPECT_EQ(csv(xls, 1), "title,\n1,item1\n2,item2\n3,item3\nmodel,\ntotal,6\n");

    // Reopening the saved file shows that the row heights were written to it and not only kept in
    // the open document.
    Workbook again = office->openWorkbook(xls);
    EXPECT_NEAR(again.sheet(1).rowHeight("A3"), 30.0f, 0.1f);
    EXPECT_NEAR(again.sheet(1).rowHeight("A6"), 18.5f, 0.1f);
    again.close();
}

TEST_F(OfficeTest, CopyRenameAndDeleteSheets) {
    std::string xls = scratchWorkbook();
    Workbook book = office->openWorkbook(xls);
    book.sheet(1).setValue("B1", "model");
    // Three copies of sheet 1 give four sheets; each copy carries B1 = "model".
    for (int i = 0; i < 3; ++i) book.copyFirstSheetToEnd();
    ASSERT_EQ(book.sheetCount(), 4);

    // Names as the drawing table gives them: a repeated code gets -1, -2.
    const char* codes[] = {"C1", "C1", "C1"};
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        Worksheet s = book.sheet(i + 2);
        s.setValue("A1", codes[i]);
        std::string name = codes[i];
        // rename returns false for a name already taken, so sheet 2 gets C1, sheet 3 tries C1 then
        // C1-1, and sheet 4 tries C1, C1-1 and then C1-2.
        for (int k = 1; !s.rename(name); ++k) name = std::string(codes[i]) + "-" + std::to_string(k);
        names.push_back(s.name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C1", "C1-1", "C1-2"}));

    Worksheet last = book.sheet(4);
    for (const std::string& refused :
         {std::string("a/b"), std::string(32, 'x'), std::string("C1"), std::string("a[1]")}) {
        // Each refused name (a slash, 32 characters, the name C1 already used by sheet 2,
        // brackets) leaves the sheet's name unchanged.
        EXPECT_FALSE(last.rename(refused)) << refused;
        EXPECT_EQ(last.name(), "C1-2");
    }
    EXPECT_TRUE(last.rename("门窗C1"));
    EXPECT_EQ(last.name(), "门窗C1");

    book.setDisplayAlerts(false);
    book.deleteSheet(1);
    book.setDisplayAlerts(true);
    // With sheet 1 deleted the rest become positions 1 to 3, so 4 and 0 are out of range;
    // positions are 1-based.
    EXPECT_EQ(book.sheetCount(), 3);
    EXPECT_THROW(book.sheet(4), OfficeError);
    EXPECT_THROW(book.sheet(0), OfficeError);
    book.save();
    book.close();

    // The new sheet 1 is the former sheet 2 and sheet 3 the former sheet 4: both have A1 = C1 and
    // the copied B1 = model.
    EXPECT_EQ(csv(xls, 1), "C1,model\nmodel,\ntotal,\n");
    EXPECT_EQ(csv(xls, 3), "C1,model\nmodel,\ntotal,\n");
}

TEST_F(OfficeTest, MergeAndPicture) {
    std::string xls = scratchWorkbook();
    // A 2 x 2 24-bit BMP.
    std::string bmp = folder + "/pic.bmp";
    {
        unsigned char header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                                    2,   0,   0,  0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 16, 0};
        std::ofstream out(bmp, std::ios::binary);
        out.write(reinterpret_cast<char*>(header), 54);
        unsigned char pixels[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
        out.write(reinterpret_cast<char*>(pixels), 16);
    }
    Workbook book = office->openWorkbook(xls);
    // The picture goes on the second sheet, and only there.
    book.copyFirstSheetToEnd();
    ASSERT_EQ(book.sheetCount(), 2);
    Worksheet sheet = book.sheet(2);
    sheet.setValue("B1", "C1");
    sheet.setValue("B2", "C1");
    sheet.mergeCells("B1:B2");
    sheet.mergeCells("B3");  // a single cell: nothing to join, no failure
    sheet.insertPicture(bmp, 0, 15.5, 272, 224);
    // A picture file that does not exist throws instead of being skipped.
    EXPECT_THROW(sheet.insertPicture(folder + "/missing.bmp", 0, 0, 10, 10), OfficeError);
    book.save();
    book.close();

    std::string html = folder + "/out.html";
    // HTML export shows the merge as rowspan=2 and the picture as an img element, which is what
    // the checks below look for.
    office->convertFile(xls, html, "HTML (StarCalc)");
    std::string text = readText(html);
    EXPECT_NE(text.find("rowspan=2"), std::string::npos) << text;
    EXPECT_NE(text.find("<img"), std::string::npos) << text;
    // On the second sheet's part of the page, none on the first's.
    EXPECT_GT(text.find("<img"), text.find("NAME=\"table1\"")) << text;
}

TEST_F(OfficeTest, FailedSaveAndBadInputAreReportedAsFailures) {
    std::string sub = folder + "/sub";
    std::filesystem::create_directory(sub);
    std::string xls = folder + "/sub/scratch.xls";
    std::filesystem::rename(scratchWorkbook(), xls);
    Workbook book = office->openWorkbook(xls);
    book.sheet(1).setValue("A1", "changed");
    // The workbook's folder is removed while the workbook is open, so the save that follows has
    // nowhere to write and must throw.
    std::filesystem::remove_all(sub);
    EXPECT_THROW(book.save(), OfficeError);
    EXPECT_THROW(book.sheet(1).setValue("not an address", "x"), OfficeError);
    book.close();
    EXPECT_THROW(book.save(), OfficeError);  // closed

    EXPECT_THROW(office->openWorkbook(folder + "/missing.xls"), OfficeError);
    // A zero-byte file with an .odt name is not a workbook the office can open.
    std::ofstream(folder + "/empty.odt");
    EXPECT_THROW(office->openWorkbook(folder + "/empty.odt"), OfficeError);
    // None of the failures above may cost the shared office its process.
    EXPECT_TRUE(office->running());
}

// Opened by the filter it must be opened by, a workbook the office takes by another (a damaged
// .xls that its text import takes) is refused and closed; a file that is no spreadsheet says so.
TEST_F(OfficeTest, AWorkbookOpenedByAnotherFilterThanTheRequiredOneIsRefused) {
    const std::string xls = scratchWorkbook();
    const std::string good = readText(xls);
    const int open = office->openDocumentCount();
    {
        Workbook book = office->openWorkbook(xls, kExcel97Filter);
        EXPECT_EQ(book.sheet(1).name(), "S1");
        book.close();
    }
    const std::string cut = folder + "/cut.xls", zeroed = folder + "/zeroed.xls";
    // cut keeps only the first 2048 bytes; zeroed keeps the first 1024 and zeroes the rest, so its
    // size is unchanged.
    std::ofstream(cut, std::ios::binary) << good.substr(0, 2048);
    std::ofstream(zeroed, std::ios::binary) << good.substr(0, 1024) + std::string(good.size() - 1024, '\0');
    for (const std::string& damaged : {cut, zeroed}) {
        SCOPED_TRACE(damaged);
        EXPECT_EQ(causeOf([&] { office->openWorkbook(damaged, kExcel97Filter); }),
                  OfficeError::Cause::OtherFormat);
        // Per the test's own message, a refused workbook has been closed: the open count is back
        // to the value taken before.
        EXPECT_EQ(office->openDocumentCount(), open) << "the refused workbook was closed";
    }
    Document doc = office->newDocument();
    doc.appendText("not a workbook");
    // A Word 97 document under an .xls name, so the file's name gives no hint that it is not a
    // spreadsheet.
    doc.saveAsWord97(folder + "/word.xls");
    doc.close();
    EXPECT_EQ(causeOf([&] { office->openWorkbook(folder + "/word.xls", kExcel97Filter); }),
              OfficeError::Cause::NotSpreadsheet);
    EXPECT_EQ(office->openDocumentCount(), open);
}

TEST_F(OfficeTest, WordDocumentWithPagesHeaderAndFooter) {
    Document doc = office->newDocument();
    const char* plans[] = {"第一页\r\n型材 6000\r\n", "第二页\r\n", "第三页"};
    for (const char* plan : plans) {
        doc.appendText(plan);
        // A break follows every piece, including the last, which is why the trailing break is
        // removed afterwards so the document has three pages and not four.
        doc.pageBreak();
    }
    doc.removeTrailingPageBreak();
    doc.setHeader({{PagePiece::Text, "【P→C】－型材优化下料单"}}, Alignment::Justified, 11);
    doc.setFooter({{PagePiece::Text, "共 "},
                   {PagePiece::PageCount, ""},
                   {PagePiece::Text, " 页，第 "},
                   {PagePiece::PageNumber, ""},
                   {PagePiece::Text, " 页"}},
                  Alignment::Centre, 11);
    std::string path = folder + "/优化下料单.doc";
    doc.saveAsWord97(path);
    doc.close();
    ASSERT_TRUE(common::fs::isFile(path));
    EXPECT_EQ(readText(common::fs::toOsPath(path).string()).substr(0, 4), kCompoundFile);  // Word 97

    std::string txt = folder + "/out.txt";
    // The filter options ask for UTF-8 with LF line ends, so the \r\n written above reads back as
    // \n in the text checked below.
    office->convertFile(path, txt, "Text (encoded)", "UTF8,LF,,,");
    std::string body = readText(txt);
    EXPECT_NE(body.find(U8(u8"第一页\n型材 6000\n")), std::string::npos) << body;
    EXPECT_NE(body.find(U8(u8"第三页")), std::string::npos) << body;

    std::string pdf = folder + "/out.pdf";
    office->convertFile(path, pdf, "writer_pdf_Export");
    std::string bytes = readText(pdf);
    size_t pages = 0;
    for (size_t at = 0; (at = bytes.find("/Type/Page", at)) != std::string::npos; ++at)
        if (bytes.compare(at, 11, "/Type/Pages") != 0) ++pages;
    EXPECT_EQ(pages, 3u);

    std::string html = folder + "/out.html";
    office->convertFile(path, html, "HTML (StarWriter)");
    std::string page = readText(html);
    // The header (its CJK and Latin runs are written as separate spans).
    size_t header = page.find("<div title=\"header\">");
    ASSERT_NE(header, std::string::npos) << page;
    EXPECT_NE(page.find(U8(u8"】－型材优化下料单"), header), std::string::npos) << page;
    // The literal is split after \x92 because a hex escape would otherwise take in the hex digit C
    // that follows.
    EXPECT_NE(page.find("P\xE2\x86\x92"
                        "C",
                        header),
              std::string::npos);
    EXPECT_NE(page.find(U8(u8"共")), std::string::npos);
    EXPECT_NE(page.find(U8(u8"页，第")), std::string::npos);
    EXPECT_NE(page.find("type=DOCSTAT subtype=PAGE"), std::string::npos) << page;  // page count
    EXPECT_NE(page.find("type=PAGE subtype="), std::string::npos);                 // page number

    EXPECT_THROW(doc.appendText("x"), OfficeError);  // closed
}

TEST_F(OfficeTest, ShowToUserSavesClosesAndOpensTheFileKeepingTheInstance) {
    std::string xls = scratchWorkbook("门窗表.xls");

    std::vector<std::string> opened;
    // The opener only records the path and reports success, so no desktop program is started.
    setDesktopOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    Workbook book = office->openWorkbook(xls);
    book.sheet(1).setValue("A1", "shown");
    book.showToUser();
    EXPECT_TRUE(office->running());          // kept for the next command
    EXPECT_THROW(book.save(), OfficeError);  // closed in our instance
    // Cleared before the test returns, because the opener captures the local vector by reference.
    setDesktopOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    // The opener is given the file's OS path, the same one common::fs::toOsPath gives.
    EXPECT_EQ(opened[0], common::fs::toOsPath(xls).string());

    // The value set just before showToUser is in the file, so the workbook was saved before being
    // closed.
    EXPECT_EQ(csv(xls, 1).substr(0, 6), "shown\n");

    // No desktop application: the caller hears of it.
    setDesktopOpener([](const std::string&) { return false; });
    Workbook again = office->openWorkbook(xls);
    EXPECT_THROW(again.showToUser(), OfficeError);
    // Cleared here as well, so later tests never see this test's opener.
    setDesktopOpener(nullptr);
}

TEST_F(OfficeTest, DocumentShowToUserClosesItAndOpensTheSavedFile) {
    std::vector<std::string> opened;
    setDesktopOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    Document unsaved = office->newDocument();
    // A document never saved has no file to open; the next line shows it is closed anyway.
    EXPECT_THROW(unsaved.showToUser(), OfficeError);  // nothing to open
    EXPECT_THROW(unsaved.appendText("x"), OfficeError) << "closed all the same";

    Document doc = office->newDocument();
    doc.appendText("第一页");
    std::string path = folder + "/优化下料单.doc";
    doc.saveAsWord97(path);
    doc.showToUser();
    EXPECT_TRUE(office->running()) << "the process's office stays for the next command";
    EXPECT_THROW(doc.appendText("x"), OfficeError);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], common::fs::toOsPath(path).string());

    setDesktopOpener([](const std::string&) { return false; });
    Document again = office->newDocument();
    again.saveAsWord97(path);
    // The file exists, so only the opener reporting false makes this throw.
    EXPECT_THROW(again.showToUser(), OfficeError);
    setDesktopOpener(nullptr);
}

}  // namespace
