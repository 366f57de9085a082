// Tests of the segment midpoint of the joint rules.
#include "lumvex/geometry/joint_rules.h"

#include <gtest/gtest.h>

namespace lumvex {
namespace {

TEST(JointRulesTest, CentreOfSegmentTakesTheCrossCoordinateFromTheFirstPoint) {
    const JointRules rules;
    CanvasPoint c = rules.centreOfSegment({{0, 10}, {100, 12}});
    EXPECT_EQ(c.x, 50);
    EXPECT_EQ(c.y, 10);
    c = rules.centreOfSegment({{5, 0}, {5, 80}});
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(c.y, 40);
    c = rules.centreOfSegment({{5, 0}, {5 + 1e-8, 80}});  // x differ by less than the tolerance
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(c.y, 40);
}

}  // namespace
}  // namespace lumvex
