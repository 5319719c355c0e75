// Fuzz target: font descriptions in their Lua form (read as saved data, so no script runs),
// built into a bitmap font, then laid out.
#include "engine/resources/Font.h"
#include "engine/script/LuaDataReader.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NX2::LuaState* state = new NX2::LuaState();
    if (NX2::loadLuaDataAs(state, std::string(reinterpret_cast<const char*>(data), size), "font")) {
        const NX2::LuaVar description = state->getGlobals()["font"].toLuaVar();
        const NX2::BitmapFont font(description, nullptr);
        const NX2::utf8string text = "AV\xE2\x80\x9C\xC3\x84 x\xE3\x80\x80";
        font.measureText(text, 1.0f, NX2::Font::MaxLineEndRight);
        NX2::LayerQuads quads;
        font.buildQuads(quads, {{text, 0, 0.0f, 0.0f}}, 0.0f);
        state->getGlobals()["font"].setNil();
    }
    state->setTop(0);
    if (size % 64 == 0)
        state->collectGarbage();
    return 0;
}
