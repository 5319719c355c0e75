// Bonus floaters and their sequences on a restaurant level: crediting, the text, the pop and its
// boing steps, the bonus label's count-up, the fade and removal, the start points of a chain and
// the sounds of a sequence.
#include "level/CorLevelFixture.h"
#include "level/SilentSoundFixture.h"

#include "engine/app/Formatting.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/resources/ResourceFont.h"
#include "game/feedback/BonusFloater.h"
#include "game/feedback/FloaterSequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

// Fixture with silent sound, a test font, a resource list holding that font and a sound, a
// restaurant level and one floater sequence at (100, 300) under the level. Floaters are built
// against the level's own animation root.
class FloaterTest : public WithSilentSound<CorLevelTest> {
protected:
    void SetUp() override
    {
        WithSilentSound::SetUp();
        // A floater is a label: its setup runs through the class's script side.
        Label::registerClass(state);
        app->getObjectFactory()->registerSharedFactory("Font", std::make_shared<SharedFactoryOf<ResourceFont>>());
        // Every printable character 10 units wide, in two layers.
        std::string chars;
        for (int c = 32; c < 127; ++c)
            chars += "{c = " + std::to_string(c) + ", width = 10, sw = 8, sh = 10},";
        folder.write("fonts/atlas.png", NX2Test::makeSolidPng(64, 32, 255, 255, 255, 255));
        // Two layers give the two layer colours checked for fontColors.
        folder.write("fonts/f.lua", "return {image = {file = 'atlas.png'}, chars = {" + chars + "}, layers = {{}, {}}}");
        folder.write("floaters.lua", R"(resourceList = {
            {class = "Font", id = "floater", file = "fonts/f.lua", sections = "default"},
            ["ping.wav"] = { class = "Sound", id = "pong", sections = "sound" },
        })");
        resources->addResourceFile("floaters.lua");
        resources->readResourceList();
        // Sets the font id, a 1000 ms remove delay (the removals come 1000 ms after the fade or
        // the schedule) and ',' as the digit grouping symbol behind "+1,234".
        run("FloaterSequence_font = 'floater' FloaterSequence_removeDelay = 1000 texts = {CTEXT_DIGIT_GROUPING_SYMBOL = ','}");
        level = makeCorLevel("return {class = 'CorLevel'}");
        ASSERT_TRUE(level && level->getOwnAnimationRoot());
        root = level->getOwnAnimationRoot();
        sequence = SmartPtr<FloaterSequence>(new FloaterSequence(run("return {x = 100, y = 300}")));
        level->addChild(sequence.get());
    }
    void TearDown() override
    {
        sequence.reset();
        root.reset();
        level.reset();
        WithSilentSound::TearDown();
    }

    // A floater of the level built into the sequence from a description, starting at start.
    SmartPtr<BonusFloater> floater(const char* description, std::shared_ptr<Modifier>* next = nullptr,
                                   std::shared_ptr<Modifier> start = nullptr, int32_t* counter = nullptr)
    {
        SmartPtr<BonusFloater> made(new BonusFloater(level.get()));
        // The returned modifier is the start point for the next floater of a chain. Without a
        // given start, the floater starts from the root.
        const std::shared_ptr<Modifier> after =
            made->buildFromLua(sequence.get(), run(description), start ? start : root, counter);
        if (next)
            *next = after;
        return made;
    }
    void advance(int ms)
    {
        // Frames of 10 ms with a shorter last one: advance(83) runs eight of 10 ms and one of 3
        // ms.
        for (; ms > 0; ms -= 10)
            frame(std::min(ms, 10));
    }

    SmartPtr<CorLevel> level;
    std::shared_ptr<ModifierGroup> root;
    SmartPtr<FloaterSequence> sequence;
};

TEST(FloaterFormatTest, OnlyTheFirstPercentSTakesTheNumber)
{
    // Only the first %s is replaced, %% collapses to a single %, a lone trailing % stays, and text
    // without %s is returned unchanged.
    EXPECT_EQ(formatContentText("%d %s %s %n", {"7"}), utf8string("%d 7 %s %n"));
    EXPECT_EQ(formatContentText("+%s %d %n", {"1,234"}), utf8string("+1,234 %d %n"));
    EXPECT_EQ(formatContentText("100%% %s%", {"x"}), utf8string("100% x%"));
    EXPECT_EQ(formatContentText("plain", {"1"}), utf8string("plain"));
}

TEST_F(FloaterTest, AScoreFloaterCreditsAtOncePopsFadesAndIsRemoved)
{
    // 1234 is grouped with ',' before being put into '+%s', and it is credited to the score target
    // at once.
    const SmartPtr<BonusFloater> f = floater("return {text = '+%s', score = 1234}");
    EXPECT_EQ(f->getText(), utf8string("+1,234"));
    EXPECT_EQ(level->getScore().target, 1234);
    EXPECT_EQ(f->getParent(), sequence.get());
    // By default the pop starts flat (y scale 0) at x scale 2. The y scale then rises linearly to
    // 2 over 120 ms: it is 1 at 60 ms, when the floater has also started.
    EXPECT_FLOAT_EQ(f->getScale().y, 0.0f);
    EXPECT_FLOAT_EQ(f->getScale().x, 2.0f);
    EXPECT_FALSE(f->isStarted());
    advance(60);
    EXPECT_TRUE(f->isStarted());
    EXPECT_NEAR(f->getScale().y, 1.0f, 1e-4f);
    advance(60);
    EXPECT_NEAR(f->getScale().y, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(f->getScale().x, 2.0f);
    // Totals 1900 ms. The fade starts at 1600 and lasts 600, so alpha is 0.5 here and 0 at 2200.
    advance(1600 - 120 + 300);
    EXPECT_NEAR(f->getFullColor().alpha, 0.5f, 1e-4f);
    advance(300);
    EXPECT_FLOAT_EQ(f->getFullColor().alpha, 0.0f);
    EXPECT_TRUE(f->isVisible());
    // At 3190 ms it is not yet removed. At 3200 ms (fade end plus the 1000 ms delay) it is marked
    // ready, hidden and detached.
    advance(990);
    EXPECT_FALSE(f->isObsolete());
    advance(10);
    EXPECT_TRUE(f->getLuaTable()["readyForRemove"].isTrue());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->getParent(), nullptr);
}

TEST_F(FloaterTest, TheStartDelayMovesThePopButNotTheFade)
{
    std::shared_ptr<Modifier> next;
    // doScale = false skips the pop (y scale 2 at once). doScale = 0 still pops, because 0 is not
    // false in Lua.
    const SmartPtr<BonusFloater> plain = floater("return {text = '%s', doScale = false, delayBeforeFloaterStarts = 400}", &next);
    const SmartPtr<BonusFloater> notFalse = floater("return {text = '%s', doScale = 0}");
    EXPECT_FLOAT_EQ(plain->getScale().y, 2.0f);
    EXPECT_FLOAT_EQ(notFalse->getScale().y, 0.0f);
    advance(390);
    EXPECT_FALSE(plain->isStarted());
    advance(10);
    EXPECT_TRUE(plain->isStarted());
    // The next start point: 300 ms after this floater's start.
    const SmartPtr<BonusFloater> second = floater("return {text = '%s', doScale = false}", nullptr, next);
    advance(290);
    EXPECT_FALSE(second->isStarted());
    advance(10);
    EXPECT_TRUE(second->isStarted());
    // At 1900 ms total alpha is 0.5, the same as without a delay, so the 400 ms start delay does
    // not move the fade.
    advance(1600 - 700 + 300);
    EXPECT_NEAR(plain->getFullColor().alpha, 0.5f, 1e-4f);
}

TEST_F(FloaterTest, BoingStepsSplitTheirDurationAfterTheScaleUp)
{
    const SmartPtr<BonusFloater> f =
        floater("return {text = '%s', scale = 1.5, boingScales = {1.2, 0.9, 1.0}, boingDuration = 500}");
    const float h = 1.5f;
    const struct {
        int after;
        float y;
    } steps[] = {{120, 1.2f * h}, {83, 1.2f * h}, {83, 1.2f * h}, {166, 0.9f * h}, {83, 0.95f * h}, {83, 1.0f * h}};
    for (const auto& step : steps) {
        advance(step.after);
        EXPECT_NEAR(f->getScale().y, step.y, 2e-3f) << step.after;
        EXPECT_FLOAT_EQ(f->getScale().x, h);
    }
}

TEST_F(FloaterTest, BonusAmountsCountUpOnTheLabelAndDelayTheRest)
{
    run("coinJumps = 0");
    std::shared_ptr<Modifier> next;
    // The string '7' is accepted among the numbers. Only the last amount, 9, is added to the
    // score: 10 + 9 = 19.
    const SmartPtr<BonusFloater> f = floater(R"(return {text = '%s', score = 10, bonusScores = {5, '7', 9},
        nextFloaterDelayPerBonusItem = 200, doScale = false, coinJump = {delay = 100},
        bonus = {text = 'x%s', scaleUpDuration = 100}})", &next);
    // Credited: the score and the last amount.
    EXPECT_EQ(level->getScore().target, 19);
    const SmartPtr<Label> label = f->getBonusLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getParent(), f.get());
    EXPECT_EQ(label->getText(), utf8string("x5"));
    const struct {
        int after;
        const char* text;
        float scale;
    } pops[] = {{100, "x5", 1.0f}, {200, "x7", 1.2f}, {200, "x9", 1.4f}};
    for (const auto& pop : pops) {
        advance(pop.after);
        EXPECT_EQ(label->getText(), utf8string(pop.text));
        EXPECT_NEAR(label->getScale().x, pop.scale, 1e-4f);
    }
    // The next floater starts 300 + 600 ms after this one; the fade comes at 1600 + 600.
    const SmartPtr<BonusFloater> second = floater("return {text = '%s', doScale = false}", nullptr, next);
    advance(390);
    EXPECT_FALSE(second->isStarted());
    advance(10);
    EXPECT_TRUE(second->isStarted());
    // At 2200 ms total alpha is still 1, and 300 ms later it is 0.5: the bonus items push the fade
    // back too.
    advance(2200 - 900);
    EXPECT_FLOAT_EQ(f->getFullColor().alpha, 1.0f);
    advance(300);
    EXPECT_NEAR(f->getFullColor().alpha, 0.5f, 1e-4f);
}

TEST_F(FloaterTest, KindsSilverAndSideLabels)
{
    // Hearts are won, one pending step each, as the floater is made; no score, no silver.
    level->hearts.setBounds(0, 5, true);
    // A heart floater changes neither the score nor the silver coins, although silver = true is
    // given.
    const SmartPtr<BonusFloater> heart = floater("return {text = '%s', score = 3, target = 'heart', silver = true}");
    EXPECT_EQ(level->hearts.target, 3);
    EXPECT_EQ(level->hearts.value, 0);
    EXPECT_EQ(level->hearts.pending.size(), 3);
    EXPECT_EQ(level->getScore().target, 0);
    EXPECT_EQ(level->silverCoins.target, 0);
    // silver = 1 is not taken as true, unlike doScale = 0 above: silver needs the boolean.
    floater("return {text = '%s', score = 4, silver = 1}");
    EXPECT_EQ(level->silverCoins.target, 0);
    floater("return {text = '%s', score = 6, silver = true}");
    // 4 + 6 = 10; the heart's 3 is not in the score. Silver and the player's statistics get only
    // the 6.
    EXPECT_EQ(level->getScore().target, 10);
    EXPECT_EQ(level->silverCoins.target, 6);
    EXPECT_EQ(player->getGameStatistics().silverCoinsCollected, 6);

    // The extra label ends where the floater's centred text begins; colours from the set.
    const SmartPtr<BonusFloater> f = floater(R"(return {text = '+%s', score = 12, extraLabelValue = 4, tailEffectIdx = 2,
        fontColors = {{{r = 0}}, {{g = 0}, {b = 0}}}, extraText = {text = '%d x%s'}})");
    const SmartPtr<Label> extra = f->getExtraLabel();
    ASSERT_TRUE(extra);
    // Only %s takes the value, so %d is left in the text as written.
    EXPECT_EQ(extra->getText(), utf8string("%d x4"));
    EXPECT_FLOAT_EQ(extra->getX(), -14.0f); // "+12": two advances of 10 and the last glyph's 8
    ASSERT_EQ(f->getLayerColors().size(), 2u);
    // The layer colours match the second set of fontColors, one colour per font layer, and the
    // extra label gets the same first colour.
    EXPECT_FLOAT_EQ(f->getLayerColors()[0].green, 0.0f);
    EXPECT_FLOAT_EQ(f->getLayerColors()[1].blue, 0.0f);
    EXPECT_FLOAT_EQ(extra->getLayerColors()[0].green, 0.0f);
    EXPECT_FALSE(f->getBonusLabel());
}

// A score and a bonus from a script that add up beyond the int range.
TEST_F(FloaterTest, CreditsBeyondTheIntRangeStayAtItsEnd)
{
    floater("return {text = '%s', score = 2147483647, bonusScore = 10, silver = true}");
    // 2147483647 + 10 would overflow an int; the target, the silver coins and the statistics all
    // stay at the int maximum, and a later 5 does not move them.
    EXPECT_EQ(level->getScore().target, 2147483647);
    EXPECT_EQ(level->silverCoins.target, 2147483647);
    EXPECT_EQ(player->getGameStatistics().silverCoinsCollected, 2147483647);
    floater("return {text = '%s', score = 5, silver = true}");
    EXPECT_EQ(level->getScore().target, 2147483647);
    EXPECT_EQ(player->getGameStatistics().silverCoinsCollected, 2147483647);
}

// The sound each floater's step plays, in the order the floaters were made.
void collectSounds(const Modifier& modifier, std::vector<std::shared_ptr<Sound>>& out)
{
    // Walks the node, then a group's contents, then the children, so the sounds come out in chain
    // order.
    if (const auto* sound = dynamic_cast<const ModifierSound*>(&modifier))
        out.push_back(sound->getSound());
    if (const auto* group = dynamic_cast<const ModifierGroup*>(&modifier))
        for (const auto& member : group->getContents())
            collectSounds(*member, out);
    for (const auto& child : modifier.getChildren())
        collectSounds(*child, out);
}

TEST_F(FloaterTest, ASequenceStartsItsFloatersInTurnWithSuccessiveSounds)
{
    int32_t counter = 1;
    std::shared_ptr<Modifier> next = root;
    for (int i = 0; i < 3; ++i)
        floater("return {text = '%s', sounds = {'ping', 'pong'}}", &next, next, &counter);
    EXPECT_EQ(counter, 4);
    std::vector<std::shared_ptr<Sound>> played;
    collectSounds(*root, played);
    const auto ping = resources->getSound("ping");
    const auto pong = resources->getSound("pong");
    ASSERT_TRUE(ping && pong);
    // The first floater plays ping and the two later ones play pong: past the list's end the last
    // sound repeats rather than wrapping.
    EXPECT_EQ(played, (std::vector<std::shared_ptr<Sound>>{ping, pong, pong}));

    // The removal schedule: started on the next tick, obsolete after the remove delay.
    sequence->scheduleRemoval(root);
    EXPECT_FALSE(sequence->isStarted());
    frame(10);
    EXPECT_TRUE(sequence->isStarted());
    advance(980);
    EXPECT_EQ(sequence->getParent(), level.get());
    advance(10);
    EXPECT_EQ(sequence->getParent(), nullptr);
    EXPECT_EQ(sequence->getFloaters().size(), 3);
}

} // namespace
