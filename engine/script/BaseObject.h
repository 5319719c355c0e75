#pragma once
// Roots of the engine's class tree: interfaces and objects held by std::shared_ptr.

#include <memory>

namespace NX2 {

class Interface {
public:
    virtual ~Interface() = default;
};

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
