// MaterialDataFile: a file that reads writes back to bytes that read to the same design, and the
// reports' check of its values says the same of both.
#include "common/material_data_file.h"

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    common::LoadedDesign design;
    std::string reason;
    if (!common::readMaterialDataFile(std::string_view(reinterpret_cast<const char*>(data), size), design,
                                      &reason)) {
        fuzz::check(!reason.empty(), "a refused file without a reason");
        return 0;
    }
    const std::string written = common::writeMaterialDataFile(design);
    common::LoadedDesign again;
    fuzz::check(common::readMaterialDataFile(written, again), "a written file was refused");
    fuzz::check(common::writeMaterialDataFile(again) == written, "reading back changed the design");
    fuzz::check(common::hasSavedDesignValues(design) == common::hasSavedDesignValues(again),
                "the check of the values changed with a write");
    return 0;
}
