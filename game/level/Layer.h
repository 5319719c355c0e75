#pragma once
// One of the ten stacked layers of a level; scripts see it as a level sprite. Its index is its tag
// and decides the drawing order (index 0 at the back).

#include "game/objects/SpriteExt.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Layer : public SpriteExt {
public:
    // The roles by index, back to front.
    enum Index : int32_t { GAME = 0, GRID, GUI_MENU, GUI, SYSTEM, SHOP, CHOICE, BALLOON, TOP, FADE, COUNT };

    Layer() = default;

    // The children in drawing order, side by side in memory: the walkers' re-sort looks at many
    // siblings, and a walk of the links would wait on every node before reaching the next. Read
    // from the links again whenever a child was linked or unlinked other than by moveChild.
    const std::vector<NX2::GameNode*>& childOrder();
    // Where child stands in childOrder(), looked for from hint on; its size when it is not there.
    std::size_t slotOf(const NX2::GameNode* child, std::size_t hint = 0);
    // Moves the child at slot `from` of childOrder() in front of the one at slot `to` (to the end
    // when `to` is past the last), in the links and in the kept order alike.
    void moveChild(std::size_t from, std::size_t to);

private:
    // Kept with the links' stamp it was read at; a copied layer reads its own children anew.
    struct KeptOrder {
        KeptOrder() = default;
        KeptOrder(const KeptOrder&) {}
        KeptOrder& operator=(const KeptOrder&) = delete;
        std::vector<NX2::GameNode*> nodes;
        uint64_t stamp = 0;
        bool read = false;
    };
    KeptOrder m_order;
};
