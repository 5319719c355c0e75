// What a level sprite shows and plays besides its animation: timed tuning values, the shadow
// sprite, the particle effect and the looped sound.
#include "objects/SpriteExtFixture.h"

#include "level/SilentSoundFixture.h"

#include "engine/media/ParticleEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace NX2;

namespace {

class SpriteExtEffectsTest : public NX2::test::SpriteAnimationTest {
protected:
    // A sprite with a script table "s" to read its value tables through.
    SmartPtr<SpriteExt> scriptedSprite(const char* base = "b")
    {
        SmartPtr<SpriteExt> sprite = makeSprite(base);
        state->getGlobals()["s"] = sprite->getLuaTable();
        return sprite;
    }
    // The sprite's entry of a value table; nil as NaN.
    double entry(const char* table, const char* key)
    {
        const LuaVar value = run((std::string("return (s.") + table + " or {})." + key).c_str());
        return value.isNumber() ? value.toNumber() : std::nan("");
    }
};

} // namespace

TEST_F(SpriteExtEffectsTest, TimedMultipliersMultiplyAndDivideOut)
{
    SmartPtr<SpriteExt> sprite = scriptedSprite();
    // The table is made on first use.
    run("s:addTimedMultiplier('a', {speed = 2}, 100) s:addTimedMultiplier('b', {speed = 1.5}, 300)");
    EXPECT_DOUBLE_EQ(entry("timedValueMultipliers", "speed"), 3.0);
    // A running id only gains time, whatever its factor.
    run("s:addTimedMultiplier('a', {speed = 9}, 100)");
    EXPECT_DOUBLE_EQ(entry("timedValueMultipliers", "speed"), 3.0);
    EXPECT_TRUE(check("return s:hasTimedMultiplier('a') and s:getTimedMultiplierDuration('a') == 200"
                      " and s:getTimedMultiplierDuration('none') == 0"));
    sprite->tick(200);
    EXPECT_FALSE(sprite->hasTimedMultiplier("a"));
    EXPECT_DOUBLE_EQ(entry("timedValueMultipliers", "speed"), 1.5);
    // The rest of 1 removes the key (b was not counted down in the tick that ended a).
    EXPECT_EQ(sprite->getTimedMultiplierDuration("b"), 300);
    sprite->tick(300);
    EXPECT_TRUE(std::isnan(entry("timedValueMultipliers", "speed")));

    // A freeze (factor 0) beside a x2: its end leaves the x2, not 0 / 0.
    run("s:addTimedMultiplier('double', {speed = 2}, 1000) s:addTimedMultiplier('freeze', {speed = 0}, 100)");
    EXPECT_DOUBLE_EQ(entry("timedValueMultipliers", "speed"), 0.0);
    sprite->tick(100);
    EXPECT_DOUBLE_EQ(entry("timedValueMultipliers", "speed"), 2.0);
    sprite->tick(900);
    EXPECT_TRUE(std::isnan(entry("timedValueMultipliers", "speed")));
    // A lone freeze ends with no key.
    run("s:addTimedMultiplier('freeze', {speed = 0}, 10)");
    sprite->tick(10);
    EXPECT_TRUE(std::isnan(entry("timedValueMultipliers", "speed")));
}

TEST_F(SpriteExtEffectsTest, TimedRecordsEndOnePerTickInTheirOrder)
{
    SmartPtr<SpriteExt> sprite = scriptedSprite();
    run("s:addTimedAdder('x', {speed = 5}, 100) s:addTimedAdder('y', {speed = 3}, 100)"
        " s:addTimedAdder('z', {speed = 1}, 500)");
    EXPECT_DOUBLE_EQ(entry("timedValueAdders", "speed"), 9.0);
    sprite->tick(100);
    EXPECT_FALSE(sprite->hasTimedAdder("x"));
    EXPECT_TRUE(sprite->hasTimedAdder("y"));
    EXPECT_DOUBLE_EQ(entry("timedValueAdders", "speed"), 4.0);
    // The records behind the ended one were not counted down in that tick: y ends a tick later.
    EXPECT_EQ(sprite->getTimedAdderDuration("y"), 100);
    sprite->tick(100);
    EXPECT_FALSE(sprite->hasTimedAdder("y"));
    EXPECT_EQ(sprite->getTimedAdderDuration("z"), 500);
    sprite->tick(1);
    EXPECT_EQ(sprite->getTimedAdderDuration("z"), 499);
    // A rest of 0 or below removes the key, though z still runs.
    run("s.timedValueAdders.speed = 0.5");
    sprite->tick(499);
    EXPECT_TRUE(std::isnan(entry("timedValueAdders", "speed")));

    // Lengthening saturates instead of wrapping into an expired record.
    for (int i = 0; i < 200; ++i)
        sprite->addTimedMultiplier("long", run("return {speed = 2}"), 16777215);
    EXPECT_EQ(sprite->getTimedMultiplierDuration("long"), 2147483647);
}

TEST_F(SpriteExtEffectsTest, ValueTablesAndScriptCalcValue)
{
    run(R"(shared = {speed = 2}
           sharedAdders = {speed = 1}
           s = gameTree:newChild{class = 'SpriteExt', valueMultipliers = shared, valueAdders = {},
                                  timedValueMultipliers = {}, timedValueAdders = sharedAdders})");
    EXPECT_TRUE(check("return s.valueMultipliers ~= shared and s.valueMultipliers.speed == 2"
                      " and s.timedValueAdders == sharedAdders"));
    // Without a level the default: 0 for a key alone, 1 for a table without one, 0 without an id.
    EXPECT_TRUE(check("return s:calcValue('speed') == 0 and s:calcValue{'speed'} == 1"
                      " and s:calcValue{id = 'speed', default = 4} == 4 and s:calcValue{} == 0"
                      " and s:calcValue(5) == 0"));
}

TEST_F(SpriteExtEffectsTest, CalcValueInALevelCountsTheTimedValues)
{
    NX2::test::HookedLevel* level = makeHookedLevel();
    level->getLuaTable()["getDifficultyValue"] = run("return function(self, value) return value end");
    SmartPtr<SpriteExt> sprite = scriptedSprite();
    run("s.values = {speed = 3} s:addTimedMultiplier('rush', {speed = 2}, 100) s:addTimedAdder('boost', {speed = 1}, 100)");
    EXPECT_FLOAT_EQ(sprite->calcValue("speed", 1.0f), 7.0f);
    EXPECT_TRUE(check("return s:calcValue{'speed'} == 7 and s:calcValue('other') == 0 and s:calcValue{'other', 5} == 5"));
    // "matchFrameTimeTo" takes a key through the same values.
    run("s:playAnimation{animation = 'walk', cycles = 1} s.values.walkTime = 1000 s:matchFrameTimeTo('walkTime')");
    EXPECT_EQ(sprite->getCurrentAnimationEntry().frameTime, 200);
}

TEST_F(SpriteExtEffectsTest, ShadowNamesAndFollowing)
{
    makeHookedLevel();
    Layer* layer = Level::getLevelPtr()->getGameLayer();
    struct Case {
        const char* resource;
        const char* shadow;  // empty: no shadow
    } cases[] = {
        {"a_b_c_shadow", "a_b_shadow"},
        {"x_y_z_shadow", "x_shadow"},
        {"m_n_shadow", ""},
        {"a_shadow", "a_shadow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        SmartPtr<SpriteExt> sprite = makeSprite("b");
        sprite->setShadowResource(c.resource);
        if (*c.shadow == 0) {
            EXPECT_FALSE(sprite->getShadow());
            continue;
        }
        ASSERT_TRUE(sprite->getShadow());
        EXPECT_EQ(sprite->getShadow()->getBaseAnimation(), c.shadow);
        EXPECT_EQ(sprite->getShadow()->getParent(), layer);
    }

    // A found name equal to the sprite's own resource is no shadow.
    SmartPtr<SpriteExt> own = makeSprite("q");
    own->setBaseAnimation("q_shadow");
    own->setShadowResource("q_r_shadow");
    EXPECT_FALSE(own->getShadow());

    // Derived from the animation; it follows alpha, frame, visibility and removal.
    SmartPtr<SpriteExt> sprite = makeSprite("b", "walker");
    sprite->playAnimation("walk", 0, 100, Animation::STAY, false);
    SmartPtr<SpriteExt> shadow = sprite->getShadow();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->getName(), "walker - Shadow");
    EXPECT_EQ(shadow->getAnimationFull(), "b_walk_shadow");
    sprite->setAlpha(0.5f);
    EXPECT_FLOAT_EQ(shadow->getFullColor().alpha, 0.5f);
    sprite->setFrame(3);
    EXPECT_EQ(shadow->getFrame(), 1);
    sprite->setVisible(false);
    EXPECT_FALSE(shadow->isVisible());
    sprite->setVisible(true);
    EXPECT_TRUE(shadow->isVisible());
    // The floor is the offset less the shadow's height.
    sprite->setShadowFloorOffset(4.0f);
    EXPECT_FLOAT_EQ(shadow->getFloor(), -6.0f);
    sprite->setObsolete(true);
    EXPECT_TRUE(shadow->isObsolete());

    // Without a level there is no shadow.
    Level::destroy(gCurrentLevel);
    SmartPtr<SpriteExt> outside = makeSprite("b", "outside");
    outside->setShadowResource("a_shadow");
    EXPECT_FALSE(outside->getShadow());
}

TEST_F(SpriteExtEffectsTest, EffectsFromDescriptions)
{
    app->getObjectFactory()->registerFactory("ParticleEffect", std::make_shared<NodeFactoryOf<ParticleEffect>>());
    run(R"(s = gameTree:newChild{class = 'SpriteExt', effectId = {class = 'ParticleEffect'}, effectAutoPlay = false,
                                  effectPos = {3, 4}, initialTime = 500})");
    auto* sprite = dynamic_cast<SpriteExt*>(LuaObject::fromLink(state->getGlobals()["s"].toLuaVar().getCppPointer()));
    ASSERT_TRUE(sprite);
    SmartPtr<ParticleEffect> effect = sprite->getEffect();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->getParent(), sprite);
    EXPECT_EQ(effect->getLocation(), (PointF{3.0f, 4.0f}));
    // The pre-roll counts as initial time; the effect's own clock has not run.
    EXPECT_FLOAT_EQ(effect->getInitialTime(), 0.5f);
    EXPECT_EQ(effect->getTime(), 0.0f);
    EXPECT_FALSE(effect->getRemoveWhenFinished());
    // Switched off and on: the emitter follows, and the effect comes back under the sprite.
    GameTree::releaseChildren(sprite);
    run("s.effectEnabled = false");
    EXPECT_FALSE(effect->isEmitterEnabled());
    EXPECT_EQ(effect->getParent(), sprite);
    // A library that does not exist leaves no effect; the old one is gone.
    run("s.effect = 'missing'");
    EXPECT_FALSE(sprite->getEffect());
    EXPECT_TRUE(effect->isObsolete());
}

TEST_F(SpriteExtEffectsTest, OverheadAlphaInStoriesAndPops)
{
    NX2::test::HookedLevel* level = makeHookedLevel();
    SmartPtr<SpriteExt> shown = makeSprite("b", "shown");
    SmartPtr<SpriteExt> plain = makeSprite("b", "plain");
    state->getGlobals()["s"] = shown->getLuaTable();
    run("s:createOverhead{id = 'icon', showDuringStory = true}");
    plain->createOverheadFromName("icon", nullptr, utf8string(), SpriteExt::POP_NEVER);
    ASSERT_TRUE(shown->getOverhead() && plain->getOverhead());
    level->startStory(false, false);
    shown->tick(16);
    plain->tick(16);
    EXPECT_FLOAT_EQ(shown->getOverhead()->getFullColor().alpha, 1.0f);
    EXPECT_FLOAT_EQ(plain->getOverhead()->getFullColor().alpha, 0.25f);
    level->endStory(false);
    plain->tick(16);
    EXPECT_FLOAT_EQ(plain->getOverhead()->getFullColor().alpha, 1.0f);

    // The script's pop hands back the running group.
    EXPECT_TRUE(check("local pop = s:pop{delayBefore = 100, popIn = false} return pop ~= nil and pop.name == 'Pop shown'"));
    // A key of another type keeps its default: a "yes" does not remove the sprite.
    EXPECT_TRUE(check("return s:pop{remove = 'yes'} ~= nil"));
    for (int i = 0; i < 60; ++i)
        frame(10);
    EXPECT_FALSE(shown->isObsolete());
    EXPECT_EQ(shown->getParent(), level->getGameLayer());
}

namespace {

using SpriteExtSoundTest = NX2::test::WithSilentSound<SpriteExtEffectsTest>;

} // namespace

TEST_F(SpriteExtSoundTest, LoopSampleStopsTheOldLoopEvenForAMissingSound)
{
    SmartPtr<SpriteExt> sprite = scriptedSprite();
    run("s:loopSample{sound = 'ping', vol = 0.5}");
    EXPECT_EQ(sprite->getLoopSampleName(), "ping");
    EXPECT_TRUE(audible());
    run("s:loopSample('missing')");
    EXPECT_EQ(sprite->getLoopSampleName(), "");
    // The stop fades out over the first stretch.
    audible();
    EXPECT_FALSE(audible());

    // The sprite's end stops its loop.
    sprite->loopSample("ping", 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(audible());
    state->getGlobals()["s"] = false;
    GameTree::releaseChildren(tree.get());
    sprite.reset();
    audible();
    EXPECT_FALSE(audible());
}
