// A design file opened as the list's double click opens it and, when it opens, saved again through the
// editor's save: the saved DesignFile reads back whole with the elements that were open, its
// MaterialDataFile is one the reports take for the design, and a refused save leaves the files as they
// were. The category lives in a scratch folder on the memory file system when there is one; the
// material databases are the shipped ones of the run directory in LUMVEX_RUN_DIR (the corpus replay
// and scripts/fuzz set it), so the save computes real material lists.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/material_data_file.h"
#include "fuzz/fuzz_support.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/design_list.h"
#include "lumvex/editor/drawing_editor.h"
#include "lumvex/materials/profile_database.h"
#include "lumvex/model/design_state.h"

namespace {

class Combo : public lumvex::SystemComboBox {
  public:
    void clearItems() override { items.clear(); }
    void addItem(const std::string& text) override { items.push_back(text); }
    int itemCount() const override { return static_cast<int>(items.size()); }
    std::string itemText(int index) const override { return items.at(static_cast<size_t>(index)); }
    void setCurrentItem(int) override {}
    std::vector<std::string> items;
};

std::string runDirectory() {
    static const std::string dir = [] {
        const char* named = std::getenv("LUMVEX_RUN_DIR");
        fuzz::check(named != nullptr && common::fs::isFile(std::string(named) + "/MCData/MDB.edb"),
                    "LUMVEX_RUN_DIR names no run directory with the material databases");
        return std::string(named);
    }();
    return dir;
}

std::string elementBytes(const std::vector<lumvex::DesignElement>& elements) {
    return lumvex::writeDesignFile({}, elements, {});
}

std::string fileBytes(const std::string& path) {
    std::string bytes;
    if (!common::fs::readWholeFile(path, bytes)) return "(none)";
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string category = [] {
        const std::string root = fuzz::scratchPath("", true);
        fuzz::check(!root.empty() && common::fs::createFolderPath(root + "/P/C/DATA/"),
                    "cannot make the scratch category");
        return root + "/P/C/";
    }();
    const std::string code = "C1";
    const std::string designPath = category + code;
    const std::string dataPath = category + "DATA/" + code;
    common::fs::deleteFile(dataPath);
    fuzz::check(
        common::fs::writeWholeFile(designPath, std::string(reinterpret_cast<const char*>(data), size)),
        "cannot write the scratch design");

    common::DialogStub dialogs;  // every message answered
    lumvex::resetDesignState();
    lumvex::designState.designFolder = category;
    lumvex::designState.dataFolder = category + "DATA/";
    lumvex::DrawingEditor editor(runDirectory());
    lumvex::MemoryDesignList list("P|C");
    list.insertRow(0, code, "", "");
    list.rows[0].selected = true;
    Combo casementWindow, casementDoor, slidingWindow, slidingDoor;
    if (!fuzz::timedCall([&] {
            return editor.loadDesign(list, casementWindow, casementDoor, slidingWindow, slidingDoor);
        }))
        return 0;

    const std::vector<lumvex::DesignElement> opened = lumvex::designState.designElements;
    const std::string before = fileBytes(designPath);
    if (fuzz::timedCall([&] { return editor.saveCurrentDesign("P"); }) != 1) {
        // Refused or failed: neither file was replaced, and no data file appeared.
        fuzz::check(fileBytes(designPath) == before, "a refused save changed the design file");
        fuzz::check(!common::fs::exists(dataPath), "a refused save left a data file");
        return 0;
    }
    lumvex::DesignFile saved;
    std::string reason;
    fuzz::check(lumvex::readDesignFile(fileBytes(designPath), saved, lumvex::DesignReadDepth::Whole, &reason),
                "a saved design does not read back");
    fuzz::check(elementBytes(saved.elements) == elementBytes(opened),
                "the saved elements differ from the opened");
    fuzz::check(saved.header.code == code, "the saved design has another code");
    fuzz::check(common::checkMaterialDataFile(dataPath, code) == common::DataFileState::Usable,
                "the saved data file is not one the reports take");
    common::LoadedDesign material;
    fuzz::check(common::loadMaterialDataFile(dataPath, material) == common::DataFileState::Usable &&
                    material.quantity == saved.header.quantity,
                "the saved data file disagrees with the design file");
    // The files of the category are the design's two, nothing beside them.
    fuzz::check(common::fs::listFiles(category) == std::vector<std::string>{code} &&
                    common::fs::listFiles(category + "DATA/") == std::vector<std::string>{code},
                "the save left other files in the category");
    return 0;
}
