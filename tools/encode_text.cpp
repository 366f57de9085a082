// encode_text: writes a UTF-8 source text as GBK with CR LF line ends, replacing @NAME@ placeholders
// given as NAME=VALUE (used for the shipped INI files).
#include <cstdio>
#include <string>

#include "common/fs.h"
#include "common/texts.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: encode_text <source.txt> <output> [NAME=VALUE ...]\n");
        return 2;
    }
    std::string text;
    if (!common::fs::readWholeFile(argv[1], text)) {
        std::fprintf(stderr, "encode_text: cannot read %s\n", argv[1]);
        return 1;
    }
    // Placeholders are replaced in argument order. Text inserted by an earlier NAME=VALUE can
    // therefore be matched by a later one.
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "encode_text: expected NAME=VALUE, got %s\n", argv[i]);
            return 2;
        }
        std::string key = "@" + arg.substr(0, eq) + "@", value = arg.substr(eq + 1);
        // The search resumes after the inserted value, so a value that contains its own key cannot
        // loop. With A=x@A@, "@A@" becomes "x@A@" once.
        for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + value.size()))
            text.replace(p, key.size(), value);
    }
    // Every line end becomes CR LF before encoding. Bare CRs are dropped.
    std::string crlf;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    auto gbk = common::utf8ToGbk(crlf);
    if (!gbk) {
        std::fprintf(stderr, "encode_text: %s is not UTF-8 text that GBK can hold\n", argv[1]);
        return 1;
    }
    // The output is written only after the GBK conversion has succeeded.
    if (!common::fs::writeWholeFileAtomic(argv[2], *gbk)) {
        std::fprintf(stderr, "encode_text: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
