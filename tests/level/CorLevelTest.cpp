// The restaurant's level as its description reader builds it: the parts in their order and roles,
// the grid sized from its rows, areas shown in the grid layer, the GUI from the scene's table, and
// object groups from "controllers".
#include "CorLevelFixture.h"

#include "engine/widgets/Label.h"
#include "game/level/View.h"
#include "game/objects/Character.h"
#include "game/objects/Object.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;

namespace {

using test::CorLevelTest;

// One description is loaded once, and every part the setup builds is checked against it: layers,
// grid, view, bounds, GUI bar, hero and object groups.
TEST_F(CorLevelTest, SetupBuildsThePartsInTheirRoles)
{
    // The first day's choices are made at once, so the level is initialised at load.
    run("SKIP_CHOICES = true");
    LuaVar sceneTable = scene->getLuaTable();
    sceneTable["guiBar"] = run("return {class = 'SpriteExt', name = 'bar'}");
    // Three rows of four characters give the 4 by 3 grid checked below; "chef" is a plain Object,
    // so naming it in "heroId" yields no hero; the one controller group lists "nobody", which
    // names no object here, then "b" and "a".
    SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        grid = {class = 'Grid', cellWidth = 10, cellHeight = 10, cells = {'....', '..#.', '....'}},
        objects = {{class = 'Object', name = 'a'}, {class = 'Object', name = 'b'}, {class = 'Object', name = 'c'},
            {class = 'Character', name = 'cook'}, {class = 'Object', name = 'chef'}},
        heroId = 'chef',
        areas = {{class = 'Area', name = 'door'}},
        controllers = {{'nobody', 'b', 'a'}}})");
    ASSERT_NE(level, nullptr);

    // Names in tag order: the layer at index i must carry names[i] and tag i.
    const char* const names[] = {"Game layer",   "Grid layer",   "GUI Menu layer", "GUI layer", "System layer",
                                 "Shop layer",   "Choice layer", "Balloon layer",  "Top layer", "Fade layer"};
    ASSERT_EQ(level->getLayers().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(level->getLayers()[i]->getName(), names[i]);
        EXPECT_EQ(level->getLayers()[i]->getTag(), i);
    }
    // Each role getter must hand back the very layer at the same index; the streamed name labels
    // which role failed.
    const std::vector<Layer*> roles = {level->getGameLayer(),   level->getGridLayer(),   level->getGuiMenuLayer(),
                                       level->getGuiLayer(),    level->getSystemLayer(), level->getShopLayer(),
                                       level->getChoiceLayer(), level->getBalloonLayer(), level->getTopLayer(),
                                       level->getFadeLayer()};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(roles[i], level->getLayers()[i].get()) << names[i];

    // Width comes from the row length (4 characters) and height from the row count (3).
    ASSERT_NE(level->getGrid(), nullptr);
    EXPECT_EQ(level->getGrid()->getGridWidth(), 4);
    EXPECT_EQ(level->getGrid()->getGridHeight(), 3);
    EXPECT_NE(level->getTaskSystem(), nullptr);
    EXPECT_NE(level->getHighlightBlink(), nullptr);
    ASSERT_EQ(level->getAreas().size(), 1u);
    // Areas from the description are hung under the grid layer, not the game layer.
    EXPECT_EQ(level->getAreas()[0]->getParent(), level->getGridLayer());
    // The view holds exactly three layers, in this order: game, grid, balloon.
    EXPECT_EQ(level->getView()->getLayerCount(), 3);
    EXPECT_EQ(level->getView()->getLayer(0), level->getGameLayer());
    EXPECT_EQ(level->getView()->getLayer(1), level->getGridLayer());
    EXPECT_EQ(level->getView()->getLayer(2), level->getBalloonLayer());
    // The viewport is fixed at 2048 by 1536 from the origin.
    const Rectangle_t<float> viewport = level->getView()->getViewport();
    EXPECT_EQ(std::vector<float>({viewport.x, viewport.y, viewport.width, viewport.height}),
              std::vector<float>({0.0f, 0.0f, 2048.0f, 1536.0f}));
    // Level bounds take the grid's width and height but always start at 0, 0.
    const Rectangle_t<float> gridBounds = level->getGrid()->getBounds();
    const Rectangle_t<float> bounds = level->getLevelBounds();
    EXPECT_EQ(std::vector<float>({bounds.x, bounds.y, bounds.width, bounds.height}),
              std::vector<float>({0.0f, 0.0f, gridBounds.width, gridBounds.height}));
    ASSERT_NE(level->getGuiBar(), nullptr);
    EXPECT_EQ(level->getGuiBar()->getParent(), level->getGuiLayer());
    // No "hideGUI" in this description, so the GUI layer is shown.
    EXPECT_TRUE(level->getGuiLayer()->isVisible());

    // The object named by "heroId" is no character: no hero.
    EXPECT_EQ(level->getHero(), nullptr);

    // "b" lent its group to "a"; "c" stays on its own.
    Object* a = level->findObject("a");
    // The group's first found name, "b", leads, and "a" joins the same controller.
    Object* b = level->findObject("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getObjectController(), b->getObjectController());
    EXPECT_EQ(b->getObjectController()->getFirstObject(), b);
    // An object named in no group still gets a controller of its own, holding one object.
    EXPECT_EQ(level->findObject("c")->getObjectController()->getObjects().size(), 1u);
}

TEST_F(CorLevelTest, GridRowsWidenTheGridAndAHiddenGuiStaysHidden)
{
    // A grid fragment spliced into the description, with the width and height the grid must end up
    // with.
    struct Case {
        const char* grid;
        int width, height;
    };
    // The counted row length wins over a smaller "gridWidth" (4 over 3), and a larger "gridHeight"
    // wins over the row count (5 over 2). Entries that are not strings are not rows: {'..', 7,
    // '.'} counts two rows.
    const Case cases[] = {
        {"cells = {'..', '....'}, gridWidth = 3", 4, 2},
        // Widths count characters, not bytes.
        {"cells = {'ab', 'a\\226\\130\\172cd'}, gridWidth = 3", 4, 2},
        {"cells = {'..', '....'}, gridWidth = 3, gridHeight = 5", 4, 5},
        {"cells = {'..', 7, '.'}", 2, 2},
        // No rows to count: the given sizes stand.
        {"cells = {1, 2}, gridWidth = 3, gridHeight = 2", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        // Every case sets "hideGUI", so the GUI checks below hold for each grid.
        const std::string description = std::string("return {class = 'CorLevel', hideGUI = true, grid = {class = "
                                                    "'Grid', cellWidth = 10, cellHeight = 10, ") +
                                        c.grid + "}}";
        SmartPtr<CorLevel> level = makeCorLevel(description.c_str());
        ASSERT_NE(level->getGrid(), nullptr);
        EXPECT_EQ(level->getGrid()->getGridWidth(), c.width);
        EXPECT_EQ(level->getGrid()->getGridHeight(), c.height);
        // "hideGUI" hides both the GUI layer and the GUI menu layer.
        EXPECT_FALSE(level->getGuiLayer()->isVisible());
        EXPECT_FALSE(level->getGuiMenuLayer()->isVisible());
        // Without "heroId" there is no hero.
        EXPECT_EQ(level->getHero(), nullptr);
    }
}

TEST_F(CorLevelTest, TheScriptPreparesTheLevelBeforeItIsInitialisedAndLastMakesTheOpeningScene)
{
    // "asked" collects each hook call in order. SKIP_CHOICES makes the level initialise during
    // load, so all the calls happen inside makeCorLevel.
    run("asked = {} SKIP_CHOICES = true");
    // preInitializeLevel swaps in its own taskSystem:createAnimation, so each later animation
    // request is logged with its name, root, params and the duration at that moment. Only
    // 'initScene' returns an animation.
    SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'Object', name = 'a'}},
        defaultOnPreInitialized = function(self)
            table.insert(asked, 'default ' .. tostring(self == level) .. ' ' .. self.levelDuration)
        end,
        preInitializeLevel = function(self)
            table.insert(asked, 'prepare ' .. tostring(self:getObject('a') ~= nil) .. ' ' .. self.levelDuration)
            function taskSystem:createAnimation(name, root, params)
                table.insert(asked, name .. ' ' .. tostring(root) .. ' ' .. tostring(params) .. ' ' ..
                    level.levelDuration)
                if name == 'initScene' then return self:newAnimation({name = name}, {}) end
            end
        end})");
    // The default hook runs first and sees self as the global "level". Both hooks see object "a"
    // and a duration of 0. The duration becomes 1 between the 'preChoices' and 'preShift'
    // requests, and both root and params are nil in every request.
    ASSERT_NE(level, nullptr);
    // The first day's choices are skipped: the level is initialised at load, which works the
    // duration out, and its game starts.
    EXPECT_EQ(run("return table.concat(asked, ', ')").toString(),
              "default true 0, prepare true 0, preChoices nil nil 0, preShift nil nil 1, initScene nil nil 1");
    // 'initScene' was the only request that returned an animation, so it is the one kept.
    ASSERT_EQ(level->getTaskSystem()->getAnimations().size(), 1u);
    EXPECT_EQ(level->getTaskSystem()->getAnimations()[0]->getName(), "initScene");

    // Hooks that are no functions are passed over, and no opening scene is nothing to keep.
    run("asked = {}");
    // A string in place of the hook function does not stop the load.
    level = makeCorLevel("return {class = 'CorLevel', preInitializeLevel = 'prepare'}");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->getTaskSystem()->getAnimations().empty());
}

TEST_F(CorLevelTest, KitchenAreaOnlyWithBothCorners)
{
    struct Case {
        const char* corners;
        std::vector<float> area;
    };
    // The first case mixes a positional corner with an x/y corner: from 10, 20 to 110, 70 gives
    // width 100 and height 50. Either corner alone leaves the area all zero.
    const Case cases[] = {
        {"kitchenAreaTopLeft = {10, 20}, kitchenAreaBottomRight = {x = 110, y = 70}", {10, 20, 100, 50}},
        {"kitchenAreaTopLeft = {10, 20}", {0, 0, 0, 0}},
        {"kitchenAreaBottomRight = {110, 70}", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        // Each case builds a fresh level from the corner fragment; SCOPED_TRACE names the fragment
        // on failure.
        const SmartPtr<CorLevel> level = makeCorLevel(std::string("return {class = 'CorLevel', ") + c.corners + "}");
        const Rectangle_t<float>& area = level->kitchenArea;
        EXPECT_EQ(std::vector<float>({area.x, area.y, area.width, area.height}), c.area);
    }
}

TEST_F(CorLevelTest, AreasAddedAgainComeBackToTheGridLayer)
{
    // Area "a" sits in the grid layer from the load; the marker is then appended after it.
    const SmartPtr<CorLevel> level = makeCorLevel("return {class = 'CorLevel', areas = {{class = 'Area', name = 'a'}}}");
    Layer* grid = level->getGridLayer();
    SmartPtr<GameNode> marker(new GameNode());
    marker->setName("marker");
    grid->addChildRef(marker);
    // After addAreas the order is marker, a, b. So re-adding moves the existing area "a" behind
    // the marker, alongside the new "b", rather than leaving it in front.
    level->addAreas(run("return {{class = 'Area', name = 'b'}}"));
    std::vector<std::string> order;
    // Children are read front to back through getFirstChild and getSibling.
    for (GameNode* child = grid->getFirstChild(); child; child = child->getSibling())
        order.push_back(child->getName().str());
    EXPECT_EQ(order, std::vector<std::string>({"marker", "a", "b"}));
}

TEST_F(CorLevelTest, TheChildIsPublishedAndTheEntertainerWaitsAtTheDoor)
{
    // The global is cleared first, so the check below can only pass if the level set it.
    run("mirel = nil");
    SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'Object', name = 'mirel'}, {class = 'StationaryCharacter', name = 'ent', x = 5, y = 6}},
        areas = {{class = 'Area', name = 'door', entranceList = {{64, 1216}, {1, 2}}}},
        preInitializeLevel = function(self) self.entertainer = self:getCharacter('ent') end})");
    // Object "mirel" is exposed as a Lua global of that name.
    EXPECT_TRUE(check("return mirel == level:getObject('mirel')"));
    // The entertainer chosen in preInitializeLevel is also published as the global "entertainer".
    EXPECT_TRUE(check("return entertainer == level:getCharacter('ent') and level.entertainer == entertainer"));
    StationaryCharacter* helper = level->getEntertainer();
    ASSERT_NE(helper, nullptr);
    // The entertainer moves to the door's first entrance, 64, 1216; the second entrance, 1, 2, is
    // not used.
    EXPECT_EQ(helper->getX(), 64.0f);
    EXPECT_EQ(helper->getY(), 1216.0f);

    // No entrance to go to: it stays where it stands.
    level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'StationaryCharacter', name = 'ent', x = 5, y = 6}},
        areas = {{class = 'Area', name = 'door'}},
        preInitializeLevel = function(self) self.entertainer = self:getCharacter('ent') end})");
    // The door has no "entranceList", so the entertainer keeps its own 5, 6.
    ASSERT_NE(level->getEntertainer(), nullptr);
    EXPECT_EQ(level->getEntertainer()->getX(), 5.0f);
    EXPECT_EQ(level->getEntertainer()->getY(), 6.0f);
}

TEST_F(CorLevelTest, TheTrayFoundAtLoadIsTheDefaultTray)
{
    // The tray is nested under "shelf" and is still found. "maxTraySize" 3 sets its size and picks
    // the image "tray3:gamescene".
    SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel', getDifficultyValue = same, values = {maxTraySize = 3},
        objects = {{class = 'Object', name = 'shelf', children = {{class = 'Tray', name = 'TRAY'}}}}})");
    ASSERT_EQ(level->trays.size(), 1);
    Tray* tray = level->trays[0].get();
    EXPECT_EQ(tray->getName(), "TRAY");
    EXPECT_TRUE(tray->isDefaultTray);
    EXPECT_EQ(tray->maxSize, 3);
    // The image key follows the size: 3 gives "tray3:gamescene" here, and 0 gives
    // "tray0:gamescene" below.
    EXPECT_EQ(tray->getImage(), image("tray3:gamescene"));
    EXPECT_TRUE(tray->isVisible());

    // Without a size the tray has no slot: full while empty.
    level = makeCorLevel("return {class = 'CorLevel', objects = {{class = 'Tray', name = 'TRAY'}}}");
    ASSERT_EQ(level->trays.size(), 1);
    EXPECT_EQ(level->trays[0]->maxSize, 0);
    // With maxSize 0 there is no free slot, so the tray counts as full while it holds nothing.
    EXPECT_TRUE(level->trays[0]->isFull());
    EXPECT_EQ(level->trays[0]->getImage(), image("tray0:gamescene"));

    // "showTray" false hides it and keeps it.
    level = makeCorLevel("return {class = 'CorLevel', showTray = false, objects = {{class = 'Tray', name = 'TRAY'}}}");
    ASSERT_EQ(level->trays.size(), 1);
    // The hidden tray is still listed in "trays".
    EXPECT_FALSE(level->trays[0]->isVisible());

    // A level without gameplay keeps no tray.
    level = makeCorLevel(
        "return {class = 'CorLevel', isGamePlayLevel = false, objects = {{class = 'Tray', name = 'TRAY'}}}");
    EXPECT_TRUE(level->trays.empty());
    // With "isGamePlayLevel" false the tray is kept out of "trays". The node stays first under the
    // game layer but is marked obsolete, for the next purge to remove.
    auto* dropped = dynamic_cast<Tray*>(level->getGameLayer()->getFirstChild());
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(dropped->isObsolete());
}

TEST_F(CorLevelTest, AFirstLoadOpensTheShopExceptOnTheFirstDay)
{
    // Globals read during load: one choice group "corner" for shift 1, and one shop entry for the
    // "oven" group, with selection '1' and price 10.
    run("choiceDesc = {kitchen = {{upgradeGroup = 'corner', shiftId = 1}}}"
        "shopDesc = {kitchen = {{upgradeGroup = 'oven', selection = '1', price = 10}}}");
    // "corner" offers the choices 'a' and 'b'. "oven" holds an empty choice and choice '1', both
    // drawn with the image 'box'.
    const char* description = R"(return {class = 'CorLevel', getDifficultyValue = same, values = {closeDelay = 500},
        objects = {{name = 'corner', objects = {
            {class = 'Object', upgradeGroup = 'corner', upgradeChoice = 'a', choiceBoxPos = {1, 2}},
            {class = 'Object', upgradeGroup = 'corner', upgradeChoice = 'b'}}},
            {name = 'oven', objects = {
            {class = 'Object', image = 'box', upgradeGroup = 'oven', upgradeChoice = ''},
            {class = 'Object', image = 'box', upgradeGroup = 'oven', upgradeChoice = '1'}}}}})";
    // Counts the game-layer sprites that carry a display mode; these are the shop's previews.
    auto shopPreviews = [](CorLevel* level) {
        NXVector<SpriteExt*> previews;
        Level::collectSpritesWithDisplayMode(level->getGameLayer(), previews);
        return previews.size();
    };

    // The first day goes to the choices: the presents stand; the level waits for the player's pick.
    SmartPtr<CorLevel> level = makeCorLevel(description);
    // On the first day the level stops in the choice state with the one "corner" group open. No
    // preview is shown, and the duration stays 0 because the level is not initialised.
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_CHOICES);
    EXPECT_EQ(level->getOpenChoiceGroups().size(), 1);
    EXPECT_EQ(shopPreviews(level.get()), 0);
    EXPECT_EQ(level->levelDuration, 0);

    // Any other day waits in the shop.
    player->setEpisodeAndShift(1, 2);
    level = makeCorLevel(description);
    // In the shop state only the shop layer is shown; no choice group is open and exactly one
    // preview stands.
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_SHOP);
    EXPECT_TRUE(level->getShopLayer()->isVisible());
    EXPECT_FALSE(level->getGuiLayer()->isVisible());
    EXPECT_FALSE(level->getChoiceLayer()->isVisible());
    EXPECT_TRUE(level->getOpenChoiceGroups().empty());
    EXPECT_EQ(shopPreviews(level.get()), 1);
    EXPECT_EQ(level->levelDuration, 0);

    // A level without gameplay is initialised at once, and its game starts.
    level = makeCorLevel("return {class = 'CorLevel', isGamePlayLevel = false, values = {closeDelay = 500}}");
    // A level with no gameplay skips both choices and shop and goes straight to running, with the
    // GUI shown.
    EXPECT_EQ(level->shiftState, CorLevel::SHIFT_RUNNING);
    EXPECT_TRUE(level->getGuiLayer()->isVisible());
}

TEST_F(CorLevelTest, TheScriptReadsTheLevelsFieldsAndRecords)
{
    SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        areas = {{class = 'Area', name = 'door'}, {class = 'Area', name = 'hall'}},
        objects = {{class = 'Object', name = 'wall', children = {{class = 'Counter', name = 'inner'}}},
                   {class = 'Object', name = 'gone', children = {{class = 'Counter', name = 'hidden'}}},
                   {class = 'Counter', name = 'front'}}})");
    // Defaults as the script sees them: a 1000 delay, with autoStartShift, addLevelTime and
    // isGuiAtSide all true.
    EXPECT_TRUE(check("return level.endLevelDelay == 1000 and level.autoStartShift == true and "
                      "level.addLevelTime == true and level.isGuiAtSide == true"));
    level->getScore().change(3);
    EXPECT_EQ(run("return level.score").toInt(), 3);
    // Not every write from the script takes. isGuiAtSide and score keep their values, the 250.9
    // delay is cut to 250, and autoStartShift false does take.
    run("level.isGuiAtSide = false; level.score = 7; level.endLevelDelay = 250.9; level.autoStartShift = false");
    EXPECT_TRUE(level->isGuiAtSide);
    EXPECT_EQ(run("return level.score").toInt(), 3);
    EXPECT_EQ(level->endLevelDelay, 250);
    EXPECT_FALSE(level->autoStartShift);

    // Counters nested under an obsolete object are left out, while nested counters under live
    // objects count: "inner" then "front".
    level->findObject("gone")->setObsolete(true);
    EXPECT_EQ(run("local names = {} for _, c in ipairs(level.counters) do table.insert(names, c.name) end "
                  "return table.concat(names, ' ')").toString(), "inner front");
    // Each read of level.counters builds a new table, so two reads never compare equal.
    EXPECT_TRUE(check("return level.counters ~= level.counters"));

    struct Room {
        const char* index;
        const char* name; // null: nil
    };
    // getRoom takes a zero-based index into the areas and cuts fractions: 0.9 gives "door" and 1
    // gives "hall". -1 and 2 fall outside the two areas and give nil.
    for (const Room& room : {Room{"-1", nullptr}, Room{"2", nullptr}, Room{"0.9", "door"}, Room{"1", "hall"}}) {
        SCOPED_TRACE(room.index);
        const LuaVar area = run((std::string("return level:getRoom(") + room.index + ")").c_str());
        if (room.name)
            EXPECT_EQ(area["name"].toString(), room.name);
        else
            EXPECT_TRUE(area.isNil());
    }

    // These handlers take the calls without raising an error; none of them adds a balloon time.
    EXPECT_TRUE(check("level:onProductsDelivered(1, 'a', {}) level:onInitialized(5) "
                      "level:BM_onMessageDialogClicked(nil) return true"));
    EXPECT_TRUE(level->balloonTimes.empty());
    // Each combo call adds one. mouseScore 5.7 is stored as 5, and a negative event score is kept
    // as -2.
    run("level:BM_incCombo2Person() level:BM_incCombo3Person() level:BM_incCombo3Person() "
        "level:BM_mouseScore(5.7) level:BM_eventScore(-2)");
    EXPECT_EQ(std::vector<int>({level->combo2Person, level->combo3Person, level->mouseScore, level->eventScore}),
              std::vector<int>({1, 2, 5, -2}));

    // A bare level has no areas and no counters: room 0 is nil and the counter list is empty.
    level = makeCorLevel("return {class = 'CorLevel'}");
    EXPECT_TRUE(run("return level:getRoom(0)").isNil());
    EXPECT_EQ(run("return #level.counters").toInt(), 0);
}

} // namespace
