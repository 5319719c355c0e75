#pragma once
// The engine's growable array. Every instance grows the same way: to at least 16 slots, then by
// doubling, never by one slot. Elements are relocated by move construction (never by copying
// bytes: the text type and shared pointers are not safe to move that way).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

namespace NX2 {

template <typename T>
class NXVector {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    NXVector() = default;
    NXVector(std::initializer_list<T> items)
    {
        for (const T& item : items)
            push_back(item);
    }
    NXVector(const NXVector& other) { assign(other); }
    NXVector(NXVector&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
        , m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    ~NXVector() { destroyAll(); }

    NXVector& operator=(const NXVector& other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }
    NXVector& operator=(NXVector&& other) noexcept
    {
        if (this != &other) {
            destroyAll();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }

    int32_t size() const { return m_size; }
    int32_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](int32_t i) { return m_data[i]; }
    const T& operator[](int32_t i) const { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

    // The capacity the growth rule gives for holding needed elements.
    static int32_t grownCapacity(int32_t capacity, int32_t needed)
    {
        int32_t grown = std::max(capacity, 16);
        while (grown < needed)
            grown *= 2;
        return grown;
    }

    T* push_back(const T& value)
    {
        if (m_size + 1 > m_capacity) {
            // value may live inside this vector: copy it before the old block goes.
            T copy(value);
            reallocate(grownCapacity(m_capacity, m_size + 1));
            return new (m_data + m_size++) T(std::move(copy));
        }
        return new (m_data + m_size++) T(value);
    }
    T* push_back(T&& value)
    {
        if (m_size + 1 > m_capacity) {
            T moved(std::move(value));
            reallocate(grownCapacity(m_capacity, m_size + 1));
            return new (m_data + m_size++) T(std::move(moved));
        }
        return new (m_data + m_size++) T(std::move(value));
    }
    T& push(const T& value) { return *push_back(value); }

    // The element equal to value, appended first when there is none.
    T& addUnique(const T& value)
    {
        for (T& item : *this)
            if (item == value)
                return item;
        return *push_back(value);
    }

    // Erases the first element equal to value; true when one was found.
    bool remove(const T& value)
    {
        for (T* it = begin(); it != end(); ++it) {
            if (*it == value) {
                erase(it, it + 1);
                return true;
            }
        }
        return false;
    }

    // Erases [first, last); the later elements move down in order. Returns the position that
    // now holds the first moved element.
    iterator erase(iterator first, iterator last)
    {
        if (first >= last)
            return first;
        iterator out = std::move(last, end(), first);
        std::destroy(out, end());
        m_size = static_cast<int32_t>(out - m_data);
        return first;
    }
    iterator erase(iterator at) { return erase(at, at + 1); }

    void pop_back() { erase(end() - 1, end()); }

    void clear()
    {
        std::destroy(begin(), end());
        m_size = 0;
    }

    // Sets the capacity to at least newCapacity; never shrinks.
    void reserve(int32_t newCapacity)
    {
        if (newCapacity > m_capacity)
            reallocate(newCapacity);
    }

    // New elements are value-initialised; extra ones destroyed.
    void resize(int32_t newSize)
    {
        if (newSize < m_size) {
            erase(begin() + newSize, end());
            return;
        }
        if (newSize > m_capacity)
            reallocate(grownCapacity(m_capacity, newSize));
        while (m_size < newSize)
            new (m_data + m_size++) T();
    }

    void assign(const NXVector& other)
    {
        clear();
        reserve(other.m_size);
        for (const T& item : other)
            new (m_data + m_size++) T(item);
    }

    friend bool operator==(const NXVector& a, const NXVector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void reallocate(int32_t newCapacity)
    {
        T* block = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(newCapacity), std::align_val_t(alignof(T))));
        std::uninitialized_move(begin(), end(), block);
        std::destroy(begin(), end());
        freeBlock();
        m_data = block;
        m_capacity = newCapacity;
    }

    void freeBlock()
    {
        if (m_data)
            ::operator delete(m_data, std::align_val_t(alignof(T)));
        m_data = nullptr;
    }

    void destroyAll()
    {
        clear();
        freeBlock();
        m_capacity = 0;
    }

    T* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_capacity = 0;
};

} // namespace NX2
