// Loading a DataFileList into loadedDesigns, and the grouping of profile lines by name.
#include "tavrin/design_data.h"

#include <algorithm>
#include <unordered_map>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/texts.h"
#include "platform/office/window_events.h"

namespace tavrin {

std::vector<LoadedDesign> loadedDesigns;

std::string angleText(const ProfileLine& line) {
    return common::floatToText(line.endAngle1) + "°/" + common::floatToText(line.endAngle2) + "°";
}

std::vector<RefusedFile> loadDesignList(const std::string& dataFileList) {
    loadedDesigns.clear();
    std::vector<RefusedFile> refused;
    for (const std::string& path : common::splitText(dataFileList, '|')) {
        // A list of hundreds of designs takes seconds on a busy machine: the windows answer meanwhile.
        platform::office::letWindowsAnswer();
        LoadedDesign design;
        const common::DataFileState state = common::loadMaterialDataFile(path, design);
        if (state == common::DataFileState::Usable) {
            groupPiecesByName(design);
            loadedDesigns.push_back(std::move(design));
        } else if (state != common::DataFileState::Missing) {
            refused.emplace_back(path, common::dataFileStateText(state));
        }
    }
    return refused;
}

void warnRefusedFiles(const std::vector<RefusedFile>& refused) {
    if (refused.empty()) return;
    common::messageBox(common::leftOutFilesText(refused), common::kOk | common::kIconWarning, "提示信息:");
}

void groupPiecesByName(LoadedDesign& design) {
    // Each line's key is the position where its name first appears; a stable sort on that key
    // gathers the lines of one name behind the first, keeping their order.
    std::vector<ProfileLine>& lines = design.profileLines;
    std::unordered_map<std::string, size_t> first;
    std::vector<std::pair<size_t, size_t>> keys;  // (first position of the name, own position)
    keys.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        keys.emplace_back(first.emplace(lines[i].name, i).first->second, i);
    std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<ProfileLine> grouped;
    grouped.reserve(lines.size());
    for (auto& k : keys) grouped.push_back(std::move(lines[k.second]));
    lines = std::move(grouped);
}

}  // namespace tavrin
