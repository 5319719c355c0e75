// Orders read from their descriptions, and the order balloon's slot grid: truncation, the marker's
// cell and the frame size a grid needs.
#include "level/LevelFixture.h"

#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

class OrderTest : public test::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("Order", std::make_shared<Order::OrderFactory>());
        factory->registerSharedFactory("Step", std::make_shared<Step::StepFactory>());
        factory->registerFactory("OrderBalloon", std::make_shared<OrderBalloon::OrderBalloonFactory>());
    }

    std::shared_ptr<Order> order(const char* description)
    {
        return std::dynamic_pointer_cast<Order>(app->getObjectFactory()->createShared(run(description)));
    }

    static std::vector<std::string> names(const Step* step)
    {
        std::vector<std::string> list;
        for (const ProductEntry& entry : step->getProductNames())
            list.push_back(entry.name.str());
        return list;
    }

    // A step wanting n products.
    static std::shared_ptr<Step> wanting(int n)
    {
        auto step = std::make_shared<Step>();
        for (int i = 0; i < n; ++i)
            step->addProduct("dish" + std::to_string(i));
        return step;
    }
};

using Names = std::vector<std::string>;

struct ReadCase {
    const char* description;
    size_t steps;
    int currentIndex;
    Names current; // empty: no current step expected when hasCurrent is false
    bool hasCurrent;
};

TEST_F(OrderTest, DescriptionsMakeStepsInTheirShapes)
{
    const ReadCase cases[] = {
        {"return {class = 'Order', steps = {{'soup', '#tea'}, 'cake'}, step = 1}", 2, 1, {"#cake"}, true},
        {"return {class = 'Order', steps = {'pie', {'', 'jam'}}}", 2, 0, {"#pie"}, true},
        {"return {class = 'Order', items = {'a', 'b'}}", 1, 0, {"#a", "#b"}, true},
        {"return {class = 'Order', 'a', 5, x = 'c', 'b'}", 1, 0, {"#a", "#b"}, true},
        {"return {class = 'Order', steps = {{5}, 7, ''}}", 1, 0, {""}, true},
        {"return {class = 'Order', steps = {}}", 0, 0, {}, false},
        {"return {class = 'Order', step = 3, 'a'}", 1, 3, {}, false},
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
    const std::shared_ptr<Order> twoCourses = order("return {class = 'Order', steps = {{'soup', '#tea'}, 'cake'}}");
    EXPECT_EQ(names(twoCourses->getSteps()[0].get()), (Names{"#soup", "#tea"}));
    EXPECT_EQ(twoCourses->getSteps()[0]->getOriginalProductNames().size(), 2u);
    twoCourses->addStep();
    twoCourses->setCurrentStepIndex(2);
    ASSERT_NE(twoCourses->getCurrentStep(), nullptr);
    EXPECT_EQ(twoCourses->getCurrentStep()->getNumProductsLeft(), 0);
    EXPECT_TRUE(check("return getClass('Order') ~= nil and getClass('Step') ~= nil"));
}

TEST_F(OrderTest, BalloonOfTheCurrentStep)
{
    const std::shared_ptr<Order> made = order("return {class = 'Order', steps = {{'a', 'b', 'c'}}}");
    const SmartPtr<OrderBalloon> balloon = made->createOrderBalloon(6, 6, false);
    ASSERT_EQ(balloon->getSlotSprites().size(), 3u);
    EXPECT_EQ(balloon->getSlotSprites()[0]->getX(), -86.0f);
    EXPECT_EQ(balloon->getSlotSprites()[1]->getX(), 0.0f);
    EXPECT_EQ(balloon->getSlotSprites()[2]->getX(), 86.0f);
    EXPECT_EQ(balloon->getFrameWidth(), 292);
    EXPECT_EQ(balloon->getFrameHeight(), 120);
    EXPECT_EQ(balloon->getAnchor().type, AnchorPoint::BOTTOM);

    // Without a current step the balloon stays empty.
    made->setCurrentStepIndex(5);
    EXPECT_TRUE(made->createOrderBalloon(2, 6, false)->getSlotSprites().empty());
}

struct GridCase {
    const char* name;
    int slotsPerRow;
    int maxSlots;
    int wanted;
    int updateCount;
    int slots;
    int hiddenSlot; // -1: every slot shown
    bool marker;
    Point_t<float> markerAt;
    int frameWidth;
    int frameHeight;
};

TEST_F(OrderTest, SlotGridTruncationAndFrameSize)
{
    const GridCase cases[] = {
        {"eight in six, two a row", 2, 6, 8, 8, 6, 5, true, {43.0f, 82.0f}, 206, 284},
        {"eight in six, four a row", 4, 6, 8, 8, 6, 5, true, {129.0f, 41.0f}, 378, 202},
        {"count 0 is the limit", 2, 6, 8, 0, 6, -1, false, {}, 206, 284},
        {"negative count too", 2, 6, 8, -3, 6, -1, false, {}, 206, 284},
        {"no room still one slot", 2, 0, 2, 2, 1, 0, true, {0.0f, 0.0f}, 120, 120},
        {"three, two a row", 2, 6, 3, 3, 3, -1, false, {}, 206, 202},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<OrderBalloon> balloon(new OrderBalloon(c.slotsPerRow, c.maxSlots));
        const std::shared_ptr<Step> step = wanting(c.wanted);
        balloon->setStep(step.get());
        balloon->update(c.updateCount);
        const auto& slots = balloon->getSlotSprites();
        ASSERT_EQ(slots.size(), c.slots);
        for (int i = 0; i < slots.size(); ++i)
            EXPECT_EQ(slots[i]->isVisible(), i != c.hiddenSlot) << i;
        const SmartPtr<Sprite>& marker = balloon->getTruncateMarker();
        EXPECT_EQ(marker && marker->isVisible(), c.marker);
        if (c.marker) {
            EXPECT_EQ(marker->getX(), c.markerAt.x);
            EXPECT_EQ(marker->getY(), c.markerAt.y);
            EXPECT_EQ(marker->getParent(), balloon->getSlotContainer().get());
        }
        EXPECT_EQ(balloon->getFrameWidth(), c.frameWidth);
        EXPECT_EQ(balloon->getFrameHeight(), c.frameHeight);
    }
}

} // namespace
