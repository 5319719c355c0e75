// Floater sequences in motion (rising, stacking by tag, staying on screen, ending) and the coin a
// floater sends into the HUD: its arc, its growth, its trail and the counting on arrival.
#include "level/CorLevelFixture.h"

#include "engine/app/GameWindow.h"
#include "engine/media/ParticleEffect.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/render/Quad.h"
#include "engine/resources/ResourceFont.h"
#include "engine/widgets/Label.h"
#include "game/feedback/BonusFloater.h"
#include "game/feedback/FloaterSequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// A level that notes when the golden heart is checked.
class CountingLevel : public CorLevel {
public:
    void checkGoldenHeart() override { goldenHeartChecks.push_back(now); }
    int now = 0;
    std::vector<int> goldenHeartChecks;
};

class FloaterMotionTest : public CorLevelTest {
protected:
    void SetUp() override
    {
        CorLevelTest::SetUp();
        Label::registerClass(state);
        app->getObjectFactory()->registerSharedFactory("Font", std::make_shared<SharedFactoryOf<ResourceFont>>());
        app->getObjectFactory()->registerFactory("CountingLevel", std::make_shared<NodeFactoryOf<CountingLevel>>());
        // Every printable character 10 units wide and 40 high.
        std::string chars;
        for (int c = 32; c < 127; ++c)
            chars += "{c = " + std::to_string(c) + ", width = 10, sw = 10, sh = 40},";
        folder.write("fonts/atlas.png", NX2Test::makeSolidPng(64, 64, 255, 255, 255, 255));
        folder.write("fonts/f.lua", "return {image = {file = 'atlas.png'}, chars = {" + chars + "}}");
        folder.write("floaters.lua",
                     R"(resourceList = {{class = "Font", id = "floater", file = "fonts/f.lua", sections = "default"}})");
        resources->addResourceFile("floaters.lua");
        resources->readResourceList();
        run("FloaterSequence_font = 'floater' FloaterSequence_removeDelay = 1000");
        window = std::make_shared<GameWindow>(app.get());
        window->setUnitSize(1024.0f, 768.0f);
        window->setSize(1024, 768);

        // Made before the window: its layout keeps it at scale 1, so level and screen units agree.
        level = SmartPtr<CountingLevel>::dynamicCast(makeLevel("return {class = 'CountingLevel'}"));
        ASSERT_TRUE(level && level->getOwnAnimationRoot());
        app->setGameWindow(window);
        root = level->getOwnAnimationRoot();
        sequence = SmartPtr<FloaterSequence>(new FloaterSequence(run("return {}")));
        level->addChild(sequence.get());
    }
    void TearDown() override
    {
        sequence.reset();
        root.reset();
        level.reset();
        app->setGameWindow(nullptr);
        window.reset();
        CorLevelTest::TearDown();
    }

    // A started floater of the tag at (x, y) with a one-character text (40 high) and scale 1.
    SmartPtr<BonusFloater> floater(float x, float y, int tag = 0, bool started = true)
    {
        SmartPtr<BonusFloater> made(new BonusFloater(level.get()));
        made->buildFromLua(sequence.get(),
                           run(("return {text = 'X', doScale = false, scale = 1, tag = " + std::to_string(tag) + "}").c_str()), root,
                           nullptr);
        made->setLocation(x, y);
        made->setStarted(started);
        return made;
    }
    void advance(int ms, int step = 10)
    {
        for (; ms > 0; ms -= step) {
            level->now += std::min(ms, step);
            frame(std::min(ms, step));
        }
    }

    std::shared_ptr<GameWindow> window;
    SmartPtr<CountingLevel> level;
    std::shared_ptr<ModifierGroup> root;
    SmartPtr<FloaterSequence> sequence;
};

TEST_F(FloaterMotionTest, StartedFloatersRiseAtTheSequencesSpeed)
{
    const SmartPtr<BonusFloater> a = floater(300, 400, 1);
    const SmartPtr<BonusFloater> waiting = floater(500, 400, 2, false);
    sequence->update(16);
    EXPECT_FLOAT_EQ(a->getY(), 400.0f) << "nothing moves before the sequence starts";
    sequence->setStarted(true);
    sequence->update(16);
    EXPECT_FLOAT_EQ(a->getY(), 400.0f - 0.768f);
    EXPECT_FLOAT_EQ(waiting->getY(), 400.0f);

    // Only the newest rises by itself when asked; the sequence's own speed counts.
    run("FloaterSequence_onlyFloatFirstFloater = true");
    sequence->getLuaTable()["ySpeed"] = 100.0;
    const SmartPtr<BonusFloater> newest = floater(700, 400, 3);
    sequence->update(10);
    EXPECT_FLOAT_EQ(a->getY(), 400.0f - 0.768f);
    EXPECT_FLOAT_EQ(newest->getY(), 399.0f);
}

TEST_F(FloaterMotionTest, OlderFloatersStackAboveTheNewerOfTheirTag)
{
    run("FloaterSequence_pushScaleFactor = 1 FloaterSequence_heightToSpare = 0");
    sequence->getLuaTable()["spacingBetweenFloatersY"] = 30.0;
    sequence->getLuaTable()["ySpeed"] = 0.0;
    sequence->setStarted(true);
    const SmartPtr<BonusFloater> older = floater(300, 200);
    const SmartPtr<BonusFloater> other = floater(600, 300, 7);
    // Not started: it stays at 500 while the others rise.
    const SmartPtr<BonusFloater> newer = floater(300, 500, 0, false);
    ASSERT_FLOAT_EQ(newer->getQuad()->getBounds().height, 40.0f);
    // 500 - 40 × 1 - 30, every frame, whatever the older one's own rise.
    for (int i = 0; i < 3; ++i) {
        sequence->getLuaTable()["ySpeed"] = 48.0 * i;
        sequence->update(16);
        EXPECT_FLOAT_EQ(older->getY(), 430.0f);
    }
    EXPECT_FLOAT_EQ(other->getY(), 300.0f - 0.768f - 1.536f) << "another tag only rises";

    // A newer floater that still waits for its pop (vertical scale 0) counts with its y.
    newer->setScaleY(0.0f);
    newer->setY(500.0f);
    sequence->getLuaTable()["ySpeed"] = 0.0;
    sequence->update(16);
    EXPECT_FLOAT_EQ(older->getY(), 470.0f);

    // With allowDecrease the rule only ever moves a floater down.
    run("FloaterSequence_allowDecrease = true");
    newer->setScaleY(1.0f);
    const struct {
        float from, to;
    } cases[] = {{420.0f, 430.0f}, {440.0f, 440.0f}};
    for (const auto& c : cases) {
        older->setY(c.from);
        sequence->update(16);
        EXPECT_FLOAT_EQ(older->getY(), c.to) << c.from;
    }
}

TEST_F(FloaterMotionTest, FloatersAreKeptOnScreenStartedOrNot)
{
    sequence->setStarted(true);
    // One character: 10 wide, centred; 40 high above its bottom pivot... wherever its bounds fall,
    // the left edge at 4 is moved to 10.
    const SmartPtr<BonusFloater> f = floater(100, 300, 0, false);
    const float left = f->getTreeBounds(true, nullptr).left;
    f->setX(f->getX() - left + 4.0f);
    const float x = f->getX();
    sequence->update(16);
    EXPECT_FLOAT_EQ(f->getX(), x + 6.0f);
    f->setY(f->getY() + 2000.0f);
    sequence->update(16);
    EXPECT_FLOAT_EQ(f->getTreeBounds(true, nullptr).bottom, 758.0f);
}

TEST_F(FloaterMotionTest, ASequenceEndsOnceNoFloaterIsActive)
{
    // Empty and started: at once.
    sequence->setStarted(true);
    sequence->update(16);
    EXPECT_TRUE(sequence->getLuaTable()["readyForRemove"].isTrue());
    EXPECT_TRUE(sequence->isObsolete());

    SmartPtr<FloaterSequence> second(new FloaterSequence(run("return {}")));
    level->addChild(second.get());
    sequence = second;
    sequence->setStarted(true);
    SmartPtr<BonusFloater> gone = floater(300, 300);
    const SmartPtr<BonusFloater> done = floater(300, 300);
    const SmartPtr<BonusFloater> live = floater(300, 300);
    gone->setObsolete(true);
    frame(1);
    gone.reset();
    markReadyForRemove(done.get());
    sequence->update(16);
    EXPECT_FALSE(sequence->isObsolete());
    // A dead entry is skipped and stays in the list.
    EXPECT_EQ(sequence->getFloaters().size(), 3);
    live->setObsolete(true);
    sequence->update(16);
    EXPECT_TRUE(sequence->isObsolete());
}

// ---- the coin jump --------------------------------------------------------------------------------

class CoinJumpTest : public FloaterMotionTest {
protected:
    void SetUp() override
    {
        FloaterMotionTest::SetUp();
        hud = SmartPtr<Sprite>(new Sprite(nullptr, 200.0f, 50.0f));
        level->addChild(hud.get());
        // The HUD's score label and heart, both at (30, 20) in it.
        SmartPtr<Label> score(new Label());
        SmartPtr<Sprite> heart(new Sprite(nullptr, 0.0f, 0.0f));
        for (Sprite* target : {static_cast<Sprite*>(score.get()), heart.get()}) {
            target->setLocation(30.0f, 20.0f);
            hud->addChild(target);
        }
        level->scoreValue = score.get();
        level->heart = heart.get();
    }
    void TearDown() override
    {
        hud.reset();
        FloaterMotionTest::TearDown();
    }

    // A floater of the score at (300, 400) whose coin jump starts now.
    SmartPtr<BonusFloater> jump(const std::string& flight, int32_t score, const char* kind, bool silver = false)
    {
        SmartPtr<BonusFloater> f(new BonusFloater(level.get()));
        f->buildFromLua(sequence.get(),
                        run(("return {text = 'X', doScale = false, target = '" + std::string(kind) +
                            "', score = " + std::to_string(score) + ", silver = " + (silver ? "true" : "false") + "}").c_str()),
                        root, nullptr);
        f->setLocation(300.0f, 400.0f);
        f->startCoinJump(root, run(("return {" + flight + "}").c_str()), -1, kind, silver);
        return f;
    }
    Sprite* coin() const
    {
        for (GameNode* child = hud->getFirstChild(); child; child = child->getSibling())
            if (child != level->scoreValue.get() && child != level->heart.get() && !dynamic_cast<ParticleEffect*>(child))
                return dynamic_cast<Sprite*>(child);
        return nullptr;
    }

    SmartPtr<Sprite> hud;
};

const char* const FLIGHT = "setup = {duration = 800, scaleUpDuration = 150, scaleDownDuration = 200, startScale = 0.5, "
                           "midScale = 1.5, endScale = 0.25, minHeight = 100, maxHeight = 100}";

TEST_F(CoinJumpTest, TheCoinArcsOntoTheTargetGrowingAndShrinking)
{
    run("isPhone = true");
    const SmartPtr<BonusFloater> f = jump(FLIGHT, 3, "score");
    const PointF start = f->getScreenCenter();
    const SmartPtr<Sprite> c(coin());
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->getScale().x, 0.5f);
    // No particles on a phone: the coin is the container's only new child, and no burst comes.
    EXPECT_EQ(c.get(), hud->getFirstChild()->getSibling()->getSibling());
    EXPECT_EQ(c->getSibling(), nullptr);
    const PointF end = level->scoreValue->localToGlobal(0.0f, 0.0f);
    const struct {
        int at;
        float scale;
    } steps[] = {{75, 1.0f}, {150, 1.5f}, {400, 1.5f}, {600, 1.5f}, {700, 0.875f}};
    int now = 0;
    for (const auto& step : steps) {
        advance(step.at - now);
        now = step.at;
        EXPECT_NEAR(c->getScale().x, step.scale, 1e-3f) << step.at;
        EXPECT_NEAR(c->getScale().y, step.scale, 1e-3f) << step.at;
        if (step.at == 400) {
            // Half way: |h| / 2 above the straight line.
            const PointF at = c->localToGlobal(0.0f, 0.0f);
            EXPECT_NEAR(at.x, (start.x + end.x) / 2.0f, 1e-3f);
            EXPECT_NEAR(at.y, (start.y + end.y) / 2.0f - 50.0f, 1e-3f);
        }
    }
    advance(100);
    EXPECT_FLOAT_EQ(c->getX(), 30.0f);
    EXPECT_FLOAT_EQ(c->getY(), 20.0f);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(f->getFirstChild(), nullptr);
    EXPECT_FALSE(c->isObsolete());
    int t = 800;
    for (; t < 5000 && !c->getLuaTable()["readyForRemove"].isTrue(); ++t)
        advance(1, 1);
    EXPECT_EQ(t, 4800);
    EXPECT_EQ(coin(), nullptr);
}

TEST_F(CoinJumpTest, ScoreAndSilverAreCountedPointByPointAroundTheLanding)
{
    const SmartPtr<BonusFloater> f = jump(FLIGHT, 3, "score", true);
    EXPECT_EQ(level->getScore().target, 3);
    std::vector<int> scoreSteps;
    std::vector<int> coinSteps;
    for (int t = 1; t <= 900; ++t) {
        const int score = level->getScore().value;
        const int coins = level->silverCoins.value;
        advance(1, 1);
        if (level->getScore().value != score)
            scoreSteps.push_back(t);
        if (level->silverCoins.value != coins)
            coinSteps.push_back(t);
    }
    EXPECT_EQ(scoreSteps, (std::vector<int>{700, 766, 833}));
    EXPECT_EQ(coinSteps, scoreSteps);
    EXPECT_EQ(level->getScore().value, 3);
    EXPECT_TRUE(level->getScore().pending.empty());
}

// One pending step per point up to a bound: an amount in the millions is counted in as few steps,
// and still in whole.
TEST_F(CoinJumpTest, AnAmountInTheMillionsIsCountedInBoundedSteps)
{
    const SmartPtr<BonusFloater> f = jump(FLIGHT, 3000001, "score", true);
    EXPECT_EQ(level->getScore().target, 3000001);
    EXPECT_EQ(level->getScore().pending.size(), ClampedCounter::MAX_STEPS);
    EXPECT_EQ(level->silverCoins.pending.size(), ClampedCounter::MAX_STEPS);
    advance(900);
    EXPECT_EQ(level->getScore().value, 3000001);
    EXPECT_TRUE(level->getScore().pending.empty());
    EXPECT_EQ(level->silverCoins.value, 3000001);
    EXPECT_TRUE(level->silverCoins.pending.empty());

    level->hearts.setBounds(0, 2000000000, true);
    jump(FLIGHT, 1999999999, "heart");
    EXPECT_EQ(level->hearts.pending.size(), ClampedCounter::MAX_STEPS);
    advance(900);
    EXPECT_EQ(level->hearts.value, 1999999999);
    EXPECT_TRUE(level->hearts.pending.empty());
}

// A sequence's later floaters start from a step of the floater before, which has run and left the
// modifier tree by the time their coins jump: every coin still flies, and the shown score catches
// up with the score.
TEST_F(CoinJumpTest, EveryFloaterOfASequenceSendsItsCoin)
{
    run("isPhone = true");
    std::shared_ptr<Modifier> next = root;
    std::vector<SmartPtr<BonusFloater>> floaters;
    for (const int score : {1, 2, 3}) {
        SmartPtr<BonusFloater> f(new BonusFloater(level.get()));
        next = f->buildFromLua(sequence.get(),
                               run(("return {text = 'X', doScale = false, score = " + std::to_string(score) +
                                    ", coinJump = {" + FLIGHT + "}}").c_str()),
                               next, nullptr);
        floaters.push_back(f);
    }
    EXPECT_EQ(level->getScore().target, 6);
    // The coins jump at 300, 600 and 900 ms and land 800 ms later; each stays hidden 4 s after.
    advance(1800);
    int coins = 0;
    for (GameNode* child = hud->getFirstChild(); child; child = child->getSibling())
        coins += child != level->scoreValue.get() && child != level->heart.get() ? 1 : 0;
    EXPECT_EQ(coins, 3);
    EXPECT_EQ(level->getScore().value, 6);
    EXPECT_TRUE(level->getScore().pending.empty());
}

TEST_F(CoinJumpTest, HeartsArriveOneByOneAndTheLandingChecksTheGoldenHeart)
{
    level->hearts.change(2);
    jump(FLIGHT, 2, "heart");
    std::vector<int> arrivals;
    for (int t = 1; t <= 900; ++t) {
        const int shown = level->hearts.value;
        advance(1, 1);
        if (level->hearts.value != shown)
            arrivals.push_back(t);
    }
    EXPECT_EQ(arrivals, (std::vector<int>{700, 800}));
    // Each arrival checks, and so does the landing.
    EXPECT_EQ(level->goldenHeartChecks, (std::vector<int>{700, 800, 800}));
    EXPECT_EQ(level->hearts.value, 2);
    EXPECT_EQ(level->getScore().target, 0);
}

TEST_F(CoinJumpTest, WithoutFlightValuesTheCoinLandsAtOnce)
{
    jump("", 2, "score");
    const SmartPtr<Sprite> c(coin());
    ASSERT_NE(c, nullptr);
    advance(10);
    EXPECT_FLOAT_EQ(c->getX(), 30.0f);
    EXPECT_FLOAT_EQ(c->getY(), 20.0f);
    advance(90);
    EXPECT_EQ(level->getScore().value, 2);
}

TEST_F(CoinJumpTest, AGoneTargetLeavesTheGlobalOrigin)
{
    run("isPhone = true");
    jump(FLIGHT, 1, "score");
    const SmartPtr<Sprite> c(coin());
    ASSERT_NE(c, nullptr);
    advance(400);
    level->scoreValue->setObsolete(true);
    level->scoreValue.reset();
    advance(400);
    const PointF at = c->localToGlobal(0.0f, 0.0f);
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);
}

TEST_F(CoinJumpTest, TheTrailGoesFirstAndRidesOnItsEmitter)
{
    const SmartPtr<BonusFloater> f = jump(FLIGHT, 1, "score");
    const PointF start = f->getScreenCenter();
    auto* trail = dynamic_cast<ParticleEffect*>(hud->getFirstChild()->getSibling()->getSibling());
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->getSibling(), coin());
    EXPECT_FLOAT_EQ(trail->getEmitterX(), start.x);
    advance(800);
    // The node stays; its emitter arrives, and stops emitting.
    EXPECT_FLOAT_EQ(trail->getX(), 0.0f);
    EXPECT_FLOAT_EQ(trail->getEmitterX(), 30.0f);
    EXPECT_FLOAT_EQ(trail->getEmitterY(), 20.0f);
    EXPECT_FALSE(trail->isEmitterEnabled());
}

TEST_F(FloaterMotionTest, TheTailEffectIndexIsClampedIntoTheList)
{
    const struct {
        const char* table;
        int32_t index;
        const char* emitter;
    } cases[] = {
        {"{tailEffects = {'a', 'b', 'c'}}", -1, "a"},
        {"{tailEffects = {'a', 'b', 'c'}}", 2, "b"},
        {"{tailEffects = {'a', 'b', 'c'}}", 5, "c"},
        {"{tailEffect = 'one', tailEffects = {'a'}}", 1, "one"},
        {"{}", 1, ""},
    };
    for (const auto& c : cases) {
        const LuaVar table = run((std::string("return ") + c.table).c_str());
        EXPECT_EQ(BonusFloater::tailEffectName(table, c.index), utf8string(c.emitter)) << c.table << " " << c.index;
    }
}

} // namespace
