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
#include "game/level/Layer.h"
#include "game/objects/Object.h"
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

    // The day, played from the menu.
    void playDay(int day)
    {
        ASSERT_TRUE(road->shown("selection")) << logged;
        CorApp::getCurrentPlayer()->setCurrentLevel(1, day, 1);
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

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenParts,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1366, 768}, std::pair{1600, 900},
                                           std::pair{1920, 1080}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& size) {
                             return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
                         });

} // namespace
