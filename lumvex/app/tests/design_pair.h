// A design as the editor saves it, for the tests of the report and output commands: its DesignFile
// (without elements) in the category folder and its MaterialDataFile in the DATA folder.
#pragma once

#include <string>

#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "lumvex/editor/design_file.h"

namespace lumvex::testing {

// Writes both files of the design into `categoryFolder` (no "/" at its end) and its DATA folder.
inline bool writeDesignPair(const std::string& categoryFolder, const common::LoadedDesign& design) {
    DesignFileHeader header;
    header.code = design.code;
    header.width = design.width;
    header.height = design.height;
    header.quantity = design.quantity;
    return common::fs::writeWholeFile(categoryFolder + "/" + design.code, writeDesignFile(header, {}, {})) &&
           common::fs::writeWholeFile(categoryFolder + "/DATA/" + design.code,
                                      common::writeMaterialDataFile(design));
}

// A run directory of a test's own, `folder`/run: the shipped material databases and templates
// (MCData) and szwj.ini of the build's run directory, whose data folder "门窗数据" holds the project
// A with its category 外窗 (and its DATA folder) and whose report folder is "工程文件".
struct OneCategoryRun {
    std::string run, data, reports;
    std::string category() const { return data + "/A/外窗"; }
};
inline bool makeOneCategoryRun(const std::string& shippedRun, const std::string& folder,
                               OneCategoryRun& made) {
    made.run = folder + "/run";
    made.data = made.run + "/门窗数据";
    made.reports = made.run + "/工程文件";
    return common::fs::createFolderPath(made.category() + "/DATA/") &&
           common::fs::createFolderPath(made.reports + "/") &&
           common::fs::copyFolder(shippedRun + "/MCData", made.run + "/MCData") &&
           common::fs::copyFile(shippedRun + "/szwj.ini", made.run + "/szwj.ini") &&
           common::iniWrite(made.run + "/szwj.ini", "mlsz", "data", made.data) &&
           common::iniWrite(made.run + "/szwj.ini", "mlsz", "bgml", made.reports);
}

}  // namespace lumvex::testing
