// Tests of the office layer: a scratch workbook made by an office, a sheet of a workbook read back
// as CSV through an office, the cause of a failed call, and this program's office processes.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/office/office.h"
#include "platform/testing/process_group.h"

namespace platform::office::testing {

// A workbook of two rows on sheet "S1": A1 "title", row 2 the model row (height 30 pt), row 3
// "total"; written in `folder` under `name`, converted from flat ODF to Excel 97 by `office`.
inline std::string scratchWorkbook(Office& office, const std::string& folder,
                                   const std::string& name = "scratch.xls") {
    const std::string fods = folder + "/scratch.fods";
    std::ofstream(fods) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="30pt" style:use-optimal-row-height="false"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="S1">
 <table:table-row><table:table-cell office:value-type="string"><text:p>title</text:p></table:table-cell></table:table-row>
 <table:table-row table:style-name="ro1"><table:table-cell office:value-type="string"><text:p>model</text:p></table:table-cell></table:table-row>
 <table:table-row><table:table-cell office:value-type="string"><text:p>total</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)";
    const std::string xls = folder + "/" + name;
    office.convertFile(fods, xls, "MS Excel 97");
    return xls;
}

// The sheet at a 1-based position as CSV (comma, double quotes, UTF-8, formulas as values), read
// through `office` into a folder "csv" of `folder`.
inline std::string sheetCsv(Office& office, const std::string& xls, int position, const std::string& folder) {
    // With a sheet number the office appends "-" + the sheet's name to the file name.
    const std::string csvFolder = folder + "/csv";
    std::filesystem::remove_all(csvFolder);
    std::filesystem::create_directory(csvFolder);
    office.convertFile(xls, csvFolder + "/out.csv", "Text - txt - csv (StarCalc)",
                       "44,34,76,1,,0,false,true,false,false,false," + std::to_string(position));
    std::string text;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(csvFolder)) {
        text = platform::testing::readText(entry.path().string());
        ++files;
    }
    EXPECT_EQ(files, 1);
    return text;
}

// The cause of an OfficeError thrown by `call`, or nullopt when none was thrown; its message holds
// none of the office's own (English) text.
template <typename F>
std::optional<OfficeError::Cause> causeOf(F&& call) {
    try {
        call();
    } catch (const OfficeError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find("URP"), std::string::npos) << what;
        EXPECT_EQ(what.find("Exception"), std::string::npos) << what;
        return e.cause();
    }
    return std::nullopt;
}

// The processes of this program's offices (their command lines carry its pipes' names).
inline std::set<pid_t> ownOfficeProcesses() {
    return platform::testing::processesNaming("lumvex_office_" + std::to_string(getpid()) + "_");
}

}  // namespace platform::office::testing
