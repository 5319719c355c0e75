// Video bytes from outside: any file opens (or is refused) and runs a bounded number of decoding
// steps on the fake clock, its pictures converted through the recording renderer and its sound
// pulled block by block, without a crash or a read past what was decoded.
#include "engine/media/SoundManager.h"
#include "engine/media/TheoraData.h"
#include "platform/audio/Audio.h"

#include "resources/fuzz/ScratchFile.h"
#include "support/FakeClock.h"
#include "support/RecordingRenderer.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Setting {
    Setting()
    {
        renderer.init();
        // A hostile header may ask for a frame of 4096 a side: its picture is decoded, not stored.
        renderer.setTextureLimits(false, false, 1024, 1024);
        NX2::audio::setOutputMaker([] { return NX2::audio::makeSilentOutput(); });
        sound = std::make_unique<NX2::SoundManager>();
    }
    NX2::testing::RecordingRenderer renderer;
    std::unique_ptr<NX2::SoundManager> sound;
    std::string path = NX2Test::scratchPath(".ogv");
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setting setting;
    std::ofstream(setting.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    NX2::test::FakeClock clock(1000);
    NX2::TheoraData video;
    if (!video.openStream(setting.path, &setting.renderer))
        return 0;
    std::vector<uint8_t> block(NX2::TheoraData::BlockBytes);
    for (int step = 0; step < 60; ++step) {
        video.decode();
        video.fillSound(block.data(), static_cast<int32_t>(block.size()));
        clock.advance(40);
        if (step == 20)
            video.pause();
        if (step == 22)
            video.resume();
    }
    return 0;
}
