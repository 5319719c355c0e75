#pragma once
// The smallest step of a chain: when the chain reaches it, it calls one native function and
// finishes without using any time.

#include "engine/modifiers/Modifier.h"
#include "engine/scene/GameNode.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace NX2 {

class ModifierFunction : public Modifier {
public:
    explicit ModifierFunction(std::function<void()> function);
    ~ModifierFunction() override;

    int tick(int ms) override;
    // Calls the function once; a second finish does nothing.
    void finish() override;

private:
    std::function<void()> m_function;
};

std::shared_ptr<Modifier> makeModifierFunction(std::function<void()> function);
// The node, when given, becomes the client.
std::shared_ptr<Modifier> makeModifierFunction(GameNode* node, std::function<void()> function);

namespace detail {

// A call on a node is skipped once the node is gone; other objects are the caller's to keep alive.
template <typename T, typename Call>
std::shared_ptr<Modifier> makeObjectCall(T* object, Call call)
{
    if constexpr (std::is_base_of_v<GameNode, T>) {
        WeakRef<GameNode> link(object);
        return makeModifierFunction(object, [link, object, call]() {
            if (const SmartPtr<GameNode> alive = link.lock())
                call(object);
        });
    } else {
        return makeModifierFunction([object, call]() { call(object); });
    }
}

} // namespace detail

template <typename T, typename C, typename R>
std::shared_ptr<Modifier> makeModifierMemberCall(T* object, R (C::*member)())
{
    static_assert(std::is_base_of_v<C, T>, "the member must be one of the object's class");
    return detail::makeObjectCall(object, [member](T* target) { (target->*member)(); });
}

template <typename T, typename C, typename R>
std::shared_ptr<Modifier> makeModifierMemberCall(T* object, R (C::*member)(bool), bool value)
{
    static_assert(std::is_base_of_v<C, T>, "the member must be one of the object's class");
    return detail::makeObjectCall(object, [member, value](T* target) { (target->*member)(value); });
}

} // namespace NX2
