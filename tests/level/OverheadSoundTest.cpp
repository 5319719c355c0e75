// The sound of a new overhead: played at the sprite once a level is current, never while a story
// runs, and not again for an overhead that shows the same picture.
#include "LevelFixture.h"

#include "engine/media/ResourceSound.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "platform/audio/Audio.h"

#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NX2;

namespace {

class OverheadSoundTest : public NX2::test::LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        audio::shutdown();
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        sound = std::make_shared<SoundManager>(state);
        app->getObjectFactory()->registerSharedFactory(
            "Sound", std::make_shared<SharedFactoryWith<ResourceSound, SoundManager>>(sound.get()));
        const std::vector<uint8_t> wav = fixtures::wavFile(fixtures::sinePcm(44100, 1, 44100, 440.0), 1, 44100);
        folder.write("ping.wav", std::string(wav.begin(), wav.end()));
        folder.write("sounds.lua", R"(resourceList = { ["ping.wav"] = { class = "Sound", id = "ping", sections = "sound" } })");
        resources->addResourceFile("sounds.lua");
        resources->readResourceList();
    }
    void TearDown() override
    {
        // The sound manager's script functions go before the script state.
        sound.reset();
        LevelTest::TearDown();
        SoundManager::shutdownSoundLibrary();
        audio::setOutputMaker(nullptr);
    }

    // Whether the next stretch of the silent output's mix holds any sound.
    static bool audible()
    {
        std::vector<int16_t> mix(2 * 1024);
        const int frames = audio::pull(mix.data(), 1024);
        for (int i = 0; i < 2 * frames; ++i) {
            if (mix[i] != 0)
                return true;
        }
        return false;
    }

    std::shared_ptr<SoundManager> sound;
};

} // namespace

TEST_F(OverheadSoundTest, NoSoundDuringAStoryOrForTheSamePicture)
{
    ASSERT_TRUE(SoundManager::isSoundAvailable());
    ASSERT_NE(resources->getSound("ping:sound"), nullptr);
    SmartPtr<Level> level = makeLevelWithLayers();
    SmartPtr<SpriteExt> sprite(new SpriteExt());
    level->getGameLayer()->addChild(sprite.get());

    level->startStory(false, false);
    sprite->createOverheadFromImage(image("icon:icons"), nullptr, "ping:sound", SpriteExt::POP_NEVER);
    EXPECT_FALSE(audible());
    level->endStory(false);

    sprite->createOverheadFromImage(image("icon:icons"), nullptr, "ping:sound", SpriteExt::POP_NEVER);
    EXPECT_FALSE(audible());
    sprite->createOverheadFromImage(image("box:default"), nullptr, "ping:sound", SpriteExt::POP_NEVER);
    EXPECT_TRUE(audible());
}
