#pragma once
// Small fixtures shared by the scene tests.

#include "engine/scene/GameTree.h"

#include <string>
#include <vector>

namespace NX2::test {

// A node that notes its destruction in a shared journal, so tests see who went and in which order.
class TrackedNode : public GameNode {
public:
    TrackedNode(const char* name, std::vector<std::string>* journal) : GameNode(name), m_journal(journal) {}
    ~TrackedNode() override
    {
        if (m_journal)
            m_journal->push_back(getName().str());
    }

private:
    std::vector<std::string>* m_journal;
};

// Makes a node held only by the returned pointer (count 1), as the object factory hands them out.
inline SmartPtr<GameNode> makeNode(const char* name = "")
{
    return SmartPtr<GameNode>(new GameNode(name));
}

inline std::vector<std::string> childNames(const GameNode* node)
{
    std::vector<std::string> names;
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        names.push_back(child->getName().str());
    return names;
}

} // namespace NX2::test
