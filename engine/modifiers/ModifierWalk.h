#pragma once
// The copy of a modifier list that a walk goes over: it keeps every member alive and the walk
// steady while ticks, finishes and cancels attach or remove modifiers. Every nesting depth has
// storage of its own, kept from frame to frame, so a steady frame allocates nothing; a step can
// start another walk (a completion, a cancel, a destroyed node) from inside a walk.
// Window thread only, like everything that touches modifiers.

#include "engine/modifiers/Modifier.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace NX2::modifierwalk {

class Snapshot {
public:
    explicit Snapshot(const Modifier::List& list) : m_items(take())
    {
        // Each copy raises its member's count with a locked write, which holds back every load
        // after it: in a tree larger than the processor's cache each member would be fetched only
        // once the one before was counted. The members a few places ahead are asked for first, so
        // that their fetches overlap; a step's fields come along for the walk that follows.
        const size_t count = list.size();
        m_items->reserve(count);
        for (size_t i = 0; i < count && i < kAhead; ++i)
            list[i]->prefetchForWalk();
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                list[i + kAhead]->prefetchForWalk();
            m_items->push_back(list[i]);
        }
    }
    ~Snapshot()
    {
        // Releasing may destroy modifiers, whose nodes may start walks of their own: those take
        // the next depth, which is still ours until the count goes down.
        m_items->clear();
        --depth();
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    Modifier::List::const_iterator begin() const { return m_items->begin(); }
    Modifier::List::const_iterator end() const { return m_items->end(); }

private:
    static constexpr size_t kAhead = 8;

    static std::vector<std::unique_ptr<Modifier::List>>& pool()
    {
        static std::vector<std::unique_ptr<Modifier::List>> lists;
        return lists;
    }
    static size_t& depth()
    {
        static size_t current = 0;
        return current;
    }
    static Modifier::List* take()
    {
        const size_t level = depth()++;
        auto& lists = pool();
        if (level == lists.size())
            lists.push_back(std::make_unique<Modifier::List>());
        return lists[level].get();
    }

    Modifier::List* m_items;
};

} // namespace NX2::modifierwalk
