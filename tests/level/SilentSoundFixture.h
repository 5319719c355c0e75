#pragma once
// A level fixture with sound: a sound manager (of the test's class) over the silent output, whose
// mix tests read, and the one-second tone "ping" in section "sound".

#include "engine/media/ResourceSound.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "platform/audio/Audio.h"

#include "support/SoundFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace NX2::test {

template <typename Base, typename Manager = SoundManager>
class WithSilentSound : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        audio::shutdown();
        audio::setOutputMaker([] { return audio::makeSilentOutput(); });
        sound = std::make_shared<Manager>(this->state);
        this->app->getObjectFactory()->registerSharedFactory(
            "Sound", std::make_shared<SharedFactoryWith<ResourceSound, SoundManager>>(sound.get()));
        const std::vector<uint8_t> wav = fixtures::wavFile(fixtures::sinePcm(44100, 1, 44100, 440.0), 1, 44100);
        this->folder.write("ping.wav", std::string(wav.begin(), wav.end()));
        this->folder.write("sounds.lua",
                           R"(resourceList = { ["ping.wav"] = { class = "Sound", id = "ping", sections = "sound" } })");
        this->resources->addResourceFile("sounds.lua");
        this->resources->readResourceList();
    }
    void TearDown() override
    {
        // The sound manager's script functions go before the script state.
        sound.reset();
        Base::TearDown();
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

    std::shared_ptr<Manager> sound;
};

} // namespace NX2::test
