// Tests of the ProfileDatabase: series of an element, part tables, side and kind searches, system
// combo boxes and the frame at a point, against the shipped data and small fixtures.
#include "lumvex/materials/profile_database.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/dialog_stub.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/testing/material_fixture.h"

using namespace lumvex;

namespace {

// Falls back to the working directory when LUMVEX_RUN_DIR is unset. The tests that call this
// expect the shipped database under the directory it returns.
std::string shippedRunDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : ".";
}

// A combo box that records what it is given.
class RecordingComboBox : public SystemComboBox {
  public:
    // Emptying also drops the selection back to -1 and counts the call. A test can then tell a box
    // that was cleared and left empty from one that was never touched.
    void clearItems() override {
        items.clear();
        current = -1;
        ++clears;
    }
    void addItem(const std::string& text) override { items.push_back(text); }
    int itemCount() const override { return static_cast<int>(items.size()); }
    // Uses at(), so an index past the recorded items throws std::out_of_range instead of reading
    // beyond the vector.
    std::string itemText(int index) const override { return items.at(static_cast<size_t>(index)); }
    void setCurrentItem(int index) override { current = index; }

    // Entries kept in the order added. current is the last index set, and -1 before any set or
    // after a clear. clears counts the clearItems calls.
    std::vector<std::string> items;
    int current = -1;
    int clears = 0;
};

// An outer frame side with the given rectangle (canvas units).
DesignElement frameSide(ElementKind kind, int32_t side, double left, double top, double right,
                        double bottom) {
    // Corners run top-left, bottom-left, top-right, bottom-right. For example, frameSide(k, 1, 0,
    // 0, 100, 100) covers x and y from 0 to 100.
    DesignElement e;
    e.kind = kind;
    e.profile.side = side;
    e.rect.corner1 = {left, top};
    e.rect.corner2 = {left, bottom};
    e.rect.corner3 = {right, top};
    e.rect.corner4 = {right, bottom};
    return e;
}

// Numbers are 1-based positions, so element n sits at designElements[n - 1]. Renumbering an
// element by hand, as the strict-frame test does, breaks that match on purpose.
void addElement(DesignElement e) {
    e.number = static_cast<int32_t>(designState.designElements.size()) + 1;
    designState.designElements.push_back(e);
}

class ProfileDatabaseTest : public ::testing::Test {
  protected:
    // The design state is a global shared by every test, so it is reset here and again in
    // TearDown. The four system names set here are what series lookups echo back: a bar in a
    // sliding window frame reports "推拉窗系统".
    void SetUp() override {
        resetDesignState();
        designState.casementWindowSystem = "窗系统";
        designState.casementDoorSystem = "门系统";
        designState.slidingWindowSystem = "推拉窗系统";
        designState.slidingDoorSystem = "推拉门系统";
    }
    void TearDown() override { resetDesignState(); }

    // Yybw.ini with a casement-window series whose part "窗框" serves 1 and "中挺" serves 2.
    void writeParts() {
        // The Data list and the XCLX list pair by position, so "窗框" goes with "1" and "中挺" with
        // "2".
        fixture.writeIni("Yybw.ini", "PKC", "Data", "窗框,中挺");
        fixture.writeIni("Yybw.ini", "PKC", "XCLX", "1,2");
    }

    // sectionA is 50 + side, so a filled slot shows which record it came from: side 1 gives 51 and
    // side 3 gives 53. attachmentIds is the code followed by a comma, the form the id checks
    // compare against.
    MaterialRow row(const std::string& code, int side, const std::string& part = "窗框") {
        MaterialRow r;
        r.system = "窗系统";
        r.name = "名" + code;
        r.code = code;
        r.part = part;
        r.sectionA = 50 + side;
        r.sectionB = 20;
        r.weightPerMetre = 1.5;
        r.surface = "白色";
        r.category = "平开窗系列";
        r.side = side;
        r.attachmentIds = code + ",";
        return r;
    }

    MaterialFixture fixture;
    common::DialogStub dialogs;
};

TEST_F(ProfileDatabaseTest, SeriesOfABarFollowsTheFrameHoldingItsPoint) {
    // Reads the shipped database. The frame spans 0..100 on both axes, so (50, 50) lies strictly
    // inside it.
    ProfileDatabase db(shippedRunDir());
    addElement(frameSide(kSlidingWindowFrame, 1, 0, 0, 100, 100));

    // The series comes from the frame holding the point, and its system from the design state's
    // sliding-window system. parts lists the tlc parts, beginning with "推拉窗框".
    ElementSeries s = db.seriesOfElement(kBar, {50, 50});
    EXPECT_EQ(s.series.category, "推拉窗系列");
    EXPECT_EQ(s.series.system, "推拉窗系统");
    EXPECT_EQ(s.series.section, "tlc");
    EXPECT_EQ(s.part, "中挺");  // the tlc part whose kind is 2
    ASSERT_FALSE(s.parts.empty());
    EXPECT_EQ(s.parts.front().part, "推拉窗框");

    // A sliding seam is matched in single precision; the given part wins over the table.
    EXPECT_EQ(db.seriesOfElement(kSlidingSeam, {50, 50}).part, "中缝条");
    EXPECT_EQ(db.seriesOfElement(kSlidingDivisionLine, {50, 50}).part, "推拉分格线");
    EXPECT_EQ(db.seriesOfElement(kBar, {50, 50}, std::string("固定边框")).part, "固定边框");

    // A frame kind is its own series; 1.8 and a point outside every frame have none.
    EXPECT_EQ(db.seriesOfElement(kCasementDoorFrame, {500, 500}).series.category, "平开门系列");
    EXPECT_EQ(db.seriesOfElement(kSlidingDoorFixedFrame, {500, 500}).series.system, "推拉门系统");
    // The fixed side frame bar at (50, 50) is inside a frame yet gets no series. (500, 50) is
    // outside the frame, and (100, 50) lies on its right edge, which counts as outside.
    for (ElementSeries none : {db.seriesOfElement(kFixedSideFrameBar, {50, 50}),
                               db.seriesOfElement(kBar, {500, 50}), db.seriesOfElement(kBar, {100, 50})}) {
        EXPECT_EQ(none.series.category, "");
        EXPECT_EQ(none.series.system, "");
        EXPECT_TRUE(none.parts.empty());
        EXPECT_EQ(none.part, "");
    }
}

TEST_F(ProfileDatabaseTest, PartTables) {
    std::vector<PartKindPair> table;
    // Four part names meet three kind texts, so "丁" has no kind. "２.81" begins with a full-width
    // digit that the builder folds to "2.81".
    ProfileDatabase::buildPartKindTable({"甲", "乙", "丙", "丁"}, {"2", "２.81", "2"}, table);
    ASSERT_EQ(table.size(), 3u);                                     // a part without a kind text is left out
    EXPECT_EQ(ProfileDatabase::partNameOfKind(2.0f, table), "甲");   // the first of two equal kinds
    EXPECT_EQ(ProfileDatabase::partNameOfKind(2.81f, table), "乙");  // full-width digit folded
    // A float just above 2.81f already misses, so the kind lookup allows no tolerance.
    EXPECT_EQ(ProfileDatabase::partNameOfKind(2.8100001f, table), "");
    EXPECT_EQ(ProfileDatabase::partNameOfKind(3.0f, table), "");
}

TEST_F(ProfileDatabaseTest, FrameAtAPointIsStrict) {
    ProfileDatabase db(fixture.runDirectory());
    addElement(DesignElement{});  // a bar first: skipped whatever its rectangle
    designState.designElements[0].kind = kBar;
    designState.designElements[0].rect = frameSide(kBar, 1, 0, 0, 100, 100).rect;
    addElement(frameSide(kCasementWindowFrame, 1, 0, 0, 100, 100));
    addElement(frameSide(kCasementWindowFrame, 4, 0, 0, 100, 100));
    addElement(frameSide(kCasementDoorFrame, 4, 200, 0, 300, 100));

    // bottom is the number frameNumberAt is expected to give when asked for side 4.
    struct Case {
        CanvasPoint point;
        ElementKind kind;
        int32_t bottom;
    };
    // Elements 2 and 3 share the rectangle 0..100 and differ only in side, so the side argument
    // picks between them. The door frame at 200..300 is the only frame holding (250, 50).
    const Case cases[] = {
        {{50, 50}, kCasementWindowFrame, 3},
        {{250, 50}, kCasementDoorFrame, 4},
        {{0, 50}, 0.0f, 0},           // on the left edge
        {{100, 50}, 0.0f, 0},         // on the right edge
        {{50, 1e-8}, 0.0f, 0},        // within 1e-7 of the top edge
        {{50, 100 - 5e-8}, 0.0f, 0},  // within 1e-7 of the bottom edge
        {{150, 50}, 0.0f, 0},
    };
    for (const Case& c : cases) {
        // frameKindAt gives 0 when no frame holds the point. Kinds are compared as floats.
        EXPECT_FLOAT_EQ(db.frameKindAt(c.point), c.kind) << c.point.x << "," << c.point.y;
        EXPECT_EQ(db.frameNumberAt(c.point, 4), c.bottom) << c.point.x << "," << c.point.y;
    }
    // Side 1 picks element 2 at the same point. No frame there has side 2, so the result is 0.
    EXPECT_EQ(db.frameNumberAt({50, 50}, 1), 2);
    EXPECT_EQ(db.frameNumberAt({50, 50}, 2), 0);

    // A stale number that names no element is no frame.
    designState.designElements[2].number = 9;
    EXPECT_EQ(db.frameNumberAt({50, 50}, 4), 0);
}

TEST_F(ProfileDatabaseTest, SideSlotsFollowFileOrder) {
    // The database is opened once below while each case rewrites the material file. The cases
    // differ only because records are read again at each call.
    writeParts();
    ProfileDatabase db(fixture.runDirectory());
    struct Case {
        std::vector<MaterialRow> rows;
        std::array<std::string, 4> codes;
        bool result;
    };
    // Slots map to sides 1 to 4 in order. A record of side 0 fills all four, and a later record
    // overwrites an earlier one. The result is false when the left slot stays empty.
    const Case cases[] = {
        {{row("A", 0), row("T", 3)}, {"A", "A", "T", "A"}, true},  // side 0, then side 3 overwrites the top
        {{row("T", 3), row("A", 0)}, {"A", "A", "A", "A"}, true},  // side 0 last overwrites all four
        {{row("R", 2), row("T", 3), row("B", 4)}, {"", "R", "T", "B"}, false},  // no left profile
        {{row("X", 5), row("L", 1)}, {"L", "", "", ""}, true},          // side 5 is found but fills nothing
        {{row("O", 0, "中挺"), row("L", 1)}, {"L", "", "", ""}, true},  // another part is skipped
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fixture.writeMaterials(c.rows));
        // Seeds fields that no record sets, so the checks show they pass through untouched.
        std::array<ProfilePiece, 4> slots;
        for (ProfilePiece& p : slots) {
            p.drawnLength = 700;
            p.cutLength = 680;
            p.side = 9;
            p.endAngles = {45.0f, 90.0f};
        }
        // Slots left unfilled keep "keep". A filled slot gets the record's attachment ids.
        std::array<std::string, 4> ids{"keep", "keep", "keep", "keep"};
        // No element holds (0, 0), but a frame kind is its own series, so the casement window
        // series and its part "窗框" apply.
        EXPECT_EQ(db.findSideProfiles(kCasementWindowFrame, slots, {0, 0}, std::nullopt, ids), c.result);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(slots[i].code, c.codes[i]) << "slot " << i + 1 << " of " << c.rows.front().code;
            EXPECT_EQ(ids[i], c.codes[i].empty() ? "keep" : c.codes[i] + ",");
            // What no record supplies keeps the caller's value.
            EXPECT_EQ(slots[i].drawnLength, 700);
            EXPECT_EQ(slots[i].cutLength, 680);
            EXPECT_EQ(slots[i].side, 9);
            EXPECT_EQ(slots[i].endAngles.end2, 90.0f);
        }
    }
    // After the loop the file holds the last case's records: "O" of part "中挺" and "L" of side 1.
    // Slot 0 therefore carries L's name, sections, weight and surface.
    std::array<ProfilePiece, 4> slots;
    std::array<std::string, 4> ids;
    ASSERT_TRUE(db.findSideProfiles(kCasementWindowFrame, slots, {0, 0}, std::nullopt, ids));
    EXPECT_EQ(slots[0].name, "名L");
    EXPECT_EQ(slots[0].sectionA, 51);
    EXPECT_EQ(slots[0].sectionB, 20);
    EXPECT_EQ(slots[0].weightPerMetre, 1.5);
    EXPECT_EQ(slots[0].surface, "白色");
}

TEST_F(ProfileDatabaseTest, ProfileForKindTakesTheFirstRecordWhateverItsSide) {
    writeParts();
    // "W" comes first but belongs to "中挺", the part of kind 2. The frame's part is "窗框", so "T" is
    // the first record that matches.
    ASSERT_TRUE(fixture.writeMaterials({row("W", 0, "中挺"), row("T", 3), row("A", 0)}));
    ProfileDatabase db(fixture.runDirectory());
    ProfilePiece piece;
    piece.side = 2;
    std::string ids;
    EXPECT_TRUE(db.findProfileForKind(kCasementWindowFrame, piece, {0, 0}, std::nullopt, ids));
    // T's side is 3, yet T is taken for a piece whose side is 2.
    EXPECT_EQ(piece.code, "T");
    EXPECT_EQ(piece.sectionA, 53);
    EXPECT_EQ(piece.side, 2);  // the side is not written
    EXPECT_EQ(ids, "T,");

    // A bar takes its series from the frame holding the point and its part from its own kind.
    addElement(frameSide(kCasementWindowFrame, 1, 0, 0, 100, 100));
    ProfilePiece bar;
    // The bar's part is the one of kind 2, "中挺", so "W" now matches.
    EXPECT_TRUE(db.findProfileForKind(kBar, bar, {50, 50}, std::nullopt, ids));
    EXPECT_EQ(bar.code, "W");

    // Outside every frame the key is three empty texts: nothing of this file matches.
    ProfilePiece none;
    none.name = "旧";
    ids = "旧,";
    // With no match the piece and ids are left alone. The result then follows whether the piece
    // already has a name: true for "旧", and false for the empty piece below.
    EXPECT_TRUE(db.findProfileForKind(kBar, none, {500, 50}, std::nullopt, ids));
    EXPECT_EQ(none.name, "旧");
    EXPECT_EQ(ids, "旧,");
    ProfilePiece empty;
    EXPECT_FALSE(db.findProfileForKind(kBar, empty, {500, 50}, std::nullopt, ids));
}

TEST_F(ProfileDatabaseTest, MissingMaterialFileKeepsTheCallersValues) {
    writeParts();
    ProfileDatabase db(fixture.runDirectory());
    ProfilePiece piece;
    piece.name = "原";
    std::string ids;
    // The material file is absent. This call still reports success and leaves the piece as given,
    // while the four-slot search fails; neither one opens a dialog box.
    EXPECT_TRUE(db.findProfileForKind(kCasementWindowFrame, piece, {0, 0}, std::nullopt, ids));
    EXPECT_EQ(piece.name, "原");
    std::array<ProfilePiece, 4> slots;
    std::array<std::string, 4> slotIds;
    EXPECT_FALSE(db.findSideProfiles(kCasementWindowFrame, slots, {0, 0}, std::nullopt, slotIds));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ProfileDatabaseTest, ShippedDatabaseGivesTheSideProfilesOfASash) {
    ProfileDatabase db(shippedRunDir());
    designState.casementWindowSystem = "恒达50平开窗";
    addElement(frameSide(kCasementWindowFrame, 1, 0, 0, 100, 100));
    std::array<ProfilePiece, 4> slots;
    std::array<std::string, 4> ids;
    // The sash at (50, 50) takes its series and system from the casement window frame holding it.
    // Each of the four sides resolves to the same shipped record.
    EXPECT_TRUE(db.findSideProfiles(kInwardCasementSash, slots, {50, 50}, std::nullopt, ids));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(slots[i].code, "HD50-07");
        EXPECT_EQ(ids[i], "8,");
    }
}

TEST_F(ProfileDatabaseTest, SystemCombosFromTheShippedDatabase) {
    ProfileDatabase db(shippedRunDir());
    RecordingComboBox cw, cd, sw, sd;
    cw.items = {"旧"};
    // The earlier "旧" entry is cleared before filling.
    ASSERT_TRUE(db.fillSystemCombos(cw, cd, sw, sd));
    EXPECT_EQ(cw.items, (std::vector<std::string>{"恒达50平开窗", "铭泰55隔热平开窗"}));
    EXPECT_EQ(cd.items, (std::vector<std::string>{"恒达70平开门", "铭泰65隔热平开门"}));
    EXPECT_EQ(sw.items, (std::vector<std::string>{"恒达88推拉窗", "铭泰90推拉窗"}));
    EXPECT_EQ(sd.items, (std::vector<std::string>{"恒达110推拉门", "铭泰120重型推拉门"}));
    // Each box selects its first entry, and that entry becomes the design state's system for the
    // matching series.
    for (RecordingComboBox* box : {&cw, &cd, &sw, &sd}) EXPECT_EQ(box->current, 0);
    EXPECT_EQ(designState.casementWindowSystem, "恒达50平开窗");
    EXPECT_EQ(designState.casementDoorSystem, "恒达70平开门");
    EXPECT_EQ(designState.slidingWindowSystem, "恒达88推拉窗");
    EXPECT_EQ(designState.slidingDoorSystem, "恒达110推拉门");
}

TEST_F(ProfileDatabaseTest, SystemCombosWithASeriesWithoutSystems) {
    // Rows pair a series with a system. "其他系列" belongs to no box and is dropped. Systems keep file
    // order within their series however the series interleave.
    ASSERT_TRUE(fixture.writeSystems({{"推拉门系列", "门甲"},
                                      {"其他系列", "杂"},
                                      {"平开窗系列", "窗甲"},
                                      {"平开窗系列", "窗乙"},
                                      {"平开门系列", "门乙"}}));
    ProfileDatabase db(fixture.runDirectory());
    RecordingComboBox cw, cd, sw, sd;
    ASSERT_TRUE(db.fillSystemCombos(cw, cd, sw, sd));
    EXPECT_EQ(cw.items, (std::vector<std::string>{"窗甲", "窗乙"}));
    EXPECT_EQ(cd.items, (std::vector<std::string>{"门乙"}));
    EXPECT_TRUE(sw.items.empty());
    // An empty box is still cleared but gets no selection. The design state's system then becomes
    // empty instead of keeping the SetUp value.
    EXPECT_EQ(sw.current, -1);
    EXPECT_EQ(sd.items, (std::vector<std::string>{"门甲"}));
    EXPECT_EQ(designState.casementWindowSystem, "窗甲");
    EXPECT_EQ(designState.slidingWindowSystem, "");  // no system of that series
    EXPECT_EQ(designState.slidingDoorSystem, "门甲");
}

TEST_F(ProfileDatabaseTest, SystemCombosWithoutTheFile) {
    ProfileDatabase db(fixture.runDirectory());
    RecordingComboBox cw, cd, sw, sd;
    sd.items = {"旧"};
    // Every box is cleared exactly once even though the file is missing, and the design state
    // keeps its SetUp systems.
    EXPECT_FALSE(db.fillSystemCombos(cw, cd, sw, sd));
    for (RecordingComboBox* box : {&cw, &cd, &sw, &sd}) {
        EXPECT_TRUE(box->items.empty());
        EXPECT_EQ(box->clears, 1);
    }
    EXPECT_EQ(designState.casementWindowSystem, "窗系统");
    EXPECT_EQ(designState.slidingDoorSystem, "推拉门系统");
}

}  // namespace
