// A report folder as a one-click killed in the middle left it, seen after the disk was mounted again:
// every folder and file in it made anew with the same content (other file numbers), or its records as
// the earlier build wrote them (the new folder's file number, no contents).
#pragma once

#include <filesystem>
#include <string>

#include "common/fs.h"
#include "lumvex/app/earlier_reports.h"

namespace lumvex::testing {

// Every entry of the report folder copied anew and put in its place: what a remount changes (the file
// numbers) and nothing else.
inline void mountAgain(const std::string& reportFolder) {
    namespace stdfs = std::filesystem;
    const stdfs::path base = common::fs::toOsPath(reportFolder);
    for (const auto& entry : stdfs::directory_iterator(base)) {
        const stdfs::path copy = entry.path().string() + ".remounted";
        stdfs::copy(entry.path(), copy, stdfs::copy_options::recursive | stdfs::copy_options::copy_symlinks);
        stdfs::remove_all(entry.path());
        stdfs::rename(copy, entry.path());
    }
}

// Every record of the report folder rewritten as the earlier build wrote it: after "made" the new
// folder's file number (here one no folder has), and no contents of the reports.
inline void asEarlierBuildRecords(const std::string& reportFolder) {
    namespace stdfs = std::filesystem;
    const stdfs::path book = common::fs::toOsPath(reportFolder) / kOneClickFolderName;
    for (const auto& entry : stdfs::directory_iterator(book)) {
        if (entry.path().filename().string().rfind("record", 0) != 0) continue;
        const std::string path = common::fs::fromOsPath(entry.path());
        std::string bytes;
        if (!common::fs::readWholeFile(path, bytes)) continue;
        std::optional<EarlierRecord> record = readEarlierRecord(bytes);
        if (!record) continue;
        const bool made = record->made;
        record->made = false;
        record->wrote.clear();
        std::string earlier = writeEarlierRecord(*record);
        const std::string number = "made 987654321";
        if (made) earlier += std::to_string(number.size()) + ":" + number + "\n";
        common::fs::writeWholeFile(path, earlier);
    }
}

}  // namespace lumvex::testing
