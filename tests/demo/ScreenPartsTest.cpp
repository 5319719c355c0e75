// Parts of the screens that stand side by side and must not lie over each other, looked at in the
// running program at the window and full-screen sizes the game is played at: the shop's plate and
// the sign on the wall, the day's caption and its value in the shop's side strip, the heroine and
// the star bar on the score card; the splash behind the first start's name card spanning the screen; and, in pixels, the
// shop's strip reaching the screen's left edge.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/FrameTasks.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "game/feedback/EventBar.h"
#include "game/feedback/Hints.h"
#include "game/level/Layer.h"
#include "game/objects/Object.h"
#include "game/restaurant/Table.h"
#include "game/progress/CorPlayer.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/shell/CorApp.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "support/DemoShift.h"
#include "support/GameRoad.h"
#include "support/GameRun.h"
#include "support/ReferencePicture.h"
#include "support/ScreenArea.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

using NX2Test::Area;
using NX2Test::boxOf;
using NX2Test::textOf;

CorLevel* level() { return dynamic_cast<CorLevel*>(Level::getLevelPtr()); }

// The game on a screen of the size (a window of that size on a screen as large).
class SizedProgram : public NX2Test::GameProgram {
public:
    SizedProgram(const fs::path& folder, int width, int height) : GameProgram(folder, width), m_height(height) {}

protected:
    void getScreenSize(int& width, int& height) const override
    {
        GameProgram::getScreenSize(width, height);
        height = m_height;
    }

private:
    int m_height;
};

class ScreenParts : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("parts");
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

    // The program at the size; with a profile, at the menu; without, at the first start's splash.
    void start(const std::string& profile)
    {
        const auto [width, height] = GetParam();
        ASSERT_TRUE(NX2Test::askForWindow(m_root, m_script, width, height));
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<SizedProgram>(m_root, width, height);
        app->setName("Restaurant");
        const fs::path saved(getSavedDataDir().str());
        NX2Test::emptyFolder(saved);
        NX2Test::writeWindowedSettings(saved);
        if (!profile.empty())
            NX2Test::writePlayers(saved, profile);
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        ASSERT_EQ(app->getGameWindow()->getWidth(), width);
        // Drawing costs most of a frame on the software renderer: only the frames looked at are drawn.
        app->getRenderTask()->setEnabled(false);
        road = std::make_unique<NX2Test::GameRoad>(*app, [this] {
            m_clock.advance(16);
            app->getTaskManager()->runTasks(16);
        });
    }

    // The day of the restaurant (the first unless named), played from the menu.
    void playDay(int day, int episode = 1)
    {
        ASSERT_TRUE(road->shown("selection")) << logged;
        CorApp::getCurrentPlayer()->setCurrentLevel(episode, day, 1);
        SceneManager* scenes = app->getSceneManager();
        scenes->setPendingScene(scenes->createSceneByName("game", "game"));
        ASSERT_TRUE(road->shown("game")) << logged;
    }

    NX2Test::RgbPicture drawn()
    {
        app->getRenderTask()->setEnabled(true);
        road->step();
        app->getRenderTask()->setEnabled(false);
        return NX2Test::backBufferPicture(*app->getRenderer());
    }

    static int brightness(const NX2Test::RgbPicture& picture, int x, int y)
    {
        const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
        return p[0] + p[1] + p[2];
    }

    // The screen in window units.
    Area screen() const
    {
        return {0.0f, 0.0f, app->getGameWindow()->getUnitWidth(), app->getGameWindow()->getUnitHeight(), true};
    }

    std::string size() const { return std::to_string(GetParam().first) + " x " + std::to_string(GetParam().second); }

    std::unique_ptr<NX2Test::GameProgram> app;
    std::unique_ptr<NX2Test::GameRoad> road;
    std::string logged;

private:
    NX2Test::FrameClock m_clock{5000};
    fs::path m_root;
    fs::path m_folder;
    std::string m_script;
};

std::string overlapping(const char* a, const Area& first, const char* b, const Area& second)
{
    return first.overlaps(second) ? std::string(a) + " " + first.str() + " lies over " + b + " " + second.str() + "\n"
                                  : std::string();
}

// The shop before the second day: its plate keeps off the sign on the wall, the day's caption off
// its value, and its strip reaches the screen's left edge, with no black beside it.
TEST_P(ScreenParts, TheShopsPlateCaptionAndStripStandClearAndWhole)
{
    ASSERT_NO_FATAL_FAILURE(start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 2, "
                                  "_money = 500 }"));
    ASSERT_NO_FATAL_FAILURE(playDay(2));
    ASSERT_TRUE(road->until([] { return level() && level()->shiftState == CorLevel::SHIFT_SHOP; }, 600)) << logged;
    road->steps(90);
    const auto* plate = level()->findChild<Sprite>("shop_text");
    const auto* sign = dynamic_cast<const Sprite*>(level()->findObject("sign"));
    const auto* caption = level()->findChild<Label>("EPISODE_SHOP_TEXT");
    const auto* value = level()->findChild<Label>("EPISODE_SHOP_VALUE");
    ASSERT_TRUE(plate && sign && caption && value);
    EXPECT_EQ(overlapping("the shop's plate", boxOf(*plate), "the sign", boxOf(*sign)) +
                  overlapping("\"Day\"", textOf(*caption), "its value", textOf(*value)),
              "")
        << size();

    const NX2Test::RgbPicture picture = drawn();
    int black = 0;
    for (int y = picture.height / 4; y < picture.height * 3 / 4; ++y)
        black += brightness(picture, 1, y) < 20 ? 1 : 0;
    EXPECT_EQ(black, 0) << "black pixels at the screen's left edge, " << size();
}

// The score card over the menu: the heroine's picture stands clear of the star bar.
TEST_P(ScreenParts, TheScoreCardsHeroineStandsClearOfTheStarBar)
{
    ASSERT_NO_FATAL_FAILURE(start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = 1, _unlockedShift = 3 }"));
    ASSERT_TRUE(road->shown("selection")) << logged;
    Scene* scene = road->scene();
    ASSERT_TRUE(scene);
    const SmartPtr<Dialog> card = scene->createDialog("levelDone");
    ASSERT_TRUE(card);
    scene->openDialog(card);
    road->steps(70);
    const auto* heroine = card->findChild<Sprite>("liora");
    const auto* track = card->findChild<Sprite>("bar_track");
    ASSERT_TRUE(heroine && track);
    std::string faults = overlapping("the heroine", boxOf(*heroine), "the star bar", boxOf(*track));
    for (const char* mark : {"1star", "2star", "3star"})
        if (const auto* star = card->findChild<Sprite>(mark))
            faults += overlapping("the heroine", boxOf(*heroine), mark, boxOf(*star));
    EXPECT_EQ(faults, "") << size();
}

// The first start's splash spans the screen from edge to edge at whatever scale it draws its
// picture: the name card darkens the scene behind it over the scene's whole area, so on a wide
// screen a smaller scene would leave bright bands above and below the darkening.
TEST_P(ScreenParts, TheSplashBehindTheNameCardSpansTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(start(""));
    Dialog* card = nullptr;
    ASSERT_TRUE(road->until([&] {
        const SmartPtr<Scene> scene = app->getSceneManager()->getCurrentScene();
        card = scene ? scene->findDialog("new_player").get() : nullptr;
        return card && card->getFullColor().alpha >= 1.0f;
    }, 900)) << logged;
    const SmartPtr<Scene> splash = app->getSceneManager()->getCurrentScene();
    ASSERT_TRUE(splash && splash->getName() == "splash");
    const Area screen{0.0f, 0.0f, app->getGameWindow()->getUnitWidth(), app->getGameWindow()->getUnitHeight(), true};
    EXPECT_TRUE(screen.inside(boxOf(*splash))) << boxOf(*splash).str() << " on a screen of " << screen.str() << ", "
                                               << size();
}

// What a sprite and everything shown below it cover: pictures by their rectangles, labels by their
// glyphs; what is hidden or faded out counts for nothing.
Area shownArea(const GameNode& node)
{
    Area area;
    const auto* sprite = dynamic_cast<const Sprite*>(&node);
    if (!node.isVisible() || node.isObsolete() || (sprite && sprite->getFullColor().alpha < 0.1f))
        return area;
    Area own;
    if (const auto* label = dynamic_cast<const Label*>(&node))
        own = textOf(*label);
    else if (sprite && sprite->getImage())
        own = boxOf(*sprite);
    if (!own.empty()) {
        area.add({own.left, own.top});
        area.add({own.right, own.bottom});
    }
    for (const GameNode* child = node.getFirstChild(); child; child = child->getSibling()) {
        const Area part = shownArea(*child);
        if (!part.empty()) {
            area.add({part.left, part.top});
            area.add({part.right, part.bottom});
        }
    }
    return area;
}

// The third day, played through with its three tables taken, in the first restaurant (guests alone,
// two products each) and in the third (pairs, whose orders fill two rows of the balloon): the
// "Guests served" bar at the top of the screen keeps clear of every table's order balloon, of its
// guests' hearts over the balloon and of the tutorial's arrow over them, the table at the back,
// whose balloons reach up under the top of the screen, too. It stays on the screen, readable, off
// the clock and the Calendar button at the top and off the sign on the wall. The player holds back
// while the arrow to the back table is asked for, until it has stood a while.
TEST_P(ScreenParts, TheServedBarStandsClearOfTheTablesBalloonsHeartsAndArrows)
{
    bool arrowSeen = false;
    for (const int episode : {1, 3}) {
        SCOPED_TRACE("restaurant " + std::to_string(episode));
        ASSERT_NO_FATAL_FAILURE(start("{ class = 'CorPlayer', _name = 'Chef', _unlockedEpisode = " +
                                      std::to_string(episode) + ", _unlockedShift = 3 }"));
        ASSERT_NO_FATAL_FAILURE(playDay(3, episode));
        NX2Test::DemoShift shift(*app, [this] { road->step(); });
        const Object* back = nullptr;
        bool backBalloon = false, backHearts = false;
        int held = 0, arrowShown = 0;
        shift.hold([&] {
            if (road->answerShiftDialogs())
                return true;
            const CorLevel* shown = level();
            const Hints* hints = shown ? shown->getHints() : nullptr;
            if (!hints || !back || arrowShown >= 120 || held >= 600)
                return false;
            for (const auto& arrow : hints->getArrows())
                if (arrow->active && arrow->subject.peek() == back) {
                    ++held;
                    return true;
                }
            return false;
        });
        std::string faults;
        auto note = [&faults](const std::string& fault) {
            if (faults.size() < 800 && faults.find(fault) == std::string::npos)
                faults += fault + "\n";
        };
        shift.watch([&](CorLevel& shown) {
            const EventBar* bar = shown.eventBar.get();
            const Area barArea = bar ? shownArea(*bar) : Area();
            if (barArea.empty())
                return;
            if (!barArea.inside(screen()))
                note("the bar " + barArea.str() + " stands outside the screen");
            for (const char* name : {"CLOCK_FRAME", "calendar", "sign"}) {
                const GameNode* part = Level::walkBelow(road->scene(), [name](GameNode* node) {
                    return node->getName() == name && dynamic_cast<Sprite*>(node);
                });
                const Area area = part ? shownArea(*part) : Area();
                if (barArea.overlaps(area))
                    note("the bar " + barArea.str() + " lies over " + name + " " + area.str());
            }
            back = dynamic_cast<const Object*>(shown.findObject("table4"));
            auto check = [&](const char* what, const GameNode* table, const Area& area) {
                if (barArea.overlaps(area))
                    note("the bar " + barArea.str() + " lies over the " + what + " of " +
                         (table ? table->getName().str() : std::string("?")) + " " + area.str());
            };
            for (GameNode* node = shown.getFirstChild(); node; node = node->getSibling()) {
                const auto* group = dynamic_cast<const CustomerGroup*>(node);
                const Object* table = group ? group->getTable() : nullptr;
                if (!table)
                    continue;
                const Area balloon = table->getOverhead() ? shownArea(*table->getOverhead()) : Area();
                const Area hearts = group->getMoodHearts() ? shownArea(*group->getMoodHearts()) : Area();
                check("balloon", table, balloon);
                check("hearts", table, hearts);
                backBalloon = backBalloon || (table == back && !balloon.empty());
                backHearts = backHearts || (table == back && !hearts.empty());
            }
            if (const Hints* hints = shown.getHints())
                for (const auto& arrow : hints->getArrows()) {
                    const Area area = arrow->sprite ? shownArea(*arrow->sprite) : Area();
                    check("arrow", arrow->subject.peek(), area);
                    arrowShown += arrow->subject.peek() == back && !area.empty() ? 1 : 0;
                }
        });
        ASSERT_TRUE(shift.play()) << logged;
        EXPECT_TRUE(backBalloon && backHearts) << "seen at the back table: balloon " << backBalloon << ", hearts "
                                               << backHearts << ", " << size();
        EXPECT_EQ(faults, "") << size();
        arrowSeen = arrowSeen || arrowShown > 0;
        road.reset();
        NX2Test::endProgram(app);
    }
    // Whether the tutorial asks for the arrow depends on the run; it shows in one of them at least.
    EXPECT_TRUE(arrowSeen) << "no arrow at the back table, " << size();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenParts,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1366, 768}, std::pair{1600, 900},
                                           std::pair{1920, 1080}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& size) {
                             return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
                         });

} // namespace
