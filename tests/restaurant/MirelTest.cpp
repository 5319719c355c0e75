// The child: her place, the tables she picks, her crawling mood and crying, her visits and what
// they do to the groups, the heroine carrying her home, the time-out, the bar and the cloud.
#include "GroupFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/Random.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/render/Clipping.h"
#include "engine/resources/ImageFrame.h"
#include "engine/scene/GameTree.h"
#include "game/feedback/Hints.h"
#include "game/level/Layer.h"
#include "game/progress/CorPlayer.h"
#include "game/tasks/CallTask.h"
#include "game/tasks/DirectionTask.h"
#include "game/tasks/PlayAnimationTask.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/WalkToTask.h"
#include "level/RecordingSound.h"
#include "level/SilentSoundFixture.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// The mood bar's colour strip: five columns, from red (empty) to blue (full).
const uint8_t STRIP[5][3] = {{255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {0, 255, 0}, {0, 0, 255}};

// Fixture on the customer-group floor with silent sound: it registers the task factories the
// child's scripts build, plus a Sound factory that logs each play into played, and writes the
// strip, the bar and a resource list before reading them, then sets episode 1, shift 3 and a
// random source seeded with 11.
class MirelTest : public test::WithSilentSound<test::CustomerGroupTest> {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the factory, folder and resources used below come
        // from it.
        WithSilentSound<test::CustomerGroupTest>::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("CallTask", std::make_shared<CallTask::CallTaskFactory>());
        factory->registerSharedFactory("PlayAnimationTask",
                                       std::make_shared<PlayAnimationTask::PlayAnimationTaskFactory>());
        factory->registerSharedFactory("DirectionTask", std::make_shared<DirectionTask::DirectionTaskFactory>());
        // Every Sound the resources create goes through this factory, so playedSound can later
        // find each play by name and loop flag.
        factory->registerSharedFactory("Sound", std::make_shared<test::RecordingSoundFactory>(sound.get(), &played));
        NX2Test::PngSpec strip;
        strip.width = 5;
        strip.height = 2;
        // Two identical rows of the five STRIP colours, each as RGBA with full alpha.
        for (int row = 0; row < 2; ++row)
            for (const auto& column : STRIP)
                strip.samples.insert(strip.samples.end(), {column[0], column[1], column[2], 255});
        folder.write("gfx/strip.png", NX2Test::makePng(strip));
        // A solid white 60 × 30 bar; its height of 30 reappears in the bar's clip.
        folder.write("gfx/bar.png", NX2Test::makeSolidPng(60, 30, 255, 255, 255, 255));
        std::string list = R"(resourceList = {
            {class = "Image", id = "mirel_bar", file = "gfx/bar.png", sections = "icons"},
            {class = "Image", id = "mirel_mood", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "mirel_side_cloud", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "mirel_heart_lose", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "mirel_heart_gain", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "exclamation", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "mirel_mood_restore", file = "gfx/icon.png", sections = "icons"},
            )";
        if (withStrip)
            list += R"({class = "Image", id = "mirel_bar_color", file = "gfx/strip.png", sections = "icons"},)";
        for (const char* id : {"mirel_crawl", "mirel_cry", "mirel_mooddrop", "mirel_pickup", "mirel_entertain_wiggles",
                               "mirel_positive_effect_customer", "mirel_negative_effect_customer"})
            list += std::string("{class = 'Sound', id = '") + id + "', file = 'ping.wav', sections = 'sound'},\n";
        folder.write("mirel.lua", list + "}");
        resources->addResourceFile("mirel.lua");
        resources->readResourceList();
        gatherer = std::make_shared<DataGatherer>(state);
        app->setDataGatherer(gatherer);
        // Episode 1, shift 3 is what the recorded events carry as the value "1-3".
        player->setEpisodeAndShift(1, 3);
        // A fixed seed, so the child's random choices repeat between runs.
        setRandom(std::make_shared<Random>(11));
    }

    void TearDown() override
    {
        // Undone in reverse: the random source and the gatherer are dropped before the base tears
        // down the app they hang on.
        setRandom(nullptr);
        app->setDataGatherer(nullptr);
        gatherer.reset();
        WithSilentSound<test::CustomerGroupTest>::TearDown();
    }

    // A running shift on a floor with the values, and the child with her own settings.
    SmartPtr<Mirel> start(const std::string& settings, const std::string& values = "", const std::string& extra = "")
    {
        floorWith(values, extra);
        level->shiftState = CorLevel::SHIFT_RUNNING;
        // Long enough that the shift never closes under a test.
        level->levelDuration = 10000000;
        // Her base animation has no pictures: the entries she plays are kept as they are asked for.
        return place<Mirel>("mirel", "{class = 'Mirel', name = 'mirel', x = 100, y = 100, baseAnimation = 'kid', "
                                     "defaultSection = 'icons', " + settings + "}");
    }

    // A table with chairs and its child position; the global of its name holds it.
    SmartPtr<Table> tableAt(const char* name, int chairs, const std::string& fields = "mirelPos = {x = 400, y = 420}")
    {
        // A table at 400, 400; its default mirelPos is the spot she goes to at it.
        SmartPtr<Table> made =
            place<Table>(name, std::string("{class = 'Table', name = '") + name + "', x = 400, y = 400, " + fields + "}");
        for (int i = 1; i <= chairs; ++i) {
            const std::string chair = std::string(name) + "_chair" + std::to_string(i);
            // Chair i stands at x 380 + 20·i, so chairs 1 and 2 are at 400 and 420, all at y 400
            // with workPos 400, 450.
            place<Chair>(chair.c_str(), "{class = 'Chair', name = '" + chair + "', x = " + std::to_string(380 + 20 * i) +
                                            ", y = 400, workPos = {400, 450}}");
        }
        made->onLevelInitialized();
        return made;
    }

    // A group seated at the table in the state; "g" holds the last one.
    SmartPtr<CustomerGroup> seatedAt(Table* table, const char* groupState, int customers = 1)
    {
        // Customers take the table's chairs in order, the first customer taking chair 0.
        SmartPtr<CustomerGroup> made = group("", customers);
        made->assignTable(table);
        int i = 0;
        for (const SmartPtr<Customer>& customer : made->liveCustomers())
            customer->sitDown(table->getChairByIndex(i++), false);
        // The state is set from script through g.
        run((std::string("g.state = '") + groupState + "'").c_str());
        return made;
    }

    // Counts the session entries the gatherer holds under the event name; eventValue reads the
    // value of the first entry.
    int events(const char* name) { return gatherer->getSessionTable(name).length(); }
    std::string eventValue(const char* name)
    {
        return gatherer->getSessionTable(name)[1]["value"].toLuaVar().toString().str();
    }
    bool playedSound(const char* id, bool looped = false) const
    {
        // A sound counts only when both its name and its loop flag match, so a looped play does
        // not satisfy a one-shot check.
        for (const test::PlayedSound& sound : played)
            if (sound.name == id && sound.looped == looped)
                return true;
        return false;
    }
    // Playing frames of 20 ms until ms have passed.
    void playFor(int ms)
    {
        // The last frame takes the remainder: playFor(30) plays 20 ms, then 10 ms.
        for (; ms > 0; ms -= 20)
            play(std::min(ms, 20));
    }

    // When false, SetUp leaves the strip image out of the resource list.
    bool withStrip = true;
    std::shared_ptr<DataGatherer> gatherer;
    test::SoundJournal played;
};

// ---- her place ---------------------------------------------------------------------------------------

TEST_F(MirelTest, SheGetsBoredAtHerPlaceThenCrawlsOff)
{
    // Place mood-drop durations of 300 and 500 ms and a table check each second; the walking mood
    // drop of 9000 ms keeps her walking mood steady.
    SmartPtr<Mirel> child = start("mirelMoodDropDuration_AtMirelPlace = {300, 500}, startMood = 3, "
                                  "mirelWalkingTableCheckInterval = 1000, mirelMoodDropDuration_WalkingAround = {9000}");
    SmartPtr<Object> can = place<Object>("can", "{class = 'Object', name = 'canofspeed', clickable = true}");
    EXPECT_EQ(level->getLuaTable()["mirel"].toLuaVar(), child->getLuaTable());
    // Ending the shift start puts her in atMirelPlacePlay; one frame later she settles into
    // atMirelPlace with place mood 1, pose atpenn3 and the 500 ms entry of her place durations.
    run("mirel:onShiftStartEnd()");
    EXPECT_EQ(child->getMirelState(), "atMirelPlacePlay");
    play(16);
    EXPECT_EQ(child->getMirelState(), "atMirelPlace");
    EXPECT_EQ(child->getPlaceMood(), 1);
    EXPECT_EQ(child->getAppearance("mood"), "atpenn3");
    EXPECT_EQ(child->getStateTimer().getDuration(), 500);
    EXPECT_FALSE(child->getMoodBarFrame()->isVisible());

    // After those 500 ms the place mood falls to 0, the pose to atpenn1 and the timer to the first
    // entry, 300 ms.
    playFor(500);
    EXPECT_EQ(child->getPlaceMood(), 0);
    EXPECT_EQ(child->getAppearance("mood"), "atpenn1");
    EXPECT_EQ(child->getStateTimer().getDuration(), 300);
    // Bored, but no table to go to: she stays.
    playFor(400);
    EXPECT_EQ(child->getMirelState(), "atMirelPlace");
    EXPECT_TRUE(can->isClickable());

    // A table without chairs is enough: on the next frame she crawls off at walk mood 3, her start
    // mood, with the crawl sound, and her mood appearance is empty.
    tableAt("t1", 0);
    play(20);
    EXPECT_EQ(child->getMirelState(), "walking around");
    EXPECT_EQ(child->getWalkMood(), 3);
    EXPECT_EQ(child->getAppearance("mood"), "");
    EXPECT_TRUE(playedSound("mirel_crawl"));
    // While she crawls, the can is greyed and not clickable.
    EXPECT_FALSE(can->isClickable());
    EXPECT_EQ(can->getAppearance("grey"), "grey");
    // The field under that name holds 400, the table's mirelPos x.
    EXPECT_EQ(text("mirel.tempVartempVartempVartempVartempVartempVar.x"), "400");
    play(20);
    // The bar appears one frame after she starts walking.
    EXPECT_TRUE(child->getMoodBarFrame()->isVisible());
    level->startStory(false, false);
    play(20);
    EXPECT_FALSE(child->getMoodBarFrame()->isVisible()) << "the bar shows only while the level plays";
}

// ---- the choice of a table ---------------------------------------------------------------------------

TEST_F(MirelTest, TheChoiceOfATable)
{
    using Setup = std::function<void(Mirel&, CustomerGroup&, Table& busy, Table& empty)>;
    // Marks the seated group as already visited.
    const Setup visited = [](Mirel&, CustomerGroup& guests, Table&, Table&) { guests.mirelVisited = true; };
    struct Case {
        const char* name;
        const char* settings;
        // On a floor with her place, a scenery table, an empty table and a table with a seated group.
        Setup setup;
        std::set<std::string> picks;
        bool answer;
    };
    // Each case lists every table she may pick over twelve seeds, and what the last call returns.
    const std::vector<Case> cases = {
        {"seated groups first", "", nullptr, {"busy"}, true},
        {"visited groups are skipped", "", visited, {"empty"}, true},
        {"visits again when allowed", "allowMultipleVisitsFromMirel = true", visited, {"busy"}, true},
        {"never the same target twice", "allowMultipleVisitsFromMirel = true",
         [](Mirel& child, CustomerGroup&, Table&, Table&) { child.chooseVisitTable(false); }, {"empty"}, true},
        {"only empty tables", "firstCheckOccupiedTables = false", nullptr, {"empty"}, true},
        {"never her place or scenery", "", [](Mirel&, CustomerGroup&, Table& busy, Table&) { busy.usedInGameplay = false; },
         {"empty"}, true},
        {"a table without position", "",
         [](Mirel&, CustomerGroup&, Table& busy, Table& empty) {
             // With busy out of play and the empty table's position set to 0, 0, she still targets
             // empty, yet the call returns false.
             busy.usedInGameplay = false;
             empty.mirelPos = {0.0f, 0.0f};
         },
         {"empty"}, false},
    };
    // Every case is rerun for seeds 1 to 12 on a fresh level; picks collects all targets, so a
    // case with a single expected pick passes only if every seed picks that table, and answer
    // keeps the last seed's result.
    for (const Case& c : cases) {
        std::set<std::string> picks;
        bool answer = true;
        for (int seed = 1; seed <= 12; ++seed) {
            setRandom(std::make_shared<Random>(seed));
            SmartPtr<Mirel> child = start(c.settings);
            // The table named mirelplace is never picked in any case.
            tableAt("mirelplace", 0);
            // scenery has a position but is out of gameplay.
            tableAt("scenery", 0, "mirelPos = {x = 1, y = 1}, usedInGameplay = false");
            SmartPtr<Table> empty = tableAt("empty", 0);
            SmartPtr<Table> busy = tableAt("busy", 1);
            SmartPtr<CustomerGroup> guests = seatedAt(busy.get(), "Eating");
            if (c.setup)
                c.setup(*child, *guests, *busy, *empty);
            answer = child->chooseVisitTable(false);
            // "none" stands for no target.
            picks.insert(child->getTargetTable() ? child->getTargetTable()->getName().str() : "none");
            // Resetting the level drops every placed node before the next seed.
            level.reset();
        }
        EXPECT_EQ(picks, c.picks) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
    }
}

TEST_F(MirelTest, TheSameSeedPicksTheSameTables)
{
    // Two runs with seed 5 over four empty tables must give the same eight picks, with more than
    // one table among them.
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& picks : runs) {
        setRandom(std::make_shared<Random>(5));
        SmartPtr<Mirel> child = start("firstCheckOccupiedTables = false");
        for (const char* name : {"a", "b", "c", "d"})
            tableAt(name, 0);
        for (int i = 0; i < 8; ++i) {
            child->chooseVisitTable(false);
            picks.push_back(child->getTargetTable()->getName().str());
        }
        level.reset();
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(std::set<std::string>(runs[0].begin(), runs[0].end()).size(), 1u);
}

// ---- her crawling mood -------------------------------------------------------------------------------

TEST_F(MirelTest, HerMoodRunsDownWhileSheCrawlsUntilSheCries)
{
    // Walking durations of 1000 ms under the multiplier 2 give 500 ms per step: mood 2 falls to 1
    // at 500 ms, she stands still until 2500, reaches 0 at 3000, stands again until 5000 and cries
    // at 5500; the checks at 480, 520, 2420, 2540, 3060, 5080 and 5600 ms bracket those steps.
    SmartPtr<Mirel> child = start("startMood = 2, mirelWalkingTableCheckInterval = 100000, "
                                  "mirelMoodDropDuration_WalkingAround = {1000, 1000, 1000}, "
                                  "timeStandingStillDuringMoodDrop = 2000, mirelUpsetMultiplier = 3",
                                  "mirelMoodDurationMultiplier = 2, moodDropTime = 100000");
    // At x 90000 the table stays out of reach for the whole test, and the long check interval
    // keeps her from choosing again.
    SmartPtr<Table> far = tableAt("far", 1, "mirelPos = {x = 90000, y = 100}");
    SmartPtr<CustomerGroup> guests = seatedAt(far.get(), "Thinking");
    child->chooseVisitTable(false);
    child->setWalkMood(2);
    // The walking state and its mood timer are set directly rather than reached from her place.
    child->setMirelState("walking around");
    child->setWalkingMoodTimer();

    playFor(480);
    EXPECT_EQ(child->getWalkMood(), 2);
    playFor(40);
    EXPECT_EQ(child->getWalkMood(), 1);
    EXPECT_EQ(child->getMirelState(), "dropping mood while walking around");
    EXPECT_EQ(child->getStateTimer().getDuration(), 2000);
    ASSERT_TRUE(child->getMoodCloud());
    playFor(1900);
    EXPECT_EQ(child->getMirelState(), "dropping mood while walking around");
    // Shown for at least four fifths of the standing still: not yet faded out.
    EXPECT_GT(child->getMoodCloud()->getFullColor().alpha, 0.2f);
    playFor(120);
    EXPECT_EQ(child->getMirelState(), "walking around");
    playFor(520);
    EXPECT_EQ(child->getWalkMood(), 0);
    playFor(2020);
    EXPECT_EQ(child->getMirelState(), "walking around");
    // The group stays at 3 until she cries.
    EXPECT_EQ(guests->getMood(), 3);
    playFor(520);
    EXPECT_EQ(child->getMirelState(), "upset");
    EXPECT_EQ(child->getCurrentAnimationEntry().animationName, "cry");
    EXPECT_EQ(child->getCurrentAnimationEntry().cycles, -1);
    EXPECT_TRUE(child->getOverhead());
    EXPECT_EQ(child->getLoopSampleName(), "mirel_cry:sound");
    EXPECT_EQ(guests->getMood(), 2) << "every group loses a step";
    // One MirelCry event is recorded, valued with the episode and shift.
    EXPECT_EQ(events("MirelCry"), 1);
    EXPECT_EQ(eventValue("MirelCry"), "1-3");

    // A Thinking group's mood runs three times as fast while she cries.
    guests->getMoodTimer().reset();
    play(20);
    // 20 ms of play adds 60 ms to the Thinking group's mood timer: 20 × 3, the upset multiplier.
    EXPECT_EQ(guests->getMoodTimer().getTime(), 60);
    // Leaving the crying stops its loop; crying again does not.
    child->setMirelState("upset");
    EXPECT_EQ(child->getLoopSampleName(), "mirel_cry:sound");
    child->setMirelState("elsewhere");
    EXPECT_EQ(child->getLoopSampleName(), "");
}

TEST_F(MirelTest, HerMoodUsedUpAwayFromTheFloor)
{
    struct Case {
        const char* state;
        const char* multiplier;
        int frames;
        const char* endState;
        int endMood;
    };
    // At a customer's spot her mood runs out without tears; at the door four times as fast, with
    // them; a negative multiplier fills it back up to her start mood and no further.
    const Case cases[] = {
        {"at customer's spot Add Mirelr Mood", "1", 60, "at customer's spot Add Mirelr Mood", 0},
        {"EventAtDoor", "1", 15, "upset", 0},
        {"walking around", "-1", 60, "walking around", 2},
    };
    // Durations of 200 ms under multiplier 1 run for 60 frames of 20 ms, 1200 ms in all, while at
    // the door 15 frames, 300 ms, are enough for her to run out and cry.
    for (const Case& c : cases) {
        SmartPtr<Mirel> child = start("startMood = 2, mirelWalkingTableCheckInterval = 100000, "
                                      "mirelMoodDropDuration_WalkingAround = {200, 200, 200}",
                                      std::string("mirelMoodDurationMultiplier = ") + c.multiplier);
        tableAt("far", 0, "mirelPos = {x = 90000, y = 100}");
        child->chooseVisitTable(false);
        child->setMirelState(c.state);
        // The refilling case starts from 0, the others from 1.
        child->setWalkMood(c.multiplier[0] == '-' ? 0 : 1);
        child->getStateTimer().setDuration(-1);
        child->setWalkingMoodTimer();
        for (int i = 0; i < c.frames; ++i)
            play(20);
        EXPECT_EQ(child->getMirelState(), c.endState) << c.state;
        EXPECT_EQ(child->getWalkMood(), c.endMood) << c.state;
        level.reset();
    }
}

// ---- visits ------------------------------------------------------------------------------------------

class MirelVisitTest : public MirelTest {
protected:
    void TearDown() override
    {
        // Nodes hold script tables: they go before the script state.
        guests.reset();
        table.reset();
        MirelTest::TearDown();
    }

    // The child at walk mood 3 facing a two-guest group at its table, her result list giving
    // result for that mood and the main guest's factor 3.
    SmartPtr<Mirel> visit(const char* groupState, int result, int walkMood = 3)
    {
        // In each row only the third entry carries the result.
        const std::string list = "{0, 0, " + std::to_string(result) + "}";
        SmartPtr<Mirel> child =
            start("startMood = 3, faceCustomersDuration = 500, customersLookAtMirelDuration = 400, "
                  "mirelWalkingTableCheckInterval = 100000, mirelMoodDropDuration_WalkingAround = {90000, 90000, "
                  "90000, 90000}, addOnLeaveCustomerMoodAtTable = {" +
                      list + ", " + list + ", " + list + ", " + list + "}",
                  "eatTime = 100000, thinkTime = 100000, moodDropTime = 100000");
        table = tableAt("t1", 2);
        guests = seatedAt(table.get(), groupState, 2);
        child->chooseVisitTable(false);
        child->setWalkMood(walkMood);
        child->setWalkingMoodTimer();
        // Entering the spot state starts the face-to-face at once, as the tests below see without
        // any play.
        child->setMirelState("at customer's spot");
        return child;
    }

    SmartPtr<Table> table;
    SmartPtr<CustomerGroup> guests;
};

TEST_F(MirelVisitTest, AnEatingGroupFacesHerAndEatsOnAfterTheLook)
{
    SmartPtr<Mirel> child = visit("Eating", 1);
    // Counting starts after the first look, so only a second look could add hooks.
    run("hooks = 0 function level:onCustomerGroupStateEnter() hooks = hooks + 1 end");
    // At walk mood 3 her pose is attable4; the group looks for the 400 ms look time, and a
    // positive result shows on both guests.
    EXPECT_EQ(child->getCurrentAnimationEntry().animationName, "face-customers");
    EXPECT_EQ(child->getAppearance("mood"), "attable4");
    EXPECT_EQ(guests->getState(), "LookingAtMirel");
    EXPECT_TRUE(guests->mirelVisiting);
    EXPECT_TRUE(guests->mirelVisited);
    EXPECT_EQ(guests->getStateTimer().getDuration(), 400);
    for (const SmartPtr<Customer>& customer : guests->liveCustomers()) {
        EXPECT_EQ(customer->getAppearance("lookmirel"), "lookmirel");
        EXPECT_EQ(customer->getAppearance("mirelReact"), "positive");
    }
    // A second look while the first runs: no hooks, the timer anew, the main guest not turned.
    playFor(200);
    for (const SmartPtr<Customer>& customer : guests->liveCustomers())
        customer->removeAppearance("lookmirel");
    guests->lookAtMirel(child->getLuaTable(), 0);
    EXPECT_EQ(text("hooks"), "0");
    EXPECT_EQ(guests->getStateTimer().getTime(), 0);
    EXPECT_EQ(guests->getMain()->getAppearance("lookmirel"), "");
    EXPECT_EQ(guests->liveCustomers()[1]->getAppearance("lookmirel"), "lookmirel");
    // The timer restarted at 200 ms, so 420 ms more passes the 400 ms look: the group eats on and
    // the main guest's reaction is cleared.
    playFor(420);
    EXPECT_EQ(guests->getState(), "Eating");
    EXPECT_EQ(guests->getMain()->getAppearance("mirelReact"), "");
}

TEST_F(MirelVisitTest, TheResultMovesTheGroupAndHer)
{
    struct Case {
        int result;
        int groupMood;
        int up, down;
        int walkMood;
        const char* pose;
    };
    // Result -2 takes the group from 3 to 1, counts one mood-down and drops her walk mood from 3
    // to 2 with the mood-drop sound and cloud; 0 changes nothing; 1 lifts the group to 4 and
    // counts one mood-up.
    const Case cases[] = {
        {-2, 1, 0, 1, 2, "attable1"},
        {0, 3, 0, 0, 3, "attable3"},
        {1, 4, 1, 0, 3, "attable5"},
    };
    for (const Case& c : cases) {
        played.clear();
        SmartPtr<Mirel> child = visit("Eating", c.result);
        // After the 500 ms of facing she moves on to adding the heart, and 1000 ms later to adding
        // her own mood.
        playFor(520);
        EXPECT_EQ(child->getMirelState(), "at customer's spot Add Heart") << c.result;
        EXPECT_EQ(guests->getMood(), c.groupMood) << c.result;
        EXPECT_EQ(level->mirelMoodUpCount, c.up) << c.result;
        EXPECT_EQ(level->mirelMoodDownCount, c.down) << c.result;
        playFor(1000);
        EXPECT_EQ(child->getMirelState(), "at customer's spot Add Mirelr Mood") << c.result;
        EXPECT_EQ(child->getWalkMood(), c.walkMood) << c.result;
        EXPECT_EQ(child->getAppearance("mood"), c.pose) << c.result;
        EXPECT_EQ(playedSound("mirel_mooddrop"), c.result < 0) << c.result;
        EXPECT_EQ(child->getMoodCloud() != nullptr, c.result < 0) << c.result;
        level.reset();
    }
}

TEST_F(MirelVisitTest, ABadVisitWithHerMoodUsedUpMakesHerCryAtTheTable)
{
    // At walk mood 0 a bad result makes her cry where she stands; the other group, which was not
    // visited, loses only the crying's step, from 3 to 2.
    SmartPtr<Mirel> child = visit("Eating", -1, 0);
    SmartPtr<Table> other = tableAt("t2", 1);
    SmartPtr<CustomerGroup> others = seatedAt(other.get(), "Thinking");
    playFor(1520);
    EXPECT_EQ(child->getMirelState(), "upset");
    EXPECT_EQ(child->getLoopSampleName(), "mirel_cry:sound");
    EXPECT_EQ(guests->getMood(), 1) << "the visit's step, then the crying's";
    EXPECT_EQ(others->getMood(), 2);
}

TEST_F(MirelVisitTest, OnlyAGroupThatFacedHerTakesTheResult)
{
    // The first visit leaves the group at 1 and her at walk mood 2.
    SmartPtr<Mirel> child = visit("Eating", -2);
    playFor(1520);
    ASSERT_EQ(guests->getMood(), 1);
    ASSERT_EQ(child->getWalkMood(), 2);
    // The next visit finds a group on its way to pay: it does not face her.
    SmartPtr<Table> next = tableAt("t2", 1);
    SmartPtr<CustomerGroup> paying = seatedAt(next.get(), "LookingForCounterPositionToPay");
    paying->getMain()->sitDown(next->getChairByIndex(0), false);
    // Marking the first group as visited sends the choice to the new table.
    guests->mirelVisited = true;
    child->chooseVisitTable(false);
    ASSERT_EQ(child->getTargetTable(), next.get());
    // Her spot timer restarts at 500 ms before she enters the spot state again.
    child->getStateTimer().setDuration(500);
    child->getStateTimer().reset();
    child->setMirelState("at customer's spot");
    playFor(1540);
    ASSERT_EQ(child->getMirelState(), "at customer's spot Add Mirelr Mood");
    // Neither the paying group's mood, the down count nor her walk mood moves.
    EXPECT_EQ(paying->getMood(), 3);
    EXPECT_EQ(level->mirelMoodDownCount, 1);
    EXPECT_EQ(child->getWalkMood(), 2);
    EXPECT_EQ(text("mirel.addOnLeaveCustomerMoodAtTable_selected"), "-2") << "the stored result stays";
}

TEST_F(MirelVisitTest, WithNoOtherTableTheGroupEatsOnWhileSheWaits)
{
    // With no other table she is still adding her mood after 3600 ms; the group's visit flag is
    // cleared, and its eating timer runs with the frames, 200 ms for 200 ms.
    SmartPtr<Mirel> child = visit("Eating", 0);
    playFor(3600);
    EXPECT_EQ(child->getMirelState(), "at customer's spot Add Mirelr Mood");
    EXPECT_FALSE(guests->mirelVisiting);
    const int eaten = guests->getStateTimer().getTime();
    playFor(200);
    EXPECT_EQ(guests->getStateTimer().getTime(), eaten + 200);
}

TEST_F(MirelVisitTest, AThinkingGroupWaitsWhileSheStays)
{
    // While the visit flag is set, the Thinking timer stands still; clearing the flag lets the 400
    // ms count.
    SmartPtr<Mirel> child = visit("Thinking", 0);
    playFor(1000);
    ASSERT_EQ(guests->getState(), "Thinking");
    const int thought = guests->getStateTimer().getTime();
    playFor(400);
    EXPECT_EQ(guests->getStateTimer().getTime(), thought);
    guests->mirelVisiting = false;
    playFor(400);
    EXPECT_EQ(guests->getStateTimer().getTime(), thought + 400);
}

// At a seated group's spot her tip follows the main guest's liking for her and ends the frame's
// rules: no later rule asks for its arrow that frame. A liking in between, the other spot's state
// or a tip the player has seen lets the rules go on.
TEST_F(MirelVisitTest, HerTipAtAGroupEndsTheFramesRules)
{
    // Registered so that the level builds its hints.
    app->getObjectFactory()->registerFactory("Hints", std::make_shared<Hints::HintsFactory>());
    struct Case {
        const char* state;
        int loves;
        const char* tip;
    };
    // The state names come from Mirel itself.
    const std::string addHeart = Mirel::STATE_AT_SPOT_ADD_HEART.str();
    const std::string atSpot = Mirel::STATE_AT_SPOT.str();
    const Case cases[] = {
        {addHeart.c_str(), 4, "MirelTutorial2"}, {atSpot.c_str(), 2, "MirelTutorial3"}, {atSpot.c_str(), 3, nullptr},
        {addHeart.c_str(), 2, nullptr},          {atSpot.c_str(), 4, nullptr},
        // Seen before: the last case, as the player stays.
        {addHeart.c_str(), 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.loves));
        // Only the last case marks MirelTutorial2 as never shown.
        if (&c == &cases[std::size(cases) - 1])
            player->setNeverShowHint("MirelTutorial2");
        SmartPtr<Mirel> child = visit("Eating", 1);
        // This object asks for an arrow each time, so an active arrow shows that the later rules
        // ran that frame.
        place<Object>("station", "{class = 'Object', name = 'station', needsHintArrow = function() return true end}");
        // Loves 4 while adding a heart and 2 at the spot give a tip; 3, or either factor paired
        // with the other state, gives none.
        guests->getMain()->lovesMirelFactor = c.loves;
        child->setMirelState(c.state);
        ASSERT_EQ(child->getMirelState(), c.state);
        Hints* hints = level->getHints();
        ASSERT_NE(hints, nullptr);
        hints->runTutorials();
        const HintArrowDescription* arrow = hints->findArrow("Manual arrow for 'station'");
        // A tip comes as one pending dialog on the visited table with flags 3, and the station's
        // arrow is then absent or inactive.
        if (c.tip) {
            ASSERT_EQ(hints->getPendingDialogs().size(), 1u);
            const HintDialogDescription& tip = hints->getPendingDialogs()[0];
            EXPECT_EQ(tip.id, c.tip);
            EXPECT_EQ(tip.target.peek(), table.get());
            EXPECT_EQ(tip.flags, 3);
            EXPECT_TRUE(!arrow || !arrow->active);
        } else {
            EXPECT_TRUE(hints->getPendingDialogs().empty());
            EXPECT_TRUE(arrow && arrow->active);
        }
        // The group and the table go before the level, as in TearDown.
        guests.reset();
        table.reset();
        level.reset();
    }
}

TEST_F(MirelVisitTest, HeartsShowWhatAVisitChanges)
{
    visit("Eating", 0);
    GameNode* hearts = guests->getMoodHearts();
    // Icons are the children of the hearts node that have no child of their own.
    const auto icons = [hearts]() {
        int count = 0;
        for (GameNode* child = hearts->getFirstChild(); child; child = child->getSibling())
            count += child->getFirstChild() ? 0 : 1;
        return count;
    };
    // Dropping the mood from 3 to 2 makes one icon, the sixth child, which grows from scale 0.2 to
    // 1 within 600 ms, while the fourth child's inner picture is hidden.
    run("g.mood = 2");
    ASSERT_EQ(icons(), 1);
    GameNode* lost = hearts->getFirstChild();
    for (int i = 0; i < 5; ++i)
        lost = lost->getSibling();
    auto* lostIcon = dynamic_cast<Sprite*>(lost);
    EXPECT_FALSE(hearts->getFirstChild()->getSibling()->getSibling()->getSibling()->getFirstChild()->isVisible());
    EXPECT_TRUE(playedSound("mirel_negative_effect_customer"));
    EXPECT_FLOAT_EQ(lostIcon->getScale().x, 0.2f);
    playFor(600);
    EXPECT_FLOAT_EQ(lostIcon->getScale().x, 1.0f);
    // Raising the mood back adds a second icon with the positive sound; 960 ms later the lost
    // heart's icon has left.
    run("g.mood = 3");
    EXPECT_EQ(icons(), 2);
    EXPECT_TRUE(playedSound("mirel_positive_effect_customer"));
    playFor(960);
    EXPECT_EQ(icons(), 1) << "the lost heart's icon is gone at 1550 ms";

    // Without her the hearts change silently.
    guests->mirelVisiting = false;
    played.clear();
    // After 2000 ms more, a drop to mood 1 leaves no icon and plays no sound.
    playFor(2000);
    run("g.mood = 1");
    EXPECT_EQ(icons(), 0);
    EXPECT_TRUE(played.empty());
}

// ---- the heroine carries her home --------------------------------------------------------------------

TEST_F(MirelTest, AClickSendsTheHeroineToCarryHerHome)
{
    // The hero walks at 600; she is picked up 30 to the right of her spot, rocked for 200 ms and
    // put back at 50, 60; the event script appends each onInteractionDone flag to interactions.
    SmartPtr<Mirel> child = start("mirelPlacePos = {50, 60}, mirelPickupOffset = {x = 30}, pickUpMirelDuration = 100, "
                                  "cradleSwingDuration = 200, putDownMirelDuration = 100, eventActive = true",
                                  "heroWalkSpeed = 600",
                                  ", eventDesc = {class = 'Event', onInteractionDone = function(self, done) "
                                  "interactions = (interactions or '') .. tostring(done) end}");
    // With no heroine set, the click is refused.
    EXPECT_FALSE(child->onClick()) << "no heroine";
    SmartPtr<Hero> hero = place<Hero>("hero", "{class = 'Hero', name = 'hero', x = 300, y = 100}");
    level->setHero(hero.get());
    child->setMirelState("walking around");
    child->becomeUpset();
    ASSERT_EQ(child->getLoopSampleName(), "mirel_cry:sound");

    // A click while she cries stops the cry loop, makes her unclickable, records no pick-up and
    // passes false to the event.
    EXPECT_TRUE(run("return mirel:onClick()").isTrue());
    EXPECT_EQ(child->getMirelState(), "pickup");
    EXPECT_FALSE(child->isClickable());
    EXPECT_EQ(child->getLoopSampleName(), "");
    EXPECT_EQ(events("MirelPickup"), 0) << "a crying child's pick-up is not recorded";
    EXPECT_EQ(text("interactions"), "false");
    std::vector<std::string> kinds;
    // Only the hero's tasks are kept, each turned into a label.
    for (const std::shared_ptr<Task>& task : level->getTaskSystem()->getQueue()) {
        if (task->getActor() != static_cast<Actor*>(hero.get()))
            continue;
        if (auto* walk = dynamic_cast<WalkToTask*>(task.get()))
            kinds.push_back("walk " + std::to_string(int(walk->getTarget().getPosition().x)));
        else if (auto* animation = dynamic_cast<PlayAnimationTask*>(task.get()))
            kinds.push_back(animation->getEntry().animationName.str() + (animation->getEntry().reversed ? "<" : "") +
                            " " + std::to_string(animation->getDuration()));
        else if (auto* turn = dynamic_cast<DirectionTask*>(task.get()))
            kinds.push_back("turn " + std::to_string(turn->getDirection()));
        else if (dynamic_cast<CallTask*>(task.get()))
            kinds.push_back("call");
    }
    // Walk to 130, her x of 100 plus the offset 30; pick up for 100 ms; walk to 80, her place x of
    // 50 plus 30; turn, rock for 200 ms, turn back and play the pick-up reversed for the 100 ms
    // put-down.
    EXPECT_EQ(kinds, (std::vector<std::string>{"walk 130", "call", "pickupmirel2 100", "walk 80", "turn 1",
                                               "rocking 200", "turn 2", "pickupmirel2< 100", "call"}));

    // The loops are bounded, so a stuck sequence fails instead of hanging.
    for (int i = 0; i < 100 && child->isVisible(); ++i)
        play(20);
    // Once picked up she is hidden, and the hero faces 2 while holding her.
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(hero->getDirection(), 2);
    EXPECT_EQ(hero->getAppearance("carry"), "holdmirel");
    EXPECT_TRUE(playedSound("mirel_pickup"));
    for (int i = 0; i < 200 && child->getMirelState() == "pickup"; ++i)
        play(20);
    // Put down, she is back in atMirelPlacePlay at 50, 60 with place mood 1 and is clickable, and
    // the hero faces 1 with empty arms.
    EXPECT_EQ(child->getMirelState(), "atMirelPlacePlay");
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(child->isClickable());
    EXPECT_EQ(child->getLocation(), (Point_t<float>{50, 60}));
    EXPECT_EQ(child->getPlaceMood(), 1);
    EXPECT_EQ(hero->getAppearance("carry"), "");
    EXPECT_EQ(hero->getDirection(), 1);
    EXPECT_TRUE(level->getFadeLayer()->getFirstChild()) << "the mood restore icon flies in the fade layer";

    // At her place the event hears nothing, and the pick-up is recorded.
    play(20);
    // At her place a click is accepted without telling the event again, and one MirelPickup is
    // recorded with "1-3".
    ASSERT_EQ(child->getMirelState(), "atMirelPlace");
    EXPECT_TRUE(child->onClick());
    EXPECT_EQ(text("interactions"), "false");
    EXPECT_EQ(events("MirelPickup"), 1);
    EXPECT_EQ(eventValue("MirelPickup"), "1-3");
}

TEST_F(MirelTest, TheCanOfSpeedKeepsHerBusyForHalfItsTime)
{
    // Place durations of 90000 ms keep her place mood still during the time-out.
    SmartPtr<Mirel> child = start("mirelMoodDropDuration_AtMirelPlace = {90000, 90000}, startMood = 4, "
                                  "mirelMoodDropDuration_WalkingAround = {1000, 1000, 1000, 1000, 1000}");
    SmartPtr<Object> can = place<Object>("can", "{class = 'Object', name = 'canofspeed', clickable = true}");
    child->setMirelState("atMirelPlace");
    // A 6000 ms time-out with second argument 2 plays penn-can2 at 160 ms a frame, leaves her walk
    // mood at 4 and disables the can.
    run("mirel:doTimeOut(6000, 2)");
    EXPECT_EQ(child->getMirelState(), "Timeout");
    EXPECT_EQ(child->getCurrentAnimationEntry().animationName, "penn-can2");
    EXPECT_EQ(child->getCurrentAnimationEntry().frameTime, 160);
    EXPECT_EQ(child->getWalkMood(), 4);
    EXPECT_FALSE(can->isClickable());
    // She is back at 3000 ms, half of the 6000: still in Timeout at 2960, and at her place by 3020
    // with the can clickable and no longer grey.
    playFor(2960);
    EXPECT_EQ(child->getMirelState(), "Timeout");
    playFor(60);
    EXPECT_EQ(child->getMirelState(), "atMirelPlace");
    EXPECT_TRUE(can->isClickable());
    EXPECT_EQ(can->getAppearance("grey"), "");

    // A second time-out adds to the first and keeps the state from before it.
    run("mirel:doTimeOut(1000, 1) mirel:doTimeOut(1000, 1)");
    // Two 1000 ms time-outs add up to 2000, and the saved state stays atMirelPlace, not Timeout.
    EXPECT_EQ(child->getTimeoutRemaining(), 2000);
    EXPECT_EQ(child->getStateBeforeTimeout(), "atMirelPlace");
}

TEST_F(MirelTest, ReturningHomeFromHerPlaceRunsItsEntryAgainAndWalksHome)
{
    // Her place is 50 px to the right of where she stands.
    SmartPtr<Mirel> child = start("mirelPlacePos = {150, 100}, mirelMoodDropDuration_AtMirelPlace = {90000, 90000}");
    child->setMirelState("atMirelPlacePlay");
    child->getStateTimer().setDuration(-1);
    // Returning enters walking back with the 90000 ms place duration and walks her to 150, 100
    // within 30 frames with place mood 1; the next frame passes through atMirelPlacePlay to
    // atMirelPlace.
    run("mirel:returnToMirelPlace()");
    EXPECT_EQ(child->getMirelState(), "walking back");
    EXPECT_EQ(child->getStateTimer().getDuration(), 90000);
    for (int i = 0; i < 30 && child->getMirelState() == "walking back"; ++i)
        play(20);
    EXPECT_EQ(child->getLocation(), (Point_t<float>{150, 100}));
    EXPECT_EQ(child->getPlaceMood(), 1);
    play(20);
    EXPECT_EQ(child->getMirelState(), "atMirelPlace") << "through atMirelPlacePlay";
}

// ---- the bar and the cloud ---------------------------------------------------------------------------

TEST_F(MirelTest, TheBarTakesItsColourFromTheStripAndItsLengthFromTheFraction)
{
    SmartPtr<Mirel> child = start("");
    Sprite* fill = child->getMoodBarFill();
    // The fill's width is measured before any update.
    const float width = fill->getBounds().width;
    ASSERT_GT(width, 0.0f);
    struct Case {
        float fraction;
        int column;
        float clipWidth;
    };
    // The colour column is the fraction times 4, capped at the last column: 0.5 gives 2 and 1.3
    // gives 4; the clip width is not capped, so 1.3 gives 1.3 widths.
    for (const Case& c : {Case{1.0f, 4, width}, Case{1.3f, 4, width * 1.3f}, Case{0.5f, 2, width / 2}, Case{0.0f, 0, 0.0f}}) {
        child->updateMoodBar(c.fraction);
        const Color color = fill->getFullColor();
        EXPECT_NEAR(color.red * 255, STRIP[c.column][0], 1) << c.fraction;
        EXPECT_NEAR(color.green * 255, STRIP[c.column][1], 1) << c.fraction;
        EXPECT_NEAR(color.blue * 255, STRIP[c.column][2], 1) << c.fraction;
        // The fill is clipped by a rectangle even at fraction 0.
        ASSERT_TRUE(fill->getClipShape() && fill->getClipShape()->rectangle);
        const RectangleF clip = *fill->getClipShape()->rectangle;
        EXPECT_FLOAT_EQ(clip.width, c.clipWidth) << c.fraction;
        // The clip has the bar's 30 px height, is raised by that height, and starts half the width
        // to the left of the fill's origin.
        if (c.fraction > 0) {
            EXPECT_FLOAT_EQ(clip.height, 30.0f);
            EXPECT_FLOAT_EQ(clip.y, -30.0f);
            EXPECT_FLOAT_EQ(clip.x, -width / 2);
        }
    }
}

TEST_F(MirelTest, WithoutAStripTheFillStaysGreen)
{
    // Rebuilt so that the resource list lacks mirel_bar_color; the fill then stays pure green at
    // fraction 0.2.
    withStrip = false;
    TearDown();
    SetUp();
    SmartPtr<Mirel> child = start("");
    child->updateMoodBar(0.2f);
    const Color color = child->getMoodBarFill()->getFullColor();
    EXPECT_EQ(color.red, 0.0f);
    EXPECT_EQ(color.green, 1.0f);
    EXPECT_EQ(color.blue, 0.0f);
}

TEST_F(MirelTest, TheCloudShowsAChangeAndGoes)
{
    // Blinks every 100 ms, twice.
    SmartPtr<Mirel> child = start("emoticonBlinkInterval = 100, emoticonBlinkTimes = 2");
    child->setWalkMood(2);
    // Shown for her present mood, the cloud has a single child; for a new mood a second child
    // blinks the old mood over it.
    child->showMoodCloud(2, 0);
    SpriteExt* cloud = child->getMoodCloud();
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->getParent(), child.get());
    EXPECT_EQ(cloud->getFirstChild()->getSibling(), nullptr) << "the same mood does not blink";
    child->showMoodCloud(3, 0);
    ASSERT_TRUE(cloud->getFirstChild()->getSibling()) << "the old mood blinks over the new one";

    // Without any timing keys and no minimum the cloud fades in and out in about 400 ms.
    child = nullptr;
    level.reset();
    SmartPtr<Mirel> quiet = start("");
    quiet->showMoodCloud(1, 0);
    SpriteExt* shown = quiet->getMoodCloud();
    float brightest = 0.0f;
    int gone = 0;
    // Frames of 20 ms run until the cloud is gone, for at most a second; gone keeps the
    // millisecond at which it went.
    for (int ms = 20; ms <= 1000 && !gone; ms += 20) {
        frame(20);
        brightest = std::max(brightest, shown->getFullColor().alpha);
        // Marked for removal, or already taken off her by the purge.
        gone = shown->isObsolete() || !shown->getParent() ? ms : 0;
    }
    // The cloud reaches full alpha and is gone at 400 ms, give or take 60.
    EXPECT_FLOAT_EQ(brightest, 1.0f);
    EXPECT_NEAR(gone, 400, 60);
}

} // namespace
