// Fuzz target: font descriptions (the XML form) built into a bitmap font, then laid out.
#include "engine/resources/Font.h"
#include "engine/resources/PropertyStore.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NX2::PropertyStore store;
    if (!store.loadText(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    const auto node = store.getNode("font");
    if (!node)
        return 0;
    const NX2::BitmapFont font(*node, nullptr);
    const NX2::utf8string text = "AV\xE2\x80\x9C\xC3\x84 x\xE3\x80\x80";
    font.measureText(text, 1.0f, NX2::Font::MaxLineEndRight);
    NX2::LayerQuads quads;
    font.buildQuads(quads, {{text, 0, 0.0f, 0.0f}}, 0.0f);
    return 0;
}
