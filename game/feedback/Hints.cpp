#include "game/feedback/Hints.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/level/Level.h"
#include "game/progress/Player.h"

Hints::Hints()
{
    setLuaClass("Hints");
}

void Hints::registerClass(NX2::LuaState* state)
{
    NX2::registerLuaClass(state, "Hints", "GameNode", &NX2::GameNode::registerClass, nullptr);
}

void Hints::successfulSequence(const NX2::utf8string& name)
{
    const NX2::LuaVar table = luaTable;
    const NX2::LuaVar hook = table.isTable() ? table["successfulSequence"].toLuaVar() : NX2::LuaVar();
    if (hook.isCallable())
        hook.call(table, name);
}

bool Hints::addHintDialog(const NX2::utf8string& id, NX2::GameNode* node, int32_t flags, int32_t corner,
                          NX2::Point_t<float> position, NX2::GameNode* linkedNode)
{
    const Player* player = Level::getCurrentPlayer();
    if (player && !player->mayShowHint(id))
        return false;
    PendingHintDialog& pending = m_pendingDialogs[id.str()];
    pending.id = id;
    pending.subjects.assign(1, NX2::WeakRef<NX2::GameNode>(node));
    pending.target.reset(node);
    pending.flags = flags;
    pending.corner = corner;
    pending.position = position;
    pending.linkedNode.reset(linkedNode);
    return true;
}
