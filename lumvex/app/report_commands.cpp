// The report, optimisation and editor commands of the main window.
#include "lumvex/app/report_commands.h"

#include <cstdlib>
#include <optional>

#include "common/binding.h"
#include "common/dialogs.h"
#include "common/exports.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "common/office_lock.h"
#include "lumvex/app/earlier_reports.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/materials/profile_database.h"
#include "platform/office/office.h"
#include "platform/office/window_events.h"
#include "platform/program_ending.h"

namespace lumvex {

const char* const kTickedTableQuestion =
    "你选择了两个以上的工程项目,选择<是>会将不同工程并列到一个报表内,确定吗?";
const char* const kTickedOptimiseQuestion =
    "你选择了两个以上的工程项目,选择<是>会将不同工程并列到一个报表内.确定吗?";
const char* const kNothingToBuild = "没有可以输出的门窗数据,报表没有建立!";

namespace {

const char* const kMessageTitle = "绘图消息：";

std::string settingsPath(const OutputContext& context) {
    return common::fs::joinPath(context.runDirectory, "szwj.ini");
}

std::string setting(const OutputContext& context, const char* section, const char* key) {
    return common::iniRead(settingsPath(context), section, key);
}

std::string templatePath(const OutputContext& context, const char* file) {
    return common::fs::joinPath(common::fs::joinPath(context.runDirectory, "MCData"), file);
}

// The folder of the DesignFiles of a DATA folder: its parent.
std::string designFolderOf(const std::string& dataFolder) {
    const std::string kData = "DATA/";
    if (dataFolder.size() >= kData.size() &&
        dataFolder.compare(dataFolder.size() - kData.size(), kData.size(), kData) == 0)
        return dataFolder.substr(0, dataFolder.size() - kData.size());
    return dataFolder;
}

// Appends the data file of the design `code` of a DATA folder when the design is one the category's
// list shows (its DesignFile's head reads, as the loader reads it) and the file is a usable
// MaterialDataFile of that design; else notes why not.
void addDataFile(DataFileList& out, const std::string& dataFolder, const std::string& code) {
    // Hundreds of designs take seconds on a busy machine: the windows answer meanwhile.
    platform::office::letWindowsAnswer();
    const std::string dataPath = dataFolder + code;
    const std::string designPath = designFolderOf(dataFolder) + code;
    DesignFile head;
    if (!common::fs::isFile(designPath)) {
        out.leftOut.push_back({dataPath, "没有门窗文件"});
        return;
    }
    if (!readDesignFileHead(designPath, head, DesignReadDepth::ListRow)) {
        out.leftOut.push_back({dataPath, "门窗文件已损坏"});
        return;
    }
    std::string ownCode;
    const common::DataFileState state = common::checkMaterialDataFile(dataPath, code, &ownCode);
    if (state == common::DataFileState::Usable)
        out.list += dataPath + "|";
    else if (state == common::DataFileState::OtherDesign)
        out.leftOut.push_back({dataPath, "是门窗" + ownCode + "的数据"});
    else
        out.leftOut.push_back({dataPath, common::dataFileStateText(state)});
}

DataFileList selectedList(const std::string& dataFolder, const std::vector<ListRow>& rows) {
    DataFileList out;
    for (const ListRow& row : rows)
        if (row.selected) addDataFile(out, dataFolder, row.code);
    return out;
}

// The list of a command, after the one message naming what was left out.
std::string saidList(const DataFileList& files) {
    sayLeftOutFiles(files.leftOut);
    return files.list;
}

void callXcclbg(const OutputContext& context, const std::string& list, int keepOpen,
                const std::string& outputFolder, const std::string& reportName) {
    if (list.empty()) return;
    auto xcclbg = common::bindFunction<common::exports::xcclbgFn>("tavrin", "xcclbg");
    const int shownBefore = platform::office::shownOnDesktopCount();
    xcclbg(list.c_str(), templatePath(context, "BZTK.xls").c_str(), outputFolder.c_str(), reportName.c_str(),
           keepOpen);
    // The main window makes way for the workbook only when the desktop shows it, and comes back when
    // the desktop turns out not to show it after all (the one workbook Tavrin hands over).
    const int shownAfter = platform::office::shownOnDesktopCount();
    if (keepOpen == 1 && shownAfter > shownBefore && context.minimiseMainWindow) {
        context.minimiseMainWindow();
        if (context.restoreMainWindow)
            platform::office::whenNotShownAfterAll(shownAfter, context.restoreMainWindow);
    }
}

void callXcyh(const OutputContext& context, const std::string& list) {
    if (list.empty()) return;
    std::string stock = setting(context, "yhsz", "ylc");
    std::string kerf = setting(context, "yhsz", "jf");
    auto xcyh = common::bindFunction<common::exports::XCYHFn>("tavrin", "XCYH");
    xcyh(list.c_str(), stock.c_str(), kerf.c_str(), 0);
}

// Builds the one-click folder: the drawing table and the three workbooks are written into a new
// folder in its place while the earlier one waits aside; only when they are all there does the
// earlier folder go, and the optimisation window of the requisition opens. A report that was not
// written (its failure told by Tavrin with its cause) puts the earlier folder back. With nothing to
// write the earlier folder is not touched at all.
bool buildProductionReports(const OutputContext& context, bool ticked) {
    std::string reportFolder = setting(context, "mlsz", "bgml");
    std::string reason = common::fs::checkDataFolder(reportFolder);
    if (!reason.empty()) {
        common::messageBox(reason, common::kOk | common::kIconWarning, kMessageTitle);
        return false;
    }
    std::string baseName = context.currentParent + "-" + context.currentItem;
    std::string folderName = baseName + "(工艺单)";
    std::string folder = common::fs::joinPath(reportFolder, folderName);
    // A report of the earlier folder still open in the desktop office is not moved from under it.
    if (std::string open = common::checkFolderReportsNotOpen(folder); !open.empty()) {
        common::messageBox("报表没有完成:" + open, common::kOk | common::kIconWarning, kMessageTitle);
        return false;
    }

    // The list is taken twice (the question may be answered differently), the files left out are
    // named once; both before anything is written, so that nothing to write leaves the folder alone.
    bool said = false;
    const auto takeList = [&] {
        DataFileList files = ticked ? tickedDataFiles(context) : selectedDataFiles(context);
        if (!said && !files.leftOut.empty()) {
            sayLeftOutFiles(files.leftOut);
            said = true;
        }
        return files.list;
    };
    const std::string tableList = takeList();
    const std::string list = takeList();
    if (tableList.empty() && list.empty()) {
        common::messageBox(kNothingToBuild, common::kOk | common::kIconWarning, kMessageTitle);
        return false;
    }
    std::vector<std::string> expected;  // what the exports write when they finish
    if (!tableList.empty()) expected.push_back(baseName + "(加工工艺单).xls");
    if (!list.empty())
        for (const char* suffix : {"(门窗表).xls", "(配件领料单).xls", "(玻璃采购单).xls"})
            expected.push_back(baseName + suffix);

    common::fs::createFolderPath(reportFolder + "/");
    EarlierReports earlier;
    std::string cause;
    std::vector<std::string> notes;
    const bool begun = earlier.begin(reportFolder, folderName, expected, cause, notes);
    for (const std::string& note : notes)
        common::messageBox(note, common::kOk | common::kIconWarning, kMessageTitle);
    if (!begun) {
        common::messageBox("报表没有完成:" + folder + "\r\n" + cause, common::kOk | common::kIconWarning,
                           kMessageTitle);
        return false;
    }

    // What becomes of the folder when the reports are not all written: the earlier one stays, or none
    // is made.
    const std::string notDone = earlier.hadEarlier()
                                    ? "一键建立的报表没有完成,原来的工艺单文件夹保持不变:" + folder
                                    : "一键建立的报表没有完成,工艺单文件夹没有建立:" + folder;
    // One failed start of the office, or one office lost during a report (said by the report that met
    // it), ends the one-click: the office is not started again for each of the reports that follow.
    // Met before any report is written, it leaves them all unwritten and the folder as it was: the
    // report that met it says so with its cause, in its one box.
    const int failedStarts = platform::office::failedStartCount();
    const int lostOffices = platform::office::lostOfficeCount();
    std::vector<std::string> paths;
    for (const std::string& name : expected) paths.push_back(common::fs::joinPath(folder, name));
    std::optional<platform::office::OfficeFailureEndsCommand> noneWritten;
    noneWritten.emplace(platform::office::CommandLeftUndone{paths, notDone});
    callXcclbg(context, tableList, 0, folder, baseName + "(加工工艺单)");
    earlier.noteWritten();
    if (!earlier.written().empty()) noneWritten.reset();  // a later failure is said below too
    if (!list.empty() && platform::office::failedStartCount() == failedStarts &&
        platform::office::lostOfficeCount() == lostOffices) {
        if (context.processEvents) context.processEvents();
        auto jlmcb = common::bindFunction<common::exports::JLMCBFn>("tavrin", "JLMCB");
        jlmcb(list.c_str(), templatePath(context, "MCB.xls").c_str(), folder.c_str(), baseName.c_str());
        earlier.noteWritten();
    }
    noneWritten.reset();
    const bool whole = earlier.whole();
    if (std::string failure; !earlier.finish(whole, failure)) {
        common::messageBox("一键建立的报表没有完成," + failure, common::kOk | common::kIconWarning,
                           kMessageTitle);
        return false;
    }
    if (!whole) {
        // The new folder is gone, with the reports already written into it (the folder is replaced
        // only whole); the earlier one, where there was one, is back in its place. An office that
        // failed to start or was lost was said by the report that met it, with the folder's words when
        // no report had been written: once is enough, unless reports written before it went with the
        // folder, which that report cannot know.
        const std::vector<std::string> removed = earlier.written();
        if (removed.empty() && (platform::office::failedStartCount() != failedStarts ||
                                platform::office::lostOfficeCount() != lostOffices))
            return false;
        std::string text = notDone;
        if (!removed.empty()) {
            text += earlier.hadEarlier() ? "\r\n这次已经写入的以下报表没有保留:"
                                         : "\r\n已经写入的以下报表随文件夹一起删除了:";
            for (const std::string& name : removed) text += "\r\n" + common::fs::joinPath(folder, name);
        }
        common::messageBox(text, common::kOk | common::kIconWarning, kMessageTitle);
        return false;
    }
    // A program closed meanwhile ends with the reports written; it opens no window any more.
    if (list.empty() || platform::programEnding()) return true;
    std::string stock = setting(context, "yhsz", "ylc");
    std::string kerf = setting(context, "yhsz", "jf");
    auto jlxcd = common::bindFunction<common::exports::JLXCDFn>("tavrin", "JLXCD");
    jlxcd(list.c_str(), stock.c_str(), kerf.c_str(), templatePath(context, "XCLL.xls").c_str(),
          folder.c_str(), baseName.c_str());
    return true;
}

}  // namespace

DataFileList tickedDataFiles(const OutputContext& context, const char* question) {
    std::string dataFolder = setting(context, "mlsz", "data");
    std::vector<std::string> folders;
    int tickedProjects = 0;
    for (const TreeProject& project : context.tree) {
        if (project.ticked && !project.categories.empty()) ++tickedProjects;
        for (const TreeCategory& category : project.categories)
            if (category.ticked)
                folders.push_back(dataFolder + "/" + project.name + "/" + category.name + "/DATA/");
    }
    if (tickedProjects > 1 && common::messageBox(question, common::kOkCancel | common::kIconWarning,
                                                 kMessageTitle) == common::MessageAnswer::Cancel)
        return {};
    DataFileList files;
    for (const std::string& folder : folders)
        for (const std::string& file : common::fs::listFiles(folder)) addDataFile(files, folder, file);
    return files;
}

DataFileList selectedDataFiles(const OutputContext& context) {
    if (!context.categoryList) return {};
    return selectedList(context.listDataFolder, *context.categoryList);
}

void sayLeftOutFiles(const std::vector<LeftOutFile>& leftOut) {
    if (leftOut.empty()) return;
    std::vector<std::pair<std::string, std::string>> files;
    for (const LeftOutFile& file : leftOut) files.emplace_back(file.path, file.reason);
    common::messageBox(common::leftOutFilesText(files), common::kOk | common::kIconWarning, kMessageTitle);
}

std::string collectTickedDataFiles(const OutputContext& context, const char* question) {
    return saidList(tickedDataFiles(context, question));
}

std::string collectSelectedDataFiles(const OutputContext& context) {
    return saidList(selectedDataFiles(context));
}

void exportTickedDrawingTable(const OutputContext& context, int keepOpen, const std::string& outputFolder,
                              const std::string& reportName) {
    callXcclbg(context, collectTickedDataFiles(context), keepOpen, outputFolder, reportName);
}

void exportSelectedDrawingTable(const OutputContext& context, int keepOpen, const std::string& outputFolder,
                                const std::string& reportName) {
    callXcclbg(context, collectSelectedDataFiles(context), keepOpen, outputFolder, reportName);
}

bool buildTickedProductionReports(const OutputContext& context) {
    return buildProductionReports(context, true);
}
bool buildSelectedProductionReports(const OutputContext& context) {
    return buildProductionReports(context, false);
}

void optimiseTickedDesigns(const OutputContext& context) {
    callXcyh(context, collectTickedDataFiles(context, kTickedOptimiseQuestion));
}

void SelectionOptimizer::optimiseSelectedDesigns(const OutputContext& context,
                                                 const std::vector<ListRow>& listView) {
    callXcyh(context, saidList(selectedList(context.listDataFolder, listView)));
}

// The output folder is the report folder as szwj.ini holds it when the export runs.
void exportTickedToReport(const OutputContext& context) {
    std::string list = collectTickedDataFiles(context);
    callXcclbg(context, list, 1, setting(context, "mlsz", "bgml"), "工程总报表");
}

void exportSelectedToReport(const OutputContext& context) {
    std::string list = collectSelectedDataFiles(context);
    callXcclbg(context, list, 1, setting(context, "mlsz", "bgml"), context.currentItem);
}

void optimiseSelectedInList(const OutputContext& context) {
    if (!context.categoryList) return;
    SelectionOptimizer optimizer;
    optimizer.optimiseSelectedDesigns(context, *context.categoryList);
}

void editMaterialData(const OutputContext& context, SystemComboBox& casementWindow,
                      SystemComboBox& casementDoor, SystemComboBox& slidingWindow,
                      SystemComboBox& slidingDoor) {
    ProfileDatabase database(context.runDirectory);
    common::bindFunction<common::exports::QDCXFn>("pelmor", "QDCX")();
    database.fillSystemCombos(casementWindow, casementDoor, slidingWindow, slidingDoor);
}

void editSettings() { common::bindFunction<common::exports::QDSZFn>("venlow", "QDSZ")(); }

void editReportNotes() { common::bindFunction<common::exports::BBSMFn>("nolvek", "BBSM")(); }

void previewMaterialDataFile(const std::string& materialDataFile) {
    common::bindFunction<common::exports::YLSJFn>("tavrin", "YLSJ")(materialDataFile.c_str());
}

}  // namespace lumvex
