// Effect files from outside: every input loads or is refused, and a loaded file's texture pass
// runs on the recording renderer, never crashing, reading outside its bytes or leaking.
#include "engine/media/ParticleDevice.h"
#include "platform/particles/EffectFile.h"
#include "support/RecordingRenderer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NX2::testing::RecordingRenderer* renderer = [] {
        auto* r = new NX2::testing::RecordingRenderer();
        r->init();
        return r;
    }();
    NX2::ParticleDevice device(nullptr, renderer);
    NX2::particles::MemoryFileIO io(data, size);
    std::string error;
    std::unique_ptr<NX2::particles::EffectFile> file = NX2::particles::loadEffectFile(io, &device, error);
    if (file) {
        file->createTextures(device, "fuzz");
        file->createTextures(device, "fuzz");
    }
    return 0;
}
