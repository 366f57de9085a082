// Tests of attached profiles: reading them by ID and the lines they add after the main profile's.
#include "casement_test_support.h"

using namespace lumvex;
using namespace lumvex::testing_support;

namespace {

class AttachedProfilesTest : public CasementTest {
  protected:
    void SetUp() override {
        CasementTest::SetUp();
        MaterialRow follows = material(kWindow, "依附型材", "A12", 33);
        follows.followsParentLength = true;
        follows.customLength = 50;
        follows.quantityMultiplier = 1;
        follows.materialId = 12;
        MaterialRow custom = material(kWindow, "依附型材", "A15", 34);
        custom.customLength = -20;
        custom.quantityMultiplier = 2;
        custom.materialId = 15;
        MaterialRow own = material(kWindow, "依附型材", "A20", 44);
        own.quantityMultiplier = 3;
        own.materialId = 20;
        fixture.writeMaterials({own, custom, follows});
    }
    static DesignElement mainPiece(const std::string& ids) {
        DesignElement e;
        e.kind = kBar;
        e.profile.cutLength = 1180;
        e.attachedIds = ids;
        return e;
    }
};

TEST_F(AttachedProfilesTest, ReadInIdOrder) {
    std::vector<MaterialLine> lines(5);
    std::vector<AttachmentSettings> settings;
    calculator().readAttachedProfiles("12,15,", {}, lines, settings);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(lines[0].code, "A12");
    EXPECT_EQ(lines[0].name, "库A12");
    EXPECT_EQ(lines[0].surface, "库色");
    EXPECT_DOUBLE_EQ(lines[0].cutLength, 33);
    EXPECT_TRUE(settings[0].followsParentLength);
    EXPECT_DOUBLE_EQ(settings[0].customLength, 50);
    EXPECT_EQ(lines[1].code, "A15");
    EXPECT_FALSE(settings[1].followsParentLength);
    EXPECT_EQ(settings[1].quantityMultiplier, 2);
}

TEST_F(AttachedProfilesTest, LengthsAndQuantities) {
    calculator().addAttachedProfiles(mainPiece("12,15,20,"));
    ASSERT_EQ(profileLines.size(), 3u);
    EXPECT_DOUBLE_EQ(profileLines[0].cutLength, 1180);  // follows the main piece; custom length not added
    EXPECT_DOUBLE_EQ(profileLines[1].cutLength, 1160);  // 1180 - 20
    EXPECT_DOUBLE_EQ(profileLines[2].cutLength, 44);    // its own section A
    const int32_t quantity[] = {1, 2, 3};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(profileLines[i].quantity, quantity[i]);
        EXPECT_EQ(profileLines[i].endAngles.end1, 90.0f);
        EXPECT_EQ(profileLines[i].endAngles.end2, 90.0f);
        EXPECT_EQ(profileLines[i].part, "");
        EXPECT_EQ(profileLines[i].category, "");
        EXPECT_EQ(profileLines[i].system, "");
    }
}

TEST_F(AttachedProfilesTest, UnknownAndEmptyIdsGiveEmptyLines) {
    const MaterialCalculator calc = calculator();
    calc.addAttachedProfiles(mainPiece("12,,15,99,"));
    ASSERT_EQ(profileLines.size(), 4u);
    for (size_t i : {size_t{1}, size_t{3}}) {
        EXPECT_EQ(profileLines[i].code, "");
        EXPECT_EQ(profileLines[i].name, "");
        EXPECT_EQ(profileLines[i].quantity, 0);
        EXPECT_DOUBLE_EQ(profileLines[i].cutLength, 0);
        EXPECT_EQ(profileLines[i].endAngles.end1, 90.0f);
    }
    EXPECT_EQ(profileLines[2].code, "A15");

    profileLines.clear();
    calc.addAttachedProfiles(mainPiece(""));
    EXPECT_TRUE(profileLines.empty());
}

TEST_F(AttachedProfilesTest, WithoutADatabaseEveryIdGivesAnEmptyLine) {
    MaterialFixture empty;
    MaterialCalculator(empty.runDirectory()).addAttachedProfiles(mainPiece("12,15,"));
    ASSERT_EQ(profileLines.size(), 2u);
    EXPECT_EQ(profileLines[0].code, "");
    EXPECT_EQ(profileLines[1].quantity, 0);
}

}  // namespace

// A file written before IDs were kept unique: ID 7 is an attached profile of the door system first and
// of the window system after it; ID 8 is only the door system's. Each element reads an ID as a
// material of its own series and system, whichever record comes first; only where its system has no
// such ID is the first record taken.
TEST_F(CasementTest, AnIdRepeatedInAnotherSystemIsTheElementsOwnSystemsMaterial) {
    MaterialRow doorSeven = material(kDoor, "依附型材", "D7", 21);
    doorSeven.materialId = 7;
    MaterialRow windowSeven = material(kWindow, "依附型材", "W7", 17);
    windowSeven.materialId = 7;
    MaterialRow doorEight = material(kDoor, "依附型材", "D8", 28);
    doorEight.materialId = 8;
    ASSERT_TRUE(fixture.writeMaterials({doorSeven, windowSeven, doorEight}));

    builder.setProfile(kCasementWindowFrame, piece("F", 50)).setProfile(kCasementDoorFrame, piece("DF", 60));
    const int32_t window = builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});  // 1..4
    const int32_t door = builder.addFrame(kCasementDoorFrame, {2000, 100}, {3200, 2200});     // 5..8
    const int32_t bar = builder.addBar(kBar, kVertical, {700, 800});
    const int32_t sash = builder.addSash(kInwardCasementSash, {400, 800});
    ASSERT_NE(bar, 0);
    ASSERT_NE(sash, 0);
    // The bottom side of the window frame made the fixed side frame of a rail, as the editor does.
    element(window + 3).kind = kFixedSideFrameBar;
    DesignElement outside;  // a bar of no frame
    outside.kind = kBar;
    outside.centreLine = {{5000, 5000}, {5000, 6000}};

    struct Case {
        const char* what;
        DesignElement element;
        const char* ids;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"window frame side", element(window), "7,", {"W7"}},
        {"fixed side frame of a window frame", element(window + 3), "7,", {"W7"}},
        {"bar in the window frame", element(bar), "7,", {"W7"}},
        {"sash side in the window frame", element(sash), "7,", {"W7"}},
        {"door frame side", element(door), "7,8,", {"D7", "D8"}},
        {"window frame side, an ID its system lacks", element(window), "8,7,", {"D8", "W7"}},
        {"bar of no frame", outside, "7,8,", {"D7", "D8"}},
    };
    const MaterialCalculator calc = calculator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignElement e = c.element;
        e.attachedIds = c.ids;
        e.profile.cutLength = 1000;
        profileLines.clear();
        calc.addAttachedProfiles(e);
        std::vector<std::string> codes;
        for (const MaterialLine& line : profileLines) codes.push_back(line.code);
        EXPECT_EQ(codes, c.codes);
    }
    // The window's line is cut to the window's attached profile, not the door's.
    profileLines.clear();
    DesignElement side = element(window);
    side.attachedIds = "7,";
    calc.addAttachedProfiles(side);
    ASSERT_EQ(profileLines.size(), 1u);
    EXPECT_DOUBLE_EQ(profileLines[0].cutLength, 17);
}
