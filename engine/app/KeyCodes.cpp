/*
 * Builds at compile time one table from engine key codes to desktop virtual keys and reads it both
 * ways: translating a virtual key scans it for a match, and the held-key query indexes it by code.
 * The characters keys type come from a separate switch.
 */
#include "engine/app/KeyCodes.h"

#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowEvent.h"

#include <array>

namespace NX2 {

namespace {

namespace vk = platform::vk;

// Virtual key of each engine code, indexed by code.
constexpr std::array<uint32_t, KEY_LAST + 1> virtualKeyTable()
{
    // Every code from 1 to KEY_LAST gets an entry below; only index 0, KEY_NONE, stays zero.
    std::array<uint32_t, KEY_LAST + 1> table{};
    table[KEY_BACKSPACE] = vk::Back;
    table[KEY_TAB] = vk::Tab;
    table[KEY_INSERT] = vk::Insert;
    table[KEY_DELETE] = vk::Delete;
    table[KEY_ENTER] = vk::Return;
    table[KEY_SHIFT] = vk::Shift;
    table[KEY_LSHIFT] = vk::LeftShift;
    table[KEY_RSHIFT] = vk::RightShift;
    table[KEY_CONTROL] = vk::Control;
    table[KEY_LCONTROL] = vk::LeftControl;
    table[KEY_RCONTROL] = vk::RightControl;
    table[KEY_ALT] = vk::Menu;
    table[KEY_LALT] = vk::LeftMenu;
    table[KEY_RALT] = vk::RightMenu;
    table[KEY_PAUSE] = vk::Pause;
    table[KEY_ESCAPE] = vk::Escape;
    table[KEY_SPACE] = vk::Space;
    table[KEY_END] = vk::End;
    table[KEY_HOME] = vk::Home;
    table[KEY_LEFT] = vk::Left;
    table[KEY_UP] = vk::Up;
    table[KEY_RIGHT] = vk::Right;
    table[KEY_DOWN] = vk::Down;
    table[KEY_PAGE_DOWN] = vk::Next;
    table[KEY_PAGE_UP] = vk::Prior;
    table[KEY_WIN] = vk::LeftWin;
    table[KEY_LWIN] = vk::LeftWin;
    table[KEY_RWIN] = vk::RightWin;
    table[KEY_APPS] = vk::Apps;
    table[KEY_CAPS_LOCK] = vk::Capital;
    table[KEY_NUM_LOCK] = vk::NumLock;
    table[KEY_SCROLL_LOCK] = vk::Scroll;
    // These blocks run in the same order in both numberings, so each is filled by offset from its
    // first key; for example KEY_F1 + 3 (56) gets vk::F1 + 3.
    for (uint32_t i = 0; i < 10; ++i)
        table[KEY_NUMPAD0 + i] = vk::Numpad0 + i;
    for (uint32_t i = 0; i < 6; ++i)
        table[KEY_NUMPAD_MULTIPLY + i] = vk::Multiply + i;
    for (uint32_t i = 0; i < 4; ++i)
        table[KEY_PLUS + i] = vk::OemPlus + i;
    for (uint32_t i = 0; i < 24; ++i)
        table[KEY_F1 + i] = vk::F1 + i;
    return table;
}

// Built as a constant, so the table exists before any code runs and needs no setup.
constexpr auto g_virtualKeys = virtualKeyTable();

} // namespace

uint32_t translateVirtualKey(uint32_t virtualKey)
{
    // The Windows key code stands for both keys and is never produced itself.
    for (uint32_t code = 1; code <= KEY_LAST; ++code)
        if (code != KEY_WIN && g_virtualKeys[code] == virtualKey)
            return code;
    // Virtual keys with no entry, such as letters and digits, land here.
    return KEY_NONE;
}

uint32_t characterOfKeyCode(uint32_t code)
{
    switch (code) {
    case KEY_BACKSPACE: return 8;
    case KEY_TAB: return 9;
    case KEY_DELETE: return 127;
    case KEY_ENTER: return 10;
    case KEY_ESCAPE: return 27;
    case KEY_SPACE: return 32;
    case KEY_NUMPAD_MULTIPLY: return '*';
    case KEY_NUMPAD_ADD: return '+';
    // The keypad separator types the same line feed as Enter.
    case KEY_NUMPAD_SEPARATOR: return 10;
    case KEY_NUMPAD_SUBTRACT: return '-';
    case KEY_NUMPAD_DECIMAL: return '.';
    case KEY_NUMPAD_DIVIDE: return '/';
    case KEY_PLUS: return '+';
    case KEY_COMMA: return ',';
    case KEY_MINUS: return '-';
    case KEY_PERIOD: return '.';
    default:
        // Keypad digits map by offset: KEY_NUMPAD0 + 7 (40) gives '7'.
        if (code >= KEY_NUMPAD0 && code < KEY_NUMPAD0 + 10)
            return '0' + (code - KEY_NUMPAD0);
        return 0;
    }
}

bool isKeyDown(uint32_t code)
{
    // Keeps the index inside the table; a code past KEY_LAST would read beyond the array.
    if (code == KEY_NONE || code > KEY_LAST)
        return false;
    return platform::isVirtualKeyDown(g_virtualKeys[code]);
}

} // namespace NX2
