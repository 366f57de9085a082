// Test helper: the report notes as the notes' template (BZTK.xls) holds them, read back by an office.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/office/office.h"

namespace platform::testing {

// Rows 18 to 21 of column A of the template's first sheet, read back through CSV (in a folder made
// under `scratch`); empty when the sheet has fewer rows.
inline std::vector<std::string> notesInTemplate(platform::office::Office& office,
                                                const std::string& templatePath, const std::string& scratch) {
    const std::string csvFolder = scratch + "/csv";
    std::filesystem::create_directory(csvFolder);
    office.convertFile(templatePath, csvFolder + "/out.csv", "Text - txt - csv (StarCalc)",
                       "44,34,76,1,,0,false,true,false,false,false,1");
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(csvFolder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::filesystem::remove_all(csvFolder);
    std::vector<std::string> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) rows.push_back(line.substr(0, line.find(',')));
    if (rows.size() < 21) return {};
    return {rows.begin() + 17, rows.begin() + 21};
}

}  // namespace platform::testing
