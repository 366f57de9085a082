// CadExport: geometry in millimetres with y upwards, blocks added to CAD.dxf, read back with dxflib.
#include "lumvex/app/cad_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/tests/cad_export_fixture.h"
#include "lumvex/model/design_state.h"
#include "platform/cad/cad_drawing.h"
#include "platform/office/office.h"
#include "platform/program_ending.h"

namespace lumvex {
namespace {

using testing::box;
using testing::CadExportTest;
using testing::element;
using testing::memoryFigure;
using testing::Watchdog;

TEST(CadGeometry, FootAndMirrorImage) {
    struct Case {
        CanvasPoint a, b, p, foot, mirror;
    } cases[] = {
        {{1, 1}, {500, 1}, {5, 5}, {5, 1}, {5, -3}},          // horizontal line
        {{3, 0}, {3, 10}, {260.9, 2}, {3, 2}, {-254.9, 2}},   // vertical line
        {{0, 0}, {10, 10}, {4, 0}, {2, 2}, {0, 4}},           // oblique line
        {{1, 1}, {500, 1.00000005}, {7, 1}, {7, 1}, {7, 1}},  // within the tolerance: horizontal
    };
    for (const Case& c : cases) {
        CanvasPoint f = CadExport::perpendicularFoot(c.a, c.b, c.p);
        CanvasPoint m = CadExport::reflectPoint(c.a, c.b, c.p);
        EXPECT_NEAR(f.x, c.foot.x, 1e-9);
        EXPECT_NEAR(f.y, c.foot.y, 1e-9);
        EXPECT_NEAR(m.x, c.mirror.x, 1e-9);
        EXPECT_NEAR(m.y, c.mirror.y, 1e-9);
    }
}

TEST(CadGeometry, BlockNumbers) {
    std::mt19937 random(1);
    std::set<std::string> taken;
    for (int n = 1000; n <= 10000; ++n) taken.insert(std::to_string(n));
    EXPECT_FALSE(CadExport::chooseBlockNumber(taken, random));
    taken.erase("7321");
    EXPECT_EQ(CadExport::chooseBlockNumber(taken, random), 7321);
    std::optional<int> n = CadExport::chooseBlockNumber({"abc"}, random);
    ASSERT_TRUE(n);
    EXPECT_GE(*n, 1000);
    EXPECT_LE(*n, 10000);
}

TEST_F(CadExportTest, MillimetresWithYUpwardsAndTruncatedCorners) {
    frameWithSash();
    std::vector<DesignElement> before = designState.designElements;
    CadExport cad(ini);
    CanvasPoint base = cad.prepareCadGeometry();
    // (5, 5) lands at (5, -3) and (105, 5) at (705, -3); 5.1 at -3.7, truncated to -3.
    EXPECT_DOUBLE_EQ(base.x, 5);
    EXPECT_DOUBLE_EQ(base.y, -3);
    ASSERT_EQ(cad.closedPolylines.size(), 2u);
    EXPECT_EQ(cad.closedPolylines[0], (std::array<double, 8>{5, -3, 5, -3, 705, -3, 705, -3}));
    EXPECT_EQ(cad.closedPolylines[1], (std::array<double, 8>{40, -38, 40, -388, 320, -388, 320, -38}));
    ASSERT_EQ(cad.openPolylines.size(), 2u);
    EXPECT_EQ(cad.openPolylines[0], (std::array<double, 4>{40, -38, 320, -213}));
    EXPECT_EQ(designState.designElements, before);

    // At zoom 7 a canvas unit is a millimetre: mirrored y 12.9 is exported as 12.
    designState.designZoom = 7;
    designState.designElements = {element(1.0f, {{0, -10.9}, {260.9, -10.9}}, box(0, -10.9, 260.9, 20))};
    cad.prepareCadGeometry();
    ASSERT_EQ(cad.closedPolylines.size(), 1u);
    EXPECT_EQ(cad.closedPolylines[0], (std::array<double, 8>{0, 12, 0, -18, 260, -18, 260, 12}));
    EXPECT_TRUE(cad.openPolylines.empty());  // a frame without sashes
}

TEST_F(CadExportTest, PanesPostsAndStripsAreLeftOut) {
    frameWithSash();
    for (ElementKind kind : {4.0f, 5.0f, 6.0f})
        designState.designElements.push_back(element(kind, {}, box(1, 1, 9, 9)));
    CadExport cad(ini);
    cad.prepareCadGeometry();
    EXPECT_EQ(cad.closedPolylines.size(), 2u);
    EXPECT_EQ(cad.openPolylines.size(), 2u);
}

TEST_F(CadExportTest, RepeatedSymbolLinesOnceReversedOnesTwice) {
    CadExport cad(ini);
    cad.openPolylines = {{1, 2, 3, 4}, {3, 4, 1, 2}, {1, 2, 3, 4.00000001}, {5, 6, 7, 8}, {1, 2, 3, 4}};
    cad.removeDuplicateLines();
    EXPECT_EQ(cad.openPolylines,
              (std::vector<std::array<double, 4>>{{1, 2, 3, 4}, {3, 4, 1, 2}, {5, 6, 7, 8}}));
}

TEST_F(CadExportTest, SecondExportKeepsTheFirstBlock) {
    frameWithSash();
    CadExport(ini).exportToCad();
    CadExport(ini).exportToCad();
    EXPECT_TRUE(dialogs.boxes.empty());
    platform::cad::CadDrawing d = readBack();
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_NE(d.blocks[0].name, d.blocks[1].name);
    for (const platform::cad::CadBlock& b : d.blocks) {
        int n = std::stoi(b.name);
        EXPECT_TRUE(n >= 1000 && n <= 10000);
        EXPECT_EQ(b.base, (platform::cad::CadPoint{5, -3}));
        ASSERT_EQ(b.polylines.size(), 4u);
        EXPECT_TRUE(b.polylines[0].closed);
        EXPECT_TRUE(b.polylines[1].closed);
        EXPECT_FALSE(b.polylines[2].closed);
        EXPECT_EQ(b.polylines[2].vertices, (std::vector<platform::cad::CadPoint>{{40, -38}, {320, -213}}));
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], common::fs::toOsPath(reports + "/CAD.dxf").string());
}

TEST_F(CadExportTest, FailuresLeaveTheFileAndSaySo) {
    frameWithSash();
    std::string path = reports + "/CAD.dxf";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* expected;  // part of the message
    } cases[] = {
        {"no DXF application", [&] { hasApplication = false; }, "你没有安装AutoCAD,请安装后再使用该功能!"},
        {"missing folder", [&] { common::iniWrite(ini, "mlsz", "bgml", reports + "/无"); }, "CAD.dxf"},
        {"every number taken",
         [&] {
             platform::cad::CadDrawing full;
             for (int n = 1000; n <= 10000; ++n) full.blocks.push_back({std::to_string(n), {}, {}});
             platform::cad::saveDrawing(path, full);
         },
         "10000"},
        // The disk fills up, or the flush to it fails, while the drawing with the new block is
        // written: the former CAD.dxf stays whole.
        {"disk full",
         [&] {
             platform::cad::saveDrawing(path, {{{"1001", {260.9, 0}, {}}}});
             common::fs::setStagedFaultPoint([](common::fs::StagedStep step, size_t) {
                 return step == common::fs::StagedStep::Write ? ENOSPC : 0;
             });
         },
         "CAD.dxf”: 磁盘已满。"},
        {"write error on flushing",
         [&] {
             platform::cad::saveDrawing(path, {{{"1001", {260.9, 0}, {}}}});
             common::fs::setStagedFaultPoint([](common::fs::StagedStep step, size_t) {
                 return step == common::fs::StagedStep::Flush ? EIO : 0;
             });
         },
         "CAD.dxf”: 磁盘读写出错。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hasApplication = true;
        common::iniWrite(ini, "mlsz", "bgml", reports);
        common::fs::deleteFile(path);
        c.arrange();
        std::string before;
        bool existed = common::fs::readWholeFile(path, before);
        dialogs.boxes.clear();
        CadExport(ini).exportToCad();
        common::fs::setStagedFaultPoint({});
        for (const std::string& name : common::fs::listFiles(reports))
            EXPECT_EQ(name.find("CAD"), name == "CAD.dxf" ? 0 : std::string::npos)
                << name;  // nothing beside it
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_NE(dialogs.boxes[0].text.find(c.expected), std::string::npos) << dialogs.boxes[0].text;
        EXPECT_EQ(dialogs.boxes[0].title, "系统消息：");
        EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconWarning);
        std::string after;
        EXPECT_EQ(common::fs::readWholeFile(path, after), existed);
        EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(opened.empty());
}

// CAD.dxf as the desktop's CAD program saved it after a line was drawn in it (a fixture saved by
// LibreCAD): the user's file stays as it is, the blocks go to CAD-2.dxf under the same rules, and
// once that one is changed too, to CAD-3.dxf.
TEST_F(CadExportTest, DrawingSavedByACadProgramIsKeptAndTheBlockGoesBesideIt) {
    frameWithSash();
    std::string saved;
    ASSERT_TRUE(common::fs::readWholeFile(
        std::string(std::getenv("LUMVEX_SOURCE_DIR")) + "/lumvex/app/tests/data/librecad_saved_cad.dxf",
        saved));
    const std::string path = reports + "/CAD.dxf", second = reports + "/CAD-2.dxf",
                      third = reports + "/CAD-3.dxf";
    ASSERT_TRUE(common::fs::writeWholeFile(path, saved));

    auto exportTo = [&](const std::string& expected) {
        SCOPED_TRACE(expected);
        dialogs.boxes.clear();
        opened.clear();
        CadExport(ini).exportToCad();
        ASSERT_EQ(opened, std::vector<std::string>{common::fs::toOsPath(expected).string()});
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, "系统消息：");
        EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconInformation);
        EXPECT_NE(dialogs.boxes[0].text.find("“" + expected + "”"), std::string::npos)
            << dialogs.boxes[0].text;
        EXPECT_NE(dialogs.boxes[0].text.find("“" + path + "”"), std::string::npos) << dialogs.boxes[0].text;
        std::string after;
        EXPECT_TRUE(common::fs::readWholeFile(path, after));
        EXPECT_EQ(after, saved);
    };
    exportTo(second);
    exportTo(second);
    platform::cad::CadDrawing d;
    ASSERT_EQ(platform::cad::readDrawing(second, d), "");
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_NE(d.blocks[0].name, d.blocks[1].name);
    EXPECT_EQ(d.blocks[1].base, (platform::cad::CadPoint{5, -3}));
    EXPECT_EQ(d.blocks[1].polylines.size(), 4u);

    const std::string changed = "  0\nSECTION\n  2\nENTITIES\n";
    ASSERT_TRUE(common::fs::writeWholeFile(second, changed));
    exportTo(third);
    std::string after;
    EXPECT_TRUE(common::fs::readWholeFile(second, after));
    EXPECT_EQ(after, changed);
    ASSERT_EQ(platform::cad::readDrawing(third, d), "");
    EXPECT_EQ(d.blocks.size(), 1u);
}

// Damaged drawings, whose counts dxflib trusts to size and fill its arrays, and files that are no
// drawing at all, as CAD.dxf: each is passed over at once, in little memory, with one message and kept
// as it is, and the block goes to CAD-2.dxf; the program's own CAD.dxf still takes the next blocks.
TEST_F(CadExportTest, DamagedDrawingIsKeptAndTheBlockGoesBesideIt) {
    frameWithSash();
    const std::string path = reports + "/CAD.dxf", second = reports + "/CAD-2.dxf";
    // A block of a polyline of four vertices and one of two.
    ASSERT_EQ(platform::cad::saveDrawing(path, {{{"1001",
                                                  {0, 0},
                                                  {{{{0, 0}, {1500, 0}, {1500, 1450}, {0, 1450}}, true},
                                                   {{{0, 0}, {750, 1450}}, false}}}}}),
              "");
    std::string saved;
    ASSERT_TRUE(common::fs::readWholeFile(path, saved));
    const size_t blockEnd = saved.rfind("  0\nENDBLK\n");
    ASSERT_NE(blockEnd, std::string::npos);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string bytes = saved;
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    auto inBlock = [&](const std::string& entities) { return std::string(saved).insert(blockEnd, entities); };
    auto repeated = [](const std::string& text, int times) {
        std::string all;
        for (int i = 0; i < times; ++i) all += text;
        return all;
    };
    const std::string polyline = "  0\nLWPOLYLINE\n  8\n0\n";
    enum Kind { File, Fifo, LinkToZero };
    struct Case {
        const char* what;
        std::string bytes;
        Kind kind = File;
    } cases[] = {
        // Four numbers a vertex: the size wraps around to four numbers, filled for a billion vertices.
        {"vertex count past the int range", replaced(" 90\n4\n", " 90\n1073741825\n")},
        // The array of the second polyline cannot be made after the first's was freed.
        {"second polyline of two billion vertices", replaced(" 90\n2\n", " 90\n2000000000\n")},
        {"spline of a billion knots", inBlock("  0\nSPLINE\n  8\n0\n 72\n1073741825\n 73\n0\n 74\n0\n")},
        {"spline of 100 million knots", inBlock("  0\nSPLINE\n  8\n0\n 72\n100000000\n 73\n0\n 74\n0\n")},
        {"spline control points past the int range", inBlock("  0\nSPLINE\n  8\n0\n 73\n1431655766\n")},
        {"leader vertices past the int range", inBlock("  0\nLEADER\n  8\n0\n 76\n1431655766\n")},
        // Counts a file holds one by one: the array of 200,000 vertices filled once for each.
        {"count repeated in its polyline",
         inBlock(polyline + repeated(" 90\n200000\n", 200000) + repeated(" 10\n1.0\n 20\n2.0\n", 200000))},
        // A polyline without a count of its own gets the vertices of the one before again, a hatch
        // without loops of its own the loops of the one before.
        {"polylines without a count",
         inBlock(polyline + " 90\n100000\n" + repeated(" 10\n1.0\n 20\n2.0\n", 100000) +
                 repeated(polyline, 100000))},
        {"hatches without loops",
         inBlock("  0\nHATCH\n  8\n0\n 91\n1\n 92\n1\n 93\n20000\n" +
                 repeated(" 72\n1\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n", 20000) +
                 repeated("  0\nHATCH\n", 20000))},
        // dxflib starts an entity at a group code 9 as at 0.
        {"polyline started by code 9", "  9\nLWPOLYLINE\n 90\n1073741825\n"},
        {"leader started by code 9", "  9\nLEADER\n 76\n1073741825\n"},
        {"spline started by code 9", "  9\nSPLINE\n 74\n1073741825\n"},
        {"own drawing with a polyline started by code 9", replaced("  0\nLWPOLYLINE\n", "  9\nLWPOLYLINE\n")},
        {"spline of 200 million knots started by code 9", "9\nSPLINE\n 72\n200000000\n"},
        // A count dxflib reads as INT_MIN.
        {"spline knot count past the int range", "  0\nSPLINE\n 72\n2147483648\n 40\n0\n"},
        {"hatch loop handed on to 16,000 hatches",
         "  0\nHATCH\n 91\n1\n 92\n2\n 72\n0\n 73\n1\n 93\n32000\n" + repeated(" 10\n0\n 20\n0\n", 32000) +
             repeated("  0\nHATCH\n", 16000)},
        {"FIFO", "", Fifo},
        {"link to /dev/zero", "", LinkToZero},
    };
    const std::string osPath = common::fs::toOsPath(path).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(osPath);
        if (c.kind == File) {
            ASSERT_TRUE(common::fs::writeWholeFile(path, c.bytes));
        }
        if (c.kind == Fifo) {
            ASSERT_EQ(::mkfifo(osPath.c_str(), 0600), 0);
        }
        if (c.kind == LinkToZero) std::filesystem::create_symlink("/dev/zero", osPath);
        common::fs::deleteFile(second);
        dialogs.boxes.clear();
        opened.clear();
        // The peak of the memory is measured from here (where the kernel lets it be reset).
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = memoryFigure("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        {
            Watchdog watchdog(c.what, c.kind == Fifo ? osPath : std::string(), std::chrono::seconds(15));
            CadExport(ini).exportToCad();
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        EXPECT_LT(spent.count(), 10.0) << "the export took " << spent.count() << " s";
        EXPECT_LT(memoryFigure("VmHWM") - before, 64L << 20) << "the export's memory grew by more than 64 MB";
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "“" + path +
                                             "”: 文件含有本程序不能原样写回的内容(例如在CAD程序中修改过), "
                                             "未作改动。\n图形已写入“" +
                                             second + "”。");
        EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconInformation);
        if (c.kind == File) {
            std::string after;
            EXPECT_TRUE(common::fs::readWholeFile(path, after));
            EXPECT_TRUE(after == c.bytes);
        }
        if (c.kind == Fifo) {
            EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(osPath)));
        }
        if (c.kind == LinkToZero) {
            std::error_code ec;
            EXPECT_EQ(std::filesystem::read_symlink(osPath, ec), "/dev/zero");
        }
        EXPECT_EQ(opened, std::vector<std::string>{common::fs::toOsPath(second).string()});
        platform::cad::CadDrawing d;
        ASSERT_EQ(platform::cad::readDrawing(second, d), "");
        ASSERT_EQ(d.blocks.size(), 1u);
        EXPECT_EQ(d.blocks[0].polylines.size(), 4u);
    }

    // The program's own drawing takes a second block and a third, without a word.
    std::filesystem::remove(osPath);
    common::fs::deleteFile(second);
    ASSERT_TRUE(common::fs::writeWholeFile(path, saved));
    dialogs.boxes.clear();
    CadExport(ini).exportToCad();
    CadExport(ini).exportToCad();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(common::fs::exists(second));
    platform::cad::CadDrawing d = readBack();
    ASSERT_EQ(d.blocks.size(), 3u);
    EXPECT_EQ(d.blocks[0].name, "1001");
    EXPECT_EQ(d.blocks[0].polylines.size(), 2u);
    EXPECT_EQ(d.blocks[2].polylines.size(), 4u);
}

TEST_F(CadExportTest, ApplicationThatDoesNotStartIsNamedWithTheSavedFile) {
    frameWithSash();
    opens = false;
    CadExport(ini).exportToCad();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(reports + "/CAD.dxf"), std::string::npos);
    EXPECT_EQ(readBack().blocks.size(), 1u);
}

TEST_F(CadExportTest, DrawingSavedAfterTheUsersCloseSaysItWasNotHandedOver) {
    frameWithSash();
    int argc = 1;
    char name[] = "cad_export_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    platform::setProgramEnding();  // the desktop would take it; it is not handed over
    CadExport(ini).exportToCad();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string& text = dialogs.boxes[0].text;
    EXPECT_NE(text.find(reports + "/CAD.dxf"), std::string::npos);
    EXPECT_NE(text.find(platform::office::kNotHandedForTheClose), std::string::npos) << text;
    EXPECT_EQ(text.find("不能启动"), std::string::npos) << text;
    EXPECT_EQ(readBack().blocks.size(), 1u);
}

}  // namespace
}  // namespace lumvex
