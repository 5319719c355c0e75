// What a shift shows over the room, as a player meets it at the window shapes the game is played
// in: the top button that leaves the day, the cards that open and close the diner, the guests'
// balloons, the tray and the tip card, each where it can be read and clicked and none over another.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/Scrambler.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "game/feedback/BalloonDialog.h"
#include "game/feedback/BonusFloater.h"
#include "game/feedback/FloaterSequence.h"
#include "game/feedback/EventBar.h"
#include "game/level/Layer.h"
#include "game/objects/Object.h"
#include "game/orders/OrderBalloon.h"
#include "game/orders/Tray.h"
#include "game/progress/CorPlayer.h"
#include "game/restaurant/Customer.h"
#include "game/shell/CorApp.h"
#include "game/shell/SceneGame.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "support/DemoShift.h"
#include "support/GameRoad.h"
#include "support/GameRun.h"
#include "support/ScreenArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

using NX2Test::Area;
using NX2Test::boxOf;
using NX2Test::textOf;

CorLevel* level() { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); }

class ShiftScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("screen");
        ASSERT_FALSE(m_root.empty());
        m_folder = fs::current_path();
        m_script = NX2Test::readText(m_root / "script" / "Application.lua");
        // The episode card holds the level's input back for its first seconds, and the first day's
        // lessons hold the shift while their tips stand: these runs go without both.
        std::ofstream(m_root / "script/album.lua", std::ios::app) << "\ndialogs.episode = nil\nfirstDayLessons = nil\n";
    }

    void TearDown() override
    {
        road.reset();
        NX2Test::endProgram(app);
        audio::setOutputMaker(nullptr);
        setLogHook({});
        std::error_code ignored;
        fs::current_path(m_folder, ignored);
        fs::remove_all(m_root, ignored);
    }

    // The program in a window of the size on a player's first day (it opens straight into the shift),
    // or on a later one, played from the menu.
    void start(int width, int height, int day = 1)
    {
        ASSERT_TRUE(NX2Test::askForWindow(m_root, m_script, width, height));
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<NX2Test::GameProgram>(m_root, 1920);
        app->setName("Restaurant");
        const fs::path saved(getSavedDataDir().str());
        NX2Test::emptyFolder(saved);
        NX2Test::writeWindowedSettings(saved);
        NX2Test::writePlayers(saved, "{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = " +
                                         std::to_string(day) + " }");
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        ASSERT_EQ(app->getGameWindow()->getWidth(), width);
        // Laid out, not drawn: the parts are measured, not looked at.
        app->getRenderTask()->setEnabled(false);
        road = std::make_unique<NX2Test::GameRoad>(*app, [this] {
            m_clock.advance(16);
            app->getTaskManager()->runTasks(16);
        });
        if (day > 1) {
            ASSERT_TRUE(road->shown("selection")) << logged;
            CorApp::getCurrentPlayer()->setCurrentLevel(1, day, 1);
            SceneManager* scenes = app->getSceneManager();
            scenes->setPendingScene(scenes->createSceneByName("game", "game"));
        }
        ASSERT_TRUE(road->shown("game")) << logged;
    }

    bool shiftRuns(int limit = 900)
    {
        return road->until([] { return level() && level()->shiftState == CorLevel::SHIFT_RUNNING; }, limit);
    }

    Area screen() const
    {
        return {0.0f, 0.0f, app->getGameWindow()->getUnitWidth(), app->getGameWindow()->getUnitHeight(), true};
    }

    std::unique_ptr<NX2Test::GameProgram> app;
    std::unique_ptr<NX2Test::GameRoad> road;
    std::string logged;

private:
    NX2Test::FrameClock m_clock{5000};
    fs::path m_root;
    fs::path m_folder;
    std::string m_script;
};

// The top button asks before it leaves the day, as the in-game menu does: the shift waits while the
// question stands, runs on after no, and yes goes to the calendar.
TEST_F(ShiftScreen, TheTopCalendarButtonAsksFirstAndTheShiftRunsOnAfterNo)
{
    ASSERT_NO_FATAL_FAILURE(start(1024, 768));
    ASSERT_TRUE(shiftRuns()) << logged;
    ASSERT_TRUE(road->hand().clickMiddleOf("calendar"));
    ASSERT_TRUE(road->waitReady("TEXT_GOTO_CALENDAR", 120)) << "the question is asked; scene now \""
                                                             << road->sceneName() << "\"";
    const float asked = level()->elapsedTime;
    road->steps(60);
    EXPECT_EQ(road->sceneName(), "game");
    EXPECT_EQ(level()->elapsedTime, asked) << "the day waits for the answer";

    ASSERT_TRUE(road->clickButton(*road->ready("TEXT_GOTO_CALENDAR"), "BUTTON_NO"));
    ASSERT_TRUE(road->until([this] { return !road->scene() || !road->scene()->findDialog("TEXT_GOTO_CALENDAR"); }, 120));
    road->steps(60);
    EXPECT_EQ(road->sceneName(), "game");
    EXPECT_GT(level()->elapsedTime, asked + 500.0f) << "the day runs on after no";
    EXPECT_EQ(level()->shiftState, CorLevel::SHIFT_RUNNING);

    ASSERT_TRUE(road->hand().clickMiddleOf("calendar"));
    ASSERT_TRUE(road->waitReady("TEXT_GOTO_CALENDAR", 120));
    ASSERT_TRUE(road->clickButton(*road->ready("TEXT_GOTO_CALENDAR"), "BUTTON_YES"));
    EXPECT_TRUE(road->shown("calendar")) << logged;
}

// The cards that open and close the diner keep their title on their backdrop once zoomed in, and on
// the screen while they zoom in from twice their size; the greeting at the desk starts inside its
// balloon. At four to three and at sixteen to nine.
TEST_F(ShiftScreen, TheCardTitlesFitTheirBackdropsAndTheGreetingItsBalloon)
{
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_NO_FATAL_FAILURE(start(width, height));
        // The guest at the desk greets as he comes in.
        const Label* greeting = nullptr;
        const BalloonDialog* balloon = nullptr;
        ASSERT_TRUE(road->until([&] {
            greeting = dynamic_cast<const Label*>(Level::walkBelow(road->scene(), [](GameNode* node) {
                return node->getName() == "message" && dynamic_cast<BalloonDialog*>(node->getParent());
            }));
            balloon = greeting ? dynamic_cast<const BalloonDialog*>(greeting->getParent()) : nullptr;
            return balloon && balloon->isVisible() && !greeting->getText().empty();
        }, 900)) << logged;
        road->steps(30);
        const Area frame = boxOf(*balloon);
        const Area words = textOf(*greeting);
        EXPECT_GE(words.left, frame.left + 12.0f) << words.str() << " in " << frame.str();
        EXPECT_LE(words.right, frame.right - 12.0f) << words.str() << " in " << frame.str();
        for (const auto& [card, title] : {std::pair{"shift_start", "level_starts"}, std::pair{"shift_close", "level_closed"}}) {
            // Opened afresh, as the level opens it, to be watched from its start.
            Scene* scene = road->scene();
            ASSERT_TRUE(scene);
            while (const SmartPtr<Dialog> earlier = scene->findDialog(card))
                scene->removeDialog(earlier.get());
            const SmartPtr<Dialog> dialog = scene->createDialog(card);
            ASSERT_TRUE(dialog) << card;
            dialog->setName(card);
            scene->openDialog(dialog);
            const Label* text = dialog->findChild<Label>(title);
            const Sprite* back = dialog->findChild<Sprite>("back");
            ASSERT_TRUE(text && back) << card;
            ASSERT_TRUE(road->until([&] { return text->getFullColor().alpha > 0.0f; }, 120)) << card;
            EXPECT_TRUE(textOf(*text).inside(screen())) << card << " zooming in: " << textOf(*text).str();
            ASSERT_TRUE(road->until([&] { return text->getScale().x == 1.0f && back->getScale().x == 1.0f; }, 120));
            EXPECT_TRUE(textOf(*text).inside(boxOf(*back)))
                << card << ": " << textOf(*text).str() << " on " << boxOf(*back).str();
            road->steps(200);
        }

        NX2Test::endProgram(app);
        road.reset();
    }
}

// A day played whole: the bar at the top counts the guests served, and the count stays to be read
// while the bar blinks for each one.
TEST_F(ShiftScreen, TheServedCountStaysReadableAsEachGuestIsCounted)
{
    ASSERT_NO_FATAL_FAILURE(start(1024, 768));
    NX2Test::DemoShift shift(*app, [this] { road->step(); });
    shift.hold([this] { return road->answerShiftDialogs(); });
    float counted = 0.0f;
    float faintest = 1.0f;
    shift.watch([&](CorLevel& shown) {
        const EventBar* bar = shown.eventBar.get();
        const Label* count = bar ? bar->getValueLabel() : nullptr;
        if (!count || !bar->isVisible() || bar->getFullColor().alpha < 1.0f || bar->getValue() < 1.0f)
            return;
        counted = bar->getValue();
        faintest = std::min(faintest, count->getFullColor().alpha);
    });
    ASSERT_TRUE(shift.play()) << logged;
    EXPECT_GE(counted, 2.0f) << "guests were served and counted";
    EXPECT_GE(faintest, 0.99f) << "the count faded as a guest was counted";
}

// On a day that opens with the shop the kitchen pass shows its order once the shift runs, with the
// products' pictures, not an empty balloon.
TEST_F(ShiftScreen, ThePassShowsItsOrderOnADayThatOpensWithTheShop)
{
    ASSERT_NO_FATAL_FAILURE(start(1024, 768, 2));
    ASSERT_TRUE(road->until([this] {
        road->answerShiftDialogs();
        return level() && level()->shiftState == CorLevel::SHIFT_RUNNING;
    }, 1200)) << logged;
    road->steps(30);
    auto* pass = dynamic_cast<Object*>(level()->findObject("pass"));
    ASSERT_NE(pass, nullptr);
    const auto* balloon = dynamic_cast<const OrderBalloon*>(pass->getOverhead().get());
    ASSERT_NE(balloon, nullptr);
    ASSERT_EQ(balloon->getSlotSprites().size(), 2u);
    for (const SmartPtr<Sprite>& slot : balloon->getSlotSprites())
        EXPECT_TRUE(slot->getImage()) << "a product in the pass's balloon has no picture";
}

// The products the heroine carries lie on her tray, along its middle, whether it lies along the
// bottom bar (four to three) or stands up the side bar (sixteen to nine).
TEST_F(ShiftScreen, TheProductsOnTheTrayLieOnIt)
{
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ASSERT_NO_FATAL_FAILURE(start(width, height));
        NX2Test::DemoShift shift(*app, [this] { road->step(); });
        shift.hold([this] { return road->answerShiftDialogs(); });
        int looked = 0;
        std::string faults;
        shift.watch([&](CorLevel& shown) {
            const Tray* tray = shown.getTray(nullptr);
            if (!tray || !tray->isVisible())
                return;
            const Area on = boxOf(*tray);
            for (const SmartPtr<Sprite>& product : tray->getProducts()) {
                const auto* icon = dynamic_cast<const Sprite*>(product->getFirstChild());
                if (!icon || product->getTag() == Tray::TAG_PRODUCT_LEAVING || icon->getParent() != product.get() ||
                    icon->getScale().x != 1.0f)
                    continue;
                ++looked;
                const Area box = boxOf(*icon);
                const float across = tray->isVertical() ? (box.left + box.right - on.left - on.right) / 2.0f
                                                        : (box.top + box.bottom - on.top - on.bottom) / 2.0f;
                if ((!box.inside(on) || std::abs(across) > 4.0f) && faults.size() < 400)
                    faults += product->getName().str() + " at " + box.str() + " on " + on.str() + "\n";
            }
        });
        ASSERT_TRUE(shift.play()) << logged;
        EXPECT_GT(looked, 100);
        EXPECT_EQ(faults, "");
        NX2Test::endProgram(app);
        road.reset();
    }
}

// The celebrations of a star reached and of the golden heart rise from the middle of the banner that
// shows with them, not over the HUD: on the third day, whose first star the scripted player wins,
// with the HUD up the side bar.
TEST_F(ShiftScreen, TheCelebrationsRiseOnTheirBannersAndOffTheHud)
{
    ASSERT_NO_FATAL_FAILURE(start(1920, 1080, 3));
    NX2Test::DemoShift shift(*app, [this] { road->step(); });
    shift.hold([this] { return road->answerShiftDialogs(); });
    const std::shared_ptr<Image> banners[] = {app->getResourceManager()->getImage("star1_reached:gamescene"),
                                              app->getResourceManager()->getImage("golden_heart:gamescene")};
    std::vector<std::string> risen;
    std::string faults;
    shift.watch([&](CorLevel& shown) {
        std::vector<Area> hud;
        for (const char* name : {"EPISODE_TEXT", "EPISODE_VALUE", "SCORE_TEXT", "SCORE_VALUE"})
            if (const auto* label = dynamic_cast<const Label*>(shown.findChild(name, true)))
                hud.push_back(textOf(*label));
        std::vector<Area> shownBanners;
        Level::walkBelow(road->scene(), [&](GameNode* node) {
            const auto* sprite = dynamic_cast<const Sprite*>(node);
            if (sprite && sprite->getImage() && sprite->getFullColor().alpha >= 1.0f &&
                (sprite->getImage() == banners[0] || sprite->getImage() == banners[1]))
                shownBanners.push_back(boxOf(*sprite));
            return false;
        });
        Level::walkBelow(road->scene(), [&](GameNode* node) {
            const auto* label = dynamic_cast<const Label*>(node);
            const std::string text = label ? label->getText().str() : std::string();
            if ((text != "First star!" && text != "Golden heart!") || label->getFullColor().alpha < 0.1f)
                return false;
            const Area words = textOf(*label);
            for (const Area& part : hud)
                if (words.overlaps(part) && faults.size() < 400)
                    faults += text + " " + words.str() + " over the HUD at " + part.str() + "\n";
            // Once both are in full view: the text on its banner.
            if (label->getFullColor().alpha >= 0.99f && !shownBanners.empty() &&
                std::find(risen.begin(), risen.end(), text) == risen.end()) {
                risen.push_back(text);
                const float x = (words.left + words.right) / 2.0f;
                const float y = (words.top + words.bottom) / 2.0f;
                const bool onBanner = std::any_of(shownBanners.begin(), shownBanners.end(), [&](const Area& b) {
                    return x > b.left && x < b.right && y > b.top && y < b.bottom;
                });
                if (!onBanner)
                    faults += text + " shows at " + words.str() + ", off its banner at " + shownBanners[0].str() + "\n";
            }
            return false;
        });
    });
    ASSERT_TRUE(shift.play()) << logged;
    EXPECT_FALSE(risen.empty()) << "a celebration was seen";
    // It names the goal reached, not the day: the shift goes on.
    EXPECT_NE(std::find(risen.begin(), risen.end(), "First star!"), risen.end());
    EXPECT_EQ(faults, "");
}

// The amounts a guest pays rise together from one place, the money and the tip: each stays readable,
// the one kept above the other, on the third day, whose guests tip.
TEST_F(ShiftScreen, AGuestsMoneyAndTipRiseOneAboveTheOther)
{
    ASSERT_NO_FATAL_FAILURE(start(1024, 768, 3));
    NX2Test::DemoShift shift(*app, [this] { road->step(); });
    shift.hold([this] { return road->answerShiftDialogs(); });
    int pairs = 0;
    std::string faults;
    shift.watch([&](CorLevel&) {
        Level::walkBelow(road->scene(), [&](GameNode* node) {
            if (!dynamic_cast<FloaterSequence*>(node))
                return false;
            std::vector<const BonusFloater*> shown;
            for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
                if (const auto* amount = dynamic_cast<const BonusFloater*>(child);
                    amount && amount->isVisible() && amount->getFullColor().alpha > 0.5f && !amount->getText().empty())
                    shown.push_back(amount);
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    const Area a = textOf(*shown[i]);
                    const Area b = textOf(*shown[j]);
                    // Of one guest, each grown from its first squeeze.
                    if (shown[i]->getTag() != shown[j]->getTag() || a.bottom - a.top < 20.0f || b.bottom - b.top < 20.0f)
                        continue;
                    ++pairs;
                    if (a.overlaps(b) && faults.size() < 400)
                        faults += shown[i]->getText().str() + " " + a.str() + " over " + shown[j]->getText().str() + " " +
                                  b.str() + "\n";
                }
            return false;
        });
    });
    ASSERT_TRUE(shift.play()) << logged;
    EXPECT_GT(pairs, 0) << "a guest paid money and tip together";
    EXPECT_EQ(faults, "");
}

} // namespace
