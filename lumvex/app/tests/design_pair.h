// A design as the editor saves it, for the tests of the report and output commands: its DesignFile
// (without elements) in the category folder and its MaterialDataFile in the DATA folder.
#pragma once

#include <string>

#include "common/fs.h"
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

}  // namespace lumvex::testing
