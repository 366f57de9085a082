// Report, optimisation and editor commands against stand-in libraries that record every call.
#include "lumvex/app/report_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "lumvex/app/earlier_reports.h"
#include "lumvex/app/tests/one_click_disk.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/materials/profile_database.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"

namespace lumvex {
namespace {

namespace stdfs = std::filesystem;

std::vector<std::vector<std::string>> splitLog(const std::string& text) {
    std::vector<std::vector<std::string>> calls;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        calls.push_back(fields);
    }
    return calls;
}

// The MaterialDataFile of a design: one profile line of a fractional length.
std::string dataBytes(const std::string& code, double cutLength = 1450.5, int32_t quantity = 1,
                      double width = 1500) {
    common::LoadedDesign d;
    d.profileLines.push_back({"窗框", "HD50-01", cutLength, 2, 45.0f, 45.0f, "白色"});
    d.code = code;
    d.width = width;
    d.height = 1260.9;
    d.quantity = quantity;
    return common::writeMaterialDataFile(d);
}

// A DesignFile as the editor writes it, without elements.
std::string designBytes(const std::string& code) {
    DesignFileHeader h;
    h.code = code;
    h.width = 1500;
    h.height = 1260.9;
    h.quantity = 1;
    return writeDesignFile(h, {}, {});
}

class RecordingCombo : public SystemComboBox {
  public:
    std::vector<std::string> items;
    int current = -1;
    void clearItems() override { items.clear(), current = -1; }
    void addItem(const std::string& text) override { items.push_back(text); }
    int itemCount() const override { return static_cast<int>(items.size()); }
    std::string itemText(int index) const override { return items.at(index); }
    void setCurrentItem(int index) override { current = index; }
};

class ReportCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = stdfs::temp_directory_path() / ("report_commands_" + std::to_string(::getpid()));
        stdfs::remove_all(root);
        stdfs::create_directories(root / "run" / "MCData");
        run = root.string() + "/run";
        data = root.string() + "/data";
        reports = root.string() + "/reports";
        stdfs::create_directories(reports);
        log = root.string() + "/calls.log";
        setenv("STANDIN_LOG", log.c_str(), 1);
        ini = run + "/szwj.ini";
        common::iniWriteAll(ini, {{"mlsz", "data", data},
                                  {"mlsz", "bgml", reports},
                                  {"yhsz", "ylc", "6000"},
                                  {"yhsz", "jf", "4.5"}});
        context.runDirectory = run;
        context.minimiseMainWindow = [this] { ++minimised; };
        context.processEvents = [this] { ++eventsProcessed; };
        platform::office::setDesktopOpener([this](const std::string& path) {
            shown.push_back(path);
            return desktopShows;
        });
        resetDesignState();
    }
    void TearDown() override {
        platform::office::setDesktopOpener(nullptr);
        unsetenv("STANDIN_LOG");
        stdfs::remove_all(root);
    }

    // A category folder with designs: a DesignFile each and its MaterialDataFile in DATA. Returns
    // the DATA folder.
    std::string addCategory(const std::string& project, const std::string& category,
                            const std::vector<std::string>& designs) {
        std::string folder = data + "/" + project + "/" + category + "/DATA/";
        common::fs::createFolderPath(folder);
        for (const std::string& d : designs) {
            common::fs::writeWholeFile(folder + "../" + d, designBytes(d));
            common::fs::writeWholeFile(folder + d, dataBytes(d));
        }
        return folder;
    }

    // What the report folder holds besides the one-click's bookkeeping folder with its lock: every
    // name, hidden ones too, and a record a command left there.
    std::vector<std::string> besides() {
        std::vector<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(common::fs::toOsPath(reports)))
            if (entry.path().filename() != kOneClickFolderName)
                names.push_back(common::fs::fromOsPath(entry.path().filename()));
        std::error_code ec;
        for (const auto& entry :
             stdfs::directory_iterator(common::fs::toOsPath(reports) / kOneClickFolderName, ec))
            if (entry.path().filename() != "lock")
                names.push_back(std::string(kOneClickFolderName) + "/" + entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::vector<std::string>> calls() {
        std::string text;
        common::fs::readWholeFile(log, text);
        return splitLog(text);
    }

    stdfs::path root;
    std::string run, data, reports, log, ini;
    OutputContext context;
    common::DialogStub dialogs;
    int minimised = 0, eventsProcessed = 0;
    bool desktopShows = true;  // what the desktop does with a workbook handed to it
    std::vector<std::string> shown;
};

TEST_F(ReportCommandsTest, SelectedDesignsBecomeOneListEndingInABar) {
    context.listDataFolder = addCategory("P", "X", {"C1", "C0", "C2"});
    context.categoryList = std::vector<ListRow>{{"C1", true}, {"C0", false}, {"C2", true}};
    EXPECT_EQ(collectSelectedDataFiles(context),
              context.listDataFolder + "C1|" + context.listDataFolder + "C2|");
    context.categoryList.reset();
    EXPECT_EQ(collectSelectedDataFiles(context), "");
}

TEST_F(ReportCommandsTest, TickedDrawingTableOfTwoProjectsAsksFirst) {
    std::string a = addCategory("A", "外窗", {"W1", "W2"});
    std::string b = addCategory("B", "门", {"D1"});
    addCategory("B", "未选", {"N1"});
    context.tree = {{"A", true, {{"外窗", true}}}, {"B", true, {{"门", true}, {"未选", false}}}};
    dialogs.answers = {common::MessageAnswer::Cancel, common::MessageAnswer::Ok};

    exportTickedToReport(context);  // Cancel: nothing is called
    EXPECT_TRUE(calls().empty());
    exportTickedToReport(context);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, kTickedTableQuestion);
    EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    EXPECT_EQ(dialogs.boxes[0].style, common::kOkCancel | common::kIconWarning);

    auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], (std::vector<std::string>{"xcclbg", a + "W1|" + a + "W2|" + b + "D1|",
                                              run + "/MCData/BZTK.xls", reports, "工程总报表", "1"}));
    EXPECT_EQ(minimised, 1);
}

// The main window makes way only for a workbook the desktop has taken.
TEST_F(ReportCommandsTest, TheMainWindowIsMinimisedOnlyWhenTheDesktopShowsTheWorkbook) {
    addCategory("A", "外窗", {"W1"});
    context.tree = {{"A", true, {{"外窗", true}}}};
    context.currentItem = "外窗";
    context.listDataFolder = data + "/A/外窗/DATA/";
    context.categoryList = std::vector<ListRow>{{"W1", true}};
    for (const bool desktopTakesIt : {false, true}) {
        SCOPED_TRACE(desktopTakesIt);
        desktopShows = desktopTakesIt;
        minimised = 0;
        shown.clear();
        exportTickedToReport(context);
        exportSelectedToReport(context);
        EXPECT_EQ(shown, (std::vector<std::string>{reports + "/工程总报表.xls", reports + "/外窗.xls"}));
        EXPECT_EQ(minimised, desktopTakesIt ? 2 : 0);
    }
}

TEST_F(ReportCommandsTest, OneTickedProjectAsksNothingAndTheOptimiserHasItsOwnQuestion) {
    std::string a = addCategory("A", "外窗", {"W1"});
    addCategory("B", "门", {"D1"});
    context.tree = {{"A", true, {{"外窗", true}}}, {"B", false, {{"门", false}}}};
    optimiseTickedDesigns(context);
    EXPECT_TRUE(dialogs.boxes.empty());
    context.tree[1] = {"B", true, {{"门", true}}};
    optimiseTickedDesigns(context);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, kTickedOptimiseQuestion);
    auto c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0], (std::vector<std::string>{"XCYH", a + "W1|", "6000", "4.5", "0"}));
}

TEST_F(ReportCommandsTest, SelectedReportIsNamedAfterTheCategoryAndReadsTheFolderAtTheCall) {
    context.listDataFolder = addCategory("A", "外窗", {"C7"});
    context.currentParent = "A";
    context.currentItem = "外窗";
    context.categoryList = std::vector<ListRow>{{"C7", true}};
    common::iniWrite(ini, "mlsz", "bgml", reports + "/新");
    exportSelectedToReport(context);
    auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0][3], reports + "/新");
    EXPECT_EQ(c[0][4], "外窗");
}

TEST_F(ReportCommandsTest, EmptyListsEndSilently) {
    context.tree = {{"A", false, {{"外窗", false}}}};
    exportTickedToReport(context);
    optimiseTickedDesigns(context);
    context.categoryList = std::vector<ListRow>{{"C1", false}};
    exportSelectedToReport(context);
    optimiseSelectedInList(context);
    context.categoryList.reset();
    optimiseSelectedInList(context);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(minimised, 0);
}

TEST_F(ReportCommandsTest, OneClickReportsEmptyTheFolderAndCallTheThreeExports) {
    context.listDataFolder = addCategory("A", "外窗", {"C1", "C2"});
    context.currentParent = "A";
    context.currentItem = "外窗";
    context.categoryList = std::vector<ListRow>{{"C1", true}, {"C2", true}};
    std::string folder = reports + "/A-外窗(工艺单)";
    common::fs::createFolderPath(folder + "/old/");
    common::fs::writeWholeFile(folder + "/old/earlier.xls", "x");

    ASSERT_TRUE(buildSelectedProductionReports(context));
    EXPECT_TRUE(common::fs::isFolder(folder));
    // The new reports in place of the earlier folder, which is gone with everything it held.
    std::vector<std::string> written = {"A-外窗(加工工艺单).xls", "A-外窗(玻璃采购单).xls",
                                        "A-外窗(配件领料单).xls", "A-外窗(门窗表).xls"};
    std::sort(written.begin(), written.end());  // as listed: by byte order
    EXPECT_EQ(common::fs::listFiles(folder), written);
    EXPECT_TRUE(common::fs::listFolders(folder).empty());
    EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"})
        << "nothing of the earlier folder beside it";
    std::string list = context.listDataFolder + "C1|" + context.listDataFolder + "C2|";
    auto c = calls();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0], (std::vector<std::string>{"xcclbg", list, run + "/MCData/BZTK.xls", folder,
                                              "A-外窗(加工工艺单)", "0"}));
    EXPECT_EQ(c[1], (std::vector<std::string>{"JLMCB", list, run + "/MCData/MCB.xls", folder, "A-外窗"}));
    EXPECT_EQ(c[2], (std::vector<std::string>{"JLXCD", list, "6000", "4.5", run + "/MCData/XCLL.xls", folder,
                                              "A-外窗"}));
    EXPECT_EQ(minimised, 0);
    EXPECT_EQ(eventsProcessed, 1);
}

// When the drawing table or the workbooks are not written (Tavrin has said why), the earlier folder
// is put back as it was, nothing of the new reports stays, the requisition is not started, and the
// user is told the earlier folder is kept.
TEST_F(ReportCommandsTest, OneClickReportsKeepTheEarlierFolderWhenAReportIsNotWritten) {
    context.listDataFolder = addCategory("A", "外窗", {"C1"});
    context.currentParent = "A";
    context.currentItem = "外窗";
    context.categoryList = std::vector<ListRow>{{"C1", true}};
    const std::string folder = reports + "/A-外窗(工艺单)";
    std::vector<std::string> earlier = {"A-外窗(型材领料单).xls", "A-外窗(玻璃采购单).xls",
                                        "A-外窗(门窗表).xls"};
    std::sort(earlier.begin(), earlier.end());  // as listed: by byte order
    common::fs::createFolderPath(folder + "/");
    for (const std::string& name : earlier)
        common::fs::writeWholeFile(folder + "/" + name, "earlier " + name);
    // What the stand-ins had written into the new folder before the failure goes with it, named.
    const struct {
        const char* failing;
        std::vector<std::string> notKept;
    } cases[] = {
        {"xcclbg", {"A-外窗(门窗表).xls", "A-外窗(配件领料单).xls", "A-外窗(玻璃采购单).xls"}},
        {"JLMCB", {"A-外窗(加工工艺单).xls"}},
    };
    for (const auto& [failing, notKept] : cases) {
        SCOPED_TRACE(failing);
        setenv("STANDIN_FAIL", failing, 1);
        stdfs::remove(log);
        dialogs.boxes.clear();
        EXPECT_FALSE(buildSelectedProductionReports(context));
        unsetenv("STANDIN_FAIL");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        std::string said = "一键建立的报表没有完成,原来的工艺单文件夹保持不变:" + folder +
                           "\r\n这次已经写入的以下报表没有保留:";
        for (const std::string& name : notKept) said += "\r\n" + folder + "/" + name;
        EXPECT_EQ(dialogs.boxes[0].text, said);
        EXPECT_EQ(common::fs::listFiles(folder), earlier);
        for (const std::string& name : earlier) {
            std::string bytes;
            EXPECT_TRUE(common::fs::readWholeFile(folder + "/" + name, bytes));
            EXPECT_EQ(bytes, "earlier " + name);
        }
        EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"})
            << "nothing beside the earlier folder";
        for (const auto& call : calls()) EXPECT_NE(call[0], "JLXCD");
    }
}

TEST_F(ReportCommandsTest, OneClickReportsOfTwoTickedProjectsAskTwice) {
    std::string a = addCategory("A", "外窗", {"W1"});
    std::string b = addCategory("B", "门", {"D1"});
    context.tree = {{"A", true, {{"外窗", true}}}, {"B", true, {{"门", true}}}};
    context.currentParent = "A";
    context.currentItem = "外窗";
    dialogs.answers = {common::MessageAnswer::Cancel, common::MessageAnswer::Ok};
    ASSERT_TRUE(buildTickedProductionReports(context));
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    auto c = calls();
    ASSERT_EQ(c.size(), 2u);  // no drawing table
    EXPECT_EQ(c[0][0], "JLMCB");
    EXPECT_EQ(c[0][1], a + "W1|" + b + "D1|");
    EXPECT_EQ(c[1][0], "JLXCD");
}

TEST_F(ReportCommandsTest, OneClickReportsRefuseAReportFolderThatMustNotBeEmptied) {
    for (std::string bad : {"", "/", "relative/reports"}) {
        SCOPED_TRACE(bad);
        common::iniWrite(ini, "mlsz", "bgml", bad);
        context.categoryList = std::vector<ListRow>{{"C1", true}};
        dialogs.boxes.clear();
        EXPECT_FALSE(buildSelectedProductionReports(context));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(stdfs::exists(root / "run"));
}

// Every command that takes the designs of ticked categories passes on only the whole data files of
// the designs the category's list shows, each named after its design, and names every other file
// once, before any report is written.
TEST_F(ReportCommandsTest, TickedCommandsPassOnlyEachDesignsOwnDataAndNameTheRestOnce) {
    std::string folder = addCategory(
        "A", "外窗", {"C1", "C2", "C1(副本)", "Z", "C3", "C4", "C8", "big", "E", "Q0", "Q-", "W0"});
    common::fs::writeWholeFile(folder + "C2", dataBytes("C2", 260.9));
    common::fs::writeWholeFile(folder + "C1(副本)", dataBytes("C1"));   // a copy not saved yet: C1 twice
    common::fs::writeWholeFile(folder + "Z", std::string(4096, '\0'));  // zero-filled
    common::fs::writeWholeFile(folder + "C3", dataBytes("C2", 780));    // another design's data
    const std::string whole = dataBytes("C4");
    common::fs::writeWholeFile(folder + "C4", whole.substr(0, whole.size() / 2));  // cut short
    common::fs::writeWholeFile(folder + "C7", dataBytes("C7"));                    // no DesignFile
    common::fs::writeWholeFile(folder + "../C8", designBytes("C8").substr(0, 6));  // DesignFile cut short
    common::fs::writeWholeFile(folder + "E", "");                                  // 0 bytes
    common::fs::writeWholeFile(folder + "Q0", dataBytes("Q0", 260.9, 0));          // values no save writes
    common::fs::writeWholeFile(folder + "Q-", dataBytes("Q-", 260.9, -3));
    common::fs::writeWholeFile(folder + "W0", dataBytes("W0", 260.9, 1, 0));  // sizes a save may write
    common::fs::writeWholeFile(folder + "big", "");
    stdfs::resize_file(common::fs::toOsPath(folder + "big"), 100ull << 30);  // sparse: takes no disk
    context.tree = {{"A", true, {{"外窗", true}}}};
    context.currentParent = "A";
    context.currentItem = "外窗";

    const std::string list = folder + "C1|" + folder + "C2|" + folder + "W0|";
    const std::string message = "以下文件没有计入:\r\n" + folder + "C1(副本)  (是门窗C1的数据)\r\n" + folder +
                                "C3  (是门窗C2的数据)\r\n" + folder + "C4  (已损坏)\r\n" + folder +
                                "C7  (没有门窗文件)\r\n" + folder + "C8  (门窗文件已损坏)\r\n" + folder +
                                "E  (是空文件)\r\n" + folder + "Q-  (门窗数量不在1到99999之间)\r\n" + folder +
                                "Q0  (门窗数量不在1到99999之间)\r\n" + folder + "Z  (已损坏)\r\n" + folder +
                                "big  (文件太大,不是材料数据文件)";
    struct Case {
        const char* command;
        std::function<void()> run;
        std::vector<std::string> exports;
    } cases[] = {
        {"工程目录选择到报表", [&] { exportTickedToReport(context); }, {"xcclbg"}},
        {"工程目录选择建立", [&] { buildTickedProductionReports(context); }, {"xcclbg", "JLMCB", "JLXCD"}},
        {"目录选择优化", [&] { optimiseTickedDesigns(context); }, {"XCYH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        stdfs::remove(log);
        dialogs.boxes.clear();
        c.run();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, message);
        EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
        EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconWarning);
        auto got = calls();
        ASSERT_EQ(got.size(), c.exports.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i][0], c.exports[i]);
            EXPECT_EQ(got[i][1], list);
        }
    }
}

TEST_F(ReportCommandsTest, SelectedCommandsLeaveOutRowsWithoutBothFilesOrWithAnotherDesignsData) {
    std::string folder = addCategory("A", "外窗", {"C1", "C2", "C3", "C5"});
    common::fs::writeWholeFile(folder + "C3", dataBytes("C2", 260.9));
    common::fs::deleteFile(folder + "C5");                       // a design without its data file
    common::fs::writeWholeFile(folder + "C6", dataBytes("C6"));  // a data file without its design
    context.listDataFolder = folder;
    context.currentParent = "A";
    context.currentItem = "外窗";
    context.categoryList =
        std::vector<ListRow>{{"C1", true}, {"C2", false}, {"C3", true}, {"C5", true}, {"C6", true}};
    const std::string message = "以下文件没有计入:\r\n" + folder + "C3  (是门窗C2的数据)\r\n" + folder +
                                "C5  (没有材料数据文件)\r\n" + folder + "C6  (没有门窗文件)";
    struct Case {
        const char* command;
        std::function<void()> run;
        std::vector<std::string> exports;
    } cases[] = {
        {"工程列表选择到报表", [&] { exportSelectedToReport(context); }, {"xcclbg"}},
        {"工程列表选择建立", [&] { buildSelectedProductionReports(context); }, {"xcclbg", "JLMCB", "JLXCD"}},
        {"列表选择优化", [&] { optimiseSelectedInList(context); }, {"XCYH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        stdfs::remove(log);
        dialogs.boxes.clear();
        c.run();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, message);
        auto got = calls();
        ASSERT_EQ(got.size(), c.exports.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i][1], folder + "C1|");
    }

    // Only the design without a data file selected: said, and no empty report is written.
    context.categoryList = std::vector<ListRow>{{"C5", true}};
    stdfs::remove(log);
    dialogs.boxes.clear();
    exportSelectedToReport(context);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "以下文件没有计入:\r\n" + folder + "C5  (没有材料数据文件)");
    EXPECT_TRUE(calls().empty());
}

TEST_F(ReportCommandsTest, OneClickReportsKeepAnEarlierFolderWithAReportOpenInTheDesktopOffice) {
    context.listDataFolder = addCategory("A", "外窗", {"C1"});
    context.currentParent = "A";
    context.currentItem = "外窗";
    context.categoryList = std::vector<ListRow>{{"C1", true}};
    const std::string folder = reports + "/A-外窗(工艺单)";
    const std::string report = folder + "/A-外窗(门窗表).xls";
    common::fs::createFolderPath(folder + "/");
    common::fs::writeWholeFile(report, "earlier");
    common::fs::writeWholeFile(folder + "/.~lock.A-外窗(门窗表).xls#", "user,host");

    EXPECT_FALSE(buildSelectedProductionReports(context));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.find("报表没有完成:" + report + "\r\n文件已在其他程序中打开"), 0u)
        << dialogs.boxes[0].text;
    std::string kept;
    EXPECT_TRUE(common::fs::readWholeFile(report, kept));
    EXPECT_EQ(kept, "earlier");
    EXPECT_TRUE(calls().empty());

    // Closed: the folder is made afresh.
    common::fs::deleteFile(folder + "/.~lock.A-外窗(门窗表).xls#");
    dialogs.boxes.clear();
    EXPECT_TRUE(buildSelectedProductionReports(context));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(common::fs::readWholeFile(report, kept));
    EXPECT_EQ(kept, "JLMCB") << "the new report in its place";
    EXPECT_EQ(calls().size(), 3u);
}

TEST_F(ReportCommandsTest, EditorCommandsAndPreview) {
    const char* shipped = std::getenv("LUMVEX_RUN_DIR");
    ASSERT_NE(shipped, nullptr);
    stdfs::copy_file(stdfs::path(shipped) / "MCData" / "MLData.edb", root / "run" / "MCData" / "MLData.edb");
    stdfs::copy_file(stdfs::path(shipped) / "Yybw.ini", root / "run" / "Yybw.ini");
    designState.casementWindowSystem = "铭泰55隔热平开窗";
    RecordingCombo cw, cd, sw, sd;
    cw.items = {"旧"};
    editMaterialData(context, cw, cd, sw, sd);
    editSettings();
    editReportNotes();
    previewMaterialDataFile("/p/外窗/DATA/C1");
    EXPECT_EQ(cw.current, 0);
    EXPECT_EQ(cw.items.at(0), "恒达50平开窗");
    EXPECT_EQ(designState.casementWindowSystem, "恒达50平开窗");
    EXPECT_EQ(sd.current, 0);
    auto c = calls();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0][0], "QDCX");
    EXPECT_EQ(c[1][0], "QDSZ");
    EXPECT_EQ(c[2][0], "BBSM");
    EXPECT_EQ(c[3], (std::vector<std::string>{"YLSJ", "/p/外窗/DATA/C1"}));
}

// Everything under a folder, links not followed: each relative name with its bytes, "folder" or
// where its link points.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> found;
    const stdfs::path top = common::fs::toOsPath(folder);
    std::error_code ec;
    for (stdfs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = common::fs::fromOsPath(it->path().lexically_relative(top));
        if (it->is_symlink()) {
            found[name] = "link to " + stdfs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            found[name] = "folder";
        } else {
            std::string bytes;
            found[name] = common::fs::readWholeFile(common::fs::fromOsPath(it->path()), bytes) ? bytes : "?";
        }
    }
    return found;
}

// The one-click of category A/外窗 over an earlier folder of reports (with a folder of its own).
class OneClickTest : public ReportCommandsTest {
  protected:
    void SetUp() override {
        ReportCommandsTest::SetUp();
        folder = reports + "/A-外窗(工艺单)";
        context.listDataFolder = addCategory("A", "外窗", {"C1", "C2"});
        context.currentParent = "A";
        context.currentItem = "外窗";
        context.categoryList = std::vector<ListRow>{{"C1", true}, {"C2", false}};
        ASSERT_TRUE(common::fs::createFolderPath(folder + "/图纸/"));
        for (const char* name : {"A-外窗(门窗表).xls", "A-外窗(加工工艺单).xls", "图纸/C1.dxf"})
            ASSERT_TRUE(common::fs::writeWholeFile(folder + "/" + name, std::string("earlier ") + name));
        earlier = snapshot(folder);
    }
    // The earlier folder as SetUp made it, made afresh.
    void remakeEarlierFolder() {
        common::fs::deleteFolder(folder);
        ASSERT_TRUE(common::fs::createFolderPath(folder + "/图纸/"));
        for (const auto& [name, bytes] : earlier) {
            if (bytes != "folder") {
                ASSERT_TRUE(common::fs::writeWholeFile(folder + "/" + name, bytes));
            }
        }
        ASSERT_EQ(snapshot(folder), earlier);
    }
    // The reports of a whole one-click, as the stand-in writes them.
    std::map<std::string, std::string> whole() const {
        return {{"A-外窗(加工工艺单).xls", "xcclbg"},
                {"A-外窗(门窗表).xls", "JLMCB"},
                {"A-外窗(配件领料单).xls", "JLMCB"},
                {"A-外窗(玻璃采购单).xls", "JLMCB"}};
    }
    std::string folder;
    std::map<std::string, std::string> earlier;
};

// With nothing to write (no row selected, Cancel at the two-projects question, every file left
// out) the user is told so and the earlier folder is not touched: nothing moved, nothing created.
TEST_F(OneClickTest, NothingToWriteIsSaidAndKeepsTheEarlierFolder) {
    addCategory("B", "门", {"D1"});
    const std::string leftOut = context.listDataFolder + "C2";
    struct Case {
        const char* name;
        std::function<bool()> run;
        std::vector<std::string> before;  // the boxes before the one saying there is nothing to write
    } cases[] = {
        {"no row selected",
         [&] {
             context.categoryList = std::vector<ListRow>{{"C1", false}, {"C2", false}};
             return buildSelectedProductionReports(context);
         },
         {}},
        {"no current category list",
         [&] {
             context.categoryList.reset();
             return buildSelectedProductionReports(context);
         },
         {}},
        {"nothing ticked",
         [&] {
             context.tree = {{"A", false, {{"外窗", false}}}, {"B", false, {{"门", false}}}};
             return buildTickedProductionReports(context);
         },
         {}},
        {"取消 at both questions",
         [&] {
             context.tree = {{"A", true, {{"外窗", true}}}, {"B", true, {{"门", true}}}};
             dialogs.answers = {common::MessageAnswer::Cancel, common::MessageAnswer::Cancel};
             return buildTickedProductionReports(context);
         },
         {kTickedTableQuestion, kTickedTableQuestion}},
        {"every file left out",
         [&] {
             common::fs::writeWholeFile(leftOut, "");
             context.categoryList = std::vector<ListRow>{{"C1", false}, {"C2", true}};
             return buildSelectedProductionReports(context);
         },
         {"以下文件没有计入:\r\n" + leftOut + "  (是空文件)"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        EXPECT_FALSE(c.run());
        ASSERT_EQ(dialogs.boxes.size(), c.before.size() + 1);
        for (size_t i = 0; i < c.before.size(); ++i) EXPECT_EQ(dialogs.boxes[i].text, c.before[i]);
        EXPECT_EQ(dialogs.boxes.back().text, "没有可以输出的门窗数据,报表没有建立!");
        EXPECT_EQ(dialogs.boxes.back().title, "绘图消息：");
        EXPECT_EQ(dialogs.boxes.back().style, common::kOk | common::kIconWarning);
        EXPECT_EQ(snapshot(folder), earlier);
        EXPECT_EQ(common::fs::listFolders(reports), std::vector<std::string>{"A-外窗(工艺单)"});
        EXPECT_FALSE(stdfs::exists(common::fs::toOsPath(reports) / kOneClickFolderName)) << "nothing created";
        EXPECT_TRUE(calls().empty());
    }
}

// A one-click killed at each step of the folder swap: the next settling (as the start and the next
// one-click run it) brings the earlier reports back, or keeps the new set when it was whole, and
// leaves nothing hidden; the next one-click then writes a whole set in their place. The same after the
// disk was mounted again (every folder and file with another file number), and with the record as the
// earlier build wrote it (the new folder's file number, which no folder has now).
TEST_F(OneClickTest, AKilledOneClickIsSettledByTheNext) {
    const struct {
        EarlierStep step;
        const char* failing;  // the export that writes nothing, so that the earlier folder goes back
        bool newKept;         // the new set stays (else the earlier folder comes back)
    } cases[] = {
        {EarlierStep::Recorded, nullptr, false},   {EarlierStep::AsideMade, nullptr, false},
        {EarlierStep::MovedAside, nullptr, false}, {EarlierStep::FolderMade, nullptr, false},
        {EarlierStep::Started, nullptr, false},    {EarlierStep::Noted, nullptr, false},
        {EarlierStep::Noted, "xcclbg", false},     {EarlierStep::Written, nullptr, true},
        {EarlierStep::Dropped, nullptr, true},     {EarlierStep::Written, "JLMCB", false},
        {EarlierStep::Cleared, "JLMCB", false},    {EarlierStep::Cleared, "xcclbg", false},
        {EarlierStep::PutBack, "JLMCB", false},
    };
    const struct {
        const char* name;
        std::function<void()> change;  // what happens to the disk before the settling
    } disks[] = {
        {"as left", [] {}},
        {"mounted again", [&] { testing::mountAgain(reports); }},
        {"a record of the earlier build", [&] { testing::asEarlierBuildRecords(reports); }},
    };
    for (const auto& disk : disks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(disk.name) + " " + std::to_string(static_cast<int>(c.step)) +
                         (c.failing ? c.failing : ""));
            remakeEarlierFolder();

            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (c.failing) setenv("STANDIN_FAIL", c.failing, 1);
                setEarlierStepHook([&](EarlierStep at) {
                    if (at == c.step) ::raise(SIGKILL);
                });
                buildSelectedProductionReports(context);
                ::_exit(3);  // not stopped: the step was never reached
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "the command ran past the step";
            disk.change();

            EXPECT_EQ(settleEarlierReports(reports), std::vector<std::string>{});
            if (c.newKept) {
                EXPECT_EQ(snapshot(folder), whole());
            } else {
                EXPECT_EQ(snapshot(folder), earlier);
            }
            EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"}) << "something left hidden";

            // Killed again at the same step, then the next one-click: it settles first and writes anew.
            if (::fork() == 0) {
                setEarlierStepHook([&](EarlierStep at) {
                    if (at == c.step) ::raise(SIGKILL);
                });
                buildSelectedProductionReports(context);
                ::_exit(3);
            }
            ASSERT_GT(::wait(&status), 0);
            disk.change();
            dialogs.boxes.clear();
            EXPECT_TRUE(buildSelectedProductionReports(context));
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
            EXPECT_EQ(snapshot(folder), whole());
            EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"}) << "something left hidden";
        }
    }
}

// Another copy of the program that is still in the middle of the same folder's one-click (held up
// while it holds the report folder's lock, or its own record) is waited for a bounded time and then
// named; its set-aside folder is left to it. Once it is gone, the next one-click settles and writes.
TEST_F(OneClickTest, AnotherCopyInTheMiddleIsWaitedForThenSaid) {
    for (const EarlierStep stopAt : {EarlierStep::Started, EarlierStep::MovedAside}) {
        SCOPED_TRACE(static_cast<int>(stopAt));
        int reached[2], release[2];
        ASSERT_EQ(::pipe(reached), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // At the step: says so, then waits until the test lets it go (it never does).
            setEarlierStepHook([&](EarlierStep at) {
                if (at != stopAt) return;
                char byte = 1;
                if (::write(reached[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) < 0) ::_exit(4);
                ::_exit(5);
            });
            buildSelectedProductionReports(context);
            ::_exit(3);
        }
        ::close(reached[1]);
        ::close(release[0]);
        // The child never outlives the case, whatever fails.
        const std::unique_ptr<void, std::function<void(void*)>> end(reinterpret_cast<void*>(1), [=](void*) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(reached[0]);
            ::close(release[1]);
        });
        char byte = 0;
        ASSERT_EQ(::read(reached[0], &byte, 1), 1) << "the other copy never reached the step";
        const auto hidden = besides();
        ASSERT_EQ(std::count_if(hidden.begin(), hidden.end(),
                                [](const std::string& name) {
                                    return name.rfind(std::string(kOneClickFolderName) + "/record", 0) == 0;
                                }),
                  1)
            << "the running command's record";

        dialogs.boxes.clear();
        EXPECT_FALSE(buildSelectedProductionReports(context));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(
            dialogs.boxes[0].text,
            "报表没有完成:" + folder + "\r\n本程序的另一个副本正在这个报表文件夹建立报表,请等它完成后再试");
        // The start's settling leaves it too; held up by its lock all the wait, it says so.
        EXPECT_EQ(settleEarlierReports(reports),
                  stopAt == EarlierStep::MovedAside
                      ? std::vector<
                            std::string>{"本程序的另一个副本正在这个报表文件夹中建立报表,没有完成的一键报表这"
                                         "次没有整理:" +
                                         reports}
                      : std::vector<std::string>{});
        EXPECT_EQ(besides(), hidden) << "the running command's folders were touched";
        EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the other copy ended meanwhile";

        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        dialogs.boxes.clear();
        EXPECT_TRUE(buildSelectedProductionReports(context));
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(snapshot(folder), whole());
        EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"});
    }
}

// Another window of this same program that starts the one-click of the folder while it runs is told
// it is another window (not another copy), and the running command finishes whole.
TEST_F(OneClickTest, AnotherWindowOfThisProgramInTheMiddleIsSaidSo) {
    std::vector<std::string> nested;
    bool nestedResult = true;
    setEarlierStepHook([&](EarlierStep at) {
        if (at != EarlierStep::Started || !nested.empty()) return;
        nested.push_back("");
        dialogs.boxes.clear();
        nestedResult = buildSelectedProductionReports(context);
        for (const auto& box : dialogs.boxes) nested.push_back(box.text);
        dialogs.boxes.clear();
    });
    EXPECT_TRUE(buildSelectedProductionReports(context));
    setEarlierStepHook(nullptr);
    EXPECT_FALSE(nestedResult);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[1],
              "报表没有完成:" + folder + "\r\n本程序的另一个窗口正在这个报表文件夹建立报表,请等它完成后再试");
    EXPECT_EQ(snapshot(folder), whole());
    EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"});
}

// Only what a record names is settled, and no link is followed: a hidden folder named as the earlier
// folders are, without a record, stays; a dead command's set-aside folder replaced by a link to
// another folder is left with that folder as it was.
TEST_F(OneClickTest, OnlyWhatARecordNamesIsSettledAndNoLinkIsFollowed) {
    const std::string stranger = reports + "/.A-外窗(工艺单).earlier-abc123";
    ASSERT_TRUE(common::fs::createFolderPath(stranger + "/"));
    ASSERT_TRUE(common::fs::writeWholeFile(stranger + "/A-外窗(门窗表).xls", "someone's"));
    const std::string outside = root.string() + "/outside";
    ASSERT_TRUE(common::fs::createFolderPath(outside + "/"));
    ASSERT_TRUE(common::fs::writeWholeFile(outside + "/keep.xls", "outside"));

    // Killed once the earlier folder is aside; then its hidden name becomes a link to elsewhere.
    if (::fork() == 0) {
        setEarlierStepHook([](EarlierStep at) {
            if (at == EarlierStep::MovedAside) ::raise(SIGKILL);
        });
        buildSelectedProductionReports(context);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_GT(::wait(&status), 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string aside;
    for (const std::string& name : besides())
        if (name.rfind(".A-外窗(工艺单).earlier-", 0) == 0 && reports + "/" + name != stranger) aside = name;
    ASSERT_FALSE(aside.empty());
    const stdfs::path asidePath = common::fs::toOsPath(reports + "/" + aside);
    stdfs::remove_all(asidePath);
    stdfs::create_directory_symlink(common::fs::toOsPath(outside), asidePath);

    EXPECT_TRUE(buildSelectedProductionReports(context));
    EXPECT_EQ(snapshot(folder), whole());
    EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{{"keep.xls", "outside"}}));
    EXPECT_TRUE(stdfs::is_symlink(asidePath));
    EXPECT_EQ(snapshot(stranger), (std::map<std::string, std::string>{{"A-外窗(门窗表).xls", "someone's"}}));
}

// A dead command's earlier folder that cannot go back (a folder of someone else's took its place
// since) is named where it is, the command writes nothing over either, and once the place is free
// the next one-click puts it back before writing.
TEST_F(OneClickTest, AnEarlierFolderThatCannotGoBackIsNamedWhereItIs) {
    if (::fork() == 0) {
        setEarlierStepHook([](EarlierStep at) {
            if (at == EarlierStep::MovedAside) ::raise(SIGKILL);
        });
        buildSelectedProductionReports(context);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_GT(::wait(&status), 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string aside;
    for (const std::string& name : besides())
        if (name.rfind(".A-外窗(工艺单).earlier-", 0) == 0) aside = reports + "/" + name;
    ASSERT_FALSE(aside.empty());
    ASSERT_TRUE(common::fs::createFolderPath(folder + "/"));
    ASSERT_TRUE(common::fs::writeWholeFile(folder + "/mine.txt", "someone's"));

    dialogs.boxes.clear();
    EXPECT_FALSE(buildSelectedProductionReports(context));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "报表没有完成:" + folder + "\r\n原来的工艺单文件夹没有放回:" + folder +
                                         "\r\n原来的报表在隐藏的文件夹" + aside +
                                         "中(它的位置上已有别的文件夹)");
    EXPECT_EQ(snapshot(folder), (std::map<std::string, std::string>{{"mine.txt", "someone's"}}));
    EXPECT_EQ(snapshot(aside), earlier);
    EXPECT_TRUE(calls().empty());

    common::fs::deleteFolder(folder);
    dialogs.boxes.clear();
    EXPECT_EQ(settleEarlierReports(reports), std::vector<std::string>{});
    EXPECT_EQ(snapshot(folder), earlier);
    EXPECT_TRUE(buildSelectedProductionReports(context));
    EXPECT_EQ(snapshot(folder), whole());
    EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"});
}

// A folder the user put in the folder's place while the exports ran (the new one moved away) is not
// removed when the one-click fails: it stays as it was, the earlier reports wait in their hidden
// folder, named in the message and at the next settling, and go back once the place is free. Where
// there was no earlier folder the user's folder stays too, and the message says so. A failed first
// one-click without anyone's folder in its place says that no folder was made, not that an earlier
// one stays.
TEST_F(OneClickTest, AFolderTheUserPutInItsPlaceDuringAFailedOneClickStays) {
    const std::string movedAway = root.string() + "/moved-away";
    const struct {
        const char* name;
        bool earlierFolder;                        // an earlier folder was there before the command
        std::map<std::string, std::string> users;  // the user's folder (none: left to the command)
    } cases[] = {
        {"the user's own files", true, {{"我的记录.txt", "the user's"}}},
        {"a report's name with the user's content", true, {{"A-外窗(加工工艺单).xls", "the user's table"}}},
        {"a report's name and a folder of the user's",
         true,
         {{"A-外窗(加工工艺单).xls", "xcclbg"}, {"图纸", "folder"}}},
        {"no earlier folder, the user's own files", false, {{"我的记录.txt", "the user's"}}},
        {"no earlier folder, nothing put there", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        common::fs::deleteFolder(folder);
        common::fs::deleteFolder(movedAway);
        if (c.earlierFolder) remakeEarlierFolder();
        setenv("STANDIN_FAIL", "JLMCB", 1);
        setEarlierStepHook([&](EarlierStep at) {
            if (at != EarlierStep::Written || c.users.empty()) return;
            stdfs::rename(common::fs::toOsPath(folder), common::fs::toOsPath(movedAway));
            for (const auto& [name, bytes] : c.users) {
                common::fs::createFolderPath(folder + "/" + (bytes == "folder" ? name + "/" : ""));
                if (bytes != "folder") common::fs::writeWholeFile(folder + "/" + name, bytes);
            }
        });
        dialogs.boxes.clear();
        EXPECT_FALSE(buildSelectedProductionReports(context));
        setEarlierStepHook({});
        unsetenv("STANDIN_FAIL");
        std::string aside;
        for (const std::string& name : besides())
            if (name.rfind(".A-外窗(工艺单).earlier-", 0) == 0) aside = reports + "/" + name;
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        if (c.users.empty()) {
            // The table written before the failure went with the folder, and the words say so.
            EXPECT_EQ(dialogs.boxes[0].text, "一键建立的报表没有完成,工艺单文件夹没有建立:" + folder +
                                                 "\r\n已经写入的以下报表随文件夹一起删除了:\r\n" + folder +
                                                 "/A-外窗(加工工艺单).xls");
            EXPECT_FALSE(stdfs::exists(common::fs::toOsPath(folder)));
            EXPECT_EQ(besides(), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(snapshot(folder), c.users);
        EXPECT_EQ(snapshot(movedAway),
                  (std::map<std::string, std::string>{{"A-外窗(加工工艺单).xls", "xcclbg"}}))
            << "the command's own folder, moved away by the user, is the user's now";
        if (!c.earlierFolder) {
            EXPECT_EQ(
                dialogs.boxes[0].text,
                "一键建立的报表没有完成,工艺单文件夹的位置上已有别的文件夹,那个文件夹保持原样:" + folder);
            EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"});
            continue;
        }
        ASSERT_FALSE(aside.empty()) << "the earlier folder is still aside";
        const std::string stuck = "原来的工艺单文件夹没有放回:" + folder + "\r\n原来的报表在隐藏的文件夹" +
                                  aside + "中(它的位置上已有别的文件夹)";
        EXPECT_EQ(dialogs.boxes[0].text, "一键建立的报表没有完成," + stuck);
        EXPECT_EQ(snapshot(aside), earlier);
        // The next start says the same, and leaves both, until the user frees the place.
        EXPECT_EQ(settleEarlierReports(reports), std::vector<std::string>{stuck});
        EXPECT_EQ(snapshot(folder), c.users);
        EXPECT_EQ(snapshot(aside), earlier);
        common::fs::deleteFolder(folder);
        EXPECT_EQ(settleEarlierReports(reports), std::vector<std::string>{});
        EXPECT_EQ(snapshot(folder), earlier);
        EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"});
    }
}

// A record that cannot be read (damaged, cut, another layout) is left as it is, and so is the hidden
// folder its command set aside, but the user is told, by the settling and by the next one-click
// (which goes on), which hidden folders may hold earlier reports.
TEST_F(OneClickTest, ARecordThatCannotBeReadNamesTheHiddenFolders) {
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> damage;
    } cases[] = {
        {"cut in its heading", [](const std::string& bytes) { return bytes.substr(0, 20); }},
        {"zeroed", [](const std::string& bytes) { return std::string(bytes.size(), '\0'); }},
        {"cut in the names", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 10); }},
        {"another layout",
         [](const std::string& bytes) { return "lumvex one-click earlier folder 9\n" + bytes; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        common::fs::deleteFolder(reports);
        remakeEarlierFolder();
        if (::fork() == 0) {
            setEarlierStepHook([](EarlierStep at) {
                if (at == EarlierStep::MovedAside) ::raise(SIGKILL);
            });
            buildSelectedProductionReports(context);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_GT(::wait(&status), 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::string aside, record;
        for (const std::string& name : besides()) {
            if (name.rfind(".A-外窗(工艺单).earlier-", 0) == 0) aside = reports + "/" + name;
            if (name.rfind(std::string(kOneClickFolderName) + "/record", 0) == 0)
                record = reports + "/" + name;
        }
        ASSERT_FALSE(aside.empty() || record.empty());
        std::string bytes;
        ASSERT_TRUE(common::fs::readWholeFile(record, bytes));
        const std::string damaged = c.damage(bytes);
        ASSERT_FALSE(readEarlierRecord(damaged));
        ASSERT_TRUE(common::fs::writeWholeFile(record, damaged));
        const auto hidden = besides();

        const std::string said =
            "一键建立报表的记录已损坏,原来的工艺单文件夹没有放回,原来的报表可能在以下隐藏的文件夹中:\r\n" +
            aside;
        EXPECT_EQ(settleEarlierReports(reports), std::vector<std::string>{said});
        EXPECT_EQ(besides(), hidden);
        EXPECT_EQ(snapshot(aside), earlier);
        std::string left;
        EXPECT_TRUE(common::fs::readWholeFile(record, left));
        EXPECT_EQ(left, damaged) << "the record is left as it is";

        dialogs.boxes.clear();
        EXPECT_TRUE(buildSelectedProductionReports(context));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, said);
        EXPECT_EQ(snapshot(folder), whole());
        EXPECT_EQ(snapshot(aside), earlier);
    }
}

// A link or a file in the folder's place is refused in words before anything is written; nothing is
// followed or moved.
TEST_F(OneClickTest, ALinkOrAFileInTheFoldersPlaceIsRefusedInWords) {
    const std::string outside = root.string() + "/outside";
    ASSERT_TRUE(common::fs::createFolderPath(outside + "/"));
    ASSERT_TRUE(common::fs::writeWholeFile(outside + "/keep.xls", "outside"));
    const struct {
        const char* name;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"a link to a folder",
         [&] {
             stdfs::create_directory_symlink(common::fs::toOsPath(outside), common::fs::toOsPath(folder));
         },
         "它的位置上是一个链接,不是文件夹"},
        {"a link to nothing",
         [&] {
             stdfs::create_symlink(common::fs::toOsPath(root.string() + "/none"),
                                   common::fs::toOsPath(folder));
         },
         "它的位置上是一个链接,不是文件夹"},
        {"a file", [&] { common::fs::writeWholeFile(folder, "a file"); }, "它的位置上是一个文件,不是文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stdfs::remove_all(common::fs::toOsPath(folder));
        c.make();
        // What the report folder holds besides the one-click's own bookkeeping, with no record.
        auto outsideBookkeeping = [&] {
            auto found = snapshot(reports);
            found.erase(std::string(kOneClickFolderName) + "/lock");
            found.erase(kOneClickFolderName);
            return found;
        };
        const auto before = outsideBookkeeping();
        dialogs.boxes.clear();
        EXPECT_FALSE(buildSelectedProductionReports(context));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "报表没有完成:" + folder + "\r\n" + c.said);
        EXPECT_EQ(outsideBookkeeping(), before);
        EXPECT_EQ(besides(), std::vector<std::string>{"A-外窗(工艺单)"});
        EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{{"keep.xls", "outside"}}));
        EXPECT_TRUE(calls().empty());
    }
}

}  // namespace
}  // namespace lumvex
