// The calendar's day cards: the pin with its fallback, the goals by name or position, grouped or
// plain, the header from a content format, "play" and "close"; the restart card's money, record,
// stars and bar.
#include "DialogFixture.h"

#include "engine/app/Formatting.h"
#include "engine/render/Clipping.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DayCards.h"
#include "game/progress/ShiftStatistics.h"

#include <cmath>

using namespace NX2;
using namespace NX2::test;

namespace {

// A fade time of 0 shows each card at once. Every episode has ten shifts, so a day is (episode -
// 1) x 10 + shift. Episode 1's goals: shift 1 by name, shift 2 by position, shift 3 a false name
// over positions, shift 4 target 0 by name with the rest by position; episode 2 has only shift 3.
// The restart layout puts the bar at x 100 and the star marks at 300, 500 and 700 with frames 1, 2
// and 3.
const char* const kCards = R"(
dialogFadeTime = 0
texts.CTEXT_DIGIT_GROUPING_SYMBOL = ","
texts.TEXT_DAY_START_HEADER = "Episode %d, shift %d %s %n"
texts.TEXT_DAY_RESTART_HEADER = "Again %d/%d"
scenes.game = { class = "CorScene" }
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/day.lua" } } } end
end
storyStarScores = {
    { { target = 15000, expert = 22000, mega = 30000 }, { 15000, 22000, 30000 }, { target = false, 15000, 22000, 30000 },
      { target = 0, 15000, 999, 1234567 } },
    { nil, nil, { target = 1, expert = 2, mega = 3 } },
}
local function label(name) return { class = "Label", name = name, font = "title" } end
local function mark(name, x, frame)
    return { class = "Sprite", name = name, image = "mark:scoredialog", x = x, y = 0, currentFrame = frame }
end
dialogs.startlevel = { class = "DialogLevelStart", components = {
    { class = "Sprite", name = "day" }, label("star1"), label("star2"), label("star3"), label("header"),
    { class = "Button", name = "play", image = "button:selection_scene" },
    { class = "Button", name = "close", image = "button:selection_scene" },
} }
dialogs.restartlevel = { class = "DialogLevelRestart", components = {
    { class = "Sprite", name = "day" }, label("bank"), label("score"), label("served"), label("lost"), label("header"),
    { class = "Sprite", name = "bar", image = "bar:scoredialog", x = 100, y = 20 },
    mark("1star", 300, 1), mark("2star", 500, 2), mark("3star", 700, 3),
    { class = "Sprite", name = "mouse", image = "mark:scoredialog", currentFrame = 3 },
    label("1star_value"), label("2star_value"), label("3star_value"),
    { class = "Button", name = "play", image = "button:selection_scene" },
    { class = "Button", name = "close", image = "button:selection_scene" },
} }
)";

class DayCardsTest : public DialogTest {
protected:
    // Answers "(none)" for a missing label, so a test can check that a label is absent.
    std::string text(const Dialog& card, const char* name) const
    {
        auto* label = card.findChild<Label>(name);
        return label ? label->getText().str() : std::string("(none)");
    }
    // The sprite must exist, since the result of findChild is used directly.
    static int frameOf(const Dialog& card, const char* name) { return card.findChild<Sprite>(name)->getFrame(); }

    // Episode and shift are set before openDialog, so they are in place when the card opens.
    template <typename T>
    SmartPtr<T> show(const char* name, int episode, int shift)
    {
        SmartPtr<T> card = make<T>(name);
        card->episode = episode;
        card->shift = shift;
        scene->openDialog(SmartPtr<Dialog>(card.get()));
        return card;
    }

    // The day's statistics must exist; only days inside the story are recorded here.
    ShiftStatistics& record(int episode, int shift) { return *player()->getShiftStatistics(episode, shift); }
};

TEST_F(DayCardsTest, ADaysPinFallsBackOnceToTheDayBefore)
{
    open(kCards, "1, 13, 60");
    // 2/3 is day 13 and 6/10 day 60, keyed as they are. Day 2 has no pin, so 1/2 takes d01; 1/3
    // takes d02, the day before, though day 2 has none either: the fallback goes back only once.
    const struct {
        int episode, shift;
        const char* key;
    } cases[] = {{1, 1, "d01_pin:calendar"}, {2, 3, "d13_pin:calendar"}, {6, 10, "d60_pin:calendar"},
                 {1, 2, "d01_pin:calendar"}, {1, 3, "d02_pin:calendar"}};
    for (const auto& c : cases)
        EXPECT_EQ(dayPinKey(c.episode, c.shift), c.key) << c.episode << "/" << c.shift;
    const SmartPtr<DialogLevelStart> card = show<DialogLevelStart>("startlevel", 2, 3);
    EXPECT_EQ(card->findChild<Sprite>("day")->getImage(), app->getResourceManager()->getImage("d13_pin:calendar"));
}

TEST_F(DayCardsTest, TheDayBeforeTheFirstIsDayZero)
{
    open(kCards, "13");
    // With only day 13 given, 1/1 falls back to day 0, whose key finds no image, so the day sprite
    // gets none.
    EXPECT_EQ(dayPinKey(1, 1), "d00_pin:calendar");
    const SmartPtr<DialogLevelStart> card = show<DialogLevelStart>("startlevel", 1, 1);
    EXPECT_EQ(card->findChild<Sprite>("day")->getImage(), nullptr);
}

TEST_F(DayCardsTest, TheStartCardShowsTheGoalsGroupedAndTheHeader)
{
    open(kCards);
    // Goals are grouped with the "," symbol set in texts.
    const struct {
        int shift;
        const char* star1;
        const char* star2;
        const char* star3;
    } cases[] = {
        {1, "15,000", "22,000", "30,000"}, // by name
        {2, "15,000", "22,000", "30,000"}, // by position
        {3, "15,000", "22,000", "30,000"}, // a false name falls back to the position
        {4, "0", "999", "1,234,567"},      // a 0 by name counts
        {9, "0", "0", "0"},                // no entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        const SmartPtr<DialogLevelStart> card = show<DialogLevelStart>("startlevel", 1, c.shift);
        EXPECT_EQ(text(*card, "star1"), c.star1);
        EXPECT_EQ(text(*card, "star2"), c.star2);
        EXPECT_EQ(text(*card, "star3"), c.star3);
    }
    // Only the expected conversions take the numbers, episode first.
    const SmartPtr<DialogLevelStart> card = show<DialogLevelStart>("startlevel", 2, 3);
    EXPECT_EQ(text(*card, "header"), "Episode 2, shift 3 %s %n");
    EXPECT_EQ(text(*card, "1star"), "(none)");
    // Reading goals makes no tables in the scripts' data.
    show<DialogLevelStart>("startlevel", 4, 5);
    EXPECT_TRUE(run("result = storyStarScores[4] == nil and storyStarScores[2][1] == nil").isTrue());
    run("storyStarScores = nil");
    show<DialogLevelStart>("startlevel", 1, 1);
    EXPECT_TRUE(run("result = storyStarScores == nil").isTrue());
}

TEST_F(DayCardsTest, ContentFormatsTakeOnlyTheirExpectedConversions)
{
    // Only the named conversion letter takes arguments, in order, and %% becomes %; a %d past the
    // last argument stays as written, and a format of over 300 characters still gets its number.
    EXPECT_EQ(formatContentText("%s %d %i %n %%", {"1", "2"}, 'd'), utf8string("%s 1 %i %n %"));
    EXPECT_EQ(formatContentText("%d %d %d", {"1", "2"}, 'd'), utf8string("1 2 %d"));
    const std::string longText(300, 'x');
    EXPECT_EQ(formatContentText(longText + "%d", {"7"}, 'd'), utf8string(longText + "7"));
}

TEST_F(DayCardsTest, PlayStartsTheDayInAFreshGameSceneAndCloseKeepsTheScene)
{
    open(kCards);
    const SmartPtr<DialogLevelStart> card = show<DialogLevelStart>("startlevel", 1, 4);
    frames(1, 20);
    // The close button's handler, called with the card's table and a target, closes the card and
    // leaves the current scene with nothing pending.
    card->findChild<Button>("close")->getCallback().toLuaVar().call(card->getLuaTable(), 1);
    frames(2, 20);
    EXPECT_EQ(scene->findDialog(card->getName()), nullptr);
    EXPECT_EQ(pendingName(), "(none)");
    EXPECT_EQ(manager->getCurrentScene(), scene);

    const SmartPtr<DialogLevelStart> next = show<DialogLevelStart>("startlevel", 1, 4);
    // play sets the player to episode 1, shift 4, level 1, marks the default transition and makes
    // "game" the pending scene; the card stays listed until the change takes it.
    next->findChild<Button>("play")->getCallback().toLuaVar().call(next->getLuaTable(), 1);
    EXPECT_EQ(player()->getEpisode(), 1);
    EXPECT_EQ(player()->getShiftId(), 4);
    EXPECT_EQ(player()->getLevel(), 1);
    EXPECT_EQ(transitionMarker(), "default");
    EXPECT_EQ(pendingName(), "game");
    EXPECT_EQ(scene->findDialog(next->getName()).get(), next.get()) << "the scene change takes the card";
}

TEST_F(DayCardsTest, TheRestartCardShowsTheMoneyTheRecordAndTheGoalsUngrouped)
{
    open(kCards);
    // Score, served and lost come from the day's record and, like shift 4's goals, are written
    // without grouping.
    ShiftStatistics& day = record(1, 4);
    day.highestScore = 500;
    day.ncs = 12;
    day.ncl = 3;
    day.completedLevel = 1;
    const SmartPtr<DialogLevelRestart> card = show<DialogLevelRestart>("restartlevel", 1, 4);
    EXPECT_EQ(text(*card, "bank"), "$1234");
    EXPECT_EQ(text(*card, "score"), "500");
    EXPECT_EQ(text(*card, "served"), "12");
    EXPECT_EQ(text(*card, "lost"), "3");
    EXPECT_EQ(text(*card, "1star_value"), "0");
    EXPECT_EQ(text(*card, "2star_value"), "999");
    EXPECT_EQ(text(*card, "3star_value"), "1234567");
    EXPECT_EQ(text(*card, "header"), "Again 1/4");
    // The mouse sprite keeps its laid-out frame 3 until the record says the mouse was found; then
    // it shows frame 1.
    EXPECT_EQ(frameOf(*card, "mouse"), 3) << "left as laid out without the mouse";

    record(1, 4).foundMouse = true;
    EXPECT_EQ(frameOf(*show<DialogLevelRestart>("restartlevel", 1, 4), "mouse"), 1);
    // A day outside the story has no record: zeros.
    const SmartPtr<DialogLevelRestart> outside = show<DialogLevelRestart>("restartlevel", 7, 1);
    EXPECT_EQ(text(*outside, "score"), "0");
    EXPECT_EQ(text(*outside, "served"), "0");
}

TEST_F(DayCardsTest, TheRestartCardsStarsGoOutBelowTheirGoals)
{
    open(kCards);
    const struct {
        int best;
        int frames[3];
    } cases[] = {{14999, {0, 0, 0}}, {15000, {1, 0, 0}}, {29999, {1, 2, 0}}, {30000, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.best);
        record(1, 1).highestScore = c.best;
        const SmartPtr<DialogLevelRestart> card = show<DialogLevelRestart>("restartlevel", 1, 1);
        EXPECT_EQ(frameOf(*card, "1star"), c.frames[0]);
        EXPECT_EQ(frameOf(*card, "2star"), c.frames[1]);
        EXPECT_EQ(frameOf(*card, "3star"), c.frames[2]);
    }
}

TEST_F(DayCardsTest, TheRestartCardsBarEndsWhereTheBestScoreLies)
{
    // Shift 5's goals are 1000, 5000 and 10000, and the bar's end stands for 11000. The clip width
    // equals the x where the best score falls between neighbouring points: 500 is halfway from 0
    // at x 100 to 1000 at x 300, so 200; 3000 gives 400; 10500 is halfway from 700 to 900, so 800;
    // 12000 continues past the end at the same rate, 900 + 1000 / 1000 x 200 = 1100.
    open(kCards + std::string("storyStarScores[1][5] = { 1000, 5000, 10000 } storyStarScores[1][6] = { 1, 2, 2e9 }"));
    // The bar from 100 to 900; the marks at 300, 500 and 700.
    const struct {
        int stars, best;
        float width;
    } cases[] = {
        {0, 500, 200.0f},   // halfway from the bar's start to the first mark
        {1, 3000, 400.0f},  // halfway between the first and second marks
        {3, 10500, 800.0f}, // halfway from the third mark to the bar's end (mega x 1.1 = 11000)
        {3, 12000, 1100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.best);
        record(1, 5).highestScore = c.best;
        record(1, 5).completedLevel = c.stars;
        const SmartPtr<DialogLevelRestart> card = show<DialogLevelRestart>("restartlevel", 1, 5);
        Sprite* bar = card->findChild<Sprite>("bar");
        ASSERT_NE(bar->getClipShape(), nullptr);
        const auto& clip = bar->getClipShape()->rectangle;
        ASSERT_TRUE(clip.has_value());
        EXPECT_NEAR(clip->width, c.width, 0.01f);
        EXPECT_FLOAT_EQ(clip->y, 20.0f);
        EXPECT_FLOAT_EQ(clip->height, 40.0f);
    }
    // scoreFraction places the third argument between the first two: 500 is 0.5 of the way from 0
    // to 1000, and equal ends give 1.
    EXPECT_FLOAT_EQ(scoreFraction(7, 7, 3), 1.0f);
    EXPECT_FLOAT_EQ(scoreFraction(0, 1000, 500), 0.5f);

    // A third mark whose tenth more lies beyond the int range: the bar's end is at the int's end.
    record(1, 6).highestScore = 2100000000;
    record(1, 6).completedLevel = 3;
    const SmartPtr<DialogLevelRestart> card = show<DialogLevelRestart>("restartlevel", 1, 6);
    const auto& clip = card->findChild<Sprite>("bar")->getClipShape()->rectangle;
    ASSERT_TRUE(clip.has_value());
    // 2.1e9 lies 1e8 / (2147483647 - 2e9) of the way from the third mark at 700 to the end 200
    // units further on.
    EXPECT_NEAR(clip->width, 700.0f + 200.0f * 1e8f / (2147483647.0f - 2e9f), 1.0f);
}

} // namespace
