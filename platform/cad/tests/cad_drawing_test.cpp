// CAD drawings: written and read back with dxflib, foreign files refused untouched.
#include "platform/cad/cad_drawing.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "common/fs.h"
#include "platform/cad/testing/grown_drawing.h"
#include "platform/office/office.h"

namespace platform::cad {
namespace {

class CadDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("cad_drawing_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = folder.string() + "/图形/CAD.dxf";
        common::fs::createFolder(folder.string() + "/图形");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::string path;
};

CadDrawing sample() {
    CadDrawing d;
    d.blocks.push_back(
        {"1234",
         {5, -3},
         {{{{5, -3}, {705, -3}, {705, -403.5}, {5, -403.5}}, true}, {{{10.25, -8}, {260.9, -200}}, false}}});
    d.blocks.push_back({"9999", {0, 0}, {}});
    return d;
}

TEST_F(CadDrawingTest, MissingFileIsAnEmptyDrawing) {
    CadDrawing d = sample();
    EXPECT_EQ(readDrawing(path, d), "");
    EXPECT_TRUE(d.blocks.empty());
}

TEST_F(CadDrawingTest, SavedDrawingReadsBackWithEveryBlock) {
    ASSERT_EQ(saveDrawing(path, sample()), "");
    std::string bytes;
    ASSERT_TRUE(common::fs::readWholeFile(path, bytes));
    EXPECT_NE(bytes.find("AC1015"), std::string::npos);
    EXPECT_NE(bytes.find("LWPOLYLINE"), std::string::npos);
    CadDrawing read;
    ASSERT_EQ(readDrawing(path, read), "");
    EXPECT_EQ(read.blocks, sample().blocks);
}

// A drawing as the program wrote it before, through dxflib's own file writer (a fixture: whole and
// fractional millimetres, a number printed half-way between two, -0, the largest coordinates, a GBK
// name, an empty polyline and one of a single vertex): read, and written back byte for byte.
TEST_F(CadDrawingTest, DrawingWrittenBeforeReadsAndIsWrittenBackByteForByte) {
    std::string earlier;
    ASSERT_TRUE(common::fs::readWholeFile(
        std::string(std::getenv("LUMVEX_SOURCE_DIR")) + "/platform/cad/tests/data/earlier_drawing.dxf",
        earlier));
    ASSERT_TRUE(common::fs::writeWholeFile(path, earlier));
    CadDrawing d;
    ASSERT_EQ(readDrawing(path, d), "");
    ASSERT_EQ(d.blocks.size(), 3u);
    EXPECT_EQ(d.blocks[0].name, "1001");
    EXPECT_EQ(d.blocks[0].base, (CadPoint{260.9, -403.5}));
    ASSERT_EQ(d.blocks[0].polylines.size(), 3u);
    EXPECT_EQ(d.blocks[0].polylines[0], (CadPolyline{{{5, -3}, {705, -3}, {705, -403}, {5, -403}}, true}));
    EXPECT_EQ(d.blocks[0].polylines[1].vertices[0], (CadPoint{1.0 / 3, -2.0 / 3}));
    EXPECT_EQ(d.blocks[0].polylines[2].vertices[0], (CadPoint{1e11 + 0.5, -999999999999.9}));
    EXPECT_EQ(d.blocks[1], (CadBlock{"窗1", {0, 0}, {}}));
    EXPECT_EQ(d.blocks[2].polylines, (std::vector<CadPolyline>{{{}, false}, {{{1260.9, 0}}, true}}));
    EXPECT_TRUE(drawingBytes(d) == earlier);
    ASSERT_EQ(saveDrawing(path, d), "");
    std::string saved;
    ASSERT_TRUE(common::fs::readWholeFile(path, saved));
    EXPECT_TRUE(saved == earlier);
}

// The program's own drawing as exports grow it, saved at sizes up to the largest it writes (one of
// them that of the earlier version's own file of just over 8 MiB, and one filled to within a few
// bytes of the largest): each reads back as it was saved. A block more than the largest takes is
// refused as full, and the file is kept.
TEST_F(CadDrawingTest, OwnDrawingsReadBackUpToTheLargestAndNoneGrowsPastIt) {
    const struct {
        const char* what;
        CadDrawing drawing;
    } cases[] = {
        {"64 KiB", testing::grownDrawing(64 << 10)},
        {"an earlier version's own 8,391,107 bytes", testing::grownDrawing(8391107)},
        {"the largest of whole exports", testing::grownDrawing(kLargestDrawing)},
        {"filled to the largest", testing::filledDrawing(kLargestDrawing)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(saveDrawing(path, c.drawing), "");
        std::string saved;
        ASSERT_TRUE(common::fs::readWholeFile(path, saved));
        EXPECT_LE(saved.size(), kLargestDrawing);
        CadDrawing read;
        ASSERT_EQ(readDrawing(path, read), "");
        EXPECT_TRUE(read.blocks == c.drawing.blocks);
    }
    const CadDrawing& filled = cases[3].drawing;
    EXPECT_GT(testing::bytesOf(filled), kLargestDrawing - 64);
    CadDrawing grown = filled;
    grown.blocks.push_back({"1", {0, 0}, {}});
    EXPECT_EQ(saveDrawing(path, grown), kDrawingFull);
    CadDrawing read;
    ASSERT_EQ(readDrawing(path, read), "");
    EXPECT_TRUE(read.blocks == filled.blocks);

    // A file larger than the largest is not read, and said so.
    std::string larger;
    ASSERT_TRUE(common::fs::readWholeFile(path, larger));
    larger.insert(larger.find("  0\nENDSEC\n"), std::string(kLargestDrawing + 1 - larger.size(), '\n'));
    ASSERT_TRUE(common::fs::writeWholeFile(path, larger));
    EXPECT_EQ(readDrawing(path, read), kDrawingTooLarge);
    EXPECT_TRUE(read.blocks.empty());
}

TEST_F(CadDrawingTest, ForeignFilesAreRefusedAndKept) {
    ASSERT_EQ(saveDrawing(path, sample()), "");
    std::string written;
    common::fs::readWholeFile(path, written);
    // A line entity added in the model space, as a CAD program would; a text file; an empty file.
    std::string withLine = written;
    size_t entities = withLine.find("ENTITIES");
    ASSERT_NE(entities, std::string::npos);
    withLine.insert(withLine.find('\n', entities) + 1,
                    "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n");
    // A coordinate of 301 digits, which the write-back cannot print.
    std::string huge = written;
    const size_t corner = huge.find("\n705");
    ASSERT_NE(corner, std::string::npos);
    huge.replace(corner + 1, 3, "1" + std::string(300, '0'));
    for (const std::string& foreign : {withLine, huge, std::string("not a drawing\n"), std::string()}) {
        ASSERT_TRUE(common::fs::writeWholeFile(path, foreign));
        CadDrawing d;
        EXPECT_NE(readDrawing(path, d), "");
        EXPECT_TRUE(d.blocks.empty());
        std::string after;
        common::fs::readWholeFile(path, after);
        EXPECT_EQ(after, foreign);
    }
}

// dxflib reads a line to its first zero byte and at most 1023 bytes at once, and a code without a
// value line gets the value before it: read so, each file below gives its polyline a count of a
// billion vertices (which ended the program), though no line pairs that count with code 90. Each is
// refused, and kept.
TEST_F(CadDrawingTest, FilesDxflibPairsOtherwiseAreRefusedAndKept) {
    ASSERT_EQ(saveDrawing(path, sample()), "");
    std::string written;
    common::fs::readWholeFile(path, written);
    const std::string count = " 90\n4\n";
    const size_t at = written.find(count);
    ASSERT_NE(at, std::string::npos);
    const std::string before = written.substr(0, at), after = written.substr(at + count.size());
    const std::string billion = " 70\n1073741825\n";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"value line starting with a zero byte",
         before + billion + " 90\n" + std::string(1, '\0') + "\n" + after},
        {"line longer than dxflib's buffer",
         before + " 70\n" + std::string(1023, '7') + " 90\n1073741825\n" + after},
        {"code without its value at the end", before + billion + " 90\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(common::fs::writeWholeFile(path, c.bytes));
        CadDrawing d;
        EXPECT_EQ(readDrawing(path, d), "文件含有本程序不能原样写回的内容(例如在CAD程序中修改过)");
        EXPECT_TRUE(d.blocks.empty());
        std::string kept;
        common::fs::readWholeFile(path, kept);
        EXPECT_TRUE(kept == c.bytes);
    }
}

// The program's own drawing changed in its groups, or in the order of its entities, as its writer
// never writes it: refused, and kept.
TEST_F(CadDrawingTest, OwnDrawingsChangedInTheirGroupsOrTheirOrderAreRefusedAndKept) {
    ASSERT_EQ(saveDrawing(path, sample()), "");
    std::string written;
    common::fs::readWholeFile(path, written);
    // The first `from` after the first `after`, replaced.
    auto replaced = [&](const std::string& from, const std::string& to, const std::string& after = "") {
        std::string bytes = written;
        const size_t at = bytes.find(from, bytes.find(after));
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    // An entity whole, from its first group to the next entity's: the first `start` after `after`,
    // or the last before it.
    auto entity = [&](const std::string& start, const std::string& after, bool before = false) {
        const size_t at =
            before ? written.rfind(start, written.find(after)) : written.find(start, written.find(after));
        return written.substr(at, written.find("  0\n", at + 1) - at);
    };
    const std::string own = "AcDbBlockBegin\n  2\n1234\n";
    const std::string block = entity("  0\nBLOCK\n", own, true), blockEnd = entity("  0\nENDBLK\n", own),
                      lastBlockEnd = entity("  0\nENDBLK\n", "AcDbBlockBegin\n  2\n9999\n"),
                      record = entity("  0\nBLOCK_RECORD\n", "AcDbBlockTableRecord\n  2\n1234\n", true),
                      polyline = entity("  0\nLWPOLYLINE\n", own);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a group of a polyline left out", replaced("  6\nBYLAYER\n", "", "LWPOLYLINE")},
        {"two groups of a polyline swapped", replaced(" 90\n4\n 70\n1\n", " 70\n1\n 90\n4\n")},
        {"a group of a block repeated", replaced(" 70\n0\n", " 70\n0\n 70\n0\n", "AcDbBlockBegin")},
        {"a polyline's vertices before another of its groups",
         replaced(" 70\n0\n 10\n10.25\n 20\n-8.0\n", " 10\n10.25\n 20\n-8.0\n 70\n0\n",
                  "AcDbPolyline\n 90\n2")},
        {"the last block's end left out", replaced(lastBlockEnd, "", "AcDbBlockBegin\n  2\n9999\n")},
        {"a block's record left out", replaced(record, "")},
        {"a block within a block", replaced(blockEnd, "", own)},
        {"a polyline outside the blocks", replaced("ENTITIES\n", "ENTITIES\n" + polyline)},
        {"a polyline between blocks", replaced(blockEnd, blockEnd + polyline, own)},
        {"a block in the tables", replaced(record, record + block + blockEnd)},
        {"a block of its name alone", replaced("BLOCKS\n", "BLOCKS\n  0\nBLOCK\n  2\nA\n  0\nENDBLK\n")},
        {"a polyline of its count alone", replaced(blockEnd, "  0\nLWPOLYLINE\n 90\n0\n" + blockEnd, own)},
        {"the end of the file twice", written + "  0\nEOF\n"},
        {"the end of the file left out", written.substr(0, written.size() - 8)},
        {"the comment naming the writer left out", written.substr(written.find("  0\nSECTION"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes == written);
        ASSERT_TRUE(common::fs::writeWholeFile(path, c.bytes));
        CadDrawing d;
        EXPECT_EQ(readDrawing(path, d), "文件含有本程序不能原样写回的内容(例如在CAD程序中修改过)");
        EXPECT_TRUE(d.blocks.empty());
        std::string kept;
        common::fs::readWholeFile(path, kept);
        EXPECT_TRUE(kept == c.bytes);
    }
}

// A drawing with a number no CAD file can hold for it, or with a block name the reader would not
// take back as it was written, is refused whole; the former file stays. The longest name a line
// holds is written, and read back.
TEST_F(CadDrawingTest, DrawingsThatWouldNotReadBackAreRefusedAndTheFormerFileKept) {
    ASSERT_EQ(saveDrawing(path, sample()), "");
    std::string before;
    common::fs::readWholeFile(path, before);
    std::vector<CadDrawing> refused;
    for (const double bad :
         {1e300, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        CadDrawing vertex = sample(), base = sample();
        vertex.blocks[0].polylines[1].vertices[1].y = bad;
        base.blocks[1].base.x = bad;
        refused.push_back(vertex);
        refused.push_back(base);
    }
    for (const std::string& name :
         {std::string(), std::string("*U1"), std::string(" 1234"), std::string("1234 "),
          std::string("12\n34"), std::string("12\t34"), std::string(1023, '7')}) {
        CadDrawing named = sample();
        named.blocks[1].name = name;
        refused.push_back(named);
    }
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(saveDrawing(path, refused[i]), "不能生成图形文件的内容");
        std::string after;
        common::fs::readWholeFile(path, after);
        EXPECT_EQ(after, before);
    }
    CadDrawing longest = sample();
    longest.blocks[1].name = std::string(1022, '7');
    ASSERT_EQ(saveDrawing(path, longest), "");
    CadDrawing read;
    ASSERT_EQ(readDrawing(path, read), "");
    EXPECT_EQ(read.blocks, longest.blocks);
}

TEST_F(CadDrawingTest, UnwritableFolderIsReported) {
    EXPECT_NE(saveDrawing(folder.string() + "/missing/CAD.dxf", sample()), "");
}

TEST_F(CadDrawingTest, ReplaceableDesktop) {
    std::string opened;
    setDxfApplicationCheck([] { return false; });
    setDxfOpener([&](const std::string& p) {
        opened = p;
        return true;
    });
    EXPECT_FALSE(hasDxfApplication());
    EXPECT_EQ(showDrawing(path), platform::office::HandOver::Shown);
    EXPECT_EQ(opened, common::fs::toOsPath(path).string());
    setDxfApplicationCheck(nullptr);
    setDxfOpener(nullptr);
}

// The desktop application xdg-mime names for a file type; empty when none.
std::string desktopDefault(const char* mimeType) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(mimeType)});
    if (!query.waitForFinished(60000) || query.exitCode() != 0) return {};
    return query.readAllStandardOutput().trimmed().toStdString();
}

// The machine as scripts/install-deps leaves it, without stand-ins: the desktop tools are there
// and name an application for the DXF drawing and for the office's workbooks and documents.
TEST(InstalledDesktop, HasTheApplicationsTheOutputsAreHandedTo) {
    EXPECT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty());
    EXPECT_TRUE(hasDxfApplication());
    EXPECT_EQ(desktopDefault("image/vnd.dxf"), "librecad.desktop");
    EXPECT_EQ(desktopDefault("application/vnd.ms-excel"), "libreoffice-calc.desktop");
    EXPECT_EQ(desktopDefault("application/msword"), "libreoffice-writer.desktop");
}

}  // namespace
}  // namespace platform::cad
