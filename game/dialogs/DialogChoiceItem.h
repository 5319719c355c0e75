#pragma once
// The card of one upgrade choice ("choice_item"): its two sides, of which the player takes one.
// The level gives it the choice's upgrade group before it opens.

#include "game/dialogs/CorDialog.h"

class DialogChoiceItem : public CorDialog {
public:
    void setUpgradeGroup(const NX2::utf8string& group) { m_upgradeGroup = group; }
    const NX2::utf8string& getUpgradeGroup() const { return m_upgradeGroup; }

private:
    NX2::utf8string m_upgradeGroup;
};
