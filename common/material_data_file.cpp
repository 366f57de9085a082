// The MaterialDataFile: the material lists of one design's whole ordered quantity, as the
// production reports read them, and its writer and reader.
#include "common/material_data_file.h"

#include <cmath>
#include <fstream>

#include "common/fs.h"
#include "common/value_stream.h"

namespace common {

namespace {

// The fewest bytes a stored line can take: its numbers and one 0 byte per (empty) text.
constexpr int64_t kMinProfileLineBytes = 2 + 8 + 4 + 4 + 4 + 1;
constexpr int64_t kMinGlassLineBytes = 1 + 8 + 8 + 4 + 1;
constexpr int64_t kMinAccessoryLineBytes = 3 + 8 + 2;

bool isStored(const LoadedDesign::AccessoryLine& line) {
    return std::fabs(line.quantity) > kStoredAccessoryMinimum;
}

bool fail(std::string* reason, const char* text) {
    if (reason) *reason = text;
    return false;
}

}  // namespace

std::string writeMaterialDataFile(const LoadedDesign& design) {
    int32_t accessoryCount = 0;
    for (const auto& line : design.accessoryLines)
        if (isStored(line)) ++accessoryCount;

    ValueWriter w;
    w.writeInt(static_cast<int32_t>(design.profileLines.size()));
    w.writeInt(static_cast<int32_t>(design.glassLines.size()));
    w.writeInt(accessoryCount);
    for (const auto& line : design.profileLines) {
        w.writeText(line.name);
        w.writeText(line.code);
        w.writeDouble(line.cutLength);
        w.writeInt(line.quantity);
        w.writeFloat(line.endAngle1);
        w.writeFloat(line.endAngle2);
        w.writeText(line.surface);
    }
    for (const auto& line : design.glassLines) {
        w.writeText(line.name);
        w.writeDouble(line.width);
        w.writeDouble(line.height);
        w.writeInt(line.count);
        w.writeText(line.kind);
    }
    for (const auto& line : design.accessoryLines) {
        if (!isStored(line)) continue;
        w.writeText(line.name);
        w.writeText(line.standard);
        w.writeText(line.requirement);
        w.writeDouble(line.quantity);
        w.writeText(line.unit);
        w.writeText(line.note);
    }
    w.writeText(design.code);
    w.writeDouble(design.width);
    w.writeDouble(design.height);
    w.writeInt(design.quantity);
    w.writeText(design.note);
    w.writeText(design.project);
    w.writeText(design.system);
    w.writeBytes(design.picture);
    return w.take();
}

bool readMaterialDataFile(std::string_view bytes, LoadedDesign& design, std::string* reason) {
    ValueReader r(bytes);
    int32_t profiles = 0, glasses = 0, accessories = 0;
    r.begin();
    r.readInt(profiles);
    r.readInt(glasses);
    r.readInt(accessories);
    if (!r.end()) return fail(reason, "文件太短,缺少材料行数。");
    if (profiles < 0 || glasses < 0 || accessories < 0) return fail(reason, "材料行数为负数。");
    // Counts come from the file: they are believed only when their lines can fit in what is left.
    const int64_t needed =
        profiles * kMinProfileLineBytes + glasses * kMinGlassLineBytes + accessories * kMinAccessoryLineBytes;
    if (needed > static_cast<int64_t>(r.remaining())) return fail(reason, "材料行数超出文件长度。");

    LoadedDesign d;
    d.profileLines.resize(static_cast<size_t>(profiles));
    d.glassLines.resize(static_cast<size_t>(glasses));
    d.accessoryLines.resize(static_cast<size_t>(accessories));
    // A text cut off by the end of the file is accepted by the stream, but here every value has
    // more values after it: such a cut shows as a failed read of the next value.
    r.begin();
    for (auto& line : d.profileLines) {
        r.readText(line.name);
        r.readText(line.code);
        r.readDouble(line.cutLength);
        r.readInt(line.quantity);
        r.readFloat(line.endAngle1);
        r.readFloat(line.endAngle2);
        r.readText(line.surface);
    }
    for (auto& line : d.glassLines) {
        r.readText(line.name);
        r.readDouble(line.width);
        r.readDouble(line.height);
        r.readInt(line.count);
        r.readText(line.kind);
    }
    for (auto& line : d.accessoryLines) {
        r.readText(line.name);
        r.readText(line.standard);
        r.readText(line.requirement);
        r.readDouble(line.quantity);
        r.readText(line.unit);
        r.readText(line.note);
    }
    r.readText(d.code);
    r.readDouble(d.width);
    r.readDouble(d.height);
    r.readInt(d.quantity);
    r.readText(d.note);
    r.readText(d.project);
    r.readText(d.system);
    r.readBytes(d.picture);
    if (!r.end()) return fail(reason, "文件不完整,被截断。");
    design = std::move(d);
    return true;
}

DataFileState loadMaterialDataFile(const std::string& path, LoadedDesign& design) {
    if (!fs::isFile(path)) return DataFileState::Missing;
    std::ifstream in(fs::toOsPath(path), std::ios::binary);
    if (!in) return DataFileState::Missing;
    // Read in blocks up to one byte past the limit, whatever size the file claims: a sparse file of
    // hundreds of GB costs no more than the limit.
    std::string bytes;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<size_t>(in.gcount()));
        if (static_cast<int64_t>(bytes.size()) > kMaterialDataFileLimit) return DataFileState::TooLarge;
    }
    if (in.bad()) return DataFileState::Missing;
    if (bytes.empty()) return DataFileState::Empty;
    LoadedDesign read;
    if (!readMaterialDataFile(bytes, read)) return DataFileState::Damaged;
    // Every design has a code: a file of zeros reads as a design without one.
    if (read.code.empty()) return DataFileState::Damaged;
    if (!hasSavedDesignValues(read)) return DataFileState::BadValues;
    design = std::move(read);
    return DataFileState::Usable;
}

bool hasSavedDesignValues(const LoadedDesign& design) {
    // A save refuses any other quantity. Sizes are written as the design holds them (a design file
    // whose head holds sizes of 0 is saved with them), so they tell nothing a save would not write.
    return design.quantity >= kDesignQuantityMinimum && design.quantity <= kDesignQuantityMaximum;
}

DataFileState checkMaterialDataFile(const std::string& path, const std::string& code, std::string* ownCode) {
    LoadedDesign design;
    const DataFileState state = loadMaterialDataFile(path, design);
    if (state != DataFileState::Usable) return state;
    // A copy keeps the code of the design it was copied from until it is saved under its own: it
    // would print that design a second time.
    if (design.code == code) return DataFileState::Usable;
    if (ownCode) *ownCode = design.code;
    return DataFileState::OtherDesign;
}

std::string dataFileStateText(DataFileState state) {
    switch (state) {
        case DataFileState::Usable:
            return {};
        case DataFileState::Missing:
            return "没有材料数据文件";
        case DataFileState::TooLarge:
            return "文件太大,不是材料数据文件";
        case DataFileState::Damaged:
            return "已损坏";
        case DataFileState::OtherDesign:
            return "是另一门窗的数据";
        case DataFileState::Empty:
            return "是空文件";
        case DataFileState::BadValues:
            return "门窗数量不在1到99999之间";
    }
    return {};
}

std::string leftOutFilesText(const std::vector<std::pair<std::string, std::string>>& pathsAndReasons) {
    std::string text = "以下文件没有计入:";
    for (const auto& [path, reason] : pathsAndReasons) text += "\r\n" + path + "  (" + reason + ")";
    return text;
}

}  // namespace common
