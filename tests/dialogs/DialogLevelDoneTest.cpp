// The score screen: the count-up along the bar frame by frame, the stars it lights with their
// sounds, bonuses and hearts, the silver end of the bar, the result's sound and the heroine's
// entrance, and the button after a won or a lost shift.
#include "DialogFixture.h"

#include "engine/media/ParticleEffect.h"
#include "engine/render/Clipping.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogLevelDone.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/ShiftStatistics.h"
#include "game/shift/CorLevel.h"

#include <optional>

using namespace NX2;
using namespace NX2::test;

namespace {

// The bar from 100 to 900, the marks at 300, 500 and 700; the money in a box of its own.
const char* const kScreen = R"(
dialogFadeTime = 250
texts.CTEXT_DIGIT_GROUPING_SYMBOL = ","
shoppingMoney1Star = 100
scenes.calendar = { class = "CorScene" }
local function label(name) return { class = "Label", name = name, font = "title" } end
local function mark(name, x) return { class = "Sprite", name = name, image = "mark:scoredialog", x = x, y = 0 } end
dialogs.levelDone = { class = "DialogLevelDone", components = {
    { class = "Sprite", name = "header" }, { class = "Sprite", name = "liora" },
    label("score"), label("served"), label("lost"), label("positive"), label("negative"),
    { class = "Sprite", name = "money", x = 40, y = 50, children = { label("bank") } },
    { class = "Sprite", name = "mouse", image = "mark:scoredialog" },
    { class = "Sprite", name = "bar", image = "bar:scoredialog", x = 100 },
    { class = "Sprite", name = "bar_silver", image = "bar:scoredialog", x = 100 },
    mark("1star", 300), mark("2star", 500), mark("3star", 700),
    { class = "Button", name = "replay", image = "button:selection_scene", anchor = "center", x = 500, y = 800 },
    { class = "Button", name = "calendar", image = "button:selection_scene", anchor = "center", x = 500, y = 800 },
} }
)";

// Thresholds 1000, 2000 and 3000 with a maximum of 3300 and 500 money before; for example,
// result(400) is a lost shift and result(2000) lands exactly on the second star.
EndLevelInfo result(int32_t score, int32_t silver = 0)
{
    EndLevelInfo info;
    info.episode = 1;
    info.shift = 2;
    info.score = score;
    info.silverCoins = silver;
    info.star1Score = 1000;
    info.star2Score = 2000;
    info.star3Score = 3000;
    info.maximumScore = 3300;
    info.moneyBefore = 500;
    // A shift counts as won exactly when the score reaches the first star's 1000.
    info.won = score >= 1000;
    info.groupsServed = 7;
    info.groupsLost = 2;
    info.mirelMoodUpCount = 4;
    info.mirelMoodDownCount = 1;
    return info;
}

class DialogLevelDoneTest : public DialogTest {
protected:
    // The screen with the result, opened; the frame it was built in has passed.
    SmartPtr<DialogLevelDone> show(const EndLevelInfo& info)
    {
        SmartPtr<DialogLevelDone> screen = make<DialogLevelDone>("levelDone");
        screen->setEndLevelInfo(std::make_shared<EndLevelInfo>(info));
        scene->openDialog(SmartPtr<Dialog>(screen.get()));
        // One frame of 0 ms lets the frame the screen was built in pass without advancing time;
        // frames(n, ms) runs n frames of ms each.
        frames(1, 0);
        return screen;
    }

    static std::optional<RectangleF> clipOf(const DialogLevelDone& screen, const char* name)
    {
        const auto& shape = screen.findChild<Sprite>(name)->getClipShape();
        // An empty optional means the sprite has no clip shape at all, which the all-silver case
        // expects of the bar while counting.
        return shape ? shape->rectangle : std::nullopt;
    }
    static std::string text(const DialogLevelDone& screen, const char* name)
    {
        return screen.findChild<Label>(name)->getText().str();
    }
    static int frameOf(const DialogLevelDone& screen, const char* name)
    {
        return screen.findChild<Sprite>(name)->getFrame();
    }
    static int hearts(const GameNode& parent)
    {
        int count = 0;
        // Counts direct children only; a ParticleEffect nested deeper is not counted.
        for (GameNode* child = parent.getFirstChild(); child; child = child->getSibling())
            count += dynamic_cast<ParticleEffect*>(child) != nullptr;
        return count;
    }
};

TEST_F(DialogLevelDoneTest, TheScoreCountsUpAlongTheBarAndEndsAFrameAfterTwoSeconds)
{
    open(kScreen);
    const SmartPtr<DialogLevelDone> screen = show(result(2000));
    EXPECT_EQ(text(*screen, "served"), "7");
    EXPECT_EQ(text(*screen, "lost"), "2");
    EXPECT_EQ(text(*screen, "positive"), "4");
    EXPECT_EQ(text(*screen, "negative"), "1");
    // State 1 while counting up; the tests expect 2 once the count has ended.
    EXPECT_EQ(screen->getCountUpState(), 1);
    // 30 frames of 33 ms come to 990 ms.
    frames(30, 33);
    // 990 ms: the bar about halfway to its end at the second mark (the clip's width is the bar's
    // position), the value read off the segment before the first mark.
    EXPECT_NEAR(clipOf(*screen, "bar")->width, 100.0f + 0.495f * 400.0f, 0.01f);
    EXPECT_EQ(text(*screen, "score"), "990");
    EXPECT_EQ(frameOf(*screen, "1star"), 0);
    // At 1980 ms the count is past 1000, so the first mark has changed frame while the second has
    // not.
    frames(30, 33);
    EXPECT_EQ(frameOf(*screen, "1star"), 1);
    EXPECT_EQ(frameOf(*screen, "2star"), 0);
    // The last counting frame: 2013 ms, u = 2013 / 2000, past the end of the bar.
    frames(1, 33);
    EXPECT_EQ(screen->getCountUpState(), 1);
    EXPECT_EQ(played("end_level_money_totally_counted"), 0);
    // The digit grouping symbol "," set in kScreen splits the thousands.
    EXPECT_EQ(text(*screen, "score"), "2,013");
    EXPECT_NEAR(clipOf(*screen, "bar_silver")->x, 496.0f, 0.01f);
    // The next frame, at 2046 ms, ends the count: the score snaps back to the exact 2000 and the
    // count sound plays.
    frames(1, 33);
    EXPECT_EQ(screen->getCountUpState(), 2);
    EXPECT_EQ(played("end_level_money_totally_counted"), 1);
    EXPECT_EQ(text(*screen, "score"), "2,000");
    EXPECT_EQ(frameOf(*screen, "1star"), 1);
    EXPECT_EQ(frameOf(*screen, "2star"), 2);
    EXPECT_EQ(frameOf(*screen, "3star"), 0);
    // The bar ends at the second mark, silver covering the last stretch counted past the score.
    EXPECT_NEAR(clipOf(*screen, "bar")->width, 496.0f, 0.01f);
    EXPECT_NEAR(clipOf(*screen, "bar_silver")->x, 496.0f, 0.01f);
    // 496 + 4 = 500, the second mark's x, so the silver part closes the gap up to the mark.
    EXPECT_NEAR(clipOf(*screen, "bar_silver")->width, 4.0f, 0.01f);
    // Five more frames after the end do not play the count sound again.
    frames(5, 33);
    EXPECT_EQ(played("end_level_money_totally_counted"), 1);
}

TEST_F(DialogLevelDoneTest, TheBarsEndAndSilverFollowTheResult)
{
    open(kScreen);
    const struct {
        const char* name;
        int32_t score, silver;
        float barWidth, silverX, silverWidth;
    } cases[] = {
        // Above the maximum the bar runs to its right edge.
        {"beyond the maximum", 4000, 0, 0, 0, 0},
        // All silver: only the silver part moves while counting; the bar is cut to nothing at the end.
        {"all silver", 1500, 1500, 0.0f, 0.0f, 400.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SmartPtr<DialogLevelDone> screen = show(result(c.score, c.silver));
        // 61 frames of 33 ms come to 2013 ms, the last counting frame as in the first test.
        frames(61, 33);
        if (c.silver > 0) {
            EXPECT_FALSE(clipOf(*screen, "bar").has_value());
        }
        frames(1, 33);
        ASSERT_EQ(screen->getCountUpState(), 2);
        if (c.silver > 0) {
            EXPECT_FLOAT_EQ(clipOf(*screen, "bar")->width, c.barWidth);
            EXPECT_FLOAT_EQ(clipOf(*screen, "bar_silver")->x, c.silverX);
            EXPECT_FLOAT_EQ(clipOf(*screen, "bar_silver")->width, c.silverWidth);
        } else {
            const RectangleF silver = *clipOf(*screen, "bar_silver");
            // wide.png is 800 wide at x = 100, so its right edge is at 900.
            EXPECT_FLOAT_EQ(silver.x + silver.width, 900.0f) << "the bar's right edge";
        }
        // Each case's screen is removed so the next one opens alone.
        scene->removeDialog(screen.get());
    }
}

TEST_F(DialogLevelDoneTest, NoScoreShowsTheEndAtOnceWithoutTheCountSound)
{
    open(kScreen);
    const SmartPtr<DialogLevelDone> screen = show(result(0));
    // With a score of 0 a single frame already ends the count, the star stays unlit and no count
    // sound plays.
    frames(1, 33);
    EXPECT_EQ(screen->getCountUpState(), 2);
    EXPECT_EQ(text(*screen, "score"), "0");
    EXPECT_EQ(played("end_level_money_totally_counted"), 0);
    EXPECT_EQ(frameOf(*screen, "1star"), 0);
}

TEST_F(DialogLevelDoneTest, ANewStarPaysItsBonusWithHeartsAnOldOneOnlyShines)
{
    open(kScreen);
    // 2500 is past the second star but short of the third, so the new third star set below is
    // never reached and pays nothing.
    EndLevelInfo info = result(2500);
    info.newStar1 = true; // shoppingMoney1Star = 100
    info.newStar2 = true; // no global: 0
    info.newStar3 = true; // not reached
    const SmartPtr<DialogLevelDone> screen = show(info);
    // The bank starts at moneyBefore, 500.
    EXPECT_EQ(text(*screen, "bank"), "500");
    frames(70, 33);
    EXPECT_EQ(played("end_scene_1star_reached_star"), 1);
    EXPECT_EQ(played("end_scene_2star_reached_star"), 1);
    EXPECT_EQ(played("end_scene_3star_reached_star"), 0);
    // 500 + 100 for the first star + 0 for the second, whose bonus global is not defined, gives
    // 600.
    EXPECT_EQ(screen->getBank(), 600);
    EXPECT_EQ(text(*screen, "bank"), "600");
    const GameNode* money = screen->findChild("money", true);
    // Both new stars reached put a heart on the money box, the second one even though it paid
    // nothing.
    EXPECT_EQ(hearts(*money), 2);
    EXPECT_EQ(hearts(*screen->findChild("1star", true)), 1);
    EXPECT_EQ(hearts(*screen->findChild("2star", true)), 1);
    EXPECT_EQ(hearts(*screen->findChild("3star", true)), 0);
    scene->removeDialog(screen.get());

    // Cleared so only the second screen's plays are counted.
    playedSounds().clear();
    const SmartPtr<DialogLevelDone> again = show(result(2500));
    frames(70, 33);
    EXPECT_EQ(played("end_scene_1star_reached_star"), 0);
    EXPECT_EQ(again->getBank(), 500);
    EXPECT_EQ(hearts(*again->findChild("money", true)), 0);
    // Without new stars no bonus or money heart is given, yet the reached first star still gets
    // its heart.
    EXPECT_EQ(hearts(*again->findChild("1star", true)), 1);
}

TEST_F(DialogLevelDoneTest, AWonShiftCheersEntersTheHeroineAndContinuesToTheCalendar)
{
    open(kScreen);
    // 3000 reaches the third star, so the fourth heroine picture is used, starting ten times
    // larger and fully transparent.
    const SmartPtr<DialogLevelDone> screen = show(result(3000));
    EXPECT_EQ(played("SOUND_LEVEL_WON"), 1);
    Sprite* heroine = screen->findChild<Sprite>("liora");
    EXPECT_EQ(heroine->getImage(), app->getResourceManager()->getImage("liora4:scoredialog"));
    EXPECT_FLOAT_EQ(heroine->getScale().x, 10.0f);
    EXPECT_FLOAT_EQ(heroine->getFullColor().alpha, 0.0f);
    // 147 frames of 20 ms come to 2940 ms; 6 more frames give 3060 ms, about half faded in, and 6
    // more give 3180 ms, fully shown at scale 1.
    frames(147, 20);
    EXPECT_FLOAT_EQ(heroine->getFullColor().alpha, 0.0f) << "2,940 ms";
    frames(6, 20);
    EXPECT_NEAR(heroine->getFullColor().alpha, 0.5f, 0.06f);
    EXPECT_GT(heroine->getScale().x, 1.0f);
    frames(6, 20);
    EXPECT_FLOAT_EQ(heroine->getFullColor().alpha, 1.0f);
    EXPECT_FLOAT_EQ(heroine->getScale().x, 1.0f);

    Button* replay = screen->findChild<Button>("replay");
    EXPECT_EQ(replay->getImage(), app->getResourceManager()->getImage("button_continue:default"));
    // The click handler is called straight from Lua with the button's table and 1, then the game
    // is expected to switch to the calendar with the "default" transition.
    replay->getCallback().toLuaVar().call(replay->getLuaTable(), 1);
    EXPECT_EQ(pendingName(), "calendar");
    EXPECT_EQ(transitionMarker(), "default");
}

TEST_F(DialogLevelDoneTest, TheLevelCanSilenceTheResultAndALostShiftSaysSo)
{
    open(kScreen);
    const SmartPtr<GameNode> made = app->getObjectFactory()->create(run("result = { class = 'CorLevel' }"));
    SmartPtr<Level> level(dynamic_cast<Level*>(made.get()));
    ASSERT_NE(level, nullptr);
    // While this level exists with the result sound turned off, the screens below play neither
    // result sound and show the heroine at once, fully opaque and unscaled.
    dynamic_cast<CorLevel*>(level.get())->playEndLevelSound = false;
    const SmartPtr<DialogLevelDone> won = show(result(2000));
    Sprite* heroine = won->findChild<Sprite>("liora");
    // 2000 reaches two stars, giving the third picture; the lost 400 gives the first picture and
    // the try-again header.
    EXPECT_EQ(heroine->getImage(), app->getResourceManager()->getImage("liora3:scoredialog"));
    EXPECT_FLOAT_EQ(heroine->getFullColor().alpha, 1.0f);
    EXPECT_FLOAT_EQ(heroine->getScale().x, 1.0f);
    const SmartPtr<DialogLevelDone> lost = show(result(400));
    EXPECT_EQ(lost->findChild<Sprite>("liora")->getImage(), app->getResourceManager()->getImage("liora1:scoredialog"));
    EXPECT_EQ(lost->findChild<Sprite>("header")->getImage(),
              app->getResourceManager()->getImage("day_try_again:scoredialog"));
    EXPECT_EQ(played("SOUND_LEVEL_WON") + played("SOUND_LEVEL_FAILED"), 0);
    scene->removeAllDialogs();
    // Once the level is destroyed, the next lost screen plays its failure sound again.
    Level::destroy(level);

    const SmartPtr<DialogLevelDone> failed = show(result(400));
    EXPECT_EQ(played("SOUND_LEVEL_FAILED"), 1);
    // The mouse found before in this shift shows too.
    player()->getShiftStatistics(1, 2)->foundMouse = true;
    // The flag is set only after failed was built: a screen built afterwards shows the mouse's
    // frame 1, while failed keeps frame 0.
    EXPECT_EQ(frameOf(*show(result(400)), "mouse"), 1);
    EXPECT_EQ(frameOf(*failed, "mouse"), 0);
}

// Behind the card the scene's own way back is out of reach: a lost day's card offers the calendar
// beside its replay, the two side by side about where the one button stands; a won day's continue
// leads there already, and its card shows no second button.
TEST_F(DialogLevelDoneTest, ALostDaysCardLeadsToTheCalendarBesideItsReplay)
{
    open(kScreen);
    const SmartPtr<DialogLevelDone> won = show(result(3000));
    // A won card keeps the calendar button hidden.
    EXPECT_FALSE(won->findChild<Button>("calendar")->isVisible());
    scene->removeAllDialogs();

    const SmartPtr<DialogLevelDone> lost = show(result(400));
    Button* replay = lost->findChild<Button>("replay");
    Button* calendar = lost->findChild<Button>("calendar");
    EXPECT_TRUE(calendar->isVisible());
    const float half = replay->getSize().x * 0.5f;
    // Both buttons are described at x = 500, and the lost card centres the pair on that point.
    EXPECT_FLOAT_EQ((replay->getX() + calendar->getX()) * 0.5f, 500.0f);
    // The gap between the centres is at least a whole button width, so the two buttons cannot
    // overlap.
    EXPECT_GE(calendar->getX() - replay->getX(), 2 * half) << "the two overlap";
    EXPECT_FLOAT_EQ(calendar->getY(), replay->getY());
    calendar->getCallback().toLuaVar().call(calendar->getLuaTable(), 1);
    EXPECT_EQ(pendingName(), "calendar");
}

TEST_F(DialogLevelDoneTest, WithoutAResultTheScreenShowsZerosSilentlyAndLeadsToTheCalendar)
{
    open(kScreen);
    // No EndLevelInfo is set, so the screen runs with zeros.
    const SmartPtr<DialogLevelDone> screen = make<DialogLevelDone>("levelDone");
    scene->openDialog(SmartPtr<Dialog>(screen.get()));
    frames(5, 33);
    // Five frames are enough for the count to end with nothing to count.
    EXPECT_EQ(screen->getCountUpState(), 2);
    EXPECT_EQ(text(*screen, "score"), "0");
    EXPECT_EQ(played("SOUND_LEVEL_WON") + played("SOUND_LEVEL_FAILED") + played("end_level_money_totally_counted"), 0);
    Button* replay = screen->findChild<Button>("replay");
    replay->getCallback().toLuaVar().call(replay->getLuaTable(), 1);
    EXPECT_EQ(pendingName(), "calendar");
}

} // namespace
