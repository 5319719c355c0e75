#include "engine/script/ObjectHandles.h"

#include <lua.hpp>

#include <unordered_map>

namespace NX2 {

namespace {

// Window thread only, like every script call. Entries are weak: a handle never keeps a texture
// alive, and the map is swept of dead entries whenever it has doubled since the last sweep.
class HandleTable {
public:
    void remember(const std::shared_ptr<BaseObject>& object)
    {
        m_objects[object.get()] = object;
        if (m_objects.size() >= m_sweepAt) {
            std::erase_if(m_objects, [](const auto& entry) { return entry.second.expired(); });
            m_sweepAt = std::max<size_t>(64, m_objects.size() * 2);
        }
    }

    std::shared_ptr<BaseObject> find(const void* address) const
    {
        const auto it = m_objects.find(address);
        return it == m_objects.end() ? nullptr : it->second.lock();
    }

private:
    std::unordered_map<const void*, std::weak_ptr<BaseObject>> m_objects;
    size_t m_sweepAt = 64;
};

HandleTable& handles()
{
    static HandleTable table;
    return table;
}

} // namespace

LuaVar makeObjectHandle(LuaState* state, const std::shared_ptr<BaseObject>& object)
{
    LuaVar result;
    result.reset(state);
    if (!object || !result.hasInterpreter())
        return result;
    handles().remember(object);
    lua_State* L = state->getLuaState();
    lua_pushlightuserdata(L, static_cast<void*>(object.get()));
    result.takeFromStack(-1);
    return result;
}

std::shared_ptr<BaseObject> objectFromHandle(const LuaVar& value)
{
    if (!value.isLightUserdata())
        return nullptr;
    return handles().find(value.getCppPointer());
}

} // namespace NX2
