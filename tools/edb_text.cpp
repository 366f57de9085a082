// The reviewable text form of an .edb file.
//
// Form (UTF-8, one item per line, "#" starts a comment line):
//   field <name> <type>            declares the next field (types: text bytes bool int32 int64 double)
//   row <v1> | <v2> | ...          appends a record; missing trailing values are blank
//   deleted <v1> | <v2> | ...      appends a record flagged as deleted
// Values are trimmed; "\|", "\\", "\s" (space), "\n", "\r", "\t", "\h", "\g", "\@" are escapes (keeping a
// leading "hex:", "gbk:" or "@" literal). "hex:<digits>" gives raw bytes for a text or bytes field. Bytes
// fields also take "gbk:<text>" (the text's GBK bytes), "@file:<path>" (the file's bytes),
// "@script:<path>" (a UTF-8 text file stored as GB2312 with CR LF line ends) and "@picture:<part>"
// (a generated part picture). Flags are yes / no.
#include "tools/edb_text.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "common/fs.h"
#include "common/record_db.h"
#include "common/texts.h"
#include "tools/part_picture.h"

namespace tools {

namespace {

using common::FieldType;
using common::FieldValue;

// Strips spaces, tabs and CRs from both ends, which also removes the CR that getline leaves on CR
// LF lines. All-blank input gives an empty string.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits at unescaped "|" and resolves the escapes of each trimmed item.
struct Item {
    std::string raw;    // as written (prefix forms are recognised here, so escapes can hide them)
    std::string value;  // escapes resolved
};

// The first pass copies each backslash together with the character after it, so an escaped "|"
// never splits an item. A backslash that ends the text is kept alone and rejected in the second
// pass. Empty text still yields one empty item. Escapes are resolved only after trimming, so "\s"
// keeps a space at an edge that trim would drop.
bool splitValues(const std::string& text, std::vector<Item>& out, std::string& error) {
    std::string raw;
    std::vector<std::string> raws;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            raw += text[i];
            raw += text[++i];
        } else if (text[i] == '|') {
            raws.push_back(raw);
            raw.clear();
        } else {
            raw += text[i];
        }
    }
    raws.push_back(raw);
    for (const std::string& r : raws) {
        std::string t = trim(r), v;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] != '\\') {
                v += t[i];
                continue;
            }
            if (i + 1 >= t.size()) {
                error = "a lone \\ at the end of a value";
                return false;
            }
            char c = t[++i];
            switch (c) {
                case '|':
                case '\\':
                case 'h':
                case 'g':
                case '@':
                    v += c;
                    break;
                case 's':
                    v += ' ';
                    break;
                case 'n':
                    v += '\n';
                    break;
                case 'r':
                    v += '\r';
                    break;
                case 't':
                    v += '\t';
                    break;
                default:
                    error = std::string("unknown escape \\") + c;
                    return false;
            }
        }
        // The trimmed but unresolved text is kept as raw, so parseValue can tell a written "hex:"
        // from an escaped "\hex:".
        out.push_back({t, v});
    }
    return true;
}

// Produces text that splitValues turns back into s. A space becomes "\s" only as the first or last
// character, where trim would lose it; inner spaces stay as they are. For example " a b " gives
// "\sa b\s".
std::string escape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool edge = (i == 0 || i + 1 == s.size());
        if (c == '|' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == ' ' && edge) {
            out += "\\s";
        } else {
            out += c;
        }
    }
    // The check runs on the escaped output. The added backslash forms "\h", "\@" or "\g", which
    // splitValues resolves to the plain letter while the raw text no longer starts with the
    // prefix.
    if (out.compare(0, 4, "hex:") == 0 || out.compare(0, 1, "@") == 0) out.insert(0, "\\");  // "\h", "\@"
    if (out.compare(0, 4, "gbk:") == 0) out.insert(0, "\\");                                 // "\g"
    return out;
}

// Each pair of hex digits gives one byte, so "4a00" gives the bytes 0x4A and 0x00. An odd count,
// or any pair that from_chars does not fully take as hex, fails. Empty digits give no bytes and
// succeed.
bool fromHex(const std::string& digits, std::string& out) {
    if (digits.size() % 2) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        unsigned v = 0;
        auto r = std::from_chars(digits.data() + i, digits.data() + i + 2, v, 16);
        if (r.ec != std::errc() || r.ptr != digits.data() + i + 2) return false;
        out += static_cast<char>(v);
    }
    return true;
}

// Writes the "hex:" prefix and then two lowercase digits per byte, high nibble first; the byte
// 0xAB becomes "ab".
std::string toHex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out = "hex:";
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// The whole string must be consumed. from_chars takes no leading '+' or spaces, and it reports
// out-of-range values, so "2147483648" fails for int32_t.
template <typename T>
bool parseWhole(const std::string& s, T& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Prefixes are matched on raw, but the payload after the prefix comes from the resolved value,
// except for hex, whose digits come from raw. Text fields accept only "hex:". Any other prefix on
// a text field is stored as literal GBK text.
bool parseValue(const Item& item, FieldType type, const std::string& base, FieldValue& out,
                std::string& error) {
    const std::string& v = item.value;
    const std::string& raw = item.raw;
    auto textValue = [&](bool asBytes) -> bool {
        std::string bytes;
        if (raw.compare(0, 4, "hex:") == 0) {
            if (!fromHex(raw.substr(4), bytes)) return error = "bad hex value", false;
        } else if (asBytes && raw.compare(0, 4, "gbk:") == 0) {
            auto gbk = common::utf8ToGbk(v.substr(4));
            if (!gbk) return error = "value is not UTF-8 text that GBK can hold", false;
            bytes = *gbk;
        } else if (asBytes && raw.compare(0, 6, "@file:") == 0) {
            if (!common::fs::readWholeFile(common::fs::joinPath(base, v.substr(6)), bytes))
                return error = "cannot read " + v.substr(6), false;
        } else if (asBytes && raw.compare(0, 8, "@script:") == 0) {
            std::string utf8;
            if (!common::fs::readWholeFile(common::fs::joinPath(base, v.substr(8)), utf8))
                return error = "cannot read " + v.substr(8), false;
            // Drops every CR and puts a CR before each LF, so both "a\nb" and "a\r\nb" become
            // "a\r\nb".
            std::string crlf;
            for (char c : utf8) {
                if (c == '\r') continue;
                if (c == '\n') crlf += '\r';
                crlf += c;
            }
            auto gb = common::utf8ToGb2312(crlf);
            if (!gb) return error = v.substr(8) + " is not GB2312 text", false;
            bytes = *gb;
        } else if (asBytes && raw.compare(0, 9, "@picture:") == 0) {
            bytes = partPictureBmp(v.substr(9));
        } else {
            auto gbk = common::utf8ToGbk(v);
            if (!gbk) return error = "value is not UTF-8 text that GBK can hold", false;
            bytes = *gbk;
        }
        out = asBytes ? FieldValue::byteString(bytes) : FieldValue(bytes);
        return true;
    };
    switch (type) {
        case FieldType::Text:
            return textValue(false);
        case FieldType::Bytes:
            return textValue(true);
        case FieldType::Bool:
            if (v == "yes" || v == "no") {
                out = FieldValue(v == "yes");
                return true;
            }
            // A blank flag is stored as no. Blank int32, int64 and double values are stored as 0.
            if (v.empty()) return out = FieldValue(false), true;
            return error = "a flag is yes or no", false;
        case FieldType::Int32: {
            int32_t i = 0;
            if (!v.empty() && !parseWhole(v, i)) return error = "not a 32-bit whole number: " + v, false;
            out = FieldValue(i);
            return true;
        }
        case FieldType::Int64: {
            int64_t i = 0;
            if (!v.empty() && !parseWhole(v, i)) return error = "not a whole number: " + v, false;
            out = FieldValue(i);
            return true;
        }
        case FieldType::Double: {
            double d = 0;
            if (!v.empty()) {
                auto r = std::from_chars(v.data(), v.data() + v.size(), d);
                if (r.ec != std::errc() || r.ptr != v.data() + v.size())
                    return error = "not a number: " + v, false;
            }
            out = FieldValue(d);
            return true;
        }
    }
    // Reached only for a field type that the switch does not list.
    return false;
}

// The inverse of parseValue, giving the form written in a row line. GBK bytes that do not convert,
// or that contain a NUL, are written as hex: because no escape can express a NUL.
std::string valueText(const FieldValue& v) {
    switch (v.type) {
        case FieldType::Text: {
            auto utf8 = common::gbkToUtf8(v.bytes);
            if (!utf8 || utf8->find('\0') != std::string::npos) return toHex(v.bytes);
            return escape(*utf8);
        }
        case FieldType::Bytes: {  // readable when the bytes are a GBK text
            auto utf8 = common::gbkToUtf8(v.bytes);
            if (!utf8 || utf8->find('\0') != std::string::npos) return toHex(v.bytes);
            // The "gbk:" prefix makes seeding convert the text back to GBK bytes. Any "\g" or "\h"
            // that escape adds sits after the prefix, so it only affects the payload.
            return "gbk:" + escape(*utf8);
        }
        case FieldType::Bool:
            return v.integer ? "yes" : "no";
        case FieldType::Int32:
        case FieldType::Int64:
            return std::to_string(v.integer);
        case FieldType::Double: {
            char buf[64];
            // to_chars without a format gives the shortest text that reads back to the same
            // double.
            auto r = std::to_chars(buf, buf + sizeof buf, v.real);
            return std::string(buf, r.ptr);
        }
    }
    return {};
}

}  // namespace

// The whole description is parsed into fields and rows before the output file is touched. A bad
// line therefore leaves any existing outputPath in place.
bool seedDatabase(const std::string& description, const std::string& baseFolder,
                  const std::string& outputPath, std::string& error) {
    std::vector<common::FieldDeclaration> fields;
    struct Row {
        bool deleted;
        std::vector<FieldValue> values;
    };
    std::vector<Row> rows;
    std::istringstream in(description);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string t = trim(line);
        // Comment detection runs after trimming, so an indented "#" line is a comment too.
        if (t.empty() || t[0] == '#') continue;
        // The keyword ends at the first space only. A tab after the keyword makes the whole line
        // an unknown keyword.
        size_t sp = t.find(' ');
        std::string word = t.substr(0, sp), rest = sp == std::string::npos ? "" : t.substr(sp + 1);
        if (word == "field") {
            if (!rows.empty()) return fail("fields come before the rows");
            std::istringstream f(rest);
            std::string name, type, extra;
            f >> name >> type;
            auto ft = common::fieldTypeFromName(type);
            // A third token on a field line is rejected, as is a type name that fieldTypeFromName
            // does not know.
            if (name.empty() || !ft || (f >> extra)) return fail("expected: field <name> <type>");
            fields.push_back({name, *ft});
        } else if (word == "row" || word == "deleted") {
            if (fields.empty()) return fail("a row before any field");
            std::vector<Item> items;
            std::string e;
            if (!splitValues(rest, items, e)) return fail(e);
            // Fewer values than fields is allowed. The missing trailing fields keep the blank
            // value of their type set just below.
            if (items.size() > fields.size()) return fail("more values than fields");
            Row row{word == "deleted", {}};
            for (size_t i = 0; i < fields.size(); ++i) {
                FieldValue v = FieldValue::blank(fields[i].type);
                if (i < items.size() && !parseValue(items[i], fields[i].type, baseFolder, v, e))
                    return fail("field " + std::to_string(i + 1) + ": " + e);
                row.values.push_back(std::move(v));
            }
            rows.push_back(std::move(row));
        } else {
            return fail("unknown line: " + word);
        }
    }
    if (fields.empty()) return error = "no fields declared", false;
    // The old file is deleted first because createDatabaseFile builds a new file rather than
    // rewriting an existing one.
    common::fs::deleteFile(outputPath);
    if (!common::createDatabaseFile(outputPath, fields)) return error = "cannot create " + outputPath, false;
    common::RecordDatabase db;
    if (!db.openDatabase(outputPath)) return error = "cannot open " + outputPath, false;
    for (const Row& row : rows) {
        // A deleted row is added in its place among the records, and deleteRecord is called
        // straight after its addRecord.
        db.addRecord(row.values);
        if (row.deleted) db.deleteRecord();
    }
    // Only this close is checked, because it is the step that writes the file.
    if (!db.closeAllDatabases()) return error = "cannot write " + outputPath, false;
    return true;
}

// Records are read from 1 to recordCount and fields from 1 to fieldCount. Values are joined with "
// | ", whose spaces seeding trims away. A deleted record keeps its values behind the "deleted"
// keyword.
bool dumpDatabase(const std::string& path, std::string& description, std::string& error) {
    common::RecordDatabase db;
    if (!db.openDatabase(path)) return error = "cannot open " + path + " as a record database", false;
    std::string out;
    for (const auto& f : db.fields()) out += "field " + f.name + " " + common::fieldTypeName(f.type) + "\n";
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        out += db.isDeleted() ? "deleted " : "row ";
        for (int i = 1; i <= db.fieldCount(); ++i) {
            if (i > 1) out += " | ";
            out += valueText(db.readField(i));
        }
        out += "\n";
    }
    db.closeAllDatabases();
    // description is assigned only after every record has been read.
    description = out;
    return true;
}

}  // namespace tools
