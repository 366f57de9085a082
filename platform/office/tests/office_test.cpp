// Drives the office layer on scratch workbooks and documents and checks the saved files by
// converting them back to CSV, HTML, text or PDF.
#include "platform/office/office.h"

#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "common/fs.h"
#include "platform/testing/own_tmp.h"

using namespace platform::office;

namespace {

Office* office = nullptr;

// UTF-8 bytes of a literal (what the office writes into CSV, text and HTML).
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class OfficeEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        office = new Office;
        office->start();
        std::printf("office cold start: %.3f s\n", office->startSeconds());
    }
    void TearDown() override {
        delete office;
        office = nullptr;
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

// The first bytes of an Excel 97 or Word 97 file (a compound document).
const std::string kCompoundFile = "\xD0\xCF\x11\xE0";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch folder per test, removed afterwards.
class OfficeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(office, nullptr);
        char dir[] = "/tmp/lumvex-office-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A workbook of two rows on sheet "S1": A1 "title", row 2 the model row (height 30 pt),
    // row 3 "total"; converted from flat ODF to Excel 97 by the office itself.
    std::string scratchWorkbook(const std::string& name = "scratch.xls") {
        std::string fods = folder + "/scratch.fods";
        std::ofstream(fods) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="30pt" style:use-optimal-row-height="false"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="S1">
 <table:table-row><table:table-cell office:value-type="string"><text:p>title</text:p></table:table-cell></table:table-row>
 <table:table-row table:style-name="ro1"><table:table-cell office:value-type="string"><text:p>model</text:p></table:table-cell></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>total</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)";
        std::string xls = folder + "/" + name;
        office->convertFile(fods, xls, "MS Excel 97");
        return xls;
    }

    // The sheet at a 1-based position as CSV (comma, double quotes, UTF-8, formulas as values).
    std::string csv(const std::string& xls, int position) {
        // With a sheet number the office appends "-" + the sheet's name to the file name.
        std::string csvFolder = folder + "/csv";
        std::filesystem::remove_all(csvFolder);
        std::filesystem::create_directory(csvFolder);
        office->convertFile(xls, csvFolder + "/out.csv", "Text - txt - csv (StarCalc)",
                            "44,34,76,1,,0,false,true,false,false,false," + std::to_string(position));
        std::string text;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(csvFolder)) {
            text = readText(entry.path().string());
            ++files;
        }
        EXPECT_EQ(files, 1);
        return text;
    }

    std::string folder;
};

// The office that shows the user the reports speaks Chinese: its zh-CN language pack
// (libreoffice-l10n-zh-cn, installed by scripts/install-deps) is there, with the messages of the
// spreadsheet, the word processor and the shared dialogs.
TEST(OfficeInstall, TheChineseLanguagePackIsInstalled) {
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
    for (const Case& c : cases) EXPECT_EQ(isPlainNumber(c.text), c.number) << c.text;
    double v = 0;
    ASSERT_TRUE(isPlainNumber("-3.5", &v));
    EXPECT_EQ(v, -3.5);

    EXPECT_TRUE(isValidSheetName("C1"));
    EXPECT_TRUE(isValidSheetName("平开窗C1-1"));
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
    EXPECT_EQ(text,
              "title,12,14.5\n"
              "model,2.5,1\n"
              "total,0012,0\n"
              ",=SUM(B1:B2),0\n" +
                  std::string(U8(u8",推拉窗系列,\n")) + std::string(U8(u8",1500×1200,\n")));
}

TEST_F(OfficeTest, BlockWriteKeepsTheNumberAndLiteralTextRule) {
    std::string xls = scratchWorkbook();
    EXPECT_EQ(office->openDocumentCount(), 0);
    Workbook book = office->openWorkbook(xls);
    EXPECT_EQ(office->openDocumentCount(), 1);
    Worksheet sheet = book.sheet(1);
    sheet.setValues(
        "B1", {{"12", "0012", "=SUM(B1:B2)"}, {"260.9", "2024-05-07", "推拉窗系列"}, {"", "-3.5", "50%"}});
    sheet.setFormula("E1", "=SUM(B1:C3)");  // only the plain numbers count
    sheet.setValues("B5", {});              // nothing to write
    float h = sheet.rowHeight("A4");
    sheet.setRowHeight("A1:A3", 21.5f);  // the rows of a block together
    for (const char* row : {"A1", "A2", "A3"}) EXPECT_NEAR(sheet.rowHeight(row), 21.5f, 0.1f) << row;
    EXPECT_NEAR(sheet.rowHeight("A4"), h, 0.1f);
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
        sheet.insertCells("A" + row + ":C" + row);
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

    Workbook again = office->openWorkbook(xls);
    EXPECT_NEAR(again.sheet(1).rowHeight("A3"), 30.0f, 0.1f);
    EXPECT_NEAR(again.sheet(1).rowHeight("A6"), 18.5f, 0.1f);
    again.close();
}

TEST_F(OfficeTest, CopyRenameAndDeleteSheets) {
    std::string xls = scratchWorkbook();
    Workbook book = office->openWorkbook(xls);
    book.sheet(1).setValue("B1", "model");
    for (int i = 0; i < 3; ++i) book.copyFirstSheetToEnd();
    ASSERT_EQ(book.sheetCount(), 4);

    // Names as the drawing table gives them: a repeated code gets -1, -2.
    const char* codes[] = {"C1", "C1", "C1"};
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        Worksheet s = book.sheet(i + 2);
        s.setValue("A1", codes[i]);
        std::string name = codes[i];
        for (int k = 1; !s.rename(name); ++k) name = std::string(codes[i]) + "-" + std::to_string(k);
        names.push_back(s.name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C1", "C1-1", "C1-2"}));

    Worksheet last = book.sheet(4);
    for (const std::string& refused :
         {std::string("a/b"), std::string(32, 'x'), std::string("C1"), std::string("a[1]")}) {
        EXPECT_FALSE(last.rename(refused)) << refused;
        EXPECT_EQ(last.name(), "C1-2");
    }
    EXPECT_TRUE(last.rename("门窗C1"));
    EXPECT_EQ(last.name(), "门窗C1");

    book.setDisplayAlerts(false);
    book.deleteSheet(1);
    book.setDisplayAlerts(true);
    EXPECT_EQ(book.sheetCount(), 3);
    EXPECT_THROW(book.sheet(4), OfficeError);
    EXPECT_THROW(book.sheet(0), OfficeError);
    book.save();
    book.close();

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
    EXPECT_THROW(sheet.insertPicture(folder + "/missing.bmp", 0, 0, 10, 10), OfficeError);
    book.save();
    book.close();

    std::string html = folder + "/out.html";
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
    std::filesystem::remove_all(sub);
    EXPECT_THROW(book.save(), OfficeError);
    EXPECT_THROW(book.sheet(1).setValue("not an address", "x"), OfficeError);
    book.close();
    EXPECT_THROW(book.save(), OfficeError);  // closed

    EXPECT_THROW(office->openWorkbook(folder + "/missing.xls"), OfficeError);
    std::ofstream(folder + "/empty.odt");
    EXPECT_THROW(office->openWorkbook(folder + "/empty.odt"), OfficeError);
    EXPECT_TRUE(office->running());
}

// The cause of an OfficeError thrown by `call`, or nullopt when none was thrown; its message holds
// none of the office's own (English) text.
template <typename F>
std::optional<OfficeError::Cause> causeOf(F&& call) {
    try {
        call();
    } catch (const OfficeError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find("URP"), std::string::npos) << what;
        EXPECT_EQ(what.find("Exception"), std::string::npos) << what;
        return e.cause();
    }
    return std::nullopt;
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
    std::ofstream(cut, std::ios::binary) << good.substr(0, 2048);
    std::ofstream(zeroed, std::ios::binary) << good.substr(0, 1024) + std::string(good.size() - 1024, '\0');
    for (const std::string& damaged : {cut, zeroed}) {
        SCOPED_TRACE(damaged);
        EXPECT_EQ(causeOf([&] { office->openWorkbook(damaged, kExcel97Filter); }),
                  OfficeError::Cause::OtherFormat);
        EXPECT_EQ(office->openDocumentCount(), open) << "the refused workbook was closed";
    }
    Document doc = office->newDocument();
    doc.appendText("not a workbook");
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

// Whether a soffice of this test program (by its pipe name) is still running.
bool ownOfficeRunning() {
    std::string mark = "lumvex_office_" + std::to_string(getpid()) + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string cmd = readText(entry.path().string() + "/cmdline");
        if (cmd.find(mark) != std::string::npos) return true;
    }
    return false;
}

TEST_F(OfficeTest, ShowToUserSavesClosesAndOpensTheFileKeepingTheInstance) {
    std::string xls = scratchWorkbook("门窗表.xls");

    std::vector<std::string> opened;
    setDesktopOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    Workbook book = office->openWorkbook(xls);
    book.sheet(1).setValue("A1", "shown");
    book.showToUser();
    EXPECT_TRUE(office->running());          // kept for the next command
    EXPECT_THROW(book.save(), OfficeError);  // closed in our instance
    setDesktopOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], common::fs::toOsPath(xls).string());

    EXPECT_EQ(csv(xls, 1).substr(0, 6), "shown\n");

    // No desktop application: the caller hears of it.
    setDesktopOpener([](const std::string&) { return false; });
    Workbook again = office->openWorkbook(xls);
    EXPECT_THROW(again.showToUser(), OfficeError);
    setDesktopOpener(nullptr);
}

TEST_F(OfficeTest, DocumentShowToUserClosesItAndOpensTheSavedFile) {
    std::vector<std::string> opened;
    setDesktopOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    Document unsaved = office->newDocument();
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
    EXPECT_THROW(again.showToUser(), OfficeError);
    setDesktopOpener(nullptr);
}

// The ids of this program's soffice processes started by `own` (marked by its pipe name).
std::vector<pid_t> ownOfficeProcesses() {
    std::vector<pid_t> found;
    std::string mark = "lumvex_office_" + std::to_string(getpid()) + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string cmd = readText(entry.path().string() + "/cmdline");
        if (cmd.find(mark) != std::string::npos) found.push_back(std::stoi(entry.path().filename()));
    }
    return found;
}

TEST_F(OfficeTest, ALostOfficeIsAnErrorNotACrash) {
    std::string xls = scratchWorkbook();
    office->quit();  // only the instance below runs now
    {
        Office own;
        own.start();
        Workbook book = own.openWorkbook(xls);
        Worksheet sheet = book.sheet(1);
        for (pid_t pid : ownOfficeProcesses()) kill(pid, SIGKILL);
        for (int i = 0; i < 3000 && !ownOfficeProcesses().empty(); ++i) usleep(20000);
        // Said as the office lost, in our words: never the bridge's own text.
        EXPECT_EQ(causeOf([&] { sheet.setValue("A1", "x"); }), OfficeError::Cause::OfficeLost);
        EXPECT_EQ(causeOf([&] { book.save(); }), OfficeError::Cause::OfficeLost);
        EXPECT_EQ(causeOf([&] { book.close(); }), OfficeError::Cause::OfficeLost);
        EXPECT_FALSE(own.running());
    }
    office->start();
}

TEST_F(OfficeTest, EnsureRunningKeepsALiveInstanceAndReplacesALostOne) {
    std::string xls = scratchWorkbook();
    office->quit();  // only the instance below runs now
    {
        Office own;
        own.ensureRunning();
        std::vector<pid_t> first = ownOfficeProcesses();
        ASSERT_FALSE(first.empty());
        own.ensureRunning();  // running: nothing new
        EXPECT_EQ(ownOfficeProcesses(), first);
        for (pid_t pid : first) kill(pid, SIGKILL);
        for (int i = 0; i < 3000 && !ownOfficeProcesses().empty(); ++i) usleep(20000);
        own.ensureRunning();  // lost: started anew
        EXPECT_TRUE(own.running());
        Workbook book = own.openWorkbook(xls);
        book.sheet(1).setValue("A1", "again");
        book.save();
        book.close();
    }
    office->start();
    EXPECT_EQ(csv(xls, 1).substr(0, 6), "again\n");
}

// The processes (not yet reaped zombies excluded) of a process group.
std::vector<pid_t> liveMembersOf(pid_t group) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string stat = readText(entry.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        long parent = 0, pgrp = 0;
        fields >> state >> parent >> pgrp;
        if (pgrp == group && state != 'Z') found.push_back(std::stoi(entry.path().filename()));
    }
    return found;
}

// Starts the probe program (with an argument or none) and reads its first line; its process id.
// `inChild` runs in the forked child first, its standard output already the pipe read here.
pid_t startProbe(const char* argument, std::string& line, const std::function<void()>& inChild = nullptr) {
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t probe = fork();
    if (probe == 0) {
        dup2(out[1], 1);
        close(out[0]);
        if (inChild) inChild();
        execl(OFFICE_PROBE_PATH, OFFICE_PROBE_PATH, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char c;
    while (probe > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    return probe;
}

// The probe's office as its first line gives it: its process group, profile folder and pipe names.
struct ProbeOffice {
    pid_t group = 0;
    std::string profile, acceptName, ownName;
};
ProbeOffice probeOffice(const std::string& line) {
    ProbeOffice office;
    std::istringstream fields(line);
    fields >> office.group >> office.profile >> office.acceptName >> office.ownName;
    return office;
}

bool socketExists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// The socket file the office makes in `folder` for a pipe: its user's id goes into the name only
// when the user has a passwd entry.
std::string pipeSocket(const std::string& folder, const std::string& pipeName) {
    const std::string user = getpwuid(geteuid()) != nullptr ? std::to_string(geteuid()) + "_" : "";
    return folder + "/OSL_PIPE_" + user + pipeName;
}

// Waits until the file exists, while the probe lives and its office group has a live member; true
// when it does. Bounded by the office's progress, not by the clock: a cold start on a loaded machine
// is slow but alive.
bool waitWhileStarting(const std::string& path, pid_t probe, pid_t group) {
    for (int i = 0; i < 15000; ++i) {
        if (socketExists(path)) return true;
        if (waitpid(probe, nullptr, WNOHANG) != 0 || liveMembersOf(group).empty()) return false;
        usleep(20000);
    }
    return socketExists(path);
}

TEST(OfficeLifetime, TheOfficeDiesWithAKilledProgramAndLeavesNothingInTmp) {
    // A program that starts an office and is then killed outright (no exit handlers run), once
    // the office accepts connections on its pipe.
    std::string line;
    pid_t probe = startProbe(nullptr, line);
    ASSERT_GT(probe, 0);
    const ProbeOffice office = probeOffice(line);
    const pid_t group = office.group;
    const std::string &profile = office.profile, &acceptName = office.acceptName, &ownName = office.ownName;
    ASSERT_FALSE(ownName.empty()) << line;
    EXPECT_EQ(acceptName.rfind("lumvex_office_" + std::to_string(probe) + "_", 0), 0u);
    EXPECT_EQ(ownName.rfind("SingleOfficeIPC_", 0), 0u);
    const std::string acceptPipe = pipeSocket("/tmp", acceptName), ownPipe = pipeSocket("/tmp", ownName);
    EXPECT_TRUE(std::filesystem::is_directory(profile));
    EXPECT_FALSE(liveMembersOf(group).empty());
    ASSERT_TRUE(waitWhileStarting(acceptPipe, probe, group)) << "the office never made its pipe";
    kill(probe, SIGKILL);
    waitpid(probe, nullptr, 0);
    for (int i = 0; i < 3000 && !liveMembersOf(group).empty(); ++i) usleep(20000);
    EXPECT_TRUE(liveMembersOf(group).empty());
    for (int i = 0; i < 3000 && std::filesystem::exists(profile); ++i) usleep(20000);
    EXPECT_FALSE(std::filesystem::exists(profile));  // its profile folder removed too
    // The watcher removes the pipes' sockets before the profile.
    EXPECT_FALSE(socketExists(acceptPipe));
    EXPECT_FALSE(socketExists(ownPipe));
}

// A user with no passwd entry (a container run with an arbitrary uid): the office then names its
// pipes' sockets without the uid, and a killed program still leaves none of them, nor anything else,
// in /tmp. Run as such a user, in a /tmp of its own (a scratch folder mounted there, listed after the
// kill) when the system lets the test mount one, else in the shared /tmp, checked by name.
TEST(OfficeLifetime, AKilledProgramOfAUserWithoutPasswdEntryLeavesNothingInTmp) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the probe as a user with no passwd entry";
    uid_t stranger = 54321;
    while (getpwuid(stranger) != nullptr || getgrgid(stranger) != nullptr) ++stranger;
    char dir[] = "/tmp/lumvex-office-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string scratch = dir;
    chmod(dir, 01777);
    // The probe and the libraries it loads stay reachable when the build lies under /tmp.
    const platform::testing::OwnTmp ownTmp(scratch, platform::testing::buildFolders({OFFICE_PROBE_PATH}));
    std::string line;
    const pid_t probe = startProbe(nullptr, line, [&] {
        const bool own = ownTmp.enter();
        if (setgroups(0, nullptr) != 0 || setgid(stranger) != 0 || setuid(stranger) != 0) _exit(126);
        const char* where = own ? "own " : "shared ";
        if (write(1, where, std::strlen(where)) < 0) _exit(125);
    });
    ASSERT_GT(probe, 0);
    std::istringstream fields(line);
    std::string where, profile, acceptName, ownName;
    pid_t group = 0;
    fields >> where >> group >> profile >> acceptName >> ownName;
    ASSERT_FALSE(ownName.empty()) << "the probe did not start an office as uid " << stranger << ": " << line;
    // Where the office's /tmp is seen from here.
    const std::string tmp = where == "own" ? scratch : "/tmp";
    if (where == "own") profile = scratch + "/" + std::filesystem::path(profile).filename().string();
    const std::string acceptPipe = tmp + "/OSL_PIPE_" + acceptName, ownPipe = tmp + "/OSL_PIPE_" + ownName;
    std::printf("the office as uid %d in %s /tmp\n", static_cast<int>(stranger), where.c_str());
    ASSERT_TRUE(waitWhileStarting(acceptPipe, probe, group)) << "the office never made " << acceptPipe;
    EXPECT_TRUE(socketExists(ownPipe));
    EXPECT_TRUE(std::filesystem::is_directory(profile));
    kill(probe, SIGKILL);
    waitpid(probe, nullptr, 0);
    for (int i = 0; i < 3000 && !liveMembersOf(group).empty(); ++i) usleep(20000);
    EXPECT_TRUE(liveMembersOf(group).empty());
    for (int i = 0; i < 3000 && std::filesystem::exists(profile); ++i) usleep(20000);
    EXPECT_FALSE(std::filesystem::exists(profile));
    EXPECT_FALSE(socketExists(acceptPipe));
    EXPECT_FALSE(socketExists(ownPipe));
    if (where == "own") {
        for (const std::string& name : ownTmp.leftBehind()) ADD_FAILURE() << "left in /tmp: " << name;
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
}

// The tickets of the starts of this user's programs, but for those of `except`.
std::vector<std::string> otherTickets(const std::vector<pid_t>& except) {
    std::vector<std::string> found;
    std::error_code ec;
    const std::string folder = "/tmp/lumvex-office-start-" + std::to_string(getuid());
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        bool excepted = false;
        for (pid_t pid : except)
            excepted = excepted || (name.size() > 21 && name.substr(21) == std::to_string(pid));
        if (!excepted) found.push_back(name);
    }
    return found;
}

// Offices of one user start in the order they came, and a turn never fails a start: a start waits
// a few seconds for a live program before it (saying so), not for a stopped one, and a killed
// program's ticket is removed by the next start.
TEST(OfficeLifetime, TheStartTurnOrdersStartsAndNeverFailsOne) {
    std::string line;
    pid_t holder = startProbe("turn", line);
    ASSERT_GT(holder, 0);
    ASSERT_EQ(line, "held");
    const std::string folder = "/tmp/lumvex-office-start-" + std::to_string(getuid());
    const auto holderTicket = [&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().filename().string().substr(21) == std::to_string(holder)) return true;
        return false;
    };
    EXPECT_TRUE(holderTicket());
    {
        SCOPED_TRACE("a live program holds the turn");
        OfficeStartTurn turn;
        int waits = 0;
        std::vector<std::string> notes;
        turn.take([&] { ++waits; }, [&](const std::string& note) { notes.push_back(note); });
        // It waited, said so and let the windows answer, then went ahead all the same.
        EXPECT_EQ(notes, (std::vector<std::string>{OfficeStartTurn::kWaitingNote, ""}));
        EXPECT_GT(waits, 0) << "the windows were not let to answer while waiting";
    }
    {
        SCOPED_TRACE("the program holding the turn is stopped");
        kill(holder, SIGSTOP);
        waitpid(holder, nullptr, WUNTRACED);  // once it is stopped
        const bool alone = otherTickets({holder}).empty();
        OfficeStartTurn turn;
        std::vector<std::string> notes;
        turn.take(nullptr, [&](const std::string& note) { notes.push_back(note); });
        // Nothing to wait for (unless another program of this user started an office meanwhile).
        if (alone) {
            EXPECT_TRUE(notes.empty());
        }
        kill(holder, SIGCONT);
    }
    {
        SCOPED_TRACE("the program holding the turn was killed");
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        OfficeStartTurn turn;
        turn.take(nullptr);
        EXPECT_FALSE(holderTicket()) << "a killed program's ticket stays";
        turn.release();
        EXPECT_FALSE(holderTicket());
    }
}

// A start is judged by the office's progress: it goes on as long as the office lives, is not
// stopped and its processor time grows, however long that takes; it is given up when the office
// died, or made no progress for a while, and says which.
TEST(OfficeStart, ItIsJudgedByTheOfficesProgressNotByAClock) {
    using Verdict = StartProgress::Verdict;
    const double stall = StartProgress::kStallSeconds;
    struct Look {
        double at;
        bool alive, stopped;
        long long ticks;
        Verdict verdict;
    };
    struct Case {
        const char* what;
        std::vector<Look> looks;
    } cases[] = {
        {"a slow start working for ten minutes (past the former limit of two)",
         {{0, true, false, 0, Verdict::Working},
          {100, true, false, 5, Verdict::Working},
          {200, true, false, 6, Verdict::Working},
          {400, true, false, 30, Verdict::Working},
          {600, true, false, 31, Verdict::Working}}},
        {"one busy look is enough progress",
         {{0, true, false, 3, Verdict::Working},
          {stall - 1, true, false, 3, Verdict::Working},
          {stall + 1, true, false, 4, Verdict::Working},
          {2 * stall, true, false, 4, Verdict::Working}}},
        {"no progress for a while",
         {{0, true, false, 7, Verdict::Working},
          {stall / 2, true, false, 7, Verdict::Working},
          {stall, true, false, 7, Verdict::Stalled}}},
        {"stopped",
         {{0, true, false, 7, Verdict::Working},
          {1, true, true, 8, Verdict::Working},
          {stall + 1, true, true, 8, Verdict::Stopped}}},
        {"a process of the group ended: its time is gone, not progress",
         {{0, true, false, 50, Verdict::Working},
          {stall / 2, true, false, 20, Verdict::Working},
          {stall + 1, true, false, 20, Verdict::Stalled}}},
        {"died", {{0, true, false, 0, Verdict::Working}, {1, false, false, 0, Verdict::Died}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartProgress progress;
        for (const Look& look : c.looks) {
            SCOPED_TRACE(look.at);
            EXPECT_EQ(progress.look(look.at, look.alive, {look.stopped, look.ticks}), look.verdict);
        }
    }
    // Held back on purpose (a test's gate), the time does not count.
    StartProgress held;
    EXPECT_EQ(held.look(0, true, {false, 1}), Verdict::Working);
    held.heldBack(2 * stall);
    EXPECT_EQ(held.look(2 * stall + 1, true, {false, 1}), Verdict::Working);
    // Said in plain words: a died office as such; a stopped or a stalled one as one that stopped
    // responding and was ended, and that the command run again starts it anew.
    EXPECT_EQ(StartProgress::failureText(Verdict::Died), "办公软件启动失败：办公软件在启动过程中退出了");
    EXPECT_EQ(StartProgress::failureText(Verdict::Died, false), "办公软件意外退出");
    for (const Verdict verdict : {Verdict::Stopped, Verdict::Stalled}) {
        EXPECT_EQ(StartProgress::failureText(verdict, false),
                  "办公软件停止了响应，已被结束；再次执行这个命令会重新启动办公软件");
        EXPECT_EQ(StartProgress::failureText(verdict),
                  "办公软件启动失败：" + StartProgress::failureText(verdict, false));
    }
}

TEST(OfficeLifetime, QuitLeavesNoOfficeProcessBehind) {
    {
        Office own;
        own.start();
        Document doc = own.newDocument();
        doc.appendText("x");
        EXPECT_TRUE(ownOfficeRunning());
    }  // ended by the destructor with a document still open
    // The shared instance still runs; once it quits, nothing of ours is left.
    office->quit();
    EXPECT_FALSE(ownOfficeRunning());
    EXPECT_FALSE(office->running());
    // Nor a socket of their pipes (with the uid in its name or, for a user with no passwd entry,
    // without).
    const std::string pipes = "_lumvex_office_" + std::to_string(getpid()) + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.rfind("OSL_PIPE_", 0) == 0 && name.find(pipes) != std::string::npos)
            << entry.path();
    }
    office->quit();  // a second quit does nothing
    office->start();
    EXPECT_TRUE(office->running());
}

}  // namespace

// A program killed at each step of its office's end (stopped there by a seam of the office layer,
// then killed outright): no office is left running, and its profile folder and sockets go too.
TEST(OfficeLifetime, AProgramKilledAtEachStepOfItsOfficesEndLeavesNoOffice) {
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        std::string line;
        const pid_t probe = startProbe(
            "end", line, [step] { setenv("LUMVEX_OFFICE_END_STOP", std::to_string(step).c_str(), 1); });
        ASSERT_GT(probe, 0);
        const ProbeOffice office = probeOffice(line);
        const pid_t group = office.group;
        const std::string &profile = office.profile, &acceptName = office.acceptName,
                          &ownName = office.ownName;
        ASSERT_FALSE(ownName.empty()) << line;
        // Stopped at the step (the office's start and the way to it may be slow on a busy machine).
        bool stopped = false;
        for (int i = 0; i < 15000 && !stopped; ++i) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(probe), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == probe)
                stopped = info.si_code == CLD_STOPPED;
            if (info.si_pid == probe && !stopped) break;  // it ended without stopping
            if (!stopped) usleep(20000);
        }
        ASSERT_TRUE(stopped) << "the program never reached the step";
        kill(probe, SIGKILL);
        waitpid(probe, nullptr, 0);
        for (int i = 0; i < 3000 && !liveMembersOf(group).empty(); ++i) usleep(20000);
        EXPECT_TRUE(liveMembersOf(group).empty()) << "the office outlived its program";
        for (int i = 0; i < 3000 && std::filesystem::exists(profile); ++i) usleep(20000);
        EXPECT_FALSE(std::filesystem::exists(profile));
        EXPECT_FALSE(socketExists(pipeSocket("/tmp", acceptName)));
        EXPECT_FALSE(socketExists(pipeSocket("/tmp", ownName)));
    }
}
