// Sample bytes from outside: every input decodes or is refused, never crashes.
#include "platform/audio/Decoders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NX2::audio::Pcm pcm;
    NX2::audio::decodeSound(data, size, pcm);
    return 0;
}
