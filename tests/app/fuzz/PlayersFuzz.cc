// Fuzz target: "players.dtt" read end to end by the player list (profiles rebuilt through the
// object factory, revisions, the current player), then saved again.
#include "app/fuzz/SavedFileFuzz.h"

#include "engine/app/PlayerManager.h"
#include "engine/script/LuaState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NX2Test::SavedFileApp& app = NX2Test::savedFileApp();
    NX2Test::writeSavedFile("players.dtt", data, size);
    {
        NX2::PlayerManager players(app.getLuaState());
        players.load();
        players.getPlayer("");
        players.getRevision("A");
        players.save();
    }
    NX2Test::clearSavedFiles();
    app.getLuaState()->collectGarbage();
    return 0;
}
