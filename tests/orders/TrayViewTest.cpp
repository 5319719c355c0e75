// What the tray shows besides its products: the previews of the compounds to come, the shared
// preview blink, the flash, the full-tray forecast, where a compound product sits on screen, and
// the tray's script face.
#include "TrayFixture.h"

#include "engine/app/GameWindow.h"

#include <string>

using namespace NX2;

namespace {

using test::TrayTest;

// A window without a desktop whose cursor stands where the test puts it.
class CursorWindow : public GameWindow {
public:
    using GameWindow::GameWindow;
    void setCursorAt(int x, int y) { m_cursorClientPosition = {x, y}; }
};

class TrayViewTest : public TrayTest {
protected:
    Point_t<float> slot(int index) const
    {
        const Point_t<float> first = tray->getFirstSlot();
        const Point_t<float> step = tray->getSlotStep();
        return Point_t<float>(first.x + step.x * float(index), first.y + step.y * float(index));
    }

    static Sprite* pictureOf(const SmartPtr<Sprite>& preview)
    {
        return dynamic_cast<Sprite*>(preview->getFirstChild());
    }
};

TEST_F(TrayViewTest, PreviewsFollowTheProductsUpToTheLastSlot)
{
    TrayQueue& queue = tray->getQueue(hero);
    queue.makeProduct("#soup", LuaVar());
    queue.makeProduct("#tea", LuaVar());
    work(hero, "soup");
    work(hero, "tea");
    TrayQueue& idle = tray->getQueue(cook);
    step(16);

    // Two previewed groups after two products: the first in slot 3, the second hidden past it.
    ASSERT_EQ(queue.previewIcons.size(), 2);
    const SmartPtr<Sprite>& first = queue.previewIcons[0];
    EXPECT_EQ(first->getTag(), Tray::TAG_NOT_A_PRODUCT);
    EXPECT_EQ(first->getParent(), tray->getProductHolder().get());
    EXPECT_EQ(first->getLocation(), slot(2));
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->getName().str(), "#soup");
    EXPECT_EQ(pictureOf(first)->getImage(), image("product#soup:menu_icons"));
    EXPECT_FALSE(queue.previewIcons[1]->isVisible());
    EXPECT_EQ(queue.previewIcons[1]->getLocation(), slot(3));
    // A queue with nothing to come has one hidden, nameless preview.
    ASSERT_EQ(idle.previewIcons.size(), 1);
    EXPECT_FALSE(idle.previewIcons[0]->isVisible());
    EXPECT_TRUE(idle.previewIcons[0]->getName().empty());

    // An ingredient with an icon of its own is previewed with it; one without stays out. Previews
    // never take a slot: the products keep theirs.
    level->getTaskSystem()->cancelAllTasksFor(hero, false);
    tray->products.back()->setObsolete(true);
    tray->products.pop_back();
    frame(0);
    work(hero, "odd");
    work(hero, "bread");
    step(16);
    EXPECT_EQ(first->getName().str(), "#bread");
    EXPECT_EQ(first->getLocation(), slot(1));
    EXPECT_EQ(pictureOf(first)->getImage(), image("icon#bread:menu_icons"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(queue.previewIcons[1]->isVisible());
    EXPECT_TRUE(queue.previewIcons[1]->getName().empty());

    // One blink for every preview of every queue.
    frame(400);
    const float alpha = first->getFullColor().alpha;
    EXPECT_GT(alpha, 0.3f);
    EXPECT_LT(alpha, 0.5f);
    EXPECT_FLOAT_EQ(idle.previewIcons[0]->getFullColor().alpha, alpha);
}

TEST_F(TrayViewTest, TheFlashIsWhiteOrRedAndGoesAfterThreeBlinks)
{
    for (const bool red : {false, true}) {
        SCOPED_TRACE(red);
        tray->doBlink(red);
        auto* overlay = dynamic_cast<Sprite*>(tray->getLastChild());
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->getImage(), tray->getImage());
        EXPECT_EQ(overlay->getBlendMode(), 1);
        EXPECT_FLOAT_EQ(overlay->getFullColor().green, red ? 0.4f : 1.0f);
        frame(100);
        EXPECT_NEAR(overlay->getFullColor().alpha, 1.0f, 0.01f);
        frame(450);
        EXPECT_EQ(overlay->getParent(), tray);
        frame(50);
        frame(0);
        EXPECT_NE(tray->getLastChild(), overlay);
    }
    tray->showsProducts = false;
    GameNode* last = tray->getLastChild();
    tray->doBlink(true);
    EXPECT_EQ(tray->getLastChild(), last);
}

TEST_F(TrayViewTest, TheTrayWillBeFullWhenTheFinishedWorkFillsIt)
{
    TrayQueue& queue = tray->getQueue(hero);
    run("prepared = 0 level:getObject('bread').prepareGetIngredientForTrayLoop = function() prepared = prepared + 1 end");
    queue.makeProduct("#soup", LuaVar());
    queue.makeProduct("#tea", LuaVar());
    work(hero, "bread");
    EXPECT_FALSE(queue.wouldFillTray());
    EXPECT_EQ(run("return prepared").toInt(), 1);
    work(hero, "cheese");
    EXPECT_TRUE(queue.wouldFillTray());
    level->getTaskSystem()->cancelAllTasksFor(hero, false);

    // A group that closed unfinished does not count; a product after it does.
    run("level:getObject('bread').isValidProductForCommit = function() return true end");
    work(hero, "bread");
    work(hero, "soup");
    EXPECT_TRUE(queue.wouldFillTray());
    tray->products.pop_back();
    EXPECT_FALSE(queue.wouldFillTray());
}

TEST_F(TrayViewTest, ACompoundProductSitsInItsBalloonsThirdSlot)
{
    TrayQueue& queue = tray->getQueue(hero);
    run("probe = {k = 8, getProductCenter = function(self) return {x = 7, y = self.k} end}");
    EXPECT_TRUE(check("local p = tray:getProductScreenPos(hero, probe) return p.x == 7 and p.y == 8"));

    SmartPtr<OrderBalloon> balloon(new OrderBalloon(2, 6));
    for (int i = 0; i < 3; ++i)
        balloon->addSlot(image("icon"));
    balloon->setLocation(100, 200);
    queue.balloon = balloon;
    const float x = balloon->getSlotContainer()->getX() + 100;
    const float y = balloon->getSlotContainer()->getY() + 200 + balloon->getSlotSprites()[2]->getY();
    const LuaVar position = run("return tray:getProductScreenPos(hero, probe)");
    EXPECT_FLOAT_EQ(position["x"].toLuaVar().toFloat(), x);
    EXPECT_FLOAT_EQ(position["y"].toLuaVar().toFloat(), y);
}

TEST_F(TrayViewTest, TheIconUnderTheCursorIsHighlightedWhileItStaysThere)
{
    auto window = std::make_shared<CursorWindow>(app.get());
    app->setGameWindow(window);
    tray->setLocation(500, 500);
    run("level.productSettings = {['#tea'] = {canBeRemovedFromTray = false}}");
    Object* soup = dynamic_cast<Object*>(tray->getQueue(hero).makeProduct("#soup", LuaVar())->getFirstChild());
    Object* tea = dynamic_cast<Object*>(tray->getQueue(hero).makeProduct("#tea", LuaVar())->getFirstChild());
    auto pointAt = [&](const Object* icon) {
        const Point_t<float> centre = icon->getScreenCenter();
        window->setCursorAt(static_cast<int>(centre.x), static_cast<int>(centre.y));
        ASSERT_TRUE(icon->isInside(window->getCursorPosition().x, window->getCursorPosition().y));
    };

    pointAt(soup);
    tray->tick(16);
    EXPECT_EQ(soup->getHighlightState(), 1);
    EXPECT_EQ(tea->getHighlightState(), 0);
    // A fixed product is highlighted too; the one left loses it at once.
    pointAt(tea);
    tray->tick(16);
    EXPECT_EQ(soup->getHighlightState(), 0);
    EXPECT_EQ(tea->getHighlightState(), 1);
    window->setCursorAt(0, 0);
    tray->tick(16);
    EXPECT_EQ(tea->getHighlightState(), 0);
    app->setGameWindow(nullptr);
}

// The compound balloon follows the level's story fade, in every shift state: before the shift
// (states 0, 4, 5) the clock's own fade is nothing while the interface shows whole.
TEST_F(TrayViewTest, ACompoundBalloonFadesWithTheLevelsStory)
{
    run("storyFadeDuration = 100");
    TrayQueue& queue = tray->getQueue(nullptr);
    queue.balloon = SmartPtr<OrderBalloon>(new OrderBalloon(2, 6));
    for (const int state : {0, 4, 5, 6}) {
        level->shiftState = state;
        tray->tick(16);
        EXPECT_FLOAT_EQ(queue.balloon->getFullColor().alpha, 1.0f) << state;
    }

    // Half way through a story's fade, half shown; a balloon already fainter keeps its alpha.
    level->shiftState = 0;
    level->startStory(false, false);
    frame(50);
    const float half = level->getStoryFade();
    ASSERT_GT(half, 0.0f);
    ASSERT_LT(half, 1.0f);
    tray->tick(16);
    EXPECT_FLOAT_EQ(queue.balloon->getFullColor().alpha, half);
    queue.balloon->setAlpha(0.1f);
    tray->tick(16);
    EXPECT_FLOAT_EQ(queue.balloon->getFullColor().alpha, 0.1f);
}

struct ScriptCase {
    const char* code; // the body of a function of the stranger, who has no queue yet
    const char* result;
};

TEST_F(TrayViewTest, EveryScriptNameAnswersAndAnUnknownActorGetsAnEmptyQueue)
{
    run("probe = {getProductCenter = function(self) return {x = 7, y = 8} end}");
    const ScriptCase cases[] = {
        {"return tray.maxSize", "3"},
        {"return tray.full", "false"},
        {"return #tray.products", "0"},
        {"return tray:startIngredient({stranger, 100, nil, 0, false, nil})", "false"},
        {"return tray:commitIngredient(stranger, level:getObject('soup'))", "false"},
        {"tray:clearCurrentIngredients(stranger) return 'ok'", "ok"},
        {"tray:checkCompoundIngredients(stranger) return 'ok'", "ok"},
        {"return tray:isValidNextIngredient(stranger, '#soup')", "true"},
        {"return tray:makesValidProductOrStart(stranger, '#bre')", "true"},
        {"return tray:makesValidProduct(stranger, '#bre')", "false"},
        {"return tray:getCurrentIngredients(stranger)", ""},
        {"return #tray:getCurrentIngredientList(stranger)", "0"},
        {"return tray:getCurrentIngredientCount(stranger)", "0"},
        {"return tray:getIngredientSource(stranger, 1)", "nil"},
        {"return tray:getProductScreenPos(stranger, probe).y", "8"},
        {"tray:setCompoundBallonAutoCloseDuration(stranger, 250) return 'ok'", "ok"},
        {"tray:doBlink(false) return 'ok'", "ok"},
        {"return tray.removeIconToTarget(nil, nil)", "nil"},
        {"tray:removeProductsToTarget({}, nil) return 'ok'", "ok"},
        {"tray:commitProduct(stranger, '#soup', {1, 2}, level) return tray.products[1].name", "#soup"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.code);
        SmartPtr<Character> actor(new CorCharacter());
        level->getGameLayer()->addChildRef(actor);
        state->getGlobals()["stranger"] = actor->getLuaTable();
        const size_t before = tray->getQueues().size();
        const std::string code = "return tostring((function() " + std::string(c.code) + " end)())";
        EXPECT_EQ(run(code.c_str()).toString().str(), c.result);
        // Every method with an actor leaves its queue behind, empty.
        if (std::string(c.code).find("stranger") != std::string::npos) {
            EXPECT_EQ(tray->getQueues().size(), before + 1);
            EXPECT_TRUE(tray->getQueues().back()->ingredients.empty());
        }
    }
    EXPECT_EQ(tray->getQueues().back()->autoCloseDuration, -1);
    EXPECT_EQ(tray->getQueues()[tray->getQueues().size() - 2]->autoCloseDuration, 250);
    EXPECT_TRUE(check("return tray.products[1].source == level"));

    // Committed ingredients by position from 1.
    tray->getQueue(hero).ingredients.push_back(IngDesc{"#bread", SmartPtr<Object>(object("bread"))});
    EXPECT_TRUE(check("local bread = level:getObject('bread') "
                      "return tray:getIngredientSource(hero, 1) == bread and tray:getIngredientSource(hero, 0) == nil "
                      "and tray:getIngredientSource(hero, 2) == nil and tray:getCurrentIngredientList(hero)[1] == bread "
                      "and tray:getCurrentIngredients(hero) == '#bread'"));
}

} // namespace
