// The ready-made pops, the balloon's pop-in and pop-out, sparkle bursts and flying icons, ticked
// in fixed frames with the application's generator seeded.
#include "feedback/NodeChildren.h"
#include "level/LevelFixture.h"

#include "engine/app/Random.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/Sprite.h"
#include "game/feedback/Effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// Fixture for the effect tests. It adds a sparkle sheet cut into four columns plus two icon
// images, each in its own resource section, and seeds the application's generator with 1234. The
// sparkle and money tests build a second generator with the same seed and repeat the draws to
// predict where the effects place their nodes.
class EffectsTest : public LevelTest {
protected:
    void SetUp() override
    {
        // The base setup runs first because the folder, resources and tree used below come from
        // it.
        LevelTest::SetUp();
        // A four-frame sparkle, a heart and a coin.
        folder.write("gfx/sparkle.png", NX2Test::makeSolidPng(40, 10, 255, 255, 0, 255));
        folder.write("effects.lua", R"(resourceList = {
            {class = "Image", id = "sparkle", file = "gfx/sparkle.png", cols = 4, sections = "effects"},
            {class = "Image", id = "big_heart", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "money", file = "gfx/icon.png", sections = "choice"},
        })");
        resources->addResourceFile("effects.lua");
        resources->readResourceList();
        // This seed has to match the one the replay generators use in the tests, or the predicted
        // positions will not line up.
        setRandom(std::make_shared<Random>(1234));
    }
    void TearDown() override
    {
        // Clearing the generator keeps one test's draws from carrying into the next.
        setRandom(nullptr);
        LevelTest::TearDown();
    }

    // Builds a 100 by 100 sprite of the "box" image and adds it to the tree. The name shows up in
    // effect group names such as "Pop big". The returned SmartPtr keeps the node alive after an
    // effect removes it from the tree, so the tests can still inspect it.
    SmartPtr<Sprite> sprite(const char* name, float scale = 1.0f)
    {
        SmartPtr<Sprite> node(new Sprite(image("box"), 100.0f, 100.0f));
        node->setName(name);
        node->setScale({scale, scale});
        tree->addChild(node.get());
        return node;
    }
    // Runs frames of 10 ms until t ms have passed since the last call's end.
    void advance(int ms)
    {
        // The last frame takes the remainder, so advance(25) runs frames of 10, 10 and 5 ms. Zero
        // or a negative value runs no frame.
        for (; ms > 0; ms -= 10)
            frame(std::min(ms, 10));
    }
    // Only direct children of the scene's modifier root are counted, matched by their exact name.
    int groupsNamed(const char* name) const
    {
        int count = 0;
        for (const auto& child : scene->getModifierRoot()->getChildren())
            count += child->getName() == utf8string(name) ? 1 : 0;
        return count;
    }
};

void expectScale(const Sprite& node, float x, float y)
{
    EXPECT_NEAR(node.getScale().x, x, 1e-4f);
    EXPECT_NEAR(node.getScale().y, y, 1e-4f);
}

// The pop squashes and stretches the sprite about its own scale and returns to that scale. A zero
// scale is treated as 1.0.
TEST_F(EffectsTest, PopsSquashAndStretchAboutTheNodesScale)
{
    SmartPtr<Sprite> big = sprite("big", 2.0f);
    EXPECT_TRUE(Effects::pop(big, 0, 0, false, false, false, false));
    // The times add up, giving 130, 220, 290, 360 and 430 ms after the pop. At scale 2 the shape
    // goes 2.4 by 1.6 (20% either way), then flips, then 2.2 by 1.8 and its flip (10%), and
    // settles at 2.0.
    const struct {
        int at;
        float x, y;
    } shapes[] = {{130, 2.4f, 1.6f}, {90, 1.6f, 2.4f}, {70, 2.2f, 1.8f}, {70, 1.8f, 2.2f}, {70, 2.0f, 2.0f}};
    for (const auto& shape : shapes) {
        advance(shape.at);
        expectScale(*big, shape.x, shape.y);
    }
    // A second pop a few frames after the first makes a second group of the same name.
    Effects::pop(big, 0, 0, false, false, false, false);
    // The pop started 30 ms earlier is still running and is not replaced, so both groups named
    // "Pop big" exist together.
    advance(30);
    Effects::pop(big, 0, 0, false, false, false, false);
    EXPECT_EQ(groupsNamed("Pop big"), 2);

    // A scale of 0 pops about 1.0 and ends there.
    SmartPtr<Sprite> flat = sprite("flat", 0.0f);
    Effects::pop(flat, 0, 0, false, false, false, false);
    advance(130);
    // Here 1.2 by 0.8 is the same 20% squash as above, taken about 1.0 rather than about the zero
    // scale.
    expectScale(*flat, 1.2f, 0.8f);
    advance(300);
    expectScale(*flat, 1.0f, 1.0f);
}

TEST_F(EffectsTest, PopInShowsAfterTheDelayAndTheEndsTakeTheNodeAway)
{
    SmartPtr<Sprite> hidden = sprite("hidden");
    hidden->setVisible(false);
    // Fifth argument set: a pop-in after a 100 ms delay. The node stays hidden during the delay,
    // then becomes visible starting from a very small scale.
    Effects::pop(hidden, 100, 0, false, true, false, false);
    advance(90);
    EXPECT_FALSE(hidden->isVisible());
    advance(20);
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_LT(hidden->getScale().x, 0.2f);

    // remove with hide: hidden and obsolete, the alpha untouched; popOut: at 0, still in the tree.
    SmartPtr<Sprite> removed = sprite("removed");
    SmartPtr<Sprite> out = sprite("out");
    // The fourth and sixth arguments ask for removal with hiding. With 50 as the third argument
    // the node is still shown at 440 ms and hidden and detached by 490 ms.
    Effects::pop(removed, 0, 50, true, false, true, false);
    Effects::pop(out, 0, 0, false, false, false, true);
    advance(440);
    // Popping out ends at scale zero but leaves the node attached and not obsolete.
    expectScale(*out, 0.0f, 0.0f);
    EXPECT_FALSE(out->isObsolete());
    EXPECT_EQ(out->getParent(), tree.get());
    EXPECT_TRUE(removed->isVisible());
    advance(50);
    EXPECT_FALSE(removed->isVisible());
    EXPECT_EQ(removed->getParent(), nullptr);
    // Hiding does not fade the node, so its alpha stays at 1.
    EXPECT_FLOAT_EQ(removed->getFullColor().alpha, 1.0f);
}

// The dialog pop-in starts at once from four fifths of the node's scale and alpha 0, and eases out
// to full size and alpha over 180 ms. The pop-out waits for its delay, then fades over 300 ms
// while easing in toward four fifths, and finally detaches and hides the node.
TEST_F(EffectsTest, DialogsPopInFromFourFifthsAndFadeOutAfterTheirDelay)
{
    SmartPtr<Sprite> balloon = sprite("balloon", 2.0f);
    const std::shared_ptr<ModifierGroup> in = Effects::popDialogIn(balloon);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->getName(), utf8string("PopDialogIn balloon"));
    // At once, before any frame.
    expectScale(*balloon, 1.6f, 1.6f);
    EXPECT_FLOAT_EQ(balloon->getFullColor().alpha, 0.0f);
    advance(90);
    EXPECT_GT(balloon->getScale().x, 1.8f); // eased out: more than half the way at half time
    advance(90);
    expectScale(*balloon, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(balloon->getFullColor().alpha, 1.0f);

    const std::shared_ptr<ModifierGroup> out = Effects::popDialogOut(balloon, 500);
    EXPECT_EQ(out->getName(), utf8string("PopDialogOut balloon"));
    advance(500);
    EXPECT_FLOAT_EQ(balloon->getFullColor().alpha, 1.0f);
    advance(150);
    EXPECT_NEAR(balloon->getFullColor().alpha, 0.5f, 1e-4f);
    // Halfway through the 300 ms fade, an ease-in covers 0.5 squared, a quarter of the 0.4 shrink,
    // giving 1.9.
    EXPECT_NEAR(balloon->getScale().x, 2.0f - 0.4f * 0.25f, 1e-4f); // eased in: a quarter of the way
    advance(150);
    EXPECT_FLOAT_EQ(balloon->getFullColor().alpha, 0.0f);
    EXPECT_EQ(balloon->getParent(), nullptr);
    EXPECT_FALSE(balloon->isVisible());

    // Without a delay the fade starts on the first tick.
    SmartPtr<Sprite> other = sprite("other");
    Effects::popDialogOut(other, 0);
    frame(30);
    // A single 30 ms frame of the 300 ms fade leaves 1 - 30/300 = 0.9.
    EXPECT_NEAR(other->getFullColor().alpha, 0.9f, 1e-4f);
}

// Each spark takes three draws, in the order sparkles makes them: a size step, an angle factor and
// a direction. The replay repeats that order exactly, because any extra or missing draw would
// shift every later spark.
TEST_F(EffectsTest, SparklesFollowTheDrawsInOrder)
{
    const PointF centre{200.0f, 150.0f};
    Effects::sparkles(tree.get(), centre, 30.0f, true, 5, nullptr);
    Random replay(1234);
    ASSERT_EQ(childrenOf(*tree).size(), 5u);
    std::vector<PointF> targets;
    for (int i = 0; i < 5; ++i) {
        const int b = replay.nextInt(0, 20000) / 10000;
        // A step b of 0 gives a distance of 30 and a step of 1 gives 20. These are the two
        // distances accepted below.
        const int d = static_cast<int>(30.0f / (1.0f + 0.5f * static_cast<float>(b)));
        const int k = replay.nextInt(0, 2000000) / 10000;
        replay.nextInt(0, 2); // the sparkle's direction
        // The angle is i/5 times the drawn factor, in radians. Spark 0 gets angle 0 and lands
        // straight right of the centre.
        const double a = double(i) / 5.0 * double(k);
        targets.push_back({centre.x + float(std::cos(a)) * float(d), centre.y + float(std::sin(a)) * float(d)});
    }
    // Four frames of 50 ms: in flight until 200 ms, then removed.
    driver->frame(199);
    driver->frame(1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const GameNode* spark = childrenOf(*tree)[i];
        // A finished spark is only marked obsolete. It stays a child until purgeObsolete removes
        // it.
        EXPECT_TRUE(spark->isObsolete());
        EXPECT_NEAR(spark->getX(), targets[i].x, 1e-3f);
        EXPECT_NEAR(spark->getY(), targets[i].y, 1e-3f);
        const float distance = std::hypot(spark->getX() - centre.x, spark->getY() - centre.y);
        EXPECT_TRUE(std::fabs(distance - 30.0f) < 0.01f || std::fabs(distance - 20.0f) < 0.01f) << distance;
    }
    GameTree::purgeObsolete(tree.get());
    EXPECT_TRUE(childrenOf(*tree).empty());

    // A negative count makes 40; 0 none, though a group is still made.
    Effects::sparkles(tree.get(), centre, 30.0f, false, -1, nullptr);
    // A count of -1 makes 40 sparks.
    EXPECT_EQ(childrenOf(*tree).size(), 40u);
    const size_t groups = scene->getModifierRoot()->getChildren().size();
    Effects::sparkles(tree.get(), centre, 30.0f, false, 0, nullptr);
    EXPECT_EQ(childrenOf(*tree).size(), 40u);
    // A count of 0 adds no spark but still adds one modifier group.
    EXPECT_EQ(scene->getModifierRoot()->getChildren().size(), groups + 1);
}

TEST_F(EffectsTest, ASparkleWithoutItsImageLivesOneFrameTime)
{
    // Dropping the "effects" section takes the sparkle image away, yet a spark node is still made.
    resources->removeSection("effects");
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("g");
    Effects::sparkle(tree.get(), {0.0f, 0.0f}, {10.0f, 0.0f}, 0, 60, group);
    ASSERT_EQ(childrenOf(*tree).size(), 1u);
    // Holding the node keeps it inspectable after it becomes obsolete.
    SmartPtr<GameNode> spark(childrenOf(*tree)[0]);
    EXPECT_FALSE(spark->isVisible());
    driver->frame(50);
    EXPECT_TRUE(spark->isVisible());
    EXPECT_FALSE(spark->isObsolete());
    // With 60 as the fifth argument, the spark is visible after 50 ms and obsolete after 10 ms
    // more.
    driver->frame(10);
    EXPECT_TRUE(spark->isObsolete());
}

TEST_F(EffectsTest, MoneyGrowsToHalfRisesAndIsGoneWithinItsHold)
{
    Effects::flyMoney(tree.get(), 300.0f, 400.0f);
    ASSERT_EQ(childrenOf(*tree).size(), 1u);
    // The coin is the only child the call adds.
    SmartPtr<Sprite> coin(dynamic_cast<Sprite*>(childrenOf(*tree)[0]));
    ASSERT_TRUE(coin && coin->getImage());
    Random replay(1234);
    // The first two draws of flyMoney are consumed unread. The third sets the hold to 700 plus up
    // to 300 ms.
    replay.nextInt(0, 150000);
    replay.nextInt(0, 20000);
    const int hold = 700 + replay.nextInt(0, 3000000) / 10000;
    advance(300);
    expectScale(*coin, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(coin->getY(), 400.0f);
    // After the 300 ms growth, the coin rises 80 px linearly over hold + 500 ms. Stopping 10 ms
    // early leaves it short of 320, still attached and not fully faded.
    advance(hold + 490);
    EXPECT_NEAR(coin->getY(), 400.0f - 80.0f * float(hold + 490) / float(hold + 500), 1e-3f);
    EXPECT_EQ(coin->getParent(), tree.get());
    EXPECT_GT(coin->getFullColor().alpha, 0.0f);
    advance(10);
    EXPECT_NEAR(coin->getY(), 320.0f, 1e-3f);
    EXPECT_EQ(coin->getParent(), nullptr);
    // The whole flight, 300 + hold + 500, lies between 1500 and 1799 ms.
    EXPECT_GE(hold + 800, 1500);
    EXPECT_LE(hold + 800, 1799);
}

} // namespace
