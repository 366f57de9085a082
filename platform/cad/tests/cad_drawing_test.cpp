// CAD drawings: written and read back with dxflib, foreign files refused untouched.
#include "platform/cad/cad_drawing.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <limits>

#include "common/fs.h"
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

// A drawing with a number no CAD file can hold for it is refused whole; the former file stays.
TEST_F(CadDrawingTest, NumbersOutOfReachAreRefusedAndTheFormerFileKept) {
    ASSERT_EQ(saveDrawing(path, sample()), "");
    std::string before;
    common::fs::readWholeFile(path, before);
    for (const double bad :
         {1e300, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        CadDrawing vertex = sample(), base = sample();
        vertex.blocks[0].polylines[1].vertices[1].y = bad;
        base.blocks[1].base.x = bad;
        for (const CadDrawing& d : {vertex, base}) {
            EXPECT_EQ(saveDrawing(path, d), "不能生成图形文件的内容");
            std::string after;
            common::fs::readWholeFile(path, after);
            EXPECT_EQ(after, before);
        }
    }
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
