// Tests of the MaterialDataFile layout: its bytes, the accessory filter and the refusal of
// damaged files.
#include "common/material_data_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace common;

namespace {

std::string le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f64(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
std::string text(const std::string& s) { return s + std::string(1, '\0'); }

LoadedDesign sampleDesign() {
    LoadedDesign d;
    d.profileLines = {{"框", "K60", 1480.5, 4, 45.0f, 90.0f, "白色"},
                      {"中梃", "Z60", 260.9, 2, 90.0f, 90.0f, ""}};
    d.glassLines = {{"5+9A+5", 612.25, 1430.0, 2, "固定玻璃"}};
    d.accessoryLines = {{"执手", "HX-1", "", 2.0, "套", "左"},
                        {"密封胶", "", "", 0.0, "支", ""},
                        {"角码", "J1", "镀锌", 1e-8, "个", ""},
                        {"胶条", "", "", 18.25, "米", ""}};
    d.code = "C1";
    d.width = 1480.5;
    d.height = 1500.0;
    d.quantity = 2;
    d.note = "一层";
    d.project = "示例工程";
    d.system = "平开窗系列";
    d.picture = std::string("BM\0\x01", 4);
    return d;
}

}  // namespace

TEST(MaterialDataFile, BytesFollowTheLayoutWithNearZeroAccessoriesLeftOut) {
    const std::string expected = le32(2) + le32(1) + le32(2) +
                                 // profile lines: name, code, cut length, quantity, end angles, surface
                                 text("框") + text("K60") + f64(1480.5) + le32(4) + f32(45.0f) + f32(90.0f) +
                                 text("白色") + text("中梃") + text("Z60") + f64(260.9) + le32(2) +
                                 f32(90.0f) + f32(90.0f) + text("") +
                                 // glass line: name, width, height, count, kind
                                 text("5+9A+5") + f64(612.25) + f64(1430.0) + le32(2) + text("固定玻璃") +
                                 // accessory lines of quantity 0 and 1e-8 are not stored
                                 text("执手") + text("HX-1") + text("") + f64(2.0) + text("套") + text("左") +
                                 text("胶条") + text("") + text("") + f64(18.25) + text("米") + text("") +
                                 // summary, system and picture
                                 text("C1") + f64(1480.5) + f64(1500.0) + le32(2) + text("一层") +
                                 text("示例工程") + text("平开窗系列") + le32(4) + std::string("BM\0\x01", 4);
    const std::string bytes = writeMaterialDataFile(sampleDesign());
    EXPECT_EQ(bytes, expected);

    LoadedDesign back;
    ASSERT_TRUE(readMaterialDataFile(bytes, back));
    LoadedDesign stored = sampleDesign();
    stored.accessoryLines.erase(stored.accessoryLines.begin() + 1, stored.accessoryLines.begin() + 3);
    EXPECT_EQ(back, stored);
    EXPECT_EQ(writeMaterialDataFile(back), bytes);
}

TEST(MaterialDataFile, EmptyDesignRoundTrips) {
    LoadedDesign empty;
    const std::string bytes = writeMaterialDataFile(empty);
    EXPECT_EQ(bytes.size(), 3 * 4 + 1 + 8 + 8 + 4 + 3 + 4u);
    LoadedDesign back = sampleDesign();
    ASSERT_TRUE(readMaterialDataFile(bytes, back));
    EXPECT_EQ(back, empty);
}

TEST(MaterialDataFile, DamagedFilesAreRefusedAndLeaveTheDestination) {
    const std::string good = writeMaterialDataFile(sampleDesign());
    const std::string tail = good.substr(12);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"counts cut", good.substr(0, 10)},
        {"negative profile count", le32(-1) + le32(0) + le32(0) + tail},
        {"negative accessory count", le32(0) + le32(0) + le32(-5) + tail},
        {"huge profile count", le32(std::numeric_limits<int32_t>::max()) + le32(1) + le32(2) + tail},
        // 23, 22 and 13 bytes per line at the least: one line more than the bytes left can hold
        {"profile lines beyond the end", le32(0) + le32(0) + le32(0) + le32(1) + std::string(18, '\0')},
        {"glass lines beyond the end", le32(0) + le32(2) + le32(0) + std::string(43, '\0')},
        {"accessory lines beyond the end", le32(0) + le32(0) + le32(3) + std::string(38, '\0')},
        {"picture cut", good.substr(0, good.size() - 1)},
        {"system text cut by the end", good.substr(0, good.size() - 4 - 4 - 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedDesign dest = sampleDesign();
        std::string reason;
        EXPECT_FALSE(readMaterialDataFile(c.bytes, dest, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(dest, sampleDesign());
    }
}

// The reports' one check of a data file: a file that reads whole but holds a quantity no save writes
// (a file zero-filled from its size fields on) is refused like a damaged one, with its own reason.
TEST(MaterialDataFile, TheReportsCheckRefusesValuesNoSaveWrites) {
    // A folder of this run's own: another copy of the tests may run beside this one.
    std::string dir = ::testing::TempDir() + "lumvex-data-file-check-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string folder = dir;
    auto with = [](auto change) {
        LoadedDesign d = sampleDesign();
        change(d);
        return writeMaterialDataFile(d);
    };
    LoadedDesign emptyDrawing;
    emptyDrawing.code = "C9";
    emptyDrawing.quantity = 1;
    struct Case {
        const char* what;
        std::string bytes;
        DataFileState state;
    } cases[] = {
        {"as saved", writeMaterialDataFile(sampleDesign()), DataFileState::Usable},
        {"the largest quantity", with([](LoadedDesign& d) { d.quantity = kDesignQuantityMaximum; }),
         DataFileState::Usable},
        {"an empty drawing", writeMaterialDataFile(emptyDrawing), DataFileState::Usable},
        {"0 bytes", "", DataFileState::Empty},
        {"no code", with([](LoadedDesign& d) { d.code.clear(); }), DataFileState::Damaged},
        {"quantity 0", with([](LoadedDesign& d) { d.quantity = 0; }), DataFileState::BadValues},
        {"quantity below 0", with([](LoadedDesign& d) { d.quantity = -2; }), DataFileState::BadValues},
        {"quantity beyond any order", with([](LoadedDesign& d) { d.quantity = kDesignQuantityMaximum + 1; }),
         DataFileState::BadValues},
        // Sizes are written as the design holds them: a design file whose head holds 0 is saved so.
        {"sizes of 0 with profiles", with([](LoadedDesign& d) { d.width = d.height = 0; }),
         DataFileState::Usable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/C1";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        LoadedDesign read = sampleDesign();
        read.note = "unchanged";
        EXPECT_EQ(loadMaterialDataFile(path, read), c.state);
        if (c.state != DataFileState::Usable) {
            EXPECT_EQ(read.note, "unchanged");
        }
        // The main program's check of a design's own data file reads it the same way.
        const DataFileState own =
            checkMaterialDataFile(path, c.state == DataFileState::Usable ? read.code : "C1");
        EXPECT_EQ(own, c.state);
        EXPECT_EQ(dataFileStateText(own).empty(), c.state == DataFileState::Usable);
    }
    std::filesystem::remove_all(folder);
}
