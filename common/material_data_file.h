// The MaterialDataFile: the material lists of one design's whole ordered quantity, as the
// production reports read them, and its writer and reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

// One MaterialDataFile held in memory: exactly the fields the file stores, in file order. Every
// count is already multiplied by the design quantity.
struct LoadedDesign {
    struct ProfileLine {
        std::string name;
        std::string code;
        double cutLength = 0.0;  // mm
        int32_t quantity = 0;
        float endAngle1 = 0.0f;  // degrees
        float endAngle2 = 0.0f;
        std::string surface;
        bool operator==(const ProfileLine&) const = default;
    };
    struct GlassLine {
        std::string name;
        double width = 0.0;   // mm
        double height = 0.0;  // mm
        int32_t count = 0;
        std::string kind;  // "扇玻璃" or "固定玻璃"
        bool operator==(const GlassLine&) const = default;
    };
    struct AccessoryLine {
        std::string name;
        std::string standard;
        std::string requirement;
        double quantity = 0.0;
        std::string unit;
        std::string note;
        bool operator==(const AccessoryLine&) const = default;
    };

    std::vector<ProfileLine> profileLines;
    std::vector<GlassLine> glassLines;
    std::vector<AccessoryLine> accessoryLines;
    std::string code;
    double width = 0.0;   // mm
    double height = 0.0;  // mm
    int32_t quantity = 0;
    std::string note;
    std::string project;
    std::string system;   // profile system of the first profile line; empty when there is none
    std::string picture;  // the design picture, a BMP file image
    bool operator==(const LoadedDesign&) const = default;
};

// An accessory line is stored only when the absolute value of its quantity is above this.
inline constexpr double kStoredAccessoryMinimum = 1e-7;

// The bytes of the file. Accessory lines whose |quantity| is not above kStoredAccessoryMinimum
// (a quantity that is not a number included) are left out, and the accessory count counts only
// the lines written.
std::string writeMaterialDataFile(const LoadedDesign& design);

// Reads a whole file. A damaged file (a negative count, counts whose lines cannot fit in the
// bytes left, a value cut off by the end of the file) is refused: returns false, `design` is left
// as it was and `reason` (when given) says what is wrong.
bool readMaterialDataFile(std::string_view bytes, LoadedDesign& design, std::string* reason = nullptr);

// The largest MaterialDataFile read: a design's material lists and its 300 x 300 picture take well
// under a MB, so a larger file is no MaterialDataFile (a stray file in a DATA folder) and is refused
// unread.
inline constexpr int64_t kMaterialDataFileLimit = int64_t{64} << 20;

// The design quantities a save writes: every count of the file is multiplied by one of them.
inline constexpr int32_t kDesignQuantityMinimum = 1;
inline constexpr int32_t kDesignQuantityMaximum = 99999;

// What a file holds for the reports, as one check for every place that reads or lists them.
enum class DataFileState {
    Usable,       // a whole MaterialDataFile (of the named design, when one is named)
    Missing,      // no file, or it cannot be opened
    TooLarge,     // more than kMaterialDataFileLimit bytes
    Damaged,      // the reader refuses it, or it holds no design code
    OtherDesign,  // a whole MaterialDataFile whose code is not the design it stands for
    Empty,        // a file of 0 bytes
    BadValues,    // it reads whole, but its quantity is none a save writes
};

// Whether the design values of a file that reads whole are ones a save writes: a quantity from
// kDesignQuantityMinimum to kDesignQuantityMaximum (a file zero-filled from its size fields on holds
// 0). Sizes are not judged: a save writes them as the design holds them, 0 included.
bool hasSavedDesignValues(const LoadedDesign& design);

// Reads the MaterialDataFile at `path` (GBK) whole, never more than kMaterialDataFileLimit bytes,
// and checks it as every report takes it: a design code and values a save writes. Anything but
// Usable leaves `design` as it was.
DataFileState loadMaterialDataFile(const std::string& path, LoadedDesign& design);

// Whether the file at `path` is a usable MaterialDataFile of the design `code` (the name of its file):
// one the reader takes whose own code is `code` (a copy made by "复制" holds the code of its original
// until it is saved under its own name, and is another design's data until then). For OtherDesign, `ownCode`
// (when given) gets the code the file holds.
DataFileState checkMaterialDataFile(const std::string& path, const std::string& code,
                                    std::string* ownCode = nullptr);

// The short user-facing reason a file is not passed on ("已损坏", ...); empty for Usable.
std::string dataFileStateText(DataFileState state);

// The one message naming the files a report leaves out: "以下文件没有计入:" and a line per file,
// its path and its reason in brackets.
std::string leftOutFilesText(const std::vector<std::pair<std::string, std::string>>& pathsAndReasons);

}  // namespace common
