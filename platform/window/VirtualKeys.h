#pragma once
// The desktop's virtual-key numbers the window reports keys in (the numbering the engine's
// key-code table is written against). Letters and digits are their upper-case ASCII values.

#include <cstdint>

namespace NX2::platform::vk {

enum : uint32_t {
    Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19, Capital = 20,
    Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
    Left = 37, Up = 38, Right = 39, Down = 40, Snapshot = 44, Insert = 45, Delete = 46,
    Key0 = 0x30, KeyA = 0x41,
    LeftWin = 91, RightWin = 92, Apps = 93,
    Numpad0 = 96, Multiply = 106, Add = 107, Separator = 108, Subtract = 109, Decimal = 110, Divide = 111,
    F1 = 112,
    NumLock = 144, Scroll = 145,
    LeftShift = 160, RightShift = 161, LeftControl = 162, RightControl = 163, LeftMenu = 164, RightMenu = 165,
    Oem1 = 186, OemPlus = 187, OemComma = 188, OemMinus = 189, OemPeriod = 190, Oem2 = 191, Oem3 = 192,
    Oem4 = 219, Oem5 = 220, Oem6 = 221, Oem7 = 222,
};

} // namespace NX2::platform::vk
