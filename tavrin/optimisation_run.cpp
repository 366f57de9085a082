// One run of the profile optimisation: its pieces grouped by material, the settings the user
// confirms in the grid, and the optimiser's answers.
#include "tavrin/optimisation_run.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "common/binding.h"
#include "common/ini.h"
#include "common/texts.h"
#include "tavrin/progress_window.h"

namespace tavrin {

namespace {
// Column 5 is the "定尺优化" check box. Column 6 is the "不低于值" text, which is filled only while that
// row's box is ticked.
constexpr int kCheckColumn = 5;
constexpr int kMinimumColumn = 6;
}  // namespace

// Each profile line is copied member by member into a piece, designs first and lines within a
// design next. The seventh member of every piece starts as an empty string and is not copied from
// the line.
std::vector<Piece> gatherPieces(const std::vector<LoadedDesign>& designs) {
    std::vector<Piece> pieces;
    for (const LoadedDesign& design : designs)
        for (const ProfileLine& line : design.profileLines)
            pieces.push_back({line.name, line.code, line.cutLength, line.quantity, line.endAngle1,
                              line.endAngle2, std::string()});
    return pieces;
}

// The two texts are parsed once here; fillOptimisationGrid then writes the same stock length and
// kerf into every material row as its starting values.
void storeMaterialGroups(OptimisationRun& run, std::vector<MaterialGroup> groups,
                         const std::string& stockLength, const std::string& kerf) {
    run.groups = std::move(groups);
    run.stockLength = common::textToDouble(stockLength);
    run.kerf = common::textToDouble(kerf);
}

// Row 0 is the header and row k shows group k-1. For example, three groups give rows 0 to 3.
void fillOptimisationGrid(platform::Grid& grid, OptimisationRun& run) {
    const int groups = static_cast<int>(run.groups.size());
    grid.setColumnCount(7);
    while (grid.rowCount() > 1) grid.deleteRow(grid.rowCount() - 1);
    if (grid.rowCount() == 0) grid.appendRow();
    for (int k = 1; k <= groups; ++k) grid.appendRow();
    const char* headers[] = {"序号", "材料名称", "材料代号", "原料长度", "锯    缝", "定尺优化", "不低于值"};
    for (int c = 0; c < 7; ++c) grid.setCellText(0, c, headers[c]);
    grid.setColumnKind(kCheckColumn, platform::ColumnKind::CheckBox);
    grid.setColumnWidth(0, 50);

    // With [yhsz] sfdc on, every row starts ticked and its minimum is [yhsz] yhl plus "%" (yhl
    // "90" gives "90%"). With sfdc off, the default stays empty and rows start unticked.
    const bool fixedByDefault = common::textIsYes(common::iniRead(run.settingsFile, "yhsz", "sfdc"));
    run.defaultMinimum = fixedByDefault ? common::iniRead(run.settingsFile, "yhsz", "yhl") + "%" : "";
    for (int k = 1; k <= groups; ++k) {
        // front() needs every group to hold at least one piece.
        const Piece& first = run.groups[static_cast<size_t>(k - 1)].front();
        grid.setCellText(k, 0, common::intToText(k));
        grid.setCellText(k, 1, first.name);
        grid.setCellText(k, 2, first.code);
        grid.setCellText(k, 3, common::doubleToText(run.stockLength));
        grid.setCellText(k, 4, common::doubleToText(run.kerf));
        grid.setCellChecked(k, kCheckColumn, fixedByDefault);
        grid.setCellText(k, kMinimumColumn, run.defaultMinimum);
    }
    // Number, name and code (columns 0 to 2) are locked; stock, kerf, the check box and the
    // minimum stay editable.
    grid.setRangeReadOnly(0, 0, 100, 2, true);
    grid.setRangeCentred(0, 0, 100, 6);
}

// Every cell event comes here; only events on the check-box column change anything. Ticking writes
// the default minimum, or "95%" when the settings give none.
void onFixedLengthToggled(platform::Grid& grid, const OptimisationRun& run, int row, int column) {
    if (column != kCheckColumn) return;
    if (grid.cellChecked(row, kCheckColumn))
        grid.setCellText(row, kMinimumColumn, run.defaultMinimum.empty() ? "95%" : run.defaultMinimum);
    else
        grid.setCellText(row, kMinimumColumn, "");
}

namespace {

// The three settings of a row as the user types them: a stock bar a shop can hold, a saw kerf, and
// the minimum yield of a fixed-length run in whole percent.
const common::NumberField kStockField{"原料长度", 0, 20000, false, true};
const common::NumberField kKerfField{"锯缝", 0, 50};
const common::NumberField kMinimumField{"不低于值", 0, 100, true, false, true};

}  // namespace

// Rows are checked in group order, and within a row in this order: stock, kerf, kerf below stock,
// then the minimum only on ticked rows. The first failure returns at once. For example, stock 6000
// with kerf 6000 fails at column 4 with "必须小于原料长度".
std::string checkOptimisationGrid(const platform::Grid& grid, const OptimisationRun& run, int* row,
                                  int* column) {
    for (size_t k = 1; k <= run.groups.size(); ++k) {
        const int r = static_cast<int>(k);
        const Piece& first = run.groups[k - 1].front();
        // The message takes the column's name from header row 0 and quotes the cell's current
        // text; the out-pointers are optional.
        auto refuse = [&](int c, const std::string& rule) {
            if (row) *row = r;
            if (column) *column = c;
            return "第 " + common::intToText(r) + " 行(" + first.name + " " + first.code + ")的“" +
                   grid.cellText(0, c) + "”" + rule + ",现在是“" + grid.cellText(r, c) + "”。";
        };
        const common::TypedNumber stock = common::readTypedNumber(grid.cellText(r, 3), kStockField);
        if (!stock.value) return refuse(3, common::numberFieldRule(kStockField));
        const common::TypedNumber kerf = common::readTypedNumber(grid.cellText(r, 4), kKerfField);
        if (!kerf.value) return refuse(4, common::numberFieldRule(kKerfField));
        if (*kerf.value >= *stock.value) return refuse(4, "必须小于原料长度");
        if (grid.cellChecked(r, kCheckColumn) &&
            !common::readTypedNumber(grid.cellText(r, kMinimumColumn), kMinimumField).value)
            return refuse(kMinimumColumn, common::numberFieldRule(kMinimumField));
    }
    // An empty text means every row passed.
    return {};
}

// Settings are rebuilt from scratch, one per group in group order, so settings[k-1] always belongs
// to group k-1.
void readOptimisationGrid(const platform::Grid& grid, OptimisationRun& run) {
    run.settings.clear();
    for (size_t k = 1; k <= run.groups.size(); ++k) {
        const int row = static_cast<int>(k);
        GroupSettings s;
        // Read as the check read them: a confirmed grid holds no other number.
        auto number = [&](int column, const common::NumberField& field) {
            return common::readTypedNumber(grid.cellText(row, column), field).value.value_or(0.0);
        };
        s.stockLength = static_cast<float>(number(3, kStockField));
        s.kerf = static_cast<float>(number(4, kKerfField));
        s.fixedLength = grid.cellChecked(row, kCheckColumn);
        // Unticked rows get 0, which optimiseGroups passes on as "no fixed-length step". A typed
        // "95%" becomes 95.
        s.minimumPercent = s.fixedLength ? static_cast<int32_t>(number(kMinimumColumn, kMinimumField)) : 0;
        run.settings.push_back(s);
    }
}

// The function is bound once, on the first call, and every later call returns the same pointer.
YhcxFunction boundYhcx() {
    static YhcxFunction fn = common::bindFunction<YhcxFunction>("sarbek", "yhcx");
    return fn;
}

// Both record lists are cleared first, so a second run replaces rather than adds.
void optimiseGroups(OptimisationRun& run, YhcxFunction yhcx,
                    const std::function<void(int group, const std::string& label)>& step) {
    run.planRecords.clear();
    run.requisitionRecords.clear();
    const int count = static_cast<int>(run.groups.size());
    for (int k = 1; k <= count; ++k) {
        MaterialGroup& group = run.groups[static_cast<size_t>(k - 1)];
        // A group without a confirmed setting runs with all-zero settings.
        const GroupSettings s = static_cast<size_t>(k) <= run.settings.size()
                                    ? run.settings[static_cast<size_t>(k - 1)]
                                    : GroupSettings{};
        // Merging changes run.groups in place and happens before the texts are built. The piece
        // count passed below is therefore the merged count, and the grid's group is changed for
        // good.
        mergeEqualPieceLengths(group);
        const Piece& first = group.front();
        if (step)
            step(k, "正在优化: " + first.name + " # " + first.code + " -<" +
                        common::intToText(wholePercent(k, count)) + ">%");
        const std::string pieces = piecesText(group);
        const std::string angles = groupAngleText(group);
        // The optimiser returns its stock/bar list through block; it is copied into list before
        // std::free releases it.
        char* block = nullptr;
        const char* plan = yhcx(first.name.c_str(), first.code.c_str(), s.stockLength, s.kerf,
                                static_cast<int32_t>(group.size()), pieces.c_str(), s.minimumPercent,
                                angles.c_str(), &block);
        // Bars and stock length start at 0 here; addRequisitionRecords fills the requisition
        // records from the list instead.
        OptimisationResult result{first.name, first.code, plan ? std::string(plan) : std::string(), 0, 0, ""};
        result.note = optimiserNotes(result.planText);
        const std::string list = block ? std::string(block) : std::string();
        std::free(block);
        // Every group gets exactly one plan record, even with an empty plan, while its requisition
        // records depend on the list and the note.
        run.planRecords.push_back(result);
        addRequisitionRecords(run.requisitionRecords, result, list, s.stockLength);
    }
}

// Each material with a note adds one line, prefixed by "\r\n" so the heading and every line stand
// on lines of their own.
std::string materialsLeftShortText(const OptimisationRun& run) {
    std::string lines;
    for (const OptimisationResult& r : run.planRecords)
        if (!r.note.empty()) lines += "\r\n" + r.name + " " + r.code + ": " + r.note;
    if (lines.empty()) return {};
    return "以下材料没有全部优化下料,领料单上的支数不含没有下料的型材,请另行备料:" + lines;
}

}  // namespace tavrin
