// INI settings files as the system uses them: read a key's text, write a key's text.
#include "common/ini.h"

#include <mutex>
#include <vector>

#include "common/fs.h"
#include "common/texts.h"

namespace common {

namespace {

std::mutex& iniMutex() {
    static std::mutex m;
    return m;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (isGbkLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            // A double-byte character compares exactly; its trail byte is no ASCII letter.
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string> splitLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t nl = content.find('\n', start);
        if (nl == std::string::npos) nl = content.size();
        std::string line = content.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = nl + 1;
    }
    return lines;
}

// Section name of a "[name]" line, or nothing. The name ends at the first "]" that is not the trail
// byte of a double-byte character (many GBK characters end in 0x5D).
bool sectionName(std::string_view line, std::string_view& name) {
    std::string_view t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    size_t close = 1;
    while (close < t.size() && t[close] != ']') {
        close += isGbkLeadByte(static_cast<unsigned char>(t[close])) && close + 1 < t.size() ? 2 : 1;
    }
    if (close >= t.size()) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// Key and value of a "key=value" line.
bool keyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return true;
}

}  // namespace

std::string iniRead(const std::string& path, const std::string& section, const std::string& key) {
    std::lock_guard<std::mutex> lock(iniMutex());
    std::string content;
    if (!fs::readWholeFile(path, content)) return {};
    bool inSection = false;
    for (const std::string& line : splitLines(content)) {
        std::string_view name;
        if (sectionName(line, name)) {
            inSection = equalsNoCase(name, section);
            continue;
        }
        if (!inSection) continue;
        std::string_view k, v;
        if (keyValue(line, k, v) && equalsNoCase(k, key)) {
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return {};
}

bool iniValueReadsBack(std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos) return false;
    if (trim(value) != value) return false;
    return !(value.size() >= 2 && value.front() == '"' && value.back() == '"');
}

namespace {

// A CR or LF would end the line early and write further lines of its own.
bool holdsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool writable(const IniEntry& entry) {
    return !holdsLineBreak(entry.section) && !holdsLineBreak(entry.key) && !holdsLineBreak(entry.value);
}

// Sets [section] key=value in the lines of a file: an existing key is replaced in place, a missing
// one is added after the last non-blank line of its section, a missing section is appended.
void setKey(std::vector<std::string>& lines, const IniEntry& entry) {
    const std::string newLine = entry.key + "=" + entry.value;
    bool inSection = false;
    bool sectionFound = false;
    size_t lastOfSection = 0;  // index after the last non-blank line of the section
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (sectionName(lines[i], name)) {
            if (inSection) break;  // the section ended without the key
            inSection = equalsNoCase(name, entry.section);
            if (inSection) {
                sectionFound = true;
                lastOfSection = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        std::string_view k, v;
        if (keyValue(lines[i], k, v) && equalsNoCase(k, entry.key)) {
            lines[i] = newLine;
            return;
        }
        if (!trim(lines[i]).empty()) lastOfSection = i + 1;
    }
    if (sectionFound) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastOfSection), newLine);
    } else {
        lines.push_back("[" + entry.section + "]");
        lines.push_back(newLine);
    }
}

// Reads the file, applies the entries in order and replaces the file in one atomic write. The
// caller holds the INI lock.
bool writeEntries(const std::string& path, const std::vector<IniEntry>& entries) {
    for (const IniEntry& entry : entries)
        if (!writable(entry)) return false;
    std::string content;
    // A missing file is created; a file that exists but cannot be read is left alone rather than
    // replaced by one holding only these keys.
    if (!fs::readWholeFile(path, content) && fs::exists(path)) return false;
    std::vector<std::string> lines = splitLines(content);
    for (const IniEntry& entry : entries) setKey(lines, entry);
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return fs::writeWholeFileAtomic(path, out);
}

}  // namespace

bool iniWrite(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value) {
    std::lock_guard<std::mutex> lock(iniMutex());
    return writeEntries(path, {IniEntry{section, key, value}});
}

bool iniWriteAll(const std::string& path, const std::vector<IniEntry>& entries) {
    std::lock_guard<std::mutex> lock(iniMutex());
    return writeEntries(path, entries);
}

}  // namespace common
