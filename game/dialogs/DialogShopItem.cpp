/*
 * Fills and runs the shop's card for one upgrade group. onShown works out the key the card shows,
 * finds the room's matching "shopDesc" entry for the group's next upgrade, and fills the price,
 * texts and picture from it. buy then charges that price and records the purchase under the group,
 * its shown key and the selection found by onShown, so onShown must run before buy.
 */
#include "game/dialogs/DialogShopItem.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/DataManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/level/Level.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"

using namespace NX2;

namespace {

// These helpers answer null, or an empty string, when the application or its manager is missing.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

std::shared_ptr<Image> image(const utf8string& key)
{
    ResourceManager* manager = resources();
    return manager ? manager->getImage(key) : nullptr;
}

utf8string text(const utf8string& key)
{
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    return data ? data->getText(key) : utf8string();
}

void savePlayers()
{
    Application* app = Application::getInstance();
    if (PlayerManager* players = app ? app->getPlayerManager() : nullptr)
        players->save();
}

} // namespace

DialogShopItem::DialogShopItem() = default;

DialogShopItem::~DialogShopItem() = default;

void DialogShopItem::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogShopItem", "CorDialog", &CorDialog::registerClass, nullptr);
}

void DialogShopItem::onShown()
{
    CorDialog::onShown();
    fadeIn();

    CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player)
        log("Shop: no current player; the card shows no item\n");
    m_displayKey = m_group;
    Application* app = Application::getInstance();
    const LuaVar links = app ? app->getLuaGlobal("upgradeGroups").toLuaVar() : LuaVar();
    // A group named in the global "upgradeGroups" table shows the line of the linked group's
    // choice: if that choice is "b", group G is shown as "G_b"; any other choice, or no player,
    // keeps the plain group.
    if (const LuaVar linked = links.isTable() ? links[m_group].toLuaVar() : LuaVar(); linked.isString() && player) {
        const utf8string side = player->getUpgradeRecord(linked.toString()).selection;
        if (side == "a" || side == "b")
            m_displayKey = m_group + "_" + side;
    }

    if (Sprite* background = findChild<Sprite>("SPRITE_BG"))
        background->setImage(image("rest" + NX2::toString(player ? player->getEpisode() : 1) + "_backdrop:shop2"));
    m_buyText = findChild<Label>("TEXT_BUY");
    m_headerText = findChild<Label>("TEXT_HEADER");
    m_descriptionText = findChild<Label>("TEXT_DESC");
    m_itemSprite = findChild<Sprite>("SPRITE_ITEM");
    bindButton("BUTTON_CLOSE", &DialogShopItem::close);
    bindButton("BUTTON_BUY", &DialogShopItem::buy);

    utf8string itemKey = m_displayKey;
    LuaVar item;
    utf8string itemSelection;
    // Each entry for the shown key is checked against the group's next selection; the first entry
    // with no selection of its own, or with the matching one, is the item on sale.
    for (const auto& entry : Level::getRoomEntries("shopDesc")) {
        if (!entry.value.isTable() || !(entry.value["upgradeGroup"] == m_displayKey.c_str()))
            continue;
        m_selection = Level::getNextUpgradeSelection(m_displayKey);
        itemSelection = utf8string();
        entry.value.readString("selection", itemSelection);
        if (itemSelection.empty() || itemSelection == m_selection) {
            item = entry.value;
            break;
        }
    }
    // Without a matching entry the price keeps its previous value and the buy text keeps the
    // layout's.
    if (item.isTable()) {
        // The level's price is read first, and readInt may then replace it from the entry.
        m_price = Level::getUpgradePrice(m_group, m_selection);
        item.readInt("price", m_price);
        if (m_buyText)
            m_buyText->setText(NX2::toString(m_price));
        // An entry with its own selection, say "2", turns key K into "K_2", which names the texts
        // "SHOP_K_2_TITLE" and "SHOP_K_2_DESCRIPTION".
        if (!itemSelection.empty())
            itemKey = m_displayKey + "_" + itemSelection;
    }

    if (m_headerText)
        m_headerText->setText(text("SHOP_" + itemKey + "_TITLE"));
    if (m_descriptionText)
        m_descriptionText->setText(text("SHOP_" + itemKey + "_DESCRIPTION"));
    if (m_itemSprite) {
        ResourceManager* manager = resources();
        // The item's own picture is used when that resource exists; otherwise the group's picture
        // is used.
        const bool ownPicture = manager && manager->findResource(itemKey + ":shop2");
        m_itemSprite->setImage(image((ownPicture ? itemKey : m_group) + ":shop2"));
    }
    if (Button* buyButton = findChild<Button>("BUTTON_BUY"))
        buyButton->setEnabled(player && player->getMoney() >= m_price);
}

void DialogShopItem::buy()
{
    CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player) {
        log("Shop: no current player; nothing is bought\n");
        close();
        return;
    }
    // The money drops by the price found on show; the first save keeps that before the purchase is
    // recorded, and the second keeps the purchase.
    player->setMoney(player->getMoney() - m_price);
    savePlayers();
    // Kept under the line shown too, so that line does not offer the same upgrade again.
    player->recordPurchase(m_group, m_displayKey, m_selection);
    if (Level* level = Level::getLevelPtr())
        level->showBoughtEffect(m_group, m_displayKey, m_selection);
    savePlayers();
    close();
}
