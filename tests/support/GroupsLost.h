#pragma once
// The guest groups a demo day loses, each noted once as it starts to leave unserved: who it was (a
// walk-in, the booked pair, the takeaway guest) and the state it gave up in ("booked from
// Ordering"). It looks at the level after each frame and keeps only weak links to the groups.

#include "engine/scene/RefCount.h"
#include "game/restaurant/CustomerGroup.h"
#include "game/shift/CorLevel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace NX2Test {

class GroupsLost {
public:
    void look(CorLevel& level)
    {
        for (NX2::GameNode* node = level.getFirstChild(); node; node = node->getSibling()) {
            auto* group = dynamic_cast<CustomerGroup*>(node);
            if (!group || group->getState() != CustomerGroup::STATE_LEAVING || group->leavesServed ||
                std::any_of(m_gone.begin(), m_gone.end(), [group](const auto& known) { return known.peek() == group; }))
                continue;
            m_gone.emplace_back(group);
            const char* who = group->getGroupKind() == CustomerGroup::GROUP_COUNTER ? "takeaway"
                              : group->hasReservation()                            ? "booked"
                                                                                   : "walk-in";
            m_lost.push_back(std::string(who) + " from " + group->getPreviousState().str());
            m_when.push_back(static_cast<int>(level.elapsedTime / 1000.0f));
        }
    }

    // Each group lost so far, in the order they went.
    const std::vector<std::string>& lost() const { return m_lost; }
    // The same, with the second of the shift each went at, for a run's printout.
    std::string described() const
    {
        std::string text;
        for (size_t i = 0; i < m_lost.size(); ++i)
            text += (i ? ", " : "") + m_lost[i] + " at " + std::to_string(m_when[i]) + " s";
        return text;
    }

private:
    std::vector<NX2::WeakRef<CustomerGroup>> m_gone;
    std::vector<std::string> m_lost;
    std::vector<int> m_when;
};

} // namespace NX2Test
