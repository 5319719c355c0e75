// Work at a table (entertaining, cleaning, reserving, serving) and the helpers who wait at a place
// of their own: their idle timer, their walk orders, the entertainer's selection and their globals.
#include "RestaurantFixture.h"

#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "game/orders/Order.h"
#include "game/tasks/WorkTask.h"

#include "game/objects/Desk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

using namespace NX2;

namespace {

// Fixture for table work and stationary helpers. It keeps every WorkTask it makes alive in `tasks`
// until the test clears them or teardown runs, so the raw pointers that `work` returns stay valid.
class TableWorkTest : public test::RestaurantTest {
protected:
    // The CustomerGroup factory is registered so that `groupAt`'s script can build a group by
    // class name. The resource file is written before `addResourceFile` and `readResourceList`,
    // which load the three icon images named in it.
    void SetUp() override
    {
        RestaurantTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("CustomerGroup", std::make_shared<CustomerGroup::CustomerGroupFactory>());
        folder.write("work.lua", R"(resourceList = {
            {class = "Image", id = "mood_heart", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "mood_heart_empty", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "exclamation", file = "gfx/box.png", sections = "icons"},
        })");
        resources->addResourceFile("work.lua");
        resources->readResourceList();
    }

    void TearDown() override
    {
        // Releases the kept WorkTasks before the base fixture's own teardown runs, not after it.
        tasks.clear();
        RestaurantTest::TearDown();
    }

    // Builds the floor from a values table and replaces `level:fireTrigger` with a logger that
    // appends each trigger name to the Lua global `log`. Tests then read `log[#log]` to see the
    // latest trigger. For example, floorWith("cleanDuration = 300") hands makeFloor ",
    // getDifficultyValue = same, values = {cleanDuration = 300}".
    void floorWith(const std::string& values)
    {
        makeFloor((", getDifficultyValue = same, values = {" + values + "}").c_str());
        run("log = {} function level:fireTrigger(name, object) log[#log + 1] = name end");
    }

    // Places a StationaryCharacter under the Lua global `global`, named the same, at (50, 60).
    // Extra fields go last, after a trailing comma that Lua accepts when `fields` is empty. For
    // example, helper("cl", "helperType = 'cleaner'") ends in "y = 60, helperType = 'cleaner'}".
    SmartPtr<StationaryCharacter> helper(const char* global, const std::string& fields = "")
    {
        return place<StationaryCharacter>(global, "{class = 'StationaryCharacter', name = '" + std::string(global) +
                                                      "', x = 50, y = 60, " + fields + "}");
    }

    // Each call overwrites the Lua global `g` with a fresh one-customer group, so scripts that use
    // `g` afterwards see the latest group. If the cast chain yields null, nothing is assigned and
    // null is returned; a null table leaves the group without a table.
    SmartPtr<CustomerGroup> groupAt(Table* table)
    {
        run("g = level:newChild{class = 'CustomerGroup', customers = {{class = 'Customer'}}}");
        // Goes from the Lua value to the C++ object through its link, then through GameNode down
        // to CustomerGroup.
        SmartPtr<CustomerGroup> made = SmartPtr<CustomerGroup>::dynamicCast(SmartPtr<GameNode>(
            dynamic_cast<GameNode*>(LuaObject::fromLink(run("return g").getRawCpp().getCppPointer()))));
        if (made && table)
            made->assignTable(table);
        return made;
    }

    // Appends and never replaces, so all tasks of a test stay alive together until `tasks` is
    // cleared.
    WorkTask* work(Actor* actor, Object* object)
    {
        tasks.push_back(std::make_shared<WorkTask>(actor, object));
        return tasks.back().get();
    }

    std::vector<std::shared_ptr<WorkTask>> tasks;
};

TEST_F(TableWorkTest, EntertainingLastsTheTableTimeByTheEntertainersFactor)
{
    struct Case {
        const char* values;
        int32_t duration;
        const char* direction;
        int32_t facing;
    };
    // The duration expected is the table time cut to a whole number, then multiplied. For 999.9 ×
    // 2.0 that is 999 × 2 = 1998, where multiplying first would give 1999; 5000 × 1.5 = 7500. A
    // nil direction leaves the entertainer facing DOWN.
    for (const Case& c : {Case{"entertainDuration = 5000, actorEntertainDurationMultiplier = 1.5", 7500, "'left'",
                               Character::LEFT},
                          Case{"entertainDuration = 999.9, actorEntertainDurationMultiplier = 2.0", 1998, "nil",
                               Character::DOWN}}) {
        floorWith(c.values);
        SmartPtr<StationaryCharacter> entertainer = helper("ent");
        level->setEntertainer(entertainer.get());
        SmartPtr<Table> table = place<Table>("t", std::string("{class = 'Table', name = 't', entertainDirection = ") +
                                                      c.direction + "}");
        // Without a group: the object's work, not counted.
        WorkTask* idle = work(entertainer.get(), table.get());
        // With no group at the table the work still starts, but `entertainerUsed` stays at 0.
        EXPECT_TRUE(table->onWorkStart(idle));
        EXPECT_EQ(level->entertainerUsed, 0);

        SmartPtr<CustomerGroup> g = groupAt(table.get());
        // The table gives the group its own reward, not whatever a script put in its slot.
        run("finished = 0 function g:finishBeingEntertained() finished = finished + 1 end");
        // Taken so the test can check that finishing raises the mood by one, capped at
        // MOOD_ECSTATIC.
        const int32_t moodBefore = g->getMood();
        WorkTask* task = work(entertainer.get(), table.get());
        ASSERT_TRUE(table->onWorkStart(task));
        EXPECT_EQ(task->getDuration(), c.duration) << c.values;
        EXPECT_EQ(entertainer->getDirection(), c.facing);
        EXPECT_TRUE(g->beingEntertained);
        EXPECT_EQ(level->entertainerUsed, 1);
        // Finishing clears `beingEntertained` and sets the Lua flag `hasBeenEntertained`. The
        // scripted `finishBeingEntertained` is never called, so `finished` stays 0.
        table->onWorkFinish(task);
        EXPECT_FALSE(g->beingEntertained);
        EXPECT_TRUE(check("return finished == 0"));
        EXPECT_TRUE(g->getLuaTable()["hasBeenEntertained"].isTrue());
        EXPECT_EQ(g->getMood(), std::min(moodBefore + 1, int32_t(CustomerGroup::MOOD_ECSTATIC)));
        // Each round builds a new floor with floorWith, so the previous round's tasks are dropped
        // here first.
        tasks.clear();
    }
}

TEST_F(TableWorkTest, WhoMayCleanADirtyTable)
{
    floorWith("cleanDuration = 300, actorCleanDurationMultiplier = 2");
    SmartPtr<Hero> hero = place<Hero>("hero", "{class = 'Hero', name = 'hero'}");
    level->setHero(hero.get());
    SmartPtr<StationaryCharacter> cleaner = helper("cl", "helperType = 'cleaner'");
    struct Case {
        const char* setup;
        bool hasCleaner;
        bool heroMay;
    };
    // The hero may clean when there is no cleaner, or when the cleaner is inactive and not
    // blocking work. The hero may also clean when it is itself a cleaner, even while the cleaner
    // works. An active cleaner, or an inactive one with `blockWork`, stops the hero.
    for (const Case& c : {Case{"", false, true}, Case{"active = true", true, false},
                          Case{"active = false cl.blockWork = true", true, false},
                          Case{"active = true hero.helperType = 'cleaner'", true, true},
                          Case{"active = false", true, true}}) {
        // Resets the state from the previous round, then makes the cleaner's `isWorkActive` answer
        // with the global `active`.
        run("hero.helperType = nil cl.blockWork = nil active = false function cl:isWorkActive() return active end");
        run(c.setup);
        level->setCleaner(c.hasCleaner ? cleaner.get() : nullptr);
        SmartPtr<Table> table = place<Table>("t", "{class = 'Table', name = 't'}");
        table->setPlateState(Table::DIRTY);
        WorkTask* task = work(hero.get(), table.get());
        EXPECT_EQ(table->onWorkStart(task), c.heroMay) << c.setup;
        if (c.heroMay) {
            // 300 × 2 = 600; starting the clean also takes down the dirty table's exclamation.
            EXPECT_EQ(task->getDuration(), 600);
            EXPECT_FALSE(table->getOverhead());
            EXPECT_TRUE(check("return log[#log] == 'cleanTableStart'"));
        }
        // The round's table is marked obsolete so that the next round places a fresh one under the
        // same name.
        table->setObsolete(true);
    }

    // The heroine's cleaning ends with a sparkle, the cleaner's without; both leave it empty.
    for (Character* worker : {static_cast<Character*>(hero.get()), static_cast<Character*>(cleaner.get())}) {
        run("active = true hero.helperType = 'cleaner'");
        level->setCleaner(cleaner.get());
        SmartPtr<Table> table = place<Table>("t", "{class = 'Table', name = 't'}");
        table->setPlateState(Table::DIRTY);
        WorkTask* task = work(worker, table.get());
        ASSERT_TRUE(table->onWorkStart(task));
        // The child count is taken before finishing, so a sparkle shows up as a new
        // ModifierParticles appended last.
        const size_t before = level->getOwnAnimationRoot()->getContents().size();
        table->onWorkFinish(task);
        EXPECT_EQ(table->plateState, Table::EMPTY);
        const auto& children = level->getOwnAnimationRoot()->getContents();
        const bool sparkled = children.size() > before &&
                              std::dynamic_pointer_cast<ModifierParticles>(children.back()) != nullptr;
        EXPECT_EQ(sparkled, worker == hero.get());
    }

    // A cancelled cleaning leaves the table dirty, without its exclamation.
    SmartPtr<Table> table = place<Table>("t", "{class = 'Table', name = 't'}");
    table->setPlateState(Table::DIRTY);
    // A dirty table carries its exclamation before any work starts.
    ASSERT_TRUE(table->getOverhead());
    WorkTask* task = work(hero.get(), table.get());
    ASSERT_TRUE(table->onWorkStart(task));
    table->onWorkCancel(task);
    EXPECT_EQ(table->plateState, Table::DIRTY);
    EXPECT_FALSE(table->getOverhead());
}

TEST_F(TableWorkTest, AReservationProductReservesTheTable)
{
    floorWith("");
    SmartPtr<Hero> hero = place<Hero>("hero", "{class = 'Hero', name = 'hero'}");
    // Products whose names start with "res" count as reservation products. The table's
    // `makeReservationWith` records the product's name in the global `reserved`.
    run(R"(reserved = nil
        function level:isReservationProduct(product) return product.name:sub(1, 3) == 'res' end
        local T = getClass('Table')
        function T:makeReservationWith(tray, product) reserved = product.name end)");
    for (const char* names : {"soup res1 res2", "res3 tea"}) {
        Tray* tray = level->addTray(hero.get(), false, 3);
        std::string list = names;
        // Splits on single spaces. For "res3 tea": at 0 the space is at 4, giving "res3", and `at`
        // becomes 5. No space follows, so `substr(5, npos)` gives "tea", and `at` becomes npos,
        // which ends the loop.
        for (size_t at = 0; at != std::string::npos;) {
            const size_t end = list.find(' ', at);
            SmartPtr<Sprite> product(new Sprite());
            product->setName(list.substr(at, end == std::string::npos ? end : end - at).c_str());
            product->createLuaTable();
            // The Lua `name` field is set because the script's `isReservationProduct` reads
            // `product.name`.
            product->getLuaTable()["name"] = product->getName();
            tray->addProduct(product);
            at = end == std::string::npos ? end : end + 1;
        }
    }
    SmartPtr<Table> table = place<Table>("t", "{class = 'Table', name = 't'}");
    place<Chair>("t_chair1", "{class = 'Chair', name = 't_chair1'}");
    table->onLevelInitialized();

    // A group on its way goes back to the lookout (a row of its desk); the later tray's product
    // reserves.
    place<Desk>("entrance", "{class = 'Desk', name = 'background', queueDesc = {class = 'Queue', "
                            "positions = {{{10, 10}}}}}");
    run("entrance:onLevelInitialized()");
    SmartPtr<CustomerGroup> g = groupAt(table.get());
    g->setState(CustomerGroup::STATE_WALKING_TO_TABLE);
    ASSERT_TRUE(table->onWorkStart(work(hero.get(), table.get())));
    // The second tray's "res3" reserves, not "res1" from the first tray.
    EXPECT_TRUE(check("return reserved == 'res3'"));
    // The group on its way is sent to STATE_LOOKOUT and unlinked from the table on both sides.
    EXPECT_EQ(g->getState(), CustomerGroup::STATE_LOOKOUT);
    EXPECT_FALSE(g->getTable());
    EXPECT_FALSE(table->getGroup());

    // With a guest seated there is no reservation: the heroine serves the group.
    run("reserved = nil");
    SmartPtr<CustomerGroup> seated = groupAt(table.get());
    // `g` now names the second group, since groupAt overwrote the global.
    run("t_chair1:place(g.customers[1])");
    ASSERT_TRUE(table->onWorkStart(work(hero.get(), table.get())));
    EXPECT_TRUE(check("return reserved == nil"));
    EXPECT_TRUE(level->runningDelivery);
}

TEST_F(TableWorkTest, AllowWorkAsksTheObjectClassUnlessTheEntertainerMeetsScenery)
{
    floorWith("");
    SmartPtr<StationaryCharacter> entertainer = helper("ent");
    level->setEntertainer(entertainer.get());
    SmartPtr<Table> table = place<Table>("t", "{class = 'Table', name = 't'}");
    // Counts each call to the Object class's `allowWork` and answers true only for `ent`.
    run("asked = 0 local O = getClass('Object') function O:allowWork(character) asked = asked + 1 return character == ent end");
    EXPECT_TRUE(check("return t:allowWork(ent) and asked == 1"));
    // With the table not used in gameplay, the answer is false without asking the script; `asked`
    // stays at 1.
    table->usedInGameplay = false;
    EXPECT_FALSE(table->allowWork(entertainer.get()));
    EXPECT_TRUE(check("return asked == 1"));
}

TEST_F(TableWorkTest, AnIdleHelperIsSentBackOnceInARunningShift)
{
    floorWith("");
    SmartPtr<StationaryCharacter> h = helper("h", "backToSpotDuration = 2500, waitPosition = {7, 8}");
    // The `{7, 8}` pair reads back as the fields `x` and `y`.
    EXPECT_TRUE(check("return h.waitPosition.x == 7 and h.waitPosition.y == 8"));
    run("back = 0 function h:backToWaitPosition() back = back + 1 end");
    // Ticks in steps of 100 ms. A span that is not a multiple of 100 rounds up, so 250 would give
    // three ticks.
    const auto idleFor = [&h](int ms) {
        for (; ms > 0; ms -= 100)
            h->tick(100);
    };
    // Outside states 4 to 9 and during a story nothing counts.
    level->shiftState = CorLevel::SHIFT_CHOICES;
    idleFor(3000);
    level->shiftState = CorLevel::SHIFT_RUNNING;
    level->startStory(false, false);
    idleFor(3000);
    level->endStory(false);
    EXPECT_TRUE(check("return back == 0"));
    // 2400 ms is short of the 2500 ms `backToSpotDuration`. The next 100 ms reaches it and sends
    // the helper back once; 5000 ms more sends it no second time.
    idleFor(2400);
    EXPECT_TRUE(check("return back == 0"));
    idleFor(100);
    EXPECT_TRUE(check("return back == 1"));
    idleFor(5000);
    EXPECT_TRUE(check("return back == 1"));

    // A queued work task does not restart the count; a running one does, every frame.
    run("h:resetStationaryTimer()");
    // 2000 of the 2500 ms pass before the tasks arrive.
    idleFor(2000);
    // Queued behind a running walk-like task of its own, the work waits.
    const auto blocker = std::make_shared<Task>(100000);
    blocker->setActor(h.get());
    h->appendRunningTask(blocker);
    const auto queued = std::make_shared<WorkTask>(h.get(), nullptr);
    h->addTask(queued);
    // 500 ms more reaches 2500 ms: the queued work neither runs nor restarts the count.
    idleFor(500);
    EXPECT_FALSE(h->hasWorkTask());
    EXPECT_TRUE(check("return back == 2"));
    h->removeRunningTask(blocker.get());
    // Clears the queued work before the running case.
    level->getTaskSystem()->cancelAllTasksFor(h.get(), false);
    run("h:resetStationaryTimer()");
    const auto running = std::make_shared<WorkTask>(h.get(), nullptr);
    h->appendRunningTask(running);
    {
        // Held, so that no scheduler ends the work while the helper idles.
        const LockHolder held = h->lock();
        idleFor(5000);
    }
    // While the running work stays, the helper is never sent back.
    EXPECT_TRUE(check("return back == 2"));
    h->removeRunningTask(running.get());
    // The count starts again once the work is gone, so a full 2500 ms gives the third send-back.
    idleFor(2500);
    EXPECT_TRUE(check("return back == 3"));
}

TEST_F(TableWorkTest, ANewWalkOrderReplacesTheOlder)
{
    floorWith("");
    SmartPtr<StationaryCharacter> h = helper("h");
    TaskSystem* system = level->getTaskSystem();
    for (bool active : {true, false}) {
        // An active helper keeps only the newer walk (one queued), while an inactive one keeps
        // both (two).
        h->stationaryActive = active;
        system->cancelAllTasksFor(h.get(), false);
        run("taskSystem:addTask({class = 'WalkToTask', actor = h, target = {x = 500, y = 500}})");
        run("taskSystem:addTask({class = 'WalkToTask', actor = h, target = {x = 600, y = 500}})");
        int walks = 0;
        // Counts only the helper's own tasks in the shared queue.
        for (const auto& task : system->getQueue())
            walks += task->getActor() == static_cast<Actor*>(h.get()) ? 1 : 0;
        EXPECT_EQ(walks, active ? 1 : 2);
    }
}

TEST_F(TableWorkTest, SelectingTheEntertainerHighlightsTablesWithGuests)
{
    floorWith("");
    SmartPtr<StationaryCharacter> entertainer = helper("ent");
    level->setEntertainer(entertainer.get());
    SmartPtr<Table> a = place<Table>("a", "{class = 'Table', name = 'a'}");
    SmartPtr<Table> b = place<Table>("b", "{class = 'Table', name = 'b'}");
    SmartPtr<Table> c = place<Table>("c", "{class = 'Table', name = 'c'}");
    SmartPtr<CustomerGroup> g = groupAt(b.get());
    // Selecting the entertainer replaces the earlier selection. Only the table with a group is
    // highlighted, and deselecting the entertainer clears it again.
    a->setSelected(true);
    entertainer->setSelected(true);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_FALSE(c->isSelected());
    entertainer->setSelected(false);
    EXPECT_FALSE(b->isSelected());
}

TEST_F(TableWorkTest, AGoneHelperClearsOnlyItsOwnGlobal)
{
    floorWith("");
    SmartPtr<StationaryCharacter> first(new StationaryCharacter());
    first->setHelperType("cleaner");
    level->setCleaner(first.get());
    // A copy is no helper of any type.
    SmartPtr<CorCharacter> copy = first->clone();
    // Destroying the clone leaves the `cleaner` global set.
    copy.reset();
    EXPECT_TRUE(check("return cleaner ~= nil"));
    first.reset();
    EXPECT_TRUE(check("return cleaner == nil"));

    SmartPtr<StationaryCharacter> old(new StationaryCharacter());
    old->setHelperType("entertainer");
    level->setEntertainer(old.get());
    SmartPtr<StationaryCharacter> fresh(new StationaryCharacter());
    fresh->setHelperType("entertainer");
    level->setEntertainer(fresh.get());
    // `old` no longer holds the global once `fresh` has replaced it, so its destruction leaves
    // `entertainer` set.
    old.reset();
    EXPECT_TRUE(check("return entertainer ~= nil"));
}

} // namespace
