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
        m_items->assign(list.begin(), list.end());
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
