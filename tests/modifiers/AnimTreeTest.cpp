// The animation tree: its stamp, lookup, pause and cancel by name, completion, the builder and
// the groups started in scenes, from native code and from scripts.
#include "ModifierTestSupport.h"

#include "engine/app/FrameTasks.h"
#include "engine/app/Log.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;
using NX2::test::Timed;
using NX2::test::timed;
using NX2::test::ShownScenes;

namespace {


// Sets the transition's target scene, which the script animation test expects new animations to go
// to while this transition is shown.
class Transition : public SceneTransition {
public:
    Transition(SceneManager* manager, Scene* target) : SceneTransition(manager) { m_targetScene.reset(target); }
};

class AnimTreeTest : public NX2::test::ModifierScriptTest {
protected:
    // Registers AnimTree's script class so nxf.anim and the pause, cancel and complete functions
    // can reach the driver's tree. It also installs a ShownScenes manager over that tree.
    void SetUp() override
    {
        ModifierScriptTest::SetUp();
        AnimTree::registerClass(state);
        scenes = std::make_shared<ShownScenes>(nullptr, &driver->tree(), state);
        app->setSceneManager(scenes);
    }
    void TearDown() override
    {
        // The manager is detached from the application before the fixture's reference is dropped
        // and the base teardown runs.
        app->setSceneManager(nullptr);
        scenes.reset();
        ModifierScriptTest::TearDown();
    }

    // A scene whose root hangs under the manager's, as adding a scene puts it.
    SmartPtr<Scene> makeScene()
    {
        // The scene's root goes under the manager's root and is unpaused, so the scene's modifiers
        // tick with the driver's frames.
        SmartPtr<Scene> scene(new Scene(scenes.get()));
        scenes->getModifierRoot()->add(scene->getModifierRoot());
        scene->getModifierRoot()->setPaused(false);
        return scene;
    }

    std::shared_ptr<ShownScenes> scenes;
};

} // namespace

TEST_F(AnimTreeTest, TheUpdateTaskRaisesTheStampUnlessTheTreeIsPaused)
{
    // The task runs with an empty game tree and the driver's animation tree: each update raises
    // the frame stamp and ticks the tree.
    TaskTickUpdate update(SmartPtr<GameTree>(), driver->treePointer());
    auto step = timed();
    driver->tree().add(step);
    update.update(16);
    EXPECT_EQ(driver->tree().getFrameStamp(), 1u);
    EXPECT_EQ(step->ticks, 1);
    // Pausing the tree by its name freezes both the stamp and the step's ticks, and unpausing
    // ticks the step again.
    run("nxf.pauseAnimation('Animation Tree', true)");
    update.update(16);
    EXPECT_EQ(driver->tree().getFrameStamp(), 1u);
    EXPECT_EQ(step->ticks, 1);
    run("nxf.pauseAnimation('Animation Tree', false)");
    update.update(16);
    EXPECT_EQ(step->ticks, 2);
}

TEST_F(AnimTreeTest, NamesFindPauseAndCancelRootsAndGroups)
{
    // nxf.anim.get returns the Lua table of the named root, and nil for an unknown name.
    EXPECT_TRUE(run("return function(t) return nxf.anim.get('Animation Tree') == t end")
                    .call(driver->tree().getLuaTable())
                    .isTrue());
    EXPECT_TRUE(run("return function(r) return nxf.anim.get('Scene Manager') == r and nxf.anim.get('none') == nil end")
                    .call(scenes->getModifierRoot()->getLuaTable())
                    .isTrue());

    auto first = driver->tree().addGroup("wave");
    auto nested = first->atEndGroup("wave");
    auto later = driver->tree().addGroup("wave");
    // cancel marks only one group of that name: the first top-level one, not the group chained
    // after it or the later sibling. cancelAll marks every group of that name, and first is reset
    // beforehand so the second call's effect on it shows.
    AnimTree::cancel("wave");
    EXPECT_TRUE(first->isCancelled());
    EXPECT_FALSE(nested->isCancelled() || later->isCancelled());
    first->setCancelled(false);
    AnimTree::cancelAll("wave");
    EXPECT_TRUE(first->isCancelled() && nested->isCancelled() && later->isCancelled());

    auto held = driver->tree().addGroup("held");
    auto sibling = driver->tree().addGroup("sibling");
    auto heldStep = timed(), siblingStep = timed();
    held->add(heldStep);
    sibling->add(siblingStep);
    // Pausing by group name holds only that group's step while its sibling still ticks once in the
    // 10 ms frame.
    run("nxf.pauseAnimation('held', true)");
    driver->frame(10);
    EXPECT_EQ(heldStep->ticks, 0);
    EXPECT_EQ(siblingStep->ticks, 1);
    run("nxf.cancelAnimation('sibling')");
    EXPECT_TRUE(sibling->isCancelled());
}

TEST_F(AnimTreeTest, CompletionFinishesEverythingBelowAtOnce)
{
    auto group = driver->tree().addGroup("done");
    auto fade = std::make_shared<ModifierFraction>(500, 1, makeCurvePair(0));
    int calls = 0;
    group->add(fade);
    group->add(makeModifierFunction([&] { ++calls; }));
    // Completion takes the 500 ms fade straight to fraction 1 and runs the function step once. The
    // finished group then disappears at purge.
    run("return function(g) nxf.completeAnimation(g) end").call(group->getLuaTable());
    EXPECT_FLOAT_EQ(fade->getFraction(), 1.0f);
    EXPECT_EQ(calls, 1);
    driver->purge();
    EXPECT_EQ(driver->tree().findByName("done"), nullptr);

    // A step that a finish attaches right where the completion goes next is left to the next tick.
    std::shared_ptr<Timed> started;
    std::weak_ptr<Modifier> self;
    // When run, the starter chains a new timed step after itself. Completing all animations does
    // not finish that step; it only ticks in the next frame.
    auto starter = makeModifierFunction([&] {
        started = timed();
        self.lock()->atEnd(started);
    });
    self = starter;
    driver->tree().addGroup("again")->add(starter);
    run("nxf.completeAnimations()");
    ASSERT_TRUE(started);
    EXPECT_FALSE(started->isDone());
    driver->frame(10);
    EXPECT_EQ(started->ticks, 1);

    // A plain modifier given as an object: what follows it finishes, not itself.
    auto plain = std::make_shared<Modifier>();
    driver->tree().add(plain);
    auto after = plain->atEnd(std::make_shared<ModifierFraction>(300, 1, makeCurvePair(0)));
    // Given a plain Modifier, completion finishes what is chained after it and leaves the modifier
    // itself not done.
    AnimTree::completeModifier(plain);
    EXPECT_FALSE(plain->isDone());
    EXPECT_TRUE(after->isDone());
}

TEST_F(AnimTreeTest, TheBuilderChainsSequencesAndSimultaneousBlocks)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    AnimTree& tree = driver->tree();
    auto parent = tree.addGroup("parent");
    tree.beginAnimation("built", parent);
    tree.beginSimultaneousAnimation();
    auto shorter = timed(300), longer = timed(800);
    // Inside the simultaneous block the two steps run side by side. The step added after the block
    // ends waits for the longer one, 800 ms.
    tree.addAnimation(node.get(), shorter, 300);
    tree.addAnimation(node.get(), longer, 800);
    tree.endSimultaneousAnimation(node.get());
    auto step = timed();
    tree.addAnimation(node.get(), step, 100);
    // addAnimation sets the node as the step's client.
    EXPECT_EQ(step->lockClient().get(), node.get());
    int elapsed = 0;
    // In 100 ms frames the step first ticks once 800 ms have passed, and it records lastMs 0.
    while (step->ticks == 0 && elapsed < 2000) {
        driver->frame(100);
        elapsed += 100;
    }
    EXPECT_EQ(elapsed, 800);
    EXPECT_EQ(step->lastMs, 0);

    // Ending a block with nothing added: a 0 ms delay beside the current animation, now current.
    tree.beginAnimation("empty", parent);
    auto current = tree.getCurrentAnimation();
    tree.beginSimultaneousAnimation();
    tree.endSimultaneousAnimation(node.get());
    auto delay = std::dynamic_pointer_cast<ModifierDelay>(tree.getCurrentAnimation());
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->getName(), "endSimultaneousAnimation");
    EXPECT_EQ(delay->getRemaining(), 0);
    EXPECT_EQ(delay->getParent(), current->getParent());

    // Without a current animation nothing is attached and the builder stays as it was.
    std::vector<std::string> lines;
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    // A tree with no current animation: addAnimation attaches nothing, ending the block logs and
    // leaves the simultaneous flag set. Exactly two log lines come out.
    AnimTree fresh;
    auto loose = timed();
    fresh.addAnimation(node.get(), loose, 10);
    fresh.beginSimultaneousAnimation();
    fresh.endSimultaneousAnimation(node.get());
    setLogHook(nullptr);
    EXPECT_EQ(loose->getParent(), nullptr);
    EXPECT_EQ(fresh.getCurrentAnimation(), nullptr);
    EXPECT_TRUE(fresh.isSimultaneous());
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(AnimTreeTest, ScriptAnimationsStartInTheCurrentOrTargetOrGivenScene)
{
    std::vector<std::string> lines;
    setLogHook([&](const utf8string& line) { lines.push_back(line.str()); });
    // With no scene shown, nxf.anim.animation() gives nil and logs one line.
    EXPECT_TRUE(run("return nxf.anim.animation() == nil").isTrue());
    EXPECT_EQ(lines.size(), 1u);
    setLogHook(nullptr);

    SmartPtr<Scene> shown = makeScene();
    SmartPtr<Scene> target = makeScene();
    scenes->show(shown);
    // With a scene shown, an unnamed group is added under that scene's root, and the script gets
    // back that group's table with isGroup true.
    run("unnamed = nxf.anim.animation()");
    ASSERT_EQ(shown->getModifierRoot()->getChildren().size(), 1u);
    auto group = shown->getModifierRoot()->getChildren()[0];
    EXPECT_EQ(group->getName(), "");
    EXPECT_TRUE(run("return function(g) return unnamed == g and unnamed.isGroup end").call(group->getLuaTable()).isTrue());

    SmartPtr<Scene> transition(new Transition(scenes.get(), target.get()));
    // While a transition is shown, new animations go to its target scene, not the one still shown.
    scenes->show(transition);
    run("nxf.anim.animation('during')");
    EXPECT_EQ(target->getModifierRoot()->getChildren().size(), 1u);
    // A table whose first element is a scene puts the named group in that scene instead.
    run("return function(scene) nxf.anim.animation{scene, 'fade'} end").call(shown->getLuaTable());
    EXPECT_NE(shown->getModifierRoot()->findByName("fade"), nullptr);

    // Still empty at the frame's end: gone.
    driver->frame(10);
    // Both groups are still empty at the end of the frame, so they are removed.
    EXPECT_TRUE(shown->getModifierRoot()->getChildren().empty());
    EXPECT_TRUE(target->getModifierRoot()->getChildren().empty());
}
