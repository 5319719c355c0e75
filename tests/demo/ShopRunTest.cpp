// The shop between two days, as a player meets it: a first start whose first day is played and
// won, then the second day's shop, looked at in the drawn frame and bought from through the
// window; and the shop when the money is short or when nothing is left to sell.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Switch.h"
#include "game/level/Layer.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorApp.h"
#include "game/shell/DaySprite.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "platform/window/VirtualKeys.h"
#include "support/DemoShift.h"
#include "support/GameRoad.h"
#include "support/GameRun.h"
#include "support/ReferencePicture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

// The steel stove's body, as the level's pictures paint it.
constexpr int kSteel[3] = {150, 190, 220};

class ShopRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("shop");
        ASSERT_FALSE(m_root.empty());
        m_saved = fs::current_path();
        // The episode card holds the level's input back for its first seconds.
        std::ofstream(m_root / "script/album.lua", std::ios::app) << "\ndialogs.episode = nil\n";
    }

    void TearDown() override
    {
        road.reset();
        NX2Test::endProgram(app);
        audio::setOutputMaker(nullptr);
        setLogHook({});
        fs::current_path(m_saved);
        fs::remove_all(m_root);
    }

    // Started on a saved-data folder holding only the given profiles (none: a first start).
    void start(const std::string& profiles)
    {
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<NX2Test::GameProgram>(m_root, 1920);
        app->setName("Restaurant");
        const fs::path savedData(getSavedDataDir().str());
        NX2Test::emptyFolder(savedData);
        if (!profiles.empty())
            NX2Test::writePlayers(savedData, profiles);
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        // Drawing costs most of a frame on the software renderer: only the frames looked at are drawn.
        app->getRenderTask()->setEnabled(false);
        road = std::make_unique<NX2Test::GameRoad>(*app, [this] {
            clock.advance(16);
            app->getTaskManager()->runTasks(16);
        });
    }

    static CorLevel* level() { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); }

    // From the menu or the calendar: the second day's card, its play, and the level loaded.
    void playSecondDay()
    {
        ASSERT_TRUE(road->until([this] { return road->sceneName() == "calendar" || road->sceneName() == "selection"; },
                                900))
            << logged;
        if (road->sceneName() == "selection") {
            road->steps(20);
            ASSERT_TRUE(road->hand().clickMiddleOf("play_button"));
            ASSERT_TRUE(road->shown("calendar")) << logged;
        }
        road->steps(10);
        auto* calendar = dynamic_cast<CalendarScene*>(road->scene());
        ASSERT_NE(calendar, nullptr);
        DaySprite* day = calendar->getDay(1);
        ASSERT_TRUE(day && day->getDaySwitch()) << "day 2 is open";
        ASSERT_TRUE(road->bringIntoView(*day->getDaySwitch()));
        const PointF at = day->getDaySwitch()->getScreenLocation();
        road->hand().click(road->hand().pixelOf(at.x - 30.0f, at.y - 20.0f));
        ASSERT_TRUE(road->waitReady("startlevel", 120)) << logged;
        ASSERT_TRUE(road->clickButton(*road->ready("startlevel"), "play"));
        ASSERT_TRUE(road->shown("game")) << logged;
        ASSERT_TRUE(road->until([] { return level() && level()->shiftState != CorLevel::SHIFT_NOT_STARTED; }, 300))
            << logged;
    }

    NX2Test::RgbPicture drawn()
    {
        app->getRenderTask()->setEnabled(true);
        road->step();
        app->getRenderTask()->setEnabled(false);
        return NX2Test::backBufferPicture(*app->getRenderer());
    }

    // The node's box on screen, in window pixels: [x0, x1) x [y0, y1).
    struct Box {
        int x0, y0, x1, y1;
    };
    Box onScreen(const Sprite& sprite) const
    {
        const Point_t<float> size = sprite.getSize();
        const Point_t<float> a = sprite.toGlobal(0.0f, 0.0f);
        const Point_t<float> b = sprite.toGlobal(size.x, size.y);
        const auto p = road->hand().pixelOf(std::min(a.x, b.x), std::min(a.y, b.y));
        const auto q = road->hand().pixelOf(std::max(a.x, b.x), std::max(a.y, b.y));
        return {p.x, p.y, q.x, q.y};
    }
    ::testing::AssertionResult inWindow(const Sprite* sprite, const char* what) const
    {
        if (!sprite || !sprite->isVisible())
            return ::testing::AssertionFailure() << what << " is not shown";
        const Box box = onScreen(*sprite);
        const GameWindow* window = app->getGameWindow();
        if (box.x1 <= box.x0 || box.y1 <= box.y0 || box.x0 < 0 || box.y0 < 0 || box.x1 > window->getWidth() ||
            box.y1 > window->getHeight())
            return ::testing::AssertionFailure() << what << " stands at (" << box.x0 << ", " << box.y0 << ") to ("
                                                 << box.x1 << ", " << box.y1 << "), not inside the window";
        return ::testing::AssertionSuccess();
    }

    // How many pixels of the box the test says yes to.
    static int count(const NX2Test::RgbPicture& picture, const Box& box,
                     const std::function<bool(int, int, int)>& wanted)
    {
        int n = 0;
        for (int y = std::max(box.y0, 0); y < std::min(box.y1, picture.height); ++y)
            for (int x = std::max(box.x0, 0); x < std::min(box.x1, picture.width); ++x) {
                const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
                n += wanted(p[0], p[1], p[2]) ? 1 : 0;
            }
        return n;
    }

    // What the shop shows of the stove: its shop button, its price tag and the tag's price.
    static Button* stoveButton()
    {
        Button* found = nullptr;
        Level::walkBelow(level()->getGameLayer(), [&found](GameNode* node) {
            auto* button = dynamic_cast<Button*>(node);
            found = button && button->getName() == "stove" && !button->isObsolete() ? button : found;
            return found != nullptr;
        });
        return found;
    }
    static Sprite* priceTag()
    {
        auto* tag = dynamic_cast<Sprite*>(level()->getShopLayer()->findChild("stove"));
        return tag && !tag->isObsolete() ? tag : nullptr;
    }

    NX2Test::FrameClock clock{5000};
    std::unique_ptr<NX2Test::GameProgram> app;
    std::unique_ptr<NX2Test::GameRoad> road;
    std::string logged;
    fs::path m_root;
    fs::path m_saved;
};

// A first start: the first day played and won brings the money the steel stove costs; before the
// second day the shop shows its title in words, the steel stove in its ring with the price on its
// tag and the money, each inside the window; its card sells the stove, which then stands in the
// kitchen through the shift.
TEST_F(ShopRun, AfterAWonFirstDayTheShopSellsTheSteelStoveForItsStarMoney)
{
    start("");
    ASSERT_TRUE(road->waitReady("new_player", 900)) << logged;
    road->hand().type(U"Chef");
    road->hand().press(platform::vk::Return);
    ASSERT_TRUE(road->shown("game")) << logged;
    {
        NX2Test::DemoShift shift(*app, [this] { road->step(); });
        shift.hold([this] { return road->answerShiftDialogs(); });
        ASSERT_TRUE(shift.play(12000)) << logged;
    }
    ASSERT_TRUE(road->waitReady("levelDone")) << logged;
    road->steps(150);
    ASSERT_TRUE(road->clickButton(*road->ready("levelDone"), "replay"));
    CorPlayer* chef = CorApp::getCurrentPlayer();
    ASSERT_NE(chef, nullptr);
    const int money = chef->getMoney();
    const int price = Level::getUpgradePrice("stove", "1");
    EXPECT_GE(money, price) << "the first day's stars pay for the first upgrade";

    playSecondDay();
    ASSERT_EQ(level()->shiftState, CorLevel::SHIFT_SHOP);
    road->steps(60);

    Sprite* title = level()->findChild<Sprite>("shop_text");
    auto* cash = dynamic_cast<Label*>(level()->shopMoneyLabel.get());
    Button* button = stoveButton();
    Sprite* tag = priceTag();
    auto* amount = tag ? tag->findChild<Label>("price") : nullptr;
    EXPECT_TRUE(inWindow(title, "the title"));
    EXPECT_TRUE(inWindow(cash, "the money"));
    EXPECT_TRUE(inWindow(button, "the stove's shop button"));
    EXPECT_TRUE(inWindow(tag, "the price tag"));
    EXPECT_TRUE(inWindow(amount, "the price"));
    ASSERT_TRUE(title && cash && button && tag && amount);
    EXPECT_EQ(cash->getText(), std::to_string(money));
    EXPECT_EQ(amount->getText(), std::to_string(price));
    EXPECT_EQ(tag->getFrame(), 0) << "affordable";

    // In the drawn frame: the title plate's words (dark on the gold), the steel stove round the
    // tag, and the money's and the price's digits.
    const NX2Test::RgbPicture frame = drawn();
    const Box plate = onScreen(*title);
    const int ink = count(frame, plate, [](int r, int g, int b) { return r < 130 && g < 90 && b < 60; });
    const int gold = count(frame, plate, [](int r, int g, int b) { return r > 200 && g > 150 && b < 100; });
    EXPECT_GT(ink, 200) << "words on the plate";
    EXPECT_GT(gold, 4 * ink) << "on the plate";
    EXPECT_GT(count(frame, onScreen(*button), [](int r, int g, int b) {
        return std::abs(r - kSteel[0]) < 12 && std::abs(g - kSteel[1]) < 12 && std::abs(b - kSteel[2]) < 12;
    }), 300) << "the steel stove in the ring";
    EXPECT_GT(count(frame, onScreen(*cash), [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; }), 30)
        << "the money's digits";
    EXPECT_GT(count(frame, onScreen(*amount), [](int r, int g, int b) { return r < 120 && g < 90 && b < 60; }), 30)
        << "the price's digits";
    if (std::getenv("NX2_SHOP_PICTURE"))
        NX2Test::writePngPicture(std::getenv("NX2_SHOP_PICTURE"), frame);

    // The card: the stove's title, picture and price, its buy button taking the money.
    road->hand().click(road->hand().pixelOf(button->getScreenCenter().x, button->getScreenCenter().y));
    ASSERT_TRUE(road->waitReady("shop_item", 120)) << logged;
    Dialog* card = road->ready("shop_item");
    EXPECT_TRUE(inWindow(card, "the card"));
    EXPECT_EQ(card->findChild<Label>("TEXT_HEADER")->getText(), "Steel stove");
    EXPECT_EQ(card->findChild<Label>("TEXT_BUY")->getText(), std::to_string(price));
    ASSERT_TRUE(road->clickButton(*card, "BUTTON_BUY"));
    ASSERT_TRUE(road->until([this] { return !road->scene() || !road->scene()->hasDialog("shop_item"); }, 120));
    road->steps(5);
    EXPECT_EQ(chef->getMoney(), money - price);
    EXPECT_EQ(cash->getText(), std::to_string(money - price));
    EXPECT_EQ(chef->getUpgradeRecord("stove").selection, "1");
    EXPECT_EQ(stoveButton(), nullptr) << "nothing more to sell";
    EXPECT_EQ(priceTag(), nullptr);

    // On to the shift, with the steel stove in the kitchen.
    ASSERT_TRUE(road->until([this] { return road->clickShown("shop_continue"); }, 60));
    ASSERT_TRUE(road->until([] { return level()->isShiftRunning(); }, 900)) << logged;
    const SpriteExt* stove = level()->findSpriteExt("stove");
    ASSERT_NE(stove, nullptr);
    EXPECT_EQ(stove->getImage(), app->getResourceManager()->getImage("stove_1:level"));
}

// The shop before the second day with money short of the price shows the stove with a grey tag
// and a card whose buy is disabled; with the stove already bought it offers nothing and says so
// under its title, shows the money, and its continue goes on to the shift.
TEST_F(ShopRun, ShortMoneyGreysTheTagAndTheBuyAndABoughtStoveIsNoLongerOffered)
{
    const std::string day2 = "class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2, ";
    {
        SCOPED_TRACE("money short");
        start("{ " + day2 + "_money = 99 }");
        playSecondDay();
        ASSERT_EQ(level()->shiftState, CorLevel::SHIFT_SHOP);
        road->steps(30);
        ASSERT_NE(priceTag(), nullptr);
        EXPECT_EQ(priceTag()->getFrame(), 1);
        const auto* note = level()->findChild<Label>("shop_nothing");
        EXPECT_TRUE(note && !note->isVisible()) << "the stove is on offer";
        ASSERT_NE(stoveButton(), nullptr);
        const PointF middle = stoveButton()->getScreenCenter();
        road->hand().click(road->hand().pixelOf(middle.x, middle.y));
        ASSERT_TRUE(road->waitReady("shop_item", 120)) << logged;
        EXPECT_FALSE(road->ready("shop_item")->findChild<Button>("BUTTON_BUY")->isEnabled());
        road.reset();
        NX2Test::endProgram(app);
    }
    {
        SCOPED_TRACE("all bought");
        start("{ " + day2 + "_money = 500, upgrades = { stove = { s = '1', ae = true, status = { ['1'] = 2 } } } }");
        playSecondDay();
        ASSERT_EQ(level()->shiftState, CorLevel::SHIFT_SHOP);
        road->steps(30);
        EXPECT_EQ(stoveButton(), nullptr);
        EXPECT_EQ(priceTag(), nullptr);
        auto* cash = dynamic_cast<Label*>(level()->shopMoneyLabel.get());
        EXPECT_TRUE(inWindow(cash, "the money"));
        EXPECT_EQ(cash ? cash->getText().str() : std::string(), "500");
        // It says so under its title, and its way on shows.
        auto* note = level()->findChild<Label>("shop_nothing");
        EXPECT_TRUE(inWindow(note, "the note that nothing is on offer"));
        EXPECT_TRUE(inWindow(dynamic_cast<Sprite*>(level()->shopContinueButton.get()), "the way on"));
        const NX2Test::RgbPicture frame = drawn();
        if (note) {
            EXPECT_GT(count(frame, onScreen(*note), [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; }),
                      200) << "the note's words";
        }

        ASSERT_TRUE(road->until([this] { return road->clickShown("shop_continue"); }, 60));
        ASSERT_TRUE(road->until([] { return level()->isShiftRunning(); }, 900)) << logged;
        EXPECT_EQ(CorApp::getCurrentPlayer()->getMoney(), 500);
    }
}

} // namespace
