// Tests of the DesignFile layout: one element's 92 values in file order, the header-only reads and
// the refusal of damaged files.
#include "lumvex/editor/design_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace lumvex;

namespace {

std::string i32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f64(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
std::string text(const std::string& s) { return s + std::string(1, '\0'); }

// An element whose every field holds a value of its own, so a swapped pair shows.
DesignElement distinctElement() {
    DesignElement e;
    e.number = 7;
    e.kind = 3.01f;
    e.profile = {"内开扇", "HD50-07", 58.5, 8.25, 1.33, 260.9, 1416.75, {45.0f, 90.0f}, "白色粉末喷涂", 3, 1};
    e.frameKey = 11;
    e.unitNumber = 2;
    e.orientation = kHorizontal;
    e.openingDirection = 4;
    e.inward = 1;
    e.tiltTurn = 1;
    e.centreLine = {{101.5, 102.5}, {103.5, 104.5}};
    e.innerLine = {{105.5, 106.5}, {107.5, 108.5}};
    e.links = {1, {21, 22}, {23, 24}};
    e.symbol = {{{1.25, 2.25}, {3.25, 4.25}},
                {{5.25, 6.25}, {7.25, 8.25}},
                {{9.25, 10.25}, {11.25, 12.25}},
                {{13.25, 14.25}, {15.25, 16.25}},
                {{17.25, 18.25}, {19.25, 20.25}}};
    e.endJoints = {{31, 32.5, 33, 2.0f, 34}, {35, 36.5, 37, 1.1f, 38}};
    e.sashEndJoints = {{41, 42.5, 43, 3.0f, 44}, {45, 46.5, 47, 4.5f, 48}};
    e.drawnWidth = 50;
    e.rect = {{51.5, 52.5}, {53.5, 54.5}, {55.5, 56.5}, {57.5, 58.5}};
    e.outline = {{61.5, 62.5}, {63.5, 64.5}, {65.5, 66.5}, {67.5, 68.5}};
    e.screenPolygon = {71, 72, 73, 74, 75, 76, 77, 78};
    e.attachedIds = "8,12,";
    return e;
}

std::string point(double x, double y) { return f64(x) + f64(y); }

// The element as the file lays it out, written out value by value.
std::string distinctElementBytes() {
    std::string b = i32(7) + f32(3.01f) + text("内开扇") + text("HD50-07") + f64(1.33) + f32(45.0f) +
                    f32(90.0f) + text("白色粉末喷涂") + f64(260.9) + f64(1416.75) + i32(3) + i32(1) +
                    f64(58.5) + f64(8.25) + i32(11) + i32(2) + i32(kHorizontal) + i32(4) + i32(1) + i32(1);
    b += point(101.5, 102.5) + point(103.5, 104.5);
    for (int k = 0; k < 10; ++k) b += point(1.25 + 2 * k, 2.25 + 2 * k);
    b += i32(50);
    b += point(51.5, 52.5) + point(53.5, 54.5) + point(55.5, 56.5) + point(57.5, 58.5);
    b += point(61.5, 62.5) + point(63.5, 64.5) + point(65.5, 66.5) + point(67.5, 68.5);
    b += point(105.5, 106.5) + point(107.5, 108.5);
    b += i32(1) + i32(21) + i32(22) + i32(23) + i32(24);
    // Crossings: position, neighbour's unit, neighbour, spare, neighbour's kind.
    b += f64(32.5) + i32(34) + i32(31) + i32(33) + f32(2.0f);
    b += f64(36.5) + i32(38) + i32(35) + i32(37) + f32(1.1f);
    b += f64(42.5) + i32(44) + i32(41) + i32(43) + f32(3.0f);
    b += f64(46.5) + i32(48) + i32(45) + i32(47) + f32(4.5f);
    for (int32_t v = 71; v <= 78; ++v) b += i32(v);
    return b + text("8,12,");
}

DesignFileHeader sampleHeader() {
    DesignFileHeader h;
    h.picture = "BM\x01\x02";
    h.code = "C1";
    h.width = 1480.5;
    h.height = 1500;
    h.quantity = 2;
    h.sillHeight = 900;
    h.floor = 3;
    h.note = "一层";
    h.zoom = 1.2;
    return h;
}

DesignFileTail sampleTail() { return {"恒达50平开窗", "平开门", "恒达88推拉窗", "", 12}; }

std::string sampleFile(int elements = 2) {
    return writeDesignFile(sampleHeader(),
                           std::vector<DesignElement>(static_cast<size_t>(elements), distinctElement()),
                           sampleTail());
}

// Offset of the reinforced flag in the distinct element: number, kind, name (6 + 1 bytes), code,
// weight, two angles, surface (12 + 1), drawn and cut length, side.
constexpr size_t kReinforcedOffset = 4 + 4 + 7 + 8 + 8 + 4 + 4 + 13 + 8 + 8 + 4;

// Offset of the element count in the sample file.
size_t countOffset() { return 4 + 4 + 3 + 8 + 8 + 4 + 4 + 4 + 5 + 8; }

}  // namespace

TEST(DesignFileTest, ElementIsWrittenValueByValueInFileOrder) {
    common::ValueWriter w;
    const DesignElement e = distinctElement();
    writeDesignElement(w, e);
    EXPECT_EQ(w.data(), distinctElementBytes());
    const size_t texts =
        e.profile.name.size() + e.profile.code.size() + e.profile.surface.size() + e.attachedIds.size();
    EXPECT_EQ(w.data().size(), kElementMinimumBytes + texts);

    common::ValueReader r(w.data());
    DesignElement back;
    ASSERT_TRUE(readDesignElement(r, back));
    EXPECT_EQ(back, e);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(DesignFileTest, WholeFileRoundTrips) {
    const std::string bytes = sampleFile();
    DesignFile file;
    ASSERT_TRUE(readDesignFile(bytes, file));
    EXPECT_EQ(file.header.picture, "BM\x01\x02");
    EXPECT_EQ(file.header.code, "C1");
    EXPECT_EQ(file.header.width, 1480.5);
    EXPECT_EQ(file.header.quantity, 2);
    EXPECT_EQ(file.header.sillHeight, 900);
    EXPECT_EQ(file.header.floor, 3);
    EXPECT_EQ(file.header.note, "一层");
    EXPECT_EQ(file.header.zoom, 1.2);
    EXPECT_EQ(file.header.elementCount, 2);
    ASSERT_EQ(file.elements.size(), 2u);
    EXPECT_EQ(file.elements[1], distinctElement());
    EXPECT_EQ(file.tail.casementWindowSystem, "恒达50平开窗");
    EXPECT_EQ(file.tail.slidingWindowSystem, "恒达88推拉窗");
    EXPECT_EQ(file.tail.slidingDoorSystem, "");
    EXPECT_EQ(file.tail.frameKeyCounter, 12);
    EXPECT_EQ(writeDesignFile(file.header, file.elements, file.tail), bytes);

    // A stored flag other than 1 reads as set.
    std::string two = bytes;
    two[countOffset() + 4 + kReinforcedOffset] = 2;  // reinforced of element 1
    ASSERT_TRUE(readDesignFile(two, file));
    EXPECT_EQ(file.elements[0].profile.reinforced, 1);
}

TEST(DesignFileTest, HeaderReadsStopAfterTheirValues) {
    // A file that ends after value 8: the list row and the header grid read it, the editor does not.
    const std::string whole = sampleFile();
    const std::string headOnly = whole.substr(0, countOffset() - 8);
    DesignFile file;
    ASSERT_TRUE(readDesignFile(headOnly, file, DesignReadDepth::ListRow));
    EXPECT_EQ(file.header.code, "C1");
    EXPECT_EQ(file.header.quantity, 2);
    EXPECT_EQ(file.header.sillHeight, 0);  // not read by the list row
    ASSERT_TRUE(readDesignFile(headOnly, file, DesignReadDepth::Header));
    EXPECT_EQ(file.header.sillHeight, 900);
    EXPECT_EQ(file.header.note, "一层");
    EXPECT_TRUE(file.elements.empty());

    // A head cut inside value 6: the list row still reads, the header grid fails after value 5 and
    // the values it could not read keep what they held.
    DesignFile grid;
    grid.header.sillHeight = 1200;
    grid.header.note = "旧";
    EXPECT_FALSE(readDesignFile(whole.substr(0, 4 + 4 + 3 + 8 + 8 + 4 + 2), grid, DesignReadDepth::Header));
    EXPECT_EQ(grid.header.code, "C1");
    EXPECT_EQ(grid.header.quantity, 2);
    EXPECT_EQ(grid.header.sillHeight, 1200);
    EXPECT_EQ(grid.header.note, "旧");
}

TEST(DesignFileTest, HeadIsTakenFromAStreamUpToItsLastValueOnly) {
    const std::string whole = sampleFile();
    const size_t headLength = 4 + 4 + 3 + 8 + 8 + 4;   // picture "BM\x01\x02", "C1", width, height, quantity
    const size_t gridLength = headLength + 4 + 4 + 5;  // sill height, floor, "一层"
    const std::string longPicture =
        i32(100) + std::string(100, 'p') + text("C1") + f64(1500) + f64(1200) + i32(1);
    struct Case {
        const char* what;
        std::string bytes;
        size_t limit;
        bool taken;
        std::string head;
        DesignReadDepth depth = DesignReadDepth::ListRow;
    } cases[] = {
        {"a whole design gives values 1 to 5 and no byte more", whole, kDesignHeadLimit, true,
         whole.substr(0, headLength)},
        {"the header grid's values 1 to 8", whole, kDesignHeadLimit, true, whole.substr(0, gridLength),
         DesignReadDepth::Header},
        {"a note without end beyond the limit", whole.substr(0, gridLength - 1) + std::string(100, 'n'),
         gridLength + 10, false, "", DesignReadDepth::Header},
        {"cut inside the floor", whole.substr(0, headLength + 6), kDesignHeadLimit, true,
         whole.substr(0, headLength + 6), DesignReadDepth::Header},
        {"cut inside the width: the bytes there are", whole.substr(0, 14), kDesignHeadLimit, true,
         whole.substr(0, 14)},
        {"an empty file", "", kDesignHeadLimit, true, ""},
        {"a negative picture length ends the head", i32(-5) + "more bytes", kDesignHeadLimit, true, i32(-5)},
        {"a picture of almost 2 GB is no design's", i32(0x7FFFFFF0) + "BM", kDesignHeadLimit, false, ""},
        {"a picture of 1 MB claimed by a short file: the bytes there are", i32(1 << 20) + "BM",
         kDesignHeadLimit, true, i32(1 << 20) + "BM"},
        {"a picture longer than the limit", longPicture, 64, false, ""},
        {"the same picture within the limit", longPicture, 200, true, longPicture},
        {"a code without end beyond the limit", i32(0) + std::string(100, 'c'), 64, false, ""},
        {"a code cut off by the end of the file", i32(0) + "C7", 64, true, i32(0) + "C7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.bytes);
        std::string head = "old";
        ASSERT_EQ(readDesignHead(in, head, c.depth, c.limit), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(head, c.head);
        // The head read at its depth gives what the whole file gives.
        DesignFile fromHead, fromWhole;
        EXPECT_EQ(readDesignFile(head, fromHead, c.depth), readDesignFile(c.bytes, fromWhole, c.depth));
        EXPECT_EQ(fromHead.header.picture, fromWhole.header.picture);
        EXPECT_EQ(fromHead.header.code, fromWhole.header.code);
        EXPECT_EQ(fromHead.header.width, fromWhole.header.width);
        EXPECT_EQ(fromHead.header.quantity, fromWhole.header.quantity);
        EXPECT_EQ(fromHead.header.floor, fromWhole.header.floor);
        EXPECT_EQ(fromHead.header.note, fromWhole.header.note);
    }
    // Nothing after the last value is taken from the stream.
    for (const auto& [depth, length] :
         {std::pair{DesignReadDepth::ListRow, headLength}, {DesignReadDepth::Header, gridLength}}) {
        std::istringstream in(whole);
        std::string head;
        ASSERT_TRUE(readDesignHead(in, head, depth));
        EXPECT_EQ(static_cast<size_t>(in.tellg()), length);
    }
}

TEST(DesignFileTest, TruncatedElementKeepsDefaultsAfterTheFailedValue) {
    // Cut inside the centre line: everything before it is read, the rest stays default.
    const std::string bytes = distinctElementBytes();
    const size_t centreLine = kReinforcedOffset + 4 + 8 + 8 + 4 * 4 + 4 + 4;
    common::ValueReader r(std::string_view(bytes).substr(0, centreLine + 12));
    DesignElement e;
    EXPECT_FALSE(readDesignElement(r, e));
    EXPECT_EQ(r.position(), 0u);
    EXPECT_EQ(e.tiltTurn, 1);
    EXPECT_EQ(e.profile.surface, "白色粉末喷涂");
    EXPECT_EQ(e.centreLine.p1.x, 101.5);
    EXPECT_EQ(e.centreLine.p1.y, 0.0);  // the failed value keeps its default
    EXPECT_EQ(e.outline, CanvasQuad{});
    EXPECT_EQ(e.attachedIds, "");
}

TEST(DesignFileTest, DamagedFilesAreRefusedAndLeaveTheDestination) {
    const std::string good = sampleFile();
    auto withCount = [&](int32_t n) {
        return good.substr(0, countOffset()) + i32(n) + good.substr(countOffset() + 4);
    };
    auto withZoom = [&](double z) {
        return good.substr(0, countOffset() - 8) + f64(z) + good.substr(countOffset());
    };
    const std::string oneElement = sampleFile(1);
    const size_t tailBytes = sampleFile(0).size() - countOffset() - 4;
    const size_t firstElementEnd = countOffset() + 4 + distinctElementBytes().size();
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"negative element count", withCount(-1)},
        {"element count beyond the bytes left", withCount(3)},
        {"huge element count", withCount(std::numeric_limits<int32_t>::max())},
        {"zoom 0", withZoom(0)},
        {"negative zoom", withZoom(-1.2)},
        {"zoom not a number", withZoom(std::numeric_limits<double>::quiet_NaN())},
        {"infinite zoom", withZoom(std::numeric_limits<double>::infinity())},
        // Enough bytes for the count check, but the second element ends early.
        {"second element cut", good.substr(0, firstElementEnd + 600)},
        // The last element's ID text runs into the end of the file where the tail is due.
        {"text cut by the end", oneElement.substr(0, oneElement.size() - tailBytes - 1 - 2)},
        {"tail cut", good.substr(0, good.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignFile file;
        file.header.code = "旧";
        file.elements.resize(1);
        file.tail.frameKeyCounter = 5;
        std::string reason;
        EXPECT_FALSE(readDesignFile(c.bytes, file, DesignReadDepth::Whole, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(file.header.code, "旧");
        EXPECT_EQ(file.elements.size(), 1u);
        EXPECT_EQ(file.tail.frameKeyCounter, 5);
    }
    // The limit itself: exactly as many bytes as the count needs at the least is accepted by the count
    // check (and then fails on the missing tail, not on the count).
    DesignFile file;
    std::string reason;
    const std::string minimal =
        good.substr(0, countOffset()) + i32(1) + std::string(kElementMinimumBytes, '\0');
    EXPECT_FALSE(readDesignFile(minimal, file, DesignReadDepth::Whole, &reason));
    EXPECT_EQ(reason, "文件不完整,被截断。");
}
