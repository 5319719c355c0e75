// Fuzz target: "registry.lua" read end to end by the settings and the device id, then saved again.
#include "app/fuzz/SavedFileFuzz.h"

#include "engine/app/GameSettings.h"
#include "engine/app/PlayerManager.h"
#include "engine/script/LuaState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NX2Test::SavedFileApp& app = NX2Test::savedFileApp();
    NX2Test::writeSavedFile("registry.lua", data, size);
    {
        NX2::GameSettings settings(app.getLuaState());
        settings.load();
        NX2::readFullscreen(settings);
        NX2::readCustomCursors(settings);
        NX2::readMusicVolume(settings);
        NX2::readSoundVolume(settings);
        NX2::PlayerManager players(app.getLuaState());
        settings.setShutdownCorrect(true);
        settings.save();
    }
    NX2Test::clearSavedFiles();
    app.getLuaState()->collectGarbage();
    return 0;
}
