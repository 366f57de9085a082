// Fills copies of the built report templates as the reports do: rows inserted at the model row,
// totals, merged blocks, the drawing sheet copied, named and given a picture; checked through CSV.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/texts.h"
#include "platform/office/office.h"
#include "platform/testing/pdf_pages.h"

using namespace platform::office;

namespace {

Office* office = nullptr;

class OfficeEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        office = new Office;
        office->start();
    }
    void TearDown() override {
        delete office;
        office = nullptr;
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/lumvex-templates-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string copyOf(const std::string& name) {
        std::string to = folder + "/" + name;
        std::filesystem::copy_file(std::string(getenv("LUMVEX_RUN_DIR")) + "/MCData/" + name, to);
        return to;
    }

    // The rows of sheet 1 as lists of cells (CSV without quotes in these fixtures).
    std::vector<std::vector<std::string>> rows(const std::string& xls) {
        std::string csvFolder = folder + "/csv";
        std::filesystem::remove_all(csvFolder);
        std::filesystem::create_directory(csvFolder);
        office->convertFile(xls, csvFolder + "/out.csv", "Text - txt - csv (StarCalc)",
                            "44,0,76,1,,0,false,true,false,false,false,1");
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(csvFolder))
            text = readBytes(entry.path().string());
        std::vector<std::vector<std::string>> out;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::istringstream parts(line);
            std::string cell;
            while (std::getline(parts, cell, ',')) cells.push_back(cell);
            if (!line.empty() && line.back() == ',') cells.push_back("");
            out.push_back(cells);
        }
        return out;
    }

    // Inserts n item rows at the model row as the production workbooks do.
    void insertItems(Worksheet& sheet, int modelRow, int n, const std::string& lastColumn) {
        float h = sheet.rowHeight("A" + std::to_string(modelRow));
        for (int i = 1; i <= n; ++i) {
            std::string r = std::to_string(modelRow + i - 1);
            sheet.insertCells("A" + r + ":" + lastColumn + r);
            sheet.setRowHeight("A" + r, h);
            sheet.setValue("A" + r, std::to_string(i));
        }
    }

    std::string folder;
};

TEST_F(TemplateTest, DoorWindowTableTakesRowsAndTotals) {
    std::string xls = copyOf("MCB.xls");
    Workbook book = office->openWorkbook(xls);
    Worksheet sheet = book.sheet(1);
    sheet.setValue("F8", "2024年5月7日");
    sheet.setValue("A1", "P-C门窗表(NO.24.5.7)");
    insertItems(sheet, 3, 2, "G");
    sheet.setValue("E3", "2");
    sheet.setValue("F3", "3.6");
    sheet.setValue("E4", "1");
    sheet.setValue("F4", "1.5");
    sheet.setFormula("E6", "=SUM(E3:E5)");
    sheet.setFormula("F6", "=SUM(F3:F5)");
    book.save();
    book.close();
    auto r = rows(xls);
    ASSERT_GE(r.size(), 10u);
    EXPECT_EQ(r[0][0], U8(u8"P-C门窗表(NO.24.5.7)"));
    EXPECT_EQ(r[1][1], U8(u8"门窗编号"));
    EXPECT_EQ(r[2][0], "1");
    EXPECT_EQ(r[3][0], "2");
    EXPECT_EQ(r[5][0], U8(u8"合计"));
    EXPECT_EQ(r[5][4], "3");
    EXPECT_EQ(r[5][5], "5.1");
    EXPECT_EQ(r[9][5], U8(u8"2024年5月7日"));  // F8 moved down with the inserted rows
}

TEST_F(TemplateTest, RequisitionAndGlassTemplatesTakeRowsAndMerges) {
    for (const char* name : {"PJLL.xls", "BLLL.xls"}) {
        std::string xls = copyOf(name);
        Workbook book = office->openWorkbook(xls);
        Worksheet sheet = book.sheet(1);
        insertItems(sheet, 3, 3, "H");
        sheet.setValue("B3", "C1");
        sheet.setValue("B4", "C1");
        sheet.mergeCells("B3:B4");
        book.save();
        book.close();
        auto r = rows(xls);
        ASSERT_GE(r.size(), 6u) << name;
        EXPECT_EQ(r[4][0], "3") << name;
        EXPECT_EQ(r[5][0], "") << name;  // the model row, now row n + 3
    }
    std::string xls = copyOf("XCLL.xls");
    Workbook book = office->openWorkbook(xls);
    Worksheet sheet = book.sheet(1);
    sheet.setValue("F7", "2024年5月7日");
    sheet.setValue("A2", "工程名称：P-C");
    insertItems(sheet, 4, 2, "F");
    sheet.setValue("D4", "6");
    book.save();
    book.close();
    auto r = rows(xls);
    ASSERT_GE(r.size(), 9u);
    EXPECT_EQ(r[1][0], U8(u8"工程名称：P-C"));
    EXPECT_EQ(r[3][3], "6");
    EXPECT_EQ(r[8][5], U8(u8"2024年5月7日"));
}

TEST_F(TemplateTest, DrawingSheetCopiesAndKeepsItsCells) {
    std::string xls = copyOf("BZTK.xls");
    Workbook book = office->openWorkbook(xls);
    auto r0 = rows(xls);
    ASSERT_GE(r0.size(), 32u);
    EXPECT_EQ(r0[17][0].substr(0, 4), U8(u8"1、"));
    EXPECT_EQ(r0[20][0].substr(0, 4), U8(u8"4、"));
    EXPECT_EQ(r0[1][13], U8(u8"型材名称"));
    book.copyFirstSheetToEnd();
    Worksheet sheet = book.sheet(2);
    sheet.activate();
    sheet.setValue("N3", "frame");
    sheet.setValue("H5", "1200");
    sheet.setValue("B24", "handle");
    sheet.setValue("H24", "hinge");
    sheet.setValue("G2", "C7");
    sheet.setValue("I2", "2");
    sheet.setValue("C32", "P");
    sheet.setValue("G19", "1500");
    sheet.setValue("I19", "1200");
    sheet.setValue("J2", "white");
    sheet.setValue("F1", "HD50");
    EXPECT_TRUE(sheet.rename("C7"));
    book.setDisplayAlerts(false);
    book.deleteSheet(1);
    book.save();
    book.close();
    auto r = rows(xls);
    ASSERT_GE(r.size(), 32u);
    EXPECT_EQ(r[0][5], "HD50");
    EXPECT_EQ(r[1][6], "C7");
    EXPECT_EQ(r[1][8], "2");
    EXPECT_EQ(r[1][9], "white");
    EXPECT_EQ(r[2][13], "frame");
    EXPECT_EQ(r[4][7], "1200");
    EXPECT_EQ(r[18][6], "1500");
    EXPECT_EQ(r[23][1], "handle");
    EXPECT_EQ(r[23][7], "hinge");
    EXPECT_EQ(r[31][2], "P");
}

// Long names on a drawing sheet, printed: each stays whole inside its own cell (the cell shrinks its
// text), checked on the PDF's word boxes against the cells' columns.
TEST_F(TemplateTest, DrawingSheetFitsLongNamesIntoTheirCells) {
    std::string xls = copyOf("BZTK.xls");
    Workbook book = office->openWorkbook(xls);
    book.copyFirstSheetToEnd();
    Worksheet sheet = book.sheet(2);
    sheet.activate();
    // Cell, text, the column's centre (a header word and a column offset from it) and width in pt.
    struct Long {
        const char* cell;
        const char* text;       // GBK, as the reports write it
        const char8_t* header;  // a header word standing in the column (the n-th from the left)
        int occurrence;
        double offset;  // columns of 46 pt from the header's column
        double width;
    };
    const Long texts[] = {
        {"F1", "断桥隔热平开窗系列六十五型", u8"名称", 1, 4, 46},
        {"J2", "白色铝合金表面粉末喷涂", u8"表面处理", 1, 0, 50},
        {"K5", "钢化中空玻璃5+12A+5Low-E", u8"玻璃名称", 1, 0, 60},
        {"K6", "夹胶安全玻璃6+1.14PVB+6", u8"玻璃名称", 1, 0, 60},
        {"B24", "不锈钢合页(加厚型)", u8"名称", 1, 0, 46},
        {"C24", "304不锈钢4寸×3寸×3mm", u8"规格", 1, 0, 46},
        {"B31", "内平开窗执手(铝合金)", u8"名称", 1, 0, 46},
        {"C31", "HZ-260.9/左右通用型", u8"规格", 1, 0, 46},
        {"H24", "多点传动锁座(加长型)", u8"名称", 2, 0, 50},
        {"I24", "ST4.8×38十字沉头自攻钉", u8"规格", 2, 0, 50},
    };
    for (const Long& t : texts) sheet.setValue(t.cell, t.text);
    book.setDisplayAlerts(false);
    book.deleteSheet(1);  // the model, as the report deletes it: one sheet is printed
    book.save();
    book.close();
    const std::string pdf = folder + "/sheet.pdf";
    office->convertFile(xls, pdf, "calc_pdf_Export");
    const std::vector<platform::testing::PdfWord> words = platform::testing::pdfWords(pdf);
    ASSERT_FALSE(words.empty()) << "pdftotext (poppler-utils) read nothing";
    // The n-th word of the text from the left on a page (the sheet is printed on more than one).
    auto find = [&](const std::string& text, int occurrence, int page) -> const platform::testing::PdfWord* {
        std::vector<const platform::testing::PdfWord*> found;
        for (const auto& w : words)
            if (w.text == text && w.page == page) found.push_back(&w);
        std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->xMin < b->xMin; });
        return static_cast<size_t>(occurrence) <= found.size() ? found[static_cast<size_t>(occurrence) - 1]
                                                               : nullptr;
    };
    // The print is at its natural size: two neighbouring header cells of 46 pt stand 46 pt apart.
    const auto* name = find(U8(u8"名称"), 1, 1);
    const auto* standard = find(U8(u8"规格"), 1, 1);
    ASSERT_TRUE(name && standard);
    const double scale = ((standard->xMin + standard->xMax) - (name->xMin + name->xMax)) / 2 / 46;
    ASSERT_NEAR(scale, 1.0, 0.05);
    for (const Long& t : texts) {
        SCOPED_TRACE(t.cell);
        const std::string text = common::gbkToUtf8(t.text).value_or("");
        const platform::testing::PdfWord* word = nullptr;
        for (const auto& w : words)
            if (w.text == text) word = &w;
        ASSERT_NE(word, nullptr) << "the whole text is printed";
        const auto* header = find(U8(t.header), t.occurrence, word->page);
        ASSERT_NE(header, nullptr);
        const double centre = (header->xMin + header->xMax) / 2 + t.offset * 46 * scale;
        EXPECT_GE(word->xMin, centre - t.width / 2 * scale - 0.5);
        EXPECT_LE(word->xMax, centre + t.width / 2 * scale + 0.5);
    }
}

}  // namespace
