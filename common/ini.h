// INI settings files as the system uses them: read a key's text, write a key's text.
#pragma once

#include <string>

namespace common {

// The text of [section] key in the file at `path` (a GBK path); a missing file, section or key
// gives an empty text. Section and key names are matched without regard to ASCII case.
// Nothing is cached: every call reads the file again.
std::string iniRead(const std::string& path, const std::string& section, const std::string& key);

// Writes [section] key=value, keeping every other line of the file; creates a missing file,
// section or key. Lines end in CR LF. Returns false when the file cannot be written.
bool iniWrite(const std::string& path, const std::string& section, const std::string& key,
              const std::string& value);

}  // namespace common
