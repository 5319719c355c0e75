#pragma once

#include <typeinfo>
#include <type_traits>
#include <utility>
#include <vector>

namespace NX2 {

// A downcast for walks that test every node of a tree each frame. Whether a class derives from T
// never changes, so the answer of dynamic_cast is kept per dynamic type and a node of a type seen
// before costs a type look-up and a short scan instead of a walk of the class hierarchy (whose
// type comparisons compare names). Meant for T reached from the node's class by plain (not
// virtual) inheritance, where the static downcast lands where dynamic_cast would.
template <class T, class Node>
T* nodeCast(Node* node)
{
    static_assert(std::is_polymorphic_v<Node> && std::is_base_of_v<Node, T>);
    if (!node)
        return nullptr;
    thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    // The type asked about last, first: the nodes of a walk come in runs of one class.
    thread_local const std::type_info* lastType = nullptr;
    thread_local bool lastDerives = false;
    const std::type_info* type = &typeid(*node);
    if (type == lastType)
        return lastDerives ? static_cast<T*>(node) : nullptr;
    for (const auto& [seen, derives] : known) {
        if (seen == type) {
            lastType = type;
            lastDerives = derives;
            return derives ? static_cast<T*>(node) : nullptr;
        }
    }
    T* cast = dynamic_cast<T*>(node);
    // An answer is kept only where the static downcast lands where the real one does.
    if (!cast || cast == static_cast<T*>(node))
        known.emplace_back(type, cast != nullptr);
    return cast;
}

} // namespace NX2
