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
            m_pending.push_back({Change::AddUnique, entry, T()});
        else if (!contains(entry))
            m_items.push_back(entry);
    }

    // Places entry right after anchor (appended when anchor is not listed), unless already listed.
    void addAfter(const T& entry, const T& anchor)
    {
        if (m_depth > 0)
            m_pending.push_back({Change::AddAfter, entry, anchor});
        else
            insertAfter(entry, anchor);
    }

    // Removes the first equal entry; nothing happens when there is none.
    void remove(const T& entry)
    {
        if (m_depth > 0)
            m_pending.push_back({Change::Remove, entry, T()});
        else
            eraseFirst(entry);
    }

    // Forgets every recorded change that names entry (used when the object behind it dies).
    void discardPending(const T& entry)
    {
        std::erase_if(m_pending, [&](const auto& change) { return change.entry == entry; });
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
    enum class Change { AddUnique, AddAfter, Remove };
    struct Pending {
        Change kind;
        T entry;
        T anchor;
    };

    void insertAfter(const T& entry, const T& anchor)
    {
        if (contains(entry))
            return;
        auto it = std::find(m_items.begin(), m_items.end(), anchor);
        m_items.insert(it == m_items.end() ? it : it + 1, entry);
    }

    void eraseFirst(const T& entry)
    {
        auto it = std::find(m_items.begin(), m_items.end(), entry);
        if (it != m_items.end())
            m_items.erase(it);
    }

    void applyPending()
    {
        for (const Pending& change : m_pending) {
            if (change.kind == Change::AddUnique) {
                if (!contains(change.entry))
                    m_items.push_back(change.entry);
            } else if (change.kind == Change::AddAfter) {
                insertAfter(change.entry, change.anchor);
            } else {
                eraseFirst(change.entry);
            }
        }
        m_pending.clear();
    }

    std::vector<T> m_items;
    std::vector<Pending> m_pending;
    int m_depth = 0;
};

} // namespace NX2
