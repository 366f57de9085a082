// INI settings files as the system uses them: read a key's text, write a key's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// The text of [section] key in the file at `path` (a GBK path); a missing file, section or key
// gives an empty text. Section and key names are matched without regard to ASCII case.
// Nothing is cached: every call reads the file again.
std::string iniRead(const std::string& path, const std::string& section, const std::string& key);

// Writes [section] key=value, keeping every other line of the file; creates a missing file,
// section or key. Lines end in CR LF. Returns false, writing nothing, when the file cannot be
// written or the section, key or value holds a CR or LF (it would add lines of its own).
bool iniWrite(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value);

// Whether a value written by iniWrite reads back from iniRead as the same text: the reader drops
// blanks and tabs at either end and then one pair of surrounding double quotes, and a line break
// is never written.
bool iniValueReadsBack(std::string_view value);

struct IniEntry {
    std::string section, key, value;
};

// Writes the entries in order with iniWrite's rules, in one read and one atomic replacement of
// the file: the result has the bytes that as many iniWrite calls would give, or, when any entry
// is refused or the write fails, the file stays as it was and the result is false.
bool iniWriteAll(const std::string& path, const std::vector<IniEntry>& entries);

}  // namespace common
