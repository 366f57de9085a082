// The accessory script as text: keywords, colouring rules, completion words, the token check and the
// conversions between the stored GB2312/GBK bytes and the editor's UTF-8.
#include "pelmor/script_text.h"

#include <boost/regex.hpp>
#include <locale>
#include <map>
#include <mutex>
#include <set>

#include "common/ini.h"
#include "common/texts.h"

namespace pelmor {

const char* const kScriptFixedWords =
    "数量  长度  名称  规格  扇玻璃  技术要求  单位  备注  固定玻璃  周长  外围";

namespace {

// Splits at every occurrence of a separator of ASCII spaces (never part of a GBK character); empty
// items are kept.
std::vector<std::string> splitAtSpaces(const std::string& text, const std::string& separator) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            items.push_back(text.substr(start));
            return items;
        }
        items.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// A GBK text that a Perl-syntax pattern matches literally: every ASCII character that is not a
// letter, digit or space gets a backslash; double-byte characters are left whole.
std::string escapeForPattern(const std::string& gbk) {
    std::string out;
    for (size_t i = 0; i < gbk.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (common::isGbkLeadByte(c) && i + 1 < gbk.size()) {
            out += gbk[i];
            out += gbk[++i];
            continue;
        }
        if (c < 0x80 && !std::isalnum(c) && c != ' ' && c != '_') out += '\\';
        out += gbk[i];
    }
    return out;
}

unsigned char asciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// True when `item` begins with `word`: single-byte characters compared without regard to ASCII case,
// double-byte characters byte for byte.
bool beginsWith(const std::string& item, const std::string& word) {
    if (item.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(word[i]);
        unsigned char b = static_cast<unsigned char>(item[i]);
        if (common::isGbkLeadByte(a) && i + 1 < word.size()) {
            if (a != b || word[i + 1] != item[i + 1]) return false;
            ++i;
            continue;
        }
        if (asciiLower(a) != asciiLower(b)) return false;
    }
    return true;
}

}  // namespace

std::string buildEditorKeywords(const std::string& yybwPath) {
    std::string joined;
    bool first = true;
    for (const char* section : {"PKC", "PKm", "tlc", "tlm"}) {
        if (!first) joined += ',';
        joined += common::iniRead(yybwPath, section, "Data");
        first = false;
    }
    std::string keywords;
    std::set<std::string> seen;
    for (const std::string& item : common::splitText(joined, ',')) {
        if (!seen.insert(item).second) continue;
        keywords += item;
        keywords += "  ";
    }
    return keywords + kScriptFixedWords;
}

std::vector<ScriptHighlightRule> scriptHighlightRules(const std::string& editorKeywords) {
    std::string keywordAlternatives;
    for (const std::string& item : splitAtSpaces(editorKeywords, "  ")) {
        keywordAlternatives += '|';
        keywordAlternatives += escapeForPattern(item);
    }
    return {
        {R"re((?<!\w)(int|char|整数|字符)(?=(\W|\b)))re", 11},
        {R"re("([^"\\]*\\.)*[^"]*")re", 17},
        {R"re('\\?.')re", 2},
        {R"re(\b(\d+\.*\d*[eE][+-]?\d+|\b([0-9]+\.[0-9]+)|(\b[0-9]+\.[0-9]+)|\b0[xX][0-9a-fA-f]+|\b[0-9][0-9a-fA-f]+[hH]|\b0[bB][0-1]+|\b0[0-7]+(?=[\W])|\b([0-9]+)(?=[\W])))re",
         10},
        {R"re((?<!\w)(NULL)re" + keywordAlternatives + R"re()(?=(\W|\b)))re", 5},
        {R"re(//[^\r]*\r)re", 12},
        {R"re(#[^\r]*)re", 9},
        {R"re(/\*(\*[^/]|/[^\*]|[^/\*])*\*\/)re", 15},
    };
}

std::vector<unsigned char> scriptStyles(const std::string& utf8Text,
                                        const std::vector<ScriptHighlightRule>& rules) {
    std::vector<unsigned char> styles(utf8Text.size(), 0);
    for (const ScriptHighlightRule& rule : rules) {
        std::optional<std::string> pattern = common::gbkToUtf8(rule.pattern);
        if (!pattern) continue;
        std::vector<std::pair<size_t, size_t>> matches;
        try {
            boost::regex re;
            re.imbue(std::locale::classic());  // \w and \b by the classic locale: ASCII only
            re.assign(*pattern, boost::regex::perl);
            for (boost::sregex_iterator it(utf8Text.begin(), utf8Text.end(), re), end; it != end; ++it)
                matches.emplace_back(static_cast<size_t>(it->position()), static_cast<size_t>(it->length()));
        } catch (const std::exception&) {
            continue;  // a pattern that does not compile or a search beyond the limits: rule skipped
        }
        for (auto [at, length] : matches)
            for (size_t i = at; i < at + length && i < styles.size(); ++i)
                styles[i] = static_cast<unsigned char>(rule.style);
    }
    return styles;
}

std::string completionWord(const std::string& lineGbk) {
    std::string half = common::foldFullWidth(lineGbk);
    size_t wordStart = 0;
    for (size_t i = 0; i < half.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(half[i]);
        if (common::isGbkLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == ',' || c == ' ' || c == '(' || c == '{') wordStart = i + 1;
    }
    return half.substr(wordStart);
}

std::string matchKeywords(const std::string& wordGbk, const std::string& editorKeywords) {
    if (wordGbk.empty()) return {};
    // The split list is kept while the keywords stay the same.
    static std::mutex guard;
    static std::map<std::string, std::vector<std::string>> splitLists;
    std::lock_guard<std::mutex> lock(guard);
    auto found = splitLists.find(editorKeywords);
    if (found == splitLists.end())
        found = splitLists.emplace(editorKeywords, splitAtSpaces(editorKeywords, " ")).first;
    std::string collected;
    for (const std::string& item : found->second) {
        if (item.empty() || !beginsWith(item, wordGbk)) continue;
        collected += item;
        collected += ' ';
    }
    return collected;
}

std::optional<std::string> toUtf8(const std::string& gb2312) { return common::gbkToUtf8(gb2312); }

std::optional<std::string> toGb2312(const std::string& utf8) { return common::utf8ToGbk(utf8); }

ScriptCheck checkScriptLines(const std::vector<std::string>& utf8Lines) {
    long count = 0;
    for (size_t i = 0; i < utf8Lines.size(); ++i) {
        if (utf8Lines[i].empty()) continue;
        int lineNumber = static_cast<int>(i + 1);
        std::optional<std::string> gbk = toGb2312(utf8Lines[i]);
        if (!gbk) return {ScriptCheck::Unconvertible, lineNumber};
        std::string line;
        for (char c : *gbk)
            if (c != '\r' && c != '\n') line += c;
        for (const std::string& token : common::splitText(line, ' '))
            if (!token.empty()) ++count;
        if (count % 2 != 0) return {ScriptCheck::OddTokens, lineNumber};
    }
    return {};
}

}  // namespace pelmor
