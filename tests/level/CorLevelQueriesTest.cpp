// What the restaurant level answers its scripts and the restaurant's classes: the products that can
// be made and the questions about product names, the tables, counters, groups and trays of the
// floor, and customer types weighed by the choices the player made.
#include "CorLevelFixture.h"

#include "engine/modifiers/ModifierScale.h"
#include "engine/widgets/Label.h"
#include "game/restaurant/Chair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;

namespace {

using test::CorLevelTest;

// Fixture over CorLevelTest: levels are built from Lua descriptions and questioned both from C++
// and from Lua through run and check.
class CorLevelQueriesTest : public CorLevelTest {
protected:
    void SetUp() override
    {
        CorLevelTest::SetUp();
        // The first day's choices are made at once: levels are initialised at load.
        run("SKIP_CHOICES = true");
    }

    // This counter runs across one test, so each table and its chairs get unique names such as
    // 'table1' and 'table1_chair1'.
    int tableCount = 0;

    std::string productNames() { return run("return table.concat(level.possibleProducts, ' ')").toString().str(); }

    // A restaurant table on the floor, free or taken by the group.
    Table* addTable(CorLevel* level, int chairs, CustomerGroup* group = nullptr, bool inPlay = true,
                    const char* place = "table")
    {
        // The chairs carry their table's name and are added before onLevelInitialized runs; the
        // group-size test reads the chair count back as the table's size, e.g. 4 chairs give 4.
        SmartPtr<Table> table(new Table());
        const std::string name = "table" + std::to_string(++tableCount);
        table->setName(name.c_str());
        table->setGroup(group);
        table->usedInGameplay = inPlay;
        table->place = place;
        level->getGameLayer()->addChildRef(table);
        for (int k = 1; k <= chairs; ++k) {
            SmartPtr<Chair> chair(new Chair());
            chair->setName((name + "_chair" + std::to_string(k)).c_str());
            level->getGameLayer()->addChildRef(chair);
        }
        table->onLevelInitialized();
        return table.get();
    }
};

// The bin's ingredients count although it is a child of the shelf. In byte order '#' (0x23) comes
// before '-' (0x2D), so soup#tea precedes soup-bread.
TEST_F(CorLevelQueriesTest, ProductsAreTheIconPicturesTheIngredientsMake)
{
    makeCorLevel(R"(return {class = 'CorLevel', resourceSection = 'menu',
        objects = {{class = 'Object', name = 'pot', listPossibleIngredients = function(self) return {'soup', 7, {}} end},
                   {class = 'Object', name = 'shelf', children = {{class = 'Object', name = 'bin',
                        listPossibleIngredients = function(self) return {'bread.fresh', 'tea', ''} end}}},
                   {class = 'Object', name = 'empty', listPossibleIngredients = function(self) return 'soup' end}}})");
    // cake comes from no ingredient; the list is in byte order.
    EXPECT_EQ(productNames(), "soup#tea soup-bread");

    // Later additions go to the end as they are, twice if given twice.
    run("level:addPossibleProduct('apple') level:addPossibleProduct('apple')");
    // addPossibleProduct appends at the end without re-sorting and without dropping duplicates.
    EXPECT_EQ(productNames(), "soup#tea soup-bread apple apple");
    // Each read of possibleProducts from Lua yields a fresh table, so two reads never compare
    // equal.
    EXPECT_TRUE(check("return level.possibleProducts ~= level.possibleProducts"));
}

TEST_F(CorLevelQueriesTest, ProductSettingsTakeProductsOffTheTray)
{
    const SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel', resourceSection = 'menu',
        productSettings = {['soup-bread'] = {validForTray = false}, ['soup#tea'] = {validForTray = 1}, cake = {}},
        objects = {{class = 'Object', listPossibleIngredients = function() return {'soup', 'bread', 'tea'} end}}})");
    // validForTray false takes soup-bread off the tray only, and 1 counts as true. cake's settings
    // add nothing because no ingredient makes cake, so two products remain.
    ASSERT_EQ(level->possibleProducts.size(), 2);
    EXPECT_TRUE(level->isValidProduct("soup-bread", false));
    EXPECT_FALSE(level->isValidProduct("soup-bread", true));
    EXPECT_TRUE(level->isValidProduct("soup#tea", true));
    // Listed products take the 'product' prefix and other names the 'icon' prefix.
    EXPECT_EQ(level->getProductImage("soup-bread"), image("productsoup-bread:menu_icons"));
    EXPECT_EQ(level->getProductImage("bread"), image("iconbread:menu_icons"));
    EXPECT_EQ(level->getProductImage("tea"), nullptr);
}

TEST_F(CorLevelQueriesTest, ProductNameQuestions)
{
    const SmartPtr<CorLevel> level = makeCorLevel("return {class = 'CorLevel'}");
    run("level:addPossibleProduct('burger#fries')");
    // With only burger#fries listed, the whole part before '#' passes. 'burg' passes only when the
    // second argument is true.
    EXPECT_TRUE(level->isValidProductOrStart("burger", false));
    EXPECT_FALSE(level->isValidProductOrStart("burg", false));
    EXPECT_TRUE(level->isValidProductOrStart("burger#fries", false));
    EXPECT_TRUE(level->isValidProductOrStart("burg", true));
    // isValidProductStart wants a proper, non-empty prefix, so the full name and the empty string
    // fail.
    EXPECT_TRUE(level->isValidProductStart("burg"));
    EXPECT_FALSE(level->isValidProductStart("burger#fries"));
    EXPECT_FALSE(level->isValidProductStart(""));
    EXPECT_TRUE(level->isCompoundStart("burger"));
    EXPECT_FALSE(level->isCompoundStart("burg"));
    // Annotations on a part are cut out first, so burger[big] still pairs with fries; an empty
    // first part pairs with nothing.
    EXPECT_TRUE(level->isPartOfProduct("burger", "fries"));
    EXPECT_FALSE(level->isPartOfProduct("", "burger"));
    EXPECT_FALSE(level->isPartOfProduct("burger", "cola"));
    EXPECT_TRUE(level->isPartOfProduct("burger[big]", "fries"));
    EXPECT_TRUE(check("return level:isValidProductOrStart('burger[x]', false) and "
                      "level:isValidProductStart('bur[x]') and not level:isValidProduct('burger', false)"));
    EXPECT_EQ(run("return level:getProductIconId('burger#fries') .. ' ' .. level:getProductIconId('bun')").toString(),
              "productburger#fries iconbun");

    // Only soup is listed: an annotated soup is soup; on the tray it also needs soup's tray flag.
    level->possibleProducts.clear();
    level->addPossibleProduct("soup");
    EXPECT_TRUE(level->isValidProduct("soup[hot]", false));
    EXPECT_TRUE(level->isValidProduct("soup[hot]", true));
    // Clearing the flag on the list entry takes annotated soup off the tray, while it stays valid
    // off the tray.
    level->possibleProducts[0].validForTray = false;
    EXPECT_TRUE(level->isValidProduct("soup[hot]", false));
    EXPECT_FALSE(level->isValidProduct("soup[hot]", true));
}

TEST_F(CorLevelQueriesTest, AnnotationsAreCutOut)
{
    const std::pair<const char*, const char*> cases[] = {
        {"soup[hot]#bread[1]", "soup#bread"}, {"soup", "soup"}, {"[x]", ""},
        // An unclosed bracket cuts to the end.
        {"a[b]c[d", "ac"}, {"a]b[", "a]b"},
    };
    // 'a]b[' shows that a ']' with no '[' before it is kept as text.
    for (const auto& [name, stripped] : cases)
        EXPECT_EQ(CorLevel::stripAnnotations(name), stripped) << name;
}

// The free in-play tables have 2 and 4 chairs; the 6 is taken and the 8 is out of play, so the
// largest is 4. Only false leaves it uncapped: absent, true and 0 (truthy in Lua) all cap it at
// maxTraySize 3.
TEST_F(CorLevelQueriesTest, TheLargestFreeTableCappedByTheHeroinesTray)
{
    const char* const fields[] = {"traySizeDeterminesCustomerGroupSize = false, ", "",
                                  "traySizeDeterminesCustomerGroupSize = true, ",
                                  "traySizeDeterminesCustomerGroupSize = 0, "};
    const int expected[] = {4, 3, 3, 3};
    const SmartPtr<CustomerGroup> seated(new CustomerGroup());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(fields[i]);
        const SmartPtr<CorLevel> level = makeCorLevel(std::string("return {class = 'CorLevel', ") + fields[i] +
                                                      R"(getDifficultyValue = same, values = {maxTraySize = 3},
            objects = {{class = 'Character', name = 'hero'}, {class = 'Tray', name = 'TRAY'}}})");
        addTable(level.get(), 2);
        addTable(level.get(), 4);
        addTable(level.get(), 6, seated.get());
        addTable(level.get(), 8, nullptr, false);
        EXPECT_EQ(run("return level.maxTableGroupSize").toInt(), expected[i]);
    }

    const SmartPtr<CorLevel> level = makeCorLevel("return {class = 'CorLevel'}");
    addTable(level.get(), 6, seated.get());
    // When the only table is taken, there is no free table and the answer is 0.
    EXPECT_EQ(level->maxTableGroupSize(), 0);
}

TEST_F(CorLevelQueriesTest, TablesAreEmptyByPlace)
{
    const SmartPtr<CorLevel> level = makeCorLevel("return {class = 'CorLevel'}");
    const SmartPtr<CustomerGroup> group(new CustomerGroup());
    addTable(level.get(), 2, nullptr, true, "inside");
    addTable(level.get(), 2, group.get(), false, "inside");
    // A table out of play does not count, so the taken 'inside' table leaves 'inside' empty.
    EXPECT_TRUE(check("return level:getAllTablesEmpty('') and level:getAllTablesEmpty('inside')"));
    addTable(level.get(), 4, group.get(), true, "terrace");
    // Places must match exactly: 'terr' matches no table and counts as empty, while '' covers
    // every table and so sees the taken terrace.
    EXPECT_TRUE(check("return level:getAllTablesEmpty('inside') and level:getAllTablesEmpty('terr')"));
    EXPECT_FALSE(check("return level:getAllTablesEmpty('terrace') or level:getAllTablesEmpty('')"));
}

TEST_F(CorLevelQueriesTest, FreeSpotsOfEveryDeskQueue)
{
    const SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'Counter', name = 'counter', queueDesc = {class = 'Queue', positions = {
                        {{10, 10}, {10, 20}, {10, 30}}, {{20, 10}, {20, 20}, {20, 30}}}}},
                   {class = 'Desk', name = 'bare'},
                   {class = 'Character', name = 'guest'}}})");
    // Two queue lines of three positions give 6 free spots; the bare desk has no queue and adds
    // none. With one guest queued, both flag values give 5 in this layout.
    EXPECT_EQ(run("return level:getCounterSpotsFree(true)").toInt(), 6);
    ASSERT_TRUE(check("return level:getCharacter('guest'):enterQueue(level:getDesk('counter').queue)"));
    EXPECT_EQ(run("return level:getCounterSpotsFree(true)").toInt(), 5);
    EXPECT_EQ(run("return level:getCounterSpotsFree(false)").toInt(), 5);
}

TEST_F(CorLevelQueriesTest, ACharactersTray)
{
    const SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'Character', name = 'hero'}, {class = 'Character', name = 'cook'},
                   {class = 'Character', name = 'waiter'}, {class = 'Tray', name = 'TRAY'}}})");
    Character* hero = level->getHero();
    Object* cook = level->findObject("cook");
    Object* waiter = level->findObject("waiter");
    Tray* home = level->getTray(hero);
    ASSERT_NE(home, nullptr);
    // The level's own 'TRAY' is the default and serves the heroine.
    EXPECT_TRUE(home->isDefaultTray);

    // A new tray serves nobody until a queue for its owner exists.
    run("made = level:addTray(level:getCharacter('cook'), false, 2)");
    ASSERT_EQ(level->trays.size(), 2);
    Tray* second = level->trays[1].get();
    EXPECT_TRUE(check("return made ~= nil and made.maxSize == 2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getParent(), level->getGuiLayer());
    EXPECT_FALSE(second->showsProducts);
    EXPECT_EQ(second->maxSize, 2);
    EXPECT_FALSE(second->isDefaultTray);
    // The cook still gets home: a tray serves a character only once getQueue has made a queue for
    // that character.
    EXPECT_EQ(level->getTray(cook), home);
    second->getQueue(cook);
    EXPECT_EQ(level->getTray(cook), second);
    EXPECT_EQ(level->getTray(hero), home);
    EXPECT_EQ(level->getTray(waiter), home);
    EXPECT_TRUE(check("return level:getTray(level:getCharacter('cook')) == made and level:getTray(hero) ~= made"));

    // Two default trays: the later one is the fallback.
    second->isDefaultTray = true;
    EXPECT_EQ(level->getTray(waiter), second);
    EXPECT_EQ(level->getTray(cook), second);

    // Without a default tray, a keyless queue or the heroine's serves the others.
    home->isDefaultTray = false;
    second->isDefaultTray = false;
    // With no default tray and no heroine's or keyless queue, the waiter gets null.
    EXPECT_EQ(level->getTray(waiter), nullptr);
    home->getQueue(hero);
    // The heroine's queue on home makes home serve the waiter and the null lookup; a keyless queue
    // on the second tray then takes the null lookup.
    EXPECT_EQ(level->getTray(waiter), home);
    EXPECT_EQ(level->getTray(nullptr), home);
    second->getQueue(nullptr);
    EXPECT_EQ(level->getTray(nullptr), second);
}

TEST_F(CorLevelQueriesTest, CustomerGroupsAreListedOnceByTheirMainCustomer)
{
    const SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'Customer', name = 'c1'}, {class = 'Customer', name = 'c2'},
                   {class = 'Object', name = 'bench', children = {{class = 'Customer', name = 'c3'}}},
                   {class = 'Customer', name = 'alone'}}})");
    const SmartPtr<CustomerGroup> group(new CustomerGroup());
    const SmartPtr<CustomerGroup> away(new CustomerGroup());
    // c3 is reached under the bench. The group of c2, c1 and c3 is listed once; 'away', whose only
    // customer is not in the level, and the ungrouped 'alone' are not listed.
    group->addCustomer(dynamic_cast<Customer*>(level->findObject("c2")));
    group->addCustomer(dynamic_cast<Customer*>(level->findObject("c1")));
    group->addCustomer(dynamic_cast<Customer*>(level->findObject("c3")));
    const SmartPtr<Customer> outside(new Customer());
    away->addCustomer(outside.get());
    // The group's Lua table is stored in a global so that Lua can compare it by identity.
    state->getGlobals()["three"] = group->getLuaTable();
    EXPECT_TRUE(check("local groups = level.customerGroups return #groups == 1 and groups[1] == three"));
}

TEST_F(CorLevelQueriesTest, CustomerTypesWeighedByTheChoicesMade)
{
    player->getRoomRecord("kitchen").customerBaseCounts["gardener"] = 2;
    player->getRoomRecord("diner").customerBaseCounts["dancer"] = 4;
    makeCorLevel("return {class = 'CorLevel', getDifficultyValue = same, values = {additionalCustomerAppearWeight = 5}}");
    run(R"(types = {{base = 'gardener', weight = 10.9, look = {'green'}}, {base = 'dancer', weight = -3.5},
                    {base = 'gardener', weight = '7'}, {base = 'nobody'}}
        weighed = level:reevaluateCustomerTypesWeight(types))");
    // Trace with additionalCustomerAppearWeight 5: gardener's count of 2 adds 10, so 10.9 gives 10
    // + 10 = 20 and '7' gives 7 + 10 = 17. The dancer's -3.5 gives -3, unchanged by the diner's
    // count of 4, and a missing weight gives 0.
    EXPECT_EQ(run("local w = {} for i, t in ipairs(weighed) do w[i] = tostring(t.weight) end "
                  "return table.concat(w, ' ')").toString(),
              "20 -3 17 0");
    // The result is a new list: inputs keep their weights and missing fields, and the look table
    // is copied with the same contents.
    EXPECT_TRUE(check("return types[1].weight == 10.9 and weighed[1].look ~= types[1].look and "
                      "weighed[1].look[1] == 'green' and types[4].weight == nil"));
}

TEST_F(CorLevelQueriesTest, TheForecastCountsTheChoicesThatBringEachType)
{
    run(R"(choiceDesc = {kitchen = {
            {upgradeGroup = 'corner', shiftId = 1, choice1 = {characterId = 'gardener'}, choice2 = {characterId = 'dancer'}},
            {upgradeGroup = 'door', shiftId = 2, choice1 = {characterId = 'dancer'}, choice2 = {characterId = 'gardener'}},
            {upgradeGroup = 'later', shiftId = 5, choice1 = {characterId = 'dancer'}}}})");
    // With shift 4 current, corner (shift 1) and door (shift 2) can count, and 'later' (shift 5)
    // cannot.
    player->setEpisodeAndShift(1, 4);
    SmartPtr<CorLevel> level = makeCorLevel("return {class = 'CorLevel', availableCustomerTypes = {"
                                            "{base = 'gardener', weight = 5}, {base = 'dancer'}, {base = 'cook'}}}");
    // Asking makes no records.
    EXPECT_EQ(level->countChosenCustomerType("dancer"), 0);
    EXPECT_TRUE(player->getUpgradeRecords().empty());
    EXPECT_TRUE(player->getRooms().empty());

    // Each box holds a Sprite holding a Label named 'count', which refreshForecast fills; the
    // lambda finds it by a recursive search.
    for (const char* type : {"gardener", "dancer"}) {
        SmartPtr<SpriteExt> box(new SpriteExt());
        SmartPtr<Label> count(new Label());
        count->setName("count");
        SmartPtr<Sprite> character(new Sprite());
        character->addChildRef(count);
        box->addChildRef(character);
        level->forecastBoxes[type] = box;
    }
    auto shown = [&](const char* type) {
        return dynamic_cast<Label*>(level->forecastBoxes[type]->findChild("count", true))->getText().str();
    };
    level->refreshForecast();
    EXPECT_EQ(shown("gardener"), "0");
    EXPECT_EQ(shown("dancer"), "0");

    // A made choice counts until a pending pick overrides it; a choice of a later shift never counts.
    player->setUpgradeSelection("corner", "a", true);
    player->setUpgradeSelection("later", "a", true);
    player->setUpgradeChoice("door", "a", "dancer");
    level->refreshForecast();
    // corner's made selection brings one gardener, and door's pending pick brings one dancer.
    EXPECT_EQ(shown("gardener"), "1");
    EXPECT_EQ(shown("dancer"), "1");
    player->setUpgradeChoice("corner", "b", "dancer");
    level->refreshForecast();
    // A pending pick for corner replaces its made selection, moving that count from gardener to
    // dancer.
    EXPECT_EQ(shown("gardener"), "0");
    EXPECT_EQ(shown("dancer"), "2");
    player->setUpgradeChoice("door", "c", "");
    // A pick with an empty character brings no type, so only corner's dancer is left.
    EXPECT_EQ(level->countChosenCustomerType("dancer"), 1);
}

TEST_F(CorLevelQueriesTest, DeskAndCustomerSearchesWalkTheLiveTree)
{
    const SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'Object', name = 'gone', children = {{class = 'Desk', name = 'hidden'},
                                                                  {class = 'Customer', name = 'lost'}}},
                   {class = 'Desk', name = 'outer', children = {{class = 'Counter', name = 'inner'}}},
                   {class = 'Customer', name = 'alone'}, {class = 'Customer', name = 'guest'}}})");
    level->findObject("gone")->setObsolete(true);
    NXVector<Desk*> desks;
    desks.push_back(nullptr);
    // collectDesks appends to the given vector and returns its new size: the leading nullptr plus
    // outer and inner makes 3. The desk under the obsolete 'gone' is skipped, and the nested
    // Counter follows its parent desk.
    EXPECT_EQ(Level::collectDesks(level->getGameLayer(), desks), 3);
    EXPECT_EQ(desks[1]->getName(), "outer");
    EXPECT_EQ(desks[2]->getName(), "inner");
    NXVector<Desk*> none;
    EXPECT_EQ(Level::collectDesks(nullptr, none), 0);
    EXPECT_EQ(CorLevel::findCustomerInGroup(nullptr), nullptr);
    EXPECT_EQ(CorLevel::findLeavingCustomer(nullptr), nullptr);

    const SmartPtr<CustomerGroup> group(new CustomerGroup());
    EXPECT_EQ(CorLevel::findCustomerInGroup(level->getGameLayer()), nullptr);
    group->addCustomer(dynamic_cast<Customer*>(level->findObject("guest")));
    group->addCustomer(dynamic_cast<Customer*>(level->findObject("lost")));
    // 'lost' comes earlier in the tree but lies under the obsolete 'gone', so the first grouped
    // customer found is guest.
    EXPECT_EQ(CorLevel::findCustomerInGroup(level->getGameLayer()), level->findObject("guest"));
    EXPECT_EQ(CorLevel::findLeavingCustomer(level->getGameLayer()), nullptr);
    group->setState("Leaving");
    // Once its group's state is 'Leaving', the same guest is found as leaving.
    EXPECT_EQ(CorLevel::findLeavingCustomer(level->getGameLayer()), level->findObject("guest"));
}

TEST_F(CorLevelQueriesTest, AHorizontalScaleLeavesTheHeightAlone)
{
    SmartPtr<Sprite> banner(new Sprite());
    banner->setScale({3.0f, 2.0f});
    const CurvePair linear(curveLinear, curveLinear);
    std::shared_ptr<ModifierScale> unfold = makeModifierScaleX(banner.get(), linear, 0.0f, 1.0f);
    driver->tree().add(unfold);
    // Only x is driven, from 0 to 1 along the linear curve, replacing the starting 3: x is 0.5
    // after 200 ms and 1 after 400 ms, while y keeps its 2.
    driver->frame(200);
    EXPECT_FLOAT_EQ(banner->getScale().x, 0.5f);
    EXPECT_FLOAT_EQ(banner->getScale().y, 2.0f);
    driver->frame(200);
    EXPECT_FLOAT_EQ(banner->getScale().x, 1.0f);
    EXPECT_FLOAT_EQ(banner->getScale().y, 2.0f);
}

} // namespace
