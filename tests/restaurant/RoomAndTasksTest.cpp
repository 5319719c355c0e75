// Rooms among the level's areas, and the restaurant's tasks: walking out through an exit, the
// entertainer's place at a table and the request to send everybody out.
#include "RestaurantFixture.h"

#include "engine/app/Random.h"
#include "game/objects/Area.h"
#include "game/restaurant/RestaurantTasks.h"
#include "game/restaurant/Room.h"
#include "game/tasks/TaskSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace NX2;

namespace {

// Fixture for these tests: it also registers Room and the three restaurant tasks, and sets a
// Random built from 7 for each test, which TearDown clears again before the base teardown.
class RoomAndTasksTest : public test::RestaurantTest {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Room", std::make_shared<Room::RoomFactory>());
        factory->registerSharedFactory("ExitTask", std::make_shared<ExitTask::ExitTaskFactory>());
        factory->registerSharedFactory("EntertainTask", std::make_shared<EntertainTask::EntertainTaskFactory>());
        factory->registerSharedFactory("ExitAllCharactersTask",
                                       std::make_shared<ExitAllCharactersTask::ExitAllCharactersTaskFactory>());
        setRandom(std::make_shared<Random>(7));
    }

    void TearDown() override
    {
        setRandom(nullptr);
        RestaurantTest::TearDown();
    }

    // Builds a shared task from a Lua description; the result is null when the created object is
    // not a T.
    template <typename T>
    std::shared_ptr<T> task(const std::string& description)
    {
        return std::dynamic_pointer_cast<T>(app->getObjectFactory()->createShared(run(("return " + description).c_str())));
    }

    // A floor whose first area has three exits.
    void makeFloorWithExits()
    {
        // Only the first area, a Room named hall, has exits: three points that the tests address
        // by index 0 to 2, so index 1 is {30, 40}.
        makeFloor(", areas = {{class = 'Room', name = 'hall', exitList = {{10, 20}, {30, 40}, {50, 60}}}, "
                  "{class = 'Area', name = 'yard'}}");
    }
};

TEST_F(RoomAndTasksTest, RoomsAreAreasWithAClassOfTheirOwn)
{
    makeFloorWithExits();
    // Areas keep the order of the description: index 0 is the Room, index 1 the plain Area.
    ASSERT_EQ(level->getAreas().size(), 2);
    EXPECT_TRUE(dynamic_cast<Room*>(level->getAreas()[0].get()));
    EXPECT_FALSE(dynamic_cast<Room*>(level->getAreas()[1].get()));
    // A method is added to each class; the Room reaches 'where' through Area, while the Area lacks
    // 'kind'.
    run("local room, area = getClass('Room'), getClass('Area') "
        "function room:kind() return 'room' end function area:where() return 'area' end");
    EXPECT_EQ(run("return level:getRoom(0):kind()").toString(), "room");
    EXPECT_TRUE(check("return level:getRoom(1).kind == nil and level:getRoom(1):where() == 'area'"));
    EXPECT_EQ(run("return level:getRoom(0):where()").toString(), "area");
}

TEST_F(RoomAndTasksTest, AnExitTaskWalksToItsExitAndTheCharacterGoes)
{
    makeFloor();
    SmartPtr<CorCharacter> guest = place<CorCharacter>("guest", std::string("{") + GUEST + ", name = 'guest', x = 100, y = 300}");
    // With a point given, the index 2 is not kept: it reads back as -1, and the walk goes to {100,
    // 400}.
    auto exit = task<ExitTask>("{class = 'ExitTask', exit = {x = 100, y = 400}, exitIdx = 2}");
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->exitIdx, -1);
    run("log = {} function guest:onActorWorkStart() log[#log + 1] = self.name end");
    guest->addTask(exit);
    Point_t<float> last;
    // Marked obsolete, it leaves the tree at the end of the frame.
    for (int i = 0; i < 200 && guest->getParent(); ++i) {
        // The position is taken before each frame, so after the loop it holds the last place the
        // guest stood while still in the tree, which must be the exit point.
        last = guest->getPosition();
        play(16);
    }
    EXPECT_EQ(guest->getParent(), nullptr);
    EXPECT_FLOAT_EQ(last.x, 100.0f);
    EXPECT_FLOAT_EQ(last.y, 400.0f);
    EXPECT_FALSE(guest->getCurrentTask());
}

TEST_F(RoomAndTasksTest, AnExitTaskPicksAnExitOfTheFirstArea)
{
    makeFloorWithExits();
    // An index within the three exits picks that exit directly, with no draw.
    auto second = task<ExitTask>("{class = 'ExitTask', exitIdx = 1}");
    EXPECT_EQ(second->getWorkTarget().getPosition(), (Point_t<float>{30.0f, 40.0f}));
    // Out of range: drawn once, then kept.
    auto drawn = task<ExitTask>("{class = 'ExitTask', exitIdx = 7}");
    // Asking for the target makes the draw; the drawn index is stored in exitIdx, so it lies in 0
    // to 2 afterwards.
    const Point_t<float> first = drawn->getWorkTarget().getPosition();
    ASSERT_GE(drawn->exitIdx, 0);
    ASSERT_LE(drawn->exitIdx, 2);
    // Later calls reuse the stored index, so the same point comes back each time.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(drawn->getWorkTarget().getPosition(), first);
    // Numbers no exit has: drawn too (NaN leaves the index unset, which draws as well).
    for (const char* index : {"1e300", "-1e300", "0/0"}) {
        auto far = task<ExitTask>(std::string("{class = 'ExitTask', exitIdx = ") + index + "}");
        // The draw happens only here, when the target is asked for; exitIdx is checked after it.
        far->getWorkTarget();
        EXPECT_GE(far->exitIdx, 0) << index;
        EXPECT_LE(far->exitIdx, 2) << index;
    }
    // A given point wins over the index.
    auto point = task<ExitTask>("{class = 'ExitTask', exit = {5, 6}, exitIdx = 1}");
    // The explicit point gives a Point target at {5, 6} even though index 1 names an exit.
    EXPECT_EQ(point->getWorkTarget().getKind(), Target::Kind::Point);
    EXPECT_EQ(point->getWorkTarget().getPosition(), (Point_t<float>{5.0f, 6.0f}));
}

TEST_F(RoomAndTasksTest, WithoutExitsTheCharacterLeavesWhereItStands)
{
    makeFloor(", areas = {{class = 'Area', name = 'yard'}}");
    auto nowhere = task<ExitTask>("{class = 'ExitTask'}");
    // With no exits at all the target is None rather than a point.
    EXPECT_EQ(nowhere->getWorkTarget().getKind(), Target::Kind::None);
    SmartPtr<CorCharacter> guest = place<CorCharacter>("guest", std::string("{") + GUEST + ", name = 'guest', x = 70, y = 80}");
    guest->addTask(nowhere);
    // One frame is enough: the guest leaves the tree from where it stands, at {70, 80}, without
    // walking.
    play(16);
    EXPECT_EQ(guest->getParent(), nullptr);
    EXPECT_EQ(guest->getPosition(), (Point_t<float>{70.0f, 80.0f}));
}

TEST_F(RoomAndTasksTest, TheEntertainerStandsAtTheTablesEntertainPosition)
{
    makeFloor();
    SmartPtr<Table> table = place<Table>("tbl", "{class = 'Table', name = 't', x = 300, y = 200}");
    // The table's script table holds the point the entertainer stands at.
    run("tbl.entertainPosition = {x = 320, y = 210}");
    auto entertain = task<EntertainTask>("{class = 'EntertainTask', target = tbl}");
    EXPECT_EQ(entertain->getWorkTarget().getKind(), Target::Kind::Point);
    EXPECT_EQ(entertain->getWorkTarget().getPosition(), (Point_t<float>{320.0f, 210.0f}));
    SmartPtr<Object> stand = place<Object>("stand", "{class = 'Object', name = 'stand'}");
    // An object with no such point gives no target.
    EXPECT_EQ(task<EntertainTask>("{class = 'EntertainTask', target = stand}")->getWorkTarget().getKind(),
              Target::Kind::None);
}

TEST_F(RoomAndTasksTest, TheRequestToSendEverybodyOutIsDroppedAsItStarts)
{
    makeFloor();
    SmartPtr<CorCharacter> guest = place<CorCharacter>("guest", std::string("{") + GUEST + ", name = 'guest'}");
    auto request = task<ExitAllCharactersTask>("{class = 'ExitAllCharactersTask'}");
    guest->addTask(request);
    // Adding the task alone sets nothing; the flag is set once the guest's tick starts it, and the
    // task is then gone and the guest idle.
    EXPECT_FALSE(level->exitAllCharactersRequested);
    play(16);
    EXPECT_TRUE(level->exitAllCharactersRequested);
    EXPECT_FALSE(guest->getCurrentTask());
    EXPECT_TRUE(guest->isIdle());

    // Cleared again so that the next check shows skip alone sets it.
    level->exitAllCharactersRequested = false;
    auto skipped = task<ExitAllCharactersTask>("{class = 'ExitAllCharactersTask'}");
    // Skipping reports true and still raises the level's request, with no character involved.
    EXPECT_TRUE(skipped->skip());
    EXPECT_TRUE(level->exitAllCharactersRequested);
}

} // namespace
