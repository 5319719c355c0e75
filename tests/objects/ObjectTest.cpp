// Level objects: setup from descriptions, the highlight overlay and cursor, groups answering the
// pointer as one, stock with its display, grid claims, work and the script names.
#include "tasks/TaskFixture.h"

#include "level/SilentSoundFixture.h"
#include "objects/SpriteExtFixture.h"

#include "engine/app/GameWindow.h"
#include "engine/app/Random.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/render/Graphics.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "game/objects/Character.h"
#include "game/objects/Object.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/tasks/WorkTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// An image of equal frames, without texture data.
std::shared_ptr<Image> framesImage(int frames)
{
    // The frame count is set first so that getFrames() yields that many frames to size. Each frame
    // gets the same 20 by 20 rectangle at the origin, so a sprite showing this image has a size
    // for drawing and hit tests even though no pixels are loaded.
    auto image = std::make_shared<Image>();
    image->setFrameCount(frames);
    for (const auto& frame : image->getFrames())
        frame->setGeometry(0, 0, 20, 20, 0, 0, 0, 0, 0, 0);
    return image;
}

// Base fixture for the Object tests. It builds on TaskTest, which supplies the app, level, script
// state, task system, renderer and frame stepping used below. Objects are made from Lua
// descriptions through the app's object factory.
class ObjectTest : public test::TaskTest {
protected:
    void SetUp() override
    {
        TaskTest::SetUp();
        // object() depends on this registration to turn a description with class = 'Object' into
        // an Object.
        app->getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        // Every test starts with an empty global log table. Script hooks append lines to it, and
        // logLines() reads them back in insertion order.
        run("log = {}");
    }

    // An object made by class name from a description (its setup runs), in the game layer and a
    // script global of its name.
    SmartPtr<Object> object(const char* name, const std::string& fields = "")
    {
        // The fields text is spliced in after the name, so it must be a comma-separated Lua field
        // list or empty. An empty list leaves a trailing comma, which Lua table syntax accepts.
        // For example, object("sink", "x = 30") runs "return {class = 'Object', name = 'sink', x =
        // 30}".
        const std::string code = std::string("return {class = 'Object', name = '") + name + "', " + fields + "}";
        // dynamicCast gives null when the factory's product is not an Object; the check below
        // reports that.
        SmartPtr<Object> made = SmartPtr<Object>::dynamicCast(app->getObjectFactory()->create(run(code.c_str())));
        EXPECT_NE(made, nullptr);
        level->getGameLayer()->addChild(made.get());
        // The global of the same name lets scripts write stove:onMouseUp() or function a:onClick()
        // against this very object.
        state->getGlobals()[name] = made->getLuaTable();
        return made;
    }

    // A 10 x 10 grid of 50-unit cells, current with the level.
    Grid* grid()
    {
        // Ten cells of 50 units cover 0 to 500 on each axis. A point falls in column x / 50 and
        // row y / 50, so (120, 60) is cell (2, 1) and (25, 25) is cell (0, 0).
        return level->createGrid(run("return {class = 'Grid', gridWidth = 10, gridHeight = 10, "
                                     "cellWidth = 50, cellHeight = 50}"))
            .get();
    }

    // Reads the obstruct-claim count of one node of the level's current grid, the one grid() made.
    // Blocking locks are counted separately in lockCount.
    int occupancy(int x, int y) { return Level::getCurrentGrid()->nodeAt(x, y).occupancyCount; }
};

TEST_F(ObjectTest, SetupStoresCallableHooksAndTakesTheWorldPositionAsWorkPosition)
{
    // pressed is a global function, so the hook string 'pressed' below can name it.
    run("function pressed(self) return true end");
    // The three hooks cover the three cases checked next. A string naming a global function is
    // stored as that function. A string that is no such name ('1 + 2') leaves no hook at all. A
    // function value is kept and callable as a method.
    SmartPtr<Object> made = object("stove", "x = 30, y = 40, onMouseDown = 'pressed', onClick = '1 + 2', "
                                            "onMouseUp = function() return 'up' end");
    EXPECT_TRUE(check("return rawget(stove, 'onMouseDown') == pressed"));
    EXPECT_TRUE(check("return rawget(stove, 'onClick') == nil"));
    EXPECT_TRUE(check("return stove:onMouseUp() == 'up'"));
    // With no workPos in the description, setup takes the world position (30, 40) as the work
    // position.
    EXPECT_EQ(made->getWorkPos().x, 30.0f);
    EXPECT_EQ(made->getWorkPos().y, 40.0f);
    // The work position is fixed at setup: moving the object to (100, 100) afterwards leaves it at
    // (30, 40), both natively and as read from script.
    made->setLocation(100.0f, 100.0f);
    EXPECT_EQ(made->getWorkPos().x, 30.0f);
    EXPECT_TRUE(check("local p = stove.workPos return p.x == 30 and p.y == 40"));

    // An explicit workPos given as a two-element array wins over x; its elements are read as x
    // then y.
    SmartPtr<Object> given = object("sink", "x = 30, workPos = {5, 6}");
    EXPECT_EQ(given->getWorkPos().x, 5.0f);
    EXPECT_EQ(given->getWorkPos().y, 6.0f);
}

TEST_F(ObjectTest, OverlayTargetFollowsStorySelectionAndHighlight)
{
    level->setHighlightBlink(std::make_shared<ModifierBlink>(100, 100, 100, 100, 0, CurvePair(curveLinear, curveLinear), 1.0f, 1.0f));
    // blinkAlpha is the blink's alpha at this moment. The selected object and hero work are
    // expected to match it, so it must be positive for those checks to mean anything.
    const float blinkAlpha = level->getHighlightBlink()->getCurrentAlpha();
    ASSERT_GT(blinkAlpha, 0.0f);

    // The four objects cover four cases after one level frame. A selected object takes the blink
    // alpha. A clickable one-frame image in state 1 takes 0.3. A four-frame image in state 2 takes
    // 0. An object with nothing to show is pushed back to 0 from the 0.7 set by hand.
    SmartPtr<Object> selected = object("selected");
    selected->setSelected(true);
    SmartPtr<Object> single = object("single");
    single->setImage(framesImage(1));
    single->setClickable(true);
    single->setHighlightState(1);
    SmartPtr<Object> strip = object("strip");
    strip->setImage(framesImage(4));
    strip->setHighlightState(2);
    SmartPtr<Object> plain = object("plain");
    plain->setHighlightTargetAlpha(0.7f);
    // One frame of 16 ms is where the level recomputes each object's target alpha. Before it, the
    // targets are whatever was last set.
    frame(16);
    EXPECT_EQ(selected->getHighlightTargetAlpha(), blinkAlpha);
    EXPECT_FLOAT_EQ(single->getHighlightTargetAlpha(), 0.3f);
    EXPECT_EQ(strip->getHighlightTargetAlpha(), 0.0f);
    EXPECT_EQ(plain->getHighlightTargetAlpha(), 0.0f);

    // While a story runs every overlay fades out, 0.5 per 100 ms.
    selected->tick(1000);
    ASSERT_FLOAT_EQ(selected->getHighlightAlpha(), blinkAlpha);
    // Once a story runs, the target drops to 0 and the current alpha moves down 0.5 per 100 ms.
    // Two steps take any alpha up to 1 to 0, where it stays rather than going negative.
    level->startStory(false, false);
    selected->tick(100);
    EXPECT_FLOAT_EQ(selected->getHighlightAlpha(), blinkAlpha - 0.5f);
    selected->tick(100);
    EXPECT_FLOAT_EQ(selected->getHighlightAlpha(), 0.0f);
    EXPECT_EQ(selected->getHighlightTargetAlpha(), 0.0f);
}

TEST_F(ObjectTest, HeroWorkQueuedOnAnObjectMakesItBlink)
{
    // The blink is given directly because the check compares against the level's own blink alpha,
    // whatever value it has.
    level->setHighlightBlink(std::make_shared<ModifierBlink>(1, 1, 1, 1, 0, CurvePair(curveLinear, curveLinear), 1.0f, 1.0f));
    // Registering Character lets the factory build a hero from a class = 'Character' description.
    app->getObjectFactory()->registerFactory("Character", std::make_shared<Character::CharacterFactory>());
    SmartPtr<Character> hero =
        SmartPtr<Character>::dynamicCast(app->getObjectFactory()->create(run("return {class = 'Character'}")));
    ASSERT_NE(hero, nullptr);
    level->getGameLayer()->addChild(hero.get());
    SmartPtr<Object> target = object("target");
    level->setHero(hero.get());
    // The hero is busy, so its work on the target stays queued.
    hero->setAcceptingTasks(false);
    system->addTask(std::make_shared<WorkTask>(hero.get(), target.get()));
    frame(16);
    EXPECT_EQ(target->getHighlightTargetAlpha(), level->getHighlightBlink()->getCurrentAlpha());
    // Another actor's work does not.
    level->setHero(nullptr);
    frame(16);
    EXPECT_EQ(target->getHighlightTargetAlpha(), 0.0f);
}

TEST_F(ObjectTest, OverlayIsASecondAdditiveDrawAndRestoresTheContext)
{
    SmartPtr<Object> made = object("lamp");
    made->setImage(framesImage(1));
    made->setClickable(true);
    made->setHighlightState(1);
    // Clickable, one frame and state 1 give a target of 0.3; the long tick brings the current
    // alpha there.
    made->tick(1000);
    ASSERT_FLOAT_EQ(made->getHighlightAlpha(), 0.3f);
    // The object's own alpha of 0.5 scales the overlay as well as the sprite.
    made->setAlpha(0.5f);

    renderer->draws.clear();
    std::shared_ptr<Graphics> graphics = renderer->getGraphics();
    graphics->beginFrame();
    made->draw(*graphics);
    // After draw the context is back to normal blending and the object's alpha of 0.5. The
    // additive overlay pass does not leak into whatever is drawn next.
    EXPECT_EQ(graphics->getBlendMode(), GraphicsSettings::BLEND);
    EXPECT_FLOAT_EQ(graphics->getFullColor().alpha, 0.5f);
    graphics->endFrame();
    // Two submissions come out: the sprite with normal blending, then the overlay with additive
    // blending.
    ASSERT_EQ(renderer->draws.size(), 2u);
    EXPECT_EQ(renderer->draws[0].entry.blendMode, GraphicsSettings::BLEND);
    EXPECT_EQ(renderer->draws[1].entry.blendMode, GraphicsSettings::ADDITIVE);
    ASSERT_FALSE(renderer->draws[1].vertices.empty());
    // The top byte of the vertex colour is alpha. It is 0.3 highlight times 0.5 object alpha, or
    // 0.15, which is 38.25 of 255 and is stored as 38. The 0.01 tolerance covers that rounding.
    EXPECT_NEAR((renderer->draws[1].vertices[0].color >> 24) / 255.0f, 0.15f, 0.01f);

    // Turning doHighlight off drops the second pass, leaving only the sprite's own draw.
    made->setDoHighlight(false);
    renderer->draws.clear();
    graphics->beginFrame();
    made->draw(*graphics);
    graphics->endFrame();
    EXPECT_EQ(renderer->draws.size(), 1u);
}

TEST_F(ObjectTest, CursorRegistersWhileClickableAndHovered)
{
    SmartPtr<Object> made = object("door");
    GameWindow* window = app->getGameWindow();
    // State 1 alone does not register a cursor; the object must also be clickable.
    made->setHighlightState(1);
    EXPECT_FALSE(made->getCursorLink().isRegistered());
    // Becoming clickable while highlighted registers the cursor at priority 1 without any further
    // call.
    made->setClickable(true);
    EXPECT_TRUE(made->getCursorLink().isRegistered());
    EXPECT_EQ(made->getCursorLink().getPriority(), 1u);
    // A known cursorType moves the registration to priority 4. An unknown name leaves the last
    // priority in place rather than resetting it.
    run("door.cursorType = 'wait'");
    EXPECT_EQ(made->getCursorLink().getPriority(), 4u);
    run("door.cursorType = 'nonsense'");
    EXPECT_EQ(made->getCursorLink().getPriority(), 4u);
    // The window is absent in some test setups. When present, it must list exactly this one
    // listener at priority 4.
    if (window) {
        EXPECT_EQ(window->listenersFor(4).size(), 1u);
    }
    // Losing input drops the registration. updateAppearance re-registers it because the object is
    // still clickable and in state 1.
    made->onInputLost();
    EXPECT_FALSE(made->getCursorLink().isRegistered());
    made->updateAppearance();
    EXPECT_TRUE(made->getCursorLink().isRegistered());
    // cursorType is write-only: the setter takes it, but reading it from script yields nil.
    EXPECT_TRUE(check("return door.cursorType == nil"));
}

TEST_F(ObjectTest, HighlightSoundOnlyOnEnteringStateOneNotThroughTheProperty)
{
    SmartPtr<Object> made = object("bell");
    made->setHighlightSound("ding");
    // The sound itself needs a sound system; what counts is that the state changes only once.
    made->setHighlightState(1);
    // Entering state 1 a second time is no change, so any highlight sound would play only for the
    // first call.
    made->setHighlightState(1);
    EXPECT_EQ(made->getHighlightState(), 1);
    // Through the properties, highlighted = false drops state 1 to 0 and isDown = true sets state
    // 2. In state 2, highlighted reads false.
    run("bell.highlighted = false");
    EXPECT_EQ(made->getHighlightState(), 0);
    run("bell.isDown = true");
    EXPECT_EQ(made->getHighlightState(), 2);
    EXPECT_TRUE(check("return bell.isDown and not bell.highlighted"));
    // Clearing highlighted while the object is down leaves state 2 untouched.
    run("bell.highlighted = false");
    EXPECT_EQ(made->getHighlightState(), 2);
}

TEST_F(ObjectTest, GroupsForwardToTheFirstMemberAndEndWithTheLast)
{
    // The weak pointer watches the group's lifetime without keeping it alive.
    std::weak_ptr<ObjectController> group;
    {
        SmartPtr<Object> a = object("a");
        SmartPtr<Object> b = object("b");
        // The hooks differ per member so the checks can tell which member the controller asked. a
        // answers true and b answers false; a returns two values and b returns nil.
        run(R"(
            function a:onMouseDown() table.insert(log, 'a down') return true end
            function b:onMouseDown() table.insert(log, 'b down') return false end
            function a:onClick() return 1, 2 end
            function b:onClick() return nil end
        )");
        // Joining b to a gives both the same controller. a, added first, stands for the group.
        run("a:addObjectToController(b)");
        ASSERT_EQ(a->getObjectController(), b->getObjectController());
        group = b->getObjectController();
        // Asked through b's controller, the group forwards to its first member only, so just 'a
        // down' is logged.
        EXPECT_TRUE(b->getObjectController()->onMouseDown());
        EXPECT_EQ(logLines(), std::vector<std::string>{"a down"});
        // Several values count as true.
        EXPECT_TRUE(b->getObjectController()->onClick());
        // Setting the highlight state on the controller applies it to every member.
        b->getObjectController()->setHighlightState(2);
        EXPECT_EQ(a->getHighlightState(), 2);
        EXPECT_EQ(b->getHighlightState(), 2);
        // Properties written on one member reach the others: a becomes clickable and selected
        // through b.
        run("b.clickable = true b.selected = true");
        EXPECT_TRUE(a->isClickable() && a->isSelected());

        // Re-adding a moves it last: b stands for the group.
        run("b:addObjectToController(a)");
        EXPECT_EQ(a->getObjectController()->getFirstObject(), b.get());
        EXPECT_FALSE(a->getObjectController()->onMouseDown());
        EXPECT_FALSE(a->getObjectController()->onClick());

        // Removing nil is ignored. Removing a puts it in a group of its own, where it is first,
        // and leaves b alone in the old one.
        run("a:removeObjectFromController(nil)");
        run("a:removeObjectFromController(a)");
        EXPECT_EQ(b->getObjectController()->getObjects().size(), 1);
        EXPECT_EQ(a->getObjectController()->getFirstObject(), a.get());
        // b's group outlives a and ends with b.
        run("b:addObjectToController(a)");
        // The pointer is taken again because b's controller is the one that now holds a. a is then
        // marked obsolete, released and purged; the group lives on with b as its only member.
        group = b->getObjectController();
        a->setObsolete(true);
        a.reset();
        GameTree::purgeObsolete(tree.get());
        EXPECT_FALSE(group.expired());
        EXPECT_EQ(b->getObjectController()->getObjects().size(), 1);
        // Once b too is obsolete and its last reference goes at the end of the block, the purge
        // ends the group.
        b->setObsolete(true);
    }
    GameTree::purgeObsolete(tree.get());
    EXPECT_TRUE(group.expired());
}

TEST_F(ObjectTest, ControllersTableFormsOneGroupPerList)
{
    SmartPtr<Object> a = object("a");
    SmartPtr<Object> b = object("b");
    SmartPtr<Object> c = object("c");
    SmartPtr<Object> d = object("d");
    // Each inner list becomes one group in list order. Names with no object ('ghost', 'nobody')
    // are skipped. The entry that is no list ('x') is ignored. A list of one name ('d') leaves
    // that object alone.
    ObjectController::formGroups(level.get(), run("return {{'ghost', 'b', 'a', 'c'}, {'nobody'}, {'d'}, 'x'}"));
    const auto& members = a->getObjectController()->getObjects();
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members[0], b.get());
    EXPECT_EQ(members[1], a.get());
    EXPECT_EQ(members[2], c.get());
    EXPECT_EQ(d->getObjectController()->getObjects().size(), 1);
    // A value that is no table at all has no check after it; the call only has to return.
    ObjectController::formGroups(level.get(), run("return 5"));
}

TEST_F(ObjectTest, AMissingForwardedHookCountsFalse)
{
    SmartPtr<Object> made = object("mute");
    // Setting false replaces the hook with a value that cannot be called.
    run("mute.onMouseUp = false");
    ::testing::internal::CaptureStderr();
    // The Lua error is printed to stderr, captured here, rather than thrown. The controller treats
    // the failed call as a false answer.
    const bool answer = made->getObjectController()->onMouseUp();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer);
    EXPECT_NE(err.find("attempt to call"), std::string::npos);
}

TEST_F(ObjectTest, AHookThatEndsTheGroupMidCallIsSafe)
{
    SmartPtr<Object> a = object("a");
    SmartPtr<Object> b = object("b");
    run("a:addObjectToController(b)");
    // The hook takes both members out of the group while the controller is still inside the call.
    // The call must finish and report the hook's true, leaving the two in separate groups.
    run(R"(function a:onClick() a:removeObjectFromController(a) b:removeObjectFromController(b) return true end)");
    EXPECT_TRUE(a->getObjectController()->onClick());
    EXPECT_NE(a->getObjectController(), b->getObjectController());
}

// One stock scenario. stock is the expected target, display the expected shown value, and pending
// the count of display changes still queued. log is the hook names in call order, joined by
// spaces.
struct StockCase {
    const char* name;
    const char* script;
    int stock;
    int display;
    int pending;
    const char* log;
};

TEST_F(ObjectTest, StockChangesAndTheirDisplay)
{
    // Pending display changes are matched by value. After incStock(3), three incDisplayStock(1)
    // calls raise the display from 0 to 3 but leave the queued 3 unmatched. Property writes clamp
    // to maxStock and fire no hooks (9 becomes 5). The target may go below zero (-1) while the
    // display stops at 0. Wrong-typed amounts change nothing but still fire the stock hook and
    // queue an entry. With no maximum, resetStock gives 2147483647, and a further incStock(1)
    // stays there.
    const StockCase cases[] = {
        {"inc then show", "o:incStock(3) o:incDisplayStock(3)", 3, 3, 0, "stock display"},
        {"pending by value", "o:incStock(3) o:incDisplayStock(1) o:incDisplayStock(1) o:incDisplayStock(1)", 3, 3, 1,
         "stock display display display"},
        {"inc and show", "o:incStock({2, true})", 2, 2, 0, "stock display"},
        {"dec and show", "o.stock = 5 o:decStock({2, true})", 3, 3, 0, "stock display"},
        {"flag alone", "o:incStock(true)", 1, 1, 0, "stock display"},
        {"wrong types", "o:incStock('x') o:decStock({'a', 'b'})", 0, 0, 2, "stock stock"},
        {"max clamps", "o.maxStock = 5 o.stock = 9", 5, 5, 0, ""},
        {"clamped change", "o.maxStock = 5 o.stock = 5 o:incStock(1)", 5, 5, 1, "stock"},
        {"below zero", "o:decStock(1)", -1, 0, 1, "stock"},
        {"set with display", "o.stockAndDisplay = 4", 4, 4, 0, "stock display"},
        {"display down", "o.stock = 3 o:decDisplayStock()", 3, 2, 0, "display"},
        {"reset", "o.maxStock = 6 o:resetStock()", 6, 6, 0, "stock display"},
        {"no wrap", "o:resetStock() o:incStock(1)", 2147483647, 2147483647, 1, "stock display stock"},
    };
    // Each case starts with a fresh object named o and an empty log. Hooks are defined per case,
    // so one case's calls cannot show up in another's log.
    for (const StockCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<Object> made = object("o");
        run("log = {} function o:onStockChange() table.insert(log, 'stock') end "
            "function o:onDisplayStockChange() table.insert(log, 'display') end");
        run(c.script);
        EXPECT_EQ(made->getStock().target, c.stock);
        EXPECT_EQ(made->getStock().value, c.display);
        EXPECT_EQ(made->getStock().pending.size(), c.pending);
        std::string joined;
        for (const std::string& line : logLines())
            joined += (joined.empty() ? "" : " ") + line;
        EXPECT_EQ(joined, c.log);
        // Purging the object before the next case frees the name o and its global for the new
        // object.
        made->setObsolete(true);
        GameTree::purgeObsolete(tree.get());
    }
}

TEST_F(ObjectTest, StockSoundsAndIndicatorFrames)
{
    SmartPtr<Object> made = object("shelf");
    // An empty display hook makes the display change quietly.
    run("function shelf:onDisplayStockChange() end");
    made->setMaxStock(10);
    // With a maximum of 10, a display of 10 maps to sound 9 and 5 maps to 4, while 1 and 0 both
    // map to 1.
    const std::pair<int, int> sounds[] = {{10, 9}, {5, 4}, {1, 1}, {0, 1}};
    for (const auto& [display, number] : sounds) {
        made->setStock(display);
        EXPECT_EQ(made->stockSoundNumber(), number) << display;
    }
    // An object with no maximum gives sound 1 at any stock, here 3.
    SmartPtr<Object> open = object("open");
    open->setStock(3);
    EXPECT_EQ(open->stockSoundNumber(), 1);

    made->setMaxStock(20);
    made->setStock(7);
    // The first stockPos write creates the indicator. The image is given only after that, so the
    // second write is what places it at (4, 5) and picks its frame from the current stock.
    run("shelf.stockPos = {4, 5}");
    ASSERT_NE(made->getStockIndicator(), nullptr);
    made->getStockIndicator()->setImage(framesImage(4));
    run("shelf.stockPos = {4, 5}");
    // With stock 7 of 20 on a four-frame image, the indicator shows frame 3.
    EXPECT_EQ(made->getStockIndicator()->getFrame(), 3);
    EXPECT_EQ(made->getStockIndicator()->getX(), 4.0f);
    // A change of 0 leaves the frame alone. Setting stock 2 of 20 moves it to frame 2.
    made->changeStock(0);
    EXPECT_EQ(made->getStockIndicator()->getFrame(), 3);
    made->setStock(2);
    EXPECT_EQ(made->getStockIndicator()->getFrame(), 2);
    // stockPos is write-only, reading nil from script.
    EXPECT_TRUE(check("return shelf.stockPos == nil"));

    SmartPtr<SpriteExt> indicator = made->getStockIndicator();
    // Resetting to a maximum of 0 removes the indicator from the object and marks the old sprite
    // obsolete.
    run("shelf.maxStock = 0 shelf:resetStock()");
    EXPECT_EQ(made->getStockIndicator(), nullptr);
    EXPECT_TRUE(indicator->isObsolete());
}

TEST_F(ObjectTest, ObstructPointsClaimInnerCellsAndFollowTheObject)
{
    grid();
    // Obstruct points are cell offsets from the object's cell, (0, 0) for x = 25, y = 25. Offset
    // (-1, 0) lands in column -1, outside the grid, so only the two inner cells (0, 0) and (1, 1)
    // are claimed.
    SmartPtr<Object> made = object("table", "x = 25, y = 25, obstructs = {{0, 0}, {-1, 0}, {x = 1, y = 1}}");
    EXPECT_EQ(made->getObstructLocks().size(), 2);
    EXPECT_EQ(occupancy(0, 0), 1);
    EXPECT_EQ(occupancy(1, 1), 1);

    // One cell to the right: old cells back, new ones taken, in one call.
    made->setX(75.0f);
    EXPECT_EQ(occupancy(0, 0), 1);
    EXPECT_EQ(occupancy(1, 0), 1);
    EXPECT_EQ(occupancy(2, 1), 1);
    EXPECT_EQ(occupancy(1, 1), 0);

    // A second claim on the same cell adds to its count rather than replacing it.
    SmartPtr<Object> other = object("chair", "x = 75, y = 25, obstructs = {{0, 0}}");
    EXPECT_EQ(occupancy(1, 0), 2);
    // Hiding the object gives its claim back.
    other->setVisible(false);
    EXPECT_EQ(occupancy(1, 0), 1);
    // Shown again and faded to alpha 0, the object holds its claim again (2). The next position
    // update, even to the same x, drops it because the alpha is 0.
    other->setVisible(true);
    other->setAlpha(0.0f);
    EXPECT_EQ(occupancy(1, 0), 2);
    other->setX(75.0f);
    EXPECT_EQ(occupancy(1, 0), 1);
    // alwaysLockObstructPoints makes the recalculation claim cells even at alpha 0.
    other->setAlwaysLockObstructPoints(true);
    other->calcSpriteObstructs();
    EXPECT_EQ(occupancy(1, 0), 2);
    // Purging the obsolete object gives back its claim, leaving only the table's.
    other->setObsolete(true);
    other.reset();
    GameTree::purgeObsolete(tree.get());
    EXPECT_EQ(occupancy(1, 0), 1);

    // Truncation toward zero: x = -10 lies in column 0.
    SmartPtr<Object> edge = object("edge", "x = -10, y = 480, obstructs = {{0, 0}}");
    EXPECT_EQ(occupancy(0, 9), 1);

    // Rebuilt under its claims, the grid keeps its new counts: the old claims give nothing back.
    Level::getCurrentGrid()->create(10, 10, 50, 50);
    made->setX(25.0f);
    EXPECT_EQ(occupancy(0, 0), 1);
    EXPECT_EQ(occupancy(1, 1), 1);
    EXPECT_EQ(occupancy(1, 0), 0);
    EXPECT_EQ(occupancy(0, 9), 0);
    edge.reset();
}

TEST_F(ObjectTest, PositionLockClaimsOneCell)
{
    grid();
    SmartPtr<Object> made = object("walker");
    // A position lock blocks the one cell under the given point: (120, 60) is cell (2, 1).
    run("walker.positionLock = {x = 120, y = 60}");
    EXPECT_EQ(Level::getCurrentGrid()->nodeAt(2, 1).lockCount, 1);
    // A new point moves the lock, freeing (2, 1) and taking (0, 0).
    run("walker.positionLock = {x = 20, y = 20}");
    EXPECT_EQ(Level::getCurrentGrid()->nodeAt(2, 1).lockCount, 0);
    EXPECT_EQ(Level::getCurrentGrid()->nodeAt(0, 0).lockCount, 1);
    // A value that is no point drops the lock entirely.
    run("walker.positionLock = 'nobody'");
    EXPECT_EQ(Level::getCurrentGrid()->nodeAt(0, 0).lockCount, 0);
}

// The hints' side of work starting is held by the hint tests.
TEST_F(ObjectTest, WorkCountsQueuedWork)
{
    // The fridge names the crate as the object to notify. Only the fridge, the work target, is
    // counted below.
    SmartPtr<Object> fridge = object("fridge", "notifyObjectId = 'crate'");
    SmartPtr<Object> crate = object("crate");
    // With no script onWorkStart, the built-in one answers true even for a nil task.
    EXPECT_TRUE(check("return fridge:onWorkStart(nil) == true"));

    // A worker busy with another task still counts for its queued work.
    SmartPtr<test::TestActor> cook = actor("cook");
    // The probe keeps the cook busy. After one frame it is the cook's running task, so the
    // WorkTask added next only waits in the queue.
    cook->addTask(test::probe("chopping", -1));
    frame(16);
    cook->addTask(std::make_shared<WorkTask>(cook.get(), fridge.get()));
    // Waiting work still counts: the fridge reports one work task while the crate reports none.
    // hasWorkTask reads false while the work waits.
    EXPECT_EQ(fridge->workTaskCount(), 1);
    EXPECT_TRUE(check("return fridge.workTaskCount == 1 and crate.workTaskCount == 0"));
    EXPECT_TRUE(check("return fridge.hasWorkTask == false"));

    // Work queued with the object itself as actor.
    fridge->setAcceptingTasks(false);
    fridge->addTask(std::make_shared<WorkTask>(fridge.get(), crate.get()));
    EXPECT_EQ(fridge->pendingWorkTaskWithCount(), 1);
}

TEST_F(ObjectTest, WorkUpdateAsksTheScriptFirst)
{
    SmartPtr<Object> oven = object("oven");
    // The task has no actor; callWorkUpdate only passes it to the script hook.
    auto work = std::make_shared<WorkTask>(nullptr, oven.get());
    // Without an onWorkUpdate hook the answer is false. Once a hook exists, its return decides: 10
    // ms is over 5 and gives true, while 1 ms gives false.
    EXPECT_FALSE(oven->callWorkUpdate(work.get(), 10));
    run("function oven:onWorkUpdate(task, ms) return ms > 5 end");
    EXPECT_TRUE(oven->callWorkUpdate(work.get(), 10));
    EXPECT_FALSE(oven->callWorkUpdate(work.get(), 1));
}

TEST_F(ObjectTest, ScriptNamesAndTheirAccess)
{
    SmartPtr<Object> made = object("thing", "x = 10, y = 20");
    EXPECT_TRUE(check("return getClass('Object') ~= nil"));
    const char* const readable[] = {"workPos", "workTarget", "selected", "clickable", "doHighlight",
                                    "blinkLikeProduct", "highlighted", "isDown", "stock", "maxStock", "displayStock",
                                    "usesStock", "workTaskCount", "pendingWorkTaskWithCount",
                                    "alwaysLockObstructPoints", "highlightTargetAlpha", "order", "hasWorkTask",
                                    "orderMaxHorizontalSlotCount", "playIdleAnimations"};
    // createOrder is run first so that order, among the readable names, is not nil.
    run("thing:createOrder()");
    for (const char* name : readable) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(check((std::string("return thing['") + name + "'] ~= nil").c_str()));
    }
    const char* const writeOnly[] = {"positionLock", "stockPos", "cursorType", "obstructs", "isInside",
                                     "stockAndDisplay", "highlightSound", "orderMaxSlotCount", "acceptingTasks"};
    for (const char* name : writeOnly) {
        SCOPED_TRACE(name);
        const std::string key = std::string("['") + name + "']";
        // A write-only name has a setter in the class's __setters and no entry of its own in
        // __getters. rawget keeps any fallback lookup out of the second test.
        EXPECT_TRUE(check(("local c = getClass('Object') return c.__setters" + key + " ~= nil and rawget(c.__getters, '" +
                           name + "') == nil")
                              .c_str()));
    }
    const char* const methods[] = {"acceptsTask", "cancelTasks", "onCreate", "onLink", "onMouseDown", "onMouseUp",
                                   "onMouseEnter", "onMouseLeave", "onClick", "cpp_onClick", "onMessageClick",
                                   "acceptsDrop", "onObjectDrop", "onDragStart", "onDragUpdate", "onDragEnd",
                                   "cpp_onWorkStart", "onWorkStart", "default_onWorkUpdate", "cpp_onWorkFinish",
                                   "onWorkFinish", "cpp_onWorkCancel", "onWorkCancel", "cpp_onWorkClick",
                                   "onWorkClick", "cpp_getWorkCharacter", "handleTrigger", "updateAppearance",
                                   "calcMessagePosition", "incStock", "decStock", "incDisplayStock",
                                   "decDisplayStock", "resetStock", "onStockChange", "createOrder", "removeOrder",
                                   "updateOrderOverhead", "addObjectToController",
                                   "removeObjectFromController"};
    for (const char* name : methods) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(check((std::string("return type(thing['") + name + "']) == 'function'").c_str()));
    }
    // Neither hook is defined by default; the object works without them, as the stock and work
    // tests show.
    EXPECT_TRUE(check("return thing.onWorkUpdate == nil and thing.onDisplayStockChange == nil"));
    // workTarget reads back the world position (10, 20) given at setup.
    EXPECT_TRUE(check("local t = thing.workTarget return t.x == 10 and t.y == 20"));

    // Each write goes through a setter to the native state checked next.
    run("thing.workPos = {3, 4} thing.acceptingTasks = false thing.doHighlight = false thing.highlightTargetAlpha = 0.25");
    EXPECT_EQ(made->getWorkPos().x, 3.0f);
    EXPECT_FALSE(made->isAcceptingTasks());
    EXPECT_FALSE(made->getDoHighlight());
    EXPECT_FLOAT_EQ(made->getHighlightTargetAlpha(), 0.25f);
}

TEST_F(ObjectTest, NativeClickStaysReachableAfterTheScriptReplacesIt)
{
    // A subclass whose native onClick counts its calls. It is built directly, not through the
    // factory, and wired to the game layer and a global by hand.
    class Station : public Object {
    public:
        bool onClick() override
        {
            ++clicks;
            return true;
        }
        int clicks = 0;
    };
    SmartPtr<Station> station(new Station());
    level->getGameLayer()->addChild(station.get());
    state->getGlobals()["station"] = station->getLuaTable();
    // Before any script override, station:onClick() reaches the native method.
    EXPECT_TRUE(check("return station:onClick()"));
    // The script's own onClick hides the native one from onClick calls. cpp_onClick still reaches
    // it, so the native count ends at 2: once through onClick before the override and once through
    // cpp_onClick.
    run("function station:onClick() return false end");
    EXPECT_FALSE(check("return station:onClick()"));
    EXPECT_TRUE(check("return station:cpp_onClick()"));
    EXPECT_EQ(station->clicks, 2);
}

TEST_F(ObjectTest, IsInsideSetterSwitchesTheScriptTestBackOn)
{
    SmartPtr<Object> made = object("spot");
    made->setImage(framesImage(1));
    // Hit-tested without a script test, the sprite stops asking the script.
    EXPECT_FALSE(made->isInside(-100.0f, -100.0f));
    EXPECT_FALSE(made->isLuaIsInsideEnabled());
    // Assigning a function through the isInside setter turns the script test back on, and its true
    // answer wins over the geometry. Assigning false turns it off again.
    run("spot.isInside = function() return true end");
    EXPECT_TRUE(made->isInside(-100.0f, -100.0f));
    run("spot.isInside = false");
    EXPECT_FALSE(made->isInside(-100.0f, -100.0f));
    EXPECT_FALSE(made->isLuaIsInsideEnabled());
}

TEST_F(ObjectTest, LevelFindsAndCollectsObjects)
{
    SmartPtr<Object> outer = object("outer");
    SmartPtr<Object> nested(new Object());
    nested->setName("nested");
    outer->addChild(nested.get());
    SmartPtr<SpriteExt> plain(new SpriteExt());
    plain->setName("nested");
    // A plain SpriteExt with the same name stands first in the game layer. findObject must pass
    // over it and return the Object nested inside outer.
    GameTree::addChildFirst(level->getGameLayer(), plain.get());
    SmartPtr<Object> second = object("second");
    EXPECT_EQ(level->findObject("nested"), nested.get());
    // The list is primed with an entry to show that collecting does not append. The result holds
    // only the three Objects, in tree order, outer then its child nested then second, and the
    // count returned is 3. The plain SpriteExt is left out.
    NXVector<Object*> list;
    list.push_back(second.get());
    EXPECT_EQ(level->collectGameLayerObjects(list), 3);
    EXPECT_EQ(list[0], outer.get());
    EXPECT_EQ(list[1], nested.get());
    EXPECT_EQ(list[2], second.get());
    // Marking outer obsolete, even before any purge, hides its child from findObject.
    outer->setObsolete(true);
    EXPECT_EQ(level->findObject("nested"), nullptr);
}

} // namespace

namespace {

// Objects with the order classes and a short sound, played as the order sound.
class ObjectSoundTest : public test::WithSilentSound<ObjectTest> {
protected:
    void SetUp() override
    {
        // The silent-sound base is set up first, so the sound system exists before the resource
        // list names a sound.
        WithSilentSound<ObjectTest>::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        // Order and Step are registered as shared factories and OrderBalloon as a plain one, so
        // createOrder and updateOrderOverhead can build their parts.
        factory->registerSharedFactory("Order", std::make_shared<Order::OrderFactory>());
        factory->registerSharedFactory("Step", std::make_shared<Step::StepFactory>());
        factory->registerFactory("OrderBalloon", std::make_shared<OrderBalloon::OrderBalloonFactory>());
        const std::vector<uint8_t> wav = fixtures::wavFile(fixtures::sinePcm(512, 1, 44100, 440.0), 1, 44100);
        // The sound file and a resource list naming it are written to the test folder. Reading the
        // list makes the sound available as "SOUND_CUSTOMER_ORDERS:sound".
        folder.write("orders.wav", std::string(wav.begin(), wav.end()));
        folder.write("orders.lua", R"(resourceList = {
            ["orders.wav"] = { class = "Sound", id = "SOUND_CUSTOMER_ORDERS", sections = "sound" } })");
        resources->addResourceFile("orders.lua");
        resources->readResourceList();
    }

    // Pulls the mix until the short order sound has gone.
    static void drain()
    {
        // Every pull mixes one more stretch of output. The tests rely on four being enough for the
        // order sound, since they expect silence afterwards.
        for (int i = 0; i < 4; ++i)
            audible();
    }
};

} // namespace

TEST_F(ObjectSoundTest, HighlightSoundOnEnteringStateOneOnly)
{
    SmartPtr<Object> made = object("bell");
    // The highlight sound is the order sound, so audible() shows whether it played.
    made->setHighlightSound("SOUND_CUSTOMER_ORDERS:sound");
    made->setHighlightState(1);
    EXPECT_TRUE(audible());
    drain();
    // Entering state 1 while already in it plays nothing.
    made->setHighlightState(1);
    EXPECT_FALSE(audible());
    // Going through the highlighted property, down to 0 and back to 1, ends in state 1 without a
    // sound. Only setHighlightState entering state 1 plays it.
    run("bell.highlighted = false bell.highlighted = true");
    EXPECT_EQ(made->getHighlightState(), 1);
    EXPECT_FALSE(audible());
    made->setHighlightState(2);
    EXPECT_FALSE(audible());
}

TEST_F(ObjectSoundTest, OrderBalloonShowsWhileTheCurrentStepWantsProducts)
{
    // The resource list from SetUp must have registered the sound, or the audible() checks below
    // would prove nothing.
    ASSERT_NE(resources->getSound("SOUND_CUSTOMER_ORDERS:sound"), nullptr);
    SmartPtr<Object> made = object("counter");
    EXPECT_TRUE(check("return counter.order == nil"));
    // With no order there is nothing to show: no balloon and no sound, even when asked to play it.
    run("counter:updateOrderOverhead(true)");
    EXPECT_EQ(made->getOverhead(), nullptr);
    EXPECT_FALSE(audible());

    // Slot limits are set before createOrder so the balloon built from the order picks them up.
    run("counter.orderMaxSlotCount = 4 counter.orderMaxHorizontalSlotCount = 3");
    // An order of two products gives a current step that wants products, so
    // updateOrderOverhead(true) builds a balloon as a child of the counter. It has one slot sprite
    // per product, three slots per row and room for four, and it plays the order sound.
    run("order = counter:createOrder{'soup', 'tea'}");
    EXPECT_TRUE(check("return counter.order == order and order ~= nil"));
    run("counter:updateOrderOverhead(true)");
    const SmartPtr<OrderBalloon> balloon = SmartPtr<OrderBalloon>::dynamicCast(made->getOverhead());
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->getParent(), made.get());
    EXPECT_EQ(balloon->getSlotSprites().size(), 2u);
    EXPECT_EQ(balloon->getSlotsPerRow(), 3);
    EXPECT_EQ(balloon->getMaxSlotCount(), 4);
    EXPECT_EQ(balloon->getFrameWidth(), 86 + 120);
    EXPECT_TRUE(audible());
    drain();
    EXPECT_FALSE(audible());
    // With false, the existing balloon stays and no sound plays.
    made->updateOrderOverhead(false);
    EXPECT_NE(made->getOverhead(), nullptr);
    EXPECT_FALSE(audible());

    // A current step that wants nothing takes the balloon away, without the order sound.
    made->getOrder()->addStep();
    made->getOrder()->setCurrentStepIndex(1);
    made->updateOrderOverhead(true);
    EXPECT_EQ(made->getOverhead(), nullptr);
    EXPECT_FALSE(audible());

    // Without a description the order has one empty step; after removeOrder there is none.
    run("counter:createOrder()");
    ASSERT_NE(made->getOrder(), nullptr);
    EXPECT_EQ(made->getOrder()->getSteps().size(), 1u);
    EXPECT_TRUE(check("return counter.order ~= order"));
    run("counter:removeOrder()");
    EXPECT_TRUE(check("return counter.order == nil"));
}

TEST_F(ObjectTest, MessageAnchorAndTheBalloonsThatGoWithTheObject)
{
    SmartPtr<Object> made = object("board", "x = 100, y = 200");
    made->setImage(framesImage(1));
    // With a bottom anchor and the 20 by 20 image, the message offset is (0, -14) from the
    // object's screen position, which is the returned origin.
    made->setAnchorType(AnchorPoint::BOTTOM);
    const auto [offset, origin] = made->getMessageAnchor();
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    EXPECT_FLOAT_EQ(offset.y, -14.0f);
    EXPECT_FLOAT_EQ(origin.x, made->getScreenX());
    EXPECT_FLOAT_EQ(origin.y, made->getScreenY());
    // Entries that are no message balloons are left alone; nodes among them go with the object.
    SmartPtr<Sprite> note(new Sprite());
    level->getGameLayer()->addChild(note.get());
    state->getGlobals()["note"] = note->getLuaTable();
    // messageDialogs mixes a number, a string, an empty table and a sprite's table.
    // calcMessagePosition must step over the first three and leave the note untouched.
    run("board.messageDialogs = {1, 'x', {}, note} board:calcMessagePosition()");
    EXPECT_FALSE(note->isObsolete());
    // Purging the board takes the note with it. The note itself is only marked obsolete, and the
    // test's pointer keeps it alive to be checked.
    made->setObsolete(true);
    GameTree::purgeObsolete(tree.get());
    made.reset();
    EXPECT_TRUE(note->isObsolete());
}

namespace {

// Objects of base look "b" in section "a", whose playable names are walk, run, ten and right.
class ObjectIdleTest : public test::SpriteAnimationTest {
protected:
    void SetUp() override
    {
        // SpriteAnimationTest supplies the animation data for the looks used here. The Object
        // factory is registered again because this fixture does not derive from ObjectTest.
        SpriteAnimationTest::SetUp();
        app->getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        // The hooked level lets tests switch isGamePlayLevel and serves the difficulty values the
        // idle timer reads.
        level = makeHookedLevel();
        // Tuning values pass the level's converter as they stand.
        state->getGlobals()["lv"] = level->getLuaTable();
        run("function lv:getDifficultyValue(value) return value end");
        // A generator seeded with 7 makes every draw of idle names and timeouts repeat from run to
        // run; TearDown removes it again.
        setRandom(std::make_shared<Random>(7));
    }
    void TearDown() override
    {
        setRandom(nullptr);
        SpriteAnimationTest::TearDown();
    }

    SmartPtr<Object> idler(const char* entries)
    {
        // makeSprite builds the Object on base look "b", and the global idler lets scripts reach
        // it.
        SmartPtr<Object> made = makeSprite<Object>("b", "idler");
        state->getGlobals()["idler"] = made->getLuaTable();
        // idleAnimations is assigned as Lua text, so entries can be any Lua values, including ones
        // that are not valid.
        run((std::string("idler.idleAnimations = ") + entries).c_str());
        made->setPlayIdleAnimations(true);
        return made;
    }

    // The names chosen by count expiries, each right after the last idle animation was cut short.
    std::vector<std::string> draws(Object* made, int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // Setting cycles to 0 ends the current idle animation, so each updateIdleAnimation
            // picks a new one. The name picked is read back right after.
            made->currentAnimationEntry().cycles = 0;
            made->updateIdleAnimation(16);
            names.push_back(made->getCurrentAnimationEntry().animationName.str());
        }
        return names;
    }

    // Counts neighbouring equal names. For example, walk, walk, run, run gives 2.
    static int repeats(const std::vector<std::string>& names)
    {
        int count = 0;
        for (size_t i = 1; i < names.size(); ++i)
            count += names[i] == names[i - 1] ? 1 : 0;
        return count;
    }

    test::HookedLevel* level = nullptr;
};

} // namespace

TEST_F(ObjectIdleTest, ThreeEntriesNeverRepeatBackToBackTwoMay)
{
    // Of the six entries, only walk, run and ten are kept. 'nope' is not a playable name for look
    // "b", 'x' is no table, and {a = 5} has no name. With three valid entries, the next pick
    // always differs from the last one.
    SmartPtr<Object> three = idler("{{a = 'walk'}, {a = 'run'}, {a = 'ten'}, {a = 'nope'}, 'x', {a = 5}}");
    const std::vector<std::string> threeDraws = draws(three.get(), 60);
    EXPECT_EQ(repeats(threeDraws), 0);
    EXPECT_TRUE(check("return #idler.validIdleAnimations == 3"));
    three->setObsolete(true);

    // With only two valid entries, the seeded draws do repeat at least once, and both names
    // appear.
    SmartPtr<Object> two = idler("{{a = 'walk'}, {a = 'run'}}");
    const std::vector<std::string> twoDraws = draws(two.get(), 60);
    EXPECT_GT(repeats(twoDraws), 0);
    EXPECT_NE(std::count(twoDraws.begin(), twoDraws.end(), "walk"), 0);
    EXPECT_NE(std::count(twoDraws.begin(), twoDraws.end(), "run"), 0);
}

TEST_F(ObjectIdleTest, ABaseChangeRebuildsTheListAtTheNextExpiry)
{
    SmartPtr<Object> made = idler("{{a = 'walk'}, {a = 'run'}}");
    // Equal timeouts make the idle timer exactly 100 ms.
    run("idler.values = {idleAnimTimeoutMin = 100, idleAnimTimeoutMax = 100}");
    made->restartIdleTimer();
    // The first expiry builds the valid list for base "b" and records "b" as the base it was built
    // for.
    made->updateIdleAnimation(100);
    EXPECT_TRUE(check("return #idler.validIdleAnimations == 2 and idler.previousIdleBaseAnimation == 'b'"));
    made->currentAnimationEntry().cycles = 0;
    // d has a walk but no run.
    made->setBaseAnimation("d");
    made->currentAnimationEntry().cycles = 0;
    // The base changed, but 50 ms is short of the 100 ms timeout. The list keeps its two entries
    // until the next expiry.
    made->updateIdleAnimation(50);
    EXPECT_TRUE(check("return #idler.validIdleAnimations == 2"));
    // At the expiry the list is rebuilt for "d": only walk exists there, so it is the one played,
    // as d_walk.
    made->updateIdleAnimation(50);
    EXPECT_TRUE(check("return #idler.validIdleAnimations == 1 and idler.previousIdleBaseAnimation == 'd'"));
    EXPECT_EQ(made->getCurrentAnimationEntry().animationName, "walk");
    EXPECT_EQ(made->getAnimationFull(), "d_walk");
}

TEST_F(ObjectIdleTest, CyclesPlayWhileTheTimerStandsStill)
{
    // c sets the cycle count to play, and f is read as part of the frame timing.
    SmartPtr<Object> made = idler("{{a = 'walk', c = 3, f = 10}}");
    run("idler.values = {idleAnimTimeoutMin = 100, idleAnimTimeoutMax = 100}");
    made->restartIdleTimer();
    // The timer expires after 100 ms and walk starts with three cycles to play. The timer stands
    // at 0 while it plays.
    made->tick(100);
    ASSERT_EQ(made->getCurrentAnimationEntry().animationName, "walk");
    EXPECT_EQ(made->getCurrentAnimationEntry().cycles, 3);
    EXPECT_EQ(made->getIdleTimer().getTime(), 0);
    // Five frames of ten per cycle: three cycles take 150 ms, in which the timer stays at 0.
    for (int i = 0; i < 14; ++i) {
        // Fourteen ticks of 10 ms cover 140 of the 150 ms. Two cycles finish and one is left, and
        // the timer never moves.
        made->tick(10);
        EXPECT_EQ(made->getIdleTimer().getTime(), 0) << i;
    }
    EXPECT_EQ(made->getCurrentAnimationEntry().cycles, 1);
    // The frame that ends the last cycle finds the sprite at rest again, and counts.
    made->tick(10);
    EXPECT_EQ(made->getCurrentAnimationEntry().cycles, 0);
    EXPECT_EQ(made->getIdleTimer().getTime(), 10);
    made->tick(30);
    EXPECT_EQ(made->getIdleTimer().getTime(), 40);

    // With idle animations off, the timer no longer advances.
    made->setPlayIdleAnimations(false);
    made->tick(500);
    EXPECT_EQ(made->getIdleTimer().getTime(), 40);
}

TEST_F(ObjectIdleTest, EqualTimeoutsDrawNoNumberAndOtherLevelsPlayNothing)
{
    SmartPtr<Object> made = idler("{{a = 'walk'}}");
    run("idler.values = {idleAnimTimeoutMin = 300, idleAnimTimeoutMax = 300}");
    // The generator's state is taken before restarting. Equal bounds of 300 must leave it
    // unchanged, showing no number was drawn.
    const uint64_t before = Application::getRandom()->state();
    made->restartIdleTimer();
    EXPECT_EQ(Application::getRandom()->state(), before);
    EXPECT_EQ(made->getIdleTimer().getDuration(), 300);
    // Unequal bounds draw a duration from 100 up to but not including 200, which moves the
    // generator's state.
    run("idler.values = {idleAnimTimeoutMin = 100, idleAnimTimeoutMax = 200}");
    made->restartIdleTimer();
    EXPECT_NE(Application::getRandom()->state(), before);
    EXPECT_GE(made->getIdleTimer().getDuration(), 100);
    EXPECT_LT(made->getIdleTimer().getDuration(), 200);

    // A level that is no gameplay level rearms the timer but plays nothing.
    level->isGamePlayLevel = false;
    made->updateIdleAnimation(200);
    EXPECT_EQ(made->getIdleTimer().getTime(), 0);
    EXPECT_EQ(made->getCurrentAnimationEntry().cycles, 0);
    EXPECT_TRUE(check("return idler.validIdleAnimations == nil"));
}

TEST_F(ObjectIdleTest, AScriptedAnimationHoldingTheObjectHoldsTheTimer)
{
    SmartPtr<Object> made = idler("{{a = 'walk'}}");
    run("idler.values = {idleAnimTimeoutMin = 300, idleAnimTimeoutMax = 300}");
    made->restartIdleTimer();
    // The task system is created on the level. The animation named "story" is given the object as
    // an actor.
    TaskSystem* system = level->createTaskSystem().get();
    auto animation = std::make_shared<TasksAnimation>("story");
    animation->addActor(made.get());
    system->addAnimation(animation);
    // While the animation holds the object, a 100 ms update leaves the timer at 0.
    made->updateIdleAnimation(100);
    EXPECT_EQ(made->getIdleTimer().getTime(), 0);
    // Once the object is removed from all animations, the same update counts the full 100 ms.
    system->removeActorFromAnimations(made.get());
    made->updateIdleAnimation(100);
    EXPECT_EQ(made->getIdleTimer().getTime(), 100);
}
