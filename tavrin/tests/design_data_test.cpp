// Loading of DataFileLists, grouping of profile lines, merging of accessories and glass, the texts
// of the reports and the progress percentage.
#include "tavrin/design_data.h"

#include <gtest/gtest.h>

#include "common/dialog_stub.h"
#include "tavrin/drawing_sheet.h"
#include "tavrin/host.h"
#include "tavrin/production_workbooks.h"
#include "tavrin/progress_window.h"
#include "tavrin/tests/fixtures.h"

using namespace tavrin;
using tavrin::testing::makeDesign;
using tavrin::testing::ScratchFolder;

namespace {

// Sets only the name and code of a profile line, which are the only fields the grouping tests
// read.
ProfileLine profile(const std::string& name, const std::string& code) {
    ProfileLine p;
    p.name = name;
    p.code = code;
    return p;
}

}  // namespace

// A1 and A3 lead because A appears first. B2 and B5 follow, then C4, and each group keeps its
// lines in input order.
TEST(GroupPiecesByName, GathersEachNameBehindItsFirstLineKeepingOrder) {
    LoadedDesign d;
    d.profileLines = {profile("A", "1"), profile("B", "2"), profile("A", "3"), profile("C", "4"),
                      profile("B", "5")};
    groupPiecesByName(d);
    std::vector<std::string> got;
    for (auto& p : d.profileLines) got.push_back(p.name + p.code);
    EXPECT_EQ(got, (std::vector<std::string>{"A1", "A3", "B2", "B5", "C4"}));
}

// The result is the integer floor of position over maximum as a percent: 1/3 gives 33 and 999/1000
// gives 99. A zero maximum gives 0, a position past the maximum stays at 100, and a negative
// position gives 0.
TEST(WholePercent, FloorsAndNeverDividesByZero) {
    struct Case {
        int position, maximum, percent;
    } cases[] = {{0, 0, 0},   {3, 0, 0},   {1, 3, 33}, {2, 3, 66},
                 {3, 3, 100}, {5, 3, 100}, {-1, 3, 0}, {999, 1000, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(wholePercent(c.position, c.maximum), c.percent) << c.position << "/" << c.maximum;
}

// Trailing zero parts are dropped, but zero hours and minutes before a non-zero second are kept,
// as in 0时0分9秒. Midnight leaves the date alone.
TEST(DateTimeText, ShowsTheTimeDownToItsLastPartThatIsNotZero) {
    struct Case {
        common::DateTime t;
        const char* text;
    } cases[] = {
        {{2024, 5, 7, 14, 5, 9}, "2024年5月7日14时5分9秒"},
        {{2024, 5, 7, 0, 0, 9}, "2024年5月7日0时0分9秒"},
        {{2024, 12, 31, 14, 30, 0}, "2024年12月31日14时30分"},
        {{2024, 5, 7, 8, 0, 0}, "2024年5月7日8时"},
        {{2024, 5, 7, 0, 0, 0}, "2024年5月7日"},
    };
    for (const Case& c : cases) EXPECT_EQ(dateAndTimeText(c.t), c.text);
}

// The caller's prefix opens the bracket. The title adds the year modulo 100, the month and the day
// unpadded, then closes it, so 2024-05-07 reads 24.5.7.
TEST(WorkbookTitle, TwoDigitYearAndNoLeadingZeros) {
    EXPECT_EQ(workbookTitle("P-C", "门窗表(NO.", {2024, 5, 7, 9, 0, 0}), "P-C门窗表(NO.24.5.7)");
    EXPECT_EQ(workbookTitle("P-C", "玻璃订单(NO.", {2031, 11, 30, 0, 0, 0}), "P-C玻璃订单(NO.31.11.30)");
}

// a's 执手 L (2) and b's 执手 L (4.25) merge across the two designs into a's first entry as 6.25,
// keeping a's empty note rather than b's x. 执手 R differs by standard and is appended after 滑轮.
TEST(MergeAccessoriesAndGlass, EqualNameAndSpecSumInTheFirstsPlace) {
    LoadedDesign a, b;
    a.code = "C1";
    a.accessoryLines = {{"执手", "L", "", 2, "个", ""}, {"滑轮", "", "", 1.5, "个", ""}};
    b.code = "C2";
    b.accessoryLines = {{"执手", "R", "", 1, "个", ""}, {"执手", "L", "", 4.25, "个", "x"}};
    MergedLines m = mergeAccessoriesAndGlass({a, b});
    ASSERT_EQ(m.accessories.size(), 3u);
    EXPECT_EQ(m.accessories[0].standard, "L");
    EXPECT_DOUBLE_EQ(m.accessories[0].quantity, 6.25);
    EXPECT_EQ(m.accessories[0].note, "");
    EXPECT_EQ(m.accessories[1].name, "滑轮");
    EXPECT_EQ(m.accessories[2].standard, "R");
}

// Within C1 the 600.5 and 600.50000001 lines merge to a count of 3, while 600.6 stays apart. The
// 固定玻璃 line differs by kind. C2's line of the same size stays its own entry.
TEST(MergeAccessoriesAndGlass, GlassMergesOnlyWithinOneDesignAndSize) {
    LoadedDesign a, b;
    a.code = "C1";
    a.glassLines = {{"5mm白玻", 600.5, 1200, 2, "扇玻璃"},
                    {"5mm白玻", 600.50000001, 1200, 1, "扇玻璃"},
                    {"5mm白玻", 600.5, 1200, 1, "固定玻璃"},
                    {"5mm白玻", 600.6, 1200, 1, "扇玻璃"}};
    b.code = "C2";
    b.glassLines = {{"5mm白玻", 600.5, 1200, 3, "扇玻璃"}};
    MergedLines m = mergeAccessoriesAndGlass({a, b});
    ASSERT_EQ(m.glass.size(), 4u);
    EXPECT_EQ(m.glass[0].count, 3);
    EXPECT_EQ(m.glass[1].kind, "固定玻璃");
    EXPECT_DOUBLE_EQ(m.glass[2].width, 600.6);
    EXPECT_EQ(m.glass[3].designCode, "C2");
    EXPECT_EQ(m.glass[3].count, 3);
}

TEST(LoadDesignList, ReadsTheListedFilesInOrderAndNamesTheRefusedOnesWithTheirReasons) {
    ScratchFolder scratch;
    std::string a = scratch.write(makeDesign("C1", 3, 2, 1));
    std::string b = scratch.write(makeDesign("M2", 0, 1, 0, 900.5, 2100.25, 2));
    std::string negative = scratch.writeBytes("negative", tavrin::testing::negativeCountFile());
    std::string oversized = scratch.writeBytes("oversized", tavrin::testing::oversizedCountFile());
    std::string empty = scratch.writeBytes("empty", "");
    // A saved file zero-filled from its size fields on: the code stays, quantity and sizes are 0.
    std::string zeroed =
        scratch.writeBytes("zeroed", tavrin::testing::zeroFilledFromSizes(makeDesign("C3", 2, 1, 1)));
    LoadedDesign noQuantity = makeDesign("C4", 1, 0, 0, 1500, 1200, 0);
    std::string unsaved = scratch.write(noQuantity);
    // A path that does not exist is skipped without being listed as refused.
    std::string missing = scratch.path + "/DATA/none";
    // 100 GB of nothing (sparse): refused unread, named with its reason.
    std::string huge = scratch.writeBytes("huge", "");
    // Sizes the empty file to 100 GiB without writing any data, so the loader has to reject it by
    // its size alone.
    std::filesystem::resize_file(common::fs::toOsPath(huge), 100ull << 30);
    using Refused = std::vector<RefusedFile>;
    struct Case {
        std::string list;
        std::vector<std::string> codes;
        Refused refused;
    } cases[] = {
        {a + "|", {"C1"}, {}},
        {"|" + a + "|", {"C1"}, {}},  // the empty first item cannot be opened
        {missing + "|" + a + "|" + b + "|", {"C1", "M2"}, {}},
        {b + "|" + a + "|", {"M2", "C1"}, {}},
        {negative + "|" + a + "|" + oversized + "|", {"C1"}, {{negative, "已损坏"}, {oversized, "已损坏"}}},
        {huge + "|" + b + "|", {"M2"}, {{huge, "文件太大,不是材料数据文件"}}},
        {empty + "|" + zeroed + "|" + unsaved + "|" + b + "|",
         {"M2"},
         {{empty, "是空文件"}, {zeroed, "门窗数量不在1到99999之间"}, {unsaved, "门窗数量不在1到99999之间"}}},
        {scratch.path + "|", {}, {}},  // a folder is not a file
        {"", {}, {}},
    };
    // Each case checks both the codes loaded, in list order, and the refused files with their
    // reasons. A folder or an empty list yields nothing in either.
    for (const Case& c : cases) {
        loadedDesigns = {makeDesign("OLD", 1, 1, 1)};  // every call replaces what was there
        Refused refused = loadDesignList(c.list);
        std::vector<std::string> codes;
        for (const LoadedDesign& d : loadedDesigns) codes.push_back(d.code);
        EXPECT_EQ(codes, c.codes) << c.list;
        EXPECT_EQ(refused, c.refused) << c.list;
    }
    // A last load of b alone checks fields beyond the code.
    loadDesignList(b + "|");
    ASSERT_EQ(loadedDesigns.size(), 1u);
    EXPECT_EQ(loadedDesigns[0].system, "");  // no profile lines
    EXPECT_EQ(loadedDesigns[0].quantity, 2);
    EXPECT_EQ(loadedDesigns[0].height, 2100.25);
    EXPECT_EQ(loadedDesigns[0].glassLines[0].name, "5mm白玻");
}

// Loading groups the lines itself: A1, B2, A3 become A1, A3, B2, so index 1 holds code 3.
TEST(LoadDesignList, GroupsTheProfileLinesOfEveryDesign) {
    ScratchFolder scratch;
    LoadedDesign d = makeDesign("C1", 0, 0, 0);
    d.profileLines = {profile("A", "1"), profile("B", "2"), profile("A", "3")};
    loadDesignList(scratch.write(d) + "|");
    ASSERT_EQ(loadedDesigns.size(), 1u);
    EXPECT_EQ(loadedDesigns[0].profileLines[1].code, "3");
}

// An empty list shows no box. Otherwise a single OK box lists each path, two spaces and its reason
// in brackets, one file per line.
TEST(WarnRefusedFiles, OneWarningNamingEveryFile) {
    common::DialogStub stub;
    warnRefusedFiles({});
    EXPECT_TRUE(stub.boxes.empty());
    warnRefusedFiles({{"/p/DATA/C1", "文件太大,不是材料数据文件"}, {"/p/DATA/C2", "是空文件"}});
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].title, "提示信息:");
    EXPECT_EQ(stub.boxes[0].style, common::kOk | common::kIconWarning);
    // Worded as the main program names the files its lists leave out: no file called damaged
    // for being too large, each with its reason.
    EXPECT_EQ(stub.boxes[0].text,
              "以下文件没有计入:\r\n/p/DATA/C1  (文件太大,不是材料数据文件)\r\n/p/DATA/C2  (是空文件)");
}

// Each base yields itself and then the suffixes -1 to -k, so k = 3 gives four names.
TEST(SheetNameCandidates, BoundedAndEndingInNamesTheSpreadsheetTakes) {
    std::vector<std::string> plain = sheetNameCandidates("C1", 3);
    EXPECT_EQ(plain, (std::vector<std::string>{"C1", "C1-1", "C1-2", "C1-3"}));

    // A colon adds a second group, with each colon turned into an underscore, placed after the
    // first group; k = 2 gives six names.
    std::vector<std::string> colon = sheetNameCandidates("C:1", 2);
    EXPECT_EQ(colon, (std::vector<std::string>{"C:1", "C:1-1", "C:1-2", "C_1", "C_1-1", "C_1-2"}));

    // 40 characters, double-byte ones among them: cut at a character boundary, room for "-k".
    std::string longCode;
    for (int i = 0; i < 20; ++i) longCode += "窗A";
    std::vector<std::string> cut = sheetNameCandidates(longCode, 12);
    // The 26 names are two groups of 13: the full code with its suffixes, then a cut form that
    // starts at index 13.
    ASSERT_EQ(cut.size(), 26u);
    const std::string& safe = cut[13];
    int chars = 0;
    // Counts characters rather than bytes by skipping the byte that follows each GBK lead byte.
    for (size_t i = 0; i < safe.size(); ++i, ++chars)
        if (common::isGbkLeadByte(static_cast<unsigned char>(safe[i]))) ++i;
    EXPECT_EQ(chars, 28);  // 31 - "-12"
    // The cut form is a prefix of the code, so cutting only drops its tail.
    EXPECT_EQ(longCode.compare(0, safe.size(), safe), 0);
    EXPECT_EQ(cut.back(), safe + "-12");
}

// While first is alive, a second scope is not entered and the running flag stays set. Once both
// scopes are gone the flag clears and a new scope enters.
TEST(CommandScope, ASecondCommandMeanwhileIsTurnedAway) {
    EXPECT_FALSE(commandRunning());
    {
        CommandScope first;
        EXPECT_TRUE(first.entered());
        CommandScope second;
        EXPECT_FALSE(second.entered());
        EXPECT_TRUE(commandRunning());
    }
    EXPECT_FALSE(commandRunning());
    CommandScope third;
    EXPECT_TRUE(third.entered());
}
