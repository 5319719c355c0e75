#pragma once
// One of the ten stacked layers of a level; scripts see it as a level sprite. Its index is its tag
// and decides the drawing order (index 0 at the back).

#include "game/objects/SpriteExt.h"

class Layer : public SpriteExt {
public:
    // The roles by index, back to front.
    enum Index : int32_t { GAME = 0, GRID, GUI_MENU, GUI, SYSTEM, SHOP, CHOICE, BALLOON, TOP, FADE, COUNT };

    Layer() = default;
};
