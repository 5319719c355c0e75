// Modifiers from scripts: the "onTick" tick, script values as modifiers, the script class, the
// script steps, and the frame in which a step attached during a frame first runs.
#include "ModifierTestSupport.h"

#include "engine/app/FrameTasks.h"
#include "engine/modifiers/ModifierSteps.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;
using NX2::test::Timed;
using NX2::test::timed;

namespace {

// The fixture adds nothing to ModifierScriptTest; it only gives these tests their own suite name.
class ModifierScript : public NX2::test::ModifierScriptTest {};

} // namespace

// Each case turns a Lua hook into a step with Modifier::fromLua, chains a zero-need Timed follower
// after it and runs two 50 ms frames. The follower finishes on its first tick with whatever it is
// handed, so its lastMs shows the step's answer. For example, 12.9 reaches the follower as 12, and
// false hands on the whole 50.
TEST_F(ModifierScript, OnTickAnswersDecideWhatFollows)
{
    struct Case {
        const char* name;
        const char* hook;
        // -1 is Timed's initial lastMs, so it means the follower was never ticked at all.
        int followerMs; // -1: the step runs on
    };
    const Case cases[] = {
        {"false finishes with the whole time", "return function(self, ms) return false end", 50},
        {"finish and a number", "return function(self, ms) self:finish() return 12.9 end", 12},
        {"a numeric string", "return function(self, ms) self:finish() return '7' end", 7},
        {"true runs on", "return function(self, ms) return true end", -1},
        {"nil runs on", "return function(self, ms) end", -1},
        {"an error runs on", "return function(self, ms) error('broken step') end", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto step = Modifier::fromLua(run(c.hook));
        auto follower = std::make_shared<Timed>(0);
        driver->tree().add(step)->atEnd(follower);
        driver->frame(50);
        driver->frame(50);
        EXPECT_EQ(follower->lastMs, c.followerMs);
        // remove() cancels the step, and the zero-length frame lets the purge take it out, so the
        // next case starts with an empty tree.
        step->remove();
        driver->frame(0);
    }
}

// g:add turns script values into delays. nil gives a delay with 0 remaining, a ModifierDelay table
// with time 250 gives 250, and one with duration 50 (plus a modifier field) gives 50.
TEST_F(ModifierScript, ScriptValuesBecomeModifiers)
{
    auto group = driver->tree().addGroup("script");
    run("return function(g) g:add(nil) end").call(group->getLuaTable());
    run("return function(g) g:add{class = 'ModifierDelay', time = 250} end").call(group->getLuaTable());
    run("return function(g) g:add{class = 'ModifierDelay', duration = 50, modifier = g} end")
        .call(group->getLuaTable());
    // The contents keep the order of the add calls, which the three casts below rely on.
    ASSERT_EQ(group->getContents().size(), 3u);
    auto zero = std::dynamic_pointer_cast<ModifierDelay>(group->getContents()[0]);
    auto quarter = std::dynamic_pointer_cast<ModifierDelay>(group->getContents()[1]);
    auto timedOnly = std::dynamic_pointer_cast<ModifierDelay>(group->getContents()[2]);
    ASSERT_TRUE(zero && quarter && timedOnly);
    EXPECT_EQ(zero->getRemaining(), 0);
    EXPECT_EQ(quarter->getRemaining(), 250);
    EXPECT_EQ(timedOnly->getRemaining(), 50);
    // Two 100 ms frames use 200 of the 250, so the quarter delay still runs; the third frame
    // reaches 300 and ends it.
    driver->frames(2, 100);
    EXPECT_FALSE(quarter->isDone());
    driver->frame(100);
    EXPECT_TRUE(quarter->isDone());
}

TEST_F(ModifierScript, TheScriptClassReadsAndChangesTheModifier)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    auto toggle = makeModifierVisibility(node.get(), ModifierVisible::TOGGLE);
    driver->tree().add(toggle);
    auto follower = toggle->atEnd(timed());
    // setStatus(2) must make m.isDone true. The script also expects a child (the follower) and no
    // contents, an index out of range to give nil, tostring to give more than a plain table name,
    // and the tree to hand back this same m.
    const LuaVar check = run(R"(
        return function(m, tree)
            m:setStatus(2)
            local text = tostring(m)
            return m.isDone and m.hasChildren and not m.hasContents and m.client ~= nil
                and m:getChild(0) ~= nil and m:getChild(1) == nil and m:getChild(-1) == nil
                and not text:find('^table') and tree:getChild(0) == m
        end)");
    EXPECT_TRUE(check.call(toggle->getLuaTable(), driver->tree().getLuaTable()).isTrue());
    driver->frame(30);
    // Done by its status bit: the end state (the toggle) never ran, what follows did.
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(std::static_pointer_cast<Timed>(follower)->lastMs, 30);

    // A group with one content answers isGroup and hasContents, and only index 0 yields a content.
    auto group = driver->tree().addGroup("g");
    group->add(timed());
    EXPECT_TRUE(run("return function(g) return g.isGroup and g:getContent(0) ~= nil and g:getContent(1) == nil "
                    "and g.hasContents end")
                    .call(group->getLuaTable())
                    .isTrue());
}

TEST_F(ModifierScript, ScriptStepsCallMakeChildrenAndRepeatWhileTrue)
{
    // The globals let the step below count its calls and take its answers from a list, in order.
    run("calls = 0; answers = {true, true, nil}");
    auto repeat = makeModifierLuaFunctionDelay(run("return function() calls = calls + 1 return answers[calls] end"));
    auto follower = std::make_shared<Timed>(0);
    driver->tree().add(repeat)->atEnd(follower);
    // Two true answers keep the step running (-1). The nil on the third call ends it with the
    // whole 40, which the zero-need follower passes on as the tree's answer.
    EXPECT_EQ(driver->frames(3, 40), (std::vector<int>{-1, -1, 40}));
    EXPECT_EQ(run("return calls").toInt(), 3);

    // Steps chained on one parent: a script call that records its argument, then two child-making
    // steps.
    SmartPtr<GameNode> parent(new GameNode("parent"));
    run("seen = nil");
    auto once = makeModifierLuaFunction(parent.get(), run("return function(node) seen = node end"));
    auto sprite = makeModifierLuaNewChild(parent.get(), run("return {class = 'Sprite', name = 's'}"));
    auto plain = makeModifierLuaNewChild(parent.get(), run("return {class = 'GameNode', name = 'p'}"));
    driver->tree().add(once)->atEnd(sprite)->atEnd(plain);
    driver->frame(10);
    once->finish();
    // The script received the parent node itself, compared through its LuaObject pointer.
    EXPECT_TRUE(run("return seen").getCppPointer() == static_cast<LuaObject*>(parent.get()));
    // Only the Sprite 's' became a child; the GameNode table 'p' left no sibling behind it.
    ASSERT_NE(parent->getFirstChild(), nullptr);
    EXPECT_EQ(parent->getFirstChild()->getName(), "s");
    EXPECT_EQ(parent->getFirstChild()->getSibling(), nullptr);
}

TEST_F(ModifierScript, AStepAttachedByAScriptTickRunsNextFrameOneAttachedBeforeTheTickThisFrame)
{
    // The update task is built with an empty GameTree pointer and the driver's tree, so each
    // update ticks the driver's tree.
    TaskTickUpdate update(SmartPtr<GameTree>(), driver->treePointer());
    // The script step runs on (it returns nil) and, on its first tick only, attaches a second step
    // that records the frame counter when it runs.
    run(R"(
        frame = 0
        tree:add(function(self, ms)
            frame = frame + 1
            if frame == 1 then
                tree:add(function() lateRan = frame return false end)
            end
        end))");
    auto early = timed();
    update.update(16);
    driver->tree().add(early); // as input handling does, before the next update
    update.update(16);
    // The step attached during the first tick first ran during the second update. The one attached
    // between updates ran within that same update, once.
    EXPECT_EQ(run("return lateRan").toInt(), 2);
    EXPECT_EQ(early->ticks, 1);
}
