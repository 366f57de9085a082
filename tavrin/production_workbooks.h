// The door/window table, accessory requisition and glass purchase order workbooks of a DataFileList.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "tavrin/design_data.h"

namespace tavrin {

// A glass line of the purchase order: the stored line with the code of its design.
struct GlassOrderLine {
    std::string name;
    double width = 0.0;
    double height = 0.0;
    int32_t count = 0;
    std::string kind;
    std::string designCode;
};

struct MergedLines {
    std::vector<AccessoryLine> accessories;
    std::vector<GlassOrderLine> glass;
};

// All accessory and glass lines of the designs in order; accessories of equal name and 规格 and
// glass of equal name, kind, design code and size (within 1e-7) merged into the first of them.
MergedLines mergeAccessoriesAndGlass(const std::vector<LoadedDesign>& designs);

// "2024年5月7日" followed by "8时5分3秒", "8时5分", "8时" or nothing, by the first of seconds,
// minutes and hour that is not 0.
std::string dateAndTimeText(const common::DateTime& t);

// The title of a workbook: base name + title word + yy.m.d + ")".
std::string workbookTitle(const std::string& baseName, const std::string& titleWord,
                          const common::DateTime& t);

// Writes the three workbooks into the output folder (the accessory and glass templates are
// PJLL.xls and BLLL.xls of the run directory's MCData), dated `time`. The three are put in place
// together: a failure ends the export with one message naming them, and every earlier one stays.
void buildProductionWorkbooks(const std::string& dataFileList, const std::string& templatePath,
                              const std::string& outputFolder, const std::string& baseName,
                              const std::string& runDirectory, const common::DateTime& time);
// The same from the program's run directory at the current date and time.
void buildProductionWorkbooks(const std::string& dataFileList, const std::string& templatePath,
                              const std::string& outputFolder, const std::string& baseName);

}  // namespace tavrin
