// Fuzz target: the data-only reader of saved files, plain and scrambled.
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaDataReader.h"
#include "engine/script/LuaState.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One state lives across all inputs, so every run reuses it and it is never deleted.
    static NX2::LuaState* state = new NX2::LuaState();
    std::string text(reinterpret_cast<const char*>(data), size);
    NX2::loadLuaData(state, text);
    // The bytes are scrambled in place, so the second load reads a scrambled copy of the same
    // input.
    NX2::scrambleBuffer(text.data(), static_cast<int64_t>(text.size()));
    NX2::loadLuaData(state, text);
    // Empties the stack so values left by the loads do not pile up from one input to the next.
    state->setTop(0);
    if (size % 64 == 0)
        state->collectGarbage();
    return 0;
}
