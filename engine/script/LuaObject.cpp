#include "engine/script/LuaObject.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/ToStringable.h"

#include <algorithm>

#include <cstdint>
#include <vector>

namespace NX2 {

namespace {

// The addresses of every object whose table carries a link. A script may copy "__cpp" anywhere,
// so a link is only followed while its object lives. Every bound method call asks, so this is an
// open-addressing set of pointers rather than a node-based one.
class LinkSet {
public:
    bool contains(const void* link) const
    {
        if (m_slots.empty())
            return false;
        for (size_t i = indexOf(link);; i = (i + 1) & m_mask) {
            const void* slot = m_slots[i];
            if (slot == link)
                return true;
            if (slot == nullptr)
                return false;
        }
    }

    void insert(const void* link)
    {
        if (contains(link))
            return;
        if ((m_used + 1) * 2 > m_slots.size())
            rehash(std::max<size_t>(64, (m_count + 1) * 4));
        size_t i = indexOf(link);
        while (m_slots[i] != nullptr && m_slots[i] != removed())
            i = (i + 1) & m_mask;
        if (m_slots[i] == nullptr)
            ++m_used;
        m_slots[i] = link;
        ++m_count;
    }

    void erase(const void* link)
    {
        if (m_slots.empty())
            return;
        for (size_t i = indexOf(link);; i = (i + 1) & m_mask) {
            if (m_slots[i] == link) {
                m_slots[i] = removed();
                --m_count;
                return;
            }
            if (m_slots[i] == nullptr)
                return;
        }
    }

private:
    static const void* removed() { return reinterpret_cast<const void*>(uintptr_t(1)); }

    // Objects made one after another get slots in the same order, a few apart, so that a walk
    // over them (a script moving every node of a scene) reads the set forwards, as the processor
    // can fetch ahead of it; each MiB of addresses starts at a slot of its own, so that objects
    // a multiple of the table's span apart do not pile onto the same slots.
    size_t indexOf(const void* link) const
    {
        const uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(link));
        const uint64_t start = ((address >> 20) * 0x9E3779B97F4A7C15ull) >> 32;
        return static_cast<size_t>((address >> 4) + start) & m_mask;
    }

    void rehash(size_t minimum)
    {
        size_t capacity = 64;
        while (capacity < minimum)
            capacity *= 2;
        std::vector<const void*> old;
        old.swap(m_slots);
        m_slots.assign(capacity, nullptr);
        m_mask = capacity - 1;
        m_count = 0;
        m_used = 0;
        for (const void* link : old)
            if (link != nullptr && link != removed())
                insert(link);
    }

    std::vector<const void*> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
    size_t m_used = 0; // live and removed slots
};

LinkSet& liveLinks()
{
    static LinkSet links;
    return links;
}

} // namespace

LuaObject::~LuaObject()
{
    liveLinks().erase(static_cast<const void*>(this));
    if (luaTable.isTrue()) {
        if (luaTable.getRawCpp().isTrue())
            luaTable.rawSet("__cpp", LuaVar(luaTable.getState(), "<deleted>"));
        luaTable.setMetatable(LuaVar());
        luaTable.rawSet("__deleted", LuaVar(luaTable.getState(), true));
        luaTable.setNil();
    }
    luaTable.reset(nullptr);
}

LuaObject* LuaObject::fromLink(const void* link)
{
    if (!link)
        return nullptr;
    if (!liveLinks().contains(link))
        return nullptr;
    return static_cast<LuaObject*>(const_cast<void*>(link));
}

void LuaObject::createLuaTable()
{
    LuaState* state = LuaState::getMain();
    if (!state || !state->getLuaState())
        return;
    luaTable = state->newTable();
    const void* link = static_cast<const void*>(this);
    luaTable["__cpp"].setPointer(link);
    liveLinks().insert(link);
}

void LuaObject::setLuaClass(const utf8string& className)
{
    if (!luaTable.isTrue())
        createLuaTable();
    if (!luaTable.isTable())
        return;
    luaTable.setMetatable(luaTable.getState()->getClass(className));
}

void LuaObject::setup(const LuaVar& description)
{
    const LuaVar nested = description.getFirstOf("setup");
    if (nested.isTable())
        setup(nested);
    LuaTableRef(luaTable, LuaVar(luaTable.getState(), "copySetupTable")).callWith(description);
    const LuaVar init = description.getFirstOf("init");
    if (init.isCallable())
        luaTable["init"] = init;
}

void LuaObject::layout()
{
    const LuaVar function = luaTable.getFirstOf("layout");
    if (function.isTrue())
        function.call(luaTable);
}

void LuaObject::registerClass(LuaState* state)
{
    registerLuaClass(state, "LuaObject", "", nullptr, &LuaObject::exportToLua);
}

void LuaObject::exportToLua(LuaVar& classTable)
{
    LuaBinder(classTable).method("setup", [](LuaObject* object, LuaVar description) { object->setup(description); });
}

utf8string luaObjectToString(const LuaVar& value)
{
    const LuaVar subject = value.isTable() ? value.getRawCpp() : value;
    if (subject == "<deleted>")
        return "<deleted>";
    // Only a live link is followed: a script may hold a copy of a dead object's "__cpp".
    const LuaObject* object = subject.isLightUserdata() ? LuaObject::fromLink(subject.getCppPointer()) : nullptr;
    if (!object)
        return subject.isLightUserdata() ? utf8string("<deleted>") : subject.toDisplayString();
    const auto* printable = dynamic_cast<const ToStringable*>(object);
    return printable ? printable->toString() : utf8string();
}

} // namespace NX2
