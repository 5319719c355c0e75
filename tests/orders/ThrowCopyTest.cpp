// Thrown copies: where a copy starts and lands, its curve, size and turn, its sounds, the modifier it
// rides on, what it answers, and the calls it refuses.
#include "IngredientFixture.h"

#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"

#include <cmath>
#include <string>

using namespace NX2;

namespace {

// Every test starts with throws lasting 1000 ms and a button at 200, 300 whose image middle lies
// at home. The copy is read back through the script global thrown, so each throwCopy under test
// must be assigned to it.
class ThrowCopyTest : public test::IngredientTest {
protected:
    void SetUp() override
    {
        IngredientTest::SetUp();
        // With 1000 ms per throw, ten frames of 100 ms carry a copy from start to landing.
        // RefusedCalls shows that a button's own throwDuration is used before this global.
        run("globalThrowDuration = 1000");
        pot = makeButton("image = 'button:menu', x = 200, y = 300");
        // Its image's middle in the game layer.
        home = Point_t<float>(210.0f, 305.0f);
    }

    // The copy the last throw made, as the script got it.
    SpriteExt* copy() { return dynamic_cast<SpriteExt*>(LuaObject::fromLink(run("return thrown.ing").getCppPointer())); }

    // Counts direct children by walking the sibling chain from the first child, so 0 for a node
    // without children. It shows that refused calls add nothing to the game layer.
    static int children(const GameNode* node)
    {
        int n = 0;
        for (const GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            ++n;
        return n;
    }

    IngredientButton* pot = nullptr;
    Point_t<float> home;
};

// The source is scaled, turned, faded and set to frame 4, so the copy can be seen to start at
// frame 0 and full alpha. It must still shrink and straighten on the way to a scale of 1 and a
// rotation of 0.
TEST_F(ThrowCopyTest, TheCopyFliesInAnArcAndLandsUprightAtItsNaturalSize)
{
    pot->setUniformScale(2.0f);
    pot->setRotation(0.5f);
    pot->setFrame(4);
    pot->setAlpha(0.3f);
    run("thrown = pot:throwCopy({600, 100})");
    const SmartPtr<SpriteExt> flying(copy());
    ASSERT_TRUE(flying);
    EXPECT_EQ(flying->getParent(), level->getGameLayer());
    EXPECT_EQ(level->getGameLayer()->getLastChild(), flying.get());
    EXPECT_EQ(flying->getFrame(), 0);
    EXPECT_FLOAT_EQ(flying->getFullColor().alpha, 1.0f);
    EXPECT_NEAR(flying->getX(), home.x, 0.01f);
    EXPECT_NEAR(flying->getY(), home.y, 0.01f);
    // Nothing sounds at the moment of the call; the flight sound comes with the first frame.
    EXPECT_TRUE(played.empty());

    frame(100);
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"SOUND_FOOD_TO_TRAY"}));
    for (int i = 0; i < 4; ++i)
        frame(100);
    // Halfway it stands 110 units above the middle of its line.
    EXPECT_NEAR(flying->getX(), (home.x + 600.0f) / 2.0f, 0.5f);
    // Halfway means (210 + 600) / 2 = 405 across and (305 + 100) / 2 - 110 = 92.5 down.
    EXPECT_NEAR(flying->getY(), (home.y + 100.0f) / 2.0f - 110.0f, 0.5f);
    // At 500 of 1000 ms the scale stands halfway between the source's 2 and the natural 1.
    EXPECT_NEAR(flying->getScale().x, 1.5f, 0.01f);
    for (int i = 0; i < 5; ++i)
        frame(100);
    // After ten frames, exactly 1000 ms, the copy sits on the target, is marked gone, and the
    // landing sound follows the flight sound.
    EXPECT_NEAR(flying->getX(), 600.0f, 0.01f);
    EXPECT_NEAR(flying->getY(), 100.0f, 0.01f);
    EXPECT_FLOAT_EQ(flying->getScale().x, 1.0f);
    EXPECT_FLOAT_EQ(flying->getRotation(), 0.0f);
    EXPECT_TRUE(gone(flying.get()));
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"SOUND_FOOD_TO_TRAY", "SOUND_FOOD_ON_TRAY"}));
}

// The shelf lies at 50, 40, so points are taken in game-layer units and land shifted into the
// shelf's own space: 70, 80 lands at 20, 40, and the default 0, 0 lands at -50, -40.
TEST_F(ThrowCopyTest, ArgumentForms)
{
    SmartPtr<GameNode> shelf(new GameNode());
    shelf->setLocation(50.0f, 40.0f);
    level->getGameLayer()->addChild(shelf.get());
    state->getGlobals()["shelf"] = shelf->getLuaTable();
    struct Case {
        const char* label;
        const char* code;
        GameNode* parent;
        Point_t<float> start;
        Point_t<float> end;
        const char* arrival;
    };
    // The button's middle seen from the shelf: 210 - 50, 305 - 40, which is 160, 265.
    const Point_t<float> onShelf(home.x - 50.0f, home.y - 40.0f);
    // Positions are x, y, parent, reverse, modifier, then the arrival sound. An empty string
    // silences the landing, a name replaces its sound, and a value of the wrong type keeps that
    // position's default.
    const Case cases[] = {
        {"no argument: to the point 0, 0", "thrown = pot:throwCopy()", level->getGameLayer(), home, {0.0f, 0.0f},
         "SOUND_FOOD_ON_TRAY"},
        {"a node: the target parent", "thrown = pot:throwCopy(shelf)", shelf.get(), onShelf, {-50.0f, -40.0f},
         "SOUND_FOOD_ON_TRAY"},
        {"a live node's link", "thrown = pot:throwCopy({70, 80, rawget(shelf, '__cpp')})", shelf.get(), onShelf,
         {20.0f, 40.0f}, "SOUND_FOOD_ON_TRAY"},
        {"several arguments", "thrown = pot:throwCopy(70, 80, shelf, false, nil, 'ready')", shelf.get(), onShelf,
         {20.0f, 40.0f}, "ready"},
        {"a silent landing", "thrown = pot:throwCopy({10, 20, nil, nil, nil, ''})", level->getGameLayer(), home,
         {10.0f, 20.0f}, nullptr},
        {"wrong types keep their defaults", "thrown = pot:throwCopy({'x', {}, 5, 'yes', 3, 4})",
         level->getGameLayer(), home, {0.0f, 0.0f}, "SOUND_FOOD_ON_TRAY"},
        {"reverse: from the point to the button", "thrown = pot:throwCopy({10, 20, nil, true})",
         level->getGameLayer(), {10.0f, 20.0f}, home, "SOUND_FOOD_ON_TRAY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        played.clear();
        run(c.code);
        const SmartPtr<SpriteExt> flying(copy());
        ASSERT_TRUE(flying);
        EXPECT_EQ(flying->getParent(), c.parent);
        EXPECT_NEAR(flying->getX(), c.start.x, 0.01f);
        EXPECT_NEAR(flying->getY(), c.start.y, 0.01f);
        // Eleven frames give 1100 ms, more than the 1000 ms flight, so the landing frame has
        // surely passed.
        for (int i = 0; i < 11; ++i)
            frame(100);
        EXPECT_NEAR(flying->getX(), c.end.x, 0.01f);
        EXPECT_NEAR(flying->getY(), c.end.y, 0.01f);
        EXPECT_TRUE(gone(flying.get()));
        std::vector<std::string> sounds{"SOUND_FOOD_TO_TRAY"};
        if (c.arrival)
            sounds.push_back(c.arrival);
        EXPECT_EQ(soundNames(), sounds);
        // Removing the landed copy from the tree keeps it out of the next case.
        GameTree::purgeObsolete(tree.get());
    }

    // With reverse the copy keeps the source's flips; without, it drops them.
    pot->setFlipHorizontal(true);
    for (const bool reverse : {false, true}) {
        run(reverse ? "thrown = pot:throwCopy({0, 0, nil, true})" : "thrown = pot:throwCopy()");
        EXPECT_EQ(copy()->isFlipHorizontal(), reverse);
    }
}

// A 300 ms delay on the animation root, given in the fifth position, holds the flight. So the copy
// lands at 300 + 1000 = 1300 ms, in the thirteenth frame of 100 ms.
TEST_F(ThrowCopyTest, APlainModifierHoldsTheFlightUntilItEnds)
{
    const std::shared_ptr<Modifier> wait = ModifierDelay::makeShared(300);
    Level::getAnimationRoot(utf8string())->add(wait);
    state->getGlobals()["wait"] = wait->getLuaTable();
    run("thrown = pot:throwCopy({600, 100, nil, false, wait})");
    const SmartPtr<SpriteExt> flying(copy());
    float landed = -1.0f;
    // thrown.mod is the step the flight ends with; a function added to it runs when the copy
    // lands.
    auto* last = dynamic_cast<Modifier*>(LuaObject::fromLink(run("return thrown.mod").getCppPointer()));
    ASSERT_NE(last, nullptr);
    // The lambda records the copy's x at the moment it runs, so -1 means it has not run yet.
    last->add(makeModifierFunction([&landed, &flying]() { landed = flying->getX(); }));
    frame(100);
    frame(100);
    EXPECT_TRUE(played.empty());
    EXPECT_NEAR(flying->getX(), home.x, 0.01f);
    frame(100);
    frame(100);
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"SOUND_FOOD_TO_TRAY"}));
    EXPECT_GT(flying->getX(), home.x);
    // A step chained to the last one runs in the frame the copy lands and is marked for removal.
    for (int i = 0; i < 8; ++i)
        frame(100);
    EXPECT_FALSE(gone(flying.get()));
    EXPECT_FLOAT_EQ(landed, -1.0f);
    frame(100);
    EXPECT_TRUE(gone(flying.get()));
    EXPECT_FLOAT_EQ(landed, 600.0f);
}

// A throwDuration of 200 on the button beats the global 1000, so two frames of 100 ms finish the
// flight.
TEST_F(ThrowCopyTest, RefusedCalls)
{
    // The throw's duration comes from the button's tuning value first.
    run("pot.throwDuration = 200 thrown = pot:throwCopy({600, 100})");
    const SmartPtr<SpriteExt> flying(copy());
    frame(100);
    frame(100);
    EXPECT_TRUE(gone(flying.get()));

    SmartPtr<SpriteExt> loose(new SpriteExt());
    state->getGlobals()["loose"] = loose->getLuaTable();
    // Keeps the link of the copy that has just landed; the purge on the next line makes it a dead
    // link.
    run("gone = rawget(thrown.ing, '__cpp')");
    GameTree::purgeObsolete(tree.get());
    const int before = children(level->getGameLayer());
    // Each call gets a wrong self: the class table, the button's timer, a dead link, a sprite
    // without parent and without target parent, or nil.
    for (const char* code : {"return getClass('IngredientButton').throwCopy({})", "return pot.throwCopy(pot.timer)",
                             "return pot.throwCopy(gone)", "return getClass('IngredientButton').throwCopy(loose, {1, 2})",
                             "return pot.throwCopy(nil)"}) {
        SCOPED_TRACE(code);
        played.clear();
        // The outer parentheses keep only pcall's first result, so the check reads false exactly
        // when the call raised an error.
        const std::string guarded = std::string("return (pcall(function() ") + code + " end))";
        EXPECT_FALSE(check(guarded.c_str()));
        EXPECT_TRUE(played.empty());
    }
    // No refused call left a child behind in the game layer.
    EXPECT_EQ(children(level->getGameLayer()), before);
    // A source without parent flies when it is given a target parent.
    EXPECT_TRUE(check("return getClass('IngredientButton').throwCopy(loose, {1, 2, level.gameLayer}).ing ~= nil"));
}

} // namespace
