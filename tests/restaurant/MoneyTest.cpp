// What customer groups pay and earn: money and tips by mood and place, the pay icon, the level's
// checkout record and its floaters, the delivery bonuses and what a delivery hands over.
#include "RestaurantFixture.h"
#include "feedback/NodeChildren.h"

#include "engine/app/GameWindow.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/widgets/Label.h"
#include "game/feedback/BonusFloater.h"
#include "game/feedback/FloaterSequence.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/shift/FloaterSequences.h"
#include "game/tasks/WorkTask.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;

namespace {

// Fixture for the money tests. SetUp registers the group and order factories and the script
// classes, loads a pay-icon image and a few icon resources, and sets the floater sequences'
// removal delay. Helpers build a floor, build groups from script, make orders and steps, read the
// newest floater sequence and step the clock.
class MoneyTest : public test::RestaurantTest {
protected:
    void SetUp() override
    {
        RestaurantTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        // Orders are registered through the shared factory; the helpers hold them by
        // std::shared_ptr.
        factory->registerFactory("CustomerGroup", std::make_shared<CustomerGroup::CustomerGroupFactory>());
        factory->registerSharedFactory("Order", std::make_shared<Order::OrderFactory>());
        // Floaters are labels: their setup runs through the class's script side.
        Label::registerClass(state);
        Step::registerClass(state);
        Order::registerClass(state);
        // A 64 x 16 image split by cols = 4 in the resource list; the pay icon tests read its
        // frames 0 to 3.
        folder.write("gfx/pay.png", NX2Test::makeSolidPng(64, 16, 255, 255, 255, 255));
        folder.write("money.lua", R"(resourceList = {
            {class = "Image", id = "pay_icon", file = "gfx/pay.png", sections = "icons", cols = 4},
            {class = "Image", id = "silvercoin", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "mood_heart", file = "gfx/icon.png", sections = "icons"},
            {class = "Image", id = "mood_heart_empty", file = "gfx/icon.png", sections = "icons"},
        })");
        resources->addResourceFile("money.lua");
        resources->readResourceList();
        // 5000 ms is longer than any single advance the tests make (at most 2000 ms).
        run("FloaterSequence_removeDelay = 5000");
    }

    void TearDown() override
    {
        // Drops the fixture's references to the groups before the base tear-down runs.
        groups.clear();
        RestaurantTest::TearDown();
    }

    SmartPtr<CorLevel> floorWith(const std::string& values, const std::string& extra = "")
    {
        // Example: floorWith("tip = 4") passes ", getDifficultyValue = same, values = {tip = 4}"
        // to makeFloor, and floorWith("") passes an empty values table; extra is appended after
        // the closing brace.
        return makeFloor((", getDifficultyValue = same, values = {" + values + "}" + extra).c_str());
    }

    // A group of one customer (at x, y, with the further fields given) made by the level's script;
    // the global of that name holds it.
    SmartPtr<CustomerGroup> group(const char* name, const std::string& fields, float x = 100.0f, float y = 200.0f,
                                  const std::string& customer = "")
    {
        // group("g", "startMood = 3") runs "g = level:newChild{class = 'CustomerGroup', customers
        // = {{class = 'Customer', x = 100.000000, y = 200.000000}}, startMood = 3}". The customer
        // string is pasted inside the customer's own table, so it must start with a comma. With
        // empty fields the table ends in ", }", which Lua accepts.
        run((std::string(name) + " = level:newChild{class = 'CustomerGroup', customers = {{class = 'Customer', x = " +
             std::to_string(x) + ", y = " + std::to_string(y) + customer + "}}, " + fields + "}")
                .c_str());
        // Reads the global back and unwraps the Lua link to its C++ object, casting through
        // GameNode to CustomerGroup.
        SmartPtr<CustomerGroup> made = SmartPtr<CustomerGroup>::dynamicCast(SmartPtr<GameNode>(
            dynamic_cast<GameNode*>(LuaObject::fromLink(run((std::string("return ") + name).c_str()).getRawCpp().getCppPointer()))));
        // Keeps a C++ reference to each group until TearDown.
        groups.push_back(made);
        return made;
    }

    // An order of one step whose products are all delivered, each with the choice tip given.
    static std::shared_ptr<Order> servedOrder(int products, int choiceTip = 0)
    {
        // Example: servedOrder(2, 4) gives one step with two "soup" entries, each with tipBonus 4,
        // all delivered. A pleased group's choice tip score for it is 2 x 4 = 8.
        auto order = std::make_shared<Order>();
        order->addStep();
        Step* step = order->getSteps()[0].get();
        for (int i = 0; i < products; ++i)
            step->addProduct("soup");
        for (ProductEntry& entry : step->productNames())
            entry.tipBonus = choiceTip;
        step->deliverAll();
        return order;
    }

    // Unlike servedOrder, nothing in the step is delivered. The delivery bonus tests pass it to
    // addBonusMoney with a count of how many products are being handed over.
    static std::shared_ptr<Step> stepOf(int products)
    {
        auto step = std::make_shared<Step>();
        for (int i = 0; i < products; ++i)
            step->addProduct("soup");
        return step;
    }

    // Credits are checked against the score's target.
    int32_t score() { return level->getScore().target; }

    // The floaters of the newest sequence in the fade layer.
    std::vector<BonusFloater*> lastFloaters()
    {
        std::vector<BonusFloater*> out;
        const std::vector<GameNode*> sequences = test::childrenOf(*level->getFadeLayer());
        // An empty fade layer, or a newest child that is not a FloaterSequence, gives an empty
        // list.
        auto* sequence = sequences.empty() ? nullptr : dynamic_cast<FloaterSequence*>(sequences.back());
        if (!sequence)
            return out;
        for (const WeakRef<BonusFloater>& floater : sequence->getFloaters())
            out.push_back(floater.peek());
        return out;
    }

    void advance(int ms)
    {
        // Steps the clock in frames of at most 10 ms. For example, advance(25) runs frames of 10,
        // 10 and 5.
        for (; ms > 0; ms -= 10)
            frame(std::min(ms, 10));
    }

    // Evaluates a Lua expression and returns its value as a string.
    std::string text(const char* expression) { return run((std::string("return ") + expression).c_str()).toString().str(); }

    std::vector<SmartPtr<CustomerGroup>> groups;
};

TEST_F(MoneyTest, PaymentByMoodProductsAndPlace)
{
    // Of these values, only the happy rates, the base tip, the table multiplier and the counter
    // multiplier are used by the assertions below.
    floorWith("moneyPerProductHappy = 5, tip = 2, tipHappy = 3, tableTipMultiplier = 1.5, moneyPerProductAnnoyed = 9,"
              "counterTipMultiplier = 0");
    SmartPtr<Table> table = place<Table>("t", "{class = 'Table', name = 't'}");
    SmartPtr<CustomerGroup> happy = group("happy", "startMood = 3");
    happy->assignTable(table.get());
    happy->setOrder(servedOrder(4));
    // At mood 3 the tip is the base 2 plus tipHappy 3, giving 5, before the table's multiplier is
    // applied.
    EXPECT_EQ(happy->calculateTipScore("tip"), 5);

    const int32_t before = score();
    // No checkout record is running, so the payment is not held for a register: it is credited on
    // the spot.
    happy->handleCustomerPay();
    // money 4 x 5 = 20, tip trunc(5 x 1.5) = 7: credited when the money floater is made.
    EXPECT_EQ(score(), before + 27);
    // The group goes on to its paying animation rather than straight to leaving.
    EXPECT_EQ(happy->getState(), CustomerGroup::STATE_PAYING_ANIMATION);
    EXPECT_EQ(level->groupsPaid, 1);
    EXPECT_EQ(level->checkoutHappy, 1);
    EXPECT_FALSE(level->runningCheckout);

    // Below Normal only the base tip, and no choice tip.
    SmartPtr<CustomerGroup> annoyed = group("annoyed", "startMood = 1");
    annoyed->setOrder(servedOrder(2, 4));
    EXPECT_EQ(annoyed->calculateTipScore("tip"), 2);
    // Mood 1 pays no choice tip, even though each of its two products carries 4.
    EXPECT_EQ(annoyed->calculateChoiceTipScore(), 0);
    SmartPtr<CustomerGroup> pleased = group("pleased", "startMood = 3");
    pleased->setOrder(servedOrder(2, 4));
    // At mood 3 the group gets both products' choice tips: 2 x 4.
    EXPECT_EQ(pleased->calculateChoiceTipScore(), 8);

    // Owing nothing (no order; the counter's tip multiplier 0): no entry, away at once.
    SmartPtr<CustomerGroup> free = group("free", "place = 'counter', startMood = 0");
    // Opens a record with no register, so the test can see that the free group adds no entry to
    // it.
    level->onCashRegisterStart(nullptr);
    free->handleCustomerPay();
    EXPECT_TRUE(level->runningCheckout->entries.empty());
    EXPECT_EQ(free->getState(), CustomerGroup::STATE_LEAVING);
}

TEST_F(MoneyTest, PayIconShowsTheMoodAndTheChoiceTipCoin)
{
    floorWith("");
    SmartPtr<CustomerGroup> g = group("g", "startMood = 3");
    // Expected frame by mood. Moods 0 and 1 share frame 0, and each mood above 1 moves one frame
    // on, so mood 4 shows frame 3.
    const int frames[] = {0, 0, 1, 2, 3};
    for (int mood = 0; mood <= 4; ++mood) {
        // makePayIcon takes the mood as an argument, so the group's own mood (3) does not matter
        // here.
        const SmartPtr<OrderBalloon> icon = g->makePayIcon(mood);
        ASSERT_EQ(icon->getSlotSprites().size(), 1);
        EXPECT_EQ(icon->getSlotSprites()[0]->getFrame(), frames[mood]) << mood;
    }
    SmartPtr<Sprite> icon;
    // Rebuilds the pay icon at the group's current mood and returns the first child of its slot
    // sprite, which is the coin. The icon is kept in the captured SmartPtr so it is still alive
    // while its child is inspected.
    const auto coinOf = [&g, &icon]() -> GameNode* {
        icon = g->createPayIcon(g->getMood());
        auto* balloon = dynamic_cast<OrderBalloon*>(icon.get());
        return balloon ? balloon->getSlotSprites()[0]->getFirstChild() : nullptr;
    };
    // No order means no choice tip, so no coin.
    EXPECT_EQ(coinOf(), nullptr);
    // One delivered product with a choice tip of 2 is enough to add the coin.
    g->setOrder(servedOrder(1, 2));
    GameNode* coin = coinOf();
    ASSERT_NE(coin, nullptr);
    EXPECT_FLOAT_EQ(coin->getX(), 37.42f);
    EXPECT_FLOAT_EQ(coin->getY(), 26.3f);
}

// The order a group takes gets its choice tips from the level's productSettings, by the kind of
// guest its main customer is ("base"); only delivered products pay them.
TEST_F(MoneyTest, TheOrderTakenCarriesTheChoiceTipsOfTheMainCustomersKind)
{
    floorWith("");
    // Settings are keyed by the product name with '#'. Only soup and tea carry choice tips; cake
    // is a special treat with none.
    run(R"(level.productSettings = {
        ['#soup'] = {choiceBonus = {gardener = {tip = 3.7}, dancer = {tip = 9}}},
        ['#tea'] = {choiceBonus = {dancer = {tip = 2}}},
        ['#cake'] = {specialTreat = true}})");
    // Formats each entry of each step as "tip/time ". Example: the dancer case yields "9/0 2/0 9/0
    // ".
    const auto tipsOf = [](const CustomerGroup& g) {
        std::string tips;
        for (const std::shared_ptr<Step>& step : g.getOrder()->getSteps())
            for (const ProductEntry& entry : step->getProductNames())
                tips += std::to_string(entry.tipBonus) + "/" + std::to_string(entry.timeBonus) + " ";
        return tips;
    };
    const struct {
        const char* kind;
        const char* order;
        const char* tips;
    } cases[] = {
        {", base = 'gardener'", "{'soup', 'tea', 'cake'}", "3/0 0/0 0/0 "},
        {", base = 'dancer'", "{steps = {{'soup'}, {'tea', 'soup'}}}", "9/0 2/0 9/0 "},
        {"", "{'soup', 'tea'}", "0/0 0/0 "},
        {", base = 'gardener'", "'soup'", "3/0 "},
    };
    for (const auto& c : cases) {
        // The kind string lands inside the customer's table, so base belongs to the main customer.
        SmartPtr<CustomerGroup> g = group("g", "startMood = 2", 100.0f, 200.0f, c.kind);
        run((std::string("g.order = ") + c.order).c_str());
        ASSERT_TRUE(g->getOrder()) << c.order;
        EXPECT_EQ(tipsOf(*g), c.tips) << c.kind << " " << c.order;
    }

    SmartPtr<CustomerGroup> g = group("paying", "startMood = 2", 100.0f, 200.0f, ", base = 'dancer'");
    run("paying.order = {'soup', 'tea'}");
    // Neither product is delivered yet, so nothing is paid.
    EXPECT_EQ(g->calculateChoiceTipScore(), 0);
    // Removing tea with true leaves the score at tea's 2. The undelivered soup's 9 stays out.
    g->getOrder()->getCurrentStep()->removeProduct("#tea", true);
    EXPECT_EQ(g->calculateChoiceTipScore(), 2);

    // A group with no one in it yet keeps the order as it came.
    run("empty = level:newChild{class = 'CustomerGroup', allowConstructEmpty = true} empty.order = 'soup'");
    EXPECT_TRUE(check("return empty.order ~= nil"));
}

// The pay icon a script asks of a character: a customer's group's, over its main customer, with
// the silver coin of a choice tip; anyone else's at the best mood, over itself.
TEST_F(MoneyTest, ACharacterShowsThePayIconOfItsGroupOrOfTheBestMood)
{
    floorWith("");
    run("level.productSettings = {['#soup'] = {choiceBonus = {gardener = {tip = 2}}}}");
    SmartPtr<CustomerGroup> g = group("g", "startMood = 2", 100.0f, 200.0f, ", base = 'gardener'");
    // Adds a second customer to g, then delivers the whole order so the gardener's choice tip of 2
    // is earned.
    run("second = level:newChild{class = 'Customer', x = 300, y = 200} g:addCustomer(second)"
        " g.order = {'soup'} g.order.currentStep:deliverAll()");
    SmartPtr<Hero> hero = place<Hero>("hero", "{class = 'Hero', name = 'hero'}");
    const auto payIconOver = [](SpriteExt& holder) { return dynamic_cast<OrderBalloon*>(holder.getOverhead().get()); };

    // Asked of the second customer, the icon is put over the group's main customer, not over
    // second.
    run("second:createPayIcon()");
    OrderBalloon* icon = payIconOver(*g->getMain());
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->getSlotSprites().size(), 1);
    // Frame 1 is the one for mood 2, the group's mood.
    EXPECT_EQ(icon->getSlotSprites()[0]->getFrame(), 1);
    EXPECT_NE(icon->getSlotSprites()[0]->getFirstChild(), nullptr) << "the choice tip's coin";

    run("hero:createPayIcon()");
    icon = payIconOver(*hero);
    ASSERT_NE(icon, nullptr);
    // Frame 3 is the mood 4 frame; the hero has no group, so there is no choice tip coin.
    EXPECT_EQ(icon->getSlotSprites()[0]->getFrame(), 3);
    EXPECT_EQ(icon->getSlotSprites()[0]->getFirstChild(), nullptr);
}

// Handed to a group through the order's script face, the products fly off the tray to the group's
// table (or its main customer without one); handed to anything else they shrink where they stand.
TEST_F(MoneyTest, AnOrdersDeliveryToAGroupFliesToItsTable)
{
    floorWith("");
    // The throw lasts 600 ms. onDeliver is stubbed so the level's hook does nothing here.
    run("globalThrowDuration = 600 function level:onDeliver() end");
    SmartPtr<Hero> hero = place<Hero>("hero", "{class = 'Hero', name = 'hero'}");
    Tray* tray = level->addTray(hero.get(), false, 3);
    SmartPtr<Table> table = place<Table>("t", "{class = 'Table', name = 't', x = 700, y = 500}");
    SmartPtr<CustomerGroup> g = group("g", "");
    g->assignTable(table.get());
    // Exposes the tray to Lua so the script call below can pass it.
    state->getGlobals()["tray"] = tray->getLuaTable();
    // Puts a "#soup" container holding an icon on the tray and has a one-soup order deliver it
    // from script to the target. Returns the icon, the part that moves.
    const auto deliverSoup = [&](const char* to) {
        SmartPtr<Sprite> product(new Sprite());
        product->setName("#soup");
        SmartPtr<Sprite> icon(new Sprite());
        product->addChild(icon.get());
        tray->addProduct(product);
        auto wanted = std::make_shared<Order>();
        wanted->addStep();
        wanted->getCurrentStep()->addProduct("soup");
        state->getGlobals()["o"] = wanted->getLuaTable();
        run((std::string("o:deliver(") + to + ", tray)").c_str());
        EXPECT_TRUE(tray->getProducts().empty()) << to;
        return icon;
    };
    const SmartPtr<Sprite> flying = deliverSoup("g");
    // Delivered to a group, the icon is lifted to the top layer for its flight.
    EXPECT_EQ(flying->getParent(), level->getTopLayer());
    frame(300);
    // 300 + 299 = 599 ms, just short of the 600 ms throw, so the icon should be within 2 units of
    // the table's centre.
    frame(299);
    const PointF at = flying->localToGlobal(0.0f, 0.0f);
    const PointF centre = table->getCenter();
    EXPECT_NEAR(at.x, centre.x, 2.0f);
    EXPECT_NEAR(at.y, centre.y, 2.0f);

    // A Lua string is not a group, so the icon is not lifted to the top layer.
    const SmartPtr<Sprite> shrinking = deliverSoup("'a table of the script'");
    EXPECT_NE(shrinking->getParent(), level->getTopLayer());
}

TEST_F(MoneyTest, CheckoutKeepsOneEntryPerGroupInFirstPlace)
{
    floorWith("");
    SmartPtr<CustomerGroup> a = group("a", "");
    SmartPtr<CustomerGroup> b = group("b", "");
    // A standalone record with no level attached, used only for its entry list.
    CheckoutFloaterSequence record(nullptr);
    record.set(a.get(), 10, 1);
    record.set(b.get(), 20, 0);
    // A second set for a: money 30 and choice tip 2 replace 10 and 1, and a keeps slot 0 ahead of
    // b.
    record.set(a.get(), 30, 2);
    ASSERT_EQ(record.entries.size(), 2);
    EXPECT_EQ(record.entries[0].group.get(), a.get());
    EXPECT_EQ(record.entries[0].money, 30);
    EXPECT_EQ(record.entries[0].choiceTip, 2);
    EXPECT_EQ(record.entries[1].money, 20);

    // Paying twice in one checkout counts the group once.
    run("values = nil");
    floorWith("tip = 4");
    SmartPtr<CustomerGroup> twice = group("twice", "startMood = 2");
    level->onCashRegisterStart(nullptr);
    // The second payment in the same checkout adds no entry and is not counted again.
    twice->handleCustomerPay();
    twice->handleCustomerPay();
    EXPECT_EQ(level->groupsPaid, 1);
    // Mood 2 counts as neutral.
    EXPECT_EQ(level->checkoutNeutral, 1);
    EXPECT_EQ(level->runningCheckout->entries.size(), 1);
}

TEST_F(MoneyTest, CheckoutFloatersChainAndSendTheGroupsAway)
{
    // Each group's money is the base tip 10 x 1. The register bonus is the 5 passed to
    // onCashRegisterEnd.
    floorWith("tip = 10, tableTipMultiplier = 1, registerX = 1");
    // Each floater prints its score through '%s'. The delays decide when the next floater in the
    // chain starts. The interpolation function the floaters call is stubbed to 1.
    run(R"(checkoutSequence = {
        checkout = {text = '%s', doScale = false, delayBeforeNextFloater = 300},
        checkoutChoiceTip = {text = '%s', doScale = false, delayBeforeNextFloater = 500},
        register = {text = '%s', doScale = false}}
        function getInterpolatedEmbedValueByValue(scales, value) return 1 end)");
    SmartPtr<CustomerGroup> first = group("first", "startMood = 2", 100.0f, 200.0f);
    first->setOrder(servedOrder(1, 4));
    SmartPtr<CustomerGroup> second = group("second", "startMood = 2", 300.0f, 200.0f);
    SmartPtr<Object> cashRegister = place<Object>("register", "{class = 'Object', x = 700, y = 400}");

    // Opens a checkout record at the register. The two payments below are held in it until the end
    // call.
    level->onCashRegisterStart(cashRegister.get());
    first->handleCustomerPay();
    second->handleCustomerPay();
    const int32_t before = score();
    level->onCashRegisterEnd(5);
    // Money, choice tip and the register bonus, each credited once.
    EXPECT_EQ(score(), before + 10 + 4 + 10 + 5);
    const std::vector<BonusFloater*> floaters = lastFloaters();
    ASSERT_EQ(floaters.size(), 4u);
    // The money and choice tip floaters carry their group's entry index (first is 0, second is 1).
    // The register's floater carries -1.
    EXPECT_EQ(floaters[0]->getTag(), 0);
    EXPECT_EQ(floaters[1]->getTag(), 0);
    EXPECT_EQ(floaters[2]->getTag(), 1);
    EXPECT_EQ(floaters[3]->getTag(), -1);
    EXPECT_EQ(floaters[3]->getBonusScores().size(), 1);
    // Each floater starts at its owner's floater position: the register's for the bonus, and each
    // group's main customer's for its own floaters.
    EXPECT_FLOAT_EQ(floaters[3]->getX(), cashRegister->getFloaterPosition().x);
    EXPECT_FLOAT_EQ(floaters[0]->getX(), first->getMain()->getFloaterPosition().x);
    EXPECT_FLOAT_EQ(floaters[2]->getX(), second->getMain()->getFloaterPosition().x);

    // The choice tip starts with the money, from the root; the next group follows the choice
    // tip (500 ms), not the money (300 ms); each group leaves after its last floater.
    advance(100);
    EXPECT_TRUE(floaters[0]->isStarted());
    EXPECT_TRUE(floaters[1]->isStarted());
    advance(300);
    // At 400 ms the second group's floater has not started, although the money floater's 300 ms
    // delay has passed.
    EXPECT_FALSE(floaters[2]->isStarted());
    EXPECT_EQ(first->getState(), CustomerGroup::STATE_PAYING_ANIMATION);
    // At 600 ms the choice tip's 500 ms has run, so the second group's floater starts and the
    // first group, with its floaters done, leaves.
    advance(200);
    EXPECT_TRUE(floaters[2]->isStarted());
    EXPECT_EQ(first->getState(), CustomerGroup::STATE_LEAVING);
    EXPECT_EQ(second->getState(), CustomerGroup::STATE_PAYING_ANIMATION);
    // 300 ms later the second group has left too.
    advance(300);
    EXPECT_EQ(second->getState(), CustomerGroup::STATE_LEAVING);

    // Nothing for a bonus or choice tip of 0; a bonus without a register floats at the centre.
    SmartPtr<CustomerGroup> plain = group("plain", "startMood = 2");
    level->onCashRegisterStart(nullptr);
    plain->handleCustomerPay();
    // A bonus of 0 and no order give only the money floater.
    level->onCashRegisterEnd(0);
    EXPECT_EQ(lastFloaters().size(), 1u);
    SmartPtr<CustomerGroup> third = group("third", "startMood = 2");
    level->onCashRegisterStart(nullptr);
    third->handleCustomerPay();
    // A bonus of 3 with no register adds a second floater, placed at the centre of the window (or
    // at 0, 0 if there is no window).
    level->onCashRegisterEnd(3);
    ASSERT_EQ(lastFloaters().size(), 2u);
    const GameWindow* window = app->getGameWindow();
    EXPECT_FLOAT_EQ(lastFloaters()[1]->getX(), window ? window->getUnitWidth() * 0.5f : 0.0f);
    EXPECT_FLOAT_EQ(lastFloaters()[1]->getY(), window ? window->getUnitHeight() * 0.5f : 0.0f);
}

TEST_F(MoneyTest, NoPaymentIsDroppedOrCreditedTwice)
{
    floorWith("tip = 10");
    SmartPtr<CustomerGroup> a = group("a", "startMood = 2");
    SmartPtr<CustomerGroup> b = group("b", "startMood = 2");
    const int32_t registerUses = player->getGameStatistics().timesRegisterUsed;
    const int32_t before = score();
    level->onCashRegisterStart(nullptr);
    a->handleCustomerPay();
    // A second start plays the first record rather than dropping it, without counting a use.
    level->onCashRegisterStart(nullptr);
    EXPECT_EQ(score(), before + 10);
    EXPECT_EQ(player->getGameStatistics().timesRegisterUsed, registerUses);
    b->handleCustomerPay();
    // b's payment went into the new record, and this end credits it: 10 + 10 in all. Only this end
    // counts a register use.
    level->onCashRegisterEnd(0);
    EXPECT_EQ(score(), before + 20);
    EXPECT_EQ(player->getGameStatistics().timesRegisterUsed, registerUses + 1);
    // 2000 ms is enough for both groups' floaters to finish and for both groups to leave.
    advance(2000);
    EXPECT_EQ(a->getState(), CustomerGroup::STATE_LEAVING);
    EXPECT_EQ(b->getState(), CustomerGroup::STATE_LEAVING);

    // A group pays once: while its floaters play, and after it left.
    SmartPtr<CustomerGroup> c = group("c", "startMood = 2");
    // Paid with no record running, so it is credited at once.
    c->handleCustomerPay();
    const int32_t paid = score();
    c->handleCustomerPay();
    advance(2000);
    c->handleCustomerPay();
    EXPECT_EQ(score(), paid);
    // a, b and c, each counted once.
    EXPECT_EQ(level->groupsPaid, 3);

    // An end without a record still counts a use of the register.
    level->onCashRegisterEnd(0);
    EXPECT_EQ(player->getGameStatistics().timesRegisterUsed, registerUses + 3);
}

TEST_F(MoneyTest, APaymentFromAStateHookOfThePlayOpensItsOwnRecord)
{
    floorWith("tip = 10");
    SmartPtr<CustomerGroup> a = group("a", "startMood = 2");
    SmartPtr<CustomerGroup> b = group("b", "startMood = 2");
    // While a's record plays, a's entry into its paying animation makes b pay. b's payment must
    // find its own record and not be lost.
    run(R"(function level:onCustomerGroupStateEnter(group, state)
        if state == 'PayingAnimation' and group == a then b:handleCustomerPay() end
    end)");
    const int32_t before = score();
    level->onCashRegisterStart(nullptr);
    a->handleCustomerPay();
    level->onCashRegisterEnd(0);
    // a's 10 and b's 10, both credited by the time the end call returns.
    EXPECT_EQ(score(), before + 20);
    EXPECT_EQ(b->getState(), CustomerGroup::STATE_PAYING_ANIMATION);
    // Neither record is left running.
    EXPECT_FALSE(level->runningCheckout);
}

TEST_F(MoneyTest, ScriptFloaterTakesANamedDescription)
{
    floorWith("");
    run("checkoutSequence = {checkout = {text = '$%s', doScale = false}}");
    // The sequence id names the script global checkoutSequence, and the floater id picks its
    // 'checkout' description. Score 12 fills '%s', giving "$12".
    const SmartPtr<FloaterSequence> sequence = level->createScoreFloater(
        run("return {id = 'checkoutSequence', floater = {id = 'checkout', score = 12}}"));
    ASSERT_TRUE(sequence);
    ASSERT_EQ(sequence->getFloaters().size(), 1);
    EXPECT_EQ(sequence->getFloaters()[0].peek()->getText(), utf8string("$12"));
}

TEST_F(MoneyTest, DeliveryBonusesForFullOrdersAndChains)
{
    // 7.9 is truncated to 7. The chain values are read by chain length: a chain of 1 pays
    // moneyCustomerChain2 (11), a chain of 2 pays moneyCustomerChain3 (13).
    floorWith("moneyFullOrderAtOncePerProduct = 7.9, moneyCustomerChain2 = 11, moneyCustomerChain3 = 13");
    SmartPtr<CustomerGroup> g = group("g", "");
    const std::shared_ptr<Step> one = stepOf(1);
    const std::shared_ptr<Step> three = stepOf(3);
    // Opens the delivery record that addBonusMoney writes into.
    level->beginDeliveryBonuses();
    DeliverFloaterSequence* record = level->runningDelivery.get();
    struct Case {
        int count;
        Step* step;
        int chain;
        bool fullOrder;
        int chainValue;
    };
    // Case by case: 1 of a one-product step earns nothing. 3 of 3 earns a full order bonus of 7
    // with count 3. 2 of 3 at chain 1 earns chain bonus 11 with count 2. 1 of 3 at chain 2 earns
    // 13 with count 3.
    for (const Case& c : {Case{1, one.get(), 0, false, 0}, Case{3, three.get(), 0, true, 0},
                          Case{2, three.get(), 1, false, 11}, Case{1, three.get(), 2, false, 13}}) {
        level->customerChainLength = c.chain;
        // Cleared each round so records[0] holds only this call's bonuses.
        record->records.clear();
        g->addBonusMoney(c.count, 0, c.step);
        const NXVector<DeliveryBonus> none;
        // No record at all is read as no bonuses.
        const NXVector<DeliveryBonus>& bonuses = record->records.empty() ? none : record->records[0].bonuses;
        ASSERT_EQ(bonuses.size(), (c.fullOrder ? 1 : 0) + (c.chainValue ? 1 : 0)) << c.count << " " << c.chain;
        if (c.fullOrder) {
            // Flat, not per product.
            EXPECT_EQ(bonuses[0].kind, DeliveryBonus::FULL_ORDER);
            EXPECT_EQ(bonuses[0].value, 7);
            EXPECT_EQ(bonuses[0].count, 3.0f);
        }
        if (c.chainValue) {
            EXPECT_EQ(bonuses.back().kind, DeliveryBonus::CHAIN);
            EXPECT_EQ(bonuses.back().value, c.chainValue);
            EXPECT_EQ(bonuses.back().count, static_cast<float>(c.chain + 1));
        }
    }
    // One full order and two chains across the four cases.
    EXPECT_EQ(level->fullOrderAtOnce, 1);
    EXPECT_EQ(level->customerChains, 2);
}

TEST_F(MoneyTest, ADeliveryPlaysFullOrdersThenOneCombo)
{
    floorWith("");
    run(R"(deliverSequence = {fullOrder = {text = '%s', doScale = false},
        deliverCombo = {text = '%s', doScale = false, extraText = {text = 'x%s'}}})");
    SmartPtr<CustomerGroup> g = group("g", "");
    level->beginDeliveryBonuses();
    DeliverFloaterSequence& record = *level->runningDelivery;
    // Three chain bonuses and two full order bonuses, interleaved, all for the same group.
    record.addChainBonus(g.get(), 30, 2);
    record.addFullOrderBonus(g.get(), 7, 3);
    record.addChainBonus(g.get(), 10, 4);
    record.addChainBonus(g.get(), 20, 3);
    record.addFullOrderBonus(g.get(), 8, 2);
    const int32_t before = score();
    // Plays and closes the record.
    level->flushDeliveryBonuses();
    EXPECT_FALSE(level->runningDelivery);
    // Each floater credits its last bonus: 7, 8, and the combo its largest.
    EXPECT_EQ(score(), before + 7 + 8 + 30);
    const std::vector<BonusFloater*> floaters = lastFloaters();
    ASSERT_EQ(floaters.size(), 3u);
    EXPECT_EQ(floaters[0]->getBonusScores()[0], 7);
    EXPECT_EQ(floaters[1]->getBonusScores()[0], 8);
    // The combo lists its chain values in ascending order, whatever order they were added in.
    EXPECT_EQ(floaters[2]->getBonusScores(), (NXVector<int32_t>{10, 20, 30}));
    ASSERT_TRUE(floaters[2]->getExtraLabel());
    // The extra label shows the highest count (4, from the bonus of 10), not the count of the
    // largest value (30, count 2).
    EXPECT_EQ(floaters[2]->getExtraLabel()->getText(), utf8string("x4"));
    EXPECT_EQ(floaters[2]->getTag(), 1);
}

TEST_F(MoneyTest, NoDeliveryBonusIsLostBetweenTwoWorkers)
{
    floorWith("moneyFullOrderAtOncePerProduct = 7");
    SmartPtr<CustomerGroup> a = group("a", "");
    SmartPtr<CustomerGroup> b = group("b", "");
    const std::shared_ptr<Step> step = stepOf(2);
    const int32_t before = score();
    // Started A, started B, finished A, finished B.
    level->beginDeliveryBonuses();
    level->beginDeliveryBonuses();
    a->addBonusMoney(2, 0, step.get());
    level->flushDeliveryBonuses();
    b->addBonusMoney(2, 0, step.get());
    level->flushDeliveryBonuses();
    // Each group's 2 of 2 products earn 7, so 14 in all.
    EXPECT_EQ(score(), before + 14);
    // A start while a record holds bonuses plays them first.
    a->addBonusMoney(2, 0, step.get());
    level->beginDeliveryBonuses();
    // The bonus added with no open record is credited by this start.
    EXPECT_EQ(score(), before + 21);
    level->flushDeliveryBonuses();
    // The flush after it finds nothing new to credit.
    EXPECT_EQ(score(), before + 21);
}

TEST_F(MoneyTest, ADeliveryHandsOverOnlyWhileTheGroupOrders)
{
    floorWith("moneyFullOrderAtOncePerProduct = 7");
    // Cake raises the mood by 2 as a special treat, and tea by the default.
    run(R"(productSettings = {cake = {specialTreat = true, specialTreatExtraMood = 2}, tea = {specialTreat = true}}
        level.productSettings = productSettings
        wrong = 0
        delivered = {}
        function level:onDeliver(order, group, names) end)");
    SmartPtr<Hero> hero = place<Hero>("hero", "{class = 'Hero', name = 'hero'}");
    Tray* tray = level->addTray(hero.get(), false, 3);
    // isDefaultTray is set before any product is put on the tray.
    tray->isDefaultTray = true;
    const auto putOnTray = [tray](const char* name) {
        // A product on the tray is a container holding its icon.
        SmartPtr<Sprite> product(new Sprite());
        product->setName(name);
        SmartPtr<Sprite> icon(new Sprite());
        product->addChild(icon.get());
        tray->addProduct(product);
    };
    SmartPtr<CustomerGroup> g = group("g", "startMood = 1");
    run("local main = g.customers[1] function main:doWrongAnimation(task) wrong = wrong + 1 end"
        " function g:onOrderDelivered(count) delivered[#delivered + 1] = count end");
    auto order = std::make_shared<Order>();
    order->addStep();
    order->getSteps()[0]->addProduct("cake");
    order->getSteps()[0]->addProduct("tea");
    g->setOrder(order);
    // The task the hero would run to reach the group's main customer.
    const auto task = std::make_shared<WorkTask>(hero.get(), g->getMain());

    // Eating: nothing handed over, but a running record is still played.
    g->setState(CustomerGroup::STATE_EATING);
    putOnTray("cake");
    level->beginDeliveryBonuses();
    // A full order of 2 products, 7 in bonus, waiting in the record.
    g->addBonusMoney(2, 0, order->getSteps()[0].get());
    const int32_t before = score();
    // The group is eating, so the cake stays on the tray and no hook runs. The record is still
    // played and its 7 credited.
    g->receiveDelivery(task.get());
    EXPECT_EQ(score(), before + 7);
    EXPECT_EQ(tray->getProducts().size(), 1);
    EXPECT_TRUE(check("return #delivered == 0 and wrong == 0"));

    // Ordering: both treats taken, the mood up by 2 and by the default 1.
    g->setState(CustomerGroup::STATE_ORDERING);
    putOnTray("tea");
    // Cake and tea are both taken: onOrderDelivered gets 2, and the mood goes 1 + 2 + 1 = 4.
    g->receiveDelivery(task.get());
    EXPECT_TRUE(check("return #delivered == 1 and delivered[1] == 2 and wrong == 0"));
    EXPECT_EQ(g->getMood(), 4);
    EXPECT_TRUE(tray->getProducts().empty());

    // Nothing fits: the wrong animation, only for a worker without tasks.
    g->receiveDelivery(task.get());
    EXPECT_TRUE(check("return wrong == 1 and delivered[2] == 0"));
    // With a task queued for the hero, the wrong animation is skipped.
    run("taskSystem:addTask({class = 'WalkToTask', actor = hero, target = {x = 500, y = 500}})");
    g->receiveDelivery(task.get());
    EXPECT_TRUE(check("return wrong == 1"));
}

} // namespace

namespace {

TEST_F(MoneyTest, MouseTickShowsAClickableObjectAfterItsDelay)
{
    floorWith("");
    SmartPtr<Object> object = place<Object>("o", "{class = 'Object', clickable = true, showDelay = 40}");
    // Counts doShow calls and makes the level's mouseTick the object's tick.
    run("shown = 0 function o:doShow() shown = shown + 1 end o.onTick = level.mouseTick");
    // The shift must be running for the delay to count down.
    level->shiftState = CorLevel::SHIFT_RUNNING;
    for (int i = 0; i < 3; ++i)
        object->GameNode::update(16);
    EXPECT_TRUE(check("return shown == 1 and o.showDelay == -8"));
    level->isShiftClosed = true;
    // With the shift closed, the delay stays at -8 and nothing more is shown.
    object->GameNode::update(16);
    EXPECT_TRUE(check("return shown == 1 and o.showDelay == -8"));
    level->isShiftClosed = false;
    object->setClickable(false);
    // No longer clickable: no further show.
    object->GameNode::update(16);
    EXPECT_TRUE(check("return shown == 1"));
}

} // namespace
