// Frame animation: the frame modifier's runs, its place in the animation tree, and sprites that
// start and stop it from descriptions.
#include "SceneScriptFixture.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NX2;

namespace {

// Builds an image with the given number of frames, each an 8 × 8 rectangle, which is enough for
// the frame modifier to count and step through.
std::shared_ptr<Image> framesImage(int frames)
{
    auto image = std::make_shared<Image>();
    image->setFrameCount(frames);
    for (const auto& frame : image->getFrames())
        frame->setGeometry(0, 0, 8, 8, 0, 0, 0, 0, 0, 0);
    return image;
}

// One frame as the update and purge tasks run it.
void runFrame(AnimTree& tree, int ms)
{
    // The purge after the tick removes modifiers that finished, so the children checks in these
    // tests can see the tree empty out.
    tree.tickChildren(ms, static_cast<uint32_t>(tree.nextFrameStamp()));
    Modifier::purgeTree(tree.sharedFromThis<Modifier>());
}

} // namespace

TEST(ModifierFrame, RunsThroughTheImagesFrames)
{
    // loops counts full runs, and −1 runs without end. frames holds the index after the 0 ms frame
    // and after each of ten 100 ms frames. With 100 ms per image each tick moves one step, so two
    // forward runs over five frames end on 4 and stay there.
    struct Case {
        const char* name;
        int loops, direction;
        bool pingpong;
        std::vector<int> frames;
        bool finished;
    };
    const Case cases[] = {
        {"forward, two runs", 2, ModifierFrame::FORWARD, false, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 4}, true},
        {"backward, two runs", 2, ModifierFrame::BACKWARD, false, {4, 3, 2, 1, 0, 4, 3, 2, 1, 0, 0}, true},
        {"ping-pong, endless", -1, ModifierFrame::FORWARD, true, {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2}, false},
    };
    for (const Case& c : cases) {
        auto tree = std::make_shared<AnimTree>();
        SmartPtr<Sprite> sprite(new Sprite(framesImage(5), 0, 0));
        // The first argument is the time per image in ms, 100 here, matching the tick length.
        auto modifier = std::make_shared<ModifierFrame>(100, c.loops, c.direction, c.pingpong);
        modifier->setClient(sprite.get());
        tree->add(modifier);
        std::vector<int> seen;
        // The 0 ms frame shows the starting image: 0 going forward, 4 going backward.
        runFrame(*tree, 0);
        seen.push_back(sprite->getFrame());
        for (int i = 0; i < 10; ++i) {
            runFrame(*tree, 100);
            seen.push_back(sprite->getFrame());
        }
        EXPECT_EQ(seen, c.frames) << c.name;
        EXPECT_EQ(modifier->isDone(), c.finished) << c.name;
        EXPECT_EQ(tree->getChildren().empty(), c.finished) << c.name << ": a finished step leaves the tree";
    }
}

TEST(ModifierFrame, WhatFollowsAFinishedStepStartsWithItsLeftoverAndMovesUp)
{
    auto tree = std::make_shared<AnimTree>();
    SmartPtr<Sprite> first(new Sprite(framesImage(2), 0, 0));
    SmartPtr<Sprite> second(new Sprite(framesImage(3), 0, 0));
    second->setFrame(2);
    auto a = makeModifierFrame(first.get(), 100, 1, ModifierFrame::FORWARD, false);
    auto b = makeModifierFrame(second.get(), 50, -1, ModifierFrame::FORWARD, false);
    tree->add(a);
    a->atEnd(b);

    runFrame(*tree, 0);
    runFrame(*tree, 100);
    EXPECT_EQ(second->getFrame(), 2) << "waits while the first step runs";
    // The first step finishes with 60 of these 160 ms left: the second shows its first frame and
    // takes one 50 ms step with them.
    runFrame(*tree, 160);
    EXPECT_TRUE(a->isDone());
    EXPECT_EQ(second->getFrame(), 1);
    ASSERT_EQ(tree->getChildren().size(), 1u);
    EXPECT_EQ(tree->getChildren()[0], b);
    EXPECT_EQ(b->getParent(), tree);
    EXPECT_TRUE(a->getChildren().empty());
}

namespace {

// Installs a fresh AnimTree as the app's, where a sprite's frameTime setup places its frame
// modifier. TearDown detaches it from the app before dropping the local reference.
class SpriteFrameTimeTest : public NX2::test::SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        app->getObjectFactory()->registerFactory("Sprite", std::make_shared<NodeFactoryOf<Sprite>>());
        animTree = std::make_shared<AnimTree>();
        app->setAnimTree(animTree);
    }
    void TearDown() override
    {
        app->setAnimTree(nullptr);
        animTree.reset();
        SceneScriptTest::TearDown();
    }

    std::shared_ptr<AnimTree> animTree;
};

} // namespace

TEST_F(SpriteFrameTimeTest, FrameTimeStartsReplacesAndStopsTheAnimation)
{
    SmartPtr<Sprite> sprite(new Sprite(framesImage(3), 0, 0));
    // Backward over three images starts on 2 at 0 ms and reaches 1 after one 100 ms step.
    sprite->setup(run("return {frameTime = 100, frameDirection = 'backward'}"));
    runFrame(*animTree, 0);
    EXPECT_EQ(sprite->getFrame(), 2);
    runFrame(*animTree, 100);
    EXPECT_EQ(sprite->getFrame(), 1);

    // A new time replaces the running animation; a direction without a time changes nothing.
    sprite->setup(run("return {frameTime = 50}"));
    sprite->setup(run("return {frameDirection = 'backward'}"));
    runFrame(*animTree, 0);
    // The new time replaced the old modifier rather than adding a second one. The new run goes
    // forward from 0, so the backward direction set earlier did not carry over.
    ASSERT_EQ(animTree->getChildren().size(), 1u);
    EXPECT_EQ(sprite->getFrame(), 0);
    runFrame(*animTree, 50);
    EXPECT_EQ(sprite->getFrame(), 1);

    // A time of 0 stops the animation: even 500 ms later the image stays on 1 and the tree is
    // empty.
    sprite->setup(run("return {frameTime = 0}"));
    runFrame(*animTree, 500);
    EXPECT_EQ(sprite->getFrame(), 1);
    EXPECT_TRUE(animTree->getChildren().empty());

    sprite->setup(run("return {frameTime = 100}"));
    // reset removes the animation started just before, ahead of any tick.
    sprite->reset();
    runFrame(*animTree, 0);
    EXPECT_TRUE(animTree->getChildren().empty());
}

TEST_F(SpriteFrameTimeTest, DestroyedSpriteCancelsItsAnimations)
{
    SmartPtr<Sprite> sprite(new Sprite(framesImage(3), 0, 0));
    sprite->setup(run("return {frameTime = 100}"));
    auto other = makeModifierFrame(sprite.get(), 10, -1, ModifierFrame::FORWARD, false);
    animTree->add(other);
    ASSERT_EQ(animTree->getChildren().size(), 2u);
    // The setup's own modifier was added first, so it is child 0. The hand-made one follows at 1.
    const std::shared_ptr<Modifier> own = animTree->getChildren()[0];
    // Destroying the sprite cancels both modifiers at once. The next frame's purge then removes
    // them.
    sprite.reset();
    EXPECT_TRUE(own->isCancelled());
    EXPECT_TRUE(other->isCancelled());
    runFrame(*animTree, 100);
    EXPECT_TRUE(animTree->getChildren().empty());
}
