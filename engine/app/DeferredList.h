#pragma once
// A list that may be changed while it is being walked: while any walk is under way,
// additions and removals are recorded and applied, in the order they were asked for,
// when the outermost walk ends. Walkers iterate by index over items(); the list never
// changes size under them.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace NX2 {

template <class T>
class DeferredList {
public:
    // Appends entry unless it is already listed.
    void add(const T& entry)
    {
        if (m_depth > 0)
            m_pending.emplace_back(Change::AddUnique, entry);
        else if (!contains(entry))
            m_items.push_back(entry);
    }

    // Removes the first equal entry; nothing happens when there is none.
    void remove(const T& entry)
    {
        if (m_depth > 0)
            m_pending.emplace_back(Change::Remove, entry);
        else
            eraseFirst(entry);
    }

    // Forgets every recorded change that names entry (used when the object behind it dies).
    void discardPending(const T& entry)
    {
        std::erase_if(m_pending, [&](const auto& change) { return change.second == entry; });
    }

    bool contains(const T& entry) const { return std::find(m_items.begin(), m_items.end(), entry) != m_items.end(); }

    void beginWalk() { ++m_depth; }
    void endWalk()
    {
        if (--m_depth == 0)
            applyPending();
    }
    bool isWalking() const { return m_depth > 0; }

    // Raises the walk depth for the lifetime of the scope.
    class Walk {
    public:
        explicit Walk(DeferredList& list) : m_list(list) { m_list.beginWalk(); }
        ~Walk() { m_list.endWalk(); }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        DeferredList& m_list;
    };

    std::vector<T>& items() { return m_items; }
    const std::vector<T>& items() const { return m_items; }
    size_t size() const { return m_items.size(); }
    bool hasPending() const { return !m_pending.empty(); }

    // Drops every entry and every pending change.
    void clear()
    {
        m_items.clear();
        m_pending.clear();
    }

private:
    enum class Change { AddUnique, Remove };

    void eraseFirst(const T& entry)
    {
        auto it = std::find(m_items.begin(), m_items.end(), entry);
        if (it != m_items.end())
            m_items.erase(it);
    }

    void applyPending()
    {
        for (auto& [kind, entry] : m_pending) {
            if (kind == Change::AddUnique) {
                if (!contains(entry))
                    m_items.push_back(entry);
            } else {
                eraseFirst(entry);
            }
        }
        m_pending.clear();
    }

    std::vector<T> m_items;
    std::vector<std::pair<Change, T>> m_pending;
    int m_depth = 0;
};

} // namespace NX2
