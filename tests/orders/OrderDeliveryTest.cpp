// Deliveries from the heroine's tray to an order: what the current step takes, what the level's
// onDeliver hears and decides, which products leave the tray, and the customer group's delivery
// with its special treats.
#include "OrderFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using Names = std::vector<std::string>;

// Each test gets a fresh level with a hero and a tray holding at most three products. Scripts see
// that tray as the global tray. The level's onDeliver records every call in heard and returns the
// global answer, which each case sets before it delivers.
class OrderDeliveryTest : public test::OrderTestBase {
protected:
    void SetUp() override
    {
        OrderTestBase::SetUp();
        level = makeCorLevel(R"(return {class = 'CorLevel', resourceSection = 'menu', getDifficultyValue = same,
            values = {maxTraySize = 3}, objects = {{class = 'Character', name = 'hero'}, {class = 'Tray', name = 'TRAY'}}})");
        tray = level->getTray(level->getHero());
        ASSERT_NE(tray, nullptr);
        // The script global must be the same tray as the member, so o:deliver('group', tray) and
        // the C++ checks look at one set of products.
        run("tray = level:getTray(level:getCharacter('hero'))");
        // fireTrigger is a no-op so that steps giving up products on delivery find a callable
        // trigger. onDeliver stores the names joined with commas, so an empty list is heard as "".
        run(R"(heard = {}
            function level:fireTrigger() end
            function level:onDeliver(order, group, names)
                table.insert(heard, {order = order, group = group, names = table.concat(names, ',')})
                return answer
            end)");
    }

    void TearDown() override
    {
        // The tray pointer comes from the level, so it is cleared before the level is released.
        tray = nullptr;
        level.reset();
        OrderTestBase::TearDown();
    }

    void putOnTray(const Names& products)
    {
        // Products are made through the hero's queue on the tray, in the order given, which is the
        // order onTray lists them.
        for (const std::string& name : products)
            ASSERT_NE(tray->getQueue(level->getHero()).makeProduct(name, LuaVar()), nullptr);
    }

    Names onTray() const
    {
        Names list;
        for (const SmartPtr<Sprite>& product : tray->getProducts())
            list.push_back(product->getName().str());
        return list;
    }

    // An order of one step wanting the products, known to scripts as "o".
    std::shared_ptr<Order> wanting(const Names& products)
    {
        auto made = std::make_shared<Order>();
        made->addStep();
        for (const std::string& name : products)
            made->getCurrentStep()->addProduct(name);
        name("o", *made);
        return made;
    }

    static std::string joined(const LuaVar& names)
    {
        std::string text;
        // Lua lists start at 1, so this runs from 1 to length; {"#soup", "#tea"} gives
        // "#soup,#tea".
        for (int i = 1; i <= names.length(); ++i)
            text += (i > 1 ? "," : "") + names.at(i).toString().str();
        return text;
    }

    SmartPtr<CorLevel> level;
    Tray* tray = nullptr;
};

TEST_F(OrderDeliveryTest, TheStepTakesWhatItWantsFromTheTray)
{
    struct Case {
        const char* name;
        Names wanted;
        Names products;
        const char* answer; // what onDeliver returns
        int countable;      // countItemsToDeliver before the delivery
        const char* result; // the names returned; "nil" for none
        Names left;
        Names stays;
    };
    // Wanted names gain a '#', as the left column shows. The result follows tray order, not step
    // order, and a bracketed product matches but countItemsToDeliver gives 0 for it. With answer
    // true the step still gives up its product, but the tray keeps everything. Answer 1 lets the
    // product leave, so only the boolean true keeps products on the tray.
    const Case cases[] = {
        {"both wanted, in tray order", {"tea", "soup"}, {"#soup", "#tea"}, "nil", 2, "#soup,#tea", {}, {}},
        {"a bracketed product matches, uncounted", {"soup"}, {"#soup[hot]"}, "nil", 0, "#soup[hot]", {}, {}},
        {"one of two alike", {"soup"}, {"#soup", "#soup"}, "nil", 1, "#soup", {}, {"#soup"}},
        {"nothing wanted", {"cake"}, {"#soup"}, "nil", 0, "nil", {"#cake"}, {"#soup"}},
        {"handled by the script", {"soup"}, {"#soup", "#tea"}, "true", 1, "#soup", {}, {"#soup", "#tea"}},
        {"a true value is not true", {"soup"}, {"#soup"}, "1", 1, "#soup", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every product goes toward no target, so each case starts from an empty tray.
        tray->removeProductsTowards(tray->getProducts(), nullptr);
        putOnTray(c.products);
        const std::shared_ptr<Order> made = wanting(c.wanted);
        // answer is given as Lua source, so "nil", "true" and "1" become those Lua values.
        run((std::string("heard = {} answer = ") + c.answer).c_str());
        EXPECT_EQ(made->countItemsToDeliver(tray), c.countable);
        const LuaVar result = run("return o:deliver('group', tray)");
        EXPECT_EQ(result.isNil() ? std::string("nil") : joined(result), c.result);
        EXPECT_EQ(names(made->getCurrentStep()), c.left);
        EXPECT_EQ(onTray(), c.stays);
        // The hook hears every delivery, also one that took nothing.
        EXPECT_EQ(run("return #heard").toInt(), 1);
        // A delivery that took nothing is heard with an empty list, which joins to "".
        const std::string heardNames = c.result == std::string("nil") ? "" : c.result;
        EXPECT_EQ(run("return heard[1].names").toString().str(), heardNames);
        EXPECT_TRUE(check("return heard[1].order == o and heard[1].group == 'group'"));
    }

    // Without a current step or a tray nothing happens, and nil comes back.
    const std::shared_ptr<Order> made = wanting({"soup"});
    run("heard = {}");
    EXPECT_TRUE(check("return o:deliver(nil, nil) == nil and o:countItemsToDeliver(nil) == 0"));
    // Steps count from 0, so index 1 of this one-step order leaves no current step.
    made->setCurrentStepIndex(1);
    EXPECT_TRUE(check("return o:deliver(nil, tray) == nil and o:countItemsToDeliver(tray) == 0"));
    EXPECT_EQ(run("return #heard").toInt(), 0);
    // Passing the tray as self is not an order, so the call fails.
    EXPECT_TRUE(check("return not pcall(o.deliver, tray, nil, tray)"));
}

TEST_F(OrderDeliveryTest, DeliveredProductsCountOverEveryStep)
{
    // The first step takes one #soup. After the move to index 1, the second step takes #tea and
    // the remaining #soup, so the delivered count is 1 + 2 = 3 and the tray empties.
    putOnTray({"#soup", "#tea", "#soup"});
    const std::shared_ptr<Order> made = order("return {class = 'Order', steps = {{'soup'}, {'tea', 'soup'}}}");
    made->deliver(LuaVar(), tray);
    made->setCurrentStepIndex(1);
    made->deliver(LuaVar(), tray);
    EXPECT_EQ(made->countProducts(), 3);
    EXPECT_TRUE(onTray().empty());
}

TEST_F(OrderDeliveryTest, TheGroupsDeliveryTakesTheTreatsItAccepts)
{
    // Only #cookie is marked as a special treat; the other products get their settings entries
    // during delivery.
    run("level.productSettings = {['#cookie'] = {specialTreat = true}}");
    struct Case {
        const char* name;
        const char* accepts; // the group's acceptsSpecialTreat; "nil" for none
        Names wanted;
        Names entries; // the taken entries' names, "" for an accepted treat not wanted
        Names items;
    };
    // An accepted treat that no step wants is taken with an empty entry name, but the cookie
    // itself is still in items. A group without acceptsSpecialTreat takes it, and a truthy 1
    // counts as acceptance. A refusal drops it unless the step wants cookie.
    const Case cases[] = {
        {"no answer accepts", "nil", {"soup"}, {"", "#soup"}, {"#cookie", "#soup"}},
        {"refused", "function(self, name) asked = name return false end", {"soup"}, {"#soup"}, {"#soup"}},
        {"accepted", "function(self, name) asked = name return 1 end", {"soup"}, {"", "#soup"}, {"#cookie", "#soup"}},
        {"refused but wanted", "function() return false end", {"cookie"}, {"#cookie"}, {"#cookie"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tray->removeProductsTowards(tray->getProducts(), nullptr);
        putOnTray({"#cookie", "#soup"});
        const std::shared_ptr<Order> made = wanting(c.wanted);
        // The group is built from Lua source, so accepts is either nil or a function expression.
        run((std::string("heard = {} answer = nil asked = nil group = {acceptsSpecialTreat = ") + c.accepts + "}").c_str());
        NXVector<SmartPtr<Sprite>> items;
        NXVector<ProductEntry> entries;
        // With answer nil, deliverProduct returns false and fills the two lists passed in.
        EXPECT_FALSE(made->deliverProduct(run("return group"), items, entries, tray));
        EXPECT_EQ(names(entries), c.entries);
        Names itemNames;
        for (const SmartPtr<Sprite>& item : items)
            itemNames.push_back(item->getName().str());
        EXPECT_EQ(itemNames, c.items);
        // The tray is the caller's business.
        EXPECT_EQ(onTray(), (Names{"#cookie", "#soup"}));
        EXPECT_TRUE(check("return heard[1].group == group"));
        // Only the cases whose function records asked check that the treat's name was passed to
        // it.
        if (std::string(c.accepts).find("asked") != std::string::npos) {
            EXPECT_EQ(run("return asked").toString(), "#cookie");
        }
    }
    // Every tray product's entry of the settings now exists; the hook's true is the answer.
    EXPECT_TRUE(check("return type(level.productSettings['#soup']) == 'table'"));
    // Once the hook returns true, deliverProduct also returns true, here with no group.
    run("answer = true");
    NXVector<SmartPtr<Sprite>> items;
    NXVector<ProductEntry> entries;
    EXPECT_TRUE(wanting({"soup"})->deliverProduct(LuaVar(), items, entries, tray));
    // Without a current step or a tray: false, nothing taken.
    EXPECT_FALSE(wanting({"soup"})->deliverProduct(LuaVar(), items, entries, nullptr));
}

} // namespace
