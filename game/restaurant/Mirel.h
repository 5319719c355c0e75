#pragma once
// The child who visits the guests. So far it knows the text of the state it is in ("pickup",
// "walking back", ...), which the end of a shift waits on; its scripts set it as "mirelState".

#include "engine/script/ObjectFactory.h"
#include "game/restaurant/CorCharacter.h"

class Mirel : public CorCharacter {
public:
    using MirelFactory = NX2::NodeFactoryOf<Mirel>;

    Mirel();
    ~Mirel() override;

    // Declares "CorCharacter" first when missing, then "Mirel" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    NX2::utf8string mirelState;
};
