// The settling of what dead one-click commands set aside, over a report folder whose bookkeeping
// holds the input as a command's record: the one-click folder (reports, the staging folder of their
// writes, a file of the user's), its earlier reports aside, another folder, links to a folder outside.
// Afterwards nothing outside is changed, only the two folders the record names may have changed, a
// folder is removed or dropped for a whole set only when it held nothing but the record's reports with
// the contents it noted, an earlier folder that was set aside is back or gone unless the user is told
// where it is (also for a record that cannot be read), and a put-back folder holds the earlier
// reports as they were.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "common/fs.h"
#include "fuzz/folder_snapshot.h"
#include "fuzz/fuzz_support.h"
#include "lumvex/app/earlier_reports.h"

namespace {

namespace fs = common::fs;
using lumvex::kOneClickFolderName;
namespace stdfs = std::filesystem;

using fuzz::snapshot;

// The entries below one top-level name, with the name taken off.
std::map<std::string, std::string> below(const std::map<std::string, std::string>& all,
                                         const std::string& top) {
    std::map<std::string, std::string> out;
    for (const auto& [name, what] : all)
        if (name.rfind(top + "/", 0) == 0) out[name.substr(top.size() + 1)] = what;
    return out;
}

std::string topOf(const std::string& name) { return name.substr(0, name.find('/')); }

// Whether a folder, as a snapshot of it reads, holds nothing but the record's reports (as plain files,
// each with the content the record noted for it, where it noted one) and the staging folder.
bool commandsOwn(const std::map<std::string, std::string>& inFolder, const lumvex::EarlierRecord& record) {
    for (const auto& [name, what] : inFolder) {
        if (topOf(name) == fs::kStagingFolderName && (name != topOf(name) || what == "folder")) continue;
        size_t i = 0;
        while (i < record.expected.size() && record.expected[i] != name) ++i;
        if (i == record.expected.size() || what == "folder" || what.rfind("link to ", 0) == 0) return false;
        if (const auto noted = record.wrote.find(i);
            noted != record.wrote.end() && fs::contentOfBytes(what) != noted->second)
            return false;
    }
    return true;
}

void write(const std::string& path, const std::string& bytes) {
    fuzz::check(fs::writeWholeFile(path, bytes), "a scratch file could not be written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = fuzz::scratchPath("", true);
    fuzz::check(!root.empty(), "no scratch folder");
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(root, ec)) stdfs::remove_all(entry.path(), ec);

    fuzz::Input input(data, size);
    const std::string record(input.until('\0'));
    const uint8_t flags = input.byte();

    const std::string outside = root + "/outside", reports = root + "/reports";
    const std::string folder = "A(工艺单)", aside = ".A(工艺单).earlier-abc123";
    fuzz::check(fs::createFolderPath(outside + "/") && fs::createFolderPath(reports + "/other/") &&
                    fs::createFolderPath(reports + "/" + kOneClickFolderName + "/"),
                "the folders could not be made");
    write(outside + "/a.xls", "outside a");
    write(outside + "/b.xls", "outside b");
    write(reports + "/other/a.xls", "other a");
    if (flags & 1) {  // the visible folder: whole, part of a set or empty, the reports' staging, the user's
        fuzz::check(fs::createFolderPath(reports + "/" + folder + "/"), "the folder could not be made");
        if (flags & 2) write(reports + "/" + folder + "/a.xls", "new a");
        if (flags & 4) write(reports + "/" + folder + "/b.xls", "new b");
        if (flags & 16) {
            fuzz::check(fs::createFolderPath(reports + "/" + folder + "/" + fs::kStagingFolderName + "/"),
                        "the folder could not be made");
            write(reports + "/" + folder + "/" + fs::kStagingFolderName + "/create.lock", "");
        }
        if (flags & 32) write(reports + "/" + folder + "/mine.txt", "the user's");
    }
    if (flags & 8) {  // the earlier reports aside
        fuzz::check(fs::createFolderPath(reports + "/" + aside + "/sub/"), "the folder could not be made");
        write(reports + "/" + aside + "/a.xls", "earlier a");
        write(reports + "/" + aside + "/sub/c.dxf", "earlier c");
    }
    fuzz::check(::symlink(fs::toOsPath(outside).c_str(), fs::toOsPath(reports + "/lnk").c_str()) == 0 &&
                    ::symlink(fs::toOsPath(outside + "/a.xls").c_str(),
                              fs::toOsPath(reports + "/lnkfile").c_str()) == 0,
                "a link could not be made");
    write(reports + "/" + kOneClickFolderName + "/record0", record);

    const std::map<std::string, std::string> outsideBefore = snapshot(outside);
    const std::map<std::string, std::string> before = snapshot(reports);
    const std::vector<std::string> stuck = lumvex::settleEarlierReports(reports);
    const std::map<std::string, std::string> after = snapshot(reports);

    fuzz::check(snapshot(outside) == outsideBefore, "a folder outside was changed through a link");
    const std::optional<lumvex::EarlierRecord> read = lumvex::readEarlierRecord(record);
    if (read)
        fuzz::check(lumvex::readEarlierRecord(lumvex::writeEarlierRecord(*read)) == read,
                    "a record reads back otherwise");
    auto named = [&](const std::string& name) {
        const std::string top = topOf(name);
        return read && !top.empty() && (top == read->folder || top == read->aside);
    };
    for (const auto& [name, what] : before) {
        if (named(name) || topOf(name) == kOneClickFolderName) continue;
        const auto now = after.find(name);
        fuzz::check(now != after.end() && now->second == what,
                    "something the record does not name was changed");
    }
    for (const auto& [name, what] : after)
        fuzz::check(before.count(name) != 0 || named(name) || topOf(name) == kOneClickFolderName,
                    "something appeared that the record does not name");
    if (!read) {
        fuzz::check(after == before || below(after, kOneClickFolderName).count("lock") != 0,
                    "a record no command wrote was acted on");
        fuzz::check(after.count(std::string(kOneClickFolderName) + "/record0") != 0,
                    "a record no command wrote was removed");
        // Its command's earlier folder, if it set one aside, is named.
        bool named = before.count(aside) == 0;
        for (const std::string& text : stuck)
            named = named || text.find(reports + "/" + aside) != std::string::npos;
        fuzz::check(named, "a hidden folder a damaged record may have left is not named");
        return 0;
    }
    // A folder in the record's place is removed, or replaced by its earlier one, only when it was the
    // command's own.
    const auto folderBefore = before.find(read->folder);
    if (folderBefore != before.end() && folderBefore->second == "folder" &&
        (after.count(read->folder) == 0 || below(after, read->folder) != below(before, read->folder)))
        fuzz::check(commandsOwn(below(before, read->folder), *read) &&
                        (read->made || below(before, read->folder).empty()),
                    "a folder that is not the command's own was removed");
    // An earlier folder set aside is never left hidden without a word.
    const auto asideBefore = before.find(read->aside);
    if (!read->aside.empty() && asideBefore != before.end() && asideBefore->second == "folder" &&
        stuck.empty()) {
        fuzz::check(after.count(read->aside) == 0, "an earlier folder stays hidden");
        const auto folderAfter = after.find(read->folder);
        if (folderAfter != after.end() && folderAfter->second == "folder" &&
            below(after, read->folder) == below(before, read->aside))
            return 0;
        // Not put back: the visible folder was a whole set of the record's reports, and nothing else.
        fuzz::check(folderBefore != before.end() && commandsOwn(below(before, read->folder), *read),
                    "the earlier folder was dropped for a folder that is not the command's own");
        for (const std::string& report : read->expected)
            fuzz::check(before.count(read->folder + "/" + report) != 0 &&
                            after.count(read->folder + "/" + report) != 0,
                        "the earlier folder was dropped for a folder that is not a whole set");
    }
    for (const std::string& text : stuck)
        fuzz::check(text.find(reports + "/" + read->aside) != std::string::npos,
                    "a folder left aside is not named");
    return 0;
}
