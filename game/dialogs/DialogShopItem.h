#pragma once
// The shop's card of one upgrade group ("shop_item"), where the player buys the group's next
// upgrade for game money: its title, description, picture and price over the room's shop backdrop,
// buy enabled only when the money suffices. The level gives it the group before it opens. A group
// whose look follows another group's choice shows the line of that choice ("_a" or "_b") but is
// priced and bought under the group itself.

#include "game/dialogs/CorDialog.h"

#include <cstdint>

namespace NX2 {
class Label;
class Sprite;
} // namespace NX2

class DialogShopItem : public CorDialog {
public:
    using DialogShopItemFactory = NX2::NodeFactoryOf<DialogShopItem>;

    DialogShopItem();
    ~DialogShopItem() override;
    static void registerClass(NX2::LuaState* state);

    void setUpgradeGroup(const NX2::utf8string& group) { m_group = group; }
    const NX2::utf8string& getUpgradeGroup() const { return m_group; }

    // Finds the item on sale and fills the card.
    void onShown() override;
    // Takes the price, records the purchase, tells the level, saves around that and closes.
    void buy();

    int32_t getPrice() const { return m_price; }
    const NX2::utf8string& getDisplayKey() const { return m_displayKey; }
    const NX2::utf8string& getSelection() const { return m_selection; }

private:
    int32_t m_price = 0;
    NX2::SmartPtr<NX2::Label> m_buyText;
    NX2::SmartPtr<NX2::Label> m_headerText;
    NX2::SmartPtr<NX2::Label> m_descriptionText;
    NX2::SmartPtr<NX2::Sprite> m_itemSprite;
    NX2::utf8string m_group;
    NX2::utf8string m_displayKey;
    NX2::utf8string m_selection = "upgrade";
};
