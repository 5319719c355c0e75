#pragma once
// The tutorial hint node of a level. The level makes one, keeps it as its child and publishes it
// as the Lua global "hints"; the hint rules live on it.

#include "engine/scene/GameNode.h"
#include "engine/script/ObjectFactory.h"

class Hints : public NX2::GameNode {
public:
    using HintsFactory = NX2::NodeFactoryOf<Hints>;

    Hints();

    // Declares "GameNode" first when missing, then "Hints" on it.
    static void registerClass(NX2::LuaState* state);

    // Tells the hint script that the named sequence succeeded: its "successfulSequence", when it has one.
    void successfulSequence(const NX2::utf8string& name);
};
