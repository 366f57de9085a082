// INI: section, key and value from the front of the input, the file from the rest. Reading any file
// is safe; a plain section, key and value that are written read back as written.
#include "common/ini.h"

#include "common/fs.h"
#include "common/texts.h"
#include "fuzz/fuzz_support.h"

namespace {

// Printable ASCII but the characters the file's syntax gives a meaning, and whole GBK characters.
bool plainName(std::string_view s, bool isValue) {
    if (s.empty() || s.size() > 64) return false;
    if (s.front() == ' ' || s.back() == ' ' || s.front() == '"') return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (common::isGbkLeadByte(c)) {
            if (i + 1 >= s.size()) return false;
            const unsigned char t = static_cast<unsigned char>(s[i + 1]);
            if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
            ++i;
            continue;
        }
        if (c < 0x20 || c >= 0x7F) return false;
        if (!isValue && (c == '=' || c == '[' || c == ']' || c == ';')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const std::string section(in.until('\n')), key(in.until('\n')), value(in.until('\n'));
    const std::string content(in.rest());
    static const std::string path = fuzz::scratchPath(".ini");
    fuzz::check(common::fs::writeWholeFile(path, content), "cannot write the scratch file");
    (void)common::iniRead(path, section, key);
    const bool written = common::iniWrite(path, section, key, value);
    if (written && plainName(section, false) && plainName(key, false) && plainName(value, true)) {
        fuzz::check(common::iniRead(path, section, key) == value, "a written key did not read back");
        // A second write of the same key replaces the line: the file does not grow.
        std::string before, after;
        common::fs::readWholeFile(path, before);
        fuzz::check(common::iniWrite(path, section, key, value), "a second write was refused");
        common::fs::readWholeFile(path, after);
        fuzz::check(after == before, "writing the same key again changed the file");
    }
    return 0;
}
