#pragma once
// A profile's trophies: each one awarded once and presented once, saved by name in the profile's
// table; the list of them that a trophy manager keeps.

#include "engine/app/utf8string.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaVar.h"

#include <memory>
#include <vector>

class Trophy {
public:
    explicit Trophy(const NX2::utf8string& name) : m_name(name) {}
    virtual ~Trophy() = default;

    virtual void reset()
    {
        m_awarded = false;
        m_shown = false;
    }
    // Flags that are not booleans leave the trophy as it is.
    virtual void load(const NX2::LuaVar& table)
    {
        table.readBool("awarded", m_awarded);
        table.readBool("shown", m_shown);
    }
    virtual void save(NX2::LuaVar& table) const
    {
        table["awarded"] = m_awarded;
        table["shown"] = m_shown;
    }
    // A flag set in either copy stays set.
    virtual void merge(const Trophy& other)
    {
        m_awarded = m_awarded || other.m_awarded;
        m_shown = m_shown || other.m_shown;
    }

    const NX2::utf8string& getName() const { return m_name; }
    bool isAwarded() const { return m_awarded; }
    void setAwarded(bool awarded) { m_awarded = awarded; }
    bool isShown() const { return m_shown; }
    // The trophy room has presented the award.
    void setShown(bool shown) { m_shown = shown; }

private:
    NX2::utf8string m_name;
    bool m_awarded = false;
    bool m_shown = false;
};

// The trophies of one profile, in number order (number n at index n - 1).
template <typename T>
class TrophyManager : public NX2::LuaObject {
public:
    std::shared_ptr<T> getTrophy(int index) const
    {
        return index >= 0 && index < int(m_trophies.size()) ? m_trophies[size_t(index)] : nullptr;
    }
    std::shared_ptr<T> findTrophy(const NX2::utf8string& name) const
    {
        for (const auto& trophy : m_trophies)
            if (trophy->getName() == name)
                return trophy;
        return nullptr;
    }
    int getTrophyCount() const { return int(m_trophies.size()); }

    // Paired by position, never cleared.
    virtual void merge(const TrophyManager& other)
    {
        const size_t count = std::min(m_trophies.size(), other.m_trophies.size());
        for (size_t i = 0; i < count; ++i)
            m_trophies[i]->merge(*other.m_trophies[i]);
    }
    virtual void reset()
    {
        onReset();
        for (const auto& trophy : m_trophies)
            trophy->reset();
    }
    virtual void onReset() {}
    virtual void onLoad(const NX2::LuaVar&) {}
    virtual void onSave(NX2::LuaVar&) {}

    // The profile's "trophies" table: its own "trophies" holds one table per trophy name.
    void saveTrophies(NX2::LuaVar& outer)
    {
        onSave(outer);
        NX2::LuaVar inner = outer.newTable();
        for (const auto& trophy : m_trophies) {
            NX2::LuaVar saved = outer.newTable();
            trophy->save(saved);
            inner[trophy->getName()] = saved;
        }
        outer["trophies"] = inner;
    }
    // Names the manager does not hold are ignored.
    void loadTrophies(const NX2::LuaVar& outer)
    {
        onLoad(outer);
        const NX2::LuaVar inner = outer["trophies"].toLuaVar();
        if (!inner.isTable())
            return;
        for (const auto& entry : inner) {
            const std::shared_ptr<T> trophy = entry.key.isString() ? findTrophy(entry.key.toString()) : nullptr;
            if (trophy && entry.value.isTable())
                trophy->load(entry.value);
        }
    }

protected:
    std::vector<std::shared_ptr<T>> m_trophies;
};
