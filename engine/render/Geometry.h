#pragma once
// Plain geometry values shared by nodes, quads, clipping and input: points, rectangles
// (origin and extent, which may be negative) and boxes (edges).

namespace NX2 {

class LuaVar;

template <typename T>
struct Point_t {
    T x{};
    T y{};

    Point_t() = default;
    constexpr Point_t(T px, T py) : x(px), y(py) {}

    Point_t operator+(const Point_t& o) const { return {x + o.x, y + o.y}; }
    Point_t operator-(const Point_t& o) const { return {x - o.x, y - o.y}; }
    bool operator==(const Point_t& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point_t& o) const { return !(*this == o); }
};

template <typename T>
struct Rectangle_t {
    T x{};
    T y{};
    T width{};
    T height{};

    Rectangle_t() = default;
    constexpr Rectangle_t(T rx, T ry, T w, T h) : x(rx), y(ry), width(w), height(h) {}

    bool operator==(const Rectangle_t& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const Rectangle_t& o) const { return !(*this == o); }

    // Reads a rectangle description ("x", "y", "width|w", "height|h" or positions 1 to 4,
    // then "minX", "minY", "maxX", "maxY") into r; absent keys keep r's values.
    static void read(const LuaVar& table, Rectangle_t& r);
};

template <typename T>
struct Box_t {
    T left{};
    T top{};
    T right{};
    T bottom{};

    bool isEmpty() const { return left > right || top > bottom; }
    // Smaller left and top, larger right and bottom.
    Box_t& unite(const Box_t& o)
    {
        left = o.left < left ? o.left : left;
        top = o.top < top ? o.top : top;
        right = o.right > right ? o.right : right;
        bottom = o.bottom > bottom ? o.bottom : bottom;
        return *this;
    }
    bool operator==(const Box_t& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Defined with the script readers; declared here so every user links to the one definition.
template <>
void Rectangle_t<float>::read(const LuaVar& table, Rectangle_t<float>& r);

using PointF = Point_t<float>;
using RectangleF = Rectangle_t<float>;
using BoxF = Box_t<float>;

// The empty box: its union with any box is that box.
inline constexpr BoxF EMPTY_BOX{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};

} // namespace NX2
