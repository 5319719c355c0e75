#pragma once
// One key event as the window reports it: the character typed (if any), its text,
// the engine key code and where the key sits on the keyboard.

#include "engine/app/utf8string.h"

#include <cstdint>

namespace NX2 {

struct KeyStroke {
    uint32_t character = 0;
    utf8string text;
    uint32_t key = 0;
    bool repeat = false;
    uint32_t location = 0;
    uint32_t specificKey = 0;
};

// Two strokes are the same key when their key codes and their case-folded texts are; the
// character itself takes no part, so a letter matches in either case.
inline bool operator==(const KeyStroke& a, const KeyStroke& b)
{
    return a.key == b.key && a.text == b.text;
}

} // namespace NX2
