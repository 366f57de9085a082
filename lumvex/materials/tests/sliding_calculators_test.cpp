// Tests of the sliding calculators: frame sides, mullions, rails, seams, sashes with their glass and
// fixed panes with their glass and side-seal covers, on small hand-made designs.
#include "lumvex/materials/sliding_calculators.h"

#include <gtest/gtest.h>

#include "common/dialog_stub.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/testing/material_fixture.h"

using namespace lumvex;

namespace {

// Series names used as the category of material and glass lines. The calculators choose one from
// the kind of frame holding an element.
const char* kWindow = "推拉窗系列";
const char* kDoor = "推拉门系列";

// One material record whose name is its part plus "料". sectionA is the value the cover deductions
// below use: 8 for the window cover and 12 for the door cover.
MaterialRow material(const std::string& category, const std::string& system, const std::string& part,
                     const std::string& code, double sectionA) {
    MaterialRow r;
    r.system = system;
    r.name = part + "料";
    r.code = code;
    r.part = part;
    r.sectionA = sectionA;
    r.sectionB = 5;
    r.surface = "银白";
    r.category = category;
    return r;
}

class SlidingCalculatorsTest : public ::testing::Test {
  protected:
    // profileLines and glassLines are globals that the calculators append to. They are emptied
    // along with the design state so each test starts from no lines.
    void SetUp() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
        designState.slidingWindowSystem = "窗A";
        designState.slidingDoorSystem = "门A";
        // A cover, an edge seal and a bead for each series. The window cover's A of 8 and the door
        // cover's A of 12 appear as the cover deductions in the worked cases below.
        fixture.writeMaterials({material(kWindow, "窗A", "边封盖板", "W-COVER", 8),
                                material(kWindow, "窗A", "扇封边", "W-SEAL", 10),
                                material(kWindow, "窗A", "扇压线", "W-BEAD", 16),
                                material(kDoor, "门A", "边封盖板", "D-COVER", 12),
                                material(kDoor, "门A", "门扇封边", "D-SEAL", 14),
                                material(kDoor, "门A", "扇压线", "D-BEAD", 18)});
        // Each glass type gives series, system, name and kind. The last field marks the tempered
        // choice, which the tempering tests expect when area or height calls for it.
        fixture.writeGlassTypes({{kWindow, "窗A", "窗扇白玻", "扇玻璃", false},
                                 {kWindow, "窗A", "窗扇钢化", "扇玻璃", true},
                                 {kWindow, "窗A", "窗固白玻", "固定玻璃", false},
                                 {kWindow, "窗A", "窗固钢化", "固定玻璃", true},
                                 {kDoor, "门A", "门扇白玻", "扇玻璃", false},
                                 {kDoor, "门A", "门固白玻", "固定玻璃", false}});
        // Settings read by the calculator from szwj.ini. The worked numbers in the expectations
        // below assume exactly these values.
        fixture.writeIni("szwj.ini", "pkcs", "ktjd", "45");
        fixture.writeIni("szwj.ini", "tlcs", "sgjl", "20");
        fixture.writeIni("szwj.ini", "tlcs", "skjl", "0");
        fixture.writeIni("szwj.ini", "tlcs", "yxxz", "2");
        fixture.writeIni("szwj.ini", "tlcs", "blrcl", "8");
        fixture.writeIni("szwj.ini", "tlcs", "gblrcl", "6");
        fixture.writeIni("szwj.ini", "tlcs", "jdgdz", "500");
    }
    void TearDown() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
    }

    // The outer frame that holds everything: its rectangle gives the series, its bottom centre line
    // the height above the floor (2800 mm below the sash bottoms at zoom 1).
    int32_t holder(ElementKind kind) {
        // The reference is used before any further add, because a later push_back may reallocate
        // the vector and leave it dangling.
        DesignElement& e = add(kind, kHorizontal, 1000, {45, 45}, 50, 22);
        e.profile.side = 4;
        // Spans 0..700 on both axes, so every element placed at 100..300 by add lies inside it.
        e.rect = {{0, 0}, {0, 700}, {700, 0}, {700, 700}};
        e.centreLine = {{0, 700}, {700, 700}};
        return e.number;
    }

    DesignElement& add(ElementKind kind, int32_t orientation, double drawn, AnglePair angles, double a,
                       double b, int32_t side = 0) {
        DesignElement e;
        e.number = static_cast<int32_t>(designState.designElements.size()) + 1;
        e.kind = kind;
        e.orientation = orientation;
        // Name and code follow the element number, so a line can be traced to its element: "型材4"
        // comes from element 4.
        e.profile.name = "型材" + std::to_string(e.number);
        e.profile.code = "P" + std::to_string(e.number);
        e.profile.surface = "本色";
        e.profile.drawnLength = drawn;
        e.profile.cutLength = drawn;
        e.profile.endAngles = angles;
        e.profile.sectionA = a;
        e.profile.sectionB = b;
        e.profile.side = side;
        // Inside the holder: a sash or pane rectangle, a bar's centre line; bottoms at y = 300.
        e.rect = {{100, 100}, {100, 300}, {300, 100}, {300, 300}};
        // Frame kinds get an empty rectangle so they hold no point. That leaves the holder as the
        // only frame any series lookup can find.
        if (isFrameKind(kind)) e.rect = {};
        e.centreLine = orientation == kHorizontal ? CanvasSegment{{100, 300}, {300, 300}}
                                                  : CanvasSegment{{200, 100}, {200, 300}};
        designState.designElements.push_back(e);
        // The returned reference stays valid only until the next add.
        return designState.designElements.back();
    }
    // Valid for numbers from 1 up to the element count, since add numbers elements by position.
    DesignElement& at(int32_t number) { return designState.designElements[static_cast<size_t>(number - 1)]; }
    void bound(int32_t number, int32_t end1, int32_t end2) {  // cell neighbours of a side, a bar's ends
        // Sash and pane sides keep the cells around them in sashEndJoints; every other kind keeps
        // its neighbours in endJoints.
        EndJointPair& p = isSashOrPaneKind(at(number).kind) ? at(number).sashEndJoints : at(number).endJoints;
        p.end1.neighbour = end1;
        p.end2.neighbour = end2;
    }
    void meets(int32_t number, int32_t end1, int32_t end2) {  // the sides of the same rectangle
        // Always writes endJoints. For a sash or pane side this links it to the adjacent sides of
        // its own rectangle, apart from the cell neighbours that bound sets.
        at(number).endJoints.end1.neighbour = end1;
        at(number).endJoints.end2.neighbour = end2;
    }
    MaterialCalculator calculator() { return MaterialCalculator(fixture.runDirectory()); }

    MaterialFixture fixture;
    common::DialogStub dialogs;
};

// ---- Frames and bars

TEST_F(SlidingCalculatorsTest, FrameSidesLoseTheNeighboursSectionOnlyAtSquareEndsOfHorizontalSides) {
    // Element 1 is the holder and is never calculated. The others are numbered from 2 in the order
    // added.
    holder(kSlidingWindowFrame);
    int32_t left = add(kSlidingWindowFrame, kVertical, 1000, {90, 90}, 40, 22).number;
    int32_t right = add(kSlidingWindowFrame, kVertical, 1000, {90, 90}, 45, 22).number;
    int32_t square = add(kSlidingWindowFrame, kHorizontal, 1500, {90, 90}, 50, 22).number;
    int32_t mitred = add(kSlidingWindowFrame, kHorizontal, 1500, {45, 45}, 50, 22).number;
    int32_t fixedWindow = add(kSlidingWindowFixedFrame, kHorizontal, 1500, {90, 45}, 50, 22).number;
    int32_t door = add(kSlidingDoorFrame, kVertical, 2000, {90, 90}, 50, 22).number;
    int32_t fixedDoor = add(kSlidingDoorFixedFrame, kHorizontal, 1500, {45, 90}, 50, 22).number;
    int32_t open = add(kSlidingWindowFrame, kHorizontal, 1500, {90, 90}, 50, 22).number;
    // Only the open side is left without neighbours. The right side serves as a neighbour but is
    // never calculated itself.
    for (int32_t n : {left, square, mitred, fixedWindow, door, fixedDoor}) bound(n, left, right);
    MaterialCalculator calc = calculator();
    for (int32_t n : {left, square, mitred, fixedWindow, door, fixedDoor, open}) calc.calcSlidingFrame(at(n));

    struct Want {
        const char* part;
        const char* category;
        const char* system;
        double cut;
    };
    // Horizontal sides with a square end lose that neighbour's A there: 1500 - 40 - 45 = 1415 with
    // both ends square, 1500 - 40 with only end1 square, 1500 - 45 with only end2 square. Vertical
    // sides and mitred ends keep their drawn length.
    const Want want[] = {{"推拉窗框", kWindow, "窗A", 1000}, {"推拉窗框", kWindow, "窗A", 1500 - 40 - 45},
                         {"推拉窗框", kWindow, "窗A", 1500}, {"固定窗框", kWindow, "窗A", 1500 - 40},
                         {"推拉门框", kDoor, "门A", 2000},   {"固定门框", kDoor, "门A", 1500 - 45},
                         {"推拉窗框", kWindow, "窗A", 1500}};  // no neighbours: nothing taken off
    // One line per calculated side, in call order.
    ASSERT_EQ(profileLines.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(profileLines[i].part, want[i].part) << i;
        EXPECT_EQ(profileLines[i].category, want[i].category) << i;
        EXPECT_EQ(profileLines[i].system, want[i].system) << i;
        EXPECT_DOUBLE_EQ(profileLines[i].cutLength, want[i].cut) << i;
        EXPECT_EQ(profileLines[i].quantity, 1);
    }
    EXPECT_EQ(profileLines[1].name, "型材4");
    EXPECT_EQ(profileLines[1].surface, "本色");
    EXPECT_EQ(profileLines[3].endAngles.end1, 90.0f);
    EXPECT_EQ(profileLines[3].endAngles.end2, 45.0f);
    // The computed cut length is also written back to the element.
    EXPECT_DOUBLE_EQ(at(square).profile.cutLength, 1415);
}

TEST_F(SlidingCalculatorsTest, MullionDeductionsByWhatItEndsOn) {
    struct Case {
        ElementKind frame;
        ElementKind end1Kind;
        ElementKind end2Kind;
        const char* part;
        const char* category;
        double cut;  // drawn 1000; neighbours A 40, B 30
    };
    const Case cases[] = {
        // Sliding door frame at both ends: A/2 + B + cover (door cover 12) each.
        {kSlidingDoorFrame, kSlidingDoorFrame, kSlidingDoorFrame, "中挺", kDoor, 1000 - 2 * (20 + 30 + 12)},
        // Another mullion at one end, the window frame (cover 8) at the other.
        {kSlidingWindowFrame, kBar, kSlidingWindowFrame, "中挺", kWindow, 1000 - 20 - (20 + 30 + 8)},
        // A bar with a fixed rail takes nothing; a seam or division line half its A.
        {kSlidingWindowFrame, kBarWithFixedUpperRail, kSlidingSeam, "中挺", kWindow, 1000 - 20},
        {kSlidingWindowFrame, kBarWithFixedLowerRail, kSlidingDivisionLine, "中挺", kWindow, 1000 - 20},
        // In a fixed sliding frame: no part or series, the whole A at fixed frame sides, no cover.
        {kSlidingWindowFixedFrame, kSlidingWindowFixedFrame, kFixedSideFrameBar, "", "", 1000 - 40 - 40},
        {kSlidingDoorFixedFrame, kCasementWindowFrame, kBar, "", "", 1000 - 40 - 20},
    };
    for (const Case& c : cases) {
        // SetUp is called again by hand. It resets the globals and rewrites the fixture files
        // between cases inside one test.
        SetUp();
        holder(c.frame);
        int32_t n1 = add(c.end1Kind, kHorizontal, 800, {90, 90}, 40, 30).number;
        int32_t n2 = add(c.end2Kind, kHorizontal, 800, {90, 90}, 40, 30).number;
        int32_t bar = add(kBar, kVertical, 1000, {90, 90}, 60, 22).number;
        bound(bar, n1, n2);
        // A fresh calculator per case, so no value carries over from one case to the next.
        calculator().calcSlidingBars(at(bar));
        ASSERT_EQ(profileLines.size(), 1u);
        EXPECT_EQ(profileLines[0].part, c.part);
        EXPECT_EQ(profileLines[0].category, c.category);
        EXPECT_DOUBLE_EQ(profileLines[0].cutLength, c.cut) << c.end1Kind << " " << c.end2Kind;
        EXPECT_DOUBLE_EQ(at(bar).profile.cutLength, c.cut);
    }
}

TEST_F(SlidingCalculatorsTest, RailsSideBarsAndSeamsButNoCasementMullionsOrDivisionLines) {
    holder(kSlidingWindowFrame);
    // Neighbours: n1 has A 60 and B 30; n2 has A 45 and B 40.
    int32_t n1 = add(kSlidingWindowFrame, kHorizontal, 800, {90, 90}, 60, 30).number;
    int32_t n2 = add(kSlidingWindowFrame, kHorizontal, 800, {90, 90}, 45, 40).number;
    int32_t upper = add(kBarWithFixedUpperRail, kHorizontal, 1200, {90, 90}, 70, 22).number;
    int32_t lower = add(kBarWithFixedLowerRail, kHorizontal, 1200, {90, 90}, 70, 22).number;
    int32_t side = add(kFixedSideFrameBar, kVertical, 1200, {90, 90}, 50, 22).number;
    int32_t seam = add(kSlidingSeam, kVertical, 1200, {90, 90}, 30, 20).number;
    int32_t division = add(kSlidingDivisionLine, kVertical, 1200, {90, 90}, 0, 0).number;
    for (int32_t n : {upper, lower, side, seam, division}) bound(n, n1, n2);
    // A sentinel cut length, to show that the seam's calculation does not write its result back.
    at(seam).profile.cutLength = 777;
    MaterialCalculator calc = calculator();
    // Only the seam loses this here: 1200 - 60 (A of end1) - 40 (B of end2) - 10 = 1090. Rails and
    // the side bar take 1200 - 60 - 45 = 1095.
    calc.slidingSashHeightReduction = 10;
    for (int32_t n : {upper, lower, side, seam, division}) calc.calcSlidingBars(at(n));
    // Five calls give four lines, because the division line yields none.
    ASSERT_EQ(profileLines.size(), 4u);
    EXPECT_EQ(profileLines[0].part, "带固定上滑");
    EXPECT_EQ(profileLines[1].part, "带固定下滑");
    EXPECT_EQ(profileLines[2].part, "固定边框");
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(profileLines[i].cutLength, 1200 - 60 - 45);
    EXPECT_EQ(profileLines[3].part, "中缝条");
    EXPECT_DOUBLE_EQ(profileLines[3].cutLength, 1200 - 60 - 40 - 10);
    EXPECT_EQ(profileLines[3].category, kWindow);
    EXPECT_EQ(at(seam).profile.cutLength, 777);  // the seam keeps its cut length

    SetUp();
    // Under a casement holder a plain bar gives no line, while a seam still gives one, with no
    // series.
    holder(kCasementWindowFrame);
    int32_t casementBar = add(kBar, kVertical, 1000, {90, 90}, 60, 22).number;
    int32_t outsideSeam = add(kSlidingSeam, kVertical, 1000, {90, 90}, 60, 22).number;
    calculator().calcSlidingBars(at(casementBar));
    EXPECT_TRUE(profileLines.empty());
    calculator().calcSlidingBars(at(outsideSeam));  // no sliding frame: a line without a series
    ASSERT_EQ(profileLines.size(), 1u);
    EXPECT_EQ(profileLines[0].category, "");
}

// ---- Sashes

class SlidingSashTest : public SlidingCalculatorsTest {
  protected:
    // A sash of kind `kind` with square corners: left side 1000 between the top frame side (A 50)
    // and the bottom frame side (B 45), rails of A 40, stiles of A 45 and B 18; the bottom rail 800
    // between a division line and the right frame side (A 40).
    void buildSash(ElementKind frameKind, ElementKind kind = kSlidingSash, AnglePair corners = {90, 90}) {
        holder(frameKind);
        topFrame = add(frameKind, kHorizontal, 1500, {90, 90}, 50, 22).number;
        bottomFrame = add(frameKind, kHorizontal, 1500, {90, 90}, 30, 45).number;
        rightFrame = add(frameKind, kVertical, 1000, {90, 90}, 40, 22).number;
        division = add(kSlidingDivisionLine, kVertical, 1000, {90, 90}, 0, 0).number;
        left = add(kind, kVertical, 1000, corners, 45, 18, 1).number;
        right = add(kind, kVertical, 1000, corners, 45, 18, 2).number;
        top = add(kind, kHorizontal, 800, corners, 40, 18, 3).number;
        bottom = add(kind, kHorizontal, 800, corners, 40, 18, 4).number;
        // The left side sits between the top and bottom frame sides and meets the sash's own top
        // and bottom. The bottom side runs from the division line to the right frame side.
        bound(left, topFrame, bottomFrame);
        meets(left, top, bottom);
        bound(bottom, division, rightFrame);
        meets(bottom, left, right);
    }
    // Left must go first. The bottom side's edge seal takes the left side's sash length, and its
    // glass takes its height from the left bead. Called in the other order, the bottom side would
    // not see those values.
    void calculateLeftAndBottom(MaterialCalculator& calc) {
        calc.calcSlidingSashes(at(left));
        calc.calcSlidingSashes(at(bottom));
    }
    int32_t topFrame = 0, bottomFrame = 0, rightFrame = 0, division = 0;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

TEST_F(SlidingSashTest, SquareCornersSashEdgeSealGlassAndBeadLines) {
    buildSash(kSlidingWindowFrame);
    MaterialCalculator calc = calculator();
    calculateLeftAndBottom(calc);

    // Left: a = 1000 - 50 - 45 - 20 = 885; b = 1000 - (50 + 40) - (45 + 40) - 20 + 2 = 807.
    // Bottom: at the division line a = 800 + 18/2 - 10 - 45, at the frame a - (40 + 45); b = a + 2.
    ASSERT_EQ(profileLines.size(), 5u);
    // Line order: left sash profile, left bead, bottom sash profile, edge seal, bottom bead.
    EXPECT_EQ(profileLines[0].part, "推拉扇");
    EXPECT_DOUBLE_EQ(profileLines[0].cutLength, 885);
    EXPECT_EQ(profileLines[1].part, "扇压线");
    EXPECT_EQ(profileLines[1].code, "W-BEAD");
    EXPECT_DOUBLE_EQ(profileLines[1].cutLength, 807);
    EXPECT_EQ(profileLines[1].endAngles.end1, 45.0f);
    // 669 is 754 at the division line end (800 + 9 - 10 - 45), less 40 + 45 at the frame end. The
    // value is written back to the element as well.
    EXPECT_DOUBLE_EQ(profileLines[2].cutLength, 669);
    EXPECT_DOUBLE_EQ(at(bottom).profile.cutLength, 669);
    // One edge seal, at the division line end, as long as the left side's sash profile.
    EXPECT_EQ(profileLines[3].part, "扇封边");
    EXPECT_EQ(profileLines[3].code, "W-SEAL");
    EXPECT_DOUBLE_EQ(profileLines[3].cutLength, 885);
    // The edge seal has square ends even though the bead's ends are mitred.
    EXPECT_EQ(profileLines[3].endAngles.end1, 90.0f);
    EXPECT_EQ(profileLines[3].endAngles.end2, 90.0f);
    EXPECT_EQ(profileLines[3].category, kWindow);
    EXPECT_DOUBLE_EQ(profileLines[4].cutLength, 671);

    // Only the bottom side's calculation writes the sash glass.
    ASSERT_EQ(glassLines.size(), 1u);
    EXPECT_EQ(glassLines[0].kind, "扇玻璃");
    // Both glass sizes are the bead lengths less 16: 791 high and 655 wide.
    EXPECT_DOUBLE_EQ(glassLines[0].height, 807 - 16);
    EXPECT_DOUBLE_EQ(glassLines[0].width, 671 - 16);
    EXPECT_EQ(glassLines[0].count, 1);
    EXPECT_EQ(glassLines[0].name, "窗扇白玻");
    EXPECT_EQ(glassLines[0].category, kWindow);
    EXPECT_EQ(glassLines[0].system, "窗A");
}

TEST_F(SlidingSashTest, MitredCornersTakeSectionBOfTheFrameAtTheSecondEndOfAVerticalSide) {
    buildSash(kSlidingWindowFrame, kSlidingSash, {45, 45});
    MaterialCalculator calc = calculator();
    calc.calcSlidingSashes(at(left));
    EXPECT_DOUBLE_EQ(profileLines[0].cutLength, 885);
    EXPECT_DOUBLE_EQ(profileLines[1].cutLength, 807);
    // Bottom, mitred: at the division line a + 9 - 10, b + 9 - 10 - 45; at the frame a - 40, b - 85.
    calc.calcSlidingSashes(at(bottom));
    // Mitred, the sash profile comes to 800 + 9 - 10 - 40 = 759, while the bead still works out to
    // 671.
    EXPECT_DOUBLE_EQ(profileLines[2].cutLength, 800 + 9 - 10 - 40);
    EXPECT_DOUBLE_EQ(profileLines.back().cutLength, 800 + 9 - 10 - 45 - 40 - 45 + 2);
}

TEST_F(SlidingSashTest, SeriesOfTheFrameChoosesPartsMaterialsAndGlass) {
    struct Case {
        ElementKind frame;
        ElementKind kind;
        const char* part;
        const char* sealCode;
        const char* glassName;
    };
    const Case cases[] = {{kSlidingWindowFrame, kSlidingFixedSash, "推拉中扇", "W-SEAL", "窗扇白玻"},
                          {kSlidingDoorFrame, kSlidingSash, "推拉门扇", "D-SEAL", "门扇白玻"},
                          {kSlidingDoorFrame, kSlidingFixedSash, "推拉门扇", "D-SEAL", "门扇白玻"}};
    for (const Case& c : cases) {
        SetUp();
        buildSash(c.frame, c.kind);
        MaterialCalculator calc = calculator();
        calculateLeftAndBottom(calc);
        EXPECT_EQ(profileLines[0].part, c.part);
        ASSERT_EQ(profileLines.size(), 5u);
        EXPECT_EQ(profileLines[3].code, c.sealCode);
        EXPECT_EQ(profileLines[3].part, "扇封边");  // the door's "门扇封边" is written as "扇封边"
        EXPECT_EQ(glassLines[0].name, c.glassName);
    }
}

TEST_F(SlidingSashTest, BeadsButtInTheNinetyMode) {
    buildSash(kSlidingWindowFrame);
    MaterialCalculator calc = calculator();
    calc.beadJointMode = 90;
    calculateLeftAndBottom(calc);
    // The vertical bead loses 16 at each end, giving 775, and gets square ends.
    EXPECT_DOUBLE_EQ(profileLines[1].cutLength, 807 - 2 * 16);
    EXPECT_EQ(profileLines[1].endAngles.end1, 90.0f);
    // Horizontal beads keep their length and their mitred ends.
    EXPECT_DOUBLE_EQ(profileLines[4].cutLength, 671);
    EXPECT_EQ(profileLines[4].endAngles.end2, 45.0f);
    EXPECT_DOUBLE_EQ(glassLines[0].height, 791);  // the glass is sized before the shortening
}

TEST_F(SlidingSashTest, TemperingFollowsTheSlidingSettingsOnly) {
    buildSash(kSlidingWindowFrame);
    MaterialCalculator calc = calculator();
    calc.autoTemper = calc.temperByHeight = true;  // casement settings never count here
    calc.slidingAutoTemper = calc.slidingTemperByHeight = false;
    calculateLeftAndBottom(calc);
    EXPECT_EQ(glassLines[0].name, "窗扇白玻");

    // 655 wide: 655 x 2290 = 1499950 mm2 is below 1.5 m2, 655 x 2291 above.
    for (auto [height, name] : {std::pair{2291.0, "窗扇钢化"}, std::pair{2290.0, "窗扇白玻"}}) {
        SetUp();
        buildSash(kSlidingWindowFrame);
        at(left).profile.drawnLength = height + 16 + 193;  // b = drawn - 193, the glass b - 16
        MaterialCalculator c = calculator();
        c.slidingAutoTemper = true;
        calculateLeftAndBottom(c);
        EXPECT_DOUBLE_EQ(glassLines[0].height, height);
        EXPECT_EQ(glassLines[0].name, name) << height;
    }
    // By height: the sash bottom is 2800 mm above the frame bottom, over a sill of 900.
    SetUp();
    buildSash(kSlidingWindowFrame);
    designState.header.sillHeight = -2300;  // 500 above the floor
    MaterialCalculator c = calculator();
    c.slidingTemperByHeight = true;
    // The sash bottom lands at exactly 500, equal to this threshold, and still takes the tempered
    // glass. The height test therefore includes its boundary.
    c.slidingTemperHeight = 500;
    calculateLeftAndBottom(c);
    EXPECT_EQ(glassLines[0].name, "窗扇钢化");
}

TEST_F(SlidingSashTest, CarriedValuesStartAfreshInEveryCalculation) {
    // A sash outside every sliding frame gets a glass line without name or series rather than the
    // values of an earlier sash, and no bead or edge seal.
    buildSash(kSlidingWindowFrame);
    // The holder becomes a casement frame, so no sliding frame holds the sash and no series is
    // found.
    at(1).kind = kCasementWindowFrame;
    // Stale carried values are seeded here. The expectations hold only if calculateMaterials
    // resets them before calculating.
    leftSashSideLength = 123;
    pendingSashGlass.name = "旧";
    pendingSashGlass.category = "旧";
    pendingSashGlass.height = 999;
    // The left side is made a bar, so the bottom side finds only what the calculation began with.
    for (DesignElement& e : designState.designElements)
        if (e.number == left) e.kind = kBar;
    MaterialCalculator calc = calculator();
    // Runs every element, not only the sash sides.
    calc.calculateMaterials();
    ASSERT_EQ(glassLines.size(), 1u);
    EXPECT_EQ(glassLines[0].name, "");
    EXPECT_EQ(glassLines[0].category, "");
    EXPECT_DOUBLE_EQ(glassLines[0].height, 0.0);  // not the 999 of before
    // No bead line is written when the sash has no series.
    for (const MaterialLine& l : profileLines) EXPECT_NE(l.part, "扇压线");
}

// ---- Fixed panes

class SlidingFixedPaneTest : public SlidingCalculatorsTest {
  protected:
    // A pane with left 1000 and top/bottom 900 between two neighbours given per side.
    void buildPane(ElementKind frameKind, ElementKind leftEnds, ElementKind bottomEnd1,
                   ElementKind bottomEnd2) {
        holder(frameKind);
        // Numbers: holder 1, horizontal neighbour 2 (A 50, B 30), end1 3, end2 4, then the pane
        // sides left 5, top 6 and bottom 7. The pane's own A of 15 matters only in the ninety
        // mode.
        const int32_t horizontalNeighbour = add(leftEnds, kHorizontal, 1500, {90, 90}, 50, 30).number;
        const int32_t end1 = add(bottomEnd1, kVertical, 1000, {90, 90}, 50, 30).number;
        const int32_t end2 = add(bottomEnd2, kVertical, 1000, {90, 90}, 50, 30).number;
        left = add(kSlidingFixedPane, kVertical, 1000, {45, 45}, 15, 10, 1).number;
        top = add(kSlidingFixedPane, kHorizontal, 900, {45, 45}, 15, 10, 3).number;
        bottom = add(kSlidingFixedPane, kHorizontal, 900, {45, 45}, 15, 10, 4).number;
        // Both ends of the left side sit on the same horizontal neighbour, so both ends get the
        // same deduction.
        bound(left, horizontalNeighbour, horizontalNeighbour);
        meets(left, top, bottom);
        bound(top, end1, end2);
        bound(bottom, end1, end2);
    }
    void calculatePane(MaterialCalculator& calc) {
        for (int32_t n : {left, top, bottom}) calc.calcSlidingFixedPane(at(n));
    }
    int32_t left = 0, top = 0, bottom = 0;
};

TEST_F(SlidingFixedPaneTest, BeadsGlassAndCoversInASlidingWindowFrame) {
    buildPane(kSlidingWindowFrame, kSlidingWindowFrame, kSlidingWindowFrame, kSlidingWindowFrame);
    MaterialCalculator calc = calculator();
    calculatePane(calc);
    // Every end at the sliding frame loses its section B (30) and the cover's A (8).
    const double l = 1000 - 2 * 38, h = 900 - 2 * 38;
    ASSERT_EQ(profileLines.size(), 5u);
    // Beads are the net lengths plus 2 (l = 924, h = 824). The two covers are l itself with square
    // ends and come after the bottom bead.
    EXPECT_DOUBLE_EQ(profileLines[0].cutLength, l + 2);
    EXPECT_DOUBLE_EQ(profileLines[1].cutLength, h + 2);  // 824 + slidingBeadCorrection
    EXPECT_EQ(profileLines[1].part, "固定压线");
    EXPECT_EQ(profileLines[1].category, kWindow);
    EXPECT_EQ(profileLines[1].endAngles.end1, 45.0f);
    EXPECT_EQ(profileLines[1].surface, "本色");
    EXPECT_DOUBLE_EQ(at(top).profile.cutLength, h + 2);  // with the correction
    EXPECT_DOUBLE_EQ(profileLines[2].cutLength, h + 2);
    for (int i : {3, 4}) {
        EXPECT_EQ(profileLines[i].part, "边封盖板");
        EXPECT_EQ(profileLines[i].code, "W-COVER");
        EXPECT_DOUBLE_EQ(profileLines[i].cutLength, l);
        EXPECT_EQ(profileLines[i].endAngles.end1, 90.0f);
    }
    ASSERT_EQ(glassLines.size(), 1u);
    EXPECT_EQ(glassLines[0].kind, "固定玻璃");
    // The glass is the net lengths less 12, taken before the bead correction: 812 wide by 912
    // high.
    EXPECT_DOUBLE_EQ(glassLines[0].width, h - 12);
    EXPECT_DOUBLE_EQ(glassLines[0].height, l - 12);
    EXPECT_EQ(glassLines[0].name, "窗固白玻");
}

TEST_F(SlidingFixedPaneTest, EndDeductionsByNeighbourAndCoverCount) {
    struct Case {
        ElementKind end1;
        ElementKind end2;
        double bottom;  // the bottom bead before the correction
        size_t covers;
    };
    // Rails take nothing. A seam, division line or bar takes half its A (25). The sliding frame
    // takes its B plus the cover (38) and adds one cover. A fixed frame or fixed side bar takes
    // its whole A (50).
    const Case cases[] = {
        {kBarWithFixedUpperRail, kBarWithFixedLowerRail, 900, 0},
        {kSlidingSeam, kSlidingDivisionLine, 900 - 25 - 25, 0},
        {kBar, kSlidingWindowFrame, 900 - 25 - 38, 1},
        {kSlidingWindowFixedFrame, kFixedSideFrameBar, 900 - 50 - 50, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        // The left side's neighbours are bars, so it nets 1000 - 25 - 25 = 950, the length every
        // cover gets.
        buildPane(kSlidingWindowFrame, kBar, c.end1, c.end2);
        MaterialCalculator calc = calculator();
        calculatePane(calc);
        ASSERT_EQ(profileLines.size(), 3 + c.covers);
        EXPECT_DOUBLE_EQ(profileLines[2].cutLength, c.bottom + 2) << c.end1 << " " << c.end2;
        for (size_t i = 3; i < profileLines.size(); ++i) EXPECT_DOUBLE_EQ(profileLines[i].cutLength, 950);
    }
}

TEST_F(SlidingFixedPaneTest, NinetyModeShortensVerticalBeadsAfterTheGlassIsSized) {
    buildPane(kSlidingWindowFrame, kBar, kSlidingWindowFrame, kSlidingWindowFrame);
    MaterialCalculator calc = calculator();
    calc.beadJointMode = 90;
    calculatePane(calc);
    // In the ninety mode the left bead also loses the top and bottom pane sides' A of 15 each.
    EXPECT_DOUBLE_EQ(profileLines[0].cutLength, 950 - 15 - 15 + 2);
    EXPECT_EQ(profileLines[0].endAngles.end1, 90.0f);
    EXPECT_DOUBLE_EQ(profileLines[1].cutLength, 824 + 2);  // horizontal beads run through
    // The glass uses the length from before that shortening.
    EXPECT_DOUBLE_EQ(glassLines[0].height, 950 - 12);
    EXPECT_DOUBLE_EQ(profileLines[3].cutLength, 950);  // the cover too
}

TEST_F(SlidingFixedPaneTest, SeriesOfDoorAndFixedFrames) {
    buildPane(kSlidingDoorFrame, kBar, kSlidingDoorFrame, kBar);
    MaterialCalculator calc = calculator();
    calculatePane(calc);
    ASSERT_EQ(profileLines.size(), 4u);
    EXPECT_EQ(profileLines[0].category, kDoor);
    EXPECT_EQ(profileLines[0].system, "门A");
    EXPECT_EQ(profileLines[3].code, "D-COVER");
    // 835: the door frame end loses its B of 30 plus the door cover's 12, the bar end loses 25,
    // then the correction adds 2.
    EXPECT_DOUBLE_EQ(profileLines[2].cutLength, 900 - (30 + 12) - 25 + 2);
    EXPECT_EQ(glassLines[0].name, "门固白玻");

    // A fixed sliding window frame: the glass takes the window series, the beads none, no covers.
    SetUp();
    buildPane(kSlidingWindowFixedFrame, kBar, kSlidingWindowFixedFrame, kSlidingWindowFixedFrame);
    MaterialCalculator fixed = calculator();
    calculatePane(fixed);
    ASSERT_EQ(profileLines.size(), 3u);
    EXPECT_EQ(profileLines[0].category, "");
    EXPECT_EQ(profileLines[0].part, "");
    EXPECT_EQ(glassLines[0].category, kWindow);
    EXPECT_EQ(glassLines[0].name, "窗固白玻");
}

TEST_F(SlidingFixedPaneTest, TemperedOnlyByTheSlidingSettings) {
    buildPane(kSlidingWindowFrame, kBar, kBar, kBar);
    at(left).profile.drawnLength = 2500;
    at(bottom).profile.drawnLength = 900;  // 875 - 12 wide, 2475 - 12 high: about 2.1 m2
    MaterialCalculator calc = calculator();
    calc.autoTemper = calc.temperByHeight = true;
    calc.slidingAutoTemper = calc.slidingTemperByHeight = false;
    calculatePane(calc);
    EXPECT_EQ(glassLines[0].name, "窗固白玻");
    // Only glassLines is cleared, so the rerun's glass sits at index 0. profileLines keeps growing
    // but is not checked.
    glassLines.clear();
    calc.slidingTemperByHeight = true;  // either setting turns the area test on
    calculatePane(calc);
    EXPECT_EQ(glassLines[0].name, "窗固钢化");
}

}  // namespace
