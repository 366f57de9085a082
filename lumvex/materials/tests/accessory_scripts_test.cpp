// Tests of the accessory scripts: line and token rules, attribute pairs, quantity terms and the run
// over every script of PJMDB.edb.
#include "lumvex/materials/accessory_scripts.h"

#include <gtest/gtest.h>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "lumvex/materials/merge_rows.h"
#include "lumvex/materials/testing/material_fixture.h"
#include "lumvex/model/design_state.h"

using namespace lumvex;

namespace {

const char* kCategory = "平开窗系列";
const char* kSystem = "恒达50平开窗";

MaterialLine profile(const std::string& part, double length, int32_t quantity,
                     const std::string& category = kCategory, const std::string& system = kSystem) {
    return testProfileLine(part, length, quantity, category, system);
}

GlassLine glass(const std::string& kind, double width, double height, int32_t count) {
    return testGlassLine(kind, width, height, count, kCategory, kSystem);
}

class AccessoryScriptsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
        accessoryLines.clear();
    }
    void TearDown() override { SetUp(); }

    // The quantity of the only line of a one-line script of the test's category and system.
    double quantityOf(const std::string& line) {
        accessoryLines.clear();
        evaluateAccessoryScript(kCategory, kSystem, line, evaluator);
        EXPECT_EQ(accessoryLines.size(), 1u) << line;
        return accessoryLines.empty() ? -1.0 : accessoryLines[0].quantity;
    }

    bool writeScripts(const std::vector<std::vector<common::FieldValue>>& records) {
        std::string path = fixture.path("MCData/PJMDB.edb");
        if (!common::createDatabaseFile(path, common::accessoryScriptFields())) return false;
        common::RecordDatabase& db = common::recordDatabase();
        bool ok = db.openDatabase(path);
        for (const auto& r : records) ok = ok && db.addRecord(r);
        return db.closeAllDatabases() && ok;
    }

    ExpressionEvaluator evaluator;
    MaterialFixture fixture;
    common::DialogStub dialogs;
};

TEST_F(AccessoryScriptsTest, LengthCountAndPerimeterTermsOfTheMergedLines) {
    // Four frame pieces, two of each length, merged before the scripts run.
    profileLines = {profile("窗框", 1200, 1), profile("窗框", 1500, 1), profile("窗框", 1200, 1),
                    profile("窗框", 1500, 1)};
    glassLines = {glass("扇玻璃", 600, 800, 2), glass("扇玻璃", 600, 800, 2)};
    mergeMaterialRows();
    ASSERT_EQ(profileLines.size(), 2u);

    EXPECT_NEAR(quantityOf("窗框 长度"), 5.4, 1e-12);
    EXPECT_NEAR(quantityOf("窗框 长度*2"), 10.8, 1e-12);
    EXPECT_EQ(quantityOf("窗框 数量"), 4.0);
    EXPECT_EQ(quantityOf("窗框 数量/4"), 1.0);
    EXPECT_NEAR(quantityOf("扇玻璃 周长"), 11.2, 1e-12);
    EXPECT_EQ(quantityOf("扇玻璃 数量/2"), 2.0);
    EXPECT_NEAR(quantityOf("窗框 长度 扇玻璃 周长*2"), 5.4 + 22.4, 1e-12);  // terms add up
    EXPECT_EQ(quantityOf("固定玻璃 周长"), 0.0);
    EXPECT_EQ(quantityOf("窗框 数量*x"), 0.0);  // a tail the evaluator refuses counts 0
    EXPECT_EQ(quantityOf("窗框 数量/0"), 0.0);  // not finite
    EXPECT_EQ(quantityOf("窗框 周长"), 0.0);    // a part has no perimeter
}

TEST_F(AccessoryScriptsTest, OuterPerimeterCountsOncePerTermWhenTheDesignUsesTheSystem) {
    designState.designWidth = 1500;
    designState.designHeight = 1200;
    designState.header.quantity = 2;
    EXPECT_EQ(quantityOf("外围 周长"), 0.0);  // no line of the script's system yet

    profileLines = {profile("窗框", 1200, 2), profile("窗框", 1500, 2), profile("中挺", 1100, 1)};
    EXPECT_NEAR(quantityOf("外围 周长"), 10.8, 1e-12);
    EXPECT_NEAR(quantityOf("名称 膨胀螺栓 外围 周长*2"), 21.6, 1e-12);

    profileLines = {profile("窗框", 1200, 2, kCategory, "铭泰55隔热平开窗")};
    EXPECT_EQ(quantityOf("外围 周长"), 0.0);
}

TEST_F(AccessoryScriptsTest, OnlyLinesOfTheScriptsCategoryAndSystemCount) {
    profileLines = {profile("窗框", 1000, 1), profile("窗框", 1000, 10, "平开门系列"),
                    profile("窗框", 1000, 100, kCategory, "铭泰55隔热平开窗")};
    GlassLine other = glass("扇玻璃", 600, 800, 5);
    other.system = "铭泰55隔热平开窗";
    glassLines = {glass("扇玻璃", 600, 800, 1), other};
    EXPECT_EQ(quantityOf("窗框 数量 扇玻璃 数量"), 2.0);

    accessoryLines.clear();
    evaluateAccessoryScript(kCategory, "未用系统", "名称 执手 窗框 数量 扇玻璃 周长 窗框 长度", evaluator);
    ASSERT_EQ(accessoryLines.size(), 1u);
    EXPECT_EQ(accessoryLines[0].name, "执手");
    EXPECT_EQ(accessoryLines[0].quantity, 0.0);
}

TEST_F(AccessoryScriptsTest, AttributePairsAndTokens) {
    profileLines = {profile("窗框", 1000, 3)};
    accessoryLines.clear();
    evaluateAccessoryScript(kCategory, kSystem,
                            "名称 执手 规格 HS-1 技术要求 防锈 单位 个 备注 左右各一 窗框 数量\r\n"
                            "名称 A 名称 B 单位\r\n"
                            "数量 长度 名称\r\n"
                            "\xA1\xA1 名称  C\xA1\xA1"
                            "D   窗框  数量 \xA1\xA1\r\n"
                            "名称 E\t窗框 数量\r\n"
                            "名称 F 窗框\t数量\r\n"
                            "\r\n"
                            "名称 G 窗框 数量",
                            evaluator);
    ASSERT_EQ(accessoryLines.size(), 8u);
    const AccessoryLine& first = accessoryLines[0];
    EXPECT_EQ(first.name, "执手");
    EXPECT_EQ(first.standard, "HS-1");
    EXPECT_EQ(first.requirement, "防锈");
    EXPECT_EQ(first.unit, "个");
    EXPECT_EQ(first.note, "左右各一");
    EXPECT_EQ(first.quantity, 3.0);
    // The last key wins; a key as the last token gets an empty value.
    EXPECT_EQ(accessoryLines[1].name, "B");
    EXPECT_EQ(accessoryLines[1].unit, "");
    // A term key as the first token has no match token; "名称" last leaves the name empty.
    EXPECT_EQ(accessoryLines[2].quantity, 0.0);
    EXPECT_EQ(accessoryLines[2].name, "");
    // Full-width spaces are trimmed at the ends and separate nothing inside; runs of spaces are one.
    EXPECT_EQ(accessoryLines[3].name,
              "C\xA1\xA1"
              "D");
    EXPECT_EQ(accessoryLines[3].quantity, 3.0);
    // A tab inside a token: "E\t窗框" is one token, so 数量 has no part before it.
    EXPECT_EQ(accessoryLines[4].name, "E\t窗框");
    EXPECT_EQ(accessoryLines[4].quantity, 0.0);
    EXPECT_EQ(accessoryLines[5].quantity, 0.0);
    // An empty line still yields a line; the last line needs no line end.
    EXPECT_EQ(accessoryLines[6].name, "");
    EXPECT_EQ(accessoryLines[7].name, "G");
    EXPECT_EQ(accessoryLines[7].quantity, 3.0);
}

TEST_F(AccessoryScriptsTest, TrimmingNeverCutsACharacterInTwo) {
    // "\xB0\xA1" ends in the byte 0xA1: with another 0xA1 after it, the last two bytes are not a
    // full-width space.
    accessoryLines.clear();
    evaluateAccessoryScript(kCategory, kSystem, "名称 \xB0\xA1\xA1\xA1\xA1", evaluator);
    ASSERT_EQ(accessoryLines.size(), 1u);
    EXPECT_EQ(accessoryLines[0].name, "\xB0\xA1\xA1\xA1\xA1");
    accessoryLines.clear();
    evaluateAccessoryScript(kCategory, kSystem, "名称 \xB0\xA1\xA1\xA1", evaluator);
    EXPECT_EQ(accessoryLines[0].name, "\xB0\xA1");
}

TEST_F(AccessoryScriptsTest, EveryScriptOfTheDatabaseRunsInRecordOrder) {
    profileLines = {profile("窗框", 1000, 4), profile("推拉窗框", 900, 2, "推拉窗系列", "恒达88推拉窗")};
    ASSERT_TRUE(writeScripts({
        {kCategory, kSystem,
         common::FieldValue::byteString("名称 执手 窗框 数量/4\r\n名称 合页 窗框 数量\r\n")},
        {"推拉窗系列", "恒达88推拉窗", common::FieldValue::byteString("名称 螺钉 推拉窗框 数量*4")},
        {kCategory, kSystem, common::FieldValue::byteString("名称 角码 窗框 数量")},
        {kCategory, "未用系统", common::FieldValue::byteString("名称 滑轮 窗框 数量")},
    }));
    accessoryLines = {AccessoryLine{"旧", "", "", "", 1, ""}};
    calculateAccessories(evaluator, fixture.runDirectory());
    std::vector<std::pair<std::string, double>> got;
    for (const AccessoryLine& l : accessoryLines) got.emplace_back(l.name, l.quantity);
    std::vector<std::pair<std::string, double>> want = {{"执手", 1}, {"合页", 4}, {"", 0},
                                                        {"螺钉", 8}, {"角码", 4}, {"滑轮", 0}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(AccessoryScriptsTest, NoScriptDatabaseLeavesTheListEmpty) {
    accessoryLines = {AccessoryLine{"旧", "", "", "", 1, ""}};
    calculateAccessories(evaluator, fixture.runDirectory());
    EXPECT_TRUE(accessoryLines.empty());
}

}  // namespace
