// Waiting queues: the finders through their script names, closing lines up and balancing them,
// spots that outlive their characters or positions, queue targets, stations and desks, and the
// level's searches for them.
#include "tasks/TaskFixture.h"

#include "engine/app/Random.h"
#include "engine/scene/GameTree.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Object.h"
#include "game/objects/Queue.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Station.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace NX2;

namespace {

using Place = std::pair<int32_t, int32_t>;
const Place NOWHERE{-1, -1};

class QueueTest : public test::TaskTest {
protected:
    void SetUp() override
    {
        TaskTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("Queue", std::make_shared<Queue::QueueFactory>());
        factory->registerSharedFactory("QueueSpot", std::make_shared<QueueSpot::QueueSpotFactory>());
        factory->registerSharedFactory("QueuePositiont", std::make_shared<QueuePosition::QueuePositionFactory>());
        factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        factory->registerFactory("Character", std::make_shared<Character::CharacterFactory>());
        factory->registerFactory("Station", std::make_shared<Station::StationFactory>());
        factory->registerFactory("Desk", std::make_shared<Desk::DeskFactory>());
        run("log = {}");
    }

    void TearDown() override
    {
        people.clear();
        TaskTest::TearDown();
    }

    // "positions" for lines of the given lengths; position i of line l stands at (10 i, 10 l).
    static std::string lines(const std::vector<int>& lengths)
    {
        std::string text = "positions = {";
        for (size_t l = 0; l < lengths.size(); ++l) {
            text += "{";
            for (int i = 0; i < lengths[l]; ++i)
                text += "{" + std::to_string(10 * i) + ", " + std::to_string(10 * l) + "},";
            text += "},";
        }
        return text + "}";
    }

    // A queue made by class name with its positions read, also the script global "q".
    std::shared_ptr<Queue> queue(const std::string& fields)
    {
        auto made = std::dynamic_pointer_cast<Queue>(
            app->getObjectFactory()->createShared(run(("return {class = 'Queue', " + fields + "}").c_str())));
        EXPECT_NE(made, nullptr);
        made->readPositions();
        state->getGlobals()["q"] = made->getLuaTable();
        return made;
    }

    // A character in the game layer, a script global of its name.
    Character* character(const char* name)
    {
        SmartPtr<Character> made(new Character());
        made->setName(name);
        level->getGameLayer()->addChild(made.get());
        state->getGlobals()[name] = made->getLuaTable();
        people.push_back(made);
        return made.get();
    }

    // A character holding a spot at the place, arrived there or still on its way.
    Character* waiting(const std::shared_ptr<Queue>& q, Place place, bool arrived, const char* name = "c")
    {
        Character* c = character(name);
        c->takeQueueSpot(q->getLines()[place.first][place.second]);
        if (arrived)
            c->onArrived();
        return c;
    }

    // Takes the character out of the tree and drops the fixture's hold: it is destroyed.
    void destroy(Character* c)
    {
        c->setObsolete(true);
        GameTree::purgeObsolete(level->getGameLayer());
        std::erase_if(people, [c](const SmartPtr<Character>& p) { return p.get() == c; });
    }

    static Place placeOf(const Queue& q, const Character* c)
    {
        const std::shared_ptr<QueuePosition> position = c->getQueueSpot() ? c->getQueueSpot()->getPosition() : nullptr;
        return {q.lineIndexOf(position.get()), q.indexOf(position.get())};
    }

    // Each position names at most one spot, that spot names the position back, and no two spots
    // name one position.
    static void expectLinked(const Queue& q, const std::vector<Character*>& holders)
    {
        for (const Queue::Line& line : q.getLines()) {
            for (const std::shared_ptr<QueuePosition>& position : line) {
                if (const std::shared_ptr<QueueSpot> spot = position->getSpot()) {
                    EXPECT_EQ(spot->getPosition(), position);
                }
            }
        }
        for (size_t a = 0; a < holders.size(); ++a) {
            const std::shared_ptr<QueuePosition> position = holders[a]->getQueueSpot()->getPosition();
            ASSERT_NE(position, nullptr);
            EXPECT_EQ(position->getSpot(), holders[a]->getQueueSpot());
            for (size_t b = a + 1; b < holders.size(); ++b)
                EXPECT_NE(position, holders[b]->getQueueSpot()->getPosition());
        }
    }

    std::vector<SmartPtr<Character>> people;
};

// ---- finders ----------------------------------------------------------------------------------------

TEST_F(QueueTest, FindersAnswerThroughTheirScriptNames)
{
    struct Case {
        const char* name;
        bool autoSort;
        std::vector<int> lengths;
        std::vector<Place> occupied;
        Place best;
    };
    const Case cases[] = {
        // The first line has the fewest occupied places and is full; the second is not tried.
        {"fewest full", true, {3, 5}, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}, NOWHERE},
        // The search starts at the line's count: index 0 stays unused.
        {"from count", true, {4}, {{0, 1}, {0, 2}}, {0, 3}},
        {"from count, full", true, {3}, {{0, 1}, {0, 2}}, NOWHERE},
        // An empty line has the fewest (none) and no room.
        {"empty line", true, {2, 0}, {{0, 0}}, NOWHERE},
        {"least index", false, {2, 2}, {{0, 0}}, {1, 0}},
        {"earlier line on a tie", false, {3, 3}, {{0, 0}, {1, 0}, {1, 1}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        people.clear();
        const std::shared_ptr<Queue> q = queue(std::string("autoSort = ") + (c.autoSort ? "true" : "false") + ", " + lines(c.lengths));
        for (const Place& place : c.occupied)
            waiting(q, place, false);
        const std::shared_ptr<QueuePosition> best = q->findBestPosition();
        if (c.best == NOWHERE) {
            EXPECT_TRUE(check("return q:getBestQueuePosition() == nil"));
            EXPECT_EQ(best, nullptr);
        } else {
            EXPECT_EQ(best, q->getLines()[c.best.first][c.best.second]);
            EXPECT_TRUE(check(("return q:getBestQueuePosition() == q:getQueuePosition(" + std::to_string(c.best.first) +
                               ", " + std::to_string(c.best.second) + ")")
                                  .c_str()));
        }
    }
}

TEST_F(QueueTest, PlacesAreFreeOrNilAndTheRandomDrawPicksAmongTheFree)
{
    const std::shared_ptr<Queue> q = queue(lines({2, 3}));
    waiting(q, {0, 0}, false);
    waiting(q, {1, 1}, false);
    EXPECT_TRUE(check("return q:getQueuePosition(0, 0) == nil"));
    EXPECT_TRUE(check("return q:getQueuePosition(0, 1) ~= nil and q:getQueuePosition(0.9, 1.7) == q:getQueuePosition(0, 1)"));
    EXPECT_TRUE(check("return q:getQueuePosition(-1, 0) == nil and q:getQueuePosition(0, 2) == nil and "
                      "q:getQueuePosition(2, 0) == nil"));
    EXPECT_TRUE(check("return q.hasFreePosition and q.numLines == 2"));
    EXPECT_EQ(q->countFreePositions(), 3);
    EXPECT_EQ(q->countPositions(), 5);

    // Free positions in order: (0, 1), (1, 0), (1, 2); r in [0, 30000) picks r / 10000.
    const std::shared_ptr<QueuePosition> free[] = {q->getLines()[0][1], q->getLines()[1][0], q->getLines()[1][2]};
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Random draw(seed);
        const int32_t r = draw.nextInt(0, 30000);
        setRandom(std::make_shared<Random>(seed));
        EXPECT_EQ(q->findRandomPosition(), free[r / 10000]) << seed;
    }
    setRandom(std::make_shared<Random>(1));
    EXPECT_TRUE(check("return q:getRandomQueuePosition() ~= nil"));
    setRandom(nullptr);
}

TEST_F(QueueTest, SpotsAndTheFirstSpotFollowTheLines)
{
    const std::shared_ptr<Queue> empty = queue(lines({2}));
    EXPECT_TRUE(check("local s = q.spots return type(s) == 'table' and #s == 0 and q.firstSpot == nil"));
    EXPECT_TRUE(check("return q.spots ~= q.spots"));

    const std::shared_ptr<Queue> q = queue(lines({3, 2}));
    waiting(q, {0, 2}, false, "a");
    waiting(q, {1, 1}, false, "b");
    waiting(q, {1, 0}, false, "c");
    EXPECT_TRUE(check("local s = q.spots return #s == 3 and s[1].inQueueCharacter == a and "
                      "s[2].inQueueCharacter == c and s[3].inQueueCharacter == b"));
    EXPECT_TRUE(check("return q.firstSpot.inQueueCharacter == c"));
    run("q.autoSort = true");
    EXPECT_TRUE(q->isAutoSort());
    EXPECT_TRUE(check("return q.autoSort == nil"));
}

// ---- reading positions --------------------------------------------------------------------------------

TEST_F(QueueTest, PositionsAreReadOnceFromNamesAndPoints)
{
    SmartPtr<Object> stool = SmartPtr<Object>::dynamicCast(app->getObjectFactory()->create(
        run("return {class = 'Object', name = 'stool', x = 70, y = 80}")));
    level->getGameLayer()->addChild(stool.get());

    const std::shared_ptr<Queue> q = queue("positions = {{'stool', 'nobody', {x = 5}}, {}}");
    ASSERT_EQ(q->numLines(), 2);
    ASSERT_EQ(q->getLines()[0].size(), 2);
    EXPECT_EQ(q->getLines()[1].size(), 0);
    const Target& object = q->getLines()[0][0]->getTarget();
    EXPECT_EQ(object.getKind(), Target::Kind::Object);
    EXPECT_EQ(object.getSprite(), stool.get());
    const Target& point = q->getLines()[0][1]->getTarget();
    EXPECT_EQ(point.getKind(), Target::Kind::Point);
    EXPECT_EQ(point.getPosition().x, 5.0f);
    EXPECT_EQ(point.getPosition().y, 0.0f);
    EXPECT_EQ(q->getLines()[0][1]->getQueue(), q);

    run("q.positions = {{{1, 1}}, {{2, 2}}, {{3, 3}}}");
    q->readPositions();
    EXPECT_EQ(q->numLines(), 2);

    // Without entries nothing is built, and a later call tries again.
    const std::shared_ptr<Queue> later = queue("positions = {}");
    EXPECT_EQ(later->numLines(), 0);
    run("q.positions = {{{1, 1}}}");
    later->readPositions();
    EXPECT_EQ(later->numLines(), 1);
}

// ---- closing up and balancing ---------------------------------------------------------------------------

TEST_F(QueueTest, ALineClosesUpPastWalkersAndKeepsThemOnArrival)
{
    const std::shared_ptr<Queue> q = queue(lines({4}));
    Character* walker = waiting(q, {0, 1}, false, "walker");
    // Its arrival lets the queue close up: it moves ahead of the one still walking.
    Character* arrived = waiting(q, {0, 3}, true, "arrived");
    EXPECT_EQ(placeOf(*q, arrived), Place(0, 0));
    EXPECT_EQ(placeOf(*q, walker), Place(0, 1));
    walker->onArrived();
    EXPECT_EQ(placeOf(*q, walker), Place(0, 1));
    expectLinked(*q, {walker, arrived});
}

TEST_F(QueueTest, BalancingMovesTheFarthestForwardUntilNoneStandsBehind)
{
    // Built unsorted (front-filled, so nothing moves), then sorted at once.
    const std::shared_ptr<Queue> q = queue(lines({3, 3}));
    Character* a0 = waiting(q, {0, 0}, true);
    Character* a1 = waiting(q, {0, 1}, true);
    Character* a2 = waiting(q, {0, 2}, true);
    Character* b0 = waiting(q, {1, 0}, true);
    q->setAutoSort(true);
    q->updateSpots();
    EXPECT_EQ(placeOf(*q, a2), Place(1, 1));
    EXPECT_EQ(placeOf(*q, a0), Place(0, 0));
    EXPECT_EQ(placeOf(*q, a1), Place(0, 1));
    EXPECT_EQ(placeOf(*q, b0), Place(1, 0));
    expectLinked(*q, {a0, a1, a2, b0});

    // An arrived character behind one still walking swaps places with it.
    const std::shared_ptr<Queue> r = queue(lines({2, 2}));
    Character* walking = waiting(r, {0, 0}, false);
    Character* behind = waiting(r, {0, 1}, true);
    waiting(r, {1, 0}, true);
    waiting(r, {1, 1}, true);
    r->setAutoSort(true);
    r->updateSpots();
    EXPECT_EQ(placeOf(*r, behind), Place(0, 0));
    EXPECT_EQ(placeOf(*r, walking), Place(0, 1));
}

TEST_F(QueueTest, ADestroyedCharactersLineClosesUpAtOnce)
{
    const std::shared_ptr<Queue> q = queue(lines({3}));
    Character* first = waiting(q, {0, 0}, true, "first");
    Character* second = waiting(q, {0, 1}, true, "second");
    Character* third = waiting(q, {0, 2}, true, "third");
    destroy(first);
    EXPECT_EQ(placeOf(*q, second), Place(0, 0));
    EXPECT_EQ(placeOf(*q, third), Place(0, 1));
    EXPECT_TRUE(q->getLines()[0][2]->isFree());
}

// ---- spots and their characters ------------------------------------------------------------------------

TEST_F(QueueTest, RetakingASpotInOnesOwnQueueKeepsOneSpotPerPosition)
{
    // One still walking at index 1 and one arrived behind it: nothing moves until the walker takes
    // the free place in front. Freeing its old place first would pull the one behind into the
    // place being taken.
    for (bool autoSort : {true, false}) {
        SCOPED_TRACE(autoSort);
        const std::shared_ptr<Queue> q = queue(std::string("autoSort = ") + (autoSort ? "true" : "false") + ", " + lines({3}));
        Character* walker = waiting(q, {0, 1}, false, "walker");
        Character* arrived = waiting(q, {0, 2}, true, "arrived");
        ASSERT_EQ(placeOf(*q, arrived), Place(0, 2));
        walker->takeQueueSpot(q->getLines()[0][0]);
        expectLinked(*q, {walker, arrived});
        EXPECT_EQ(q->countFreePositions(), 1);
        EXPECT_FALSE(walker->hasArrivedAtQueueSpot());
    }
}

TEST_F(QueueTest, ArrivalUpdatesTheQueueOnceAfterEachTake)
{
    const std::shared_ptr<Queue> q = queue(lines({3}));
    Character* c = waiting(q, {0, 2}, false);
    c->onArrived();
    EXPECT_EQ(placeOf(*q, c), Place(0, 0));
    // Moved back by hand, where the line could close up: a second arrival leaves it as it is.
    c->getQueueSpot()->moveTo(q->getLines()[0][2]);
    c->onArrived();
    EXPECT_EQ(placeOf(*q, c), Place(0, 2));
    // After a new take the first arrival updates the queue again.
    c->takeQueueSpot(q->getLines()[0][1]);
    EXPECT_FALSE(c->hasArrivedAtQueueSpot());
    EXPECT_TRUE(q->getLines()[0][2]->isFree());
    c->onArrived();
    EXPECT_EQ(placeOf(*q, c), Place(0, 0));
    c->resetQueueSpot();
    EXPECT_FALSE(c->hasArrivedAtQueueSpot());
    EXPECT_EQ(q->countFreePositions(), 3);
}

TEST_F(QueueTest, SpotsOutliveTheirCharactersAndPositionsHarmlessly)
{
    auto q = queue(lines({2}));
    Character* original = waiting(q, {0, 0}, true, "original");
    const SmartPtr<Character> copy(new Character(*original));
    const std::shared_ptr<QueueSpot> spot = original->getQueueSpot();
    EXPECT_EQ(copy->getQueueSpot(), spot);
    state->getGlobals()["spot"] = spot->getLuaTable();
    EXPECT_TRUE(check("return spot.inQueueCharacter == original"));

    destroy(original);
    EXPECT_EQ(spot->getCharacter(), nullptr);
    EXPECT_TRUE(check("return spot.inQueueCharacter == nil"));
    // The copy still holds the place; a spot whose character has gone has not arrived.
    EXPECT_EQ(q->getLines()[0][0]->getSpot(), spot);
    EXPECT_FALSE(q->getLines()[0][0]->hasArrivedCharacter());

    // The queue goes first: the spot has no position, no target, and its end leaves nothing behind.
    const Target target = Target::queueSpot(spot);
    q.reset();
    EXPECT_EQ(spot->getPosition(), nullptr);
    EXPECT_EQ(spot->getTarget().getKind(), Target::Kind::None);
    EXPECT_FALSE(target.isValid());
    EXPECT_EQ(target.getPosition().x, 0.0f);
    EXPECT_TRUE(target.toLua(state).isNil());
    copy->resetQueueSpot();
}

// ---- targets -----------------------------------------------------------------------------------------

TEST_F(QueueTest, SpotTargetsFollowTheirSpotAndPositionsConvertToTheirTarget)
{
    const std::shared_ptr<Queue> q = queue(lines({3}));
    Character* c = waiting(q, {0, 2}, false);
    state->getGlobals()["spot"] = c->getQueueSpot()->getLuaTable();
    state->getGlobals()["position"] = q->getLines()[0][1]->getLuaTable();

    const Target spot = Target::fromScript(state->getGlobals()["spot"].toLuaVar());
    EXPECT_EQ(spot.getKind(), Target::Kind::QueueSpot);
    EXPECT_TRUE(spot.isValid());
    EXPECT_EQ(spot.getPosition().x, 20.0f);
    c->onArrived();
    EXPECT_EQ(spot.getPosition().x, 0.0f);

    // A position is never a target of its own: it gives a copy of its target.
    const Target position = Target::fromScript(state->getGlobals()["position"].toLuaVar());
    EXPECT_EQ(position.getKind(), Target::Kind::Point);
    EXPECT_EQ(position.getPosition().x, 10.0f);
    const LuaVar pushed = spot.toLua(state);
    ASSERT_TRUE(pushed.isTable());
    EXPECT_EQ(pushed["x"].toLuaVar().toFloat(), 0.0f);
}

// ---- stations and desks ----------------------------------------------------------------------------------

TEST_F(QueueTest, StationsTellTheCharacterOfEachStep)
{
    SmartPtr<Station> station = SmartPtr<Station>::dynamicCast(app->getObjectFactory()->create(
        run("return {class = 'Station', name = 'chair', x = 50, y = 60}")));
    ASSERT_NE(station, nullptr);
    level->getGameLayer()->addChild(station.get());
    state->getGlobals()["chair"] = station->getLuaTable();
    run("chair.insideAppearance = 'seated'");
    EXPECT_FALSE(station->isAcceptingTasks());
    EXPECT_EQ(station->getExitPos().x, 50.0f);
    EXPECT_EQ(station->getOccupant(0), nullptr);

    Character* c = character("guest");
    run("for _, hook in ipairs({'onComeToStation', 'onEnterStation', 'onLeaveStation'}) do "
        "  guest[hook] = function(self, s) table.insert(log, hook .. (s == chair and ' chair' or ' ?')) end "
        "end");
    run("chair:comeIn(guest) chair:comeIn(guest) chair:place(guest) chair:place(guest) chair:comeIn(guest)");
    EXPECT_EQ(logLines(), (std::vector<std::string>{"onComeToStation chair", "onEnterStation chair"}));
    EXPECT_EQ(station->getOccupant(0), c);
    EXPECT_EQ(station->numIncoming(), 0);
    EXPECT_EQ(c->getAppearance("station"), "seated");

    c->setLocation(5.0f, 5.0f);
    EXPECT_TRUE(check("return chair:getOccupant(0) == guest"));
    run("chair:leave(guest) chair:leave(guest) chair:leave(42)");
    EXPECT_EQ(logLines().back(), "onLeaveStation chair");
    EXPECT_EQ(logLines().size(), 3u);
    EXPECT_EQ(c->getX(), 50.0f);
    EXPECT_EQ(c->getY(), 60.0f);
    EXPECT_EQ(station->numOccupants(), 0);
}

TEST_F(QueueTest, DesksOwnAQueueAndAWorkPositionPerLine)
{
    const char* description = "return {class = 'Desk', name = 'desk', x = 40, y = 40, exitPos = {100, 100}, "
                              "queueDesc = {class = 'Queue', positions = {{{1, 0}, {2, 0}}, {{1, 5}}, {{1, 9}}}}, "
                              "workPositions = {{100, 200}, {x = 300, y = 200}}}";
    SmartPtr<Desk> desk = SmartPtr<Desk>::dynamicCast(app->getObjectFactory()->create(run(description)));
    ASSERT_NE(desk, nullptr);
    level->getGameLayer()->addChild(desk.get());
    state->getGlobals()["desk"] = desk->getLuaTable();
    EXPECT_FALSE(desk->isAcceptingTasks());
    EXPECT_TRUE(check("return desk.queue ~= nil and desk.queue.numLines == 0"));
    run("desk:onLevelInitialized()");
    Queue* q = desk->getQueue();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->numLines(), 3);

    // The head of the second line is served from the second work position; the third has none.
    Character* second = character("second");
    second->takeQueueSpot(q->getLines()[1][0]);
    const std::optional<Point_t<float>> work = desk->getWorkPosition(second->getQueueSpot().get());
    ASSERT_TRUE(work.has_value());
    EXPECT_EQ(work->x, 300.0f);
    EXPECT_EQ(work->y, 200.0f);
    Character* third = character("third");
    third->takeQueueSpot(q->getLines()[2][0]);
    EXPECT_FALSE(desk->getWorkPosition(third->getQueueSpot().get()).has_value());
    EXPECT_EQ(level->findDeskQueuing(q->getLines()[2][0].get()), desk.get());

    // A customer leaving a desk stays where it stands.
    desk->place(second);
    second->setLocation(7.0f, 8.0f);
    EXPECT_TRUE(desk->removeCharacter(second));
    EXPECT_EQ(second->getX(), 7.0f);
    EXPECT_EQ(second->getY(), 8.0f);

    // Set up again: the work positions double, the queue is a new one, without positions yet.
    const std::shared_ptr<Queue> before = desk->getSharedQueue();
    desk->setup(run(description));
    EXPECT_EQ(desk->getWorkPositions().size(), 4);
    EXPECT_NE(desk->getSharedQueue(), before);
    EXPECT_EQ(desk->getQueue()->numLines(), 0);
    EXPECT_EQ(level->findDeskQueuing(before->getLines()[0][0].get()), nullptr);

    SmartPtr<Desk> point = SmartPtr<Desk>::dynamicCast(
        app->getObjectFactory()->create(run("return {class = 'Desk', workPositions = {{x = 5}}}")));
    EXPECT_EQ(point->getWorkPositions()[0].x, 5.0f);
    EXPECT_EQ(point->getWorkPositions()[0].y, 0.0f);
    // Without a queue the desk reads nothing and answers no work position.
    EXPECT_EQ(point->getQueue(), nullptr);
    point->onLevelInitialized();
    EXPECT_FALSE(point->getWorkPosition(second->getQueueSpot().get()).has_value());
}

TEST_F(QueueTest, RestaurantCharactersEnterQueuesFromScripts)
{
    CorCharacter::registerClass(state);
    const std::shared_ptr<Queue> q = queue("autoSort = false, " + lines({2}));
    std::vector<SmartPtr<CorCharacter>> guests;
    for (const char* name : {"a", "b", "c"}) {
        guests.emplace_back(new CorCharacter());
        level->getGameLayer()->addChild(guests.back().get());
        state->getGlobals()[name] = guests.back()->getLuaTable();
    }

    // Each takes the best free place and queues a task to wait there; the full queue refuses.
    EXPECT_TRUE(check("return a:enterQueue(q) == true and b:enterQueue(q) == true"));
    EXPECT_EQ(placeOf(*q, guests[0].get()), Place(0, 0));
    EXPECT_EQ(placeOf(*q, guests[1].get()), Place(0, 1));
    EXPECT_TRUE(check("return taskSystem:hasAnyTaskFor(a) and taskSystem:hasAnyTaskFor(b)"));
    EXPECT_TRUE(check("return c:enterQueue(q) == false and c:enterQueue(nil) == false"));
    EXPECT_EQ(guests[2]->getQueueSpot(), nullptr);
    EXPECT_FALSE(check("return taskSystem:hasAnyTaskFor(c)"));

    // A spot taken by hand adds no task.
    guests[0]->resetQueueSpot();
    run("c:setQueueSpot(q:getQueuePosition(0, 0)) c:setQueueSpot(nil)");
    EXPECT_EQ(placeOf(*q, guests[2].get()), Place(0, 0));
    EXPECT_FALSE(check("return taskSystem:hasAnyTaskFor(c)"));

    // Only a leaving restaurant character gives its spot up on a walk elsewhere.
    EXPECT_FALSE(guests[2]->releasesQueueSpotOnWalk());
    guests[2]->setState(Character::STATE_LEAVING);
    EXPECT_TRUE(guests[2]->releasesQueueSpotOnWalk());
    for (const SmartPtr<CorCharacter>& guest : guests)
        guest->cancelTasks();
}

// ---- searches ----------------------------------------------------------------------------------------

TEST_F(QueueTest, TheLevelFindsStationsDesksAndCharactersByClass)
{
    ObjectFactory* factory = app->getObjectFactory();
    SmartPtr<Desk> empty = SmartPtr<Desk>::dynamicCast(factory->create(run("return {class = 'Desk', name = 'empty'}")));
    SmartPtr<Object> holder = SmartPtr<Object>::dynamicCast(factory->create(run("return {class = 'Object', name = 'desk'}")));
    SmartPtr<Desk> nested = SmartPtr<Desk>::dynamicCast(factory->create(
        run("return {class = 'Desk', name = 'desk', queueDesc = {class = 'Queue', positions = {{{1, 1}}}}}")));
    level->getGameLayer()->addChild(empty.get());
    level->getGameLayer()->addChild(holder.get());
    holder->addChild(nested.get());
    Character* walker = character("walker");
    SmartPtr<Character> inner(new Character());
    inner->setName("inner");
    nested->addChild(inner.get());

    // A node of the name but of another class is looked through.
    EXPECT_EQ(level->findDesk("desk"), nested.get());
    EXPECT_EQ(level->findStation("empty"), empty.get());
    EXPECT_EQ(level->findStation("walker"), nullptr);
    EXPECT_EQ(level->findCharacter("inner"), inner.get());
    NXVector<Character*> found{walker};
    EXPECT_EQ(level->collectGameLayerCharacters(found), 2);
    EXPECT_EQ(found[0], inner.get());
    EXPECT_EQ(found[1], walker);
    // The same searches through the level's script names.
    state->getGlobals()["nested"] = nested->getLuaTable();
    state->getGlobals()["empty"] = empty->getLuaTable();
    state->getGlobals()["inner"] = inner->getLuaTable();
    EXPECT_TRUE(check("return level:getDesk('desk') == nested and level:getStation('empty') == empty and "
                      "level:getStation('walker') == nil and level:getCharacter('inner') == inner and "
                      "level:getCharacter('desk') == nil and level:getDesk('nobody') == nil"));
    EXPECT_TRUE(check("local t = level:getCharacters() return #t == 2 and t[1] == inner and t[2] == walker"));

    // Only the game layer's own children count, and a queue-less desk is passed over.
    nested->onLevelInitialized();
    const QueuePosition* position = nested->getQueue()->getLines()[0][0].get();
    EXPECT_EQ(level->findDeskQueuing(position), nullptr);
    GameTree::reparent(level->getGameLayer(), nested.get(), false);
    EXPECT_EQ(level->findDeskQueuing(position), nested.get());
    EXPECT_EQ(level->findDeskQueuing(nullptr), nullptr);
}

} // namespace
