// The demo content as the program finds it in the built data folder: every resource its lists name
// loads, and the pictures and sounds the game's code asks for by a fixed name are among them (a
// missing one is passed over in silence on the road: no picture, no sound).
#include "engine/app/Application.h"
#include "engine/app/GameWindowSDL.h"
#include "engine/app/Log.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/DataManager.h"
#include "engine/resources/ResourceObject.h"
#include "engine/app/Task.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Slider.h"
#include "platform/audio/Audio.h"
#include "platform/window/Window.h"
#include "support/GameRun.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

using namespace NX2;
namespace fs = std::filesystem;

namespace {

class DemoContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = fs::current_path();
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        setLogHook([this](const utf8string& message) { logged += message.str(); });
        // The content is only read: the built folder itself will do.
        app = std::make_unique<NX2Test::GameProgram>(fs::path(NX2Test::binaryDir()) / "data", 1920);
        app->setName("Restaurant");
        app->init();
        ASSERT_TRUE(app->isRunning()) << logged;
        ASSERT_NE(app->getResourceManager(), nullptr);
    }

    void TearDown() override
    {
        NX2Test::endProgram(app);
        audio::setOutputMaker(nullptr);
        setLogHook({});
        fs::current_path(m_saved);
    }

    std::unique_ptr<NX2Test::GameProgram> app;
    std::string logged;

private:
    fs::path m_saved;
};

TEST_F(DemoContent, EveryResourceTheListsNameLoads)
{
    ResourceManager& resources = *app->getResourceManager();
    std::string failed;
    size_t count = 0;
    for (const auto& [sectionName, section] : resources.getSections())
        for (const std::shared_ptr<ResourceObject>& resource : section->getResources()) {
            ++count;
            const utf8string key = resource->getId() + ":" + sectionName;
            if (!resources.getLoadedResource(key))
                failed += "  " + key.str() + " " + resource->getStatusText().str() + "\n";
        }
    EXPECT_GT(count, 300u);
    EXPECT_TRUE(failed.empty()) << "resources that do not load:\n" << failed << logged;
}

// The window is titled with the game's name.
TEST_F(DemoContent, TheWindowIsTitledWithTheGamesName)
{
    auto* window = dynamic_cast<GameWindowSDL*>(app->getGameWindow());
    ASSERT_TRUE(window && window->getPlatformWindow());
    EXPECT_EQ(window->getPlatformWindow()->title(), "Corner Diner");
}

// Names written into the game's code: the shift's story, a guest sitting down, eating, done and
// served at the counter; an order balloon's quick-service fill and coin; what a level unlocks; the
// score screen's headings and heroine; the tray of three.
TEST_F(DemoContent, ThePicturesAndSoundsTheGameAsksForByNameAreThere)
{
    ResourceManager& resources = *app->getResourceManager();
    const char* const sounds[] = {"SOUND_START_STORY:sound", "SOUND_CUSTOMER_SITS", "customer_eating_1_loop",
                                  "SOUND_CUSTOMER_FINISH_EATING", "SOUND_SERVE_FOOD_TO_COUNTER_CUSTOMER:sound",
                                  "SOUND_LEVEL_WON:sound", "SOUND_LEVEL_FAILED:sound"};
    for (const char* name : sounds)
        EXPECT_TRUE(resources.getSound(name)) << name;
    const char* const pictures[] = {"product_coin:icons", "unlock_animaton:gamescene", "day_done:scoredialog",
                                    "day_try_again:scoredialog", "liora1:scoredialog", "liora4:scoredialog",
                                    "tray3:gamescene"};
    for (const char* name : pictures)
        EXPECT_TRUE(resources.getImage(name)) << name;
    for (const char* piece : {"topleft", "top", "topright", "left", "middle", "right", "bottomleft", "bottom",
                              "bottomright", "pointer1"}) {
        const std::string name = std::string("balloon_") + piece + "_blue:gamescene";
        EXPECT_TRUE(resources.getImage(name)) << name;
    }
}

// A trophy's title, its description in the trophy room and the popup's words once it is won all
// speak of what the trophy counts.
TEST_F(DemoContent, ATrophysTitleAndDescriptionsSpeakOfWhatItCounts)
{
    struct Trophy {
        int number;
        const char* inTitle;
        const char* inDescriptions;
    };
    const Trophy trophies[] = {{9, "Star", "three stars"},  {17, "Flamb", "urn"},       {18, "Knock", "door"},
                               {19, "Treasure", "hidden"}, {8, "Mouse", "mice"},       {10, "Romantic", "love moments"},
                               {13, "Marathon", "kilometres"}};
    DataManager& texts = *app->getDataManager();
    for (const Trophy& trophy : trophies) {
        const std::string key = "TEXT_TROPHY" + std::to_string(trophy.number);
        SCOPED_TRACE(key);
        EXPECT_NE(texts.getText(key + "_TITLE").str().find(trophy.inTitle), std::string::npos);
        EXPECT_NE(texts.getText(key + "_DESCRIPTION").str().find(trophy.inDescriptions), std::string::npos);
        EXPECT_NE(texts.getText(key + "_DESCRIPTION_ACHIEVED").str().find(trophy.inDescriptions), std::string::npos);
    }
}

// The settings' volume sliders show the volumes a player starts with: each knob stands that far
// along its track, the green fill up to it.
TEST_F(DemoContent, TheSettingsVolumeKnobsStandAtTheVolumes)
{
    const NX2Test::Steps steps{[this] { app->getTaskManager()->runTasks(16); }};
    // Opened over the first scene, as the menu opens it over its own.
    steps(2);
    const SmartPtr<Scene> menu = app->getSceneManager()->getCurrentScene();
    ASSERT_TRUE(menu) << logged;
    const SmartPtr<Dialog> settings = menu->createDialog("settings");
    ASSERT_TRUE(settings);
    menu->openDialog(settings);
    steps(5);
    const std::pair<const char*, float> sliders[] = {{"SLIDER_MUSICVOL", 0.7f}, {"SLIDER_FXVOL", 1.0f}};
    for (const auto& [name, volume] : sliders) {
        SCOPED_TRACE(name);
        auto* slider = settings->findChild<Slider>(name);
        ASSERT_NE(slider, nullptr);
        EXPECT_FLOAT_EQ(slider->getValue(), volume);
        const float from = slider->getMinPos().x, to = slider->getMaxPos().x;
        EXPECT_GT(to - from, 600.0f) << "the knob's way along the track";
        EXPECT_NEAR(slider->getThumbHolder()->getX(), from + (to - from) * volume, 0.5f);
    }
}

} // namespace
