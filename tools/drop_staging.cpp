// drop_staging: removes the idle staging folder that the build's writes left in a folder of the run
// directory, so the shipped tree does not carry it.
//   drop_staging FOLDER
#include <cstdio>

#include "common/texts.h"
#include "tools/staging_folder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const auto folder = common::utf8ToGbk(argv[1]);
    if (!folder || !tools::removeIdleStagingFolder(*folder)) {
        std::fprintf(stderr, "drop_staging: the staging folder of %s holds more than its locks\n", argv[1]);
        return 1;
    }
    return 0;
}
