// The settings dialog's writer: its 26 keys written in one replacement over any szwj.ini. Every value
// the dialog lets through reads back as written, no other key or line of the file changes, writing
// the same again changes nothing and the file is the one that one write per key gives.
#include <utility>
#include <vector>

#include "common/fs.h"
#include "common/ini.h"
#include "fuzz/fuzz_support.h"

namespace {

// The keys of the dialog in the order it writes them.
const std::pair<const char*, const char*> kKeys[] = {
    {"pkcs", "ldj"},   {"pkcs", "cs"},    {"pkcs", "jqcd"}, {"pkcs", "wdj"},   {"pkcs", "zsj"},
    {"pkcs", "yxxz"},  {"pkcs", "blrcl"}, {"tlcs", "sgjl"}, {"tlcs", "skjl"},  {"tlcs", "gblrcl"},
    {"tlcs", "blrcl"}, {"pkcs", "ktjd"},  {"pkcs", "jq"},   {"pkcs", "ghsz"},  {"tlcs", "ghsz"},
    {"tlcs", "yxxz"},  {"mlsz", "data"},  {"mlsz", "bgml"}, {"yhsz", "ylc"},   {"yhsz", "jf"},
    {"pkcs", "jdgd"},  {"pkcs", "jdgdz"}, {"tlcs", "jdgd"}, {"tlcs", "jdgdz"}, {"yhsz", "sfdc"},
    {"yhsz", "yhl"},
};

// The lines of a file as the INI functions see them: split at LF, one CR before it dropped.
std::vector<std::string> lines(const std::string& content) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < content.size()) {
        size_t nl = content.find('\n', start);
        if (nl == std::string::npos) nl = content.size();
        std::string line = content.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        start = nl + 1;
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A line that may be the line of one of the dialog's keys (in whichever section): the writer may
// replace it. Every other line must stay.
bool mayBeAKeyLine(const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string_view key = trimmed(std::string_view(line).substr(0, eq));
    for (const auto& [section, name] : kKeys)
        if (sameNoCase(key, name)) return true;
    return false;
}

// The key names and section of every "key=value" line, by the section line above it, to probe that
// other keys read the same after the write.
std::vector<std::pair<std::string, std::string>> otherKeys(const std::vector<std::string>& fileLines) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    for (const std::string& line : fileLines) {
        std::string_view t = trimmed(line);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            if (close != std::string_view::npos) section = std::string(trimmed(t.substr(1, close - 1)));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || mayBeAKeyLine(line)) continue;
        keys.emplace_back(section, std::string(trimmed(std::string_view(line).substr(0, eq))));
        if (keys.size() >= 64) break;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    std::vector<common::IniEntry> entries;
    bool allReadBack = true, lineBreak = false;
    for (const auto& [section, key] : kKeys) {
        std::string value(in.until('\n'));
        allReadBack = allReadBack && common::iniValueReadsBack(value);
        lineBreak = lineBreak || value.find('\r') != std::string::npos;
        entries.push_back({section, key, std::move(value)});
    }
    const std::string before(in.rest());

    static const std::string path = fuzz::scratchPath(".ini");
    static const std::string onePerKey = fuzz::scratchPath(".ini");
    fuzz::check(common::fs::writeWholeFile(path, before), "cannot write the scratch file");
    fuzz::check(common::fs::writeWholeFile(onePerKey, before), "cannot write the scratch file");
    std::vector<std::pair<std::string, std::string>> probes = otherKeys(lines(before));
    std::vector<std::string> probeValues;
    for (const auto& [section, key] : probes) probeValues.push_back(common::iniRead(path, section, key));

    const bool written = common::iniWriteAll(path, entries);
    std::string after;
    common::fs::readWholeFile(path, after);
    if (lineBreak) {
        fuzz::check(!written, "a value with a line break was written");
        fuzz::check(after == before, "a refused write changed the file");
        return 0;
    }
    fuzz::check(written, "the settings were not written");

    // One write per key gives the same bytes.
    for (const common::IniEntry& e : entries)
        fuzz::check(common::iniWrite(onePerKey, e.section, e.key, e.value), "a single write was refused");
    std::string single;
    common::fs::readWholeFile(onePerKey, single);
    fuzz::check(single == after, "one write per key gives another file");

    // Each key reads back as written (the dialog refuses a value that would not).
    if (allReadBack)
        for (const common::IniEntry& e : entries)
            fuzz::check(common::iniRead(path, e.section, e.key) == e.value,
                        "a written key did not read back");

    // Other keys read as before.
    for (size_t i = 0; i < probes.size(); ++i)
        fuzz::check(common::iniRead(path, probes[i].first, probes[i].second) == probeValues[i],
                    "another key changed");

    // Every other line stays, in its order; a line added is a written key or a section line.
    const std::vector<std::string> oldLines = lines(before), newLines = lines(after);
    size_t at = 0;
    for (const std::string& line : oldLines) {
        if (mayBeAKeyLine(line)) continue;
        while (at < newLines.size() && newLines[at] != line) {
            const std::string& extra = newLines[at];
            bool known = mayBeAKeyLine(extra);
            for (const auto& [section, key] : kKeys)
                known = known || extra == std::string("[") + section + "]";
            fuzz::check(known, "a line was changed or added");
            ++at;
        }
        fuzz::check(at < newLines.size(), "a line was lost or moved");
        ++at;
    }

    // Writing the same again changes nothing.
    fuzz::check(common::iniWriteAll(path, entries), "a second write was refused");
    std::string again;
    common::fs::readWholeFile(path, again);
    fuzz::check(again == after, "writing the same settings again changed the file");
    return 0;
}
