// CadExport at the size of the largest drawing: a full drawing is kept and the block goes to the next
// one, with words that say so; files of the writer's own groups up to that size are read or refused
// within the cost of the program's own drawing; the user's close during a long export.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "lumvex/app/tests/cad_export_fixture.h"
#include "platform/cad/testing/grown_drawing.h"
#include "platform/office/office.h"
#include "platform/program_ending.h"

namespace lumvex {
namespace {

using platform::cad::CadDrawing;
using platform::cad::kDrawingFull;
using platform::cad::kLargestDrawing;
using testing::CadExportTest;

const std::string kNotWritable = "文件含有本程序不能原样写回的内容(例如在CAD程序中修改过)";

std::string repeated(const std::string& text, size_t times) {
    std::string all;
    all.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) all += text;
    return all;
}

// The text repeated as often as it fits after `head` and before `tail` in the largest drawing.
std::string toTheLargest(const std::string& head, const std::string& unit, const std::string& tail = "") {
    return head + repeated(unit, (kLargestDrawing - head.size() - tail.size()) / unit.size()) + tail;
}

// The drawings named, with their bytes and how many blocks each holds now.
class DrawingFiles {
  public:
    explicit DrawingFiles(std::string folder) : folder_(std::move(folder)) {}
    std::string path(int k) const {
        return folder_ + (k == 1 ? std::string("/CAD.dxf") : "/CAD-" + std::to_string(k) + ".dxf");
    }
    void clear() const {
        for (int k = 1; k <= 4; ++k) common::fs::deleteFile(path(k));
    }
    std::string bytes(int k) const {
        std::string bytes;
        common::fs::readWholeFile(path(k), bytes);
        return bytes;
    }
    size_t blocks(int k) const {
        CadDrawing d;
        EXPECT_EQ(platform::cad::readDrawing(path(k), d), "") << path(k);
        return d.blocks.size();
    }

  private:
    std::string folder_;
};

// CAD.dxf full (a block more would make it larger than the largest drawing), or passed over for
// another reason, and CAD-2.dxf full too: the files are kept, the block goes to the first that takes
// it, and the box names each file passed over with why, and the file the block went to. The program's
// own CAD.dxf of an earlier version, just over 8 MiB, takes the block without a word.
TEST_F(CadExportTest, FullDrawingsAreKeptAndTheBlockGoesToTheNextWithWordsThatSaySo) {
    frameWithSash();
    const DrawingFiles files(reports);
    const std::string full =
        platform::cad::drawingBytes(platform::cad::testing::filledDrawing(kLargestDrawing));
    ASSERT_FALSE(full.empty());
    std::string foreign;
    ASSERT_TRUE(common::fs::readWholeFile(
        std::string(std::getenv("LUMVEX_SOURCE_DIR")) + "/lumvex/app/tests/data/librecad_saved_cad.dxf",
        foreign));
    const std::string earlier = platform::cad::drawingBytes(platform::cad::testing::grownDrawing(8391107));
    const std::string cad = files.path(1), second = files.path(2), third = files.path(3);
    const std::string fullSaid = std::string(kDrawingFull) + ", 未作改动。\n";
    const struct {
        const char* what;
        std::string first;
        std::optional<std::string> second;
        int target;
        std::string said;  // empty: no box
    } cases[] = {
        {"CAD.dxf full", full, std::nullopt, 2,
         "“" + cad + "”: " + fullSaid + "图形已写入“" + second + "”。"},
        {"CAD.dxf and CAD-2.dxf full", full, full, 3,
         "“" + cad + "”至“" + second + "”: " + fullSaid + "图形已写入“" + third + "”。"},
        {"CAD.dxf saved by a CAD program, CAD-2.dxf full", foreign, full, 3,
         "“" + cad + "”: " + kNotWritable + ", 未作改动。\n“" + second + "”: " + fullSaid + "图形已写入“" +
             third + "”。"},
        {"CAD.dxf an own drawing grown past the largest", full + std::string(64, '\n'), std::nullopt, 2,
         "“" + cad + "”: " + platform::cad::kDrawingTooLarge + ", 未作改动。\n图形已写入“" + second + "”。"},
        {"CAD.dxf of an earlier version, just over 8 MiB", earlier, std::nullopt, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.clear();
        ASSERT_TRUE(common::fs::writeWholeFile(cad, c.first));
        if (c.second) {
            ASSERT_TRUE(common::fs::writeWholeFile(second, *c.second));
        }
        const size_t blocksBefore = c.target == 1 ? files.blocks(1) : 0;
        dialogs.boxes.clear();
        opened.clear();
        CadExport(ini).exportToCad();
        EXPECT_EQ(opened, std::vector<std::string>{common::fs::toOsPath(files.path(c.target)).string()});
        if (c.said.empty()) {
            EXPECT_TRUE(dialogs.boxes.empty());
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, c.said);
            EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconInformation);
        }
        EXPECT_EQ(files.blocks(c.target), blocksBefore + 1);
        if (c.target > 1) {
            EXPECT_TRUE(files.bytes(1) == c.first);
        }
        if (c.target > 2) {
            EXPECT_TRUE(files.bytes(2) == *c.second);
        }
        EXPECT_FALSE(common::fs::exists(files.path(c.target + 1)));
    }
}

// A design whose block alone is larger than the largest drawing: no file can take it, and it is said
// at once, without trying the others.
TEST_F(CadExportTest, BlockLargerThanAnyDrawingIsSaidAndNothingWritten) {
    designState.designZoom = 7;  // a canvas unit is a millimetre
    designState.designElements.assign(
        100000, testing::element(1.0f, {{0, 0}, {123456789, 0}}, testing::box(0, 0, 123456789, 98765432)));
    CadExport(ini).exportToCad();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "不能写入文件“" + reports + "/CAD.dxf”: 图形太大(图形文件最大16 MB)。");
    EXPECT_EQ(dialogs.boxes[0].style, common::kOk | common::kIconWarning);
    EXPECT_TRUE(common::fs::listFiles(reports).empty());
    EXPECT_TRUE(opened.empty());
}

// Files of only the group codes the writer writes, up to the largest drawing, as CAD.dxf: entities of
// a few of their groups (as many as 524,281 blocks of a name alone, the file that held the windows
// for tens of seconds), the writer's whole entities in an order it never writes, and the program's
// own drawings of empty polylines, polylines of one vertex, blocks of an empty polyline and exported
// blocks. Each is refused, or read and found full, or takes the block, within about the time and
// memory of the program's own drawing of its size (here only a bound that catches a runaway: the
// figures are printed); a refused or full file is kept as it is and the block goes to CAD-2.dxf.
TEST_F(CadExportTest, FilesOfTheWritersGroupsAreReadOrRefusedWithinTheCostOfAnOwnDrawing) {
    frameWithSash();
    const DrawingFiles files(reports);
    using platform::cad::CadBlock;
    using platform::cad::CadPolyline;
    using platform::cad::testing::grownDrawing;
    const auto bytesOf = [](const CadDrawing& d) { return platform::cad::drawingBytes(d); };
    // The program's own empty drawing, and the same with `entities` in its blocks' section.
    const std::string empty = bytesOf({});
    const size_t blocksAt = empty.find("BLOCKS\n") + 7;
    const auto inOwn = [&](const std::string& unit) {
        return toTheLargest(empty.substr(0, blocksAt), unit, empty.substr(blocksAt));
    };
    // Whole entities as the writer writes them: a block, its end and a polyline of one vertex.
    const std::string one = bytesOf({{{"1", {0, 0}, {{{{1, 1}}, false}}}}});
    const size_t named = one.find("AcDbBlockBegin\n  2\n1\n");
    const auto entityOf = [&](size_t at) { return one.substr(at, one.find("  0\n", at + 1) - at); };
    const std::string block = entityOf(one.rfind("  0\nBLOCK\n", named)),
                      blockEnd = entityOf(one.find("  0\nENDBLK\n", named));
    enum Outcome { Refused, Full, Taken };
    const struct {
        const char* what;
        std::function<std::string()> bytes;
        Outcome outcome;
    } cases[] = {
        {"524,281 blocks of a name alone", [] { return repeated("  0\nBLOCK\n  2\nA\n", 524281); }, Refused},
        {"blocks of a name alone", [] { return toTheLargest("", "  0\nBLOCK\n  2\nA\n"); }, Refused},
        {"polylines of a count alone in a block",
         [] { return toTheLargest("  0\nBLOCK\n  2\nA\n", "  0\nLWPOLYLINE\n 90\n0\n"); }, Refused},
        {"polylines of one vertex alone in a block",
         [] { return toTheLargest("  0\nBLOCK\n  2\nA\n", "  0\nLWPOLYLINE\n 90\n1\n 10\n1.0\n 20\n1.0\n"); },
         Refused},
        {"blocks of a polyline of a count alone",
         [] { return toTheLargest("", "  0\nBLOCK\n  2\nA\n  0\nLWPOLYLINE\n 90\n0\n"); }, Refused},
        {"blocks of a name alone in the own drawing", [&] { return inOwn("  0\nBLOCK\n  2\nA\n"); }, Refused},
        {"the writer's blocks without their ends", [&] { return inOwn(block); }, Refused},
        {"the writer's blocks and ends without records", [&] { return inOwn(block + blockEnd); }, Refused},
        {"own drawing of empty polylines",
         [&] {
             return bytesOf(grownDrawing(kLargestDrawing, [](size_t n) {
                 return CadDrawing{{{"1", {0, 0}, std::vector<CadPolyline>(n)}}};
             }));
         },
         Full},
        {"own drawing of polylines of one vertex",
         [&] {
             return bytesOf(grownDrawing(kLargestDrawing, [](size_t n) {
                 return CadDrawing{{{"1", {0, 0}, std::vector<CadPolyline>(n, {{{1, 1}}, false})}}};
             }));
         },
         Full},
        {"own drawing of blocks of an empty polyline",
         [&] {
             return bytesOf(grownDrawing(kLargestDrawing, [](size_t n) {
                 CadDrawing d;
                 for (size_t i = 0; i < n; ++i) d.blocks.push_back({"L" + std::to_string(i), {0, 0}, {{}}});
                 return d;
             }));
         },
         Full},
        {"own drawing of exports, full",
         [&] { return bytesOf(platform::cad::testing::filledDrawing(kLargestDrawing)); }, Full},
        {"own drawing of exports, with room for one more",
         [&] { return bytesOf(grownDrawing(kLargestDrawing - (64 << 10))); }, Taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.clear();
        const std::string bytes = c.bytes();
        ASSERT_LE(bytes.size(), kLargestDrawing);
        ASSERT_TRUE(common::fs::writeWholeFile(files.path(1), bytes));
        const size_t blocksBefore = c.outcome == Taken ? files.blocks(1) : 0;
        dialogs.boxes.clear();
        opened.clear();
        // The peak of the memory is measured from here (where the kernel lets it be reset), the memory
        // the cases before freed given back first.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = testing::memoryFigure("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        {
            testing::Watchdog watchdog(c.what, std::string(), std::chrono::seconds(30));
            CadExport(ini).exportToCad();
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        const long grown = testing::memoryFigure("VmHWM") - before;
        std::printf("%-50s %9zu bytes %6.2f s %4ld MB\n", c.what, bytes.size(), spent.count(), grown >> 20);
        // Bounds that only catch a runaway: the program's own drawing of the largest size takes a
        // second or two and some 50 MB on a busy machine.
        EXPECT_LT(spent.count(), 30.0) << "the export took " << spent.count() << " s";
        EXPECT_LT(grown, 256L << 20) << "the export's memory grew by " << (grown >> 20) << " MB";
        const int target = c.outcome == Taken ? 1 : 2;
        EXPECT_EQ(opened, std::vector<std::string>{common::fs::toOsPath(files.path(target)).string()});
        EXPECT_EQ(files.blocks(target), blocksBefore + 1);
        if (c.outcome == Taken) {
            EXPECT_TRUE(dialogs.boxes.empty());
            continue;
        }
        EXPECT_TRUE(files.bytes(1) == bytes);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "“" + files.path(1) + "”: " +
                                             (c.outcome == Full ? std::string(kDrawingFull) : kNotWritable) +
                                             ", 未作改动。\n图形已写入“" + files.path(2) + "”。");
    }
}

// The user closes the program while a large drawing is being exported: as the export begins, or while
// its save is under way. The export goes on to its end, as a report's save in the office does: the
// drawing is saved whole with the block, it is not handed to the desktop, and the words say so.
TEST_F(CadExportTest, CloseDuringALargeExportSavesTheDrawingWholeAndSaysItWasNotHandedOver) {
    frameWithSash();
    const DrawingFiles files(reports);
    const std::string large = platform::cad::drawingBytes(platform::cad::testing::grownDrawing(8 << 20));
    const size_t blocksBefore = platform::cad::testing::grownDrawing(8 << 20).blocks.size();
    for (const bool duringTheSave : {false, true}) {
        SCOPED_TRACE(duringTheSave ? "during the save" : "as the export begins");
        files.clear();
        ASSERT_TRUE(common::fs::writeWholeFile(files.path(1), large));
        dialogs.boxes.clear();
        opened.clear();
        int argc = 1;
        char name[] = "cad_export_tests";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        // The save waits at its first write until the close has come.
        std::atomic<bool> saving = false, closed = false;
        if (duringTheSave)
            common::fs::setStagedFaultPoint([&](common::fs::StagedStep step, size_t) {
                if (step != common::fs::StagedStep::Write || saving.exchange(true)) return 0;
                for (int i = 0; i < 1000 && !closed; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return 0;
            });
        // The close from the windows' events, which run while the export waits.
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (closed || (duringTheSave && !saving)) return;
            platform::setProgramEnding();
            closed = true;
        });
        closer.start();
        CadExport(ini).exportToCad();
        closer.stop();
        common::fs::setStagedFaultPoint({});
        EXPECT_TRUE(closed);
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  "图形已保存到“" + files.path(1) + "”, " + platform::office::kNotHandedForTheClose);
        EXPECT_EQ(files.blocks(1), blocksBefore + 1);
        EXPECT_FALSE(common::fs::exists(files.path(2)));
    }
}

}  // namespace
}  // namespace lumvex
