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
constexpr int kCheckColumn = 5;
constexpr int kMinimumColumn = 6;
}  // namespace

std::vector<Piece> gatherPieces(const std::vector<LoadedDesign>& designs) {
    std::vector<Piece> pieces;
    for (const LoadedDesign& design : designs)
        for (const ProfileLine& line : design.profileLines)
            pieces.push_back({line.name, line.code, line.cutLength, line.quantity, line.endAngle1,
                              line.endAngle2, std::string()});
    return pieces;
}

void storeMaterialGroups(OptimisationRun& run, std::vector<MaterialGroup> groups,
                         const std::string& stockLength, const std::string& kerf) {
    run.groups = std::move(groups);
    run.stockLength = common::textToInt(stockLength);
    run.kerf = common::textToInt(kerf);
}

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

    const bool fixedByDefault = common::textIsYes(common::iniRead(run.settingsFile, "yhsz", "sfdc"));
    run.defaultMinimum = fixedByDefault ? common::iniRead(run.settingsFile, "yhsz", "yhl") + "%" : "";
    for (int k = 1; k <= groups; ++k) {
        const Piece& first = run.groups[static_cast<size_t>(k - 1)].front();
        grid.setCellText(k, 0, common::intToText(k));
        grid.setCellText(k, 1, first.name);
        grid.setCellText(k, 2, first.code);
        grid.setCellText(k, 3, common::intToText(run.stockLength));
        grid.setCellText(k, 4, common::intToText(run.kerf));
        grid.setCellChecked(k, kCheckColumn, fixedByDefault);
        grid.setCellText(k, kMinimumColumn, run.defaultMinimum);
    }
    grid.setRangeReadOnly(0, 0, 100, 2, true);
    grid.setRangeCentred(0, 0, 100, 6);
}

void onFixedLengthToggled(platform::Grid& grid, const OptimisationRun& run, int row, int column) {
    if (column != kCheckColumn) return;
    if (grid.cellChecked(row, kCheckColumn))
        grid.setCellText(row, kMinimumColumn, run.defaultMinimum.empty() ? "95%" : run.defaultMinimum);
    else
        grid.setCellText(row, kMinimumColumn, "");
}

namespace {

// The number a settings cell holds as a whole (full-width forms and surrounding spaces allowed,
// "%" after it where allowed); nothing when the text is not entirely an unsigned decimal number
// that a single-precision setting can hold.
std::optional<double> settingValue(const std::string& cell, bool percent) {
    std::string text = common::foldFullWidth(cell);
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    if (percent && !text.empty() && text.back() == '%') text.pop_back();
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    std::optional<double> value = common::decimalValue(std::string_view(text).substr(start));
    if (!value || !std::isfinite(static_cast<float>(*value))) return std::nullopt;
    return value;
}

}  // namespace

std::string checkOptimisationGrid(const platform::Grid& grid, const OptimisationRun& run, int* row,
                                  int* column) {
    for (size_t k = 1; k <= run.groups.size(); ++k) {
        const int r = static_cast<int>(k);
        const Piece& first = run.groups[k - 1].front();
        auto refuse = [&](int c, const char* rule) {
            if (row) *row = r;
            if (column) *column = c;
            return "第 " + common::intToText(r) + " 行(" + first.name + " " + first.code + ")的“" +
                   grid.cellText(0, c) + "”" + rule + ",现在是“" + grid.cellText(r, c) + "”。";
        };
        std::optional<double> stock = settingValue(grid.cellText(r, 3), false);
        if (!stock || *stock <= 0) return refuse(3, "必须是大于 0 的数字");
        std::optional<double> kerf = settingValue(grid.cellText(r, 4), false);
        if (!kerf) return refuse(4, "必须是不小于 0 的数字");
        if (grid.cellChecked(r, kCheckColumn)) {
            std::optional<double> minimum = settingValue(grid.cellText(r, kMinimumColumn), true);
            if (!minimum || *minimum > 100) return refuse(kMinimumColumn, "必须是 0 到 100 之间的数字");
        }
    }
    return {};
}

void readOptimisationGrid(const platform::Grid& grid, OptimisationRun& run) {
    run.settings.clear();
    for (size_t k = 1; k <= run.groups.size(); ++k) {
        const int row = static_cast<int>(k);
        GroupSettings s;
        s.stockLength = static_cast<float>(common::textToDouble(grid.cellText(row, 3)));
        s.kerf = static_cast<float>(common::textToDouble(grid.cellText(row, 4)));
        s.fixedLength = grid.cellChecked(row, kCheckColumn);
        s.minimumPercent = s.fixedLength ? common::textToInt(grid.cellText(row, kMinimumColumn)) : 0;
        run.settings.push_back(s);
    }
}

YhcxFunction boundYhcx() {
    static YhcxFunction fn = common::bindFunction<YhcxFunction>("sarbek", "yhcx");
    return fn;
}

void optimiseGroups(OptimisationRun& run, YhcxFunction yhcx,
                    const std::function<void(int group, const std::string& label)>& step) {
    run.planRecords.clear();
    run.requisitionRecords.clear();
    const int count = static_cast<int>(run.groups.size());
    for (int k = 1; k <= count; ++k) {
        MaterialGroup& group = run.groups[static_cast<size_t>(k - 1)];
        const GroupSettings s = static_cast<size_t>(k) <= run.settings.size()
                                    ? run.settings[static_cast<size_t>(k - 1)]
                                    : GroupSettings{};
        mergeEqualPieceLengths(group);
        const Piece& first = group.front();
        if (step)
            step(k, "正在优化: " + first.name + " # " + first.code + " -<" +
                        common::intToText(wholePercent(k, count)) + ">%");
        const std::string pieces = piecesText(group);
        const std::string angles = groupAngleText(group);
        char* block = nullptr;
        const char* plan = yhcx(first.name.c_str(), first.code.c_str(), s.stockLength, s.kerf,
                                static_cast<int32_t>(group.size()), pieces.c_str(), s.minimumPercent,
                                angles.c_str(), &block);
        OptimisationResult result{first.name, first.code, plan ? std::string(plan) : std::string(), 0, 0};
        const std::string list = block ? std::string(block) : std::string();
        std::free(block);
        run.planRecords.push_back(result);
        addRequisitionRecords(run.requisitionRecords, result, list, s.stockLength);
    }
}

}  // namespace tavrin
