// Tests of the component-property grid filled from the selected element's profile.
#include <gtest/gtest.h>

#include <string>

#include "lumvex/geometry/geometry_helper.h"
#include "platform/grid.h"

namespace lumvex {
namespace {

// Element 1 is a bar and element 2 a frame side, so the tests can tell which profile the grid
// shows; resetting the global design around each test keeps elements from leaking between tests.
class BarPropertiesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetDesignState();
        DesignElement bar;
        // The grid reads name, code, section A 60.5, section B 28, length 1250.5, end angles 45
        // and 90 and the surface from this profile; values[] below holds them as text.
        bar.profile = {"中挺", "ZT-60", 60.5, 28, 1.2, 1250.5, 1250.5, {45.0f, 90.0f}, "氟碳喷涂", 0, 0};
        designState.designElements.push_back(bar);
        DesignElement other;
        // 1000/3 checks how doubles are formatted, and the empty surface checks that an empty
        // field gives an empty cell.
        other.profile = {"边框", "K50", 50, 40, 1.0, 1000.0 / 3, 1000.0 / 3, {45.0f, 45.0f}, "", 1, 0};
        designState.designElements.push_back(other);
    }
    void TearDown() override { resetDesignState(); }

    void expectHeaderOnly() const {
        EXPECT_EQ(grid.rowCount(), 1);
        EXPECT_EQ(grid.cellText(0, 0), "名称");
        EXPECT_EQ(grid.cellText(0, 1), "数据");
    }

    GeometryHelper geometry;
    // Two columns and one row, the header alone, as the grid is before any element is shown.
    platform::MemoryGrid grid{2, 1};
};

TEST_F(BarPropertiesTest, EightRowsWithNameCellsInBlue) {
    geometry.showBarProperties(grid, 1, 0);
    ASSERT_EQ(grid.rowCount(), 9);
    EXPECT_EQ(grid.cellText(0, 0), "名称");
    EXPECT_EQ(grid.cellText(0, 1), "数据");
    const char* names[] = {"材料名称", "材料代号",  "材料长度",  "截面A",
                           "截面B",    "端头1角度", "端头2角度", "表面处理"};
    const char* values[] = {"中挺", "ZT-60", "1250.5", "60.5", "28", "45", "90", "氟碳喷涂"};
    for (int row = 1; row <= 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid.cellText(row, 0), names[row - 1]);
        EXPECT_EQ(grid.cellText(row, 1), values[row - 1]);
        // Name cells get colour 16711680, the value the render test calls blue; value cells and
        // the header keep 0.
        EXPECT_EQ(grid.cellColour(row, 0), 16711680u);
        EXPECT_EQ(grid.cellColour(row, 1), 0u);
    }
    EXPECT_EQ(grid.cellColour(0, 0), 0u);
}

TEST_F(BarPropertiesTest, SecondElementReplacesTheFirst) {
    geometry.showBarProperties(grid, 1, 0);
    geometry.showBarProperties(grid, 2, 0);
    ASSERT_EQ(grid.rowCount(), 9);
    EXPECT_EQ(grid.cellText(1, 1), "边框");
    EXPECT_EQ(grid.cellText(3, 1), "333.3333333333");  // doubles as %.13g
    EXPECT_EQ(grid.cellText(8, 1), "");
}

TEST_F(BarPropertiesTest, ClearingOrNoElementLeavesTheHeaderRow) {
    geometry.showBarProperties(grid, 1, 0);
    // A nonzero third argument clears the rows down to the header, even for a valid element.
    geometry.showBarProperties(grid, 1, 1);
    expectHeaderOnly();
    // Zero, a number past the two elements and a negative number match no element.
    for (int32_t number : {0, 3, -1}) {
        geometry.showBarProperties(grid, number, 0);
        expectHeaderOnly();
    }
    // A grid without rows gets its header row back.
    platform::MemoryGrid empty(2, 0);
    geometry.showBarProperties(empty, 1, 0);
    EXPECT_EQ(empty.rowCount(), 9);
    EXPECT_EQ(empty.cellText(0, 0), "名称");
}

}  // namespace
}  // namespace lumvex
