// The game's screens held against reference pictures kept in tests/demo/reference: the road of a
// first start played by the scripted player at fixed 16 ms steps of a seeded run (the first
// shift with its guests at their tables, the score screen once it has counted, the calendar after
// it, the trophy room and the main menu), each compared with its picture within a small tolerance.
// NX2_WRITE_REFERENCES=1 writes the pictures instead; look at each before committing them.
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/app/Task.h"
#include "engine/app/FrameTasks.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "game/dialogs/DialogLevelDone.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorApp.h"
#include "game/shift/CorLevel.h"
#include "platform/audio/Audio.h"
#include "platform/window/VirtualKeys.h"
#include "support/DemoShift.h"
#include "support/GameRun.h"
#include "support/ReferencePicture.h"
#include "support/ScriptedPlayer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

class ReferencePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = NX2Test::copyBuiltData("pictures");
        ASSERT_FALSE(m_root.empty());
        m_saved = fs::current_path();
        NX2Test::seedTheGenerator(m_root, 20261215);
        // The episode card holds the level's input back for its first seconds, and the first day's
        // lessons hold the shift while their tips stand; the pictures are of the shift without them.
        std::ofstream(m_root / "script/album.lua", std::ios::app) << "\ndialogs.episode = nil\nfirstDayLessons = nil\n";
    }

    void TearDown() override
    {
        hand.reset();
        NX2Test::endProgram(app);
        audio::setOutputMaker(nullptr);
        setLogHook({});
        // The program made the data copy its current folder.
        fs::current_path(m_saved);
        fs::remove_all(m_root);
    }

    // A first start on a computer the game never ran on: the saved-data folder emptied first.
    void start()
    {
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        app = std::make_unique<NX2Test::GameProgram>(m_root, 1920);
        app->setName("Restaurant");
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(getSavedDataDir().str(), ignored))
            fs::remove_all(entry.path());
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        // Drawing costs most of a frame on the software renderer: only the frames looked at are drawn.
        app->getRenderTask()->setEnabled(false);
    }

    void frame()
    {
        clock.advance(16);
        app->getTaskManager()->runTasks(16);
    }

    // One frame drawn, and the picture it left.
    NX2Test::RgbPicture drawn()
    {
        app->getRenderTask()->setEnabled(true);
        frame();
        app->getRenderTask()->setEnabled(false);
        return NX2Test::backBufferPicture(*app->getRenderer());
    }

    ::testing::AssertionResult matches(const char* name)
    {
        const NX2Test::RgbPicture picture = drawn();
        if (picture.width != 1024 || picture.height != 768)
            return ::testing::AssertionFailure() << name << ": the window is " << picture.width << " x "
                                                 << picture.height << ", not 1024 x 768";
        return NX2Test::matchesReferencePicture(picture, NX2Test::sourcePath("/tests/demo/reference"), name);
    }

    bool clickButton(const SmartPtr<Scene>& scene, const char* name)
    {
        auto* button = scene ? scene->findChild<Button>(name) : nullptr;
        if (!button)
            return false;
        const PointF middle = button->getScreenCenter();
        hand->click(hand->pixelOf(middle.x, middle.y));
        return true;
    }

    SmartPtr<Scene> current() const { return app->getSceneManager()->getCurrentScene(); }

    NX2Test::FrameClock clock{5000};
    std::unique_ptr<NX2Test::GameProgram> app;
    std::unique_ptr<NX2Test::ScriptedPlayer> hand;
    std::string logged;
    fs::path m_root;
    fs::path m_saved;
};

TEST_F(ReferencePictures, TheFirstStartsScreensMatchTheirPictures)
{
    start();
    const NX2Test::Steps steps{[this] { frame(); }};
    auto shown = [&](const char* name) { return steps.until([&] { return NX2Test::sceneName(*app) == name; }, 600); };
    NX2Test::DemoShift shift(*app, steps.frame);
    hand = std::make_unique<NX2Test::ScriptedPlayer>(*app, steps.frame);

    // The name; the first start then goes to the first day's shift.
    ASSERT_TRUE(steps.until([&] { return current() && current()->findDialog("new_player"); }, 600)) << logged;
    steps(30);
    hand->type(U"Chef");
    hand->press(platform::vk::Return);
    ASSERT_TRUE(shown("game")) << logged;

    // The shift, once a group at its table has shown its order for half a second while others are
    // on their way.
    bool looked = false;
    int orderingFor = 0;
    shift.watch([&](CorLevel& level) {
        if (looked || level.shiftState != CorLevel::SHIFT_RUNNING)
            return;
        int groups = 0;
        bool ordering = false;
        for (GameNode* node = level.getFirstChild(); node; node = node->getSibling())
            if (auto* group = dynamic_cast<CustomerGroup*>(node)) {
                ++groups;
                ordering = ordering || (group->getTable() && group->getState() == CustomerGroup::STATE_ORDERING);
            }
        orderingFor = ordering && groups >= 2 ? orderingFor + 1 : 0;
        if (orderingFor >= 30) {
            looked = true;
            EXPECT_TRUE(matches("shift")) << logged;
        }
    });
    ASSERT_TRUE(shift.play()) << logged;
    EXPECT_TRUE(looked);

    // The score screen once it has counted.
    {
        const SmartPtr<Dialog> done = current()->findDialog("levelDone");
        ASSERT_TRUE(done);
        auto* screen = dynamic_cast<DialogLevelDone*>(done.get());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(steps.until([&] { return screen->getCountUpState() == 2; }, 1200)) << logged;
        Button* next = done->findChild<Button>("replay");
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(steps.until([&] { return next->isEnabled() && next->getFullColor().alpha >= 1.0f; }, 300));
        // The heroine's picture comes last: it shrinks into place as it fades in.
        const Sprite* heroine = done->findChild<Sprite>("liora");
        ASSERT_NE(heroine, nullptr);
        ASSERT_TRUE(steps.until([&] { return heroine->getScale().x == 1.0f && heroine->getFullColor().alpha >= 1.0f; }, 600));
        steps(30);
        EXPECT_TRUE(matches("score"));
        const PointF middle = next->getScreenCenter();
        hand->click(hand->pixelOf(middle.x, middle.y));
    }

    // The calendar with the first day's star, then the trophy room it leads to.
    ASSERT_TRUE(shown("calendar")) << logged;
    steps(240);
    EXPECT_TRUE(matches("calendar"));
    ASSERT_TRUE(clickButton(current(), "collectables"));
    ASSERT_TRUE(shown("trophy")) << logged;
    steps(90);
    EXPECT_TRUE(matches("trophy_room"));

    // Back, and on to the main menu.
    ASSERT_TRUE(clickButton(current(), "BUTTON_BACK"));
    ASSERT_TRUE(shown("calendar")) << logged;
    steps(10);
    ASSERT_TRUE(clickButton(current(), "mainmenu"));
    ASSERT_TRUE(shown("selection")) << logged;
    steps(60);
    EXPECT_TRUE(matches("menu"));
}

// A picture within the tolerance passes; one whose differing share is too large fails, and its
// picture and difference are then in the build folder where the failure says.
TEST(ReferencePictureComparison, PassesWithinTheToleranceAndLeavesThePictureAndTheDifferenceWhenItFails)
{
    if (std::getenv("NX2_WRITE_REFERENCES"))
        GTEST_SKIP() << "compares only";
    std::string pattern = (fs::temp_directory_path() / "nx2reference-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    NX2Test::RgbPicture reference{40, 25, std::vector<uint8_t>(40 * 25 * 3, 100)};
    ASSERT_TRUE(NX2Test::writePngPicture((folder / "tolerance_check.png").string(), reference));
    const std::string shot = NX2Test::binaryDir() + "/reference-pictures/tolerance_check.png";
    const std::string difference = NX2Test::binaryDir() + "/reference-pictures/tolerance_check-difference.png";
    fs::remove(shot);
    fs::remove(difference);

    // Every channel a few steps off, and 4 of 1000 pixels far off.
    NX2Test::RgbPicture near = reference;
    for (uint8_t& sample : near.rgb)
        sample = 106;
    for (int i = 0; i < 4; ++i)
        near.rgb[size_t(i) * 30] = 255;
    EXPECT_TRUE(NX2Test::matchesReferencePicture(near, folder.string(), "tolerance_check"));
    EXPECT_FALSE(fs::exists(shot));

    // A block of 6 of 1000 pixels far off.
    NX2Test::RgbPicture far = reference;
    for (int x = 0; x < 6; ++x)
        far.rgb[size_t(10 * 40 + x) * 3 + 1] = 200;
    const ::testing::AssertionResult result =
        NX2Test::matchesReferencePicture(far, folder.string(), "tolerance_check");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(difference), std::string::npos) << result.message();
    NX2Test::RgbPicture written;
    ASSERT_TRUE(NX2Test::readPngPicture(shot, written));
    EXPECT_EQ(written.rgb, far.rgb);
    ASSERT_TRUE(NX2Test::readPngPicture(difference, written));
    EXPECT_EQ(written.rgb[size_t(10 * 40) * 3], 255) << "a differing pixel in red";
    EXPECT_EQ(written.rgb[0], 100 / 3) << "a matching one dimmed";

    // A picture of another size fails too.
    EXPECT_FALSE(NX2Test::matchesReferencePicture(NX2Test::RgbPicture{20, 25, std::vector<uint8_t>(20 * 25 * 3, 100)},
                                                  folder.string(), "tolerance_check"));
    fs::remove_all(folder);
}

} // namespace
