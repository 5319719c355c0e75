#pragma once
// Shows the tooltip of the node under the mouse after a delay and removes it after another.

#include "engine/app/Task.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/iInputListener.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class GameNode;

class Tooltip : public iTask, public BaseObject, public iInputListener {
public:
    explicit Tooltip(GameNode* gameTree) : iTask("Tooltip"), m_gameTree(gameTree) {}

    static void registerClass(LuaState* state) { registerLuaClass(state, "Tooltip", "", nullptr, nullptr); }

    // Reads "renderer", "showDelay" and "removeDelay".
    virtual void setup(const LuaVar& /*description*/) {}

    GameNode* getGameTree() const { return m_gameTree; }

private:
    GameNode* m_gameTree;
};

} // namespace NX2
