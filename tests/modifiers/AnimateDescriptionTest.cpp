// Animate descriptions of nodes and sprites turned into modifiers through the builder, and the
// node script methods that assemble animations in the current scene.
#include "ModifierTestSupport.h"

#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace NX2;
using NX2::test::nodeAt;
using NX2::test::WriteCounter;

namespace {

// Notes the commands it is sent and who sent them.
class CommandNode : public GameNode {
public:
    using GameNode::GameNode;
    // Records every command with its sender in parallel vectors, so tests can check who sent what.
    void handleCommand(const utf8string& command, BaseObject* sender) override
    {
        commands.push_back(command.str());
        senders.push_back(sender);
    }
    std::vector<std::string> commands;
    std::vector<BaseObject*> senders;
};

class AnimateDescriptionTest : public NX2::test::ModifierScriptTest {
protected:
    // A new animation in the driver's tree, then the description parsed on the node.
    std::shared_ptr<Modifier> parse(GameNode& node, const char* description, int duration)
    {
        // Each call starts a new group named "test" in the driver's tree, so each description is
        // parsed into its own animation.
        builder().beginAnimation("test", driver->treePointer());
        return node.parseAnimation(builder(), run(description), duration);
    }
    // The duration a simultaneous section is given for the description.
    int sectionLength(GameNode& node, const char* description, int duration)
    {
        // Opens a simultaneous block, parses into it, and reads the longest duration before
        // endSimultaneousAnimation closes the block.
        builder().beginAnimation("test", driver->treePointer());
        builder().beginSimultaneousAnimation();
        node.parseAnimation(builder(), run(description), duration);
        const int longest = builder().getLongestDuration();
        builder().endSimultaneousAnimation(&node);
        return longest;
    }
    AnimTree& builder() { return driver->tree(); }
};

} // namespace

TEST_F(AnimateDescriptionTest, NodeMovesTouchOnlyTheAxesTheyName)
{
    SmartPtr<WriteCounter> node = nodeAt(10, 20);
    // Moving only x over 100 ms reaches 100 and never writes y, which yWrites confirms.
    parse(*node, "return {x = 100}", 100);
    driver->frame(100);
    EXPECT_EQ(node->getLocation(), (PointF{100, 20}));
    EXPECT_EQ(node->yWrites, 0);

    // "dx" makes the absolute y an offset: both move relative to where the step starts.
    node->setLocation(5, 20);
    // The node is parsed at (5,20) and then moved to (7,22) before it runs. dx adds 10 to the
    // start x, giving 17. The absolute y = 50 becomes the offset 50 - 20 = 30 from the parse-time
    // y, applied to 22 to give 52.
    parse(*node, "return {dx = 10, y = 50}", 100);
    node->setLocation(7, 22);
    driver->frame(100);
    EXPECT_EQ(node->getLocation(), (PointF{17, 52}));

    // A string is no coordinate.
    EXPECT_FALSE(parse(*node, "return {x = '5'}", 100));
}

TEST_F(AnimateDescriptionTest, InstantNodeSteps)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    // remove = false still makes the node obsolete after one frame.
    parse(*node, "return {remove = false}", 0);
    driver->frame(1);
    EXPECT_TRUE(node->isObsolete());

    struct Case {
        const char* description;
        bool before, after;
    };
    // 'flip' and 'invert' toggle visibility, and 'yes' and 0 (truthy in Lua) both show the node.
    // false hides it.
    const Case cases[] = {
        {"return {visible = 'flip'}", true, false}, {"return {visible = 'invert'}", false, true},
        {"return {visible = 'yes'}", false, true},  {"return {visible = 0}", false, true},
        {"return {visible = false}", true, false},
    };
    for (const Case& c : cases) {
        node->setVisible(c.before);
        parse(*node, c.description, 0);
        driver->frame(1);
        EXPECT_EQ(node->isVisible(), c.after) << c.description;
    }

    auto delay = std::dynamic_pointer_cast<ModifierDelay>(parse(*node, "return {delay = 500.9}", 0));
    ASSERT_TRUE(delay);
    // A delay of 500.9 is truncated to 500 ms.
    EXPECT_EQ(delay->getRemaining(), 500);
}

TEST_F(AnimateDescriptionTest, TheStepsResultIsTheModifierMadeLast)
{
    SmartPtr<WriteCounter> node = nodeAt(0, 0);
    run("calls = 0; f = function() calls = calls + 1 end");
    builder().beginAnimation("chain", driver->treePointer());
    // The result is the call step, made after the move. Making it current chains the y step after
    // the call rather than after the 1000 ms move. After 100 ms, y is already 100 while x is at 10
    // * 100 / 1000 = 1.
    auto step = node->parseAnimation(builder(), run("return {x = 10, call = f}"), 1000);
    builder().setCurrentAnimation(step);
    node->parseAnimation(builder(), run("return {y = 100}"), 100);
    driver->frame(100);
    EXPECT_EQ(run("return calls").toInt(), 1);
    EXPECT_EQ(node->getY(), 100.0f) << "the next step started with the call, not after the move";
    EXPECT_FLOAT_EQ(node->getX(), 1.0f);
}

TEST_F(AnimateDescriptionTest, CommandsGoToTheTargetWithTheAnimatedNodeAsSender)
{
    SmartPtr<CommandNode> animated(new CommandNode("animated"));
    SmartPtr<CommandNode> receiver(new CommandNode("receiver"));
    state->getGlobals()["receiver"] = receiver->getLuaTable();
    // The command goes to the target node, with the animated node as sender. The animated node
    // receives nothing.
    parse(*animated, "return {command = 'open', target = receiver}", 0);
    driver->frame(1);
    EXPECT_EQ(receiver->commands, (std::vector<std::string>{"open"}));
    EXPECT_EQ(receiver->senders, (std::vector<BaseObject*>{animated.get()}));
    EXPECT_TRUE(animated->commands.empty());
}

TEST_F(AnimateDescriptionTest, LoopsLengthenWhatTheBuilderIsGiven)
{
    SmartPtr<GameNode> node(new GameNode);
    // The section length comes from the wave's own values, 2000 ms, although the duration given is
    // 0.
    EXPECT_EQ(sectionLength(*node, "return {wave = {100, 100, 20, 20, 0, 360, 1000, 1000, 2}}", 0), 2000);

    const char* square = "path = {{0, 0}, {10, 0}, {x = 10, y = 10}, {0, 10}}, closed = true, smooth = 0";
    const std::string looped = std::string("return {") + square + ", pathLoops = 3, delay = 5}";
    builder().beginAnimation("path", driver->treePointer());
    builder().beginSimultaneousAnimation();
    node->parseAnimation(builder(), run(looped.c_str()), 100);
    // The path runs three times at the 100 ms duration, giving 3 * 100 = 300. The current
    // animation is a group whose first content is the path.
    EXPECT_EQ(builder().getLongestDuration(), 300) << "the path and the blocks after it";
    auto group = std::dynamic_pointer_cast<ModifierGroup>(builder().getCurrentAnimation());
    ASSERT_TRUE(group);
    auto path = std::dynamic_pointer_cast<ModifierLocationPolygonicPath>(group->getContents().at(0));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->getDuration(), 100) << "one run takes the description's duration";
    EXPECT_EQ(path->getRepeatCount(), 3);
    builder().endSimultaneousAnimation(node.get());

    // A path without a vertex makes nothing and lengthens nothing.
    EXPECT_EQ(sectionLength(*node, "return {path = {{x = 1}}, pathLoops = 3, delay = 5}", 100), 100);
    // An empty path makes no modifier, so the result is null.
    auto result = parse(*node, "return {path = {}, pathLoops = 3}", 100);
    EXPECT_FALSE(result);
}

TEST_F(AnimateDescriptionTest, SpriteEasingFollowsTheStyle)
{
    SmartPtr<Sprite> sprite(new Sprite(0, 0, 10, 10));
    struct Case {
        const char* style;
        float eased; // at t = 0.25
    };
    // Expected eased values at t = 0.25: easeOut is 2t - t² = 0.4375, easeinout is 3t² - 2t³ =
    // 0.15625, and easeIn is t² = 0.0625. 'easeinout' matches in lower case, but 'EaseIn' falls
    // back to the linear 0.25.
    const Case cases[] = {
        {"easeOut", 2 * 0.25f - 0.25f * 0.25f},
        {"easeinout", 3 * 0.0625f - 2 * 0.015625f},
        {"easeIn", 0.0625f},
        {"EaseIn", 0.25f},
    };
    for (const Case& c : cases) {
        sprite->setAlpha(1.0f);
        const std::string description = std::string("return {alpha = 0, style = '") + c.style + "'}";
        parse(*sprite, description.c_str(), 100);
        // 25 of 100 ms puts t at 0.25, so alpha is 1 - eased. The 100 ms frame after it finishes
        // the fade before the next case.
        driver->frame(25);
        EXPECT_NEAR(sprite->getFullColor().alpha, 1.0f - c.eased, 1e-5f) << c.style;
        driver->frame(100);
    }
}

TEST_F(AnimateDescriptionTest, InstantColourAndRotation)
{
    SmartPtr<Sprite> sprite(new Sprite(0, 0, 10, 10));
    struct Case {
        const char* description;
        Color expected;
    };
    // The name 'red' sets rgb while keeping the sprite's alpha of 0.5. The number goes through
    // Color(uint32_t). Each table key changes only its own channel.
    const Case cases[] = {
        {"return {color = 'red'}", Color{0.5f, 1.0f, 0.0f, 0.0f}},
        {"return {color = 0x80FF0000}", Color(0x80FF0000u)},
        {"return {color = {alpha = 0.25}}", Color{0.25f, 1.0f, 1.0f, 1.0f}},
        {"return {color = {red = 0}}", Color{0.5f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        sprite->setFullColor(Color{0.5f, 1.0f, 1.0f, 1.0f});
        parse(*sprite, c.description, 0);
        driver->frame(1);
        EXPECT_EQ(sprite->getFullColor(), c.expected) << c.description;
    }

    // The angle is fixed at parse time, whatever turns the sprite before the step runs.
    sprite->setRotation(0.5f);
    parse(*sprite, "return {dRotation = 45}", 0);
    sprite->setRotation(2.0f);
    driver->frame(1);
    // 45 degrees is 0.7853982 radians, added to the 0.5 the sprite had when parsed.
    EXPECT_FLOAT_EQ(sprite->getRotation(), 0.5f + 0.7853982f);
}

TEST_F(AnimateDescriptionTest, SpriteStepsAndWhatTheyAreGiven)
{
    SmartPtr<Sprite> sprite(new Sprite(0, 0, 10, 10));
    // The relative scale starts from the scale the sprite has when the step starts.
    parse(*sprite, "return {rScale = 0.5}", 100);
    // rScale 0.5 scales from (4,2), the scale at the step's start, and ends at (2,1).
    sprite->setScale({4.0f, 2.0f});
    driver->frame(100);
    EXPECT_EQ(sprite->getScale(), (PointF{2.0f, 1.0f}));

    // With its seventh value the blink has a length of 900 ms. Without it the blink is endless and
    // the section keeps the 10 ms given.
    EXPECT_EQ(sectionLength(*sprite, "return {blink = {1, 0, 100, 100, 50, 50, 3}}", 10), 900);
    EXPECT_EQ(sectionLength(*sprite, "return {blink = {1, 0, 100, 100, 50, 50}}", 10), 10) << "endless";

    // A move and a fade side by side; the fade is the step's result.
    SmartPtr<Sprite> other(new Sprite(0, 0, 10, 10));
    // The move and the fade run side by side, and the fade is returned. Halfway through, x is 25
    // and alpha is 0.5.
    auto result = parse(*other, "return {dx = 50, alpha = 0}", 100);
    EXPECT_TRUE(std::dynamic_pointer_cast<ModifierAlpha>(result));
    driver->frame(50);
    EXPECT_FLOAT_EQ(other->getX(), 25.0f);
    EXPECT_FLOAT_EQ(other->getFullColor().alpha, 0.5f);
}

TEST_F(AnimateDescriptionTest, ButtonsAddTheirEnabledStepAfterTheSpritesKeys)
{
    SmartPtr<Button> button(new Button());
    // The enabled step follows the alpha step, so it is the result, and the button stays enabled
    // until the frame runs it.
    auto result = parse(*button, "return {alpha = 0.5, enabled = false}", 0);
    EXPECT_FALSE(std::dynamic_pointer_cast<ModifierAlpha>(result)) << "the enabled step comes last";
    EXPECT_TRUE(button->isEnabled());
    driver->frame(1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FLOAT_EQ(button->getFullColor().alpha, 0.5f);
}

// ---- script methods ----------------------------------------------------------------------------

namespace {

class AnimationMethodsTest : public NX2::test::ModifierScriptTest {
protected:
    // The scene is hung under the manager's root and unpaused, but only becomes current when a
    // test shows it.
    void SetUp() override
    {
        ModifierScriptTest::SetUp();
        manager = std::make_shared<NX2::test::ShownScenes>(nullptr, &driver->tree());
        app->setSceneManager(manager);
        scene = SmartPtr<Scene>(new Scene(manager.get()));
        manager->getModifierRoot()->add(scene->getModifierRoot());
        scene->getModifierRoot()->setPaused(false);
    }
    void TearDown() override
    {
        // The scene is released before the manager is detached and dropped.
        scene.reset();
        app->setSceneManager(nullptr);
        manager.reset();
        ModifierScriptTest::TearDown();
    }

    std::shared_ptr<NX2::test::ShownScenes> manager;
    SmartPtr<Scene> scene;
};

} // namespace

TEST_F(AnimationMethodsTest, BeginAnimationNamesItsGroupsInTheCurrentScene)
{
    SmartPtr<GameNode> door(new GameNode("door"));
    state->getGlobals()["door"] = door->getLuaTable();
    // Without a current scene, beginAnimation returns nil.
    EXPECT_TRUE(run("return door:beginAnimation()").isNil()) << "no current scene";

    manager->show(scene);
    run("group = door:beginAnimation()");
    std::shared_ptr<Modifier> group = Modifier::fromTable(run("return group"));
    ASSERT_TRUE(group);
    // The group under the scene's root is named from the node. The current animation is a child of
    // that group with the same name.
    EXPECT_EQ(group->getName(), "Lua animationdoor on door");
    EXPECT_EQ(group->getParent(), scene->getModifierRoot());
    EXPECT_EQ(driver->tree().getCurrentAnimation()->getName(), "Lua animationdoor on door");
    EXPECT_EQ(driver->tree().getCurrentAnimation()->getParent(), group);

    // A table argument gives the name of the current animation.
    run("door:beginAnimation({'opening'})");
    EXPECT_EQ(driver->tree().getCurrentAnimation()->getName(), "opening");
}

TEST_F(AnimationMethodsTest, SimultaneousSectionsWaitForTheirLongestStep)
{
    manager->show(scene);
    SmartPtr<WriteCounter> node = nodeAt(0, 0);
    state->getGlobals()["node"] = node->getLuaTable();
    // The block waits for the longest of 300, 800 and 500 ms. Step 4 then moves x to 100 over 100
    // ms, and step 5 has no table, so the line move stays current.
    run("node:beginAnimation('sections')\n"
        "node:beginSimultaneousAnimation()\n"
        "node:addSequentialAnimation(1, {delay = 300, duration = 300})\n"
        "node:addSequentialAnimation(2, {delay = 800, duration = 800})\n"
        "node:addSequentialAnimation(3, {delay = 500, duration = 500})\n"
        "node:endSimultaneousAnimation()\n"
        "node:addSequentialAnimation(4, {x = 100, duration = 100})\n"
        "node:addSequentialAnimation(5, 5)");
    EXPECT_TRUE(std::dynamic_pointer_cast<ModifierLocationLine>(driver->tree().getCurrentAnimation()))
        << "a step without a description table changes nothing";
    // At 799 ms x is still unwritten. At 850 ms the move is 50 of its 100 ms in, so x is 50.
    driver->frame(799);
    EXPECT_EQ(node->xWrites, 0);
    driver->frame(51);
    EXPECT_FLOAT_EQ(node->getX(), 50.0f);

    // The particle step does not count toward the block's length, so ending the block leaves a 0
    // ms "endSimultaneousAnimation" delay current.
    run("node:beginAnimation('particles only')\n"
        "node:beginSimultaneousAnimation()\n"
        "node:addSequentialAnimation(1, {particle = 'sparks', duration = 700})\n"
        "node:endSimultaneousAnimation()");
    EXPECT_EQ(driver->tree().getCurrentAnimation()->getName(), "endSimultaneousAnimation");
    auto delay = std::dynamic_pointer_cast<ModifierDelay>(driver->tree().getCurrentAnimation());
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->getRemaining(), 0);
}

TEST_F(AnimationMethodsTest, CancelAnimationsSparesTheChildrenAndRefusesUnknownKeywords)
{
    SmartPtr<GameNode> parent(new GameNode("parent"));
    SmartPtr<GameNode> child(new GameNode("child"));
    parent->addChild(child.get());
    auto own = NX2::test::timed();
    auto childs = NX2::test::timed();
    driver->tree().add(own);
    driver->tree().add(childs);
    own->setClient(parent.get());
    childs->setClient(child.get());
    state->getGlobals()["parent"] = parent->getLuaTable();

    // An unknown keyword cancels nothing. With no argument, only the parent's own step is
    // cancelled, not the child's.
    run("parent:cancelAnimations('bogus')");
    EXPECT_FALSE(own->isCancelled());
    run("parent:cancelAnimations()");
    EXPECT_TRUE(own->isCancelled());
    EXPECT_FALSE(childs->isCancelled());
}
