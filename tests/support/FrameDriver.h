#pragma once
// Runs modifier frames the way the frame tasks do: raise the tree's stamp, tick the tree with the
// frame's milliseconds, then purge what finished or was cancelled.

#include "engine/modifiers/AnimTree.h"

#include <memory>
#include <vector>

namespace NX2::test {

class FrameDriver {
public:
    // A tree of the driver's own, its own owning tree, so steps attached below take its stamp.
    FrameDriver() : m_tree(std::make_shared<AnimTree>()) { m_tree->setTreeRecursive(m_tree); }
    explicit FrameDriver(std::shared_ptr<AnimTree> tree) : m_tree(std::move(tree)) {}

    AnimTree& tree() { return *m_tree; }
    const std::shared_ptr<AnimTree>& treePointer() const { return m_tree; }

    // One frame; the tree's answer (-1 while anything below it runs, else the least time left).
    int frame(int ms)
    {
        const int left = m_tree->tickChildren(ms, m_tree->nextFrameStamp());
        Modifier::purge(m_tree);
        return left;
    }
    // Frames of the same length; the answer of each.
    std::vector<int> frames(int count, int ms)
    {
        std::vector<int> answers;
        for (int i = 0; i < count; ++i)
            answers.push_back(frame(ms));
        return answers;
    }
    // A tick without the purge, for looking at what finished within the frame.
    int tickOnly(int ms) { return m_tree->tickChildren(ms, m_tree->nextFrameStamp()); }
    void purge() { Modifier::purge(m_tree); }

private:
    std::shared_ptr<AnimTree> m_tree;
};

} // namespace NX2::test
