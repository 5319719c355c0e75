#pragma once
// The shop's card of one upgrade group ("shop_item"), where the player buys the group's next
// upgrade. The level gives it the group before it opens.

#include "game/dialogs/CorDialog.h"

class DialogShopItem : public CorDialog {
public:
    void setUpgradeGroup(const NX2::utf8string& group) { m_upgradeGroup = group; }
    const NX2::utf8string& getUpgradeGroup() const { return m_upgradeGroup; }

private:
    NX2::utf8string m_upgradeGroup;
};
