// Orders read from their descriptions against the level's products, taking products out of steps
// with the level's trigger, and the scripts' view of steps and orders.
#include "OrderFixture.h"

#include "engine/app/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using Names = std::vector<std::string>;

class OrderTest : public test::OrderTestBase {
protected:
    // A restaurant level that makes only "#soup".
    SmartPtr<CorLevel> soupLevel()
    {
        SmartPtr<CorLevel> level = makeCorLevel("return {class = 'CorLevel'}");
        level->addPossibleProduct("#soup");
        return level;
    }
};

struct ReadCase {
    const char* description;
    size_t steps;
    int currentIndex;
    bool hasCurrent;
    Names current;
};

TEST_F(OrderTest, DescriptionsMakeStepsInTheirShapes)
{
    const SmartPtr<CorLevel> level = soupLevel();
    const ReadCase cases[] = {
        {"return {class = 'Order', steps = {{'soup', '#tea'}, 'cake'}, step = 1}", 2, 1, true, {"#cake"}},
        {"return {class = 'Order', steps = {'pie', {'', 'jam'}}}", 2, 0, true, {"#pie"}},
        {"return {class = 'Order', items = {'a', 'b'}}", 1, 0, true, {"#a", "#b"}},
        {"return {class = 'Order', 'a', 5, x = 'c', 'b'}", 1, 0, true, {"#a", "#b"}},
        // A marked name stays only when the level makes it; a string step is taken unchecked.
        {"return {class = 'Order', steps = {{'#soup', '#tea', 'tea'}, '#tea'}}", 2, 0, true, {"#soup", "#tea"}},
        {"return {class = 'Order', '#tea'}", 0, 0, false, {}},
        // An empty name is kept; a table step that added nothing is not, the string step "" is.
        {"return {class = 'Order', steps = {{5}, 7, {x = 'a'}, ''}}", 1, 0, true, {""}},
        {"return {class = 'Order', steps = {}}", 0, 0, false, {}},
        {"return {class = 'Order', step = 3, 'a'}", 1, 3, false, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.description);
        const std::shared_ptr<Order> made = order(c.description);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getSteps().size(), c.steps);
        EXPECT_EQ(made->getCurrentStepIndex(), c.currentIndex);
        const Step* current = made->getCurrentStep();
        ASSERT_EQ(current != nullptr, c.hasCurrent);
        if (current) {
            EXPECT_EQ(names(current), c.current);
        }
    }
    // The string step's unchecked "#tea" is the second course of the fifth case.
    EXPECT_EQ(names(order("return {class = 'Order', steps = {'x', '#tea'}}")->getSteps()[1].get()), Names{"#tea"});
    // Empty names count for nothing, and an order without steps counts nothing.
    EXPECT_EQ(order("return {class = 'Order', items = {'', ''}}")->countProduct(""), 0);
    EXPECT_EQ(order("return {class = 'Order', steps = {}}")->countProduct("soup"), 0);

    // Without a restaurant level no list holds a marked name.
    Level::destroy(gCurrentLevel);
    EXPECT_TRUE(order("return {class = 'Order', '#soup'}")->getSteps().empty());
}

// A step of the given products, shown to scripts as the global "s".
TEST_F(OrderTest, TakingProductsOutOfAStep)
{
    soupLevel();
    run(R"(calls = {}
        function level:fireTrigger(name, delivered, entry)
            table.insert(calls, name .. ' ' .. delivered .. ' ' .. entry .. ' ' .. table.concat(s.productNames, ',') ..
                ' / ' .. table.concat(s.deliveredProductNames, ','))
        end)");
    struct TakeCase {
        const char* name;
        Names wanted;
        const char* script; // run with the step as s; its value is compared with result
        const char* result;
        Names left;
        Names delivered;
        int triggers;
    };
    const TakeCase cases[] = {
        {"the first of two alike goes", {"soup", "soup"}, "return s:removeProduct('#soup', true)", "true",
         {"#soup"}, {"#soup"}, 1},
        {"a bracketed name takes the plain entry", {"tea", "soup"}, "return s:removeProduct('#soup[hot]', true)",
         "true", {"#tea"}, {"#soup"}, 1},
        {"without deliver no trigger and no record", {"soup"}, "return s:removeProduct('#soup')", "true", {}, {}, 0},
        {"nothing matches", {"soup"}, "return s:removeProduct('#tea', true)", "false", {"#soup"}, {}, 0},
        {"comparison is exact", {"soup"}, "return s:removeProduct('soup', true)", "false", {"#soup"}, {}, 0},
        {"a part counts longer names", {"soup-bread", "soup", "", "tea"}, "return s:countProduct('soup[x]')", "2",
         {"#soup-bread", "#soup", "", "#tea"}, {}, 0},
        {"an empty part counts every named entry", {"soup", "", "tea"}, "return s:countProduct('')", "2",
         {"#soup", "", "#tea"}, {}, 0},
        {"deliverAll tells nobody", {"soup", "tea"},
         "s:deliverAll() return s.numProducts .. ' ' .. s.numProductsLeft", "2 0", {}, {"#soup", "#tea"}, 0},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        run("calls = {}");
        auto step = std::make_shared<Step>();
        for (const std::string& product : c.wanted)
            step->addProduct(product);
        name("s", *step);
        const std::string script = std::string("local r = (function() ") + c.script + " end)() return tostring(r)";
        EXPECT_EQ(run(script.c_str()).toString().str(), std::string(c.result));
        EXPECT_EQ(names(step.get()), c.left);
        EXPECT_EQ(names(step->getDeliveredProductNames()), c.delivered);
        EXPECT_EQ(run("return #calls").toInt(), c.triggers);
        EXPECT_EQ(step->getOriginalProductNames().size(), c.wanted.size());
    }

    // The trigger hears of the delivery while the step still wants the product, not yet delivered.
    auto step = std::make_shared<Step>();
    step->addProduct("tea");
    step->addProduct("soup");
    name("s", *step);
    const ProductEntry taken = step->takeProduct("#soup[hot]", true);
    EXPECT_EQ(taken.name, "#soup");
    EXPECT_EQ(run("return calls[1]").toString(), "orderDelivered #soup[hot] #soup #tea,#soup / ");
}

TEST_F(OrderTest, AHandlerThatTakesTheDeliveredProductLeavesTheOthers)
{
    soupLevel();
    run("function level:fireTrigger(name, delivered, entry) s:removeProduct(entry) end");
    auto step = std::make_shared<Step>();
    step->addProduct("soup");
    step->addProduct("tea");
    name("s", *step);
    EXPECT_TRUE(step->removeProduct("#soup", true));
    EXPECT_EQ(names(step.get()), Names{"#tea"});
    EXPECT_EQ(names(step->getDeliveredProductNames()), Names{"#soup"});

    // A level without the trigger reports a script error and the delivery goes on.
    run("level.fireTrigger = nil");
    std::string logged;
    setLogHook([&](const utf8string& message) { logged += message.str(); });
    EXPECT_TRUE(step->removeProduct("#tea", true));
    setLogHook(nullptr);
    EXPECT_NE(logged.find("LuaState error"), std::string::npos);
    EXPECT_EQ(step->getNumProductsLeft(), 0);

    // Without a restaurant level no hook runs: the delivery is only recorded.
    Level::destroy(gCurrentLevel);
    step->addProduct("pie");
    logged.clear();
    setLogHook([&](const utf8string& message) { logged += message.str(); });
    EXPECT_TRUE(step->removeProduct("#pie", true));
    setLogHook(nullptr);
    EXPECT_EQ(logged, "");
    EXPECT_EQ(names(step->getDeliveredProductNames()), (Names{"#soup", "#tea", "#pie"}));
}

TEST_F(OrderTest, CompletionAndCountsOverEverySteps)
{
    soupLevel();
    const std::shared_ptr<Order> made = order("return {class = 'Order', steps = {{'soup', 'tea'}, {'soup-bread'}}}");
    EXPECT_EQ(made->countProduct("soup"), 2);
    made->getSteps()[0]->removeProduct("#soup", true);
    made->getSteps()[1]->deliverAll();
    EXPECT_EQ(made->countProducts(), 2);
    name("o", *made);
    EXPECT_EQ(run("return table.concat(o.allDeliveredProductNames, ',')").toString(), "#soup,#soup-bread");

    // onOrderCompleted only when callable, with the order's table and the group.
    made->onCompleted(LuaVar(state, "group"));
    run("level.onOrderCompleted = function(self, order, group) done = {self == level, order == o, group} end");
    made->onCompleted(LuaVar(state, "group"));
    EXPECT_EQ(run("return tostring(done[1]) .. tostring(done[2]) .. done[3]").toString(), "truetruegroup");
}

TEST_F(OrderTest, ScriptNamesOfStepsAndOrders)
{
    soupLevel();
    const std::shared_ptr<Order> made = order("return {class = 'Order', steps = {{'soup', 'tea'}, 'cake'}}");
    name("o", *made);
    name("s", *made->getCurrentStep());
    struct NameCase {
        const char* script;
        const char* expected;
    };
    const NameCase cases[] = {
        {"return tostring(o.currentStep == s)", "true"},
        {"return table.concat(s.productNames, ',')", "#soup,#tea"},
        {"return tostring(s.productNames ~= s.productNames)", "true"},
        {"return s.numProductsLeft .. s.numProducts", "22"},
        {"s:addProduct('pie') return table.concat(s.originalProductNames, ',')", "#soup,#tea,#pie"},
        {"return tostring(s.originalProductNames ~= s.originalProductNames)", "true"},
        {"return tostring(s:removeProduct('#pie', true))", "true"},
        {"return table.concat(s.deliveredProductNames, ',')", "#pie"},
        {"return tostring(s.deliveredProductNames ~= s.deliveredProductNames)", "true"},
        {"return s:countProduct('tea') .. o:countProduct('a')", "12"},
        {"s:deliverAll() return s.numProductsLeft", "0"},
        {"return table.concat(o.allDeliveredProductNames, ',')", "#pie,#soup,#tea"},
        {"return tostring(o.allDeliveredProductNames ~= o.allDeliveredProductNames)", "true"},
        {"s.numProducts = 9 return s.numProducts", "3"},
        // A method called on something that is no step or order is a script error.
        {"return tostring(pcall(s.countProduct, {}, 'a'))", "false"},
        {"return tostring(pcall(o.countProduct, s, 'a'))", "false"},
        {"return tostring(pcall(s.deliverAll, nil))", "false"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script).toString().str(), std::string(c.expected));
    }
    made->setCurrentStepIndex(2);
    EXPECT_TRUE(check("return o.currentStep == nil"));
}

} // namespace
