// Targets from script values, their positions, grid nodes and script forms, and what is left of
// a target whose referent has gone.
#include "tasks/TaskFixture.h"

#include <lua.hpp>

#include <gtest/gtest.h>

using namespace NX2;
using NX2::test::TestActor;

namespace {

// Its helper returns a target's script form and also checks the stack effect of pushToLua.
class TargetTest : public NX2::test::TaskTest {
protected:
    // The script form of the target, checking that exactly one value was pushed.
    LuaVar scriptForm(const Target& target)
    {
        lua_State* L = state->getLuaState();
        const int before = lua_gettop(L);
        target.pushToLua(state);
        // pushToLua must add exactly one value. The stack is then restored, and the returned form
        // comes from toLua instead.
        EXPECT_EQ(lua_gettop(L), before + 1);
        lua_settop(L, before);
        return target.toLua(state);
    }
};

} // namespace

TEST_F(TargetTest, ScriptValuesBecomeTargets)
{
    // The work position differs from the location, and the rows expect an object target at (31,
    // 42).
    SmartPtr<TestActor> cook = actor("cook", 30.0f, 40.0f);
    cook->workPosition = {31.0f, 42.0f};
    SmartPtr<SpriteExt> plant(new SpriteExt());
    plant->setName("plant");
    plant->setLocation(12.0f, 13.0f);
    level->getGameLayer()->addChild(plant.get());
    state->getGlobals()["plant"] = plant->getLuaTable();
    // A GameNode is an engine object but not a sprite.
    run("node = gameTree:newChild{class = 'GameNode'}");

    using Kind = Target::Kind;
    struct Row {
        const char* value;
        Kind kind;
        bool valid;
        float x;
        float y;
        const char* form; // the script form's type, or a check on it
    };
    // Missing coordinates read as 0, so even "{}" is a point at (0, 0). Numbers, booleans, nil and
    // unknown names give no target.
    const Row rows[] = {
        {"{x = 3, y = 4}", Kind::Point, true, 3.0f, 4.0f, "form.x == 3 and form.y == 4"},
        {"{3, 4}", Kind::Point, true, 3.0f, 4.0f, "form.x == 3 and form.y == 4"},
        {"{x = 3}", Kind::Point, true, 3.0f, 0.0f, "form.x == 3 and form.y == 0"},
        {"{}", Kind::Point, true, 0.0f, 0.0f, "form.x == 0 and form.y == 0"},
        {"5", Kind::None, false, 0.0f, 0.0f, "form == nil"},
        {"nil", Kind::None, false, 0.0f, 0.0f, "form == nil"},
        {"true", Kind::None, false, 0.0f, 0.0f, "form == nil"},
        // An actor names the target it counts as being at.
        {"'cook'", Kind::Object, true, 31.0f, 42.0f, "form == cook"},
        {"cook", Kind::Object, true, 31.0f, 42.0f, "form == cook"},
        {"'plant'", Kind::Sprite, true, 12.0f, 13.0f, "form == plant"},
        {"plant", Kind::Sprite, true, 12.0f, 13.0f, "form == plant"},
        {"'nobody'", Kind::None, false, 0.0f, 0.0f, "form == nil"},
        // An engine object of another class: a sprite target without a sprite.
        {"node", Kind::Sprite, false, 0.0f, 0.0f, "form == nil"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // Each value makes a round trip through the script, so fromScript receives it as a script
        // value.
        const Target target = Target::fromScript(run((std::string("return ") + row.value).c_str()));
        EXPECT_EQ(target.getKind(), row.kind);
        EXPECT_EQ(target.isValid(), row.valid);
        EXPECT_EQ(target.getPosition().x, row.x);
        EXPECT_EQ(target.getPosition().y, row.y);
        EXPECT_EQ(target.getGridNode(), nullptr); // the level has no grid
        state->getGlobals()["form"] = scriptForm(target);
        EXPECT_TRUE(check((std::string("return ") + row.form).c_str()));
    }

    // Halves round to the even neighbour.
    const Point_t<float> rounded = Target::point(2.5f, 3.5f).getRoundedPosition();
    // 2.5 rounds to 2 and 3.5 rounds to 4.
    EXPECT_EQ(rounded.x, 2.0f);
    EXPECT_EQ(rounded.y, 4.0f);
}

TEST_F(TargetTest, GridNodesUnderTargets)
{
    // A grid of 4 by 3 cells, each 10 units square.
    level->createGrid(run("return {class = 'Grid', gridWidth = 4, gridHeight = 3, cellWidth = 10, cellHeight = 10}"));
    Grid* grid = level->getGrid();
    ASSERT_NE(grid, nullptr);
    SmartPtr<TestActor> cook = actor("cook", 5.0f, 5.0f);
    cook->workPosition = {25.0f, 15.0f};
    // Cell (3, 2) is pushed and stored as the global "cell".
    GridNode::pushToLua(state, grid->getNode(3, 2));
    state->getGlobals()["cell"].assignFromStack();

    const Target node = Target::fromScript(run("return cell"));
    EXPECT_EQ(node.getKind(), Target::Kind::GridNode);
    EXPECT_EQ(node.getGridNode(), grid->getNode(3, 2));
    EXPECT_EQ(node.getPosition(), grid->getCellCenter(3, 2));
    state->getGlobals()["form"] = node.toLua(state);
    // The form is a new table, not cell itself, but it shares the same __cpp entry.
    EXPECT_TRUE(check("return form ~= cell and rawget(form, '__cpp') == rawget(cell, '__cpp')"));
    // An object's node is the one under its own target, not under its sprite.
    EXPECT_EQ(Target::fromScript(run("return cook")).getGridNode(), grid->getNode(2, 1));
    // Point (12, 25) falls in column 12/10 = 1 and row 25/10 = 2. The cook's work position (25,
    // 15) similarly gives (2, 1).
    EXPECT_EQ(Target::point(12.0f, 25.0f).getGridNode(), grid->getNode(1, 2));
}

TEST_F(TargetTest, TargetsOfVanishedReferentsAnswerAsMissing)
{
    SmartPtr<TestActor> cook = actor("cook", 30.0f, 40.0f);
    SmartPtr<SpriteExt> plant(new SpriteExt());
    plant->setName("plant");
    plant->setLocation(12.0f, 13.0f);
    level->getGameLayer()->addChild(plant.get());
    level->createGrid(run("return {class = 'Grid', gridWidth = 4, gridHeight = 3, cellWidth = 10, cellHeight = 10}"));
    const Target sprite = Target::fromScript(run("return 'plant'"));
    const Target object = Target::fromScript(run("return 'cook'"));
    const Target node = Target::gridNode(level->getGrid()->getNode(1, 1));
    ASSERT_TRUE(sprite.isValid() && object.isValid() && node.isValid());

    // The sprite and actor are made obsolete and released, and the grid is removed, before a frame
    // passes.
    plant->setObsolete(true);
    cook->setObsolete(true);
    plant.reset();
    cook.reset();
    level->removeGrid();
    frame();

    // Each of the three answers as missing: it is not valid, has position (0, 0), has no node and
    // has a nil script form.
    for (const Target* target : {&sprite, &object, &node}) {
        EXPECT_FALSE(target->isValid());
        EXPECT_EQ(target->getPosition().x, 0.0f);
        EXPECT_EQ(target->getPosition().y, 0.0f);
        EXPECT_EQ(target->getGridNode(), nullptr);
        EXPECT_TRUE(scriptForm(*target).isNil());
    }
}

TEST_F(TargetTest, LocationByTargetMovesTheSprite)
{
    SmartPtr<TestActor> cook = actor("cook", 30.0f, 40.0f);
    cook->workPosition = {8.0f, 9.0f};
    run("s = level.gameLayer:newChild{class = 'SpriteExt'}");
    // The assigned value is read as a target, and the sprite moves to that target's position. A
    // name resolves to the actor's work position (8, 9), not its location (30, 40).
    run("s.locationByTarget = {5, 7}");
    EXPECT_TRUE(check("return s.x == 5 and s.y == 7"));
    run("s.locationByTarget = 'cook'");
    EXPECT_TRUE(check("return s.x == 8 and s.y == 9"));
}
