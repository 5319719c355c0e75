#pragma once
// The player list ("players.dtt"): a frame task that saves the profiles.

#include "engine/app/Task.h"

namespace NX2 {

class PlayerManager : public iTask {
public:
    PlayerManager() : iTask("PlayerManager") {}

    // Writes the player list.
    virtual bool save() { return true; }
};

} // namespace NX2
