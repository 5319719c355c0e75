#pragma once
// Small geometric value types shared by the scene graph and the drawing pipeline.

#include <algorithm>
#include <limits>

namespace NX2 {

template <typename T>
struct Point_t {
    T x{};
    T y{};

    friend bool operator==(const Point_t& a, const Point_t& b) { return a.x == b.x && a.y == b.y; }
};

template <typename T>
struct Rectangle_t {
    T x{};
    T y{};
    T width{};
    T height{};

    friend bool operator==(const Rectangle_t& a, const Rectangle_t& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

// Minimum and maximum corners. The empty box is inside out, so that its union with any box is that box.
template <typename T>
struct Box_t {
    T left = std::numeric_limits<T>::max();
    T top = std::numeric_limits<T>::max();
    T right = -std::numeric_limits<T>::max();
    T bottom = -std::numeric_limits<T>::max();

    static Box_t empty() { return Box_t(); }
    bool isEmpty() const { return left > right || top > bottom; }

    Box_t& unite(const Box_t& other)
    {
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
        return *this;
    }

    friend bool operator==(const Box_t& a, const Box_t& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

} // namespace NX2
