#pragma once
// A node's children as a list, for tests that look at what an effect hung below a node.

#include "engine/scene/GameNode.h"

#include <vector>

namespace NX2::test {

inline std::vector<GameNode*> childrenOf(const GameNode& node)
{
    std::vector<GameNode*> out;
    for (GameNode* child = node.getFirstChild(); child; child = child->getSibling())
        out.push_back(child);
    return out;
}

} // namespace NX2::test
