#pragma once
// The engine's key codes (0 = no key) and their translation from the desktop's virtual keys.

#include <cstdint>

namespace NX2 {

enum KeyCode : uint32_t {
    KEY_NONE = 0,
    KEY_BACKSPACE = 1,
    KEY_TAB = 2,
    KEY_INSERT = 3,
    KEY_DELETE = 4,
    KEY_ENTER = 5,
    KEY_SHIFT = 6,
    KEY_LSHIFT = 7,
    KEY_RSHIFT = 8,
    KEY_CONTROL = 9,
    KEY_LCONTROL = 10,
    KEY_RCONTROL = 11,
    KEY_ALT = 12,
    KEY_LALT = 13,
    KEY_RALT = 14,
    KEY_PAUSE = 15,
    KEY_ESCAPE = 16,
    KEY_SPACE = 17,
    KEY_END = 18,
    KEY_HOME = 19,
    KEY_LEFT = 20,
    KEY_UP = 21,
    KEY_RIGHT = 22,
    KEY_DOWN = 23,
    KEY_PAGE_DOWN = 24,
    KEY_PAGE_UP = 25,
    KEY_WIN = 26,
    KEY_LWIN = 27,
    KEY_RWIN = 28,
    KEY_APPS = 29,
    KEY_CAPS_LOCK = 30,
    KEY_NUM_LOCK = 31,
    KEY_SCROLL_LOCK = 32,
    KEY_NUMPAD0 = 33,      // to KEY_NUMPAD0 + 9
    KEY_NUMPAD_MULTIPLY = 43,
    KEY_NUMPAD_ADD = 44,
    KEY_NUMPAD_SEPARATOR = 45,
    KEY_NUMPAD_SUBTRACT = 46,
    KEY_NUMPAD_DECIMAL = 47,
    KEY_NUMPAD_DIVIDE = 48,
    KEY_PLUS = 49,
    KEY_COMMA = 50,
    KEY_MINUS = 51,
    KEY_PERIOD = 52,
    KEY_F1 = 53,           // to KEY_F1 + 23
    KEY_LAST = 76,
};

// Engine key code of a desktop virtual key; letters, digits and unlisted keys give 0.
uint32_t translateVirtualKey(uint32_t virtualKey);
// The character a key types by itself (Enter a line feed, the keypad its digits), 0 for none.
uint32_t characterOfKeyCode(uint32_t code);
// Whether the key of an engine key code is held now (KEY_WIN asks for the left Windows key).
bool isKeyDown(uint32_t code);

} // namespace NX2
