// The drawing-table workbook: one worksheet per design with its lists, sizes and picture.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin {

// Writes output folder + "/" + base name + ".xls" from the template; keep-open 1 hands the saved
// workbook to the desktop's office application.
void exportDrawingTable(const std::string& dataFileList, const std::string& templatePath,
                        const std::string& outputFolder, const std::string& baseName, int32_t keepOpen);

}  // namespace tavrin
