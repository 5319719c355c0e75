// The node's script side that needs no class binding: the onTick hook, descriptions and the text form.
#include "SceneTestSupport.h"

#include "engine/app/Log.h"
#include "engine/scene/iInputListener.h"
#include "script/ScriptFixture.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

// Counts native tick calls, so a test can tell whether a Lua hook ran in place of the C++ tick.
class CountingNode : public GameNode {
public:
    using GameNode::GameNode;
    void tick(int ms) override
    {
        ++ticks;
        lastMs = ms;
    }
    int ticks = 0;
    int lastMs = 0;
};

class NodeScript : public NX2::test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The node's table is published as the global "node", so scripts write to the same table
        // the C++ side reads.
        node.getLuaTable() = state->newTable();
        state->getGlobals()["node"] = node.getLuaTable();
    }
    void TearDown() override
    {
        // The log hook's lambda captures a test-local vector and must not outlive the test.
        setLogHook(nullptr);
        // The node member lives on past this point, so its table reference is dropped before
        // ScriptTest::TearDown runs.
        node.getLuaTable().reset(nullptr);
        ScriptTest::TearDown();
    }

    CountingNode node{"n"};
};

} // namespace

TEST_F(NodeScript, OnTickReplacesTheNativeTickAndAMissIsCached)
{
    node.update(16);
    EXPECT_EQ(node.ticks, 1);

    // A raw write is not seen while the miss is cached.
    run("calls = {} ; node.onTick = function(self, ms) calls[#calls + 1] = {self, ms} end");
    node.update(16);
    EXPECT_EQ(node.ticks, 2);

    // Installing the value explicitly makes the hook take over: from here on the native tick is
    // skipped and the hook gets the node's table and the frame's milliseconds, 33.
    node.setOnTick(node.getLuaTable()["onTick"].toLuaVar());
    node.update(33);
    EXPECT_EQ(node.ticks, 2);
    EXPECT_EQ(run("return #calls").toInt(), 1);
    EXPECT_TRUE(run("return calls[1][1] == node").toBool());
    EXPECT_EQ(run("return calls[1][2]").toInt(), 33);

    // reset removes the hook from the table.
    node.reset();
    EXPECT_TRUE(run("return node.onTick == nil").toBool());
    // With the hook gone, the native tick runs again and sees this frame's 5 ms.
    node.update(5);
    EXPECT_EQ(node.ticks, 3);
    EXPECT_EQ(node.lastMs, 5);

    // An empty LuaVar also clears the hook, so the native tick resumes and the count goes to 4.
    node.setOnTick(LuaVar());
    node.update(5);
    EXPECT_EQ(node.ticks, 4);
}

TEST_F(NodeScript, AnErrorInTheHookIsReportedAndTheFrameGoesOn)
{
    std::vector<std::string> lines;
    setLogHook([&](const utf8string& message) { lines.push_back(message.str()); });
    node.setOnTick(run("return function(self, ms) error('hook failed') end"));
    node.update(16);
    node.update(16);
    // A failing hook is not replaced by the native tick; each frame logs one line with the error
    // text, two frames giving two lines.
    EXPECT_EQ(node.ticks, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("hook failed"), std::string::npos);
}

TEST_F(NodeScript, DescriptionRoundTrip)
{
    node.setName("walker");
    node.setLocation(0, 7);
    node.setTag(3);
    node.setSuspended(true);
    node.setVisible(false);
    LuaVar description;
    node.saveDescription(description);
    ASSERT_TRUE(description.isTable());
    // Only values that differ from the default are written: x is 0 and missing, y is 7 and
    // present.
    EXPECT_EQ(description["x"].toLuaVar().isNil(), true);
    EXPECT_EQ(description["y"].toInt(), 7);

    GameNode copy;
    copy.getLuaTable() = state->newTable();
    copy.setup(description);
    EXPECT_EQ(copy.getName(), "walker");
    EXPECT_EQ(copy.getLocation(), (Point_t<float>{0, 7}));
    EXPECT_EQ(copy.getTag(), 3);
    EXPECT_TRUE(copy.isSuspended());
    EXPECT_FALSE(copy.isVisible());

    // A default node writes nothing.
    LuaVar empty;
    GameNode().saveDescription(empty);
    EXPECT_EQ(empty.countEntries(), 0);

    // Wrong types change nothing.
    copy.setup(run("return {name = 5, x = 'far', visible = 1, tag = {}}"));
    EXPECT_EQ(copy.getName(), "walker");
    EXPECT_EQ(copy.getX(), 0);
    EXPECT_FALSE(copy.isVisible());
    EXPECT_EQ(copy.getTag(), 3);
    copy.getLuaTable().reset(nullptr);
}

TEST_F(NodeScript, TextFormQuotesTheName)
{
    const std::string named = node.toString().str();
    EXPECT_NE(named.find("CountingNode 0x"), std::string::npos) << named;
    // The text form ends with the name in double quotes; a node without a name gets no quotes at
    // all.
    EXPECT_EQ(named.substr(named.size() - 4), " \"n\"");
    GameNode unnamed;
    EXPECT_EQ(unnamed.toString().str().find('"'), std::string::npos);
}

namespace {

class ResettingListener : public NX2::iInputListener {
public:
    void resetInputState() override { ++resets; }
    int resets = 0;
};

} // namespace

TEST_F(NodeScript, InputListenerDescriptions)
{
    // A bare listener that is no node, so its descriptions are tested apart from any tree.
    ResettingListener listener;
    LuaVar saved = state->newTable();
    listener.saveDescription(saved);
    EXPECT_EQ(saved.countEntries(), 0);

    // Keys apply in order: off with one reset, then the children back on.
    listener.loadDescription(run("return {inputActive = false, childrenInputActive = true, modal = 1}"));
    EXPECT_FALSE(listener.isSelfInputActive());
    EXPECT_TRUE(listener.isChildrenInputActive());
    EXPECT_FALSE(listener.isModal());
    // modal = 1 is not a boolean and is ignored; only the inputActive = false key caused a reset.
    EXPECT_EQ(listener.resets, 1);

    listener.setModal(true);
    listener.saveDescription(saved);
    // With only the self flag off, the save writes selfInputActive = false and modal = true, and
    // leaves out the children flag and inputActive.
    EXPECT_TRUE(run("return function(t) return t.selfInputActive == false and t.childrenInputActive == nil "
                    "and t.inputActive == nil and t.modal == true end")
                    .call(saved).toBool());

    listener.setChildrenInputActive(false);
    LuaVar both = state->newTable();
    listener.saveDescription(both);
    // With both flags off the save collapses them into a single inputActive = false.
    EXPECT_TRUE(run("return function(t) return t.inputActive == false and t.selfInputActive == nil end")
                    .call(both).toBool());
}
