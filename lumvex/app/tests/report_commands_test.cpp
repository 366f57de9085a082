// Report, optimisation and editor commands against stand-in libraries that record every call.
#include "lumvex/app/report_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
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

    // A category folder with design files in its DATA folder.
    std::string addCategory(const std::string& project, const std::string& category,
                            const std::vector<std::string>& designs) {
        std::string folder = data + "/" + project + "/" + category + "/DATA/";
        common::fs::createFolderPath(folder);
        for (const std::string& d : designs) common::fs::writeWholeFile(folder + d, "x");
        return folder;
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
    context.listDataFolder = "/p/X/DATA/";
    context.categoryList = std::vector<ListRow>{{"C1", true}, {"C0", false}, {"C2", true}};
    EXPECT_EQ(collectSelectedDataFiles(context), "/p/X/DATA/C1|/p/X/DATA/C2|");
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
    context.listDataFolder = "/p/外窗/DATA/";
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
    context.listDataFolder = "/p/外窗/DATA/";
    context.currentParent = "A";
    context.currentItem = "外窗";
    context.categoryList = std::vector<ListRow>{{"C1", true}, {"C2", true}};
    std::string folder = reports + "/A-外窗(工艺单)";
    common::fs::createFolderPath(folder + "/old/");
    common::fs::writeWholeFile(folder + "/old/earlier.xls", "x");

    ASSERT_TRUE(buildSelectedProductionReports(context));
    EXPECT_TRUE(common::fs::isFolder(folder));
    EXPECT_TRUE(common::fs::listFiles(folder).empty());
    EXPECT_TRUE(common::fs::listFolders(folder).empty());
    std::string list = "/p/外窗/DATA/C1|/p/外窗/DATA/C2|";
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

}  // namespace
}  // namespace lumvex
