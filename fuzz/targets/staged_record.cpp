// The recovery of staged writes, as the start and a category's listing run it over what dead programs,
// another copy of the program and the user left behind:
//   - a category with several sets of saves in one staging folder, each stopped where the input says
//     (never committed, committed, half renamed, failed and half put back), some altered afterwards
//     (a link for its lock, record or stand-in, or a record of an earlier version), one save still
//     running, and the user's files, some named as earlier versions named their stand-ins;
//   - a category whose staging folder is a link to a folder that looks like one;
//   - a set whose commit record (and what it says of its targets and their contents) is the input,
//     beside a link to a folder outside;
//   - with a flag, the disk mounted again before the recovery: every set's record of its targets shows
//     other device and file numbers than the disk now gives;
//   - with flags, the sets of an early version keep a record of the contents (damaged: no version
//     wrote one without the other), every set's record of the contents is damaged, and the program
//     that replaces a pair writes into the files in place (their numbers stay).
// Afterwards no file outside the service's own sets is lost or changed but the designs the saves
// wrote, each design's pair is one save and the newest that was committed, or, where the recovery
// could not judge a set, named as not settled and either left as it was or put back to what the last
// save that died while putting its files back found there; every set left holds a link or is named;
// and nothing outside the categories is touched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/fs.h"
#include "fuzz/folder_snapshot.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = common::fs;
namespace stdfs = std::filesystem;

using fuzz::snapshot;

std::string content(const std::string& path) {
    std::string bytes;
    return fs::readWholeFile(path, bytes) ? bytes : "-";
}

void write(const std::string& path, const std::string& bytes) {
    fuzz::check(fs::writeWholeFile(path, bytes), "a scratch file could not be written");
}

void link(const std::string& to, const std::string& at) {
    fuzz::check(::symlink(fs::toOsPath(to).c_str(), fs::toOsPath(at).c_str()) == 0,
                "a link could not be made");
}

// Writes the file in place: the same file, new bytes.
void rewrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(fs::toOsPath(path).c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW);
    fuzz::check(fd >= 0, "a file could not be rewritten");
    fuzz::check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
                "a file could not be rewritten");
    ::close(fd);
}

std::vector<std::string> setsOf(const std::string& folder) {
    std::vector<std::string> sets;
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(fs::toOsPath(folder + "/.lumvex-staging"), ec))
        if (entry.path().filename().string().rfind("set", 0) == 0)
            sets.push_back(fs::fromOsPath(entry.path()));
    return sets;
}

// What a set recorded of its targets, as the disk shows them after it was mounted again: another
// device number and other file numbers.
void remounted(const std::string& set) {
    std::string text;
    if (!fs::isFile(set + "/targets") || !fs::readWholeFile(set + "/targets", text)) return;
    std::string out;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        std::string renumbered;
        for (size_t from = 0; from <= line.size();) {
            size_t space = line.find(' ', from);
            if (space == std::string::npos) space = line.size();
            std::string id = line.substr(from, space - from);
            const size_t colon = id.find(':');
            if (colon != std::string::npos && colon > 0)
                id = "9" + id.substr(0, colon + 1) + "9" + id.substr(colon + 1);
            renumbered += (from == 0 ? "" : " ") + id;
            from = space + 1;
        }
        out += renumbered + "\n";
    }
    write(set + "/targets", out + text.substr(at));
}

struct Stop {
    fs::StagedStep step;
    size_t index;
};
// Where a save stops; the last ones fail their second rename first and stop while putting back.
const Stop kStops[] = {
    {fs::StagedStep::Write, 0},   {fs::StagedStep::Write, 1},   {fs::StagedStep::Flush, 1},
    {fs::StagedStep::Record, 0},  {fs::StagedStep::Rename, 0},  {fs::StagedStep::Renamed, 0},
    {fs::StagedStep::Rename, 1},  {fs::StagedStep::Renamed, 1}, {fs::StagedStep::PutBack, 0},
    {fs::StagedStep::PutBack, 1},
};
constexpr size_t kStopCount = sizeof kStops / sizeof kStops[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = fuzz::scratchPath("", true);
    fuzz::check(!root.empty(), "no scratch folder");
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(root, ec)) stdfs::remove_all(entry.path(), ec);

    fuzz::Input input(data, size);
    const std::string record(input.until('\0'));
    const std::string targets(input.until('\0'));
    const uint8_t flags = input.byte();
    const std::string contents = flags & 0x20 ? std::string(input.until('\0')) : std::string();

    // Outside every category: a file, a folder that looks like a staging folder, a folder linked to.
    const std::string outside = root + "/outside", elsewhere = root + "/elsewhere", linked = root + "/linked";
    write(outside, "the user's");
    fuzz::check(fs::createFolderPath(elsewhere + "/set000001/") && fs::createFolderPath(linked + "/DATA/"),
                "the folders could not be made");
    write(elsewhere + "/set000001/commit", "lumvex staged set\n1 2 C1\nend\n");
    write(elsewhere + "/set000001/0", "design X");
    write(elsewhere + "/set000001/lock", "");
    write(linked + "/C1", "the user's");
    write(linked + "/DATA/C1", "the user's");

    // The category of the saves: C1 to C3 saved once, the user's files beside them.
    const std::string folder = root + "/外窗";
    fuzz::check(fs::createFolderPath(folder + "/DATA/"), "the category could not be made");
    auto save = [&](const std::string& code, const std::string& version) {
        return fs::writeFilesTogether(
            {{folder + "/" + code, "design " + version}, {folder + "/DATA/" + code, "data " + version}});
    };
    std::map<std::string, std::string> expected{{"C1", "0"}, {"C2", "0"}, {"C3", "0"}, {"C4", "-"}};
    // The pair a save that died while putting its files back found, while nothing newer came since:
    // what the recovery puts back, even where an unsettled set of an earlier save left it so.
    std::map<std::string, std::pair<std::string, std::string>> putBackTo;
    for (const char* code : {"C1", "C2", "C3"}) fuzz::check(save(code, "0"), "a first save failed");
    for (const char* name : {"/C1.old5", "/C2.tmp12", "/DATA/C1.tmp3", "/说明.txt"})
        write(folder + name, "the user's");

    // A save that still runs while the recovery does.
    std::unique_ptr<fs::StagedWrite> running;
    const std::string runningCode = "C" + std::to_string(1 + flags % 4);
    if (flags & 0x10) {
        running = std::make_unique<fs::StagedWrite>(
            std::vector<std::string>{folder + "/" + runningCode, folder + "/DATA/" + runningCode});
        fuzz::check(running->write(0, "design running") && running->write(1, "data running"),
                    "the running save could not write");
    }

    // The saves of the input, one after another.
    size_t leftAlone = 0;
    const int saves = input.byte() % 6;
    for (int n = 0; n < saves; ++n) {
        const std::string code = "C" + std::to_string(1 + input.byte() % 4);
        const std::string version = std::to_string(n + 1);
        const size_t stop = input.byte() % (kStopCount + 2);  // the last two: whole, failed whole
        const uint8_t change = input.byte() % 9;
        const bool fails = stop == kStopCount - 2 || stop == kStopCount - 1 || stop == kStopCount + 1;
        const std::vector<std::string> setsBefore = setsOf(folder);
        // The pair the save found: as it stands when the save records it, after the save has settled
        // the dead sets over it (a failed one of them put back), not as it stood before the call.
        std::pair<std::string, std::string> found;
        fs::setStagedFaultPoint([&](fs::StagedStep step, size_t index) {
            if (step == fs::StagedStep::Record)
                found = {content(folder + "/" + code), content(folder + "/DATA/" + code)};
            if (fails && step == fs::StagedStep::Rename && index == 1) return EIO;
            return stop < kStopCount && step == kStops[stop].step && index == kStops[stop].index
                       ? fs::kStagedStopHere
                       : 0;
        });
        const bool saved = save(code, version);
        fs::setStagedFaultPoint({});
        fuzz::check(saved == (stop == kStopCount), "a save went otherwise than stopped");
        const bool committed = stop >= 4 && !fails;
        if (stop >= kStopCount) {
            if (committed) {
                expected[code] = version;
                putBackTo.erase(code);
            }
            continue;
        }
        // The set left behind, changed afterwards: while nothing of it is replaced yet, a link for its
        // lock, record or a stand-in leaves it alone for good; a record of an earlier version (which
        // names no identities); the pair replaced by a program that knows nothing of the sets.
        std::string set;
        for (const std::string& s : setsOf(folder))
            if (std::find(setsBefore.begin(), setsBefore.end(), s) == setsBefore.end()) set = s;
        fuzz::check(!set.empty(), "a stopped save left no set");
        const bool untouched = stop <= 4;
        if (untouched && change >= 6) {
            const std::string what = change == 6 ? "/lock" : change == 7 ? "/commit" : "/0";
            fs::deleteFile(set + what);
            link(elsewhere + "/set000001" + what, set + what);
            ++leftAlone;
            continue;
        }
        // An early version's set records neither what the targets were nor what they held; with the
        // flag only the first is lost (a damaged record).
        if (change == 4 || change == 5) fs::deleteFile(set + "/targets");
        if ((change == 4 || change == 5) && !(flags & 0x08)) fs::deleteFile(set + "/contents");
        if ((flags & 0x80) && fs::isFile(set + "/contents"))
            write(set + "/contents", "lumvex staged contents\nx\n");
        if (committed) {
            expected[code] = version;
            putBackTo.erase(code);
        }
        if (fails) putBackTo[code] = found;
        if (change == 3 || change == 5) {
            expected[code] = "u" + version;
            putBackTo.erase(code);
            for (const std::string& path : {folder + "/" + code, folder + "/DATA/" + code}) {
                const std::string bytes = (path == folder + "/" + code ? "design u" : "data u") + version;
                if ((flags & 0x04) && fs::isFile(path)) {
                    rewrite(path, bytes);
                    continue;
                }
                write(path + "~", bytes);
                fuzz::check(::rename(fs::toOsPath(path + "~").c_str(), fs::toOsPath(path).c_str()) == 0,
                            "a pair could not be replaced");
            }
        }
    }

    // A category whose staging folder is a link to the folder elsewhere.
    const std::string linkedCategory = root + "/内门";
    fuzz::check(fs::createFolderPath(linkedCategory + "/DATA/"), "the second category could not be made");
    write(linkedCategory + "/C1", "design 0");
    link(elsewhere, linkedCategory + "/.lumvex-staging");

    // The set of the input: its record, what it says of the targets, two stand-ins, beside a link.
    const std::string rawCategory = root + "/raw";
    const std::string rawSet = rawCategory + "/.lumvex-staging/setINPUT0";
    fuzz::check(fs::createFolderPath(rawSet + "/") && fs::createFolderPath(rawCategory + "/DATA/"),
                "the third category could not be made");
    write(rawSet + "/commit", record);
    if (!targets.empty()) write(rawSet + "/targets", targets);
    if (!contents.empty()) write(rawSet + "/contents", contents);
    write(rawSet + "/0", "new");
    write(rawSet + "/1", "new");
    write(rawSet + "/lock", "");
    write(rawCategory + "/C1", "old");
    write(rawCategory + "/DATA/C1", "old");
    link(linked, rawCategory + "/lnk");

    if (flags & 0x40)
        for (const std::string& set : setsOf(folder)) remounted(set);

    const std::map<std::string, std::string> before = snapshot(root);

    // The start, then a listing, as the program runs them; what the start names as not settled.
    std::vector<fs::UnsettledSave> unsettled;
    for (const std::string& f :
         {folder, folder + "/DATA", linkedCategory, rawCategory, rawCategory + "/DATA"})
        fs::finishStagedWrites(f, &unsettled);
    fs::listFinishedFiles(folder);
    if (running) {
        fuzz::check(content(running->standIn(0)) == "design running", "the running save lost its file");
        fuzz::check(running->commit(), "the running save could not commit");
        expected[runningCode] = "running";
        putBackTo.erase(runningCode);
        running.reset();
        fs::finishStagedWrites(folder, &unsettled);
    }
    std::vector<fs::UnsettledSave> stillUnsettled;
    fs::finishStagedWrites(folder, &stillUnsettled);
    auto named = [&](const std::string& code) {
        for (const fs::UnsettledSave& u : unsettled)
            for (const std::string& t : u.targets)
                if (t == folder + "/" + code || t == folder + "/DATA/" + code) return true;
        return false;
    };

    const std::map<std::string, std::string> after = snapshot(root);
    auto isPair = [&](const std::string& name) {
        for (const auto& [code, version] : expected)
            if (name == "外窗/" + code || name == "外窗/DATA/" + code) return true;
        return false;
    };
    auto isOwn = [&](const std::string& name) {
        return name.rfind("外窗/.lumvex-staging/", 0) == 0 || name.rfind("raw/.lumvex-staging/", 0) == 0;
    };
    // What the input's record may replace: a plain name inside its category, not through the link.
    auto rawTarget = [&](const std::string& name) {
        return name.rfind("raw/", 0) == 0 && name.rfind("raw/lnk", 0) != 0 && !isOwn(name);
    };
    for (const auto& [name, what] : before) {
        if (isPair(name) || isOwn(name) || rawTarget(name)) continue;
        const auto now = after.find(name);
        if (now == after.end() || now->second != what) std::fprintf(stderr, "%s\n", name.c_str());
        fuzz::check(now != after.end(), "a file that is not the service's own was lost");
        fuzz::check(now->second == what, "a file that is not the service's own was changed");
    }
    for (const auto& [name, what] : after)
        fuzz::check(before.count(name) != 0 || isPair(name) || isOwn(name) || rawTarget(name),
                    "a file appeared outside what the saves write");
    for (const auto& [name, what] : after)
        if (rawTarget(name) && before.count(name) == 0)
            fuzz::check(what == "new", "a stranger landed in a category");

    fuzz::check(setsOf(folder).size() >= leftAlone, "a set with a link was removed");
    fuzz::check(setsOf(folder).size() <= leftAlone + stillUnsettled.size(),
                "a set was left behind without a word");

    // Every pair is whole and the newest committed save; or a set over it could not be judged, it is
    // named, and its files are as they were before the recovery or as the last save that died while
    // putting them back found them (never half of that, nor an older content put back).
    for (const auto& [code, version] : expected) {
        const std::string design = content(folder + "/" + code), dataFile = content(folder + "/DATA/" + code);
        const auto was = [&](const std::string& name) {
            const auto it = before.find(name);
            return it == before.end() ? std::string("-") : it->second;
        };
        const auto putBack = putBackTo.find(code);
        if (named(code) && ((design == was("外窗/" + code) && dataFile == was("外窗/DATA/" + code)) ||
                            (putBack != putBackTo.end() && design == putBack->second.first &&
                             dataFile == putBack->second.second)))
            continue;
        if (version == "-") {
            fuzz::check(design == "-" && dataFile == "-", "a save that never committed left a design");
        } else {
            fuzz::check(design == "design " + version && dataFile == "data " + version,
                        "a pair is mixed or not the newest save");
        }
    }
    return 0;
}
