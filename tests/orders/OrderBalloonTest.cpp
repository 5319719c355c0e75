// The order balloon: its slot grid and truncation, the frame it builds around the grid, the tip
// coins, the quick bonus fill with its coin, and its script names; level objects showing their
// orders in one.
#include "OrderFixture.h"

#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Fixture helpers for the balloon tests: each test builds its own OrderBalloon and, where a level
// or script is needed, uses the base fixture's `name`, `run`, `image` and `makeCorLevel`.
class OrderBalloonTest : public test::OrderTestBase {
protected:
    // A step wanting n products.
    static std::shared_ptr<Step> wanting(int n)
    {
        // The products are named "dish0" to "dish(n-1)", so every slot in the grid tests gets a
        // distinct name that the fixture's resources have no picture for.
        auto step = std::make_shared<Step>();
        for (int i = 0; i < n; ++i)
            step->addProduct("dish" + std::to_string(i));
        return step;
    }

    // Position of `child` among the direct children of `parent`, counted from 0 along the sibling
    // chain; -1 when it is not a direct child. The fill tests use it to check the drawing order.
    static int childIndex(const GameNode* parent, const GameNode* child)
    {
        int index = 0;
        for (const GameNode* node = parent->getFirstChild(); node; node = node->getSibling(), ++index) {
            if (node == child)
                return index;
        }
        return -1;
    }
};

// One row of the grid table: the balloon's shape, how many products are wanted and the count given
// to update, then the expected slot count, which slot is hidden, whether the truncation marker
// shows and where, and the frame size in units.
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

TEST_F(OrderBalloonTest, SlotGridTruncationAndFrameSize)
{
    // Taken from the rows: once the update count passes the slot limit, the limit's number of
    // slots is made, the last one is hidden and the marker shows, as in "eight in six" (8 wanted,
    // 6 slots, index 5 hidden). A count of 0 or below never truncates. A `maxSlots` of 0 still
    // yields one slot when anything is wanted. An empty grid keeps the 120 x 120 minimum frame.
    const GridCase cases[] = {
        {"eight in six, two a row", 2, 6, 8, 8, 6, 5, true, {43.0f, 227.0f}, 206, 284},
        {"eight in six, four a row", 4, 6, 8, 8, 6, 5, true, {129.0f, 146.0f}, 378, 202},
        {"count 0 is the limit", 2, 6, 8, 0, 6, -1, false, {}, 206, 284},
        {"negative count too", 2, 6, 8, -3, 6, -1, false, {}, 206, 284},
        {"no room still one slot", 2, 0, 2, 2, 1, 0, true, {0.0f, 60.0f}, 120, 120},
        {"three, two a row", 2, 6, 3, 3, 3, -1, false, {}, 206, 202},
        {"three, six a row", 6, 6, 3, 3, 3, -1, false, {}, 292, 120},
        {"nothing wanted", 2, 6, 0, 0, 0, -1, false, {}, 120, 120},
        // Past the limit without any slot: the marker shows and nothing is hidden.
        // The marker's cell of an empty grid lies one spacing up and left of the body's middle.
        {"no slots, count past the limit", 2, 0, 0, 3, 0, -1, true, {-86.0f, -22.0f}, 120, 120},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<OrderBalloon> balloon(new OrderBalloon(c.slotsPerRow, c.maxSlots));
        const std::shared_ptr<Step> step = wanting(c.wanted);
        balloon->setStep(step.get());
        // The count, not the number of wanted products, decides truncation: the "count 0" rows
        // want 8 products but hide nothing.
        balloon->update(c.updateCount);
        const auto& slots = balloon->getSlotSprites();
        ASSERT_EQ(slots.size(), c.slots);
        for (int i = 0; i < slots.size(); ++i)
            EXPECT_EQ(slots[i]->isVisible(), i != c.hiddenSlot) << i;
        const SmartPtr<Sprite>& marker = balloon->getTruncateMarker();
        // The marker may not exist at all when nothing was truncated, so null and hidden both
        // count as "not shown".
        EXPECT_EQ(marker && marker->isVisible(), c.marker);
        if (c.marker) {
            EXPECT_EQ(marker->getX(), c.markerAt.x);
            EXPECT_EQ(marker->getY(), c.markerAt.y);
            EXPECT_EQ(marker->getParent(), balloon->getSlotContainer().get());
        }
        EXPECT_EQ(balloon->getFrameWidth(), c.frameWidth);
        EXPECT_EQ(balloon->getFrameHeight(), c.frameHeight);
        // The frame of whole tiles around the grid: the body's height centres the grid.
        const int rows = (c.frameHeight - 40 + 9) / 10;
        EXPECT_EQ(balloon->getFrameBodyHeight(), 40 + 10 * rows);
        ASSERT_NE(balloon->getImage(), nullptr);
        const int cols = (c.frameWidth - 40 + 9) / 10;
        EXPECT_EQ(balloon->getBounds().width, 40.0f + 10 * cols);
        // The bounds are 4 units taller than the body, so a body of 290 gives bounds 294 high.
        EXPECT_EQ(balloon->getBounds().height, 40.0f + 10 * rows + 4);
        // The slot container stands at the frame's top centre.
        EXPECT_EQ(balloon->getSlotContainer()->getY(), -balloon->getBounds().height);
    }
}

TEST_F(OrderBalloonTest, SlotsShowTheLevelsIconsAndTipCoins)
{
    // One level object lists "soup" and "bread" as possible ingredients; "cake" is in no list,
    // which is why the third slot gets no image.
    const SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel', resourceSection = 'menu',
        objects = {{class = 'Object', listPossibleIngredients = function() return {'soup', 'bread'} end}}})");
    // The level learns what it can make when it is initialised.
    level->initializeLevel();
    auto step = std::make_shared<Step>();
    step->addProduct("soup");
    step->addProduct("bread");
    step->addProduct("cake");
    // Only the second product carries a tip bonus, so only slot 1 gets a coin child and slot 0 has
    // no children.
    step->productNames()[1].tipBonus = 3;
    SmartPtr<OrderBalloon> balloon(new OrderBalloon(2, 6));
    balloon->setStep(step.get());
    const auto& slots = balloon->getSlotSprites();
    ASSERT_EQ(slots.size(), 3u);
    // A product's picture, an ingredient's icon, and nothing for the rest.
    EXPECT_EQ(slots[0]->getImage(), image("product#soup:menu_icons"));
    EXPECT_EQ(slots[1]->getImage(), image("icon#bread:menu_icons"));
    EXPECT_EQ(slots[2]->getImage(), nullptr);
    EXPECT_EQ(slots[0]->getFirstChild(), nullptr);
    auto* coin = dynamic_cast<Sprite*>(slots[1]->getFirstChild());
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->getImage(), image("silvercoin:icons"));
    // The coin sits at (-29, 34) from its slot, scaled to 0.9 and centred on that point.
    EXPECT_EQ(coin->getX(), -29.0f);
    EXPECT_EQ(coin->getY(), 34.0f);
    EXPECT_FLOAT_EQ(coin->getScale().x, 0.9f);
    EXPECT_FLOAT_EQ(coin->getScale().y, 0.9f);
    EXPECT_EQ(coin->getAnchor().type, AnchorPoint::CENTER);
}

TEST_F(OrderBalloonTest, AutoSizeGrowsToTheLargestPicture)
{
    SmartPtr<OrderBalloon> balloon(new OrderBalloon(6, 6));
    balloon->addSlot(image("icon:icons"));
    balloon->addSlot(image("big:icons"));
    // Spacing and margins come from the largest slot picture, here "big:icons", not from the
    // first.
    balloon->autoSize();
    EXPECT_EQ(balloon->getSlotSpacing().x, 96);
    EXPECT_EQ(balloon->getSlotSpacing().y, 88);
    EXPECT_EQ(balloon->getMargins().x, 70);
    EXPECT_EQ(balloon->getMargins().y, 66);
    // Nothing is laid out until the update.
    EXPECT_EQ(balloon->getFrameWidth(), 0);
    balloon->update(0);
    // With two slots the width is one spacing plus both x margins: 96 + 2 * 70 = 236. The second
    // slot sits half a spacing right of centre, at 48.
    EXPECT_EQ(balloon->getFrameWidth(), 96 + 140);
    EXPECT_EQ(balloon->getSlotSprites()[1]->getX(), 48.0f);
}

TEST_F(OrderBalloonTest, QuickBonusFillDrainsAndItsCoinComesAndGoes)
{
    SmartPtr<OrderBalloon> balloon(new OrderBalloon(2, 6));
    tree->addChild(balloon.get());
    const std::shared_ptr<Step> step = wanting(3);
    balloon->setStep(step.get());
    balloon->update(3);
    const Rectangle_t<float> bounds = balloon->getBounds();

    // A second argument of 1 makes the fill without a coin; the call with 2 below replaces that
    // fill and adds the coin.
    balloon->createQuickBonusFill("_blue", 1);
    EXPECT_EQ(balloon->getQuickBonusCoin(), nullptr);
    balloon->createQuickBonusFill("_blue", 2);
    // A zero-length frame passes before the child order and the pieces are inspected.
    frame(0);
    const SmartPtr<Sprite>& fill = balloon->getQuickBonusFill();
    const SmartPtr<Sprite>& coin = balloon->getQuickBonusCoin();
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(coin, nullptr);
    // Two creations leave one fill: it is the first child, its coin the next.
    EXPECT_EQ(childIndex(balloon.get(), fill.get()), 0);
    EXPECT_EQ(childIndex(balloon.get(), coin.get()), 1);
    EXPECT_EQ(childIndex(balloon.get(), balloon->getSlotContainer().get()), 2);
    EXPECT_EQ(balloon->getSlotContainer()->getSibling(), nullptr);
    // The fill is the frame in the "_blue" pieces, read into its own cache.
    ASSERT_EQ(balloon->getFillPieces().size(), 9u);
    EXPECT_EQ(balloon->getFillPieces()[0], image("balloon_topleft_blue:gamescene")->getFirstFrame());
    EXPECT_EQ(fill->getBounds().width, bounds.width);
    EXPECT_EQ(fill->getBounds().height, bounds.height);
    EXPECT_EQ(fill->getAnchor().type, AnchorPoint::BOTTOM);
    EXPECT_EQ(coin->getImage(), image("product_coin:icons"));
    // The coin stands 5 units in from the frame's top-left corner. x is measured from the centre,
    // hence the floored half width; y is measured from the bottom, hence the full height.
    EXPECT_EQ(coin->getX(), 5.0f - std::floor(bounds.width * 0.5f));
    EXPECT_EQ(coin->getY(), 5.0f - bounds.height);

    struct ProgressCase {
        const char* script;
        float progress;
        bool coinShown;
    };
    name("b", *balloon);
    // A number sets the progress and shows the coin, and a table is unpacked like separate
    // arguments. A second argument of false hides the coin. Anything that is not a number gives
    // progress 0 with the coin shown.
    const ProgressCase cases[] = {
        {"b:setQuickBonusProgress(1)", 1.0f, true},
        {"b:setQuickBonusProgress({0.5, false})", 0.5f, false},
        {"b:setQuickBonusProgress(0.25, false)", 0.25f, false},
        {"b:setQuickBonusProgress('x')", 0.0f, true},
        {"b:setQuickBonusProgress({})", 0.0f, true},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.script);
        run(c.script);
        ASSERT_NE(fill->getClipShape(), nullptr);
        ASSERT_TRUE(fill->getClipShape()->rectangle.has_value());
        const Rectangle_t<float> clip = *fill->getClipShape()->rectangle;
        EXPECT_FLOAT_EQ(clip.x, fill->getLeft());
        // This balloon is 214 high (frame 202 rounded up to 17 rows, plus 4). At progress 0.5 the
        // clip's top is 7 + (214 - 19) * 0.5 = 104.5 below the fill's top, and at 1 it is 202
        // below.
        EXPECT_FLOAT_EQ(clip.y, fill->getTop() + 7.0f + (bounds.height - 19.0f) * c.progress);
        EXPECT_FLOAT_EQ(clip.width, bounds.width);
        EXPECT_EQ(coin->isVisible(), c.coinShown);
    }

    struct RemoveCase {
        const char* script;
        bool fillStays;
        bool coinStays;
    };
    // Going by the rows, each part is removed unless its own argument is false. The first argument
    // governs the fill and the second the coin, and a missing or non-boolean argument removes that
    // part, so "('x')" and "()" remove both.
    const RemoveCase removals[] = {
        {"b:removeQuickBonusFill(false)", true, false},
        {"b:removeQuickBonusFill(false, true)", true, false},
        {"b:removeQuickBonusFill({true, false})", false, true},
        {"b:removeQuickBonusFill(true, false)", false, true},
        {"b:removeQuickBonusFill('x')", false, false},
        {"b:removeQuickBonusFill()", false, false},
    };
    for (const RemoveCase& c : removals) {
        SCOPED_TRACE(c.script);
        // Each row starts from a freshly made fill and coin, so what one removal left behind
        // cannot affect the next row.
        balloon->createQuickBonusFill("_blue", 2);
        const SmartPtr<Sprite> madeFill = balloon->getQuickBonusFill();
        const SmartPtr<Sprite> madeCoin = balloon->getQuickBonusCoin();
        run(c.script);
        EXPECT_EQ(balloon->getQuickBonusFill() != nullptr, c.fillStays);
        EXPECT_EQ(balloon->getQuickBonusCoin() != nullptr, c.coinStays);
        // Removed sprites are not just dropped from the balloon's getters; they are marked
        // obsolete.
        EXPECT_EQ(madeFill->isObsolete(), !c.fillStays);
        EXPECT_EQ(madeCoin->isObsolete(), !c.coinStays);
    }
}

TEST_F(OrderBalloonTest, TheOrderSoundPlaysOnlyWhenAsked)
{
    // An order of a single step wanting "a"; creating its balloon is silent unless the third
    // argument is true.
    const std::shared_ptr<Order> made = order("return {class = 'Order', 'a'}");
    made->createOrderBalloon(2, 6, false);
    EXPECT_FALSE(audible());
    made->createOrderBalloon(2, 6, true);
    EXPECT_TRUE(audible());
    // No current step: an empty balloon.
    made->setCurrentStepIndex(1);
    EXPECT_TRUE(made->createOrderBalloon(2, 6, false)->getSlotSprites().empty());
}

TEST_F(OrderBalloonTest, ScriptNamesOfTheBalloon)
{
    SmartPtr<OrderBalloon> balloon(new OrderBalloon(2, 6));
    name("b", *balloon);
    struct NameCase {
        const char* script;
        const char* expected;
    };
    // Only the two string entries of the list become slots: "big" resolves to "big:icons", while 5
    // and {} make none. The last two rows call the methods on something that is not a balloon,
    // which makes pcall report false.
    const NameCase cases[] = {
        {"return b.maxSlotCount", "6"},
        {"b.maxSlotCount = 1 return b.maxSlotCount", "1"},
        {"b:slots({'icon:icons', 5, 'big', {}}) return 'ok'", "ok"},
        {"b:update(2.9) return 'ok'", "ok"},
        {"b:autoSize() b:update(0) return 'ok'", "ok"},
        {"b:createQuickBonusFill('_blue') return 'ok'", "ok"},
        {"return tostring(pcall(b.update, {}, 1))", "false"},
        {"return tostring(pcall(b.autoSize, 7))", "false"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script).toString().str(), std::string(c.expected));
    }
    // Two slots, whatever the limit; the update of 2.9 counted 2, past the limit of 1.
    ASSERT_EQ(balloon->getSlotSprites().size(), 2u);
    EXPECT_EQ(balloon->getSlotSprites()[1]->getImage(), image("big:icons"));
    EXPECT_FALSE(balloon->getSlotSprites()[1]->isVisible());
    // The spacing of 96 comes from the script's autoSize call, sized to "big:icons" as in the
    // autoSize test above.
    EXPECT_EQ(balloon->getSlotSpacing().x, 96);
    EXPECT_NE(balloon->getQuickBonusFill(), nullptr);
    EXPECT_EQ(balloon->getQuickBonusCoin(), nullptr);
}

TEST_F(OrderBalloonTest, ALevelObjectShowsItsOrderInABalloon)
{
    const SmartPtr<CorLevel> level = makeCorLevel(R"(return {class = 'CorLevel',
        objects = {{class = 'Object', name = 'pass', x = 100, y = 100}}})");
    run("pass = level.gameLayer:getChild('pass')");
    auto* pass = level->getGameLayer()->findChild<Object>("pass");
    ASSERT_NE(pass, nullptr);
    // The object turns the script table into an order, and the update with true builds a one-slot
    // balloon of the minimum width, 120.
    run("pass.order = {'soup'} pass:updateOrderOverhead(true)");
    auto* balloon = dynamic_cast<OrderBalloon*>(pass->getOverhead().get());
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->getSlotSprites().size(), 1u);
    EXPECT_NE(balloon->getImage(), nullptr);
    EXPECT_EQ(balloon->getFrameWidth(), 120);

    // Anything but a table makes an order of one empty step, which shows no balloon.
    run("pass.order = false");
    ASSERT_NE(pass->getOrder(), nullptr);
    ASSERT_EQ(pass->getOrder()->getSteps().size(), 1u);
    EXPECT_EQ(pass->getOrder()->getCurrentStep()->getNumProductsLeft(), 0);

    // A new order of two products: the next update shows its two slots in a new balloon.
    run("pass.order = {'soup', 'tea'} pass:updateOrderOverhead(false)");
    auto* second = dynamic_cast<OrderBalloon*>(pass->getOverhead().get());
    ASSERT_NE(second, nullptr);
    // A different order yields a new balloon object rather than refilling the old one.
    EXPECT_NE(second, balloon);
    EXPECT_EQ(second->getSlotSprites().size(), 2u);
    // Removing a product from the current step and updating again builds yet another balloon that
    // holds only the products left.
    pass->getOrder()->getCurrentStep()->removeProduct("#soup", false);
    pass->updateOrderOverhead(false);
    auto* third = dynamic_cast<OrderBalloon*>(pass->getOverhead().get());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getSlotSprites().size(), 1u);
}

} // namespace
