// Fuzz target: pkm pictures through the engine's path. The loader reads a pkm's header only; what
// it decodes for one is its alpha companion, the PNG named like the picture with "_.png" that it
// reads as a mask: the bytes after the four of the header are written there.
#include "resources/fuzz/ImageFuzz.h"

#include <cstdio>
#include <fstream>

namespace {

const std::string& companionPath()
{
    static const std::string path = [] {
        const std::string& picture = NX2Test::scratchPath(".pkm");
        return picture.substr(0, picture.size() - 4) + "_.png";
    }();
    static const struct Remover {
        ~Remover() { std::remove(path.c_str()); }
    } remover;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 4;
    if (size > kHeader)
        std::ofstream(companionPath(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + kHeader), std::streamsize(size - kHeader));
    else
        std::remove(companionPath().c_str());
    return NX2Test::fuzzPicture(data, size, ".pkm");
}
