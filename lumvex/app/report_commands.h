// The main window's commands that hand designs to the report, optimisation and editor libraries:
// the DataFileLists of ticked categories or selected designs and the calls of Tavrin, Pelmor,
// Venlow and Nolvek, each bound by name at its first call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumvex {

class SystemComboBox;

// The project tree as the commands read it: projects in index order, each with its categories.
struct TreeCategory {
    std::string name;
    bool ticked = false;
};
struct TreeProject {
    std::string name;
    bool ticked = false;
    std::vector<TreeCategory> categories;
};

// The list view of the current category: the column-1 text (design code) of every row and
// whether the row is selected.
struct ListRow {
    std::string code;
    bool selected = false;
};

// What the commands need of the main window, given by the window when a command runs.
struct OutputContext {
    std::string runDirectory;  // holds MCData/ and szwj.ini
    std::vector<TreeProject> tree;
    std::optional<std::vector<ListRow>> categoryList;  // nothing when the current category has none
    std::string listDataFolder;                        // the current category's DATA folder, ending in "/"
    std::string currentParent;                         // P: the project of the tree's current item
    std::string currentItem;                           // C: the tree's current item
    std::function<void()> minimiseMainWindow;          // keep-open: the spreadsheet stays in front
    std::function<void()> restoreMainWindow;           // back from minimiseMainWindow
    std::function<void()> processEvents;               // lets pending window events run
};

// The two question texts (drawing table and optimisation) differ in one character.
extern const char* const kTickedTableQuestion;
extern const char* const kTickedOptimiseQuestion;
// The one-click reports with no design to write.
extern const char* const kNothingToBuild;

// A file a DataFileList leaves out, and the user-facing reason.
struct LeftOutFile {
    std::string path;
    std::string reason;
    bool operator==(const LeftOutFile&) const = default;
};
// A DataFileList (paths each followed by "|") and the files it leaves out. Only the designs the
// category's list shows are passed on (a DesignFile whose head reads), each by a usable
// MaterialDataFile of the design its file is named after (common's checkMaterialDataFile); a
// damaged one, another design's data, a missing one and one without its DesignFile are left out.
struct DataFileList {
    std::string list;
    std::vector<LeftOutFile> leftOut;
};

// The DataFileList of the plain files of each ticked category's DATA folder; the question is
// asked when categories of more than one project are ticked, Cancel giving the empty list.
DataFileList tickedDataFiles(const OutputContext& context, const char* question = kTickedTableQuestion);
// The DataFileList of the selected rows of the current category's list view.
DataFileList selectedDataFiles(const OutputContext& context);
// One message naming every file left out and why; nothing when none.
void sayLeftOutFiles(const std::vector<LeftOutFile>& leftOut);

// The list of tickedDataFiles / selectedDataFiles, after sayLeftOutFiles.
std::string collectTickedDataFiles(const OutputContext& context, const char* question = kTickedTableQuestion);
std::string collectSelectedDataFiles(const OutputContext& context);

void exportTickedDrawingTable(const OutputContext& context, int keepOpen, const std::string& outputFolder,
                              const std::string& reportName);
void exportSelectedDrawingTable(const OutputContext& context, int keepOpen, const std::string& outputFolder,
                                const std::string& reportName);

// The one-click production reports into report folder/P-C(工艺单). The earlier folder is kept until
// the drawing table and the three workbooks are all written, and put back when one is not; what a
// program that died in the middle set aside is settled first (earlier_reports.h). False, with a
// message and the earlier folder as it was, when the report folder is no folder that may be emptied,
// a report of the earlier folder is open in the desktop office, there is no design to write, another
// copy of the program is building the same folder, or a report was not written.
bool buildTickedProductionReports(const OutputContext& context);
bool buildSelectedProductionReports(const OutputContext& context);

void optimiseTickedDesigns(const OutputContext& context);

class SelectionOptimizer {
  public:
    void optimiseSelectedDesigns(const OutputContext& context, const std::vector<ListRow>& listView);
};

// The menu's report commands: "工程目录选择到报表" and "工程列表选择到报表" (also the pop-up
// "当前选择到报表"), and "列表选择优化" (also "当前选择优化").
void exportTickedToReport(const OutputContext& context);
void exportSelectedToReport(const OutputContext& context);
void optimiseSelectedInList(const OutputContext& context);

// "材料数据编辑": Pelmor's editor, then the four system combo boxes are refilled.
void editMaterialData(const OutputContext& context, SystemComboBox& casementWindow,
                      SystemComboBox& casementDoor, SystemComboBox& slidingWindow,
                      SystemComboBox& slidingDoor);
// "门窗参数设置" and "修改报表技术说明".
void editSettings();
void editReportNotes();

// Tavrin's preview of one saved MaterialDataFile.
void previewMaterialDataFile(const std::string& materialDataFile);

}  // namespace lumvex
