// Build tool: converts documents with the private headless office (used for the report templates).
#include <cstdio>
#include <string>

#include "common/texts.h"
#include "platform/office/office.h"

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: office_convert <filter name> <from> <to> [<from> <to> ...]\n");
        return 2;
    }
    try {
        platform::office::Office office;
        office.start();
        for (int i = 2; i + 1 < argc; i += 2) office.convertFile(argv[i], argv[i + 1], argv[1]);
        office.quit();
    } catch (const platform::office::OfficeError& e) {
        // Messages are GBK; the terminal of a build reads UTF-8.
        std::string text = common::gbkToUtf8(e.what()).value_or(e.what());
        std::fprintf(stderr, "office_convert: %s\n", text.c_str());
        return 1;
    }
    return 0;
}
