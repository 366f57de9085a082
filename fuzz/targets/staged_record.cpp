// The commit record of a staged write, as the recovery at the start reads it from the disk: a
// damaged record never moves a file out of its folder, and the recovery leaves no set behind.
#include <filesystem>

#include "common/fs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace stdfs = std::filesystem;
    static const std::string root = [] {
        std::string path = common::fs::temporaryFileName();
        common::fs::deleteFile(path);
        return path;
    }();
    const std::string folder = root + "/外窗";
    const std::string set = folder + "/.lumvex-staging/set000001";
    common::fs::deleteFolder(root);
    fuzz::check(common::fs::createFolderPath(set + "/") && common::fs::createFolderPath(folder + "/DATA/"),
                "the folders could not be made");
    const std::string record(reinterpret_cast<const char*>(data), size);
    fuzz::check(common::fs::writeWholeFile(set + "/commit", record) &&
                    common::fs::writeWholeFile(set + "/0", "new") &&
                    common::fs::writeWholeFile(set + "/1", "new") &&
                    common::fs::writeWholeFile(root + "/outside", "old"),
                "the input could not be written");
    common::fs::finishStagedWrites(folder);
    fuzz::check(common::fs::listFolders(folder + "/.lumvex-staging").empty(), "a set was left behind");
    std::string outside;
    fuzz::check(common::fs::readWholeFile(root + "/outside", outside) && outside == "old",
                "a file outside the folder was replaced");
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(common::fs::toOsPath(root), ec))
        fuzz::check(
            entry.path().filename() == "outside" || entry.path().filename() == common::fs::toOsPath("外窗"),
            "a file landed outside the folder");
    return 0;
}
