#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <type_traits>
#include <utility>
#include <vector>

namespace NX2 {

namespace detail {

// What one cast learned about one kind of object: its dynamic type, where the cast pointer sits
// in the whole object (a class may hold the pointer's class more than once, and the answers differ
// between them), whether the cast succeeds and how far the answer lies from the pointer.
struct CastNote {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    std::ptrdiff_t shift = 0;
    bool found = false;
};

// Open addressing over a fixed table. When it fills up, further kinds are answered by dynamic_cast
// each time.
struct CastNotes {
    static constexpr std::size_t SLOTS = 128;
    static constexpr std::size_t MAX_NOTES = SLOTS * 3 / 4;

    CastNote slots[SLOTS];
    std::size_t count = 0;
    // The kind asked about last, first: the nodes of a walk come in runs of one class.
    CastNote last;

    static std::size_t slotOf(const std::type_info* type, std::ptrdiff_t offset)
    {
        const auto bits = reinterpret_cast<std::uintptr_t>(type);
        return ((bits >> 4) ^ (bits >> 11) ^ static_cast<std::uintptr_t>(offset)) & (SLOTS - 1);
    }

    // The note of this kind, or null with slot left where a new note goes.
    const CastNote* find(const std::type_info* type, std::ptrdiff_t offset, std::size_t& slot)
    {
        if (type == last.type && offset == last.offset)
            return &last;
        for (slot = slotOf(type, offset); slots[slot].type; slot = (slot + 1) & (SLOTS - 1)) {
            if (slots[slot].type == type && slots[slot].offset == offset) {
                last = slots[slot];
                return &last;
            }
        }
        return nullptr;
    }

    void keep(std::size_t slot, const CastNote& note)
    {
        if (count >= MAX_NOTES)
            return;
        slots[slot] = note;
        ++count;
        last = note;
    }
};

// The tables a thread made, freed when it ends; from then on its casts ask dynamic_cast.
struct ThreadCastNotes {
    explicit ThreadCastNotes(bool* ended) : ended(ended) {}
    ~ThreadCastNotes()
    {
        *ended = true;
        for (auto& [slot, notes] : tables)
            *slot = nullptr;
    }
    bool* ended;
    std::vector<std::pair<CastNotes**, std::unique_ptr<CastNotes>>> tables;
};

[[gnu::noinline]] inline CastNotes* makeThreadNotes(CastNotes*& slot)
{
    thread_local bool ended = false;
    if (ended)
        return nullptr;
    thread_local ThreadCastNotes made(&ended);
    auto notes = std::make_unique<CastNotes>();
    slot = notes.get();
    made.tables.emplace_back(&slot, std::move(notes));
    return slot;
}

// The notes of one cast on the calling thread, made at its first use there (null once the thread
// is ending). A thread-local table itself would sit in the storage every thread of the process
// gets a copy of (the graphics driver's and the sound's threads among them): every cast's table for
// each thread.
template <class T, class From, int Kind>
CastNotes* threadNotes()
{
    thread_local CastNotes* notes = nullptr;
    return notes ? notes : makeThreadNotes(notes);
}

template <class From>
std::ptrdiff_t offsetInWhole(From* from)
{
    return static_cast<const char*>(static_cast<const void*>(from)) -
           static_cast<const char*>(dynamic_cast<const void*>(from));
}

} // namespace detail

// A downcast for code that tests the same kinds of objects over and over (the tree walks of every
// frame, a node's parent, the current player, the running tasks). Whether a class derives from T
// never changes, so the answer of dynamic_cast is kept per dynamic type and place in the whole
// object; a kind seen before costs a type look-up and a hash probe instead of a walk of the class
// hierarchy (whose type comparisons compare names). Meant for T reached from Node by plain (not
// virtual) inheritance, where the static downcast lands where dynamic_cast would; where it would
// not (the pointer is a second copy of Node beside the one inside T), nothing is kept and
// dynamic_cast answers each time.
template <class T, class Node>
T* nodeCast(Node* node)
{
    static_assert(std::is_polymorphic_v<Node> && std::is_base_of_v<Node, T>);
    if (!node)
        return nullptr;
    detail::CastNotes* held = detail::threadNotes<T, Node, 0>();
    if (!held)
        return dynamic_cast<T*>(node);
    detail::CastNotes& notes = *held;
    const std::type_info* type = &typeid(*node);
    const std::ptrdiff_t offset = detail::offsetInWhole(node);
    std::size_t slot = 0;
    if (const detail::CastNote* note = notes.find(type, offset, slot))
        return note->found ? static_cast<T*>(node) : nullptr;
    T* cast = dynamic_cast<T*>(node);
    // Compared by the upcast of the answer: a downcast of a pointer to another copy of Node would itself
    // be undefined.
    if (!cast || static_cast<const Node*>(cast) == node)
        notes.keep(slot, detail::CastNote{type, offset, 0, cast != nullptr});
    return cast;
}

// The same for a cast between two bases of one class (a node to the drawing state its class also
// carries, an actor to its node): the answer lies at a fixed distance from the pointer for every
// object of one dynamic type and place, so that distance is kept. Only for classes without virtual
// bases, whose distances are fixed by the class alone.
template <class T, class From>
T* sideCast(From* from)
{
    static_assert(std::is_polymorphic_v<From> && !std::is_base_of_v<From, T> && !std::is_base_of_v<T, From>);
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    if (!from)
        return nullptr;
    detail::CastNotes* held = detail::threadNotes<T, From, 1>();
    if (!held)
        return dynamic_cast<T*>(from);
    detail::CastNotes& notes = *held;
    const std::type_info* type = &typeid(*from);
    const std::ptrdiff_t offset = detail::offsetInWhole(from);
    std::size_t slot = 0;
    if (const detail::CastNote* note = notes.find(type, offset, slot))
        return note->found ? reinterpret_cast<T*>(reinterpret_cast<Byte*>(from) + note->shift) : nullptr;
    T* cast = dynamic_cast<T*>(from);
    const std::ptrdiff_t shift =
        cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(from) : 0;
    notes.keep(slot, detail::CastNote{type, offset, shift, cast != nullptr});
    return cast;
}

} // namespace NX2
