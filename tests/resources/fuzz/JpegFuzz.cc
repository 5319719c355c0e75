// Fuzz target: jpeg pictures through the engine's decoding path.
#include "resources/fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return NX2Test::fuzzPicture(data, size, ".jpg");
}
