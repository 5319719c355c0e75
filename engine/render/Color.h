#pragma once
// A colour held twice: as floats for arithmetic and as the packed ARGB word the renderer
// consumes. The word is refreshed only by setColor32, toColor32 and copies, so code that
// edits the floats calls toColor32 before the word is read.

#include <cstdint>

namespace NX2 {

class LuaState;
class LuaVar;

class Color {
public:
    float alpha = 1.0f;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    uint32_t argb = 0xFFFFFFFFu;

    static const Color WHITE;
    static const Color GRAY;
    static const Color BLACK;
    static const Color RED;
    static const Color GREEN;
    static const Color BLUE;
    static const Color CYAN;
    static const Color MAGENTA;
    static const Color YELLOW;

    constexpr Color() = default;
    explicit Color(uint32_t packed) { setColor32(packed); }
    constexpr Color(float a, float r, float g, float b) : alpha(a), red(r), green(g), blue(b), argb(0)
    {
        toColor32();
    }

    void setColor32(uint32_t packed);

    constexpr void toColor32()
    {
        argb = static_cast<uint32_t>(packChannel(alpha)) << 24 | static_cast<uint32_t>(packChannel(red)) << 16 |
               static_cast<uint32_t>(packChannel(green)) << 8 | static_cast<uint32_t>(packChannel(blue));
    }

    // Floats only: two colours with stale words compare by what they will pack to.
    bool operator==(const Color& o) const
    {
        return alpha == o.alpha && red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }

    bool isWhite() const { return alpha == 1.0f && red == 1.0f && green == 1.0f && blue == 1.0f; }

    // From a table ("alpha|a" ... or positions 1 to 4), a packed number or a colour name;
    // anything else leaves the colour unchanged. A table does not refresh the word.
    void loadDescription(const LuaVar& value);
    // The same for the value at a stack slot of the state.
    void loadDescriptionAt(LuaState* state, int slot);
    // Writes the components that are not exactly 1 under "a", "r", "g", "b".
    void saveDescription(LuaVar& target) const;

private:
    static constexpr int packChannel(float c)
    {
        const float scaled = c * 255.0f + 0.5f;
        if (!(scaled >= 1.0f))     // also catches NaN
            return 0;
        if (scaled >= 255.0f)
            return 255;
        return static_cast<int>(scaled);
    }
};

inline constexpr Color Color::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::GRAY{1.0f, 0.5f, 0.5f, 0.5f};
inline constexpr Color Color::BLACK{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::RED{1.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Color Color::GREEN{1.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Color Color::BLUE{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::CYAN{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::MAGENTA{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::YELLOW{1.0f, 1.0f, 1.0f, 0.0f};

} // namespace NX2
