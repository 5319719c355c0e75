#pragma once
// A restaurant level's fixture for orders and their balloons: the order classes registered, the
// balloon frame's pieces in "gamescene" (corners 20 x 20, edges and middle 10 x 10, each of its own
// colour, the point tip 16 x 24) with a "_blue" set for the quick bonus fill and a "_red" tip
// without pieces, the coins, and the order sound.

#include "level/CorLevelFixture.h"
#include "level/SilentSoundFixture.h"

#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"

#include <memory>
#include <string>
#include <vector>

namespace NX2::test {

// Piece colours (ARGB) by index, top-left to bottom-right; the tip's colour after them.
inline constexpr uint32_t PIECE_COLOURS[10] = {0xFF100000u, 0xFF200000u, 0xFF300000u, 0xFF400000u, 0xFF500000u,
                                               0xFF600000u, 0xFF700000u, 0xFF800000u, 0xFF900000u, 0xFF00A000u};

class OrderTestBase : public WithSilentSound<CorLevelTest> {
protected:
    void SetUp() override
    {
        WithSilentSound<CorLevelTest>::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("Order", std::make_shared<Order::OrderFactory>());
        factory->registerSharedFactory("Step", std::make_shared<Step::StepFactory>());
        factory->registerFactory("OrderBalloon", std::make_shared<OrderBalloon::OrderBalloonFactory>());

        const char* const pieces[] = {"topleft", "top",        "topright", "left",       "middle",
                                      "right",   "bottomleft", "bottom",   "bottomright"};
        std::string list = "resourceList = {\n";
        for (int i = 0; i < 9; ++i) {
            const bool corner = i == 0 || i == 2 || i == 6 || i == 8;
            const int size = corner ? 20 : 10;
            const uint32_t c = PIECE_COLOURS[i];
            for (const char* suffix : {"", "_blue"}) {
                const std::string file = std::string("gfx/balloon_") + pieces[i] + suffix + ".png";
                folder.write(file, NX2Test::makeSolidPng(size, size, (c >> 16) & 0xFF, (c >> 8) & 0xFF,
                                                         suffix[0] ? 0xFF : 0, 0xFF));
                list += std::string("{class = 'Image', id = 'balloon_") + pieces[i] + suffix + "', file = '" + file +
                        "', sections = 'gamescene'},\n";
            }
        }
        folder.write("gfx/tip.png", NX2Test::makeSolidPng(16, 24, 0, 0xA0, 0, 0xFF));
        list += "{class = 'Image', id = 'balloon_pointer1', file = 'gfx/tip.png', sections = 'gamescene'},\n"
                "{class = 'Image', id = 'balloon_pointer1_blue', file = 'gfx/tip.png', sections = 'gamescene'},\n"
                // A tip without pieces of its suffix.
                "{class = 'Image', id = 'balloon_pointer1_red', file = 'gfx/tip.png', sections = 'gamescene'},\n"
                "{class = 'Image', id = 'silvercoin', file = 'gfx/icon.png', sections = 'icons'},\n"
                "{class = 'Image', id = 'product_coin', file = 'gfx/icon.png', sections = 'icons'},\n"
                "{class = 'Image', id = 'big', file = 'gfx/big.png', sections = 'icons'},\n"
                "{class = 'Image', id = 'order_truncate', file = 'gfx/icon.png', sections = 'icons'},\n"
                "{class = 'Sound', id = 'SOUND_CUSTOMER_ORDERS', file = 'ping.wav', sections = 'sound'},\n"
                // Products and an ingredient's icon named as orders name them.
                "{class = 'Image', id = 'product#soup', file = 'gfx/icon.png', sections = 'menu_icons'},\n"
                "{class = 'Image', id = 'product#soup#tea', file = 'gfx/icon.png', sections = 'menu_icons'},\n"
                "{class = 'Image', id = 'icon#bread', file = 'gfx/box.png', sections = 'menu_icons'},\n}";
        folder.write("gfx/big.png", NX2Test::makeSolidPng(100, 100, 9, 9, 9, 255));
        folder.write("balloon.lua", list);
        resources->addResourceFile("balloon.lua");
        resources->readResourceList();
    }

    std::shared_ptr<Order> order(const char* description)
    {
        return std::dynamic_pointer_cast<Order>(app->getObjectFactory()->createShared(run(description)));
    }

    // Gives the object's table a global name for the scripts of a test.
    void name(const char* global, const LuaObject& object) { state->getGlobals()[global] = object.getLuaTable(); }

    static std::vector<std::string> names(const NXVector<ProductEntry>& entries)
    {
        std::vector<std::string> list;
        for (const ProductEntry& entry : entries)
            list.push_back(entry.name.str());
        return list;
    }
    static std::vector<std::string> names(const Step* step) { return names(step->getProductNames()); }
};

} // namespace NX2::test
