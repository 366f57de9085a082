// Tests of the MaterialCalculator: parameters, material and glass lookups, neighbour queries, the frame
// holding a point and the driver.
#include "lumvex/materials/material_calculator.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/testing/material_fixture.h"

using namespace lumvex;

namespace {

// Falls back to the current directory when LUMVEX_RUN_DIR is unset.
std::string shippedRunDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : ".";
}

// Section A is 18 plus the side, so a lookup's sectionA shows which record it read: side 3 gives
// 21.
MaterialRow row(const std::string& code, int side, const std::string& part = "扇压线") {
    MaterialRow r;
    r.system = "系统";
    r.name = "名" + code;
    r.code = code;
    r.part = part;
    r.sectionA = 18 + side;
    r.sectionB = 20;
    r.weightPerMetre = 0.25;
    r.surface = "白色";
    r.category = "平开窗系列";
    r.side = side;
    return r;
}

class MaterialCalculatorTest : public ::testing::Test {
  protected:
    // Clears the global design state and both output lists. Message boxes raised during a test are
    // read back through dialogs.boxes.
    void SetUp() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
    }
    void TearDown() override { resetDesignState(); }

    MaterialFixture fixture;
    common::DialogStub dialogs;
};

// These values come from the shipped szwj.ini and drive the casement cut lengths, such as the
// overlap 8 and the groove depth 5.
TEST_F(MaterialCalculatorTest, ParametersOfTheShippedSettings) {
    MaterialCalculator calc(shippedRunDir());
    EXPECT_EQ(calc.inwardOverlap, 8.0f);
    EXPECT_EQ(calc.grooveDepth, 5.0f);
    EXPECT_EQ(calc.outwardOverlap, 8.0f);
    EXPECT_EQ(calc.turnFrameReduction, 2.0f);
    EXPECT_EQ(calc.glassRebate, 6.0f);
    EXPECT_EQ(calc.beadJointMode, 45.0f);
    EXPECT_TRUE(calc.autoReinforce);
    EXPECT_EQ(calc.reinforceLength, 1500);
    EXPECT_TRUE(calc.autoTemper);
    EXPECT_TRUE(calc.temperByHeight);
    EXPECT_EQ(calc.temperHeight, 500);
    EXPECT_EQ(calc.slidingSashHeightReduction, 4.0f);
    EXPECT_EQ(calc.slidingSashWidthReduction, 0.0f);
    EXPECT_EQ(calc.slidingSashGlassRebate, 5.0f);
    EXPECT_EQ(calc.slidingFixedGlassRebate, 6.0f);
    EXPECT_TRUE(calc.slidingAutoTemper);
    EXPECT_TRUE(calc.slidingTemperByHeight);
    EXPECT_EQ(calc.slidingTemperHeight, 500);
}

TEST_F(MaterialCalculatorTest, ParametersAreReadByTheirOwnRules) {
    // ldj 7.3 lands in inwardOverlap as the float 7.3f, not as the double 7.3.
    fixture.writeIni("szwj.ini", "pkcs", "ldj", "7.3");
    fixture.writeIni("szwj.ini", "pkcs", "jqcd", "1500.9");  // whole number: digits only
    // jq is exactly yes, so autoReinforce turns on. The YES and Yes below leave their flags off.
    fixture.writeIni("szwj.ini", "pkcs", "jq", "yes");
    fixture.writeIni("szwj.ini", "pkcs", "ghsz", "YES");  // a flag is "yes" exactly
    fixture.writeIni("szwj.ini", "pkcs", "jdgd", "Yes");
    fixture.writeIni("szwj.ini", "pkcs", "cs", "abc");
    fixture.writeIni("szwj.ini", "tlcs", "blrcl", "５.5mm");  // full-width digit, trailing text
    // A negative whole number is kept as written: -40.
    fixture.writeIni("szwj.ini", "tlcs", "jdgdz", "-40");
    MaterialCalculator calc(fixture.runDirectory());
    EXPECT_EQ(calc.inwardOverlap, 7.3f);  // single precision
    EXPECT_EQ(calc.reinforceLength, 1500);
    EXPECT_TRUE(calc.autoReinforce);
    EXPECT_FALSE(calc.autoTemper);
    EXPECT_FALSE(calc.temperByHeight);
    EXPECT_EQ(calc.grooveDepth, 0.0f);
    EXPECT_EQ(calc.slidingSashGlassRebate, 5.5f);
    EXPECT_EQ(calc.slidingTemperHeight, -40);
    EXPECT_EQ(calc.glassRebate, 0.0f);  // [pkcs] blrcl missing; [tlcs] blrcl is another key
    EXPECT_FALSE(calc.slidingAutoTemper);

    // With autoReinforce on and a length of 1500, a piece needs reinforcing from exactly 1500
    // upward; 1499 does not.
    EXPECT_TRUE(calc.needsReinforcement(1500));
    EXPECT_TRUE(calc.needsReinforcement(2400));
    EXPECT_FALSE(calc.needsReinforcement(1499));
}

// With an empty run directory, every number reads as 0 and every flag as off. No length needs
// reinforcing, not even 0 against a length of 0.
TEST_F(MaterialCalculatorTest, MissingSettingsGiveZeroAndOff) {
    MaterialCalculator calc(fixture.runDirectory());
    EXPECT_EQ(calc.beadJointMode, 0.0f);
    EXPECT_EQ(calc.reinforceLength, 0);
    EXPECT_FALSE(calc.autoReinforce);
    EXPECT_FALSE(calc.needsReinforcement(1500));
    EXPECT_FALSE(calc.needsReinforcement(0));
    EXPECT_FALSE(calc.slidingTemperByHeight);
}

TEST_F(MaterialCalculatorTest, MaterialLookups) {
    // Row X matches part and system but has the door category, so it is passed over. A comes
    // before B, so A is the match returned.
    MaterialRow other = row("X", 0);
    other.category = "平开门系列";
    ASSERT_TRUE(fixture.writeMaterials({other, row("A", 0), row("B", 0)}));
    // ktjd 90 shows up below as both end angles of the piece that lookupMaterialWithSide returns.
    fixture.writeIni("szwj.ini", "pkcs", "ktjd", "90");
    MaterialCalculator calc(fixture.runDirectory());

    // lookupMaterial copies only name, code and surface. Length, quantity, angles, part, system
    // and category stay empty for the caller to fill.
    MaterialLine line = calc.lookupMaterial("扇压线", "系统", "平开窗系列");
    EXPECT_EQ(line.name, "名A");
    EXPECT_EQ(line.code, "A");
    EXPECT_EQ(line.surface, "白色");
    EXPECT_EQ(line.cutLength, 0.0);
    EXPECT_EQ(line.quantity, 0);
    EXPECT_EQ(line.endAngles.end1, 0.0f);
    EXPECT_EQ(line.part, "");
    EXPECT_EQ(line.system, "");
    EXPECT_EQ(line.category, "");
    // No row has that category, so the line comes back empty.
    EXPECT_EQ(calc.lookupMaterial("扇压线", "系统", "推拉窗系列").code, "");

    // Index 1 reads section A and index 2 reads section B; 7 also gives B. A part with no row
    // gives 0.
    EXPECT_EQ(calc.sectionSize("扇压线", "系统", "平开窗系列", 1), 18.0);
    EXPECT_EQ(calc.sectionSize("扇压线", "系统", "平开窗系列", 2), 20.0);
    EXPECT_EQ(calc.sectionSize("扇压线", "系统", "平开窗系列", 7), 20.0);
    EXPECT_EQ(calc.sectionSize("窗框", "系统", "平开窗系列", 1), 0.0);

    // The category is the first argument of materialExists.
    EXPECT_TRUE(calc.materialExists("平开窗系列", "扇压线", "系统"));
    EXPECT_FALSE(calc.materialExists("扇压线", "系统", "平开窗系列"));
    EXPECT_FALSE(calc.materialExists("平开窗系列", "扇压线", "系统 "));  // bytes, not trimmed

    // A side-0 record serves the requested side 3. The returned side stays 0 and the record's
    // fields are copied, with drawn and cut length left at 0.
    ProfilePiece piece = calc.lookupMaterialWithSide("扇压线", "系统", "平开窗系列", 3);
    EXPECT_EQ(piece.side, 0);  // a side-0 record serves every side
    EXPECT_EQ(piece.code, "A");
    EXPECT_EQ(piece.name, "名A");
    EXPECT_EQ(piece.sectionA, 18.0);
    EXPECT_EQ(piece.sectionB, 20.0);
    EXPECT_EQ(piece.weightPerMetre, 0.25);
    EXPECT_EQ(piece.surface, "白色");
    EXPECT_EQ(piece.endAngles.end1, 90.0f);
    EXPECT_EQ(piece.endAngles.end2, 90.0f);
    EXPECT_EQ(piece.drawnLength, 0.0);
    EXPECT_EQ(piece.cutLength, 0.0);

    // When nothing matches, the piece stays default, angles included, and no box is shown.
    ProfilePiece none = calc.lookupMaterialWithSide("窗框", "系统", "平开窗系列", 1);
    EXPECT_EQ(none.code, "");
    EXPECT_EQ(none.side, 0);
    EXPECT_EQ(none.endAngles.end1, 0.0f);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MaterialCalculatorTest, LookupWithSideLooksOnlyAtTheFirstRecord) {
    ASSERT_TRUE(fixture.writeMaterials({row("T", 3), row("L", 1)}));
    MaterialCalculator calc(fixture.runDirectory());  // no ktjd: bead angles 0

    // The first record found has side 3. Asking for side 1 returns only that side, with every
    // other field empty; the side-1 record L after it is never reached.
    ProfilePiece left = calc.lookupMaterialWithSide("扇压线", "系统", "平开窗系列", 1);
    EXPECT_EQ(left.side, 3);
    EXPECT_EQ(left.name, "");
    EXPECT_EQ(left.code, "");
    EXPECT_EQ(left.sectionA, 0.0);

    // Asking for side 3 takes T, whose sectionA is 18 + 3 = 21.
    ProfilePiece top = calc.lookupMaterialWithSide("扇压线", "系统", "平开窗系列", 3);
    EXPECT_EQ(top.side, 3);
    EXPECT_EQ(top.code, "T");
    EXPECT_EQ(top.sectionA, 21.0);
    EXPECT_EQ(top.endAngles.end1, 0.0f);
    EXPECT_EQ(top.endAngles.end2, 0.0f);

    // Without a side the request is side 0, which only a side-0 record serves.
    EXPECT_EQ(calc.lookupMaterialWithSide("扇压线", "系统", "平开窗系列").code, "");
}

TEST_F(MaterialCalculatorTest, GlassNameByTemperedFlag) {
    // Glass rows are picked by category, system, kind and tempered flag. The flag chooses between
    // the two sash rows.
    ASSERT_TRUE(fixture.writeGlassTypes({{"平开窗系列", "系统", "普通", "扇玻璃", false},
                                         {"平开窗系列", "系统", "钢化", "扇玻璃", true},
                                         {"平开窗系列", "系统", "固定钢化", "固定玻璃", true}}));
    MaterialCalculator calc(fixture.runDirectory());
    EXPECT_EQ(calc.lookupGlassName("平开窗系列", "系统", "扇玻璃", false), "普通");
    EXPECT_EQ(calc.lookupGlassName("平开窗系列", "系统", "扇玻璃", true), "钢化");
    EXPECT_EQ(calc.lookupGlassName("平开窗系列", "系统", "固定玻璃", true), "固定钢化");
    // No untempered fixed glass exists, and swapping category and system finds nothing, so both
    // calls give an empty name.
    EXPECT_EQ(calc.lookupGlassName("平开窗系列", "系统", "固定玻璃", false), "");
    EXPECT_EQ(calc.lookupGlassName("系统", "平开窗系列", "扇玻璃", false), "");

    // The shipped glass database gives the tempered sash name that the low-sill casement test
    // expects.
    MaterialCalculator shipped(shippedRunDir());
    EXPECT_EQ(shipped.lookupGlassName("平开窗系列", "恒达50平开窗", "扇玻璃", true), "5+9A+5钢化中空玻璃");
}

// No database files exist in the fixture directory. Every lookup gives empty or 0, no message box
// appears and the record database is not left open.
TEST_F(MaterialCalculatorTest, LookupsWithoutDatabaseFilesFindNothing) {
    MaterialCalculator calc(fixture.runDirectory());
    EXPECT_EQ(calc.lookupMaterial("扇压线", "系统", "平开窗系列").name, "");
    EXPECT_EQ(calc.sectionSize("扇压线", "系统", "平开窗系列", 1), 0.0);
    EXPECT_FALSE(calc.materialExists("平开窗系列", "扇压线", "系统"));
    EXPECT_EQ(calc.lookupMaterialWithSide("扇压线", "系统", "平开窗系列", 1).code, "");
    EXPECT_EQ(calc.lookupGlassName("平开窗系列", "系统", "扇玻璃", false), "");
    EXPECT_FALSE(common::recordDatabase().isOpen());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MaterialCalculatorTest, MistypedFieldShowsTheRunTimeErrorAndGoesOn) {
    // A material file of the right layout whose name field holds a number and whose section A holds
    // text, as another program may have stored them.
    std::string path = fixture.path("MCData/MDB.edb");
    // Creates the file with the material layout through the record layer, then closes it so raw
    // SQLite can rewrite fields.
    ASSERT_TRUE(common::createDatabaseFile(path, common::materialRecordFields()));
    common::RecordDatabase& db = common::recordDatabase();
    ASSERT_TRUE(db.openDatabase(path));
    // Values follow the order of the MaterialRow fields. The UPDATE below sets f2, the name, to a
    // number and f5, section A, to text.
    db.addRecord({"系统", "", "C", "扇压线", 0.0, 20.0, 0.5, "白色", "平开窗系列", int32_t{0}});
    ASSERT_TRUE(db.closeAllDatabases());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(common::fs::toOsPath(path).c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE records SET f2 = 7, f5 = 'wide'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    MaterialCalculator calc(fixture.runDirectory());
    // Reading the numeric name gives an empty name and raises one error box; the code still reads
    // as C.
    MaterialLine line = calc.lookupMaterial("扇压线", "系统", "平开窗系列");
    EXPECT_EQ(line.name, "");
    EXPECT_EQ(line.code, "C");
    // The text section A reads as 0 and raises a second box, while section B still gives 20. The
    // database is closed again afterwards.
    EXPECT_EQ(calc.sectionSize("扇压线", "系统", "平开窗系列", 1), 0.0);
    EXPECT_EQ(calc.sectionSize("扇压线", "系统", "平开窗系列", 2), 20.0);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].title, "错误");
    EXPECT_NE(dialogs.boxes[0].text.find("数据或数组类型不匹配"), std::string::npos);
    EXPECT_NE(dialogs.boxes[1].text.find("未得到所需要的数值型数据"), std::string::npos);
    EXPECT_FALSE(db.isOpen());
}

// Elements laid out by hand: 1 and 2 frame sides, 3 a bar, 4 a sash side.
class NeighbourTest : public MaterialCalculatorTest {
  protected:
    // Appends elements numbered 1 to 4 in the order of the kinds list. Element 4, the sash side,
    // gets different neighbours in its two joint pairs, so each test can tell which pair was read.
    void SetUp() override {
        MaterialCalculatorTest::SetUp();
        for (ElementKind kind : {kCasementWindowFrame, kCasementDoorFrame, kBar, kInwardCasementSash}) {
            DesignElement e;
            e.kind = kind;
            e.number = static_cast<int32_t>(designState.designElements.size()) + 1;
            designState.designElements.push_back(e);
        }
        DesignElement& sash = designState.designElements[3];
        sash.endJoints.end1.neighbour = 3;  // the adjoining side
        sash.endJoints.end2.neighbour = 2;
        sash.sashEndJoints.end1.neighbour = 1;  // the cell's bound
        sash.sashEndJoints.end2.neighbour = 0;
    }
};

// By default a sash side reads sashEndJoints, giving 1 and 0. With the flag set it reads
// endJoints, giving 3 and 2.
TEST_F(NeighbourTest, SashSidesReadTheirCellUnlessTheFlagIsSet) {
    MaterialCalculator calc(fixture.runDirectory());
    const DesignElement& sash = designState.designElements[3];
    EXPECT_EQ(calc.neighbourAtEnd(sash, 1), 1);
    EXPECT_EQ(calc.neighbourAtEnd(sash, 2), 0);
    EXPECT_EQ(calc.neighbourAtEnd(sash, 1, true), 3);
    EXPECT_EQ(calc.neighbourAtEnd(sash, 2, true), 2);
    EXPECT_EQ(calc.neighbourAtEnd(sash, 7, true), 2);  // any end but 1 is end 2
    // neighbourElement maps number 1 to the first element of the list and number 0 to null.
    EXPECT_EQ(calc.neighbourElement(sash, 1), &designState.designElements[0]);
    EXPECT_EQ(calc.neighbourElement(sash, 2), nullptr);

    // A bar reads its own end joints whatever the flag.
    DesignElement& bar = designState.designElements[2];
    bar.endJoints.end1.neighbour = 2;
    bar.sashEndJoints.end1.neighbour = 1;
    EXPECT_EQ(calc.neighbourAtEnd(bar, 1), 2);
    EXPECT_EQ(calc.neighbourAtEnd(bar, 1, true), 2);
}

TEST_F(NeighbourTest, NumbersNamingNoElementMeanNoNeighbour) {
    MaterialCalculator calc(fixture.runDirectory());
    DesignElement& bar = designState.designElements[2];
    for (int32_t stored : {0, -1, 5, 1000}) {
        bar.endJoints.end1.neighbour = stored;
        EXPECT_EQ(calc.neighbourAtEnd(bar, 1), 0) << stored;
        EXPECT_EQ(calc.neighbourElement(bar, 1), nullptr) << stored;
        EXPECT_FALSE(calc.neighbourKindIn({kCasementWindowFrame, kBar, 0.0f}, bar, 1)) << stored;
    }
}

// Element 2 is the door frame. Kinds compare as floats with no tolerance, so 2.0f or a value
// slightly off fails, and an empty list never matches.
TEST_F(NeighbourTest, NeighbourKindsCompareInSinglePrecision) {
    MaterialCalculator calc(fixture.runDirectory());
    DesignElement& bar = designState.designElements[2];
    bar.endJoints.end1.neighbour = 2;  // a casement door frame, 1.2
    EXPECT_TRUE(calc.neighbourKindIn({kCasementWindowFrame, kCasementDoorFrame}, bar, 1));
    EXPECT_FALSE(calc.neighbourKindIn({kCasementWindowFrame, 2.0f}, bar, 1));
    EXPECT_FALSE(calc.neighbourKindIn({1.2f + 1e-6f}, bar, 1));
    EXPECT_FALSE(calc.neighbourKindIn({}, bar, 1));
    // The sash side compares its cell's bound (end 1: element 1), not its adjoining side.
    const DesignElement& sash = designState.designElements[3];
    EXPECT_TRUE(calc.neighbourKindIn({kCasementWindowFrame}, sash, 1));
    EXPECT_FALSE(calc.neighbourKindIn({kBar}, sash, 1));
    EXPECT_FALSE(calc.neighbourKindIn({kCasementDoorFrame}, sash, 2));
}

// The frame is 140 by 100 and its sides take numbers 1 to 4. Each call here returns the number
// matching the requested side, or 0 when no frame holds the point.
TEST_F(MaterialCalculatorTest, FrameContainingCountsTheEdgeInside) {
    DesignBuilder builder;
    int32_t left = builder.addFrame(kCasementWindowFrame, {0, 0}, {140, 100});
    ASSERT_EQ(left, 1);
    MaterialCalculator calc(fixture.runDirectory());
    ProfileDatabase db(fixture.runDirectory());
    const CanvasQuad& rect = designState.designElements[0].rect;
    CanvasPoint onBottomEdge{(rect.corner1.x + rect.corner3.x) / 2, rect.corner2.y};
    CanvasPoint nearCorner{rect.corner1.x - 5e-8, rect.corner1.y - 5e-8};
    CanvasPoint outside{rect.corner3.x + 1e-6, rect.corner1.y + 10};

    // A point on the bottom edge counts for the calculator, but ProfileDatabase::frameNumberAt
    // gives 0 for it.
    EXPECT_EQ(calc.frameNumberContaining(onBottomEdge, 4), 4);
    EXPECT_EQ(db.frameNumberAt(onBottomEdge, 4), 0);
    // A point 5e-8 outside the corner still counts; 1e-6 outside does not.
    EXPECT_EQ(calc.frameNumberContaining(nearCorner, 1), 1);
    EXPECT_EQ(db.frameNumberAt(nearCorner, 1), 0);
    EXPECT_EQ(calc.frameNumberContaining(outside, 2), 0);
    EXPECT_EQ(calc.frameNumberContaining(onBottomEdge, 0), 0);  // no frame side has side 0
    CanvasPoint centre{(rect.corner1.x + rect.corner3.x) / 2, (rect.corner1.y + rect.corner2.y) / 2};
    // A point in the middle is found by both.
    EXPECT_EQ(calc.frameNumberContaining(centre, 3), 3);
    EXPECT_EQ(db.frameNumberAt(centre, 3), 3);

    // A bar's rectangle never counts, even one that holds the point.
    DesignElement bar;
    bar.kind = kBar;
    bar.number = 5;
    bar.profile.side = 4;
    bar.rect = rect;
    // Inserting the bar first and renumbering moves the frame's side-4 element to number 5. The
    // answer 5 shows the bar is skipped, even though it has side 4 and the same rectangle.
    designState.designElements.insert(designState.designElements.begin(), bar);
    for (size_t i = 0; i < designState.designElements.size(); ++i)
        designState.designElements[i].number = static_cast<int32_t>(i) + 1;
    EXPECT_EQ(calc.frameNumberContaining(onBottomEdge, 4), 5);
}

// Stale lines in both lists are cleared even when the design has no elements, and the count is 0.
TEST_F(MaterialCalculatorTest, DriverEmptiesTheListsAndCountsTheElements) {
    profileLines.push_back({"旧", "X", 1.0, {}, 1, "", "", "", ""});
    glassLines.push_back({"旧", 1.0, 1.0, "扇玻璃", 1, "", ""});
    MaterialCalculator calc(shippedRunDir());
    EXPECT_EQ(calc.calculateMaterials(), 0);
    EXPECT_TRUE(profileLines.empty());
    EXPECT_TRUE(glassLines.empty());

    DesignBuilder builder;
    builder.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    // The frame's four sides plus the bar make 5 elements, and calculating adds none to the
    // design.
    ASSERT_EQ(builder.addBar(kBar, kVertical, {300, 100}), 5);
    EXPECT_EQ(calc.calculateMaterials(), 5);
    EXPECT_EQ(designState.designElements.size(), 5u);
}

// appendProfileLine stores a copy, so changing the local line afterwards leaves the first stored
// length at 680.
TEST_F(MaterialCalculatorTest, AppendStepCopiesTheLine) {
    MaterialCalculator calc(fixture.runDirectory());
    MaterialLine line = calc.lookupMaterial("扇压线", "系统", "平开窗系列");
    line.part = "扇压线";
    line.cutLength = 680;
    line.quantity = 1;
    calc.appendProfileLine(line);
    line.cutLength = 700;
    calc.appendProfileLine(line);
    ASSERT_EQ(profileLines.size(), 2u);
    EXPECT_EQ(profileLines[0].cutLength, 680);
    EXPECT_EQ(profileLines[1].cutLength, 700);
    // A glass line is appended as given.
    calc.appendGlassLine({"玻璃", 500, 600, "固定玻璃", 1, "平开窗系列", "系统"});
    ASSERT_EQ(glassLines.size(), 1u);
    EXPECT_EQ(glassLines[0].kind, "固定玻璃");
}

}  // namespace
