#pragma once
// Root of the objects held by std::shared_ptr.

#include "engine/app/Interface.h"

#include <memory>

namespace NX2 {

// Objects held by shared pointers keep a weak self-reference so they can hand out owning pointers to themselves.
class BaseObject : public Interface, public std::enable_shared_from_this<BaseObject> {
public:
    ~BaseObject() override = default;

    // Null when no shared pointer owns the object (never throws).
    template <typename T>
    std::shared_ptr<T> sharedFromThis()
    {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }
};

} // namespace NX2
