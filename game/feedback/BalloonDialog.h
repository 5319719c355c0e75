#pragma once
// The message balloon a level shows over one of its objects. So far it keeps when it appeared, for
// the level's record of how long players take to click balloons.

#include "engine/script/ObjectFactory.h"
#include "game/objects/SpriteExt.h"

#include <cstdint>

class BalloonDialog : public SpriteExt {
public:
    using BalloonDialogFactory = NX2::NodeFactoryOf<BalloonDialog>;

    BalloonDialog();
    ~BalloonDialog() override;

    // Declares "SpriteExt" first when missing, then "BalloonDialog" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The system millisecond clock when the balloon appeared.
    uint64_t shownAt = 0;
};
