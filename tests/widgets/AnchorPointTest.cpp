/*
 * Checks that each named anchor type resolves to its point in a width x height box, rounding down
 * by default, that each type name maps back to its type, and that an explicit point keeps its
 * coordinates.
 */
#include "engine/widgets/AnchorPoint.h"

#include <gtest/gtest.h>

using NX2::AnchorPoint;

TEST(AnchorPoint, ResolvesEveryNamedPoint)
{
    // In a 5 x 3 box the middle column is 5 / 2 = 2.5, rounded down to 2, and the middle row is 3
    // / 2 = 1.5, rounded down to 1.
    const float expected[9][2] = {{0, 0}, {2, 0}, {5, 0}, {0, 1}, {2, 1}, {5, 1}, {0, 3}, {2, 3}, {5, 3}};
    for (int32_t type = 0; type < AnchorPoint::NAMED_TYPES; ++type) {
        AnchorPoint rounded;
        rounded.type = type;
        rounded.resolve(5, 3);
        EXPECT_EQ(rounded.x, expected[type][0]) << AnchorPoint::TYPE_NAMES[type];
        EXPECT_EQ(rounded.y, expected[type][1]) << AnchorPoint::TYPE_NAMES[type];
        EXPECT_EQ(AnchorPoint::typeOfName(AnchorPoint::TYPE_NAMES[type]), type);
    }
    AnchorPoint center;
    center.type = AnchorPoint::CENTER;
    center.roundDown = false;
    center.resolve(5, 3);
    EXPECT_EQ(center.x, 2.5f);
    EXPECT_EQ(center.y, 1.5f);

    AnchorPoint corner;
    corner.type = AnchorPoint::BOTTOM_RIGHT;
    // In an empty box every corner is at the origin.
    corner.resolve(0, 0);
    EXPECT_EQ(corner.x, 0.0f);
    EXPECT_EQ(corner.y, 0.0f);
}

TEST(AnchorPoint, ExplicitPointIsNeverRounded)
{
    AnchorPoint point;
    point.type = AnchorPoint::EXPLICIT;
    point.x = 3.7f;
    point.y = -1.2f;
    point.resolve(100, 100);
    EXPECT_EQ(point.x, 3.7f);
    EXPECT_EQ(point.y, -1.2f);
    // -1 marks a name typeOfName does not match.
    EXPECT_EQ(AnchorPoint::typeOfName("Center"), -1);
}
