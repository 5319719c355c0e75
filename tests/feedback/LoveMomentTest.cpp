// Love moments on a restaurant level: the stars' flights and laps, the floating thing and its time
// bar, the sparkle loop, the hit test and the hover, and the photo with its buttons after a click.
// Frames are fixed: the love moment's step, then the animation tree and the purge, as the frame runs
// them. The screen is the window object's first 1024 x 768.
#include "level/CorLevelFixture.h"
#include "level/SilentSoundFixture.h"

#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/Random.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/SoundNode.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "game/feedback/LoveMoment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

constexpr float kCx = 500.0f, kCy = 400.0f, kRadius = 100.0f;
// Start, lap and end 1000 ms: the floating thing comes up at 2000 ms.
constexpr int kIntro = 2000;

template <typename Base>
class LoveMomentFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        this->app->getObjectFactory()->registerFactory("LoveMoment", std::make_shared<LoveMoment::LoveMomentFactory>());
        this->folder.write("loop.wav", NX2Test::readFileBytes(this->folder.str() + "/ping.wav"));
        this->folder.write("lovemoments.lua", R"(resourceList = {
            {class = "Image", id = "click_floater", file = "gfx/box.png", sections = "lovemoments"},
            {class = "Image", id = "floater_bar", file = "gfx/box.png", sections = "lovemoments"},
            {class = "Image", id = "floater_bar_fill", file = "gfx/box.png", sections = "lovemoments"},
            {class = "Image", id = "floater", file = "gfx/icon.png", sections = "lovemoments"},
            {class = "Image", id = "floater_perfect", file = "gfx/icon.png", sections = "lovemoments"},
            {class = "Image", id = "lovemoment1", file = "gfx/box.png", sections = "lovemoments"},
            {class = "Image", id = "lovemoment1_text", file = "gfx/icon.png", sections = "lovemoments"},
            {class = "Image", id = "congratulations", file = "gfx/box.png", sections = "lovemoments"},
            {class = "Image", id = "button_share", file = "gfx/icon.png", sections = "default"},
            {class = "Image", id = "button_continue", file = "gfx/icon.png", sections = "default"},
            ["loop.wav"] = { class = "Sound", id = "for_memories_sparkles_loop", sections = "sound" },
        })");
        this->resources->addResourceFile("lovemoments.lua");
        this->resources->readResourceList();
        setRandom(std::make_shared<Random>(42));
        level = this->makeCorLevel("return {class = 'CorLevel'}");
        ASSERT_TRUE(level);
    }
    void TearDown() override
    {
        moment.reset();
        level.reset();
        setRandom(nullptr);
        Base::TearDown();
    }

    // A love moment on the level around (500, 400), radius 100, four stars; the description's
    // text goes after the defaults, so it may override them.
    SmartPtr<LoveMoment> make(const std::string& more = std::string())
    {
        const std::string code =
            "return {class = 'LoveMoment', circleTarget = {x = 500, y = 400}, circleRadius = 100, numStars = 4,"
            " startDuration = 1000, circleDuration = 1000, endDuration = 1000, loveMomentDuration = 3000,"
            " loveMomentId = 1, initFloatingThing = function(...) floated = {n = select('#', ...), ...} end, " +
            more + "}";
        SmartPtr<LoveMoment> made(dynamic_cast<LoveMoment*>(this->app->getObjectFactory()->create(this->run(code.c_str())).get()));
        if (made)
            level->addChild(made.get());
        return made;
    }
    // One frame: the love moment's step unless it has gone, then the animation tree and the purge.
    void step(int ms)
    {
        if (moment && !moment->isObsolete() && moment->getParent())
            static_cast<GameNode&>(*moment).update(ms);
        this->frame(ms);
    }
    // Frames of at most 10 ms until the love moment has run that long.
    void runTo(int elapsed)
    {
        while (moment->getElapsed() < elapsed)
            step(std::min(10, elapsed - moment->getElapsed()));
    }
    void runFor(int ms)
    {
        for (; ms > 0; ms -= 10)
            step(std::min(ms, 10));
    }
    bool press(float x, float y)
    {
        MouseMessageData mouse;
        mouse.x = x;
        mouse.y = y;
        return moment->onMouseLeftDown(&mouse);
    }
    void hover(float x, float y)
    {
        MouseMessageData mouse;
        mouse.x = x;
        mouse.y = y;
        EXPECT_FALSE(moment->onMouseMoved(&mouse));
    }
    ParticleEffect* trail(int i) { return dynamic_cast<ParticleEffect*>(moment->getStars()[i]->getFirstChild()); }
    PointF emitter(int i) { return PointF(trail(i)->getEmitterX(), trail(i)->getEmitterY()); }
    bool inOverlay(const GameNode* node)
    {
        for (GameNode* child = this->scene->getComponents()->getFirstChild(); child; child = child->getSibling()) {
            if (child == node)
                return true;
        }
        return false;
    }

    SmartPtr<CorLevel> level;
    SmartPtr<LoveMoment> moment;
};

using LoveMomentTest = LoveMomentFixture<WithSilentSound<CorLevelTest>>;
using SilentLoveMomentTest = LoveMomentFixture<CorLevelTest>;

void expectPoint(const PointF& actual, float x, float y, const char* what)
{
    EXPECT_NEAR(actual.x, x, 0.01f) << what;
    EXPECT_NEAR(actual.y, y, 0.01f) << what;
}

// Modifiers of a kind below a modifier, through lists and group contents.
template <typename T>
int countBelow(const Modifier& modifier)
{
    int count = 0;
    auto visit = [&](const std::shared_ptr<Modifier>& child) {
        if (dynamic_cast<T*>(child.get()))
            ++count;
        count += countBelow<T>(*child);
    };
    for (const std::shared_ptr<Modifier>& child : modifier.getChildren())
        visit(child);
    if (const auto* group = dynamic_cast<const ModifierGroup*>(&modifier)) {
        for (const std::shared_ptr<Modifier>& child : group->getContents())
            visit(child);
    }
    return count;
}

TEST_F(LoveMomentTest, StarsFlyInCircleAndLeaveWhileTheFloatingThingComesUpAtTheEndOfTheIntro)
{
    moment = make();
    ASSERT_TRUE(moment);
    EXPECT_EQ(moment->getIntroTime(), kIntro);
    EXPECT_EQ(moment->getOutroTime(), 2000);
    EXPECT_EQ(moment->getLoopTime(), 3000);
    EXPECT_TRUE(moment->isClickable());
    EXPECT_FLOAT_EQ(moment->getWorldFloor(), 9999.0f);

    // The stars start a quarter lap apart; each trail starts at the in-path's first point, just
    // right of the screen, and arrives at the bottom of the circle.
    const int starts[] = {0, 250, 500, 750};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (starts[i] > 0) {
            runTo(starts[i] - 10);
            EXPECT_FALSE(moment->getStars()[i]->isVisible());
        }
        runTo(std::max(starts[i], 10));
        EXPECT_TRUE(moment->getStars()[i]->isVisible());
        if (starts[i] > 0) {
            expectPoint(emitter(i), 1024.0f + 40.0f, 384.0f - 160.0f, "in-path start");
            EXPECT_FLOAT_EQ(trail(i)->getFullColor().alpha, 0.0f);
        }
    }
    const PointF inEnd = moment->getInPath()[moment->getInPath().vertexCount() - 1].position();
    expectPoint(inEnd, kCx, kCy + kRadius, "in-path end");
    EXPECT_FALSE(moment->getInPath().closed);
    const PointF outEnd = moment->getOutPath()[moment->getOutPath().vertexCount() - 1].position();
    expectPoint(outEnd, -40.0f, 384.0f - 160.0f, "out-path end");

    // The first star on its circle: the bottom at its arrival, a quarter lap on at the left.
    runTo(1000);
    expectPoint(emitter(0), kCx, kCy + kRadius, "arrival");
    EXPECT_FLOAT_EQ(trail(0)->getFullColor().alpha, 1.0f);
    runTo(1250);
    expectPoint(emitter(0), kCx - kRadius, kCy, "quarter lap");
    EXPECT_EQ(moment->getFloatingThing(), nullptr);

    // The floating thing at the end of the intro, the label in the scene's overlay, and the hook
    // given the floating thing alone.
    runTo(kIntro - 10);
    EXPECT_FALSE(moment->isActive());
    EXPECT_EQ(moment->getFloatingThing(), nullptr);
    runTo(kIntro);
    EXPECT_TRUE(moment->isActive());
    ASSERT_TRUE(moment->getFloatingThing());
    EXPECT_EQ(moment->getFloatingThing()->getParent(), moment->getFloatingThingNode().get());
    EXPECT_EQ(moment->getFloatingThingNode()->getParent(), moment.get());
    ASSERT_TRUE(moment->getLabel());
    EXPECT_TRUE(inOverlay(moment->getLabel().get()));
    EXPECT_EQ(run("return floated.n").toInt(), 1);
    EXPECT_TRUE(run("return floated[1]") == moment->getFloatingThing()->getLuaTable());
    ASSERT_TRUE(moment->getBarFill());
    EXPECT_EQ(moment->getBarFill()->getParent()->getName(), "LoveMoment::floatingThingBar");

    // The first star's laps: one before the floating thing, three (the active time in whole laps)
    // after it; then the flight out and the end of the trail.
    runTo(kIntro + 3000 - 10);
    expectPoint(emitter(0), kCx - kRadius * std::sin(2.0f * 3.14159265f * 0.99f),
                kCy + kRadius * std::cos(2.0f * 3.14159265f * 0.99f), "last step of the laps");
    runTo(kIntro + 3000);
    expectPoint(emitter(0), kCx, kCy + kRadius, "out-path start");
    EXPECT_FLOAT_EQ(trail(0)->getFullColor().alpha, 1.0f);
    runTo(kIntro + 4000 - 10);
    EXPECT_TRUE(trail(0)->isEmitterEnabled());
    runTo(kIntro + 4000);
    EXPECT_FALSE(trail(0)->isEmitterEnabled());
    EXPECT_FLOAT_EQ(trail(0)->getFullColor().alpha, 0.0f);
    EXPECT_TRUE(moment->getStars()[0]->isVisible());

    // Stars never move: only their trails do.
    for (const SmartPtr<SpriteExt>& star : moment->getStars())
        EXPECT_EQ(star->getLocation(), PointF(0.0f, 0.0f));
}

TEST_F(LoveMomentTest, TheLoopTimeRoundsTheActiveTimeUpToWholeLaps)
{
    const struct {
        int duration, lap, loop;
    } cases[] = {{2500, 1000, 3000}, {3000, 1000, 3000}, {3001, 1000, 4000}, {100, 700, 700}};
    for (const auto& c : cases) {
        moment = make("loveMomentDuration = " + std::to_string(c.duration) + ", circleDuration = " + std::to_string(c.lap));
        EXPECT_EQ(moment->getLoopTime(), c.loop) << c.duration << " / " << c.lap;
        moment->setObsolete(true);
    }
}

TEST_F(LoveMomentTest, TheBarTurnsGreenInThePerfectWindowAndBlinksOnceInItsLastQuarter)
{
    moment = make();
    runTo(kIntro);
    Sprite& fill = *moment->getBarFill();
    const Color orange(1.0f, 1.0f, 0.6f, 0.0f), green(1.0f, 0.0f, 0.9f, 0.0f);
    const struct {
        int at;
        bool perfect;
    } marks[] = {{989, false}, {990, true}, {2009, true}, {2010, false}};
    for (const auto& mark : marks) {
        runTo(kIntro + mark.at);
        SCOPED_TRACE(mark.at);
        const Color& shown = fill.getFullColor();
        const Color& expected = mark.perfect ? green : orange;
        EXPECT_FLOAT_EQ(shown.red, expected.red);
        EXPECT_FLOAT_EQ(shown.green, expected.green);
        EXPECT_EQ(moment->getFloatingThing()->getCurrentAnimationEntry().animationName == "perfect", mark.perfect);
    }
    // The bar drains from the right: half the fill at half the time.
    runTo(kIntro + 1500);
    ASSERT_TRUE(fill.getClipShape());
    // The bar's blink is the only colour blink.
    const auto& root = *scene->getModifierRoot();
    EXPECT_EQ(countBelow<ModifierBlinkColor>(root), 0);
    runTo(kIntro + 2250);
    EXPECT_EQ(countBelow<ModifierBlinkColor>(root), 0);
    runTo(kIntro + 2260);
    EXPECT_EQ(countBelow<ModifierBlinkColor>(root), 1);
    runTo(kIntro + 2900);
    EXPECT_EQ(countBelow<ModifierBlinkColor>(root), 1);
    EXPECT_EQ(fill.getTag(), 1);
}

TEST_F(LoveMomentTest, TheSparkleLoopSwellsInAndFadesOutWithTheOutro)
{
    moment = make();
    const SmartPtr<SoundNode> loop = moment->getSparkleSound();
    ASSERT_TRUE(loop);
    ASSERT_GE(loop->getChannel(), 0);
    audio::ChannelSettings channel;
    auto volume = [&] {
        EXPECT_TRUE(audio::channelSettings(loop->getChannel(), channel));
        return channel.volume;
    };
    EXPECT_EQ(volume(), 0);
    runTo(625);
    EXPECT_NEAR(volume(), 127, 1);
    runTo(1250);
    EXPECT_GE(volume(), 254);
    runTo(1300);
    EXPECT_EQ(volume(), 255);
    runTo(kIntro + 3000 - 10);
    EXPECT_EQ(volume(), 255);
    // The outro from the end of the active time: 63 frames and a half down by then.
    runTo(kIntro + 3000 + 625);
    EXPECT_NEAR(volume(), 125, 1);
    runTo(kIntro + 3000 + 1300);
    EXPECT_EQ(volume(), 0);
}

TEST_F(SilentLoveMomentTest, WithoutSoundTheLoopNodeIsLeftAlone)
{
    moment = make();
    const SmartPtr<SoundNode> loop = moment->getSparkleSound();
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->getChannel(), -1);
    runTo(1000);
    // No volume went to a channel: the node keeps its own.
    EXPECT_FLOAT_EQ(loop->getVolume(), 1.0f);
}

TEST_F(LoveMomentTest, ADialogFreezesTheBarAndTheEndButNotTheClock)
{
    moment = make();
    run("finishedWrites = 0");
    runTo(kIntro + 1000);
    Sprite& fill = *moment->getBarFill();
    const Color before = fill.getFullColor();
    SmartPtr<Dialog> dialog(new Dialog(scenes.get()));
    scene->addDialog(dialog);
    // The stars keep circling; the time runs out behind the dialog.
    const PointF circling = emitter(0);
    runTo(kIntro + 3000 + 2500);
    EXPECT_EQ(moment->getElapsed(), kIntro + 3000 + 2500);
    EXPECT_EQ(fill.getFullColor(), before);
    EXPECT_NE(emitter(0), circling);
    EXPECT_TRUE(moment->isActive());
    EXPECT_FALSE(moment->isObsolete());
    EXPECT_TRUE(moment->getLuaTable()["finished"].isNil());

    // Gone: the love moment ends in the next frame, and the purge takes it.
    scene->removeDialog(dialog.get());
    step(10);
    EXPECT_TRUE(moment->getLuaTable()["finished"].toLuaVar() == true);
    EXPECT_EQ(moment->getParent(), nullptr);
}

TEST_F(LoveMomentTest, ATimeoutFadesTheFloatingThingSetsFinishedOnceAndTheNodeGoes)
{
    moment = make();
    runTo(kIntro + 3000 - 10);
    EXPECT_TRUE(moment->isActive());
    runTo(kIntro + 3000);
    EXPECT_FALSE(moment->isActive());
    EXPECT_FALSE(moment->isClickable());
    EXPECT_TRUE(press(kCx, kCy + kRadius));
    EXPECT_FALSE(moment->getHasBeenClicked());
    runFor(500);
    EXPECT_FLOAT_EQ(moment->getFloatingThingNode()->getFullColor().alpha, 0.0f);
    EXPECT_FLOAT_EQ(moment->getLabel()->getFullColor().alpha, 0.0f);
    const SmartPtr<Sprite> label = moment->getLabel();
    runTo(kIntro + 3000 + 2000 - 10);
    EXPECT_TRUE(moment->getLuaTable()["finished"].isNil());
    EXPECT_TRUE(moment->getParent());
    step(10);
    EXPECT_TRUE(moment->getLuaTable()["finished"].toLuaVar() == true);
    EXPECT_EQ(moment->getParent(), nullptr);
    // The destructor marks what lives outside the love moment.
    EXPECT_FALSE(label->isObsolete());
    moment.reset();
    EXPECT_TRUE(label->isObsolete());
}

TEST_F(LoveMomentTest, PressesAreAllTakenButOnlyAHitInTheActiveTimeCounts)
{
    moment = make();
    runTo(kIntro - 10);
    // Before the floating thing: a press on the circle is taken, and nothing happens.
    EXPECT_TRUE(press(kCx, kCy));
    EXPECT_FALSE(moment->getHasBeenClicked());
    runTo(kIntro);
    EXPECT_FALSE(moment->isInside(kCx + kRadius + 0.5f, kCy));
    EXPECT_TRUE(press(kCx + kRadius + 0.5f, kCy));
    EXPECT_FALSE(moment->getHasBeenClicked());
    // The radius is read from the table at every test.
    moment->getLuaTable()["circleRadius"] = 101.0f;
    EXPECT_TRUE(moment->isInside(kCx + kRadius + 0.5f, kCy));
    moment->getLuaTable()["circleRadius"] = kRadius;
    EXPECT_TRUE(moment->isInside(kCx + kRadius, kCy));

    // Hovering the floating thing (at the holder's origin, as no position is given) lights the love
    // moment and the floating thing; leaving clears both.
    const PointF thing = moment->getFloatingThing()->getScreenCenter();
    hover(thing.x, thing.y);
    EXPECT_EQ(moment->getHighlightState(), 1);
    EXPECT_EQ(moment->getFloatingThing()->getHighlightState(), 1);
    hover(900.0f, 700.0f);
    EXPECT_EQ(moment->getHighlightState(), 0);
    EXPECT_EQ(moment->getFloatingThing()->getHighlightState(), 0);
}

TEST_F(LoveMomentTest, AClickInTimeRecordsTheMomentPausesTheLevelAndShowsThePhoto)
{
    run("doFacebook = false");
    moment = make();
    runTo(kIntro + 500);
    const int pausesBefore = level->getPauseCount();
    // All but this one found: the click's find completes the trophy of all love moments.
    for (int id = 2; id <= LoveMoment::LAST_ID; ++id)
        player->foundLoveMoment(id);
    EXPECT_FALSE(player->getTrophyManager()->isAwarded(CorPlayer::LOVE_MOMENT_TROPHY));
    EXPECT_EQ(player->getLoveMomentState(1), -1);
    EXPECT_TRUE(press(kCx + kRadius, kCy));
    EXPECT_TRUE(player->getTrophyManager()->isAwarded(CorPlayer::LOVE_MOMENT_TROPHY));
    EXPECT_TRUE(moment->getHasBeenClicked());
    EXPECT_FALSE(moment->isActive());
    EXPECT_EQ(player->getLoveMomentState(1), 0);
    EXPECT_EQ(level->getPauseCount(), pausesBefore + 1);
    EXPECT_TRUE(level->isSuspended());
    EXPECT_TRUE(moment->getSparkleSound()->isPaused());
    EXPECT_TRUE(moment->getFloatingThing()->getLuaTable()["stopFlashing"].toLuaVar() == true);
    // A second press finds it inactive.
    EXPECT_TRUE(press(kCx + kRadius, kCy));
    EXPECT_EQ(level->getPauseCount(), pausesBefore + 1);

    auto* photo = dynamic_cast<SpriteExt*>(moment->findChild("photo", true));
    auto* banner = dynamic_cast<SpriteExt*>(moment->findChild("congratulations", true));
    ASSERT_TRUE(photo && banner);
    EXPECT_EQ(photo->getImage(), image("lovemoment1:lovemoments"));
    ASSERT_TRUE(photo->getFirstChild());
    EXPECT_EQ(static_cast<Sprite*>(photo->getFirstChild())->getImage(), image("lovemoment1_text:lovemoments"));
    EXPECT_TRUE(moment->getLuaTable()["photo"] == photo->getLuaTable());
    EXPECT_TRUE(moment->getLuaTable()["congratulations"] == banner->getLuaTable());
    auto* dark = dynamic_cast<SpriteExt*>(LuaObject::fromLink(moment->getLuaTable()["darkUnder"].toLuaVar().getCppPointer()));
    ASSERT_TRUE(dark);
    // The flash: the last child, drawn over the photo.
    GameNode* last = moment->getFirstChild();
    while (last->getSibling())
        last = last->getSibling();
    ASSERT_EQ(moment->getShareButton(), nullptr);
    ASSERT_TRUE(moment->getContinueButton());
    EXPECT_EQ(last, moment->getContinueButton().get());
    EXPECT_FALSE(moment->getContinueButton()->isVisible());

    // The dust: three seconds of its own time, its emitter on a whole-numbered screen point.
    ASSERT_TRUE(moment->getEyeDust());
    EXPECT_NEAR(moment->getEyeDust()->getTime(), 3.0f, 1e-4f);
    const float dustX = moment->getEyeDust()->getEmitterX(), dustY = moment->getEyeDust()->getEmitterY();
    EXPECT_EQ(dustX, std::floor(dustX));
    EXPECT_EQ(dustY, std::floor(dustY));
    EXPECT_TRUE(dustX >= 0.0f && dustX < 1024.0f && dustY >= 0.0f && dustY < 768.0f);

    // Paused: the love moment's clock stands and its stars are held.
    const int clock = moment->getElapsed();
    step(10);
    EXPECT_EQ(moment->getElapsed(), clock);
    EXPECT_TRUE(moment->getStars()[0]->isSuspended());

    // The photo's time line, counted from the click (10 ms have run).
    GameNode* flash = nullptr;
    for (GameNode* node = moment->getFirstChild(); node; node = node->getSibling()) {
        if (node->getSibling() == moment->getContinueButton().get())
            flash = node;
    }
    ASSERT_TRUE(flash);
    auto alpha = [](GameNode* node) { return dynamic_cast<Sprite*>(node)->getFullColor().alpha; };
    int since = 10;
    auto at = [&](int ms) {
        runFor(ms - since);
        since = ms;
    };
    const SmartPtr<GameNode> heldFlash(flash);
    at(190);
    EXPECT_FLOAT_EQ(alpha(flash), 0.0f);
    at(210);
    EXPECT_NEAR(alpha(flash), 0.6f, 0.01f);
    at(530);
    EXPECT_LT(alpha(photo), 1.0f);
    at(550);
    EXPECT_FLOAT_EQ(alpha(photo), 1.0f);
    EXPECT_FLOAT_EQ(alpha(banner), 1.0f);
    at(1390);
    EXPECT_TRUE(flash->getParent());
    at(1410);
    EXPECT_EQ(flash->getParent(), nullptr);
    at(1610);
    EXPECT_FLOAT_EQ(alpha(dark), 0.5f);
    at(2490);
    EXPECT_FALSE(moment->getContinueButton()->isVisible());
    at(2510);
    EXPECT_TRUE(moment->getContinueButton()->isVisible());
    at(3510);
    EXPECT_FLOAT_EQ(alpha(moment->getContinueButton().get()), 1.0f);
}

TEST_F(LoveMomentTest, ContinueFadesThePhotoResumesTheLevelAndTakesEverythingAway)
{
    moment = make();
    runTo(kIntro + 500);
    const int pausesBefore = level->getPauseCount();
    ASSERT_TRUE(press(kCx, kCy));
    ASSERT_TRUE(moment->getShareButton());
    EXPECT_FLOAT_EQ(moment->getShareButton()->getRight(), 948.0f);
    const SmartPtr<Sprite> label = moment->getLabel();
    const SmartPtr<SpriteExt> star = moment->getStars()[0];
    runFor(3500);
    const SmartPtr<Button> go = moment->getContinueButton();
    // The script's view of a click: the button's onClick with its table and its target.
    const LuaVar onClick = go->getLuaTable()["onClick"].toLuaVar();
    ASSERT_TRUE(onClick.isFunction());
    onClick.call(go->getLuaTable(), LuaVar());
    onClick.call(go->getLuaTable(), LuaVar());
    EXPECT_FALSE(go->isEnabled());
    runFor(990);
    EXPECT_EQ(level->getPauseCount(), pausesBefore + 1);
    EXPECT_TRUE(moment->getParent());
    runFor(10);
    EXPECT_EQ(level->getPauseCount(), pausesBefore);
    EXPECT_FALSE(level->isSuspended());
    EXPECT_EQ(moment->getParent(), nullptr);
    EXPECT_EQ(star->getParent(), nullptr);
    EXPECT_TRUE(label->isObsolete());
    EXPECT_TRUE(moment->getLuaTable()["finished"].isNil());
    runFor(1000);
    EXPECT_EQ(level->getPauseCount(), pausesBefore);
}

TEST_F(LoveMomentTest, ALevelTornDownUnderThePhotoLeavesTheButtonsNothingToCall)
{
    moment = make();
    runTo(kIntro);
    ASSERT_TRUE(press(kCx, kCy));
    const SmartPtr<Button> go = moment->getContinueButton();
    level.reset();
    Level::destroy(gCurrentLevel);
    go->getLuaTable()["onClick"].toLuaVar().call(go->getLuaTable(), LuaVar());
    runFor(1100);
    EXPECT_TRUE(moment->isObsolete());
    moment.reset();
    runFor(10);
    go->getLuaTable()["onClick"].toLuaVar().call(go->getLuaTable(), LuaVar());
}

TEST_F(LoveMomentTest, MomentsThatCannotPlayOrCountAreHandledAndLogged)
{
    std::string logged;
    setLogHook([&logged](const utf8string& line) { logged += line.str(); });
    // A lap or an active time of nothing: logged, finished at once.
    for (const char* broken : {"circleDuration = 0", "loveMomentDuration = -5"}) {
        SCOPED_TRACE(broken);
        logged.clear();
        moment = make(broken);
        ASSERT_TRUE(moment);
        EXPECT_TRUE(moment->getLuaTable()["finished"].toLuaVar() == true);
        EXPECT_NE(logged.find("LoveMoment"), std::string::npos);
        static_cast<GameNode&>(*moment).update(10);
        EXPECT_TRUE(moment->isObsolete());
        frame(10);
        EXPECT_EQ(moment->getParent(), nullptr);
    }
    // A number the profile does not hold: the photo shows, the profile stays as it was.
    logged.clear();
    moment = make("loveMomentId = 25");
    runTo(kIntro);
    ASSERT_TRUE(press(kCx, kCy));
    EXPECT_TRUE(moment->getHasBeenClicked());
    EXPECT_NE(logged.find("25"), std::string::npos);
    for (int id = 1; id <= LoveMoment::LAST_ID; ++id)
        EXPECT_EQ(player->getLoveMomentState(id), -1);
    setLogHook(nullptr);
}

} // namespace
