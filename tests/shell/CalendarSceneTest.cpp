// The calendar: days filled from the profile, locks, stars, replays and scrolling, the area
// patches, the presentation of a newly reached day and the counters of its two buttons.
#include "GameSceneFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/media/ParticleEffect.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollPanel.h"
#include "engine/widgets/Switch.h"
#include "particles/ParticleFixtures.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/DaySprite.h"
#include "game/shell/PatchSprite.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// Three areas of 1000 units from levels 1, 11 and 21; sixty day cells 80 units apart; extra
// objects of levels 5, 11 and 12; the six restaurant pictures and the two buttons with counters.
const char* const kCalendarScript = R"(
texts.CTEXT_DIGIT_GROUPING_SYMBOL = ","
setups = { swtch = { class = "Switch", group = 3, x = 5 } }
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/" .. e .. "_" .. s .. ".lua" } } } end
end
local content = {
    { class = "PatchSprite", name = "patch1", levelStartId = 1, numLevels = 10, x = 0, y = 100,
      imageName = "area:calendar", imageGrayName = "area_gray:calendar" },
    { class = "PatchSprite", name = "patch2", levelStartId = 11, x = 2000, y = 100,
      imageName = "area:calendar", imageGrayName = "area_gray:calendar" },
    { class = "PatchSprite", name = "patch3", levelStartId = 21, x = 4000, y = 100,
      imageName = "area:calendar", imageGrayName = "area_gray:calendar" },
}
for _, name in ipairs({ "extraObject5_1", "extraObject5_2", "extraObject5_4", "extraObject11_1", "extraObject11_2",
        "extraObject11_4", "extraObject12_1" }) do
    content[#content + 1] = { class = "Sprite", name = name, image = "deco:calendar", x = 2100, y = 500 }
end
for n = 1, 60 do
    content[#content + 1] = { class = "DaySprite", name = "day" .. n, x = 80 * n, y = 700 }
end
local components = {
    { class = "ScrollPanel", name = "scroll", width = 2048, height = 1400, components = content },
    { class = "Button", name = "collectables", image = "button:selection_scene", x = 1600, y = 1420, visible = false },
    { class = "Sprite", name = "collectables_left", image = "deco:calendar", x = 1700, y = 1400 },
    { class = "Label", name = "collectables_left_text", text = "?", x = 1700, y = 1400 },
    { class = "Button", name = "lovemoments", image = "button:selection_scene", x = 200, y = 1420 },
    { class = "Sprite", name = "lovemoments_left", image = "deco:calendar", x = 300, y = 1400 },
    { class = "Label", name = "lovemoments_left_text", text = "?", x = 300, y = 1400 },
    { class = "Button", name = "play", image = "button:selection_scene", x = 900, y = 1420 },
}
for r = 1, 6 do
    components[#components + 1] = { class = "Button", name = "rest" .. r, image = "rest" .. r .. ":calendar",
        x = 300 * r, y = 20 }
end
scenes.calendar_extrava = { class = "CalendarScene", components = components,
    addScrollBar = function(self) scrollBarCalls = (scrollBarCalls or 0) + 1 end }
scenes.trophy = { class = "CorScene" }
scenes.scrapbooks = { class = "CorScene" }
dialogs.startlevel = { class = "Dialog" }
dialogs.restartlevel = { class = "Dialog" }
)";

const char* const kCalendarResources = R"(
resourceList["gfx/area.png"] = { class = "Image", id = "area", sections = "calendar" }
resourceList["gfx/area_gray.png"] = { class = "Image", id = "area_gray", sections = "calendar" }
resourceList["gfx/deco.png"] = { class = "Image", id = "deco", sections = "calendar" }
resourceList["gfx/day.png"] = { class = "Image", id = "button_day", sections = "calendar", cols = 2 }
resourceList["gfx/lock.png"] = { class = "Image", id = "button_locked", sections = "calendar" }
resourceList["gfx/stars.png"] = { class = "Image", id = "stars", sections = "calendar", cols = 3 }
resourceList["particles/effects.pyro"] = { class = "Pyro", id = "effects", sections = "particles" }
for r = 1, 6 do
    table.insert(resourceList, { class = "Image", id = "rest" .. r, sections = "calendar", file = "gfx/rest.png" })
    table.insert(resourceList, { class = "Image", id = "rest" .. r .. "-locked", sections = "calendar",
        file = "gfx/rest_locked.png" })
end
)";

// A profile whose trophies are counted by the test: the profile keeps no trophies yet.
class TrophyCountingPlayer : public CorPlayer {
public:
    int countNewTrophies() const override { return newTrophies; }
    int newTrophies = 0;
};

class CalendarSceneTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        write("script/resources.lua", std::string(kGameResources) + kCalendarResources);
        write("gfx/area.png", NX2Test::makeSolidPng(1000, 200, 60, 160, 60, 255));
        write("gfx/area_gray.png", NX2Test::makeSolidPng(1000, 200, 120, 120, 120, 255));
        write("gfx/deco.png", NX2Test::makeSolidPng(40, 60, 200, 100, 40, 255));
        write("gfx/day.png", NX2Test::makeSolidPng(120, 60, 230, 220, 200, 255));
        write("gfx/lock.png", NX2Test::makeSolidPng(60, 60, 90, 90, 90, 255));
        write("gfx/stars.png", NX2Test::makeSolidPng(150, 30, 250, 210, 40, 255));
        write("gfx/rest.png", NX2Test::makeSolidPng(200, 80, 180, 60, 40, 255));
        write("gfx/rest_locked.png", NX2Test::makeSolidPng(200, 80, 80, 80, 80, 255));
        const std::vector<uint8_t> effects = ParticleTest::bytesOf(sparkles());
        write("particles/effects.pyro", std::string(effects.begin(), effects.end()));
    }

    // The calendar's emitters, emitting for ever so that their effects stay for the counts.
    static ParticleTest::particles::EffectFile sparkles()
    {
        return ParticleTest::everlastingEmitters({"sparkle_table", "got_expert"});
    }

    void TearDown() override
    {
        finish();
        GameSceneTest::TearDown();
    }

    // The scene goes before the application it lives in.
    void finish()
    {
        scene = nullptr;
        stop();
    }

    // The profile as the player file holds it: the unlocked day, the current position and more
    // keys (a Lua table body). Unless the keys say otherwise, the buttons still wait for their
    // introduction.
    static std::string profile(int unlockedEpisode, int unlockedShift, int episode, int shift,
                               const std::string& more = "")
    {
        return "{ class = 'CorPlayer', _name = 'Ann', _unlockedEpisode = " + std::to_string(unlockedEpisode) +
               ", _unlockedShift = " + std::to_string(unlockedShift) + ", _episodeId = " + std::to_string(episode) +
               ", _shiftId = " + std::to_string(shift) +
               (more.empty() ? "" : ", " + more) + " }";
    }

    // Marks the days up to the last one given as presented, so that only later days are new.
    static std::string presentedUpTo(int last)
    {
        std::string sh = "sh = {";
        for (int e = 1; e <= 6; ++e) {
            sh += " {";
            for (int s = 1; s <= 10; ++s)
                sh += 10 * (e - 1) + s <= last ? " { sua = true }," : " {},";
            sh += " },";
        }
        return sh + " }";
    }

    CalendarScene* openCalendar(const std::string& withProfile)
    {
        profiles = withProfile;
        startGame(kCalendarScript);
        scene = enter("calendar");
        return dynamic_cast<CalendarScene*>(scene.get());
    }

    DaySprite* day(int n) const { return calendar()->getDay(n - 1); }
    CalendarScene* calendar() const { return dynamic_cast<CalendarScene*>(scene.get()); }
    std::shared_ptr<Image> image(const char* key) const { return app->getResourceManager()->getImage(key); }

    static int checkedDay(const CalendarScene& calendar)
    {
        int checked = 0;
        for (int i = 0; i < CalendarScene::DAY_COUNT; ++i) {
            DaySprite* cell = calendar.getDay(i);
            if (cell && cell->getDaySwitch() && cell->getDaySwitch()->isChecked())
                checked = checked ? -1 : i + 1;
        }
        return checked;
    }

    // The day switch's click as the switch makes it: its handler with the table and its target.
    static void click(Switch& daySwitch, int junk = 99)
    {
        const LuaVar handler = daySwitch.getCallback().toLuaVar();
        ASSERT_TRUE(handler.isCallable());
        handler.call(daySwitch.getLuaTable(), junk, "junk");
    }

    std::string openDialogs() const
    {
        std::string names;
        for (const char* name : {"startlevel", "restartlevel"})
            if (manager->getCurrentScene()->findDialog(name))
                names += name;
        return names;
    }

    // The sprites the calendar put over a cell besides its own parts: the new day's lock.
    static std::vector<Sprite*> extraChildren(DaySprite& cell)
    {
        std::vector<Sprite*> found;
        for (GameNode* child = cell.getFirstChild(); child; child = child->getSibling()) {
            if (child == cell.getDaySwitch() || child == cell.getLockButton() || child == cell.getDayLabel() ||
                child == cell.getStarsSprite() || child->isObsolete())
                continue;
            found.push_back(dynamic_cast<Sprite*>(child));
        }
        return found;
    }

    static std::vector<ParticleEffect*> effects(GameNode& node)
    {
        std::vector<ParticleEffect*> found;
        for (GameNode* child = node.getFirstChild(); child; child = child->getSibling())
            if (auto* effect = dynamic_cast<ParticleEffect*>(child))
                found.push_back(effect);
        return found;
    }

    SmartPtr<Scene> scene;
};

TEST_F(CalendarSceneTest, DaysRestaurantsAndTheCheckFollowTheProfile)
{
    struct Case {
        int unlockedEpisode, unlockedShift, episode, shift;
        int playableDays;
        int lockedRestaurantsFrom;
        int checked; // 0: none
    };
    const Case cases[] = {
        // A new profile: only day 1, checked; nothing presented.
        {1, 1, 1, 1, 1, 2, 1},
        {3, 5, 3, 5, 25, 4, 25},
        // After the last day every day and restaurant is reached.
        {7, 1, 6, 10, 60, 7, 60},
        // The current day is locked: the last day filled stays checked.
        {2, 4, 3, 2, 14, 3, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unlockedEpisode) + "/" + std::to_string(c.unlockedShift));
        CalendarScene* cal = openCalendar(profile(c.unlockedEpisode, c.unlockedShift, c.episode, c.shift,
                                                  presentedUpTo(c.playableDays)));
        ASSERT_NE(cal, nullptr);
        for (int n = 1; n <= 60; ++n) {
            const bool playable = n <= c.playableDays;
            EXPECT_EQ(day(n)->getDaySwitch() != nullptr, playable) << n;
            EXPECT_EQ(day(n)->getLockButton() != nullptr, !playable) << n;
            if (!playable) {
                EXPECT_FALSE(day(n)->getLockButton()->isEnabled());
            }
        }
        EXPECT_EQ(checkedDay(*cal), c.checked);
        for (int r = 1; r <= 6; ++r) {
            auto* rest = cal->findChild<Button>(utf8string("rest" + std::to_string(r)));
            const std::string key = "rest" + std::to_string(r) + (r >= c.lockedRestaurantsFrom ? "-locked" : "") +
                                    ":calendar";
            EXPECT_EQ(rest->getImage(), image(key.c_str())) << r;
            EXPECT_FALSE(rest->isEnabled());
        }
        for (int n = 1; n <= 60; ++n)
            EXPECT_TRUE(extraChildren(*day(n)).empty()) << n;
        EXPECT_EQ(global("scrollBarCalls").toInt(), 1);
        finish();
    }
}

TEST_F(CalendarSceneTest, DaysOpenTheStartOrTheReplayCardAndPlayTakesTheCurrentDay)
{
    CalendarScene* cal = openCalendar(profile(3, 5, 3, 5, presentedUpTo(25)));
    click(*day(25)->getDaySwitch());
    EXPECT_EQ(openDialogs(), "startlevel");
    EXPECT_EQ(player()->getLevelScriptPath(), "script/levels/3_5.lua");
    manager->getCurrentScene()->removeAllDialogs();
    // Whatever the click passes, the switch starts its own day.
    click(*day(14)->getDaySwitch(), 3);
    EXPECT_EQ(openDialogs(), "restartlevel");
    EXPECT_EQ(player()->getEpisode(), 2);
    EXPECT_EQ(player()->getShiftId(), 4);
    finish();

    struct Case {
        std::string profile;
        bool noShift;
        int episode, shift;
        const char* dialog;
    };
    // A profile is read with a shift chosen; none is chosen once a scene leaves the shift open.
    const Case cases[] = {
        // No shift chosen: the last one played.
        {profile(2, 4, 2, 1), true, 2, 3, "restartlevel"},
        // No shift chosen and nothing played yet: the first.
        {profile(2, 1, 2, 1), true, 2, 1, "startlevel"},
        {profile(7, 1, 6, 10), false, 6, 10, "restartlevel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        cal = openCalendar(c.profile);
        if (c.noShift)
            player()->setEpisodeAndShift(c.episode, -1);
        cal->handleCommand("play", nullptr);
        EXPECT_EQ(openDialogs(), c.dialog);
        EXPECT_EQ(player()->getEpisode(), c.episode);
        EXPECT_EQ(player()->getShiftId(), c.shift);
        finish();
    }
}

TEST_F(CalendarSceneTest, APositionAfterTheLastDayIsSetBackAndTheResultDropped)
{
    profiles = profile(7, 1, 6, 10);
    startGame(kCalendarScript);
    player()->setEpisodeAndShift(7, 1);
    player()->setEndLevelInfo(std::make_shared<EndLevelInfo>());
    enter("calendar");
    EXPECT_EQ(player()->getEpisode(), 6);
    EXPECT_EQ(player()->getShiftId(), 10);
    EXPECT_EQ(player()->getEndLevelInfo(), nullptr);
}

TEST_F(CalendarSceneTest, ScrollingGoesToTheCurrentDayAndTheEndsOfTheMap)
{
    struct Case {
        std::string profile;
        float fraction; // < 0: the day's share of the map
        int day;
    };
    const Case cases[] = {
        {profile(1, 8, 1, 8), 0.0f, 0},
        {profile(3, 5, 3, 5), -1.0f, 25},
        // A locked current day: the highest day reached.
        {profile(2, 4, 3, 2), -1.0f, 14},
        {profile(7, 1, 6, 10), 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        CalendarScene* cal = openCalendar(c.profile);
        ScrollPanel* scroll = cal->getScrollArea();
        Sprite* content = scroll->getScrollArea();
        // The map ends with the last area.
        EXPECT_FLOAT_EQ(content->getBounds().width, 5000.0f);
        const float fraction = c.fraction >= 0.0f ? c.fraction : day(c.day)->getX() / 5000.0f;
        EXPECT_NEAR(content->getX(), -fraction * scroll->getOverflowX(), 0.5f);
        finish();
    }

    // An empty map scrolls to its start.
    CalendarScene* cal = openCalendar(profile(3, 5, 3, 5));
    cal->getScrollArea()->getScrollArea()->setWidth(0.0f);
    cal->scrollToDay(3, 24);
    EXPECT_FALSE(std::isnan(cal->getScrollArea()->getScrollArea()->getX()));
    EXPECT_FLOAT_EQ(cal->getScrollArea()->getScrollArea()->getX(), 0.0f);
}

TEST_F(CalendarSceneTest, AnActivatedWindowTurnsNewlyReachedLocksIntoCheckedSwitches)
{
    CalendarScene* cal = openCalendar(profile(1, 3, 1, 2, presentedUpTo(3)));
    EXPECT_EQ(checkedDay(*cal), 2);
    player()->setUnlocked(1, 4);
    app->postMessage(Message(MSG_ACTIVATED, new TemplateMessageData<bool>(false)));
    frames(1, 0);
    EXPECT_NE(day(4)->getLockButton(), nullptr);
    app->postMessage(Message(MSG_ACTIVATED, new TemplateMessageData<bool>(true)));
    frames(1, 0);
    ASSERT_NE(day(4)->getDaySwitch(), nullptr);
    EXPECT_EQ(day(4)->getLockButton(), nullptr);
    EXPECT_EQ(checkedDay(*cal), 4);
    // Not presented: no lock over it, and the next calendar still presents it.
    EXPECT_TRUE(extraChildren(*day(4)).empty());
    EXPECT_FALSE(player()->getShiftStatistics(1, 4)->sua);
}

TEST_F(CalendarSceneTest, ACellShowsItsStarsNumberAndSwitch)
{
    const std::string stars =
        "sh = { { {}, { completedLevel = 0 }, { completedLevel = 1 }, { completedLevel = 2 }, { completedLevel = 3 },"
        " { completedLevel = 7 } }, {}, { {}, {}, { completedLevel = -1 } } }";
    CalendarScene* cal = openCalendar(profile(3, 5, 3, 5, stars));
    ASSERT_NE(cal, nullptr);
    struct Case {
        int day;
        int frame; // -1: no stars
    };
    for (const Case c : {Case{1, -1}, Case{2, -1}, Case{3, 0}, Case{4, 1}, Case{5, 2}, Case{6, 2}, Case{23, -1}}) {
        SCOPED_TRACE(c.day);
        DaySprite* cell = day(c.day);
        ASSERT_EQ(cell->getStarsSprite() != nullptr, c.frame >= 0);
        if (c.frame >= 0) {
            EXPECT_EQ(cell->getStarsSprite()->getFrame(), c.frame);
            EXPECT_EQ(cell->getStarsSprite()->getImage(), image("stars:calendar"));
        }
    }
    DaySprite* cell = day(23);
    EXPECT_EQ(cell->getDayLabel()->getText(), "3");
    EXPECT_FLOAT_EQ(cell->getDayLabel()->getY(), -9.0f);
    Switch* daySwitch = cell->getDaySwitch();
    // The script's look, with the calendar's group and picture over it.
    EXPECT_EQ(daySwitch->getGroup(), DaySprite::SWITCH_GROUP);
    EXPECT_FLOAT_EQ(daySwitch->getX(), 5.0f);
    EXPECT_EQ(daySwitch->getImage(), image("button_day:calendar"));
    EXPECT_TRUE(daySwitch->isEnabled());
}

TEST_F(CalendarSceneTest, FillingDaysLeavesTheLastCheckedAndAClickKeepsTheCheck)
{
    profiles = profile(1, 1, 1, 1);
    startGame(kCalendarScript);
    scene = enter("calendar");
    // Fourteen cells filled on their own: the last one filled is the checked one.
    SmartPtr<Sprite> row(new Sprite());
    scene->addChild(row.get());
    std::vector<SmartPtr<DaySprite>> cells;
    int clicks = 0;
    for (int n = 1; n <= 14; ++n) {
        cells.emplace_back(new DaySprite());
        row->addChild(cells.back().get());
        cells.back()->fillPlayable(n, 0, PointF{0.0f, 0.0f}, [&clicks]() { ++clicks; });
    }
    int checked = 0;
    for (const auto& cell : cells)
        checked += cell->getDaySwitch()->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(cells.back()->getDaySwitch()->isChecked());
    // The calendar's own day 1 was unchecked too: one group over the whole tree.
    EXPECT_FALSE(day(1)->getDaySwitch()->isChecked());

    std::vector<std::string> played;
    Button::setSoundPlayer([&played](const utf8string& key) { played.push_back(key.str()); });
    // A release on the checked switch keeps it checked, plays nothing and still reaches the handler.
    Switch& last = *cells.back()->getDaySwitch();
    last.setState(Button::STATE_PRESSED, true);
    MouseMessageData mouse;
    const PointF centre = last.getScreenCenter();
    mouse.x = centre.x;
    mouse.y = centre.y;
    ASSERT_TRUE(last.isInside(mouse.x, mouse.y));
    last.onMouseLeftUp(&mouse);
    EXPECT_TRUE(last.isChecked());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(played.empty());
    // An unchecked one becomes the checked one.
    Switch& first = *cells.front()->getDaySwitch();
    first.setState(Button::STATE_PRESSED, true);
    const PointF other = first.getScreenCenter();
    mouse.x = other.x;
    mouse.y = other.y;
    first.onMouseLeftUp(&mouse);
    EXPECT_TRUE(first.isChecked());
    EXPECT_FALSE(last.isChecked());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(played, std::vector<std::string>{"SOUND_CHECKBOX_ON:default"});
    Button::setSoundPlayer(nullptr);
}

TEST_F(CalendarSceneTest, ALayoutWithoutItsNodesSkipsWhatNeedsThemAndSaysSo)
{
    std::string logged;
    setLogHook([&logged](const utf8string& line) { logged += line.str(); });
    profiles = profile(2, 3, 2, 2);
    startGame(std::string(kCalendarScript) + "scenes.calendar_extrava = { class = 'CalendarScene' }\n");
    scene = enter("calendar");
    frames(2, 50);
    setLogHook({});
    EXPECT_EQ(calendar()->getScrollArea(), nullptr);
    EXPECT_EQ(calendar()->getDay(0), nullptr);
    EXPECT_NE(logged.find("no scroll area \"scroll\""), std::string::npos) << logged;
    EXPECT_NE(logged.find("no addScrollBar"), std::string::npos);
    EXPECT_NE(logged.find("\"collectables\""), std::string::npos);
    // The commands still work.
    calendar()->handleCommand("play", nullptr);
    EXPECT_EQ(openDialogs(), "restartlevel");
    calendar()->handleCommand("collectables", nullptr);
    EXPECT_EQ(pendingName(), "(none)");
    calendar()->handleCommand("mainmenu", nullptr);
    EXPECT_EQ(pendingName(), "selection");
}


TEST_F(CalendarSceneTest, PatchesShowTheirAreaAndExtraObjectsByProgress)
{
    struct Case {
        int unlockedEpisode, unlockedShift;
        bool coloured;
        bool first, second; // the extra objects of levels 11 and 12 shown
    };
    for (const Case c : {Case{1, 9, false, false, false}, Case{2, 1, true, true, false}, Case{2, 2, true, true, true},
                         Case{7, 1, true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.unlockedEpisode) + "/" + std::to_string(c.unlockedShift));
        CalendarScene* cal = openCalendar(
            profile(c.unlockedEpisode, c.unlockedShift, 1, 1, presentedUpTo(60)));
        PatchSprite& patch = *cal->getPatches().at(1);
        EXPECT_EQ(patch.getImage(), image(c.coloured ? "area:calendar" : "area_gray:calendar"));
        for (const char* name : {"extraObject11_1", "extraObject11_2"}) {
            auto* object = cal->findChild<Sprite>(name);
            EXPECT_EQ(object->isVisible(), c.first) << name;
            EXPECT_FLOAT_EQ(object->getScale().x, c.first ? 1.0f : 0.0f) << name;
        }
        EXPECT_EQ(cal->findChild<Sprite>("extraObject12_1")->isVisible(), c.second);
        // After a gap nothing more belongs to the group.
        EXPECT_EQ(patch.getExtraObjects(0).size(), 2u);
        EXPECT_TRUE(cal->findChild<Sprite>("extraObject11_4")->isVisible());
        EXPECT_FLOAT_EQ(cal->findChild<Sprite>("extraObject11_4")->getScale().x, 1.0f);
        finish();
    }

    // A patch of level 5: its group is 5_1 and 5_2; more groups than two count as two.
    profiles = profile(1, 3, 1, 1);
    startGame(std::string(kCalendarScript) + "scenes.calendar_extrava.components[1].components[1].levelStartId = 5\n");
    scene = enter("calendar");
    PatchSprite& five = *calendar()->getPatches().at(0);
    ASSERT_EQ(five.getExtraObjects(0).size(), 2u);
    EXPECT_EQ(five.getExtraObjects(0)[1].get(), calendar()->findChild<Sprite>("extraObject5_2"));
    EXPECT_FALSE(five.getExtraObjects(0)[0]->isVisible());
    five.setUnlocked(true, 5);
    EXPECT_TRUE(five.getExtraObjects(0)[0]->isVisible());
    EXPECT_EQ(five.getImage(), image("area:calendar"));
}

TEST_F(CalendarSceneTest, TheUnlockBlinksAGreyCopyAwayAndExtraObjectsPopUp)
{
    CalendarScene* cal = openCalendar(profile(7, 1, 1, 1, presentedUpTo(60)));
    PatchSprite& patch = *cal->getPatches().at(1);
    patch.playUnlockAnimation();
    auto* gray = dynamic_cast<Sprite*>(patch.getLastChild());
    ASSERT_NE(gray, nullptr);
    const WeakRef<GameNode> grayLink(gray);
    EXPECT_EQ(gray->getImage(), image("area_gray:calendar"));
    EXPECT_FLOAT_EQ(gray->getX(), 0.0f);
    frames(1, 0);
    // Three blinks of 250 ms each way, ending opaque.
    frames(5, 50);
    EXPECT_LT(gray->getFullColor().alpha, 0.05f);
    frames(5, 50);
    EXPECT_GT(gray->getFullColor().alpha, 0.95f);
    frames(20, 50);
    EXPECT_GT(gray->getFullColor().alpha, 0.95f);
    // Then a fade of 250 ms, and the copy goes.
    frames(3, 50);
    EXPECT_LT(gray->getFullColor().alpha, 0.7f);
    EXPECT_GT(gray->getFullColor().alpha, 0.3f);
    frames(4, 50);
    EXPECT_EQ(grayLink.lock(), nullptr);

    Sprite& object = *patch.getExtraObjects(0)[0];
    patch.popUpExtraObjects(0, 100);
    EXPECT_TRUE(object.isVisible());
    EXPECT_FLOAT_EQ(object.getScale().x, 0.0f);
    frames(1, 0);
    frames(2, 50);
    EXPECT_FLOAT_EQ(object.getScale().x, 0.0f);
    // The skew unwinds in 200 ms while the scale grows over 300 ms.
    frames(2, 50);
    EXPECT_GT(object.getSkewX(), 0.0f);
    EXPECT_LT(object.getSkewX(), 1.0f);
    EXPECT_GT(object.getScale().x, 0.0f);
    frames(2, 50);
    EXPECT_FLOAT_EQ(object.getSkewX(), 0.0f);
    EXPECT_LT(object.getScale().x, 1.0f);
    frames(2, 50);
    EXPECT_FLOAT_EQ(object.getScale().x, 1.0f);
}

TEST_F(CalendarSceneTest, ANewDayIsPresentedOnceTheLatestFirst)
{
    // Days 13 and 15 have not been presented; the latest goes first, the other waits.
    std::string sh = "sh = { {";
    for (int s = 1; s <= 10; ++s)
        sh += " { sua = true },";
    sh += " }, { {sua = true}, {sua = true}, {}, {sua = true}, {} } }";
    openCalendar(profile(2, 5, 2, 5, sh));
    EXPECT_TRUE(player()->getShiftStatistics(2, 5)->sua);
    EXPECT_FALSE(player()->getShiftStatistics(2, 3)->sua);
    ASSERT_EQ(extraChildren(*day(15)).size(), 1u);
    Sprite* lock = extraChildren(*day(15))[0];
    EXPECT_EQ(lock->getImage(), image("button_locked:calendar"));
    EXPECT_FLOAT_EQ(lock->getY(), 10.0f);
    // The checked day waits small under its lock.
    EXPECT_FLOAT_EQ(day(15)->getDaySwitch()->getScale().x, 0.8f);
    EXPECT_TRUE(extraChildren(*day(13)).empty());

    // The next visit presents the day that waited, and day 15 no more.
    scene = nullptr;
    scene = enter("calendar");
    EXPECT_EQ(extraChildren(*day(13)).size(), 1u);
    EXPECT_TRUE(extraChildren(*day(15)).empty());
    EXPECT_TRUE(player()->getShiftStatistics(2, 3)->sua);
    // Day 13 is not the checked one: it keeps its size.
    EXPECT_FLOAT_EQ(day(13)->getDaySwitch()->getScale().x, 1.0f);
}

TEST_F(CalendarSceneTest, ANewAreaHoldsTheLockUntilItsPatchHasUnlocked)
{
    struct Case {
        int patchStart;
        int lockDelay;
        bool patchUnlocks;
    };
    for (const Case c : {Case{11, 1800, true}, Case{10, 0, false}}) {
        SCOPED_TRACE(c.patchStart);
        profiles = profile(2, 1, 2, 1, presentedUpTo(10));
        startGame(std::string(kCalendarScript) + "scenes.calendar_extrava.components[1].components[2].levelStartId = " +
                  std::to_string(c.patchStart) + "\n");
        scene = enter("calendar");
        PatchSprite& patch = *calendar()->getPatches().at(1);
        // The unlock starts at once: the grey copy covers the coloured picture.
        EXPECT_EQ(patch.getLastChild() != nullptr, c.patchUnlocks);
        ASSERT_EQ(extraChildren(*day(11)).size(), 1u);
        Sprite* lock = extraChildren(*day(11))[0];
        const WeakRef<GameNode> lockLink(lock);
        Sprite& object = *patch.getExtraObjects(c.patchUnlocks ? 0 : 1)[0];
        frames(1, 0);
        frames(c.lockDelay / 50, 50);
        EXPECT_FLOAT_EQ(lock->getFullColor().alpha, 1.0f);
        frames(2, 50);
        EXPECT_LT(lock->getFullColor().alpha, 1.0f);
        // The second day's objects of the earlier area pop up after 2000 ms, the new area's after
        // 3800 ms.
        const int popAt = c.patchUnlocks ? 3800 : 2000;
        frames((popAt - c.lockDelay) / 50 - 3, 50);
        EXPECT_FLOAT_EQ(object.getScale().x, 0.0f);
        EXPECT_TRUE(object.isVisible());
        frames(6, 50);
        EXPECT_GT(object.getScale().x, 0.0f);
        // Blinks, pop and fade: the lock is gone and the day's switch back at full size.
        frames(40, 50);
        EXPECT_EQ(lockLink.lock(), nullptr);
        EXPECT_FLOAT_EQ(day(11)->getDaySwitch()->getScale().x, 1.0f);
        finish();
    }
}

TEST_F(CalendarSceneTest, OnlyTheButtonNotYetIntroducedSparkles)
{
    CalendarScene* cal = openCalendar(profile(1, 1, 1, 1, "hscuic = true"));
    EXPECT_TRUE(player()->isLoveMomentsIntroduced());
    frames(1, 0);
    Button& love = *cal->getLoveMomentsButton();
    const float w = love.getBounds().width;
    const float h = love.getBounds().height;
    const auto seen = [&love]() {
        std::vector<std::string> names;
        for (ParticleEffect* effect : effects(love))
            names.push_back(effect->getEmitterName().str() + "@" + std::to_string(int(effect->getX())) + "," +
                            std::to_string(int(effect->getY())) + "x" + std::to_string(int(effect->getScale().x)));
        return names;
    };
    const auto at = [](const char* emitter, float x, float y) {
        return std::string(emitter) + "@" + std::to_string(int(x)) + "," + std::to_string(int(y)) + "x2";
    };
    // The burst at once, then a sparkle on each side every second, without end.
    EXPECT_EQ(seen(), (std::vector<std::string>{at("got_expert", 0, h / 2)}));
    frames(21, 50);
    EXPECT_EQ(seen(), (std::vector<std::string>{at("got_expert", 0, h / 2), at("sparkle_table", w / 4, h / 2),
                                                at("sparkle_table", -w / 4, h / 2)}));
    frames(20, 50);
    EXPECT_EQ(effects(love).size(), 5u);
    EXPECT_TRUE(effects(*cal->getCollectablesButton()).empty());
    EXPECT_TRUE(cal->getCollectablesButton()->isVisible());

    // Leaving through the button ends its sparkles.
    cal->handleCommand("lovemoments", nullptr);
    EXPECT_EQ(love.getFirstChild(), nullptr);
    EXPECT_EQ(pendingName(), "scrapbooks");
}

TEST_F(CalendarSceneTest, CountersFollowTheProfileAndSparkleWhenTheyGrow)
{
    const std::string introduced = "hscuic = true, hslmuic = true";
    profiles = profile(1, 1, 1, 1, introduced + ", love = { 0, 0, 1, 0, 0, 0 }, css = 0");
    startGame(kCalendarScript);
    auto counting = std::make_shared<TrophyCountingPlayer>();
    counting->setup(app->getPlayerManager()->getPlayers()[0]->getLuaTable());
    LuaVar saved = app->getLuaState()->newTable();
    player()->save(saved);
    counting->setup(saved);
    counting->newTrophies = 1234;
    app->getPlayerManager()->setCurrentPlayer(counting);
    scene = enter("calendar");
    frames(1, 0);
    auto* loveText = scene->findChild<Label>("lovemoments_left_text");
    auto* trophyText = scene->findChild<Label>("collectables_left_text");
    EXPECT_EQ(loveText->getText(), "5");
    EXPECT_EQ(loveText->getTag(), 5);
    EXPECT_EQ(trophyText->getText(), "1,234");
    EXPECT_EQ(counting->getNewTrophyReference(), 1234);
    EXPECT_EQ(counting->getLoveMomentReference(), 6);
    // Both buttons sparkle, and a second later a burst comes on each counter.
    auto* loveLeft = scene->findChild<Sprite>("lovemoments_left");
    EXPECT_TRUE(effects(*loveLeft).empty());
    frames(21, 50);
    EXPECT_EQ(effects(*calendar()->getLoveMomentsButton()).size(), 2u);
    EXPECT_EQ(effects(*calendar()->getCollectablesButton()).size(), 2u);
    ASSERT_EQ(effects(*loveLeft).size(), 1u);
    EXPECT_EQ(effects(*loveLeft)[0]->getEmitterName(), "got_expert");
    EXPECT_EQ(effects(*scene->findChild<Sprite>("collectables_left")).size(), 1u);

    // Unchanged counts touch nothing.
    loveText->setText("kept");
    frames(2, 50);
    EXPECT_EQ(loveText->getText(), "kept");

    // The next visit shows the counts again without sparkling.
    scene = nullptr;
    scene = enter("calendar");
    frames(22, 50);
    EXPECT_EQ(scene->findChild<Label>("collectables_left_text")->getText(), "1,234");
    EXPECT_TRUE(effects(*calendar()->getCollectablesButton()).empty());
    EXPECT_TRUE(effects(*calendar()->getLoveMomentsButton()).empty());

    // A count of 0 against the layout's tag of 0 leaves the counter as the layout made it.
    counting->newTrophies = 0;
    scene = nullptr;
    scene = enter("calendar");
    frames(1, 0);
    EXPECT_EQ(scene->findChild<Label>("collectables_left_text")->getText(), "?");
    EXPECT_TRUE(scene->findChild<Label>("collectables_left_text")->isVisible());
    app->getPlayerManager()->setCurrentPlayer(nullptr);
}

TEST_F(CalendarSceneTest, TheTrophyCounterCountsTheProfilesAwardedTrophiesNotYetShown)
{
    profiles = profile(1, 1, 1, 1, "hscuic = true, hslmuic = true, trophies = { trophies = { "
                                   "TROPHY11 = { awarded = true }, TROPHY3 = { awarded = true, shown = true }, "
                                   "TROPHY4 = { shown = true } } }");
    startGame(kCalendarScript);
    scene = enter("calendar");
    frames(1, 0);
    EXPECT_EQ(scene->findChild<Label>("collectables_left_text")->getText(), "1");
}

// The profile as saved, as text with its keys in order, so that profiles of two runs compare.
std::string savedText(const LuaVar& value)
{
    if (value.isBoolean())
        return value.isTrue() ? "true" : "false";
    if (value.isString())
        return "'" + value.toString().str() + "'";
    if (!value.isTable())
        return value.toString().str();
    std::vector<std::string> entries;
    for (const auto& entry : value)
        entries.push_back(savedText(entry.key) + "=" + savedText(entry.value));
    std::sort(entries.begin(), entries.end());
    std::string text = "{";
    for (const std::string& entry : entries)
        text += entry + ",";
    return text + "}";
}

// The real program on its own data folder: a script's check of the silver-coin trophy awards it
// and records the award; the save at shutdown keeps it, so that the next start reads the profile
// back equal and the calendar counts the one new trophy and sparkles for it, once.
TEST_F(CalendarSceneTest, AScriptsTrophyAwardOutlivesARestartAndTheCalendarCountsIt)
{
    moreEntries = "  { name = \"DataGatherer\" },\n";
    profiles = profile(1, 1, 1, 1, "hscuic = true, hslmuic = true, silverCoinsCollected = 1000");
    startGame(kCalendarScript);
    std::string first;
    {
        // The values of the first run go with its state.
        EXPECT_EQ(evaluate("result = player.trophyManager:checkTrophyGoalReached(11)").toInt(), 1000);
        EXPECT_TRUE(player()->getTrophyManager()->isAwarded(11));
        const LuaVar awards = app->getDataGatherer()->getSessionTable("AwardTrophy");
        ASSERT_EQ(awards.length(), 1);
        EXPECT_EQ(LuaVar(awards.at(1)["value"]).toString(), "11");
        LuaVar before = app->getLuaState()->newTable();
        player()->save(before);
        first = savedText(before);
        EXPECT_NE(first.find("'TROPHY11'={'awarded'=true"), std::string::npos);
    }
    app->shutdown();
    const std::filesystem::path file = std::filesystem::path(saved) / "players.dtt";
    std::ifstream written(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    finish();

    // The second start reads the file the first one wrote.
    profiles.clear();
    makeGame(kCalendarScript);
    std::ofstream(file, std::ios::binary) << bytes;
    app->init();
    manager = app->getSceneManager();
    ASSERT_NE(player(), nullptr);
    EXPECT_TRUE(player()->getTrophyManager()->isAwarded(11));
    LuaVar after = app->getLuaState()->newTable();
    player()->save(after);
    EXPECT_EQ(savedText(after), first);
    scene = enter("calendar");
    frames(1, 0);
    EXPECT_EQ(scene->findChild<Label>("collectables_left_text")->getText(), "1");
    frames(21, 50);
    EXPECT_EQ(effects(*calendar()->getCollectablesButton()).size(), 2u);
    EXPECT_EQ(effects(*scene->findChild<Sprite>("collectables_left")).size(), 1u);

    // The next visit counts it again without sparkling.
    scene = nullptr;
    scene = enter("calendar");
    frames(22, 50);
    EXPECT_EQ(scene->findChild<Label>("collectables_left_text")->getText(), "1");
    EXPECT_TRUE(effects(*calendar()->getCollectablesButton()).empty());
}

} // namespace
