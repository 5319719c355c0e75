// Between shifts: the room's choices as presents over their hidden variants, a pick shown and kept
// pending, the shop's offers, previews, focus buttons and price labels, the values owned upgrades
// change, and the presentation of what became new at a shift start.
#include "level/LevelFixture.h"

#include "engine/app/Formatting.h"
#include "engine/media/ParticleEffect.h"
#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/progress/CorPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace NX2;

namespace {

// Fixture: a CorPlayer becomes the current profile at episode 1, shift 2, and the images used by
// the choice, shop and unlock displays are loaded. Tests then build levels with
// makeLevelWithLayers and keep one in level so TearDown can destroy it.
class LevelUpgradesTest : public test::PlayerLevelTest {
protected:
    void SetUp() override
    {
        PlayerLevelTest::SetUp();
        // Lets the object factory create players of class "CorPlayer" by name, which a
        // PlayerManager reading a saved list can need.
        app->getObjectFactory()->registerSharedFactory("CorPlayer", std::make_shared<CorPlayer::CorPlayerFactory>());
        cor = std::make_shared<CorPlayer>("Ann");
        // The base fixture's player and cor point to the same profile, so base helpers and these
        // tests read the same upgrade records.
        player = cor;
        players->setCurrentPlayer(cor);
        // Shift 2 decides the kitchen choices below: group "g" (shiftId 2) opens and "h" (shiftId
        // 3.7) stays locked. The shop's "late" group (levelUnlock 3) is also locked at this shift.
        cor->setEpisodeAndShift(1, 2);
        // Ids and sections matter, since tests compare against values such as
        // image("present:choice"). box_label has two frames: frame 0 is shown when the money
        // reaches the price, and frame 1 when it falls short.
        folder.write("upgrades.lua", R"(resourceList = {
            {class = "Image", id = "present", file = "gfx/icon.png", sections = "choice"},
            {class = "Image", id = "present_shine", file = "gfx/icon.png", sections = "choice"},
            {class = "Image", id = "present_lock", file = "gfx/box.png", sections = "choice"},
            {class = "Image", id = "cancel_cross", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "box_focus", file = "gfx/icon.png", sections = "shop"},
            {class = "Image", id = "box_label", file = "gfx/icon.png", sections = "shop", frames = 2},
            {class = "Image", id = "unlock_animaton", file = "gfx/icon.png", sections = "gamescene"},
        })");
        // Read before any level exists, so every test's level finds these ids.
        resources->addResourceFile("upgrades.lua");
        resources->readResourceList();
    }

    void TearDown() override
    {
        // Script values and the level's table go before the script state.
        descriptions = LuaVar();
        // Guarded because some tests never build a level.
        if (level)
            Level::destroy(level);
        level.reset();
        cor.reset();
        PlayerLevelTest::TearDown();
    }

    // The choice display of the kitchen: group "g" opens at shift 2, "h" at shift 3.
    SmartPtr<Level> showKitchenChoices(const char* extraVariants = "")
    {
        // The "choice" helper gives every variant the same image and position (40, 30) and then
        // overlays its own fields. choice1 names "granny", which a test expects as the pending
        // character even when the pick was set without one.
        run(R"(choiceDesc = {kitchen = {
                {upgradeGroup = 'g', shiftId = 2, choice1 = {characterId = 'granny'}, choice2 = {}},
                {upgradeGroup = 'h', shiftId = 3.7},
            }}
            function choice(group, pick, fields)
                local v = {class = 'SpriteExt', image = 'box', upgradeGroup = group, upgradeChoice = pick, x = 40, y = 30}
                for k, x in pairs(fields or {}) do v[k] = x end
                return v
            end)");
        level = makeLevelWithLayers();
        // Group "g" gets five variants: "a" with choiceBoxPos as a pair, "b" with x/y keys and no
        // swap button, then "xupgrade", "3" and "5", which the first test shows are handled
        // differently. extraVariants is spliced into g's list, so a caller's text must begin with
        // a comma.
        const std::string objects =
            std::string("return {{name = 'gobj', objects = {choice('g', 'a', {choiceBoxPos = {100, 50}}),"
                        " choice('g', 'b', {choiceBoxPos = {x = 1, y = 1}, showSwapButton = false}),"
                        " choice('g', 'xupgrade'), choice('g', '3'), choice('g', '5')") +
            extraVariants + "}}, {name = 'hobj', objects = {choice('h', 'a', {choiceBoxPos = {0, 0}})}}}";
        descriptions = run(objects.c_str());
        return level;
    }

    // The objects of a group under the game layer whose "upgradeChoice" is the pick.
    SpriteExt* variant(const char* group, const char* pick)
    {
        // Only objects actually under the game layer are found. A null result is how tests see
        // that a variant was never built or was removed.
        NXVector<SpriteExt*> list;
        level->collectGameLayerUpgradeGroup(list, group);
        for (SpriteExt* object : list) {
            if (object->getLuaTable()["upgradeChoice"].toString() == pick)
                return object;
        }
        return nullptr;
    }

    // Null-safe for a missing variant, but callers dereference what it returns.
    static GameNode* choiceNodeOf(SpriteExt* object) { return object ? object->findChild("choiceNode") : nullptr; }

    // The current player as its concrete type, used to reach upgrade records and pending choices.
    std::shared_ptr<CorPlayer> cor;
    SmartPtr<Level> level;
    // The group list returned by showKitchenChoices, passed on to showChoices. It is reset in
    // TearDown before the script state goes.
    LuaVar descriptions;
};

TEST_F(LevelUpgradesTest, TheChoicesOfTheShiftOpenAsShiningPresentsAndLaterOnesLocked)
{
    showKitchenChoices();
    // Shift 2 opens only "g", so showChoices reports true and exactly one sprite, variant "a",
    // carries the choice mark.
    EXPECT_TRUE(level->showChoices(descriptions));
    EXPECT_EQ(level->getOpenChoiceGroups(), (NXVector<utf8string>{"g"}));
    EXPECT_EQ(level->countMarkedSprites(), 1);

    // Shop variants are left to the shop; any other pick is a choice.
    EXPECT_EQ(variant("g", "xupgrade"), nullptr);
    EXPECT_EQ(variant("g", "3"), nullptr);
    ASSERT_NE(variant("g", "5"), nullptr);

    SpriteExt* a = variant("g", "a");
    ASSERT_NE(a, nullptr);
    // Variants stay hidden at alpha 0 until a pick is made; the present stands over them instead.
    EXPECT_EQ(a->getFullColor().alpha, 0.0f);
    EXPECT_TRUE(a->getChoiceMark());
    EXPECT_FALSE(a->hasFlag(GraphicsSettings::ALPHA_CHILDREN));
    auto* present = dynamic_cast<Button*>(choiceNodeOf(a)->getFirstChild());
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(present->getName(), "g");
    // Standing at choiceBoxPos in the game layer.
    EXPECT_FLOAT_EQ(present->getX(), 60.0f);
    EXPECT_FLOAT_EQ(present->getY(), 20.0f);
    EXPECT_EQ(present->getImage(), image("present:choice"));
    ASSERT_NE(present->findChild("shine"), nullptr);
    // Only the first variant with a place gets the present.
    EXPECT_EQ(choiceNodeOf(variant("g", "b"))->getFirstChild(), nullptr);

    // Group "h" opens at a later shift, so it is built with a disabled lock present, no shine and
    // no choice mark.
    SpriteExt* h = variant("h", "a");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->getChoiceMark());
    auto* locked = dynamic_cast<Button*>(choiceNodeOf(h)->getFirstChild());
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->getImage(), image("present_lock:choice"));
    EXPECT_FALSE(locked->isEnabled());
    EXPECT_EQ(locked->findChild("shine"), nullptr);

    // Opening is the game's: the base level's answer to a click is nothing, and nothing fails.
    present->getCallback().toLuaVar().call();
}

TEST_F(LevelUpgradesTest, ARoomWithoutChoicesBuildsNothing)
{
    showKitchenChoices();
    // Once "shifts" is replaced by a list naming only "hall", showChoices adds nothing to the game
    // layer and reports false.
    run("shifts = {{room = 'hall'}}");
    EXPECT_FALSE(level->showChoices(descriptions));
    EXPECT_EQ(level->getGameLayer()->getFirstChild(), nullptr);
}

TEST_F(LevelUpgradesTest, APickShowsItsVariantAndWaitsInTheProfile)
{
    showKitchenChoices();
    level->showChoices(descriptions);
    SpriteExt* a = variant("g", "a");
    SpriteExt* b = variant("g", "b");

    // selectChoice takes the group, the pick and a character. The frame(0) call lets the resulting
    // display changes run before they are checked.
    level->selectChoice("g", "a", "granny", true);
    frame(0);
    // The picked variant becomes visible while "b" stays hidden. The mark is cleared and "g" no
    // longer counts as open.
    EXPECT_EQ(a->getFullColor().alpha, 1.0f);
    EXPECT_EQ(b->getFullColor().alpha, 0.0f);
    EXPECT_EQ(level->countMarkedSprites(), 0);
    EXPECT_TRUE(level->getOpenChoiceGroups().empty());
    auto* button = dynamic_cast<Button*>(choiceNodeOf(a)->getFirstChild());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getSibling(), nullptr); // the present went
    EXPECT_EQ(button->getName(), "g");
    // The present is replaced by a button that wears the variant's own image and is named after
    // the group.
    EXPECT_EQ(button->getImage(), a->getImage());
    EXPECT_TRUE(button->hasFlag(GraphicsSettings::IGNORE_PARENTS_ALPHA));
    auto* cross = dynamic_cast<Sprite*>(button->getFirstChild());
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->getImage(), image("cancel_cross:icons"));
    // The cross is placed against the variant's anchor at (40 − anchor.x, −anchor.y). With an
    // anchor of (16, 16), for example, it would stand at (24, −16).
    EXPECT_FLOAT_EQ(cross->getX(), 40.0f - a->getAnchor().x);
    EXPECT_FLOAT_EQ(cross->getY(), -a->getAnchor().y);
    // A pick only records a pending choice in the profile; committing it is a separate step, shown
    // in the commit test.
    EXPECT_EQ(cor->getPendingUpgradeChoices().at("g").characterId, "granny");

    // A second pick replaces the first; "showSwapButton" false gives no cross.
    level->selectChoice("g", "b", "", true);
    frame(0);
    EXPECT_EQ(choiceNodeOf(a)->getFirstChild(), nullptr);
    auto* other = dynamic_cast<Button*>(choiceNodeOf(b)->getFirstChild());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getFirstChild(), nullptr);
    // Pending choices are keyed by group, so a second pick in "g" replaces the first rather than
    // adding another entry.
    EXPECT_EQ(cor->getPendingUpgradeChoices().size(), 1u);
    EXPECT_EQ(cor->getPendingUpgradeChoices().at("g").upgrade, "b");
}

TEST_F(LevelUpgradesTest, AChoiceAlreadyMadeShowsItsPick)
{
    // The selection is recorded before the level is built, so showChoices finds "g" already made.
    cor->setUpgradeSelection("g", "a", true);
    showKitchenChoices();
    // "g" is made: nothing is open, but it is available and shows "a".
    EXPECT_FALSE(level->showChoices(descriptions));
    SpriteExt* a = variant("g", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getFullColor().alpha, 1.0f);
    EXPECT_NE(dynamic_cast<Button*>(choiceNodeOf(a)->getFirstChild()), nullptr);
    EXPECT_EQ(cor->getPendingUpgradeChoices().at("g").characterId, "granny");
}

TEST_F(LevelUpgradesTest, AConditionKeepsTheChoiceOnlyWhileItsUpgradeIsOwned)
{
    // The test runs once with the upgrade owned three times and once not at all, and the
    // expectation draws the line at two. The object is built only while the condition's oven/steel
    // upgrade is owned.
    for (int count : {3, 0}) {
        SCOPED_TRACE(count);
        cor->getUpgradeRecord("oven").count("steel") = count;
        run("choiceDesc = {kitchen = {{upgradeGroup = 'c', shiftId = 2, condition = {key = 'oven', value = 'steel'}}}}");
        level = makeLevelWithLayers();
        const SmartPtr<SpriteExt> made =
            level->addChoiceObject(run("return {class = 'SpriteExt', upgradeGroup = 'c', upgradeChoice = 'a'}"));
        EXPECT_EQ(made != nullptr, count >= 2);
        EXPECT_EQ(level->getGameLayer()->getFirstChild() != nullptr, count >= 2);
        // Destroys this pass's level before the next pass builds another.
        Level::destroy(gCurrentLevel);
    }
}

TEST_F(LevelUpgradesTest, CommittedChoicesKeepOnlyTheChosenVariants)
{
    showKitchenChoices();
    // Named sprites 0, 1 and 3 leave a gap at 2. Removal walks up from 0 and stops at the gap, so
    // 3 survives.
    for (const char* name : {"choiceCharacter0", "choiceCharacter1", "choiceCharacter3"})
        level->add(run((std::string("return {class = 'SpriteExt', name = '") + name + "'}").c_str()));
    level->showChoices(descriptions);
    // The order matters: pick first, then commit in the profile, then applyChoices on the level.
    level->selectChoice("g", "b", "student", true);
    cor->commitUpgradeChoices();
    level->applyChoices();
    frame(0);

    EXPECT_EQ(variant("g", "a"), nullptr);
    SpriteExt* b = variant("g", "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(choiceNodeOf(b)->getFirstChild(), nullptr);
    // The statistic joins group and pick, "g" + "b". The pick's character "student" is counted
    // once in the kitchen's customer base.
    EXPECT_EQ(cor->getGameStatistics().choicesMade, (std::set<std::string>{"gb"}));
    EXPECT_EQ(cor->getRoomRecord("kitchen").customerBaseCounts.at("student"), 1);
    // Up to the first gap.
    EXPECT_EQ(level->findSpriteExt("choiceCharacter0"), nullptr);
    EXPECT_EQ(level->findSpriteExt("choiceCharacter1"), nullptr);
    EXPECT_NE(level->findSpriteExt("choiceCharacter3"), nullptr);
}

// ---- shop

class ShopTest : public LevelUpgradesTest {
protected:
    void SetUp() override
    {
        LevelUpgradesTest::SetUp();
        // upgradeGroups ties the shop line "tray" to choice group "g": with "g" at "a", purchases
        // go to "tray_a". The entries cover an unlock by shift ("late"), an unlock that is not a
        // number ("odd"), a three-step priced line, a line without selections ("single"), prices
        // either side of 119, and value multipliers.
        run(R"(upgradeGroups = {tray = 'g'}
            shopDesc = {kitchen = {
                {upgradeGroup = 'late', levelUnlock = 3, selection = '1'},
                {upgradeGroup = 'odd', levelUnlock = 'soon'},
                {upgradeGroup = 'num', selection = '1', price = 100},
                {upgradeGroup = 'num', selection = '2', price = 200},
                {upgradeGroup = 'num', selection = '3', price = 300},
                {upgradeGroup = 'single', price = 50},
                {upgradeGroup = 'exact', price = 119},
                {upgradeGroup = 'oven', selection = '1', price = 120},
                {upgradeGroup = 'tray_a', selection = '1', valueMultipliers = {{id = 'traySize', value = 2}}},
                {upgradeGroup = 'tray_a', selection = '2'},
            }})");
    }
};

TEST_F(ShopTest, OffersFollowUnlocksPurchasesAndPrices)
{
    struct Case {
        const char* what;
        const char* group;
        const char* bought; // recorded selection; null: none
        const char* offer;
    };
    const Case cases[] = {
        {"nothing bought: the first", "num", nullptr, "1"},
        {"after 2: 3", "num", "2", "3"},
        {"after the last: none", "num", "3", ""},
        {"default ranks after the digits", "num", "default", "3"},
        {"a single step until bought", "single", nullptr, "upgrade"},
        {"the single step bought", "single", "upgrade", ""},
        {"no entries", "none", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh profile, so earlier purchases do not carry over.
        cor = std::make_shared<CorPlayer>("Ann");
        players->setCurrentPlayer(cor);
        if (c.bought)
            cor->setUpgradeSelection(c.group, c.bought, true);
        // The offer is the step after the recorded one. It is "" when the line is finished or has
        // no entries, and "upgrade" for a line whose entries carry no selection.
        EXPECT_EQ(Level::getNextUpgradeSelection(c.group), c.offer);
    }

    cor->setEpisodeAndShift(1, 2);
    // levelUnlock is compared with the shift, so "late" unlocks at 3. A non-number unlock, or a
    // group with no entry, counts as unlocked.
    EXPECT_FALSE(Level::isUpgradeGroupUnlocked("late"));
    cor->setEpisodeAndShift(1, 3);
    EXPECT_TRUE(Level::isUpgradeGroupUnlocked("late"));
    EXPECT_TRUE(Level::isUpgradeGroupUnlocked("odd"));
    EXPECT_TRUE(Level::isUpgradeGroupUnlocked("unknown"));

    // An empty selection prices the first step, and a line without selections has one price for
    // any pick. An unknown step costs 0.
    EXPECT_EQ(Level::getUpgradePrice("num", "2"), 200);
    EXPECT_EQ(Level::getUpgradePrice("num", ""), 100);
    EXPECT_EQ(Level::getUpgradePrice("single", "anything"), 50);
    EXPECT_EQ(Level::getUpgradePrice("num", "9"), 0);
}

TEST_F(ShopTest, APurchaseOnAChoicesLineOffersItsNextStepAndAppliesItsValues)
{
    // With "g" at "a", the line behind "tray" is "tray_a". Nothing has been bought there yet, so
    // the preview shows its first step, "1".
    cor->setUpgradeSelection("g", "a", true);
    level = makeLevelWithLayers();
    const SmartPtr<SpriteExt> preview =
        level->addShopPreview(run("return {name = 'tray', objects = {{class = 'SpriteExt', upgradeGroup = 'tray',"
                                  " upgradeChoice = '1'}}}"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getAppearance("choice"), "1");

    // Buying "1" moves the offer on to "2". Through applyShopUpgrades, it also puts that entry's
    // traySize multiplier of 2 on the level table.
    cor->recordPurchase("tray", "tray_a", "1");
    EXPECT_EQ(Level::getNextUpgradeSelection("tray_a"), "2");
    level->applyShopUpgrades();
    EXPECT_EQ(level->getLuaTable()["valueMultipliers"]["traySize"].toFloat(), 2.0f);
}

TEST_F(ShopTest, PreviewsFocusButtonsAndPriceLabels)
{
    // shopObject builds a named group with one variant per pick, spaced 100 apart in x.
    run(R"(function shopObject(name, group, variants)
            local list = {}
            for i, pick in ipairs(variants) do
                list[i] = {class = 'SpriteExt', image = 'box', baseAnimation = 'box', defaultSection = 'shop',
                           upgradeGroup = group, upgradeChoice = pick, x = 100 * i, y = 10}
            end
            return {name = name, objects = list}
        end)");
    level = makeLevelWithLayers();
    level->setShopLayer(level->getLayers()[Layer::SHOP]);
    // The oven stands as its default; its next step "1" previews in its place.
    const SmartPtr<SpriteExt> oven = level->add(run("return shopObject('oven', 'oven', {'', '1'})"));
    ASSERT_NE(oven, nullptr);
    // 119 money is one short of the oven (120) and exactly the price of "exact".
    cor->setMoney(119);
    level->showShopButtons(run("return {shopObject('oven', 'oven', {'', '1'}), shopObject('exact', 'exact', {'upgrade'}),"
                               " shopObject('num', 'num', {'1'})}"));

    // The standing oven is hidden while its preview is shown.
    EXPECT_EQ(oven->getFullColor().alpha, 0.0f);
    NXVector<SpriteExt*> previews;
    Level::collectSpritesWithDisplayMode(level->getGameLayer(), previews);
    // There is one preview per shop group, and each is in display mode 1.
    ASSERT_EQ(previews.size(), 3u);
    for (SpriteExt* preview : previews)
        EXPECT_EQ(preview->getDisplayMode(), 1) << preview->getName();
    SpriteExt* ovenPreview = nullptr;
    for (SpriteExt* preview : previews)
        ovenPreview = preview->getName() == "oven" ? preview : ovenPreview;
    ASSERT_NE(ovenPreview, nullptr);
    EXPECT_EQ(ovenPreview->getAppearance("choice"), "1");
    auto* focus = dynamic_cast<Button*>(ovenPreview->findChild("oven"));
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->getTag(), 2);
    // One less than the price: the label's second frame.
    auto* label = dynamic_cast<Sprite*>(level->getShopLayer()->findChild("oven"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFrame(), 1);
    // Money at the price: the first. Each tag reads its price.
    auto* exact = dynamic_cast<Sprite*>(level->getShopLayer()->findChild("exact"));
    EXPECT_EQ(exact->getFrame(), 0);
    for (const auto& [tag, price] : {std::pair<Sprite*, const char*>{label, "120"}, {exact, "119"}}) {
        auto* amount = dynamic_cast<Label*>(tag->findChild("price"));
        ASSERT_NE(amount, nullptr) << price;
        EXPECT_EQ(amount->getText(), price);
    }

    // The purchase: the preview becomes the oven, the old one and the label go.
    cor->recordPurchase("oven", "oven", "1");
    level->showBoughtEffect("oven", "oven", "1");
    frame(0);
    EXPECT_EQ(ovenPreview->getDisplayMode(), 0);
    EXPECT_EQ(ovenPreview->getFullColor().alpha, 1.0f);
    EXPECT_EQ(ovenPreview->getFirstChild(), nullptr);
    EXPECT_EQ(ovenPreview->getLuaTable()["showBoughtEffect"].toInt(), 2);
    EXPECT_EQ(oven->getParent(), nullptr);
    EXPECT_EQ(level->getShopLayer()->findChild("oven"), nullptr);

    // Shown previews and labels fade for 500 ms; then every one has gone.
    level->clearShopPreviews(true);
    frame(0);
    NXVector<SpriteExt*> left;
    Level::collectSpritesWithDisplayMode(level->getGameLayer(), left);
    EXPECT_EQ(left.size(), 2u);
    EXPECT_NE(level->getShopLayer()->findChild("exact"), nullptr);
    frame(250);
    // Halfway through the 500 ms fade, alpha is near 0.5.
    EXPECT_NEAR(left[0]->getFullColor().alpha, 0.5f, 0.05f);
    // 250 + 260 = 510 ms, which is past the end of the fade.
    frame(260);
    left.clear();
    Level::collectSpritesWithDisplayMode(level->getGameLayer(), left);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(level->getShopLayer()->getFirstChild(), nullptr);
    EXPECT_NE(level->findSpriteExt("oven"), nullptr);
}

TEST_F(ShopTest, ClearingAtOnceRemovesPreviewsAndBringsHiddenObjectsBack)
{
    level = makeLevelWithLayers();
    level->setShopLayer(level->getLayers()[Layer::SHOP]);
    const char* oven = "return {name = 'oven', objects = {{class = 'SpriteExt', image = 'box', baseAnimation = 'box',"
                       " defaultSection = 'shop', upgradeGroup = 'oven', upgradeChoice = ''},"
                       " {class = 'SpriteExt', image = 'box', baseAnimation = 'box', defaultSection = 'shop',"
                       " upgradeGroup = 'oven', upgradeChoice = '1'}}}";
    const SmartPtr<SpriteExt> existing = level->add(run(oven));
    // oven + 7 skips "return " (seven characters), so the same group is wrapped in a list for
    // showShopButtons.
    level->showShopButtons(run((std::string("return {") + (oven + 7) + "}").c_str()));
    ASSERT_EQ(existing->getFullColor().alpha, 0.0f);
    // false clears at once: after one frame nothing is left to fade, and the hidden oven is
    // visible again.
    level->clearShopPreviews(false);
    frame(0);
    EXPECT_EQ(existing->getFullColor().alpha, 1.0f);
    NXVector<SpriteExt*> left;
    Level::collectSpritesWithDisplayMode(level->getGameLayer(), left);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(level->getShopLayer()->getFirstChild(), nullptr);
}

// ---- values

TEST_F(LevelUpgradesTest, OwnedUpgradesChangeTheLevelsValues)
{
    struct Case {
        const char* what;
        const char* entries;
        const char* check; // a Lua expression over the level table `t`
    };
    // In the first case both entries of "g" apply and multiply, 1.5 × 2 = 3, whether a multiplier
    // is a list item with an id or keyed by its id.
    const Case cases[] = {
        {"multipliers of one id multiply",
         "{upgradeGroup = 'g', valueMultipliers = {{id = 'speed', value = 1.5}}},"
         "{upgradeGroup = 'g', selection = '9', valueMultipliers = {speed = {value = 2}}}",
         "t.valueMultipliers.speed == 3.0"},
        {"a text that is no number multiplies by 0", "{upgradeGroup = 'g', valueMultipliers = {{id = 'speed', value = 'fast'}}}",
         "t.valueMultipliers.speed == 0"},
        {"a table adder replaces",
         "{upgradeGroup = 'g', valueAdders = {{id = 'tip', value = 5}, {id = 'tip', value = {1, 2}}}}",
         "type(t.valueAdders.tip) == 'table'"},
        {"adders add; an item without id applies under its key",
         "{upgradeGroup = 'g', valueAdders = {{id = 'tip', value = 5}, {id = 'tip', value = 2}, {value = 1}}}",
         "t.valueAdders.tip == 7 and t.valueAdders[3] == 1"},
        {"the hero without a hero changes nothing",
         "{upgradeGroup = 'g', valueMultipliers = {{id = 'speed', value = 2, object = 'hero'}}}",
         "t.valueMultipliers == nil or t.valueMultipliers.speed == nil"},
        {"an entry marked done applies to the level",
         "{upgradeGroup = 'g', objectDone = true, valueMultipliers = {{id = 'speed', value = 2, object = 'hero'}}}",
         "t.valueMultipliers.speed == 2"},
        {"a group not owned applies nothing", "{upgradeGroup = 'cheap', valueMultipliers = {{id = 'speed', value = 2}}}",
         "t.valueMultipliers == nil"},
    };
    // "g" is owned through setUpgradeSelection. "cheap" only has its record fields set, which the
    // last case shows is not enough to apply its values.
    cor->setUpgradeSelection("g", "1", true);
    cor->getUpgradeRecord("cheap").selection = "1";
    cor->getUpgradeRecord("cheap").count("1") = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces shopDesc and builds a fresh level, so values do not accumulate across
        // cases.
        run((std::string("shopDesc = {kitchen = {") + c.entries + "}}").c_str());
        level = makeLevelWithLayers();
        level->applyShopUpgrades();
        // Exposes the level table as global t for the case's Lua check.
        state->getGlobals()["t"] = level->getLuaTable();
        EXPECT_TRUE(check((std::string("return ") + c.check).c_str()));
        Level::destroy(gCurrentLevel);
    }
}

TEST_F(LevelUpgradesTest, ObjectValuesGoToTheGroupsObjectsAndToResolvedOnes)
{
    cor->setUpgradeSelection("g", "1", true);
    // 'self' targets the objects of the entry's own group. A list names objects that the level's
    // resolveSprite turns into sprites.
    run(R"(shopDesc = {kitchen = {{upgradeGroup = 'g', valueAdders = {
            {id = 'speed', value = 3, object = 'self'},
            {id = 'speed', value = 4, object = {'cook', 'nobody'}},
        }}}})");
    level = makeLevelWithLayers();
    const SmartPtr<SpriteExt> own = level->add(run("return {class = 'SpriteExt', upgradeGroup = 'g'}"));
    const SmartPtr<SpriteExt> cook = level->add(run("return {class = 'SpriteExt', name = 'cook'}"));
    // resolveSprite is overridden in Lua: "cook" resolves to its sprite and anything else to 5.
    // Since 5 is not a sprite, it is passed over without error.
    run("function level:resolveSprite(name) if name == 'cook' then return self:getSpriteExt(name) end return 5 end");
    level->applyShopUpgrades();
    EXPECT_EQ(own->getLuaTable()["valueAdders"]["speed"].toInt(), 3);
    EXPECT_EQ(cook->getLuaTable()["valueAdders"]["speed"].toInt(), 4);
    // An entry that was applied to objects is marked objectDone, and the level table itself gets
    // no adders.
    EXPECT_TRUE(check("return shopDesc.kitchen[1].valueAdders[2].objectDone == true"));
    EXPECT_TRUE(level->getLuaTable()["valueAdders"].isNil());
}

// ---- unlock presentation

TEST_F(LevelUpgradesTest, UnlockPresentationsChainAndShowTheirNumber)
{
    run("texts = {UNLOCK_TRAY = 'Tray %s', UNLOCK_PLAIN = 'New!', CTEXT_DIGIT_GROUPING_SYMBOL = '.'}");
    // The running application reads formatting texts from its texts; this one is not started.
    setTextLookup([this](const utf8string& key) { return app->getDataManager()->getText(key); });
    // Removes the lookup on every exit, including a failed ASSERT.
    struct Uninstall {
        ~Uninstall() { setTextLookup(nullptr); }
    } uninstall;
    level = makeLevelWithLayers();
    level->setTopLayer(level->getLayers()[Layer::TOP]);

    const std::shared_ptr<Modifier> none;
    // An unknown text id builds nothing and returns the modifier it was given, here null. An empty
    // id likewise returns the given modifier unchanged.
    EXPECT_EQ(level->showUnlockAnimation({0, 0}, "NO_SUCH_TEXT", 0, 0, none), nullptr);
    const std::shared_ptr<Modifier> someWait = ModifierDelay::makeShared(10);
    EXPECT_EQ(level->showUnlockAnimation({0, 0}, "", 0, 0, someWait), someWait);
    EXPECT_EQ(level->getGuiLayer()->getFirstChild(), nullptr);

    // Each call returns the modifier the next one waits on, so the three animations start one
    // after another.
    std::shared_ptr<Modifier> chain;
    chain = level->showUnlockAnimation({10, 20}, "UNLOCK_TRAY", 0, 12345, chain);
    chain = level->showUnlockAnimation({30, 40}, "UNLOCK_PLAIN", 0, 0, chain);
    chain = level->showUnlockAnimation({50, 60}, "UNLOCK_TRAY", 0, 7, chain);
    std::vector<Sprite*> images;
    for (GameNode* node = level->getGuiLayer()->getFirstChild(); node; node = node->getSibling())
        images.push_back(dynamic_cast<Sprite*>(node));
    ASSERT_EQ(images.size(), 3u);
    auto* label = dynamic_cast<Label*>(images[0]->getFirstChild());
    ASSERT_NE(label, nullptr);
    // 12345, formatted with "." as the grouping symbol, fills the %s.
    EXPECT_EQ(label->getText(), "Tray 12.345");
    EXPECT_EQ(dynamic_cast<Label*>(images[1]->getFirstChild())->getText(), "New!");
    EXPECT_NE(dynamic_cast<ParticleEffect*>(level->getTopLayer()->getFirstChild()), nullptr);

    // Which images have begun to appear, and which are gone, at a time of the run.
    auto shown = [&]() {
        std::string state;
        for (GameNode* node = level->getGuiLayer()->getFirstChild(); node; node = node->getSibling())
            state += dynamic_cast<Sprite*>(node)->getFullColor().alpha > 0.0f ? "+" : "-";
        return state;
    };
    struct Step {
        int until;
        const char* state;
    };
    // Starts at 0, 1150 and 2300 ms; each image goes 1550 ms after its start.
    const Step steps[] = {{100, "+--"}, {1130, "+--"}, {1180, "++-"}, {1530, "++-"}, {1570, "+-"},
                          {2280, "+-"}, {2330, "++"},  {2680, "++"},  {2720, "+"},   {3830, "+"},
                          {3870, ""}};
    // Time advances in frames of at most 10 ms, so each start or removal is reached within 10 ms.
    // Each check sits about 20 ms to either side of one.
    int now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.until);
        while (now < step.until) {
            const int ms = std::min(10, step.until - now);
            frame(ms);
            now += ms;
        }
        // For example, the first image is gone by 1570, so the string covers only the second and
        // third images: "+-".
        EXPECT_EQ(shown(), step.state);
    }
}

// ---- persistence

TEST_F(LevelUpgradesTest, AProfileFromThePlayerListAppliesItsUpgradesAgain)
{
    // "g" has two entries. Buying "2" applies both, giving 1.5 × 2 = 3.
    run("shopDesc = {kitchen = {{upgradeGroup = 'g', selection = '2', valueMultipliers = {{id = 'speed', value = 1.5}}},"
        " {upgradeGroup = 'g', selection = '3', valueMultipliers = {{id = 'speed', value = 2}}}}}");
    cor->recordPurchase("g", "g", "2");
    // The profile must be in the list to be saved.
    players->getPlayers().push_back(cor);
    players->save();

    // A second manager over the same script state reads the saved list back as its own profile
    // object.
    auto fresh = std::make_shared<PlayerManager>(state);
    fresh->load();
    ASSERT_EQ(fresh->getPlayers().size(), 1u);
    // The loaded profile, not cor, is current while the values are applied.
    players->setCurrentPlayer(fresh->getPlayers()[0]);
    level = makeLevelWithLayers();
    level->applyShopUpgrades();
    EXPECT_FLOAT_EQ(level->getLuaTable()["valueMultipliers"]["speed"].toFloat(), 3.0f);
    // cor is made current again before TearDown runs.
    players->setCurrentPlayer(cor);
}

} // namespace
