// The accessory script as text: keywords, colouring rules, completion words, the token check and the
// conversions between the stored GB2312/GBK bytes and the editor's UTF-8. Free of widgets.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmor {

// The fixed words of the script form, appended after the application parts.
extern const char* const kScriptFixedWords;

// The application parts of the Data lists of [PKC], [PKm], [tlc] and [tlm] in the Yybw.ini at
// `yybwPath`, first occurrence kept, each followed by two spaces, then the fixed words (GBK).
std::string buildEditorKeywords(const std::string& yybwPath);

// One colouring rule: a Perl-syntax pattern (GBK text, as the system writes it) and a style number.
struct ScriptHighlightRule {
    std::string pattern;
    int style;
};

// The eight rules in the order they are applied; rule 5 lists the keywords, each escaped so that a
// part name holding "(", "+" or "[" stands for itself.
std::vector<ScriptHighlightRule> scriptHighlightRules(const std::string& editorKeywords);

// The style of every byte of a UTF-8 text: 0 where no rule matched, later rules overriding earlier
// ones. A rule whose pattern does not compile, or whose search exceeds the matcher's limits, is
// skipped for this text.
std::vector<unsigned char> scriptStyles(const std::string& utf8Text,
                                        const std::vector<ScriptHighlightRule>& rules);

// The word being typed at the end of a line (GBK): what follows the last ",", " ", "(" or "{" of
// the line in its half-width form (full-width forms folded), or the whole line when none occurs.
std::string completionWord(const std::string& lineGbk);

// The keywords (split at single spaces) that begin with `word`, ASCII letters compared without
// regard to case, each followed by one space; empty for an empty word.
std::string matchKeywords(const std::string& wordGbk, const std::string& editorKeywords);

// Stored script bytes to the editor's UTF-8 and back. The stored form is GB2312; GBK is used, whose
// bytes are the same for every GB2312 character and which also covers the rest of GBK. Nothing when
// the text does not convert completely.
std::optional<std::string> toUtf8(const std::string& gb2312);
std::optional<std::string> toGb2312(const std::string& utf8);

// The result of checking a script's lines before it is stored.
struct ScriptCheck {
    enum Problem { None, OddTokens, Unconvertible } problem = None;
    int line = 0;  // 1-based line the problem was found in
};

// Checks the lines (UTF-8, each with its line end): every line converts to GBK, and the running
// count of ASCII-space separated tokens is even after every line.
ScriptCheck checkScriptLines(const std::vector<std::string>& utf8Lines);

}  // namespace pelmor
