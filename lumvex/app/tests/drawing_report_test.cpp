// The drawing sheet of the current design written by the office and read back from the saved file
// (label office): the cells of a real design on the shipped database, and every failure, which
// leaves an earlier report of the same code as it was. The office is started by the first report or
// read-back of the process (each test runs in a process of its own), and again after it was lost.
#include "lumvex/app/drawing_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "lumvex/app/cad_export.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/tests/fixed_window.h"
#include "lumvex/editor/design_writer.h"
#include "lumvex/editor/editor_window.h"
#include "lumvex/geometry/dimension_chains.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/accessory_scripts.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/materials/testing/material_fixture.h"
#include "lumvex/model/design_state.h"
#include "platform/canvas.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/ods_reader.h"
#include "platform/testing/office_failures.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_typing.h"
#include "platform/testing/qt_widgets.h"

namespace lumvex {
namespace {

using platform::office::sharedOffice;
using platform::testing::OdsSheet;

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class DrawingReportTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { platform::testing::testApplication(); }

    void SetUp() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
        accessoryLines.clear();
        const std::string shipped = std::getenv("LUMVEX_RUN_DIR");
        for (const char* name : {"szwj.ini", "MCData/MDB.edb", "MCData/BLMDB.edb", "MCData/MLData.edb",
                                 "MCData/TPMDB.edb", "MCData/BZTK.xls"})
            ASSERT_TRUE(fixture.copyFrom(shipped, name)) << name;
        writeAccessoryScript();
        reportFolder = fixture.path("报表");
        ASSERT_TRUE(common::fs::createFolder(reportFolder));
        ASSERT_TRUE(fixture.writeIni("szwj.ini", "mlsz", "bgml", reportFolder));
        scratch = fixture.path("scratch");
        ASSERT_TRUE(common::fs::createFolder(scratch));
        // The temporary picture goes to a folder of this test, to be seen gone afterwards.
        tmp = fixture.path("tmp");
        ASSERT_TRUE(common::fs::createFolder(tmp));
        const char* oldTmp = std::getenv("TMPDIR");
        savedTmp = oldTmp ? oldTmp : "";
        setenv("TMPDIR", common::fs::toOsPath(tmp).c_str(), 1);
        platform::office::setDesktopOpener([this](const std::string& path) {
            opened.push_back(path);
            return openerAnswer;
        });
    }

    void TearDown() override {
        platform::office::setDesktopOpener(nullptr);
        if (savedTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", savedTmp.c_str(), 1);
        EXPECT_EQ(sharedOffice().openDocumentCount(), 0) << "a workbook was left open";
        EXPECT_TRUE(common::fs::listFiles(tmp).empty()) << "the temporary picture was left behind";
        resetDesignState();
    }

    // Eleven accessories of the window's system, the fourth of quantity 0; the others count the
    // frame pieces, once with a fraction.
    void writeAccessoryScript() {
        std::string script;
        for (int k = 1; k <= 11; ++k) {
            std::string n = std::to_string(k);
            std::string quantity = k == 4 ? "数量*0" : k == 2 ? "数量/3" : "数量*" + n;
            script += "名称 配件" + n + " 规格 规格" + n + " 技术要求 要求" + n + " 单位 个 窗框 " +
                      quantity + "\r\n";
        }
        const std::string path = fixture.path("MCData/PJMDB.edb");
        ASSERT_TRUE(common::createDatabaseFile(path, common::accessoryScriptFields()));
        common::RecordDatabase& db = common::recordDatabase();
        ASSERT_TRUE(db.openDatabase(path));
        ASSERT_TRUE(db.addRecord({"平开窗系列", "恒达50平开窗", common::FieldValue::byteString(script)}));
        ASSERT_TRUE(db.closeAllDatabases());
    }

    // A casement window of the shipped system 1200.5 x 1500.25 mm, its mullion off the middle,
    // two fixed panes of different widths.
    void fixedWindow(const std::string& code) {
        lumvex::testing::drawFixedWindow();
        DimensionChains().buildDimensionChains(designState.horizontalChain, designState.verticalChain);
        designState.designWidth = 1200.5;
        designState.designHeight = 1500.25;
        designState.header.code = code;
        designState.header.quantity = 2;
    }

    void exportReport(const std::string& project = "") {
        exportDrawingToReport(fixture.runDirectory(), project, evaluator);
    }

    std::string target(const std::string& code) const { return reportFolder + "/" + code + ".xls"; }

    OdsSheet firstSheet(const std::string& file) {
        sharedOffice().ensureRunning();
        std::vector<OdsSheet> sheets = platform::testing::readWorkbook(sharedOffice(), file, scratch);
        EXPECT_FALSE(sheets.empty()) << file;
        return sheets.empty() ? OdsSheet{} : sheets.front();
    }

    std::vector<std::string> row(const OdsSheet& sheet, const std::string& first, const std::string& last,
                                 int r) {
        std::vector<std::string> cells;
        for (char c = first[0]; c <= last[0]; ++c)
            cells.push_back(sheet.text(std::string(1, c) + std::to_string(r)));
        return cells;
    }

    std::string readBytes(const std::string& path) {
        std::string bytes;
        common::fs::readWholeFile(path, bytes);
        return bytes;
    }

    MaterialFixture fixture;
    std::string reportFolder, scratch, tmp, savedTmp;
    ExpressionEvaluator evaluator;
    common::DialogStub dialogs;
    std::vector<std::string> opened;
    bool openerAnswer = true;
};

TEST_F(DrawingReportTest, SheetOfARealDesign) {
    fixedWindow("C7");
    // What a program killed as the office saves (the picture already in the sheet) would leave in
    // its temporary folder: nothing, the picture went to the office as bytes.
    std::optional<std::vector<std::string>> atSave;
    platform::office::setDocumentStepHook([&](platform::office::DocumentStep step, const std::string&) {
        if (step == platform::office::DocumentStep::Save) atSave = common::fs::listFiles(tmp);
    });
    exportReport("示例工程");
    platform::office::setDocumentStepHook(nullptr);
    ASSERT_TRUE(atSave.has_value());
    EXPECT_EQ(*atSave, std::vector<std::string>{}) << "a temporary file a kill would leave behind";
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], common::fs::toOsPath(target("C7")).string());
    EXPECT_EQ(common::fs::listFiles(reportFolder), std::vector<std::string>{"C7.xls"});

    OdsSheet s = firstSheet(target("C7"));
    EXPECT_EQ(s.name, "C7");
    // Nine profile lines from N3 down, cut lengths to one decimal; nothing below them.
    EXPECT_EQ(row(s, "N", "R", 3),
              (std::vector<std::string>{U8(u8"窗框"), "HD50-01", "1500.3", "4", U8(u8"45°/45°")}));
    EXPECT_EQ(row(s, "N", "R", 4),
              (std::vector<std::string>{U8(u8"窗框"), "HD50-01", "1200.5", "4", U8(u8"45°/45°")}));
    EXPECT_EQ(row(s, "N", "R", 5),
              (std::vector<std::string>{U8(u8"中挺"), "HD50-03", "1410.3", "2", U8(u8"90°/90°")}));
    EXPECT_EQ(row(s, "N", "R", 11),
              (std::vector<std::string>{U8(u8"固定压线"), "HD50-11", "664.1", "4", U8(u8"45°/45°")}));
    EXPECT_EQ(row(s, "N", "R", 12), std::vector<std::string>(5));
    // Two panes in H5:K6, sizes in full.
    EXPECT_EQ(row(s, "H", "K", 5),
              (std::vector<std::string>{"373.4", "1402.25", "2", U8(u8"5+12A+5中空玻璃")}));
    EXPECT_EQ(row(s, "H", "K", 6),
              (std::vector<std::string>{"652.1", "1402.25", "2", U8(u8"5+12A+5中空玻璃")}));
    EXPECT_EQ(row(s, "H", "K", 7), std::vector<std::string>(4));
    // Ten accessories shown: the line of quantity 0 leaves no gap; eight in B24:F31, two in H24:L25.
    EXPECT_EQ(row(s, "B", "F", 24),
              (std::vector<std::string>{U8(u8"配件1"), U8(u8"规格1"), U8(u8"个"), "8", U8(u8"要求1")}));
    EXPECT_EQ(s.text("E25"), "2.7");  // 8 / 3 to one decimal
    EXPECT_EQ(s.text("B26"), U8(u8"配件3"));
    EXPECT_EQ(s.text("B27"), U8(u8"配件5"));
    EXPECT_EQ(row(s, "B", "F", 31),
              (std::vector<std::string>{U8(u8"配件9"), U8(u8"规格9"), U8(u8"个"), "72", U8(u8"要求9")}));
    EXPECT_EQ(s.text("B32"), U8(u8"工程名称："));
    EXPECT_EQ(row(s, "H", "L", 24),
              (std::vector<std::string>{U8(u8"配件10"), U8(u8"规格10"), U8(u8"个"), "80", U8(u8"要求10")}));
    EXPECT_EQ(s.text("H25"), U8(u8"配件11"));
    EXPECT_EQ(row(s, "H", "L", 26), std::vector<std::string>(5));
    // The header values.
    EXPECT_EQ(s.text("I2"), "2");
    EXPECT_EQ(s.text("G2"), "C7");
    EXPECT_EQ(s.text("C32"), U8(u8"示例工程"));
    EXPECT_EQ(s.text("G19"), "1200.5");
    EXPECT_EQ(s.text("I19"), "1500.25");
    EXPECT_EQ(s.text("J2"), U8(u8"白色粉末喷涂"));
    EXPECT_EQ(s.text("F1"), U8(u8"恒达50平开窗"));
    ASSERT_EQ(s.pictures.size(), 1u);
    EXPECT_NEAR(s.pictures[0].x, 0, 0.5);
    EXPECT_NEAR(s.pictures[0].y, 15.5, 0.5);
    EXPECT_NEAR(s.pictures[0].width, 272, 0.5);
    EXPECT_NEAR(s.pictures[0].height, 224, 0.5);

    // The lines stay merged and counted for the quantity after the command.
    ASSERT_FALSE(profileLines.empty());
    EXPECT_EQ(profileLines.front().quantity, 4);

    // A second run replaces the report; with no project current C32 is empty.
    designState.header.quantity = 3;
    opened.clear();
    exportReport("");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(common::fs::listFiles(reportFolder), std::vector<std::string>{"C7.xls"});
    s = firstSheet(target("C7"));
    EXPECT_EQ(s.text("I2"), "3");
    EXPECT_EQ(s.text("Q3"), "6");
    EXPECT_EQ(s.text("C32"), "");
    EXPECT_EQ(s.pictures.size(), 1u);
}

TEST_F(DrawingReportTest, LinesBeyondTheSheetAreLeftOutAndCounted) {
    // Twenty panes and twenty accessories: fourteen panes fill H5:K18 (row 19 holds the sizes),
    // sixteen accessories fill B24:F31 and H24:L31 (row 23 the headings, row 32 the footer); the
    // rest is told in one message and no list is written over another.
    designState.header.code = "C9";
    designState.designWidth = 2400.5;
    designState.designHeight = 1800.75;
    for (int i = 1; i <= 20; ++i)
        glassLines.push_back({"5mm白玻", 300.5 + i, 400.25 + i, "固定玻璃", 1, "", ""});
    for (int k = 1; k <= 20; ++k)
        accessoryLines.push_back({"配件" + std::to_string(k), "", "", "个", 1.25 * k, ""});
    ASSERT_TRUE(DrawingReport(fixture.runDirectory()).buildDrawingSheet("", reportFolder));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "提示信息:");
    EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconWarning);
    EXPECT_EQ(dialogs.boxes[0].text, "门窗“C9”的材料行在图纸上放不下,没有写入图纸: 玻璃 6 行 配件 4 行");
    EXPECT_EQ(opened.size(), 1u) << "saved and shown all the same";

    OdsSheet s = firstSheet(target("C9"));
    EXPECT_EQ(row(s, "H", "K", 5), (std::vector<std::string>{"301.5", "401.25", "1", U8(u8"5mm白玻")}));
    EXPECT_EQ(row(s, "H", "K", 18), (std::vector<std::string>{"314.5", "414.25", "1", U8(u8"5mm白玻")}));
    EXPECT_EQ(row(s, "F", "I", 19),
              (std::vector<std::string>{U8(u8"宽度："), "2400.5", U8(u8"高度："), "1800.75"}));
    EXPECT_EQ(s.text("K19"), "");
    EXPECT_EQ(row(s, "H", "L", 23), (std::vector<std::string>{U8(u8"名称"), U8(u8"规格"), U8(u8"单位"),
                                                              U8(u8"数量"), U8(u8"技术要求")}));
    EXPECT_EQ(row(s, "B", "F", 24), (std::vector<std::string>{U8(u8"配件1"), "", U8(u8"个"), "1.3", ""}));
    EXPECT_EQ(s.text("B31"), U8(u8"配件8"));
    EXPECT_EQ(row(s, "H", "L", 24), (std::vector<std::string>{U8(u8"配件9"), "", U8(u8"个"), "11.3", ""}));
    EXPECT_EQ(row(s, "H", "L", 31), (std::vector<std::string>{U8(u8"配件16"), "", U8(u8"个"), "20", ""}));
    EXPECT_EQ(row(s, "H", "K", 32), (std::vector<std::string>{U8(u8"制表："), "", U8(u8"审核："), ""}));
    EXPECT_EQ(s.text("H33"), "");
    EXPECT_EQ(s.text("J2"), "");  // no profile lines: as the template has it
    EXPECT_EQ(s.text("N3"), "");

    // Lines that fit: no message.
    glassLines.resize(14);
    accessoryLines.resize(16);
    dialogs.boxes.clear();
    ASSERT_TRUE(DrawingReport(fixture.runDirectory()).buildDrawingSheet("", reportFolder));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DrawingReportTest, EmptyDrawingAndRefusedCodesWriteNothing) {
    exportReport("示例工程");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "当前没有绘制任何图形!");
    EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);

    // A code that is no plain file name never becomes a path.
    fixedWindow("C1");
    for (const char* code : {"", "../C1", "a/b", "..", "a\\b", "C\x01"}) {
        SCOPED_TRACE(code);
        dialogs.boxes.clear();
        designState.header.code = code;
        exportReport();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
        EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
        EXPECT_NE(dialogs.boxes[0].text.find(common::fs::checkFileName(code)), std::string::npos);
    }
    EXPECT_TRUE(common::fs::listFiles(reportFolder).empty());
    EXPECT_FALSE(common::fs::exists(fixture.path("C1.xls")));  // "../C1" beside the report folder
    EXPECT_TRUE(opened.empty());
}

TEST_F(DrawingReportTest, SheetNamesTheSpreadsheetRefusesKeepTheTemplatesName) {
    const std::string templateName = firstSheet(fixture.path("MCData/BZTK.xls")).name;
    // 32 characters, one over the limit; and characters a sheet name may not hold.
    for (const std::string& code : {std::string("C1234567890123456789012345678901"), std::string("C[1]")}) {
        SCOPED_TRACE(code);
        fixedWindow(code);
        exportReport();
        EXPECT_TRUE(dialogs.boxes.empty());
        OdsSheet s = firstSheet(target(code));
        EXPECT_EQ(s.name, templateName);
        EXPECT_EQ(s.text("G2"), code);
    }
}

TEST_F(DrawingReportTest, FailuresKeepAnEarlierReportAndSayWhy) {
    fixedWindow("C7");
    exportReport();
    const std::string earlier = readBytes(target("C7"));
    ASSERT_FALSE(earlier.empty());
    auto expectFailure = [&](const std::string& reason) {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
        EXPECT_EQ(dialogs.boxes[0].style, common::kIconWarning);
        EXPECT_NE(dialogs.boxes[0].text.find(reason), std::string::npos) << dialogs.boxes[0].text;
        EXPECT_EQ(readBytes(target("C7")), earlier);
        EXPECT_EQ(common::fs::listFiles(reportFolder), std::vector<std::string>{"C7.xls"});
        dialogs.boxes.clear();
    };

    // A template the office cannot fill: a word-processor document under the template's name.
    const std::string templatePath = fixture.path("MCData/BZTK.xls");
    const std::string realTemplate = readBytes(templatePath);
    {
        platform::office::Document doc = sharedOffice().newDocument();
        doc.appendText("不是工作簿");
        doc.saveAsWord97(templatePath);
        doc.close();
    }
    designState.header.quantity = 5;
    opened.clear();
    exportReport();
    expectFailure("不是电子表格文件");
    EXPECT_TRUE(opened.empty());

    // No template at all.
    ASSERT_TRUE(common::fs::deleteFile(templatePath));
    exportReport();
    expectFailure(templatePath);

    // The disk full while the template is copied, or when the saved sheet is put in place.
    ASSERT_TRUE(common::fs::writeWholeFile(templatePath, realTemplate));
    for (const common::fs::StagedStep at : {common::fs::StagedStep::Write, common::fs::StagedStep::Flush}) {
        common::fs::setStagedFaultPoint(
            [at](common::fs::StagedStep step, size_t) { return step == at ? ENOSPC : 0; });
        exportReport();
        common::fs::setStagedFaultPoint({});
        expectFailure("无法写入报表:磁盘已满");
        EXPECT_EQ(common::fs::listFolders(reportFolder + "/.lumvex-staging"), std::vector<std::string>{});
    }

    // A report folder that is gone.
    ASSERT_TRUE(fixture.writeIni("szwj.ini", "mlsz", "bgml", reportFolder + "/不存在"));
    exportReport();
    expectFailure(reportFolder + "/不存在");

    // No application to show the finished sheet: it is written all the same, and the user told where.
    ASSERT_TRUE(fixture.writeIni("szwj.ini", "mlsz", "bgml", reportFolder));
    openerAnswer = false;
    exportReport();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(target("C7")), std::string::npos);
    EXPECT_EQ(firstSheet(target("C7")).text("I2"), "5");
}

// A file a save replaces keeps its mode, whoever writes it (the office the report, the program the
// settings, a design's two files and the CAD drawing); a new file gets the mode the umask gives.
TEST_F(DrawingReportTest, SavesKeepTheModesOfTheFilesTheyReplace) {
    fixedWindow("C9");
    designState.designFolder = fixture.path("示例工程/外窗/");
    designState.dataFolder = designState.designFolder + "DATA/";
    ASSERT_TRUE(common::fs::createFolderPath(designState.dataFolder));
    const std::string settings = fixture.path("szwj.ini"), drawing = reportFolder + "/CAD.dxf";
    platform::RecordingCanvas canvas;
    CadExport cad(settings);
    struct Save {
        const char* what;
        std::vector<std::string> files;
        std::function<bool()> save;
    };
    const std::vector<Save> saves = {
        {"the drawing report",
         {target("C9")},
         [&] {
             exportReport();
             return dialogs.boxes.empty() && common::fs::isFile(target("C9"));
         }},
        {"the settings", {settings}, [&] { return common::iniWrite(settings, "yhsz", "jf", "2.5"); }},
        {"a design",
         {designState.designFolder + "C9", designState.dataFolder + "C9"},
         [&] {
             return DesignWriter(canvas, fixture.runDirectory()).saveDesign(1, evaluator, "示例工程") == 1;
         }},
        {"the CAD drawing",
         {drawing},
         [&] {
             std::string passedOver;
             return cad.writeCadBlock(reportFolder, passedOver) == drawing && passedOver.empty();
         }},
    };
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(common::fs::toOsPath(path).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777)
                                                                     : -1;
    };
    const std::string settingsBytes = readBytes(settings);
    const mode_t before = ::umask(022);
    for (const mode_t mask : {mode_t{022}, mode_t{000}, mode_t{077}}) {
        ::umask(mask);
        for (const Save& save : saves) {
            SCOPED_TRACE(std::string(save.what) + " under umask " + std::to_string(mask));
            for (const std::string& file : save.files) common::fs::deleteFile(file);
            ASSERT_TRUE(save.save());
            for (const std::string& file : save.files) {
                EXPECT_EQ(modeOf(file), static_cast<int>(0666 & ~mask)) << "new: " << file;
            }
            for (const std::string& file : save.files)
                ::chmod(common::fs::toOsPath(file).c_str(), file == save.files.front() ? 0600 : 0640);
            ASSERT_TRUE(save.save());
            for (const std::string& file : save.files) {
                EXPECT_EQ(modeOf(file), file == save.files.front() ? 0600 : 0640) << "replaced: " << file;
            }
            if (save.files.front() == settings) {
                ASSERT_TRUE(common::fs::writeWholeFileAtomic(settings, settingsBytes));
            }
            dialogs.boxes.clear();
        }
    }
    ::umask(before);
}

// A damaged template the office would take by its text import: the earlier report stays byte for
// byte, nothing of the attempt is left, and the message names the template with its cause in words
// (never the stand-in, an errno number or the office's own text).
TEST_F(DrawingReportTest, ADamagedTemplateKeepsTheEarlierReportAndSaysWhy) {
    fixedWindow("C8");
    exportReport();
    const std::string earlier = readBytes(target("C8"));
    ASSERT_FALSE(earlier.empty());
    dialogs.boxes.clear();
    const std::string templatePath = fixture.path("MCData/BZTK.xls");
    const std::string good = readBytes(templatePath);
    ASSERT_GT(good.size(), 4096u);
    const std::string damaged =
        "报表模板已损坏(办公软件不能把它作为Excel工作簿打开),不能用来建立报表:" + templatePath;
    struct Case {
        const char* what;
        std::string templateBytes;
        std::string reason;
    } cases[] = {
        {"template cut at 2 KB", good.substr(0, 2048), damaged},
        {"template zeroed after 1 KB", good.substr(0, 1024) + std::string(good.size() - 1024, '\0'), damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(common::fs::writeWholeFile(templatePath, c.templateBytes));
        designState.header.quantity = 9;
        opened.clear();
        exportReport();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        const std::string& text = dialogs.boxes[0].text;
        EXPECT_EQ(text, "报表没有完成: " + target("C8") + "\r\n" + c.reason);
        EXPECT_EQ(platform::testing::notSaidInWords(text, {target("C8"), templatePath}), "") << text;
        dialogs.boxes.clear();
        EXPECT_EQ(readBytes(target("C8")), earlier);
        EXPECT_EQ(readBytes(templatePath), c.templateBytes);
        EXPECT_EQ(common::fs::listFiles(reportFolder), std::vector<std::string>{"C8.xls"});
        EXPECT_EQ(common::fs::listFolders(reportFolder + "/.lumvex-staging"), std::vector<std::string>{});
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(common::fs::listFiles(tmp).empty()) << "the temporary picture was left behind";
    }
    // With the template whole again the sheet is written.
    ASSERT_TRUE(common::fs::writeWholeFile(templatePath, good));
    exportReport();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(firstSheet(target("C8")).text("I2"), "9");
}

// The office lost at a step of the sheet (a test for each, as each costs an office start): the
// earlier report stays byte for byte, nothing of the attempt is left, and the message names the
// report with its cause in words; the office is started anew for the next sheet.
class DrawingReportOfficeLostTest : public DrawingReportTest,
                                    public ::testing::WithParamInterface<platform::office::DocumentStep> {};

TEST_P(DrawingReportOfficeLostTest, KeepsTheEarlierReportAndSaysWhy) {
    fixedWindow("C8");
    exportReport();
    const std::string earlier = readBytes(target("C8"));
    ASSERT_FALSE(earlier.empty());
    dialogs.boxes.clear();
    designState.header.quantity = 9;
    opened.clear();
    {
        platform::testing::OfficeLostAt fault(GetParam());
        exportReport();
        EXPECT_TRUE(fault.reached());
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string& text = dialogs.boxes[0].text;
    EXPECT_EQ(text, "报表没有完成: " + target("C8") + "\r\n无法写入报表:办公软件意外退出");
    EXPECT_EQ(platform::testing::notSaidInWords(text, {target("C8"), fixture.path("MCData/BZTK.xls")}), "")
        << text;
    dialogs.boxes.clear();
    EXPECT_EQ(readBytes(target("C8")), earlier);
    EXPECT_EQ(common::fs::listFiles(reportFolder), std::vector<std::string>{"C8.xls"});
    EXPECT_EQ(common::fs::listFolders(reportFolder + "/.lumvex-staging"), std::vector<std::string>{});
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(common::fs::listFiles(tmp).empty()) << "the temporary picture was left behind";

    exportReport();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(firstSheet(target("C8")).text("I2"), "9");
}

INSTANTIATE_TEST_SUITE_P(Steps, DrawingReportOfficeLostTest,
                         ::testing::Values(platform::office::DocumentStep::Open,
                                           platform::office::DocumentStep::Save,
                                           platform::office::DocumentStep::Close),
                         [](const ::testing::TestParamInfo<platform::office::DocumentStep>& info) {
                             switch (info.param) {
                                 case platform::office::DocumentStep::Open:
                                     return std::string("AtTheOpen");
                                 case platform::office::DocumentStep::Save:
                                     return std::string("AtTheSave");
                                 default:
                                     return std::string("AtTheClose");
                             }
                         });

TEST_F(DrawingReportTest, AReportOpenInTheDesktopOfficeIsNotReplaced) {
    fixedWindow("C7");
    exportReport();
    const std::string earlier = readBytes(target("C7"));
    ASSERT_FALSE(earlier.empty());
    // The user has C7.xls open in the desktop office, which keeps its lock file beside it.
    const std::string lock = reportFolder + "/.~lock.C7.xls#";
    ASSERT_TRUE(common::fs::writeWholeFile(lock, "user,host,/home,15.12.2026 04:00,file:///\n"));
    designState.header.quantity = 5;
    opened.clear();
    exportReport();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "报表没有完成: " + target("C7") +
                                         "\r\n文件已在其他程序中打开,请先关闭它,再重新输出。(它若已关闭,"
                                         "请删除锁定文件" +
                                         lock + ")");
    EXPECT_EQ(readBytes(target("C7")), earlier);
    EXPECT_EQ(common::fs::listFiles(reportFolder), (std::vector<std::string>{".~lock.C7.xls#", "C7.xls"}));
    EXPECT_TRUE(opened.empty());

    // Closed: the next export writes it.
    dialogs.boxes.clear();
    ASSERT_TRUE(common::fs::deleteFile(lock));
    exportReport();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(firstSheet(target("C7")).text("I2"), "5");
}

}  // namespace
}  // namespace lumvex

namespace lumvex {
namespace {

// What the screen shows when the export's progress window is first painted.
struct FirstProgressPaint : QObject {
    QPointer<QMenu> menu;
    bool painted = false, officeRunning = true, menuShown = true, mainWindowShown = false;
    QWidget* mainWindow = nullptr;
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(object);
        if (!painted && event->type() == QEvent::Paint && w != nullptr && w->isWindow() &&
            w->windowTitle() == platform::toQString("提取数据.........请稍候")) {
            painted = true;
            officeRunning = sharedOffice().running();
            menuShown = menu != nullptr && menu->isVisible();
            mainWindowShown = mainWindow->isVisible();
        }
        return false;
    }
};

// The first drawing report of a run, chosen from the main window's menu with the mouse: the menu
// closes and the progress window is on the screen before the office starts.
TEST_F(DrawingReportTest, TheFirstReportOfARunShowsItsProgressBeforeTheOfficeStarts) {
    sharedOffice().quit();
    MainWindow window(fixture.runDirectory());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::testing::kWindowWaitMs));
    fixedWindow("C7");

    QMenuBar* bar = window.menuBar();
    QAction* reports = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == platform::toQString("材料报表(&Y)")) reports = a;
    ASSERT_NE(reports, nullptr);
    FirstProgressPaint seen;
    seen.menu = reports->menu();
    seen.mainWindow = &window;
    QApplication::instance()->installEventFilter(&seen);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reports).center());
    ASSERT_TRUE(seen.menu->isVisible());
    QAction* item = nullptr;
    for (QAction* a : seen.menu->actions())
        if (a->text() == platform::toQString("输出编辑图形到报表")) item = a;
    ASSERT_NE(item, nullptr);
    const QPoint at = seen.menu->actionGeometry(item).center();
    QTest::mouseMove(seen.menu, at);
    QTest::mouseClick(seen.menu, Qt::LeftButton, {}, at);
    QApplication::instance()->removeEventFilter(&seen);

    EXPECT_TRUE(seen.painted) << "no progress window";
    EXPECT_FALSE(seen.officeRunning) << "the office started before the progress window was painted";
    EXPECT_FALSE(seen.menuShown) << "the menu was still open";
    EXPECT_TRUE(seen.mainWindowShown);
    EXPECT_TRUE(sharedOffice().running());
    EXPECT_TRUE(common::fs::isFile(target("C1")));  // the code the design information shows
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
}

// The drawing report chosen from the main window's menu reads the design information as the save
// does: a quantity typed with spaces counts every line for its digits; a text the save refuses gets
// the save's message and leaves no sheet.
TEST_F(DrawingReportTest, TheMenusSheetReadsTheQuantityAsTheSaveDoes) {
    MainWindow window(fixture.runDirectory());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::testing::kWindowWaitMs));
    fixedWindow("C7");  // the grid's code, C1, names the sheet
    QTabBar* tabBar = window.tabs().tabBar();
    QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
    QMenuBar* bar = window.menuBar();
    QAction* reports = platform::testing::findAction(bar->actions(), "材料报表(&Y)");
    ASSERT_NE(reports, nullptr);
    const struct {
        const char* typed;     // GBK, into 门窗数量
        const char* quantity;  // I2; nullptr: refused
        const char* frames;    // the count of the first frame line, Q3
    } cases[] = {
        {"12", "12", "24"},   {"1 2", "12", "24"},  {"1　2", "12", "24"},
        {"2.5", nullptr, ""}, {"abc", nullptr, ""}, {"1e2", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        common::fs::deleteFile(target("C1"));
        dialogs.boxes.clear();
        opened.clear();
        // Back to the window after the report's progress window (the offscreen platform activates no
        // window of its own when another goes).
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::testing::kWindowWaitMs));
        ASSERT_TRUE(
            platform::testing::typeIntoCell(window.headerTable(), 2, 1, platform::toQString(c.typed)));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reports).center());
        ASSERT_TRUE(reports->menu()->isVisible());
        const QPoint at = reports->menu()
                              ->actionGeometry(platform::testing::findAction(reports->menu()->actions(),
                                                                             "输出编辑图形到报表"))
                              .center();
        QTest::mouseMove(reports->menu(), at);
        QTest::mouseClick(reports->menu(), Qt::LeftButton, {}, at);
        if (c.quantity == nullptr) {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, "门窗数量必须是1到99999之间的整数!");
            EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
            EXPECT_TRUE(common::fs::listFiles(reportFolder).empty());
            EXPECT_TRUE(opened.empty());
            continue;
        }
        EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
        EXPECT_EQ(opened.size(), 1u);
        const OdsSheet s = firstSheet(target("C1"));
        EXPECT_EQ(s.text("G2"), "C1");
        EXPECT_EQ(s.text("I2"), c.quantity);
        EXPECT_EQ(row(s, "N", "Q", 3),
                  (std::vector<std::string>{U8(u8"窗框"), "HD50-01", "1500.3", c.frames}));
    }
}

}  // namespace
}  // namespace lumvex
