// The tray's slots and products: where slots lie in both orientations, what a product on the tray
// is made of, clicking one away, and sending products off towards a customer.
#include "TrayFixture.h"

#include "engine/scene/GameTree.h"

#include <cmath>

using namespace NX2;

namespace {

using test::TrayTest;

class TrayProductsTest : public TrayTest {
protected:
    // Builds a product on the hero's queue of the given tray, or of the default tray, with the
    // soup source's table as its source. The result is null when the tray refuses it.
    SmartPtr<Sprite> make(const char* name, Tray* on = nullptr)
    {
        Tray* target = on ? on : tray;
        return target->getQueue(hero).makeProduct(name, object("soup")->getLuaTable());
    }

    // A product container holds its icon as its first child; the result is null if that child is
    // not an Object.
    static Object* iconOf(const SmartPtr<Sprite>& container)
    {
        return dynamic_cast<Object*>(container->getFirstChild());
    }

    // The icon's screen centre, used as a click point.
    static Point_t<float> centreOf(const SmartPtr<Sprite>& container)
    {
        return iconOf(container)->getScreenCenter();
    }

    // The node must be a GraphicsSettings, since the cast result is used without a null check.
    static float alphaOf(const GameNode* node)
    {
        return dynamic_cast<const GraphicsSettings*>(node)->getFullColor().alpha;
    }
};

// One tray layout. firstSlot and slotStep are the expected product positions, and image is the
// expected tray picture.
struct SlotCase {
    const char* label;
    bool vertical;
    int32_t maxSize;
    bool showsProducts;
    Point_t<float> firstSlot;
    Point_t<float> slotStep;
    const char* image; // null: no image
};

TEST_F(TrayProductsTest, SlotsFollowTheOrientationAndOnlyAShowingTrayLaysThemOut)
{
    // A default Tray has three slots, is vertical, shows products and starts empty.
    Tray fresh;
    EXPECT_EQ(fresh.maxSize, 3);
    EXPECT_TRUE(fresh.isVertical());
    EXPECT_TRUE(fresh.showsProducts);
    EXPECT_FALSE(fresh.isFull());

    // The default tray shows "tray3", 10 units high.
    const SlotCase cases[] = {
        {"vertical", true, 3, true, {66, 10 - 91}, {0, -86}, "tray3:gamescene"},
        {"horizontal", false, 3, true, {91, 66}, {86, 0}, "tray3:gamescene"},
        {"no slots", true, 0, true, {66, 20 - 91}, {0, -86}, "tray0:gamescene"},
        {"hidden products", false, 3, false, {91, 66}, {86, 0}, nullptr},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case builds its tray from a script table through the object factory.
        SmartPtr<Tray> subject(dynamic_cast<Tray*>(app->getObjectFactory()->create(run("return {class = 'Tray'}")).get()));
        subject->maxSize = c.maxSize;
        subject->showsProducts = c.showsProducts;
        // The picture depends on the slot count and on showsProducts: tray0 for no slots, none for
        // a hidden tray. In the vertical cases the first slot's y is the picture's height minus
        // 91, so -81 for tray3, and each further slot lies 86 above.
        subject->updateTrayImage();
        subject->setVertical(c.vertical);
        EXPECT_EQ(subject->getImage(), c.image ? image(c.image) : nullptr);
        EXPECT_EQ(subject->getFirstSlot(), c.firstSlot);
        EXPECT_EQ(subject->getSlotStep(), c.slotStep);
        // A tray with 0 slots counts as full before it holds anything.
        EXPECT_EQ(subject->isFull(), c.maxSize == 0);

        const SmartPtr<Sprite> first = make("#soup", subject.get());
        const SmartPtr<Sprite> second = make("#tea", subject.get());
        // A tray without slots takes no product at all.
        if (c.maxSize == 0) {
            EXPECT_FALSE(first);
            continue;
        }
        ASSERT_TRUE(first && second);
        const Point_t<float> slot2(c.firstSlot.x + c.slotStep.x, c.firstSlot.y + c.slotStep.y);
        EXPECT_EQ(first->getLocation(), c.firstSlot);
        EXPECT_EQ(second->getLocation(), slot2);
        // A showing tray points at the third slot; a hidden one keeps pointing at the first.
        const Point_t<float> next = subject->nextFreePosition();
        if (c.showsProducts)
            EXPECT_EQ(next, Point_t<float>(slot2.x + c.slotStep.x, slot2.y + c.slotStep.y));
        else
            EXPECT_EQ(next, c.firstSlot);

        // Hidden or not, the queues tick: the auto close still clears, each queue has its preview.
        TrayQueue& queue = subject->getQueue(cook);
        // One tick as long as the auto close clears the cook's queue and still leaves that queue
        // one preview icon.
        queue.ingredients.push_back(IngDesc{"#bread", SmartPtr<Object>(object("bread"))});
        queue.autoCloseDuration = 50;
        subject->tick(50);
        EXPECT_TRUE(queue.ingredients.empty());
        EXPECT_EQ(queue.previewIcons.size(), 1);
    }
}

TEST_F(TrayProductsTest, AProductTakesTheNextSlotUnlessTheTrayIsFull)
{
    // A new product resets the chain count to 0 and sets the delivery sound counter from 4 to 1.
    level->customerChainLength = 5;
    level->deliverySoundCounter = 4;
    const SmartPtr<Sprite> soup = make("#soup");
    ASSERT_TRUE(soup);
    EXPECT_EQ(soup->getTag(), Tray::TAG_PRODUCT_REMOVABLE);
    EXPECT_EQ(soup->getName().str(), "#soup");
    EXPECT_EQ(soup->getParent(), tray->getProductHolder().get());
    EXPECT_TRUE(soup->getLuaTable()["source"].toLuaVar() == object("soup")->getLuaTable());
    EXPECT_EQ(level->customerChainLength, 0);
    EXPECT_EQ(level->deliverySoundCounter, 1);
    // After a product is made, the hint for making it is no longer offered.
    EXPECT_FALSE(player->mayShowHint("make #soup"));
    Object* icon = iconOf(soup);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getName().str(), "icon");
    EXPECT_TRUE(icon->getClickableFlag());
    EXPECT_EQ(icon->getImage(), image("product#soup:menu_icons"));

    // Fixed only for exactly false.
    run("level.productSettings = {['#tea'] = {canBeRemovedFromTray = false}, ['#soup'] = {canBeRemovedFromTray = 0}}");
    // Tea is fixed because its mark is false: it can't be clicked or highlighted. Soup's 0 leaves
    // it removable.
    const SmartPtr<Sprite> tea = make("#tea");
    const SmartPtr<Sprite> soup2 = make("#soup");
    EXPECT_EQ(tea->getTag(), Tray::TAG_PRODUCT_FIXED);
    EXPECT_FALSE(iconOf(tea)->getClickableFlag());
    EXPECT_FALSE(iconOf(tea)->getDoHighlight());
    EXPECT_EQ(soup2->getTag(), Tray::TAG_PRODUCT_REMOVABLE);
    // Three products fill the three slots; the script sees them in a 1-based list with tea second.
    EXPECT_TRUE(tray->isFull());
    EXPECT_TRUE(check("return tray.full and #tray.products == 3 and tray.products[2].name == '#tea'"));

    // A fourth changes nothing, the chain count included.
    level->customerChainLength = 5;
    // A refused fourth leaves the chain count and the product count untouched.
    EXPECT_FALSE(make("#tea"));
    EXPECT_EQ(level->customerChainLength, 5);
    EXPECT_EQ(tray->getProductCount(), 3);

    // Once the first has gone, the others glide towards the first slot at 0.7 units per ms.
    soup->setObsolete(true);
    // The first product is taken off the list by hand; frame(0) then handles the obsolete sprite.
    tray->products.erase(tray->products.begin());
    frame(0);
    const Point_t<float> slot1 = tray->getFirstSlot();
    // Tea starts in the second slot, 86 above the first. One tick of 10 ms moves it 0.7 × 10 = 7
    // units down.
    tray->tick(10);
    EXPECT_EQ(tea->getLocation(), Point_t<float>(slot1.x, slot1.y - 86 + 7));
    // Twenty more ticks make 210 ms, enough for 147 units, so tea stops on the first slot. soup2
    // stays in the second slot.
    for (int i = 0; i < 20; ++i)
        tray->tick(10);
    EXPECT_EQ(tea->getLocation(), slot1);
    EXPECT_EQ(soup2->getY(), slot1.y - 86);
}

TEST_F(TrayProductsTest, AClickTakesOnlyTheRemovableProductWhoseIconHoldsIt)
{
    run("level.productSettings = {['#tea'] = {canBeRemovedFromTray = false}}");
    const SmartPtr<Sprite> soup = make("#soup");
    const SmartPtr<Sprite> tea = make("#tea");
    const SmartPtr<Sprite> bread = make("#bread-cheese");
    const Point_t<float> a = centreOf(soup);
    const Point_t<float> b = centreOf(tea);

    // Between two icons, and on a fixed product: taken, nothing happens.
    EXPECT_TRUE(tray->onClick());
    tray->clickAt((a.x + b.x) / 2, (a.y + b.y) / 2);
    tray->clickAt(b.x, b.y);
    EXPECT_EQ(tray->getProductCount(), 3);

    // A hook that answers true owns the container: off the list, still drawn.
    run("function level:onRemoveProductFromTray(t, c) hooked = {t, c} return true end");
    tray->clickAt(a.x, a.y);
    EXPECT_EQ(tray->getProductCount(), 2);
    EXPECT_EQ(soup->getParent(), tray->getProductHolder().get());
    EXPECT_EQ(soup->getTag(), Tray::TAG_PRODUCT_REMOVABLE);
    EXPECT_TRUE(check("return hooked[1] == tray and hooked[2].name == '#soup'"));
    EXPECT_TRUE(player->mayShowHint("remove product form tray"));

    // Without it: the mark plays its five frames while the icon grows and fades, then it goes.
    run("level.onRemoveProductFromTray = function() return false end");
    const Point_t<float> c = centreOf(bread);
    tray->clickAt(c.x, c.y);
    EXPECT_EQ(tray->getProductCount(), 1);
    EXPECT_EQ(bread->getTag(), Tray::TAG_PRODUCT_LEAVING);
    EXPECT_FALSE(player->mayShowHint("remove product form tray"));
    EXPECT_FALSE(iconOf(bread)->getClickableFlag());
    auto* mark = dynamic_cast<Sprite*>(bread->getLastChild());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->getImage(), image("DELETE:gamescene"));
    EXPECT_EQ(mark->getFrameCount(), 5);
    // Halfway through 300 ms the icon is at half alpha and 1.15 scale. It stays attached until the
    // full 300 ms, and a later frame then detaches it.
    frame(150);
    EXPECT_NEAR(alphaOf(iconOf(bread)), 0.5f, 0.01f);
    EXPECT_NEAR(iconOf(bread)->getScale().x, 1.15f, 0.01f);
    frame(149);
    EXPECT_EQ(bread->getParent(), tray->getProductHolder().get());
    frame(1);
    frame(0);
    EXPECT_EQ(bread->getParent(), nullptr);
}

// Flights last 600 ms. Sending off takes soup and tea from the list and moves soup's icon to the
// top layer, while bread stays.
TEST_F(TrayProductsTest, ProductsSentOffFlyToTheTargetAndFadeAtTheEnd)
{
    run("globalThrowDuration = 600");
    const SmartPtr<Sprite> soup = make("#soup");
    const SmartPtr<Sprite> tea = make("#tea");
    const SmartPtr<Sprite> bread = make("#bread-cheese");
    SmartPtr<Sprite> target(new Sprite(image("icon"), 500, 300));
    level->getGameLayer()->addChildRef(target);
    const SmartPtr<Object> soupIcon(iconOf(soup));
    const SmartPtr<Object> teaIcon(iconOf(tea));

    // Listed twice, the second time it has no icon left.
    tray->removeProductsTowards({soup, tea, soup}, target.get());
    EXPECT_EQ(tray->getProductCount(), 1);
    EXPECT_EQ(soup->getTag(), Tray::TAG_PRODUCT_LEAVING);
    EXPECT_EQ(soupIcon->getParent(), level->getTopLayer());
    // Icons keep full alpha up to 360 ms and fade over the last 240 ms, so they are at half alpha
    // at 480 ms.
    frame(360);
    EXPECT_FLOAT_EQ(alphaOf(teaIcon.get()), 1.0f);
    frame(120);
    EXPECT_NEAR(alphaOf(teaIcon.get()), 0.5f, 0.01f);
    EXPECT_EQ(soup->getParent(), tray->getProductHolder().get());
    // At 600 ms the flights end, and frame(0) detaches the icons and their containers.
    frame(120);
    frame(0);
    EXPECT_EQ(soupIcon->getParent(), nullptr);
    EXPECT_EQ(teaIcon->getParent(), nullptr);
    EXPECT_EQ(soup->getParent(), nullptr);
    EXPECT_EQ(tea->getParent(), nullptr);
    // The remaining product glides to the first slot.
    for (int i = 0; i < 30; ++i)
        tray->tick(16);
    EXPECT_EQ(bread->getLocation(), tray->getFirstSlot());

    // Without a target the icon shrinks away in place.
    const SmartPtr<Object> breadIcon(iconOf(bread));
    // Without a target the icon shrinks to scale 0 over 240 ms and stays a child of its container.
    Tray::removeIconToTarget(breadIcon.get(), nullptr);
    frame(240);
    frame(0);
    EXPECT_FLOAT_EQ(breadIcon->getScale().x, 0.0f);
    EXPECT_EQ(breadIcon->getParent(), bread.get());

    // A nil tray flies the listed sprites themselves, skipping anything else; anything but a tray
    // or nil in the tray's place is an error.
    state->getGlobals()["target"] = target->getLuaTable();
    state->getGlobals()["bread"] = bread->getLuaTable();
    // With a nil tray, bread itself flies to the top layer, while 5 and the empty table are
    // skipped. The tray's count stays 1.
    run("tray.removeProductsToTarget(nil, {bread, 5, {}}, target)");
    EXPECT_EQ(bread->getParent(), level->getTopLayer());
    EXPECT_EQ(tray->getProductCount(), 1);
    // The level in the tray's place raises an error, while a real tray with a nil target does not.
    EXPECT_TRUE(check("return not pcall(tray.removeProductsToTarget, level, {}, target)"));
    EXPECT_TRUE(check("return pcall(tray.removeProductsToTarget, tray, {bread}, nil)"));
}

TEST_F(TrayProductsTest, ATrayTheLevelAddedHoldsItsProductsWhereTheyAreDrawn)
{
    // The added tray is the level's second; its product holder is its own child, so products drawn
    // in the GUI layer belong to it.
    run("added = level:addTray(cook, true, 2)");
    Tray* added = level->trays[1].get();
    const SmartPtr<Sprite> soup = make("#soup", added);
    ASSERT_TRUE(soup);
    EXPECT_EQ(added->getProductHolder()->getParent(), added);
    EXPECT_TRUE(level->getGuiLayer()->isAncestorOf(soup.get()));
    EXPECT_TRUE(added->getPreviewBlink()->getParent());
}

} // namespace
