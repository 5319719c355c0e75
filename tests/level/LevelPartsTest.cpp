// The level's parts as the game's level makes them: grid, bars and GUI nodes, the highlight blink,
// and level objects from descriptions with their upgrade variants.
#include "LevelFixture.h"

#include "engine/modifiers/ModifierBlink.h"
#include "game/level/Event.h"
#include "game/level/Timer.h"
#include "game/level/TriggerSystem.h"
#include "game/objects/Character.h"
#include "game/objects/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Extends the player-level fixture with factories for every class the descriptions below name; a
// description whose class has no factory here makes nothing, as the NoSuchClass HUD in the GUI
// test shows.
class LevelPartsTest : public test::PlayerLevelTest {
protected:
    void SetUp() override
    {
        PlayerLevelTest::SetUp();
        app->getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        app->getObjectFactory()->registerFactory("Character", std::make_shared<Character::CharacterFactory>());
        app->getObjectFactory()->registerFactory("TriggerSystem",
                                                 std::make_shared<TriggerSystem::TriggerSystemFactory>());
        // Event and Timer go through shared factories and the other three through plain ones; the
        // event test relies on both being registered, since a Timer must be made to check that the
        // level declines it as its event.
        app->getObjectFactory()->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
        app->getObjectFactory()->registerSharedFactory("Timer", std::make_shared<Timer::TimerFactory>());
        // The show keyword of every level made here: "demo_1".
        player->setLevelScriptPath("script/levels/demo_1.lua");
        // Each test starts with a single shift in the pool room, which the choice groups in the
        // variant test are looked up by, and an empty log that the script hooks append to.
        run("shifts = {{room = 'pool'}}; log = {}");
    }

    // Reads the script global "log" back as strings in insertion order, so a test can compare the
    // whole sequence of hook calls at once.
    std::vector<std::string> log()
    {
        std::vector<std::string> entries;
        const LuaVar list = state->getGlobals()["log"].toLuaVar();
        // Lua arrays start at 1, so the loop runs from 1 up to the length inclusive; an empty log
        // gives an empty vector.
        for (int i = 1; i <= list.length(); ++i)
            entries.push_back(list.at(i).toString().str());
        return entries;
    }
};

TEST_F(LevelPartsTest, ASecondGridObsoletesTheFirstAndAGridMadeBeforeItsLayerAttachesWhenTheLayerComes)
{
    SmartPtr<Level> level = makeLevel();
    // The layers exist from here on, but no grid layer is set yet, so the first grid has nowhere
    // to go.
    level->createLayers(Layer::COUNT);
    const char* grid = "return {class = 'Grid', gridWidth = 2, gridHeight = 2, cellWidth = 10, cellHeight = 10}";
    const SmartPtr<Grid> early = level->createGrid(run(grid));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->getParent(), nullptr);
    // Setting the grid layer adopts the grid made earlier instead of leaving it detached.
    level->setGridLayer(level->getLayers()[Layer::GRID]);
    EXPECT_EQ(early->getParent(), level->getGridLayer());

    const SmartPtr<Grid> second = level->createGrid(run(grid));
    EXPECT_TRUE(early->isObsolete());
    EXPECT_EQ(level->getGrid(), second.get());
    EXPECT_EQ(level->getGridLayer()->getLastChild(), second.get());
    // Obsoleting only marks the first grid; it stays under the layer until a frame runs, and only
    // afterwards has no parent.
    frame(16);
    EXPECT_EQ(early->getParent(), nullptr);
}

TEST_F(LevelPartsTest, GuiBarsAndTheirReplacements)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    // The choice layer is set while the shop layer is left unset, so the choice bar and the shop
    // bar show the attached and the detached case.
    level->setChoiceLayer(level->getLayers()[Layer::CHOICE]);

    // A HUD description that makes nothing: the bar alone, tagged 1, last in the GUI layer.
    level->createGui(run("return {class = 'NoSuchClass'}"), run("return {class = 'SpriteExt', name = 'bar'}"));
    EXPECT_EQ(level->getGuiHud(), nullptr);
    ASSERT_NE(level->getGuiBar(), nullptr);
    EXPECT_EQ(level->getGuiBar()->getTag(), 1);
    EXPECT_EQ(level->getGuiLayer()->getLastChild(), level->getGuiBar());
    // Both made: the HUD first, the bar after it; the old bar goes.
    Sprite* oldBar = level->getGuiBar();
    level->createGui(run("return {class = 'SpriteExt', name = 'hud'}"), run("return {class = 'SpriteExt'}"));
    EXPECT_TRUE(oldBar->isObsolete());
    EXPECT_EQ(level->getGuiHud()->getSibling(), level->getGuiBar());

    level->createChoiceBar(run("return {class = 'SpriteExt', name = 'choices'}"));
    GameNode* first = level->getChoiceBar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), level->getChoiceLayer());
    // A description without a class still lets the old choice bar go, and leaves no bar in its
    // place.
    level->createChoiceBar(run("return {}"));
    EXPECT_TRUE(first->isObsolete());
    EXPECT_EQ(level->getChoiceBar(), nullptr);

    // Without its layer the level holds the bar but puts it nowhere.
    level->createShopBar(run("return {class = 'SpriteExt'}"));
    ASSERT_NE(level->getShopBar(), nullptr);
    EXPECT_EQ(level->getShopBar()->getParent(), nullptr);
}

TEST_F(LevelPartsTest, ANewHighlightBlinkCancelsTheOldOneAndStartsClear)
{
    SmartPtr<Level> level = makeLevel();
    const std::shared_ptr<ModifierBlink> first = level->createHighlightBlink();
    // The first blink is advanced until its alpha is above zero; otherwise the check that the
    // second one starts at zero could not tell a fresh blink from a carried-over state.
    first->tick(150);
    EXPECT_GT(first->getCurrentAlpha(), 0.0f);
    const std::shared_ptr<ModifierBlink> second = level->createHighlightBlink();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_EQ(level->getHighlightBlink(), second);
    EXPECT_EQ(second->getCurrentAlpha(), 0.0f);
    second->tick(300);
    EXPECT_NEAR(second->getCurrentAlpha(), 175.0f / 255.0f, 1e-4);
}

TEST_F(LevelPartsTest, TheEventAndTheTriggerSystemAreKeptOnlyOfTheirClasses)
{
    SmartPtr<Level> level = makeLevel();
    level->createEvent(run("return {class = 'Event', tag = 'first'}"));
    ASSERT_NE(level->getEvent(), nullptr);
    EXPECT_TRUE(state->getGlobals()["event"].toLuaVar() == level->getEvent()->getLuaTable());
    EXPECT_TRUE(check("return level.event == event and level.event.tag == 'first'"));
    // A Timer is not kept as the event: the level's event, the script global and level.event all
    // become nil together.
    level->createEvent(run("return {class = 'Timer'}"));
    EXPECT_EQ(level->getEvent(), nullptr);
    EXPECT_TRUE(state->getGlobals()["event"].isNil());
    EXPECT_TRUE(check("return level.event == nil"));

    // Made before the system layer, with an empty list: owned, nothing scheduled, attached later.
    const SmartPtr<TriggerSystem> triggers = level->createTriggerSystem(run("return {class = 'TriggerSystem', "
                                                                           "triggers = {}}"));
    ASSERT_NE(triggers, nullptr);
    EXPECT_EQ(triggers->getOwner(), level.get());
    state->getGlobals()["made"] = triggers->getLuaTable();
    EXPECT_TRUE(check("return level.triggerSystem == made and made ~= nil"));
    EXPECT_TRUE(triggers->getTriggers().empty());
    EXPECT_EQ(triggers->getParent(), nullptr);
    // Only now are layers made and the system layer set, which is when the trigger system made
    // earlier is attached as its last child.
    level->createLayers(Layer::COUNT);
    level->setSystemLayer(level->getLayers()[Layer::SYSTEM]);
    EXPECT_EQ(level->getSystemLayer()->getLastChild(), triggers.get());
    // Another class: no trigger system; the old one is only let go.
    EXPECT_EQ(level->createTriggerSystem(run("return {class = 'SpriteExt'}")), nullptr);
    EXPECT_EQ(level->getTriggerSystem(), nullptr);
    EXPECT_TRUE(check("return level.triggerSystem == nil"));
    EXPECT_FALSE(triggers->isObsolete());
}

TEST_F(LevelPartsTest, TheHeroWalksAtTheLevelsHeroWalkSpeed)
{
    // The converter unwraps the one-element table, so heroWalkSpeed reads as 250, the number
    // setHero then writes into the hero's walkSpeed.
    SmartPtr<Level> level = makeLevel("return {class = 'Level', values = {heroWalkSpeed = {250}}, "
                                      "getDifficultyValue = function(self, entry) return entry[1] end}");
    SmartPtr<Character> hero =
        SmartPtr<Character>::dynamicCast(app->getObjectFactory()->create(run("return {class = 'Character'}")));
    ASSERT_NE(hero, nullptr);
    level->setHero(hero.get());
    EXPECT_EQ(Level::getCurrentHero(), hero.get());
    EXPECT_EQ(hero->getLuaTable()["walkSpeed"].toFloat(), 250.0f);
    EXPECT_TRUE(state->getGlobals()["hero"].toLuaVar() == hero->getLuaTable());

    // Clearing the hero empties both the level's reference and the script global.
    level->setHero(nullptr);
    EXPECT_EQ(level->getHero(), nullptr);
    EXPECT_TRUE(state->getGlobals()["hero"].isNil());
}

// Which variant of a named description a level makes, as the upgrade record and show keywords say.
TEST_F(LevelPartsTest, AddPicksTheVariantByRecordAndKeywords)
{
    // choiceDesc names the group chosenLater under the key pool, the room set in SetUp, and one
    // case expects a variant of that group to be skipped; variant() builds a SpriteExt description
    // tagged with pick, so the made object's pick field tells which variant was chosen.
    run(R"(choiceDesc = {pool = {{upgradeGroup = 'chosenLater'}}}
        function variant(pick, fields)
            local v = {class = 'SpriteExt', pick = pick}
            for k, x in pairs(fields or {}) do v[k] = x end
            return v
        end)");
    struct Case {
        const char* what;
        const char* selection; // null: no selection recorded
        // The two T cases differ only in this flag: when it is set, the default variant is the
        // fallback; when it is not, the description's own class is made.
        bool selectionMade;
        const char* description;
        const char* picked; // null: nothing made
        const char* handedOn; // what onObjectCreated got: a pick, "own", or "nil"
    };
    // In the first case d1 belongs to group g with no choice, s has choice S and d2 the choice
    // named default; with no record for g, d1 is taken even though d2 also counts as a default.
    const Case cases[] = {
        {"no selection: the first default wins over later choices", nullptr, false,
         "{name = 'n', objects = {variant('d1', {upgradeGroup = 'g'}), variant('s', {upgradeChoice = 'S'}),"
         " variant('d2', {upgradeChoice = 'default'})}}",
         "d1", "d1"},
        {"selection S: its variant over the default", "S", true,
         "{name = 'n', objects = {variant('d', {upgradeGroup = 'g'}), variant('s', {upgradeChoice = 'S'})}}", "s",
         "s"},
        {"selection T made, no variant for it: the default as fallback", "T", true,
         "{name = 'n', objects = {variant('d', {upgradeGroup = 'g'}), variant('s', {upgradeChoice = 'S'})}}", "d",
         "d"},
        {"selection T not made: no variant, the own class", "T", false,
         "{name = 'n', class = 'SpriteExt', pick = 'own', objects = {variant('d', {upgradeGroup = 'g'})}}", "own",
         "nil"},
        {"no name: the own class", nullptr, false,
         "{class = 'SpriteExt', pick = 'own', objects = {variant('v')}}", "own", "own"},
        {"all hidden: the own class, nothing handed on", nullptr, false,
         "{name = 'n', class = 'SpriteExt', pick = 'own', objects = {variant('v', {defaultShow = false})}}", "own",
         "nil"},
        {"all hidden, no class: nothing", nullptr, false,
         "{name = 'n', objects = {variant('v', {defaultShow = false})}}", nullptr, ""},
        {"a show keyword shows a hidden variant", nullptr, false,
         "{name = 'n', objects = {variant('v', {defaultShow = false, showExceptions = {'x', 'demo_1'}}),"
         " variant('w')}}",
         "v", "v"},
        {"a show keyword hides a shown variant", nullptr, false,
         "{name = 'n', objects = {variant('v', {showExceptions = {'demo_1'}}), variant('w')}}", "w", "w"},
        {"a choice group's variant is skipped", nullptr, false,
         "{name = 'n', objects = {variant('c', {upgradeGroup = 'chosenLater'}), variant('w')}}", "w", "w"},
        {"createItem false makes nothing despite a class", nullptr, false,
         "{name = 'n', class = 'SpriteExt', objects = {variant('v', {createItem = false})}}", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh player per case keeps one case's upgrade record out of the next, and needs its
        // script path set again so the show keyword stays demo_1.
        player = std::make_shared<Player>("Ann");
        player->setLevelScriptPath("script/levels/demo_1.lua");
        players->setCurrentPlayer(player);
        if (c.selection) {
            // The record is kept under g, the upgradeGroup that the variants in these cases carry.
            UpgradeRecord& record = player->getUpgradeRecord("g");
            record.selection = c.selection;
            record.selectionMade = c.selectionMade;
        }
        SmartPtr<Level> level = makeLevelWithLayers();
        // The hook turns what it receives into a string: the description's pick, 'own' for a
        // description without one, or 'nil' when none is passed; it stays 'not called' if the hook
        // never runs.
        run("handed = 'not called'; function level:onObjectCreated(object, description) "
            "handed = description and (description.pick or 'own') or 'nil' end");

        const SmartPtr<SpriteExt> made = level->add(run((std::string("return ") + c.description).c_str()));
        // When nothing is made the game layer must also be empty, so no object was added and then
        // dropped.
        if (!c.picked) {
            EXPECT_EQ(made, nullptr);
            EXPECT_TRUE(level->getGameLayer()->getFirstChild() == nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getLuaTable()["pick"].toString(), c.picked);
        EXPECT_EQ(made->getParent(), level->getGameLayer());
        EXPECT_EQ(state->getGlobals()["handed"].toString(), c.handedOn);
    }
}

TEST_F(LevelPartsTest, TheChosenGroupVariantTakesTheNameTheChoiceAppearanceAndTheBoughtCount)
{
    UpgradeRecord& record = player->getUpgradeRecord("oven");
    record.selection = "steel";
    record.selectionMade = true;
    // Three bought steel ovens, a count that the chosen variant later carries as showBoughtEffect.
    record.count("steel") = 3;
    SmartPtr<Level> level = makeLevelWithLayers();

    const SmartPtr<SpriteExt> made = level->add(
        run("return {name = 'oven', objects = {{class = 'SpriteExt', upgradeGroup = 'oven', upgradeChoice = 'steel'},"
            " {class = 'SpriteExt'}}}"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), "oven");
    EXPECT_EQ(made->getAppearance("choice"), "steel");
    EXPECT_TRUE(check("return level.gameLayer ~= nil"));
    EXPECT_EQ(made->getLuaTable()["showBoughtEffect"].toInt(), 3);

    // The default fallback is no group variant: nothing is written into it.
    record.selection = "gold";
    const SmartPtr<SpriteExt> fallback = level->add(
        run("fallback = {class = 'SpriteExt'} return {name = 'oven', objects = {"
            "{class = 'SpriteExt', upgradeGroup = 'oven', upgradeChoice = 'steel'}, fallback}}"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(check("return fallback.showBoughtEffect == nil"));
    // The fallback still takes the selection, gold, as its choice appearance, even though no
    // bought count is written into its description.
    EXPECT_EQ(fallback->getAppearance("choice"), "gold");
}

TEST_F(LevelPartsTest, AnObjectIsCreatedAddedAndLinkedInThatOrder)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    run(R"(function level:onObjectCreated(object) table.insert(log, 'created ' .. object:getName()) end
        description = {class = 'Object', name = 'stove',
            onCreate = function(self) table.insert(log, 'create, in the layer: ' .. tostring(self:getParent() ~= nil)) end,
            onLink = function(self) table.insert(log, 'link, in the layer: ' .. tostring(self:getParent() ~= nil)) end})");
    const SmartPtr<SpriteExt> made = level->add(state->getGlobals()["description"].toLuaVar());
    ASSERT_NE(made, nullptr);
    // onCreate runs before the object has a parent, onLink after it has joined the game layer, and
    // the level's onObjectCreated hook comes last.
    EXPECT_EQ(log(), (std::vector<std::string>{"create, in the layer: false", "link, in the layer: true",
                                               "created stove"}));

    // Without a game layer nothing would hold the object: the caller gets none.
    SmartPtr<Level> bare = makeLevel();
    EXPECT_EQ(bare->add(run("return {class = 'SpriteExt'}")), nullptr);
}

TEST_F(LevelPartsTest, AddToGameLayerPlacesObjectsByWorldFloor)
{
    SmartPtr<Level> level = makeLevelWithLayers();
    // The list gives y values 300, 100, 200, yet the layer ends up ordered by y ascending, back at
    // 100 first and front at 300 last, whatever the order of the list.
    level->addObjects(run("return {{class = 'SpriteExt', name = 'front', y = 300}, {class = 'SpriteExt', "
                          "name = 'back', y = 100}, {class = 'SpriteExt', name = 'middle', y = 200}}"));
    std::vector<std::string> order;
    for (GameNode* node = level->getGameLayer()->getFirstChild(); node; node = node->getSibling())
        order.push_back(node->getName().str());
    EXPECT_EQ(order, (std::vector<std::string>{"back", "middle", "front"}));
}

} // namespace
