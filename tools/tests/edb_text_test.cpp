// Tests of the .edb text form: seeding, dumping, the round trip and the part pictures.
#include "tools/edb_text.h"

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/record_db.h"
#include "tools/part_picture.h"

using namespace common;

namespace {

// A fresh empty folder for one test, deleted again when the test ends; seedDatabase is given this
// folder, so the names after @file: and @script: in a description are looked up in it.
struct Scratch {
    std::string folder = fs::temporaryFileName();
    Scratch() {
        // Any file already standing at the temporary name is deleted first so that the folder can
        // be created under that name.
        fs::deleteFile(folder);
        fs::createFolder(folder);
    }
    ~Scratch() { fs::deleteFolder(folder); }
    std::string path(const std::string& name) const { return fs::joinPath(folder, name); }
};

// Descriptions are UTF-8 files, so these texts are UTF-8 literals.
const char* kDescription = reinterpret_cast<const char*>(
    u8"# a small file with every kind of value\n"
    "field Sample.name text\n"
    "field Sample.data bytes\n"
    "field Sample.flag bool\n"
    "field Sample.count int32\n"
    "field Sample.id int64\n"
    "field Sample.size double\n"
    "row 平开窗系列 | hex:00ff41 | yes | -3 | 9000000000 | 60.5\n"
    "row 恒达50\\s | @script:script.txt | no | 0 | 1 | 0.1\n"
    "deleted a\\|b\\\\c | @file:blob.bin\n"
    "row \\hex:literal | \\@file:not-a-file | no | 1 | 2 | 1e-3\n"
    "row  | @picture:窗框\n"
    "row \\gbk:literal | gbk:名称 执手\\r\\n\n");

// Seeding a.edb, dumping it, seeding b.edb from that dump and dumping again must give the same
// text twice; the values are then checked in b.edb, so they also prove that the dump kept
// everything the description put in.
TEST(EdbText, SeedDumpSeedGivesTheSameTextAndValues) {
    Scratch s;
    ASSERT_TRUE(fs::writeWholeFile(
        s.path("script.txt"), reinterpret_cast<const char*>(u8"名称 执手 单位 个 窗框 数量/4\n名称 胶条\n")));
    // The explicit length 4 keeps the zero byte, at which a plain literal would end.
    ASSERT_TRUE(fs::writeWholeFile(s.path("blob.bin"), std::string("\x01\x02\x00\x03", 4)));
    std::string error, dump1, dump2;
    ASSERT_TRUE(tools::seedDatabase(kDescription, s.folder, s.path("a.edb"), error)) << error;
    ASSERT_TRUE(tools::dumpDatabase(s.path("a.edb"), dump1, error)) << error;
    ASSERT_TRUE(tools::seedDatabase(dump1, s.folder, s.path("b.edb"), error)) << error;
    ASSERT_TRUE(tools::dumpDatabase(s.path("b.edb"), dump2, error)) << error;
    EXPECT_EQ(dump1, dump2);

    RecordDatabase db;
    ASSERT_TRUE(db.openDatabase(s.path("b.edb")));
    // Six records: five row lines and one deleted line; the comment and field lines make none.
    ASSERT_EQ(db.recordCount(), 6);
    // Records are numbered from 1 in the order of their lines, fields from 1 in the order of the
    // field lines.
    db.goToRecord(1);
    EXPECT_EQ(db.readText(1), "平开窗系列");  // GBK bytes
    EXPECT_EQ(db.readField(2), FieldValue::byteString(std::string("\x00\xff\x41", 3)));
    // 9000000000 lies beyond the 32-bit range, which is why the id field is int64.
    EXPECT_EQ(db.readField(5), FieldValue(int64_t{9000000000}));
    EXPECT_EQ(db.readField(6), FieldValue(60.5));
    db.goToRecord(2);
    // The \s escape in the description stands for this trailing blank.
    EXPECT_EQ(db.readText(1), "恒达50 ");
    // The script file is written with LF line ends; the stored text has CR LF after each line.
    EXPECT_EQ(db.readText(2), "名称 执手 单位 个 窗框 数量/4\r\n名称 胶条\r\n");  // GB2312, CR LF
    EXPECT_EQ(db.readField(6), FieldValue(0.1));
    db.goToRecord(3);
    // A deleted line still makes a record that keeps its values; only its deleted mark differs.
    EXPECT_TRUE(db.isDeleted());
    EXPECT_EQ(db.readText(1), "a|b\\c");
    // @file: stores the file's four bytes unchanged, the zero included.
    EXPECT_EQ(db.readText(2), std::string("\x01\x02\x00\x03", 4));
    // The deleted line gave only two values; the fields after them read back blank, here the int32
    // count as zero.
    EXPECT_EQ(db.readField(4), FieldValue(int32_t{0}));  // missing values are blank
    db.goToRecord(4);
    // A backslash before hex:, @file: or gbk: stores the text itself instead of decoding it.
    EXPECT_EQ(db.readText(1), "hex:literal");
    EXPECT_EQ(db.readText(2), "@file:not-a-file");
    db.goToRecord(5);
    // The first value is empty: nothing stands between "row " and the bar.
    EXPECT_EQ(db.readText(1), "");
    // @picture: stores the BMP that partPictureBmp builds for the name, so the bytes can be
    // compared with a direct call.
    EXPECT_EQ(db.readText(2), tools::partPictureBmp(reinterpret_cast<const char*>(u8"窗框")));
    db.goToRecord(6);
    EXPECT_EQ(db.readText(1), "gbk:literal");
    // gbk: stores the text as bytes, with its \r\n escapes turned into CR LF.
    EXPECT_EQ(db.readField(2), FieldValue::byteString("名称 执手\r\n"));
    // Byte fields holding a GBK text dump readably.
    EXPECT_NE(
        dump1.find(reinterpret_cast<const char*>(u8"gbk:名称 执手 单位 个 窗框 数量/4\\r\\n名称 胶条\\r\\n")),
        std::string::npos);
}

// Each bad description must fail with the line, and for a bad value the field, both counted from
// 1, in the message, and must leave no database file behind.
TEST(EdbText, BadDescriptionsNameTheLineAndCreateNothing) {
    Scratch s;
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"field a text\nrow x | y\n", "line 2: more values than fields"},
        {"field a int32\nrow 1.5\n", "line 2: field 1: not a 32-bit whole number: 1.5"},
        {"field a bool\nrow maybe\n", "line 2: field 1: a flag is yes or no"},
        {"field a double\nrow 0x10\n", "line 2: field 1: not a number: 0x10"},
        {"row x\n", "line 1: a row before any field"},
        {"field a float\n", "line 1: expected: field <name> <type>"},
        {"field a bytes\nrow @file:missing.bin\n", "line 2: field 1: cannot read missing.bin"},
        {"field a text\nrow bad\\q\n", "line 2: unknown escape \\q"},
        {"field a text\nbogus\n", "line 2: unknown line: bogus"},
    };
    // All cases share x.edb; checking after each that it does not exist also means every case
    // starts without one.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(tools::seedDatabase(c.text, s.folder, s.path("x.edb"), error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(fs::exists(s.path("x.edb")));
    }
    std::string text, error;
    // Dumping a file that does not exist fails.
    EXPECT_FALSE(tools::dumpDatabase(s.path("none.edb"), text, error));
}

TEST(PartPicture, IsA24BitBottomUpBitmapWithZeroResolution) {
    std::string bmp = tools::partPictureBmp(reinterpret_cast<const char*>(u8"扇压线"));
    // 54 header bytes, then 48 rows of 48 × 3 = 144 bytes; 144 is a multiple of four, so the rows
    // need no padding: 54 + 6912 = 6966 bytes.
    ASSERT_EQ(bmp.size(), 54u + 48 * 48 * 3);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Reads the little-endian 32-bit header field at the given offset.
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
               uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24;
    };
    // Offset 2 holds the file size, 18 and 22 the width and height (a positive height means
    // bottom-up rows), 28 the bits per pixel, 38 and 42 the two resolutions.
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(u32(18), 48u);
    EXPECT_EQ(u32(22), 48u);
    EXPECT_EQ(uint8_t(bmp[28]), 24);
    EXPECT_EQ(u32(38), 0u);
    EXPECT_EQ(u32(42), 0u);
    // 扇压线 holds 压线, which shapeFor checks before 扇, so it gets the bead shape; 窗框 holds 框 and gets
    // the frame shape, with other rectangles and another colour.
    EXPECT_NE(bmp, tools::partPictureBmp(reinterpret_cast<const char*>(u8"窗框")));  // shapes differ
}

}  // namespace
