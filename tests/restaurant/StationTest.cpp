// Characters come to a station, are placed and leave, with every hook in its order; the station's
// capacity, its leavers' way out, its click and its faulty-selection blink.
#include "RestaurantFixture.h"
#include "level/SilentSoundFixture.h"

#include "engine/modifiers/ModifierGroup.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;

namespace {

class StationTest : public test::RestaurantTest {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        makeFloor(", eventDesc = {class = 'Event'}");
        station = place<Station>("station", "{class = 'Station', name = 'desk', x = 200, y = 300}");
        a = place<CorCharacter>("a", std::string("{") + GUEST + ", name = 'a', x = 10, y = 20}");
        b = place<CorCharacter>("b", std::string("{") + GUEST + ", name = 'b', x = 30, y = 40}");
        // Every hook writes one entry to the log.
        run(R"(log = {}
            local function note(name) return function(self, x, y) log[#log + 1] = name end end
            for _, c in ipairs({a, b}) do
                for _, hook in ipairs({'onComeToStation', 'onEnterStation', 'onLeaveStation'}) do
                    local native = c[hook]
                    c[hook] = function(self, s) log[#log + 1] = 'character.' .. hook; native(self, s) end
                end
            end
            for _, hook in ipairs({'onComeIn', 'onPlace', 'onLeave', 'onLeaveCharacter'}) do
                station[hook] = note('station.' .. hook)
            end)");
    }

    void TearDown() override
    {
        station.reset();
        a.reset();
        b.reset();
        RestaurantTest::TearDown();
    }

    std::string log()
    {
        return run("local s = table.concat(log, ' ') log = {} return s").toString().str();
    }

    SmartPtr<Station> station;
    SmartPtr<CorCharacter> a;
    SmartPtr<CorCharacter> b;
};

TEST_F(StationTest, ComeInPlaceAndLeaveCallTheirHooksInOrder)
{
    // Without level or event hooks only the character's and the station's run.
    run("station:comeIn(a)");
    EXPECT_EQ(log(), "character.onComeToStation station.onComeIn");
    run(R"(level.onComeToStation = function(self, s, c) log[#log + 1] = 'level.onComeToStation' end
           level.onEnterStation = function(self, s, c) log[#log + 1] = 'level.onEnterStation' end
           level.event.onComeToStation = function(self, s, c) log[#log + 1] = 'event.onComeToStation' end
           level.event.onEnterStation = function(self, s, c) log[#log + 1] = 'event.onEnterStation' end)");
    run("station:comeIn(b)");
    EXPECT_EQ(log(), "character.onComeToStation station.onComeIn level.onComeToStation event.onComeToStation");
    run("station:place(a)");
    EXPECT_EQ(log(), "character.onEnterStation station.onPlace level.onEnterStation event.onEnterStation");
    EXPECT_EQ(a->getStation(), station.get());
    EXPECT_FALSE(station->isWorkDone());
    // No level or event hook on leaving, and the character's own hook between the station's two.
    run("station:leave(a)");
    EXPECT_EQ(log(), "station.onLeave character.onLeaveStation station.onLeaveCharacter");
    EXPECT_EQ(a->getStation(), nullptr);
    EXPECT_EQ(station->numOccupants(), 0);
    EXPECT_EQ(station->numIncoming(), 1);
    // A hook that is false counts as unset.
    run("level.onEnterStation = false");
    run("station:place(b)");
    EXPECT_EQ(log(), "character.onEnterStation station.onPlace event.onEnterStation");
}

TEST_F(StationTest, EdgeCasesOfTheProtocol)
{
    // Placed without coming in.
    run("station:place(a)");
    EXPECT_EQ(station->numOccupants(), 1);
    EXPECT_EQ(station->numIncoming(), 0);
    log();
    // Coming in while placed calls nothing.
    run("station:comeIn(a)");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(station->numIncoming(), 0);
    run("station:removeOccupant(a)");
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(check("return station:getOccupant(0) == nil"));

    // One place, A on the way: full for B only.
    run("station:comeIn(a)");
    EXPECT_FALSE(check("return station:isFullyOccupiedFor(a)"));
    EXPECT_TRUE(check("return station:isFullyOccupiedFor(b)"));
    EXPECT_FALSE(check("return station:canPlace(b)"));
    EXPECT_TRUE(check("return station:canPlace(a)"));
    EXPECT_EQ(run("return station.totalOccupants").toInt(), 1);

    // Locked: nobody, even on an empty station.
    SmartPtr<Station> empty = place<Station>("empty", "{class = 'Station', name = 'empty'}");
    {
        const LockHolder lock = empty->lock();
        EXPECT_FALSE(check("return empty:canPlace(b)"));
    }
    EXPECT_TRUE(check("return empty:canPlace(b)"));
}

TEST_F(StationTest, LeaversGoToTheExitAndBackIntoTheGameLayer)
{
    // A station without "exitPos" sends leavers to where it stood at setup.
    run("station:place(a)");
    station->addChild(a.get());
    run("station:leave(a)");
    EXPECT_EQ(a->getLocation().x, 200.0f);
    EXPECT_EQ(a->getLocation().y, 300.0f);
    EXPECT_EQ(a->getParent(), level->getGameLayer());

    // (0, 120): the position stays, the layer move happens.
    run("station.exitPos = {0, 120}");
    a->setLocation(5.0f, 6.0f);
    run("station:place(a)");
    station->addChild(a.get());
    EXPECT_TRUE(check("return station:leave(a) == nil"));
    EXPECT_EQ(a->getLocation().x, 5.0f);
    EXPECT_EQ(a->getLocation().y, 6.0f);
    EXPECT_EQ(a->getParent(), level->getGameLayer());

    // A desk's customers stay where they stand.
    SmartPtr<Desk> desk = place<Desk>("counter", "{class = 'Desk', name = 'counter', x = 400, y = 500}");
    run("counter:place(b)");
    run("counter:leave(b)");
    EXPECT_EQ(b->getLocation().x, 30.0f);
    EXPECT_EQ(b->getLocation().y, 40.0f);
}

TEST_F(StationTest, InsideAppearanceAndStationAnimationAreWornWhilePlaced)
{
    run("station.insideAppearance = 'busy' station.stationAnimation = 'work' station.stationAnimationFrameTime = 70");
    run("station:place(a)");
    EXPECT_EQ(a->getAppearance("station"), "busy");
    run("station:onPlaceCharacter(a)");
    EXPECT_EQ(a->getCurrentAnimationEntry().animationName, "work");
    EXPECT_EQ(a->getCurrentAnimationEntry().cycles, -1);
    EXPECT_EQ(a->getCurrentAnimationEntry().frameTime, 70);
    EXPECT_EQ(a->getCurrentAnimationEntry().whenFinished, Animation::STAY);
    run("station:leave(a)");
    bool kept = false;
    for (const AppearanceEntry& entry : a->getAppearances())
        kept = kept || entry.id == "station";
    EXPECT_FALSE(kept);
}

// Scripts name a character by its table or by the link of a live one; a destroyed character's old
// link and another class's object do nothing.
TEST_F(StationTest, CharactersAreTakenOnlyAsLiveCharacters)
{
    state->getGlobals()["aLink"].setPointer(static_cast<LuaObject*>(a.get()));
    run("station:place(aLink)");
    EXPECT_EQ(station->getOccupant(0), a.get());
    run("station:removeOccupant(a)");

    {
        SmartPtr<CorCharacter> gone = place<CorCharacter>("gone", std::string("{") + GUEST + ", name = 'gone'}");
        state->getGlobals()["goneLink"].setPointer(static_cast<LuaObject*>(gone.get()));
        gone->setObsolete(true);
        run("gone = nil");
    }
    frame(16);
    run("station:place(goneLink) station:comeIn(goneLink)");
    run("station:place(level) station:comeIn(station) station:place(42)");
    EXPECT_EQ(station->numOccupants(), 0);
    EXPECT_EQ(station->numIncoming(), 0);
}

TEST_F(StationTest, ClickRunsAddToStationTask)
{
    EXPECT_FALSE(check("return station:onClick()"));
    run("function station:addToStationTask() log[#log + 1] = 'added' return true end");
    EXPECT_TRUE(check("return station:onClick()"));
    EXPECT_EQ(log(), "added");
}

TEST_F(StationTest, FaultySelectionBlinksRedWithTheBadSound)
{
    run("station:blinkFaultySelection()");
    const std::shared_ptr<ModifierGroup> first = station->getFaultySelectionBlink();
    ASSERT_TRUE(first);
    run("station:blinkFaultySelection()");
    const std::shared_ptr<ModifierGroup> second = station->getFaultySelectionBlink();
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isCancelled());
    EXPECT_TRUE(station->getFullColor().isWhite());
    // The level's animation root holds the one running blink.
    int running = 0;
    for (const auto& modifier : Level::getAnimationRoot(utf8string())->getContents())
        running += !modifier->isCancelled() && std::dynamic_pointer_cast<ModifierGroup>(modifier) ? 1 : 0;
    EXPECT_EQ(running, 1);

    frame(0);
    frame(120);
    EXPECT_EQ(station->getFullColor(), Color::RED);
    run("station:stopFaultySelectionBlink()");
    EXPECT_TRUE(station->getFullColor().isWhite());
    EXPECT_FALSE(station->getFaultySelectionBlink());
    // Also without a blink.
    station->setColor(Color::RED);
    run("station:stopFaultySelectionBlink()");
    EXPECT_TRUE(station->getFullColor().isWhite());
}

using StationSoundTest = test::WithSilentSound<test::RestaurantTest>;

// Every blink plays the "bad" sound once.
TEST_F(StationSoundTest, EachFaultySelectionBlinkPlaysTheBadSound)
{
    ASSERT_TRUE(SoundManager::isSoundAvailable());
    folder.write("bad.lua", R"(resourceList = { ["ping.wav"] = { class = "Sound", id = "SOUND_EVENT_BAD", sections = "sound" } })");
    resources->addResourceFile("bad.lua");
    resources->readResourceList();
    makeFloor();
    SmartPtr<Station> station = place<Station>("station", "{class = 'Station', name = 'desk'}");
    for (int call = 0; call < 2; ++call) {
        EXPECT_FALSE(audible()) << call;
        station->blinkFaultySelection();
        frame(16);
        EXPECT_TRUE(audible()) << call;
        // The one-second tone runs out.
        for (int i = 0; i < 60; ++i)
            audible();
    }
}

} // namespace
