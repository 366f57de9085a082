// edb_seed: builds an .edb record database from its UTF-8 text description.
#include <cstdio>
#include <string>

#include "common/fs.h"
#include "tools/edb_text.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: edb_seed <description.txt> <output.edb>\n");
        return 2;
    }
    std::string description;
    if (!common::fs::readWholeFile(argv[1], description)) {
        std::fprintf(stderr, "edb_seed: cannot read %s\n", argv[1]);
        return 1;
    }
    // The base folder is the description's path up to its last '/', so "seed/parts.txt" gives
    // "seed" and a bare "parts.txt" gives ".". Only '/' is looked for. seedDatabase resolves the
    // @file: and @script: paths against this folder.
    std::string base = argv[1];
    size_t slash = base.rfind('/');
    base = slash == std::string::npos ? "." : base.substr(0, slash);
    std::string error;
    if (!tools::seedDatabase(description, base, argv[2], error)) {
        std::fprintf(stderr, "edb_seed: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
