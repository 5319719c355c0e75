#pragma once
// The game's application with the player list and a data script of the test's own, and profiles
// made current in that list.

#include "shell/ShellFixture.h"

#include "engine/app/PlayerManager.h"
#include "game/progress/CorPlayer.h"

#include <memory>
#include <string>

namespace NX2::test {

class ProfileTest : public ShellTest {
protected:
    void startWithData(const std::string& data)
    {
        write("script/data.lua", data);
        start(shellEntries("  { name = \"Lua\", files = { { file = \"script/data.lua\" } } },\n"
                           "  { name = \"PlayerManager\" },\n"));
    }
    // A profile in the list, made current.
    std::shared_ptr<CorPlayer> current(const char* name)
    {
        auto player = std::make_shared<CorPlayer>(name);
        app->getPlayerManager()->getPlayers().push_back(player);
        app->getPlayerManager()->setCurrentPlayer(player);
        return player;
    }
};

} // namespace NX2::test
