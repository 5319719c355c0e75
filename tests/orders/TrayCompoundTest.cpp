// Compound balloons and products onto the tray: the balloon a start opens, the merge of a further
// ingredient (complete or not) on its timeline, the starts that need no balloon or refuse, and the
// arrival of a committed product with its flying copy, sounds, flash and the dessert-only count.
#include "IngredientFixture.h"

#include "engine/modifiers/AnimTree.h"

#include <string>
#include <vector>

using namespace NX2;

namespace {

class TrayCompoundTest : public test::IngredientTest {
protected:
    void SetUp() override
    {
        IngredientTest::SetUp();
        // Bread and cheese only start a sandwich; with tea it is complete. Bread alone also starts
        // bread and soup.
        level->possibleProducts.clear();
        for (const char* name : {"#bread-cheese#tea", "#bread#soup", "#soup", "#tea", "#cake"})
            level->addPossibleProduct(name);
    }

    TrayQueue& queue() { return tray->getQueue(hero); }

    // Commits what the source's work brought, as a script does when that work finishes.
    void commit(std::shared_ptr<WorkTask>& task, const char* source)
    {
        EXPECT_TRUE(queue().commitIngredient(object(source)));
        level->getTaskSystem()->cancelTaskOf(task.get(), hero);
        task.reset();
    }

    bool start(int duration, const char* source, bool completes = false)
    {
        return queue().startIngredient(duration, Point_t<float>(300.0f, 200.0f), 1, completes, object(source));
    }

    // Frames of 10 ms up to the given time since the last call's start.
    void runTo(int ms)
    {
        while (elapsed < ms) {
            step(10);
            elapsed += 10;
        }
    }

    // Bread started and committed, its balloon shown; then cheese starts, and the clock restarts.
    void startCheeseAfterBread(bool completes)
    {
        std::shared_ptr<WorkTask> bread = work(hero, "bread");
        work(hero, "cheese");
        ASSERT_TRUE(start(1000, "bread"));
        commit(bread, "bread");
        runTo(1000);
        elapsed = 0;
        ASSERT_TRUE(start(1000, "cheese", completes));
    }

    Sprite* slot(int index) { return queue().balloon->getSlotSprites()[index].get(); }

    int elapsed = 0;
};

TEST_F(TrayCompoundTest, ANewBalloonShowsTheFirstIngredient)
{
    std::shared_ptr<WorkTask> bread = work(hero, "bread");
    work(hero, "cheese");
    EXPECT_TRUE(start(1000, "bread"));
    const SmartPtr<OrderBalloon> balloon = queue().balloon;
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->getParent(), level->getGuiLayer());
    EXPECT_EQ(balloon->getFrameWidth(), 220);
    EXPECT_EQ(balloon->getFrameHeight(), 120);
    EXPECT_FLOAT_EQ(balloon->getX(), 300.0f);
    ASSERT_EQ(balloon->getSlotSprites().size(), 3);
    const float xs[] = {-60.0f, 0.0f, 60.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(slot(i)->getX(), xs[i]);
    EXPECT_EQ(slot(0)->getImage(), image("icon#bread:menu_icons"));
    EXPECT_EQ(slot(1)->getImage(), image("compound_merge_plus:menu"));
    EXPECT_FLOAT_EQ(slot(2)->getFullColor().alpha, 0.0f);
    EXPECT_FLOAT_EQ(balloon->getFullColor().alpha, 0.0f);
    // The group holds more than this ingredient: no popup sound.
    EXPECT_TRUE(played.empty());
    runTo(500);
    EXPECT_NEAR(balloon->getFullColor().alpha, 0.5f, 0.02f);
    runTo(1000);
    EXPECT_FLOAT_EQ(balloon->getFullColor().alpha, 1.0f);
}

TEST_F(TrayCompoundTest, ACompleteMergeFadesTheBalloonAway)
{
    // With position 5 set, a name that only starts a product completes the compound.
    ASSERT_NO_FATAL_FAILURE(startCheeseAfterBread(true));
    const SmartPtr<OrderBalloon> balloon = queue().balloon;
    runTo(390);
    EXPECT_FLOAT_EQ(slot(0)->getX(), -60.0f);
    runTo(550);
    EXPECT_FLOAT_EQ(slot(1)->getFullColor().alpha, 0.0f);
    EXPECT_GT(slot(0)->getX(), -60.0f);
    runTo(1020);
    EXPECT_FLOAT_EQ(slot(0)->getX(), 0.0f);
    EXPECT_FLOAT_EQ(slot(2)->getX(), 0.0f);
    EXPECT_FLOAT_EQ(slot(0)->getFullColor().alpha, 1.0f);
    runTo(1030);
    EXPECT_FLOAT_EQ(slot(0)->getFullColor().alpha, 0.0f);
    EXPECT_FLOAT_EQ(slot(2)->getFullColor().alpha, 0.0f);
    runTo(1520);
    EXPECT_NEAR(balloon->getFullColor().alpha, 0.5f, 0.02f);
    EXPECT_FALSE(gone(balloon.get()));
    runTo(2020);
    EXPECT_TRUE(gone(balloon.get()));
    // The queue keeps the faded balloon until the script clears it.
    EXPECT_EQ(queue().balloon, balloon);
}

TEST_F(TrayCompoundTest, AnIncompleteMergeShowsTheBiggerPart)
{
    ASSERT_NO_FATAL_FAILURE(startCheeseAfterBread(false));
    const SmartPtr<OrderBalloon> balloon = queue().balloon;
    EXPECT_EQ(slot(0)->getImage(), image("icon#bread:menu_icons"));
    runTo(400);
    EXPECT_FLOAT_EQ(slot(2)->getX(), 60.0f);
    runTo(700);
    EXPECT_NEAR(slot(2)->getX(), 0.0f, 0.5f);
    runTo(1000);
    EXPECT_FLOAT_EQ(slot(2)->getX(), -60.0f);
    EXPECT_EQ(slot(0)->getImage(), nullptr) << "no picture of the bigger part in this level";
    runTo(1050);
    EXPECT_NEAR(slot(2)->getFullColor().alpha, 0.5f, 0.02f);
    EXPECT_NEAR(slot(1)->getFullColor().alpha, 1.0f / 3.0f, 0.02f);
    runTo(1150);
    EXPECT_FLOAT_EQ(slot(1)->getFullColor().alpha, 1.0f);
    EXPECT_FLOAT_EQ(slot(2)->getFullColor().alpha, 0.0f);
    runTo(3000);
    EXPECT_FALSE(gone(balloon.get()));
}

TEST_F(TrayCompoundTest, StartsWithoutBalloonAndRefusedStarts)
{
    struct Case {
        const char* label;
        const char* script;
        std::vector<const char*> work;
        const char* committed; // a source committed before the start
        const char* source;
        bool answer;
        bool balloon;
        bool popup;
    };
    const Case cases[] = {
        {"a product by itself", "", {"soup"}, nullptr, "soup", true, false, false},
        {"no icon", "", {"odd"}, nullptr, "odd", true, false, false},
        {"a source with noCompound", "level:getObject('bread').noCompound = true", {"bread"}, nullptr, "bread", true,
         false, false},
        {"no work at all", "", {}, nullptr, "bread", false, false, false},
        {"a source outside the first group", "", {"cheese"}, "bread", "soup", false, false, false},
        {"the committed ones are broken off", "", {"bread"}, "bread", "bread", true, true, true},
        {"a single start opens with its sound", "", {"bread"}, nullptr, "bread", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        run((std::string("level:getObject('bread').noCompound = nil ") + c.script).c_str());
        TrayQueue& q = queue();
        if (c.committed) {
            std::shared_ptr<WorkTask> first = work(hero, c.committed);
            commit(first, c.committed);
        }
        for (const char* source : c.work)
            work(hero, source);
        q.autoCloseElapsed = 77;
        played.clear();
        EXPECT_EQ(start(0, c.source), c.answer);
        EXPECT_EQ(q.autoCloseElapsed, 0);
        EXPECT_EQ(q.balloon && !q.balloon->isObsolete(), c.balloon);
        EXPECT_EQ(soundNames(), c.popup ? std::vector<std::string>{"SOUND_PREPARE_POPUP"} : std::vector<std::string>{});
        if (c.balloon) {
            // A start of 0 ms fades a new balloon in over 200 ms.
            const SmartPtr<OrderBalloon> balloon = q.balloon;
            step(100);
            EXPECT_NEAR(balloon->getFullColor().alpha, 0.5f, 0.02f);
        }
        level->getTaskSystem()->cancelAllTasksFor(hero, false);
        q.clearCurrentIngredients();
        GameTree::purgeObsolete(tree.get());
    }
}

TEST_F(TrayCompoundTest, ScriptStartsAndQuickRestarts)
{
    std::shared_ptr<WorkTask> bread = work(hero, "bread");
    work(hero, "cheese");
    // A style outside the list and a position that is no table: a pointed balloon at 0, 0.
    EXPECT_TRUE(check("return tray:startIngredient({hero, 100, 5, 'round', false, level:getObject('bread')})"));
    const SmartPtr<OrderBalloon> balloon = queue().balloon;
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->getPointerStyle(), 1);
    EXPECT_FLOAT_EQ(balloon->getX(), 0.0f);
    EXPECT_FLOAT_EQ(balloon->getY(), 0.0f);
    commit(bread, "bread");
    // The second of two quick starts cancels the first one's slot steps and lays the slots out.
    ASSERT_TRUE(start(1000, "cheese"));
    elapsed = 0;
    runTo(600);
    EXPECT_LT(slot(2)->getX(), 60.0f);
    ASSERT_TRUE(start(1000, "cheese"));
    EXPECT_FLOAT_EQ(slot(2)->getX(), 60.0f);
    EXPECT_FLOAT_EQ(slot(1)->getFullColor().alpha, 1.0f);
    EXPECT_EQ(queue().balloon, balloon);
    step(10);
    EXPECT_FLOAT_EQ(slot(2)->getX(), 60.0f);
}

// ---- products onto the tray ----

TEST_F(TrayCompoundTest, ACommittedProductArrives)
{
    run("globalThrowDuration = 600");
    for (const bool withBalloon : {true, false}) {
        SCOPED_TRACE(withBalloon);
        tray->products.clear();
        if (withBalloon) {
            work(hero, "bread");
            work(hero, "cheese");
            ASSERT_TRUE(start(100, "bread"));
            level->getTaskSystem()->cancelAllTasksFor(hero, false);
        } else {
            queue().clearCurrentIngredients();
            queue().balloon.reset();
        }
        played.clear();
        run("tray:commitProduct(hero, '#soup', {x = 40, y = 900}, 'pot')");
        ASSERT_EQ(tray->getProductCount(), 1);
        const SmartPtr<Sprite> container = tray->products[0];
        EXPECT_TRUE(container->getLuaTable()["source"].toLuaVar() == "pot");
        auto* icon = dynamic_cast<Sprite*>(container->getFirstChild());
        ASSERT_NE(icon, nullptr);
        auto* flyer = dynamic_cast<Sprite*>(level->getTopLayer()->getLastChild());
        ASSERT_NE(flyer, nullptr);
        const SmartPtr<Sprite> heldFlyer(flyer);
        EXPECT_EQ(flyer->getImage(), icon->getImage());
        EXPECT_FLOAT_EQ(flyer->getFullColor().alpha, withBalloon ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(flyer->getX(), 40.0f);
        EXPECT_FLOAT_EQ(icon->getFullColor().alpha, 0.5f);
        auto* glow = dynamic_cast<Sprite*>(icon->getFirstChild());
        ASSERT_NE(glow, nullptr);
        const SmartPtr<Sprite> heldGlow(glow);
        EXPECT_EQ(glow->getBlendMode(), GraphicsSettings::ADDITIVE);
        EXPECT_EQ(soundNames(), (std::vector<std::string>{"SOUND_FOOD_TO_TRAY"}));

        const Point_t<float> dest = container->getLocationIn(level.get());
        elapsed = 0;
        runTo(110);
        EXPECT_NEAR(icon->getFullColor().alpha, 0.5f + 0.5f * 95.0f / 200.0f, 0.02f);
        runTo(220);
        EXPECT_FLOAT_EQ(icon->getFullColor().alpha, 1.0f);
        runTo(610);
        EXPECT_FALSE(gone(flyer));
        EXPECT_EQ(played.size(), 1u);
        runTo(620);
        EXPECT_TRUE(gone(flyer));
        EXPECT_NEAR(flyer->getX(), dest.x, 0.01f);
        EXPECT_NEAR(flyer->getY(), dest.y, 0.01f);
        EXPECT_EQ(soundNames(), (std::vector<std::string>{"SOUND_FOOD_TO_TRAY", "SOUND_FOOD_ON_TRAY"}));
        runTo(720);
        EXPECT_NEAR(glow->getFullColor().alpha, 1.0f, 0.11f);
        EXPECT_FALSE(gone(glow));
        runTo(1020);
        EXPECT_TRUE(gone(glow));
        queue().clearCurrentIngredients();
    }
}

TEST_F(TrayCompoundTest, AFullTrayTakesNothingAndDessertTraysAreCounted)
{
    run("level.productSettings = {['#cake'] = {dessert = true}, ['#tea'] = {dessert = 1}}");
    struct Case {
        std::vector<const char*> products;
        int count;
    };
    const Case cases[] = {
        {{"#cake", "#tea", "#cake"}, 1},
        {{"#cake", "#soup", "#tea"}, 0},
        {{"#cake", "#tea"}, 0},
    };
    for (const Case& c : cases) {
        tray->products.clear();
        const int before = player->getDessertTrayCount();
        for (const char* product : c.products)
            queue().commitProduct(product, Point_t<float>(), LuaVar());
        EXPECT_EQ(player->getDessertTrayCount() - before, c.count);
    }
    // Reading the marks leaves an empty entry for a product without one.
    EXPECT_TRUE(check("return type(level.productSettings['#soup']) == 'table'"));

    // A full tray: no product, no sprite, no sound, no count.
    queue().commitProduct("#cake", Point_t<float>(), LuaVar());
    ASSERT_TRUE(tray->isFull());
    const int before = player->getDessertTrayCount();
    const GameNode* lastOnTop = level->getTopLayer()->getLastChild();
    played.clear();
    queue().commitProduct("#cake", Point_t<float>(), LuaVar());
    EXPECT_EQ(tray->getProductCount(), 3);
    EXPECT_EQ(level->getTopLayer()->getLastChild(), lastOnTop);
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(player->getDessertTrayCount(), before);
}

} // namespace
