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
    calculator().readAttachedProfiles("12,15,", lines, settings);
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
