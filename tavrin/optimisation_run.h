// One run of the profile optimisation: its pieces grouped by material, the settings the user
// confirms in the grid, and the optimiser's answers. Each settings window owns its run, so two
// runs open at once never read or write each other's groups, folder or records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/exports.h"
#include "platform/grid.h"
#include "tavrin/design_data.h"
#include "tavrin/optimisation_groups.h"

namespace tavrin {

// The settings of one material row once the user confirmed.
struct GroupSettings {
    float stockLength = 0;
    float kerf = 0;
    bool fixedLength = false;
    int32_t minimumPercent = 0;  // 0: no fixed-length step
};

struct OptimisationRun {
    int32_t mode = 0;  // 0: the plans open in a window; otherwise the requisition and document are written
    std::vector<MaterialGroup> groups;
    double stockLength = 0;  // mm, as the settings give them ("4.5" stays 4.5)
    double kerf = 0;
    std::string defaultMinimum;  // "90%" with the fixed-length option on by default, else empty
    // Where the requisition and the plan document go (mode other than 0).
    std::string templatePath, outputFolder, baseName;
    // szwj.ini: [yhsz] sfdc and yhl, [gcmc] data.
    std::string settingsFile;

    std::vector<GroupSettings> settings;
    std::vector<OptimisationResult> planRecords;
    std::vector<OptimisationResult> requisitionRecords;
};

// The profile pieces of the designs, in design order and line order.
std::vector<Piece> gatherPieces(const std::vector<LoadedDesign>& designs);

// Sorted, grouped by code and kept with the stock length and kerf the two texts read as.
void storeMaterialGroups(OptimisationRun& run, std::vector<MaterialGroup> groups,
                         const std::string& stockLength, const std::string& kerf);

// Header, one row per group, the check-box column, widths, read-only and centred cells.
void fillOptimisationGrid(platform::Grid& grid, OptimisationRun& run);

// The grid's cell event: ticking column 5 writes the default minimum (or "95%"), unticking clears it.
void onFixedLengthToggled(platform::Grid& grid, const OptimisationRun& run, int row, int column);

// The first setting of the grid the optimiser cannot run with: a stock length that is not a number
// above 0 and up to 20000 mm, a kerf that is not a number from 0 to 50 mm below the stock length,
// or (fixed-length rows) a minimum that is not a whole number from 0 to 100 (with or without "%").
// Empty when every row can run; otherwise the message naming the row, the column and the range.
// `row` and `column` receive the cell.
std::string checkOptimisationGrid(const platform::Grid& grid, const OptimisationRun& run, int* row = nullptr,
                                  int* column = nullptr);

// The confirmed settings of every group row.
void readOptimisationGrid(const platform::Grid& grid, OptimisationRun& run);

// The optimiser as Tavrin calls it (Sarbek's yhcx, bound at its first call).
using YhcxFunction = common::exports::yhcxFn;
YhcxFunction boundYhcx();

// Runs the optimiser once per group (equal lengths merged first) and fills the plan and
// requisition records. Before each group `step` is called with its 1-based number and label.
void optimiseGroups(OptimisationRun& run, YhcxFunction yhcx,
                    const std::function<void(int group, const std::string& label)>& step);

// The materials of a finished run the optimiser did not optimise or left pieces of uncut, one line
// each with what it left undone, under a heading saying they are not in the requisition; empty when
// every material was cut whole.
std::string materialsLeftShortText(const OptimisationRun& run);

}  // namespace tavrin
