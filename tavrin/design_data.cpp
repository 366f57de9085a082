// Loading a DataFileList into loadedDesigns, and the grouping of profile lines by name.
#include "tavrin/design_data.h"

#include <algorithm>
#include <unordered_map>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/texts.h"

namespace tavrin {

std::vector<LoadedDesign> loadedDesigns;

std::string angleText(const ProfileLine& line) {
    return common::floatToText(line.endAngle1) + "°/" + common::floatToText(line.endAngle2) + "°";
}

ReadResult readDesignFile(const std::string& path, LoadedDesign& design) {
    switch (common::loadMaterialDataFile(path, design)) {
        case common::DataFileState::Usable:
        case common::DataFileState::OtherDesign:
            return ReadResult::Loaded;
        case common::DataFileState::Missing:
            return ReadResult::Unreadable;
        case common::DataFileState::TooLarge:
            return ReadResult::TooLarge;
        case common::DataFileState::Damaged:
            break;
    }
    return ReadResult::Damaged;
}

std::string refusedFileText(const std::string& path, ReadResult result) {
    if (result == ReadResult::TooLarge)
        return path + " (" + common::dataFileStateText(common::DataFileState::TooLarge) + ")";
    return path;
}

std::vector<std::string> loadDesignList(const std::string& dataFileList) {
    loadedDesigns.clear();
    std::vector<std::string> refused;
    for (const std::string& path : common::splitText(dataFileList, '|')) {
        LoadedDesign design;
        const ReadResult result = readDesignFile(path, design);
        switch (result) {
            case ReadResult::Loaded:
                loadedDesigns.push_back(std::move(design));
                break;
            case ReadResult::Damaged:
            case ReadResult::TooLarge:
                refused.push_back(refusedFileText(path, result));
                break;
            case ReadResult::Unreadable:
                break;
        }
    }
    for (LoadedDesign& design : loadedDesigns) groupPiecesByName(design);
    return refused;
}

void warnRefusedFiles(const std::vector<std::string>& refused) {
    if (refused.empty()) return;
    std::string text = "以下材料数据文件已损坏,没有载入:";
    for (const std::string& path : refused) text += "\r\n" + path;
    common::messageBox(text, common::kOk | common::kIconWarning, "提示信息:");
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
