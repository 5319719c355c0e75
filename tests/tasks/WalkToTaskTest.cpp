// Walks: planning around walls or straight, the step by the walk speed and the cell marks, the
// facing, following a moving target, arrival on the rounded target, the walker's flags, the hero's
// walked distance, queue spots; and the turning task.
#include "tasks/TaskFixture.h"

#include "engine/app/Random.h"
#include "game/objects/Character.h"
#include "game/objects/Grid.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Customer.h"
#include "game/tasks/DirectionTask.h"
#include "game/tasks/QueueTask.h"
#include "game/tasks/WalkToTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// A character that counts what the walk tells it.
class Walker : public Character {
public:
    // Counts the finish, then passes it on so the Character's own handling still runs (the tests
    // expect the state back to "idle").
    void onWalkFinished(const Target& target) override
    {
        ++finishedWalks;
        Character::onWalkFinished(target);
    }
    // Keeps every index the queue gives, in order, so moves up the line can be checked.
    void onQueueIndex(int32_t index) override { queueIndexes.push_back(index); }
    void onQueueWaitStart() override { ++waitStarts; }

    int finishedWalks = 0;
    int waitStarts = 0;
    std::vector<int32_t> queueIndexes;
};

// A walker whose script class only bears the customers' name: it is no customer.
class NamedCustomer : public Walker {
public:
    // Only the script class name is set; in the flags test it gets no customer flag, so that flag
    // follows the C++ type.
    NamedCustomer() { setLuaClass("Customer"); }
};

// A level that adds up the hero's walked distance.
class DistanceLevel : public Level {
public:
    // Each call is one report; the hero test checks both the count of reports and the total
    // distance.
    void addWalkDistance(float distance) override
    {
        walked += distance;
        ++reports;
    }
    float walked = 0.0f;
    int reports = 0;
};

class WalkToTaskTest : public test::TaskTest {
protected:
    void SetUp() override
    {
        TaskTest::SetUp();
        // A fixed seed of 77 makes grid planning reproducible; the random-number test builds a
        // second generator with the same seed to compare.
        setRandom(std::make_shared<Random>(77));
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("DirectionTask", std::make_shared<DirectionTask::DirectionTaskFactory>());
        factory->registerSharedFactory("Queue", std::make_shared<Queue::QueueFactory>());
        Customer::registerClass(state);
        // A level of its own that counts the hero's distance, current in place of the fixture's.
        level.reset();
        SmartPtr<DistanceLevel> made(new DistanceLevel());
        tree->addChild(made.get());
        made->createLayers(Layer::COUNT);
        made->setGameLayer(made->getLayers()[Layer::GAME]);
        made->setGridLayer(made->getLayers()[Layer::GRID]);
        distanceLevel = made.get();
        level = made;
        // The task system is owned by the level; only a raw pointer is kept.
        system = level->createTaskSystem().get();
        // The hero walks at the level's "heroWalkSpeed".
        state->getGlobals()["level"] = level->getLuaTable();
        // getDifficultyValue returns its argument unchanged, so tuned values pass through as
        // given; the empty task callbacks leave only what a test adds to its own log.
        run(R"(
            level.values = {heroWalkSpeed = 600}
            function level:getDifficultyValue(value) return value end
            log = {}
            function taskSystem:onTaskStart() end
            function taskSystem:onTaskFinish() end
            function taskSystem:onTaskCancel() end
        )");
    }

    void TearDown() override
    {
        // The raw pointer is cleared before the base teardown frees the level; the shared random
        // generator is reset afterwards.
        distanceLevel = nullptr;
        TaskTest::TearDown();
        setRandom(nullptr);
    }

    // A 10 x 10 grid of 50-unit cells; the cells of column `column` in rows 0 to `rows` - 1 get the mark.
    Grid* grid(uint32_t mark = 0, int column = -1, int rows = 10)
    {
        // With 50-unit cells, x 125 falls in column 2, x 375 in column 7 and column 5 covers x 250
        // to 300; the default column of -1 marks every cell.
        Grid* made = level->createGrid(run("return {class = 'Grid', gridWidth = 10, gridHeight = 10, "
                                           "cellWidth = 50, cellHeight = 50}"))
                         .get();
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 10; ++x)
                if (column < 0 || x == column)
                    made->nodeAt(x, y).blockingFlags |= mark;
        return made;
    }

    template <typename T = Walker>
    SmartPtr<T> walker(const char* name, float x, float y)
    {
        // Places a new character of type T at the given point, a Walker unless another type is
        // given.
        return character<T>(name, x, y);
    }

    std::shared_ptr<WalkToTask> walkTo(Character& who, const Target& target)
    {
        // The task is returned so the test can watch it; who queues it.
        auto walk = std::make_shared<WalkToTask>(target);
        who.addTask(walk);
        return walk;
    }

    // Frames until the walk is over (within a bound); the cells stood on along the way.
    std::vector<const GridNode*> walkOut(const Character& who, const WalkToTask& walk, int ms = 16)
    {
        std::vector<const GridNode*> cells;
        // The 3000-frame bound stops a walk that never ends; a cell is recorded after each frame,
        // and only when the level has a grid.
        for (int i = 0; i < 3000 && !walk.isDone(); ++i) {
            frame(ms);
            if (const Grid* g = level->getGrid())
                cells.push_back(g->getNodeAtPoint(who.getPosition()));
        }
        return cells;
    }

    // A queue of one line of two places at (300, 100) and (300, 200), its positions read.
    std::shared_ptr<Queue> queue(bool autoSort)
    {
        // One line of two places: index 0 at (300, 100) and index 1 at (300, 200).
        const std::string code = std::string("return {class = 'Queue', autoSort = ") + (autoSort ? "true" : "false") +
                                 ", positions = {{{300, 100}, {300, 200}}}}";
        auto made = std::dynamic_pointer_cast<Queue>(app->getObjectFactory()->createShared(run(code.c_str())));
        // The tests read getLines() right after this, so the positions must be read first.
        made->readPositions();
        return made;
    }

    // Points at the level that level owns; cleared in TearDown.
    DistanceLevel* distanceLevel = nullptr;
};

} // namespace

TEST_F(WalkToTaskTest, AWalkerOnTheRoundedTargetIsCancelledIdle)
{
    SmartPtr<Walker> cook = walker("cook", 100.0f, 200.0f);
    cook->setState("busy");
    // The target rounds to (100, 200), where the cook already stands, so the walk is cancelled at
    // its start: the state goes back to idle and no finish is reported.
    auto walk = walkTo(*cook, Target::point(100.4f, 199.6f));
    frame();
    EXPECT_TRUE(walk->isCancelled());
    EXPECT_EQ(cook->getState(), "idle");
    EXPECT_EQ(cook->finishedWalks, 0);
    EXPECT_EQ(cook->getPosition(), (Point_t<float>{100.0f, 200.0f}));
}

TEST_F(WalkToTaskTest, AroundAWallTheWalkEndsExactlyOnTheRoundedTarget)
{
    // A wall down column 5 with a gap in the last row.
    grid(1, 5, 9);
    SmartPtr<Walker> hero = walker("hero", 125.0f, 225.0f);
    level->setHero(hero.get());
    auto walk = walkTo(*hero, Target::point(375.4f, 225.3f));
    frame();
    // A route with more than two points is a detour around the wall, not a straight line.
    EXPECT_GT(walk->getPath().size(), 2);
    for (const GridNode* cell : walkOut(*hero, *walk))
        EXPECT_EQ(cell->blockingFlags & 1u, 0u) << cell->x << ", " << cell->y;
    // The target (375.4, 225.3) rounds to (375, 225), and the walk ends exactly there.
    EXPECT_EQ(hero->getPosition(), (Point_t<float>{375.0f, 225.0f}));
    EXPECT_EQ(hero->getState(), "idle");
    EXPECT_EQ(hero->finishedWalks, 1);
    EXPECT_FALSE(walk->isWalking());
}

TEST_F(WalkToTaskTest, ShortOrStraightWalksGoThroughWalls)
{
    grid(1, 5);
    struct Row {
        float fromX;
        float toX;
        const char* straight;
    };
    // Shorter than a cell side; marked straight by number or text.
    const Row rows[] = {{230.0f, 270.0f, "nil"}, {125.0f, 375.0f, "1"}, {125.0f, 375.0f, "'true'"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.straight);
        SmartPtr<Walker> cook = walker("cook", row.fromX, 225.0f);
        auto walk = std::make_shared<WalkToTask>(Target::point(row.toX, 225.0f));
        state->getGlobals()["walk"] = walk->getLuaTable();
        run((std::string("walk.straight = ") + row.straight).c_str());
        cook->addTask(walk);
        frame();
        // A straight walk's route is just its start and its end.
        EXPECT_EQ(walk->getPath().size(), 2);
        walkOut(*cook, *walk);
        EXPECT_EQ(cook->getPosition(), (Point_t<float>{row.toX, 225.0f}));
        cook->setObsolete(true);
    }
}

TEST_F(WalkToTaskTest, StepsFollowTheWalkSpeedAndTheCellBeforeTheMove)
{
    struct Row {
        uint32_t mark;
        float toX;
        float toY;
        float moved;
        int32_t facing;
    };
    // The walker faces left before it sets out; a mark that allows no turn keeps that.
    const Row rows[] = {
        {0, 475.0f, 25.0f, 60.0f, Character::RIGHT},  {0, 25.0f, 475.0f, 60.0f, Character::DOWN},
        {4, 475.0f, 25.0f, 30.0f, Character::RIGHT},  {4, 25.0f, 475.0f, 30.0f, Character::LEFT},
        {2, 25.0f, 475.0f, 30.0f, Character::DOWN},   {2, 475.0f, 25.0f, 30.0f, Character::LEFT},
        {6, 25.0f, 475.0f, 30.0f, Character::LEFT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mark) + " to " + std::to_string(row.toX) + ", " + std::to_string(row.toY));
        grid(row.mark);
        SmartPtr<Walker> cook = walker("cook", 25.0f, 25.0f);
        cook->setDirection(Character::LEFT);
        auto walk = walkTo(*cook, Target::point(row.toX, row.toY));
        frame(100);
        // The start places the walker on the route's first point and walks nothing.
        EXPECT_EQ(cook->getPosition(), (Point_t<float>{25.0f, 25.0f}));
        frame(100);
        const Point_t<float> at = cook->getPosition();
        // Each walk goes along one row or one column, so the sum of the two offsets is the
        // distance moved.
        EXPECT_FLOAT_EQ((at.x - 25.0f) + (at.y - 25.0f), row.moved);
        EXPECT_EQ(cook->getDirection(), row.facing);
        cook->setObsolete(true);
        // The extra frame and the grid's removal let each row start with a new grid.
        frame();
        level->removeGrid();
    }
}

TEST_F(WalkToTaskTest, AChangeToTheSpeedTablesShowsInTheNextStep)
{
    // Changes to the classes' tuning tables between frames, by a script and by the engine, each
    // taking effect in the very next step (100 ms frames).
    SmartPtr<Walker> cook = walker("cook", 25.0f, 25.0f);
    walkTo(*cook, Target::point(475.0f, 25.0f));
    frame(100);
    float x = cook->getPosition().x;
    const auto step = [&]() {
        frame(100);
        const float moved = cook->getPosition().x - x;
        x = cook->getPosition().x;
        return moved;
    };
    EXPECT_FLOAT_EQ(step(), 60.0f);
    EXPECT_FLOAT_EQ(step(), 60.0f);
    // From 60 per 100 ms the walk speed works out as 600 per second. Halving it gives 300, or 30 a
    // step; the adder on the base class SpriteExt brings it to 400, or 40; without the multiplier
    // it is 700, or 70; an adder of -400 gives 200, or 20.
    run("getClass('Character').valueMultipliers = {walkSpeed = 0.5}");
    EXPECT_FLOAT_EQ(step(), 30.0f);
    run("getClass('SpriteExt').valueAdders = {walkSpeed = 100}");
    EXPECT_FLOAT_EQ(step(), 40.0f);
    // The same change made from C++: the multiplier table is set to nil by a raw set.
    state->getClass("Character").rawSet("valueMultipliers", LuaVar());
    EXPECT_FLOAT_EQ(step(), 70.0f);
    run("getClass('SpriteExt').valueAdders.walkSpeed = -400");
    EXPECT_FLOAT_EQ(step(), 20.0f);
    run("getClass('SpriteExt').valueAdders = nil");
    EXPECT_FLOAT_EQ(step(), 60.0f);
}

TEST_F(WalkToTaskTest, AMovingTargetIsWalkedToAlongANewRouteEachFrame)
{
    SmartPtr<Walker> cook = walker("cook", 0.0f, 0.0f);
    SmartPtr<SpriteExt> plate(new SpriteExt());
    plate->setLocation(600.0f, 0.0f);
    level->getGameLayer()->addChild(plate.get());
    auto walk = walkTo(*cook, Target::sprite(plate.get()));
    frame(100);
    for (int i = 1; i <= 3; ++i) {
        const Point_t<float> before = cook->getPosition();
        // The plate moves down 10.4 units more each frame; the route ends at the rounded point
        // (10, 21 and then 31).
        plate->setLocation(600.0f, 10.4f * static_cast<float>(i));
        frame(100);
        // Each frame the route starts again where the walker stood, and it has walked 60 along
        // that route alone.
        EXPECT_EQ(walk->getPath()[0], before);
        EXPECT_EQ(walk->getPath().back(), (Point_t<float>{600.0f, std::nearbyint(10.4f * static_cast<float>(i))}));
        EXPECT_FLOAT_EQ(walk->getTravelled(), 60.0f);
    }
}

TEST_F(WalkToTaskTest, TheHeroTellsTheLevelItsDistanceForShortFramesOnly)
{
    SmartPtr<Walker> hero = walker("hero", 0.0f, 0.0f);
    SmartPtr<Walker> cook = walker("cook", 0.0f, 100.0f);
    level->setHero(hero.get());
    walkTo(*hero, Target::point(2000.0f, 0.0f));
    walkTo(*cook, Target::point(2000.0f, 100.0f));
    // Three 100 ms frames give three reports but only 120 units: the first frame starts the walk
    // and moves nothing, then 60 + 60; the cook's walk is not counted.
    frames(3, 100);
    EXPECT_EQ(distanceLevel->reports, 3);
    EXPECT_FLOAT_EQ(distanceLevel->walked, 120.0f);
    // With 250 ms frames, no further reports are made.
    frames(2, 250);
    EXPECT_EQ(distanceLevel->reports, 3);
}

TEST_F(WalkToTaskTest, WalkerFlagsMarkTheHeroTheChildAndCustomersOutsideStories)
{
    SmartPtr<Walker> hero = walker("hero", 0.0f, 0.0f);
    SmartPtr<Walker> mirel = walker("mirel", 0.0f, 10.0f);
    SmartPtr<Customer> guest = walker<Customer>("guest", 0.0f, 20.0f);
    SmartPtr<Walker> cook = walker("cook", 0.0f, 30.0f);
    SmartPtr<NamedCustomer> impostor = walker<NamedCustomer>("impostor", 0.0f, 40.0f);
    level->setHero(hero.get());
    struct Row {
        Character* who;
        uint32_t inPlay;
    };
    // Hero 8, mirel 32 and the Customer 16; the plain walker and the impostor get 0. During a
    // story every walker gets 0, and FLAG_OCCUPIED_BLOCKS is always set.
    const Row rows[] = {{hero.get(), 8}, {mirel.get(), 32}, {guest.get(), 16}, {cook.get(), 0}, {impostor.get(), 0}};
    for (bool story : {false, true}) {
        if (story)
            level->startStory(false, false);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.who->getName().str());
            auto walk = walkTo(*row.who, Target::point(900.0f, 900.0f));
            frame();
            EXPECT_EQ(walk->getFlags(), (story ? 0u : row.inPlay) | WalkToTask::FLAG_OCCUPIED_BLOCKS);
            // Cancelling the walk clears it before the next row and before the story pass.
            system->cancelAllTasksFor(row.who, true);
        }
    }

    // A task with no actor: setting ignoreBlocking from the script clears the occupied-blocks
    // flag, and the value reads back either way.
    auto walk = std::make_shared<WalkToTask>();
    state->getGlobals()["walk"] = walk->getLuaTable();
    run("walk.ignoreBlocking = true");
    EXPECT_EQ(walk->getFlags() & WalkToTask::FLAG_OCCUPIED_BLOCKS, 0u);
    EXPECT_TRUE(check("return walk.ignoreBlocking == true"));
    run("walk.ignoreBlocking = false");
    EXPECT_TRUE(check("return walk.ignoreBlocking == false"));
}

TEST_F(WalkToTaskTest, EachPlanningOverTheGridDrawsOneRandomNumber)
{
    grid(1, 5, 9);
    SmartPtr<Walker> cook = walker("cook", 125.0f, 225.0f);
    Random expected(77);
    // The planning over the grid must draw exactly one number, so both generators end in the same
    // state.
    expected.nextInt(0, 9999);
    auto walk = walkTo(*cook, Target::point(375.0f, 225.0f));
    frame();
    EXPECT_EQ(getOrMakeRandom()->state(), expected.state());
    // A short walk plans nothing over the grid.
    system->cancelTaskOf(walk.get(), cook.get());
    // A 20-unit walk is shorter than a cell side, so no grid planning is done and the generator's
    // state stays the same.
    walkTo(*cook, Target::point(cook->getPosition().x + 20.0f, cook->getPosition().y));
    frame();
    EXPECT_EQ(getOrMakeRandom()->state(), expected.state());
}

TEST_F(WalkToTaskTest, AWalkWhoseTargetGoesEndsWhereItStands)
{
    SmartPtr<Walker> cook = walker("cook", 0.0f, 0.0f);
    SmartPtr<SpriteExt> plate(new SpriteExt());
    plate->setLocation(600.0f, 0.0f);
    level->getGameLayer()->addChild(plate.get());
    auto walk = walkTo(*cook, Target::sprite(plate.get()));
    // The first frame starts the walk and moves nothing; the second moves the cook to 60.
    frames(2, 100);
    // The plate leaves the tree at the end of the next frame, so the walker walks that one too.
    plate->setObsolete(true);
    plate.reset();
    // The third frame moves the cook to 120; in the fourth the target has gone, so the walk ends
    // where the cook stands, with a single finish.
    frames(2, 100);
    EXPECT_TRUE(walk->isDone());
    EXPECT_EQ(cook->finishedWalks, 1);
    EXPECT_EQ(cook->getPosition(), (Point_t<float>{120.0f, 0.0f}));
}

TEST_F(WalkToTaskTest, TheEndOfAWalkPlaysAndTurnsAsAsked)
{
    SmartPtr<Walker> cook = walker("cook", 0.0f, 0.0f);
    auto walk = std::make_shared<WalkToTask>();
    state->getGlobals()["walk"] = walk->getLuaTable();
    // The walk is set up entirely from the script: a target, a facing at the end and a default
    // animation played at the end.
    run("walk.target = {x = 0, y = 300} walk.directionOnFinish = 'left' walk.playDefaultOnFinish = true");
    EXPECT_TRUE(check("return walk.directionOnFinish == 'left' and walk.playDefaultOnFinish == true"));
    cook->addTask(walk);
    walkOut(*cook, *walk);
    EXPECT_EQ(cook->getPosition(), (Point_t<float>{0.0f, 300.0f}));
    EXPECT_EQ(cook->getDirection(), Character::LEFT);
    // A direction name it does not know reads back as nil.
    run("walk.directionOnFinish = 'sideways'");
    EXPECT_TRUE(check("return walk.directionOnFinish == nil"));

    // Cancelled on the way: idle.
    auto away = walkTo(*cook, Target::point(0.0f, 0.0f));
    frames(2);
    EXPECT_EQ(cook->getState(), "walking");
    // A cancelled walk puts the walker back in the idle state but does not count as a finished
    // walk.
    system->cancelTaskOf(away.get(), cook.get());
    EXPECT_EQ(cook->getState(), "idle");
    EXPECT_EQ(cook->finishedWalks, 1);
}

TEST_F(WalkToTaskTest, TurningTasksTurnAndAreCancelled)
{
    struct Row {
        const char* direction;
        int32_t facing;
    };
    // Without a direction a script-made turn faces down; another name turns nothing.
    const Row rows[] = {{"'left'", Character::LEFT}, {"nil", Character::DOWN}, {"'sideways'", Character::UP}};
    SmartPtr<Walker> cook = walker("cook", 0.0f, 0.0f);
    run("function cook:onTaskCancel(task) table.insert(log, 'cancel') end");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.direction);
        cook->setDirection(Character::UP);
        run((std::string("log = {} turn = taskSystem:addTask{class = 'DirectionTask', actor = cook, direction = ") +
             row.direction + "}")
                .c_str());
        frame();
        EXPECT_EQ(cook->getDirection(), row.facing);
        // Each turn is cancelled once it has turned, so nothing is left running or queued.
        EXPECT_EQ(logLines(), std::vector<std::string>{"cancel"});
        EXPECT_TRUE(system->getRunning().empty() && system->getQueue().empty());
    }
    // After the unknown name, turn.direction reads back nil.
    EXPECT_TRUE(check("return turn.direction == nil"));

    // An actor that is no character turns nothing; its turn is cancelled all the same.
    SmartPtr<test::TestActor> crate = actor("crate");
    auto turn = std::make_shared<DirectionTask>(Character::LEFT);
    // The crate is a TestActor, not a Character, so it cannot be turned.
    crate->addTask(turn);
    frame();
    EXPECT_TRUE(turn->isCancelled());
}

TEST_F(WalkToTaskTest, InASortingQueueTheWalkerWaitsBehindTheHeadUntilItMovesUp)
{
    const std::shared_ptr<Queue> q = queue(true);
    SmartPtr<Walker> first = walker("first", 300.0f, 100.0f);
    first->takeQueueSpot(q->getLines()[0][0]);
    // The head arrives at spot 0 before the second walker sets out.
    first->onArrived();
    SmartPtr<Walker> second = walker("second", 0.0f, 200.0f);
    second->takeQueueSpot(q->getLines()[0][1]);
    second->setDirection(Character::LEFT);
    auto walk = walkTo(*second, Target::queueSpot(second->getQueueSpot()));
    // At most 100 frames of 100 ms, until the walk starts waiting at (300, 200) behind the head.
    for (int i = 0; i < 100 && !walk->isWaiting(); ++i)
        frame(100);
    ASSERT_TRUE(walk->isWaiting());
    frames(3, 100);
    EXPECT_FALSE(walk->isDone());
    EXPECT_EQ(second->getPosition(), (Point_t<float>{300.0f, 200.0f}));
    EXPECT_EQ(second->getDirection(), Character::DOWN);
    EXPECT_TRUE(second->hasArrivedAtQueueSpot());

    // The head leaves: the queue moves the waiting walker up, and its walk goes on to the new place.
    first->resetQueueSpot();
    walkOut(*second, *walk, 100);
    EXPECT_EQ(second->getPosition(), (Point_t<float>{300.0f, 100.0f}));
    // The queue gave index 1 first and then 0 once the head had left, and the walk goes on and
    // ends at the new place with a single finish.
    EXPECT_EQ(second->queueIndexes, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(second->finishedWalks, 1);

    // Without sorting the walker arrives behind the head and is done.
    const std::shared_ptr<Queue> plain = queue(false);
    SmartPtr<Walker> third = walker("third", 0.0f, 200.0f);
    // In a queue that does not sort, the walker stays at spot 1 even though spot 0 is free, and
    // the walk is done.
    third->takeQueueSpot(plain->getLines()[0][1]);
    auto behind = walkTo(*third, Target::queueSpot(third->getQueueSpot()));
    walkOut(*third, *behind, 100);
    EXPECT_EQ(third->getPosition(), (Point_t<float>{300.0f, 200.0f}));
    EXPECT_TRUE(third->hasArrivedAtQueueSpot());
}

TEST_F(WalkToTaskTest, AWalkToASpotEndsWhenTheSpotIsGivenUp)
{
    const std::shared_ptr<Queue> q = queue(true);
    SmartPtr<Walker> guest = walker("guest", 0.0f, 100.0f);
    guest->takeQueueSpot(q->getLines()[0][0]);
    auto walk = walkTo(*guest, Target::queueSpot(guest->getQueueSpot()));
    // After two frames the guest is at 60 (the first frame moves nothing).
    frames(2, 100);
    ASSERT_FALSE(walk->isDone());
    guest->resetQueueSpot();
    // Giving up the spot ends the walk in the next frame where it stands, still at 60, and it
    // counts as a finished walk.
    frame(100);
    EXPECT_TRUE(walk->isDone());
    EXPECT_FLOAT_EQ(guest->getPosition().x, 60.0f);
    EXPECT_EQ(guest->finishedWalks, 1);
}

TEST_F(WalkToTaskTest, QueueWorkWaitsAtTheSpotForThePositionsObject)
{
    app->getObjectFactory()->registerSharedFactory("QueueTask", std::make_shared<QueueTask::QueueTaskFactory>());
    app->getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
    SmartPtr<Object> desk(new Object());
    desk->setName("desk");
    desk->setWorkPos({300.0f, 100.0f});
    level->getGameLayer()->addChild(desk.get());
    state->getGlobals()["desk"] = desk->getLuaTable();
    // The first place of the line names the object 'desk' instead of a point, so the work happens
    // at the desk's work position, (300, 100).
    auto q = std::dynamic_pointer_cast<Queue>(app->getObjectFactory()->createShared(
        run("return {class = 'Queue', positions = {{'desk', {300, 200}}}}")));
    q->readPositions();
    run("function desk:onWorkStart(task) table.insert(log, 'desk start') return true end");

    // At the desk's place: walked there first, then working at the desk.
    SmartPtr<Walker> guest = walker("guest", 0.0f, 100.0f);
    guest->takeQueueSpot(q->getLines()[0][0]);
    // waitStarts is read first, so the check below counts only the wait this task starts.
    const int waitStartsBefore = guest->waitStarts;
    auto wait = std::make_shared<QueueTask>();
    wait->setDuration(-1);
    guest->addTask(wait);
    EXPECT_EQ(wait->getWorkTarget().getKind(), Target::Kind::QueueSpot);
    frame(100);
    ASSERT_FALSE(system->getRunning().empty());
    // The first running task is the walk the QueueTask put ahead of its work.
    EXPECT_NE(dynamic_cast<WalkToTask*>(system->getRunning()[0].get()), nullptr);
    walkOut(*guest, *std::dynamic_pointer_cast<WalkToTask>(system->getRunning()[0]), 100);
    // One more frame after the walk starts the work at the desk: a wait start and the desk's "desk
    // start" log line.
    frame(100);
    EXPECT_EQ(guest->getPosition(), (Point_t<float>{300.0f, 100.0f}));
    EXPECT_EQ(wait->getWorkObject(), desk.get());
    EXPECT_EQ(guest->waitStarts, waitStartsBefore + 1);
    EXPECT_EQ(logLines(), std::vector<std::string>{"desk start"});

    // At a point: nothing to work at, so the start is refused; without a spot nothing is walked to.
    SmartPtr<Walker> other = walker("other", 300.0f, 200.0f);
    other->takeQueueSpot(q->getLines()[0][1]);
    auto atPoint = std::make_shared<QueueTask>();
    other->addTask(atPoint);
    frame(100);
    // Spot 1 is a bare point with nothing to work at, so the start is refused and the task is
    // cancelled.
    EXPECT_TRUE(atPoint->isCancelled());
    other->resetQueueSpot();
    // A QueueTask whose actor holds no spot has no valid work target.
    EXPECT_FALSE(std::make_shared<QueueTask>()->getWorkTarget().isValid());
}
