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

bool iniWrite(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value) {
    std::lock_guard<std::mutex> lock(iniMutex());
    std::string content;
    // A missing file is created; a file that exists but cannot be read is left alone rather than
    // replaced by one holding only this key.
    if (!fs::readWholeFile(path, content) && fs::exists(path)) return false;
    std::vector<std::string> lines = splitLines(content);

    const std::string newLine = key + "=" + value;
    bool inSection = false;
    bool sectionFound = false;
    size_t lastOfSection = 0;  // index after the last non-blank line of the section
    bool written = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (sectionName(lines[i], name)) {
            if (inSection) break;  // the section ended without the key
            inSection = equalsNoCase(name, section);
            if (inSection) {
                sectionFound = true;
                lastOfSection = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        std::string_view k, v;
        if (keyValue(lines[i], k, v) && equalsNoCase(k, key)) {
            lines[i] = newLine;
            written = true;
            break;
        }
        if (!trim(lines[i]).empty()) lastOfSection = i + 1;
    }
    if (!written) {
        if (sectionFound) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastOfSection), newLine);
        } else {
            lines.push_back("[" + section + "]");
            lines.push_back(newLine);
        }
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return fs::writeWholeFileAtomic(path, out);
}

}  // namespace common
