#pragma once
// The takeaway counter: a desk whose queue holds the customers who take their order away.

#include "engine/script/ObjectFactory.h"
#include "game/objects/Desk.h"

class Counter : public Desk {
public:
    using CounterFactory = NX2::NodeFactoryOf<Counter>;

    Counter();
    ~Counter() override;

    // Declares "Desk" first when missing, then "Counter" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);
};
