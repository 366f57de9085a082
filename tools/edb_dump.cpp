// edb_dump: prints an .edb record database in the text form edb_seed reads.
#include <cstdio>
#include <string>

#include "tools/edb_text.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: edb_dump <file.edb>\n");
        return 2;
    }
    std::string text, error;
    if (!tools::dumpDatabase(argv[1], text, error)) {
        std::fprintf(stderr, "edb_dump: %s\n", error.c_str());
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
