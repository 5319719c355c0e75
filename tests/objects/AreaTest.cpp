// Entrance and exit lists of an area from its description, and the script's view of them.
#include "level/LevelFixture.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

using AreaTest = NX2::test::LevelTest;

Area* areaNamed(LuaState* state, const char* global)
{
    // Reads the script global, takes the C++ object linked to it, and gives null if that object is
    // no Area.
    return dynamic_cast<Area*>(LuaObject::fromLink(state->getGlobals()[global].toLuaVar().getCppPointer()));
}

} // namespace

TEST_F(AreaTest, PointListsReadKeysOrPositionsAndSetupAppends)
{
    // Shows three entry forms: x and y keys, a positional pair, and a missing x read as 0. An exit
    // list that is not a table gives no exits.
    run(R"(a = gameTree:newChild{class = "Area", entranceList = {{x = 10, y = 20}, {30, 40}, {y = 5}},
                                exitList = "not a list"})");
    Area* area = areaNamed(state, "a");
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->getEntrances().size(), 3);
    EXPECT_EQ(area->getEntrances()[0], (Point_t<float>{10, 20}));
    EXPECT_EQ(area->getEntrances()[1], (Point_t<float>{30, 40}));
    EXPECT_EQ(area->getEntrances()[2], (Point_t<float>{0, 5}));
    EXPECT_TRUE(area->getExits().empty());
    Point_t<float> exit{9, 9};
    // With no exits the point is overwritten with 0, 0.
    area->getExit(exit);
    EXPECT_EQ(exit, (Point_t<float>{0, 0}));

    EXPECT_TRUE(check("return a.entrance.x == 10 and a.entrance.y == 20 and #a.entrances == 3"
                      " and a.entrances[2].x == 30 and a.exit.x == 0 and a.exit.y == 0 and #a.exits == 0"));

    area->setup(run("return {entranceList = {{1, 2}}, exitList = {{x = 7, y = 8}}}"));
    // Setup appends, so there are 3 + 1 = 4 entrances and 1 + 1 = 2 exits, and getExit gives the
    // first exit.
    area->setup(run("return {exitList = {{x = 9}}}"));
    EXPECT_EQ(area->getEntrances().size(), 4);
    ASSERT_EQ(area->getExits().size(), 2);
    area->getExit(exit);
    EXPECT_EQ(exit, (Point_t<float>{7, 8}));
    EXPECT_EQ(area->getExits()[1], (Point_t<float>{9, 0}));
    EXPECT_TRUE(check("return a.exit.x == 7 and #a.exits == 2"));
}
