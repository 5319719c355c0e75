#pragma once
// The unit of timed behaviour, ticked once per frame within a modifier tree.

#include <memory>

namespace NX2 {

class Modifier {
public:
    virtual ~Modifier() = default;

    // Ticks the modifiers below this one; each at most once per frame stamp.
    virtual void tickChildren(int /*ms*/, int /*frameStamp*/) {}
    // Takes finished and cancelled modifiers out of the tree below root.
    static void purgeTree(const std::shared_ptr<Modifier>& /*root*/) {}
};

} // namespace NX2
