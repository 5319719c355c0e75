#pragma once
// The player selection ("player_select"): up to five profiles, one per row. A row's click makes
// its profile current at once (and saves); an empty row or the add button opens the name input;
// remove asks first, hands the selection to a neighbour and removes the current profile; OK closes
// and tells the scene "change_player". A border sits under the current profile's row.

#include "game/dialogs/CorDialog.h"

#include <array>

namespace NX2 {
class Button;
class Label;
class Sprite;
} // namespace NX2

class DialogPlayerSelect : public CorDialog {
public:
    using DialogPlayerSelectFactory = NX2::NodeFactoryOf<DialogPlayerSelect>;
    static constexpr int ROWS = 5;

    // Instances keep the script class "CorDialog"; the rows' refresh is in each instance's table.
    DialogPlayerSelect();
    ~DialogPlayerSelect() override;
    static void registerClass(NX2::LuaState* state);

    // Builds the five rows from "nameButton" and "nameLabel", "buttonSpacing" apart, binds the
    // buttons and fills the rows.
    void setup(const NX2::LuaVar& description) override;
    void loadDescription(const NX2::LuaVar& description) override { setup(description); }
    void onShown() override;

    void refreshList();
    void onNameClicked(NX2::Button* button);
    void onAdd();
    void onRemove();
    void onRemoveConfirmed(NX2::Dialog* question);
    void onOk();

    int getSelectedIndex() const { return m_selectedIndex; }
    NX2::Button* getNameButton(int row) const { return m_nameButtons[row].get(); }
    NX2::Label* getNameLabel(int row) const { return m_nameLabels[row].get(); }
    NX2::Button* getAddButton() const { return m_addButton.get(); }
    NX2::Button* getRemoveButton() const { return m_removeButton.get(); }
    NX2::Sprite* getBorder() const { return m_border.get(); }

private:
    // The border under the row's button, beneath its label.
    void markRow(int row);
    void buildRows(const NX2::LuaVar& description);

    std::array<NX2::SmartPtr<NX2::Button>, ROWS> m_nameButtons;
    std::array<NX2::SmartPtr<NX2::Label>, ROWS> m_nameLabels;
    int m_selectedIndex = -100;
    NX2::SmartPtr<NX2::Button> m_addButton;
    NX2::SmartPtr<NX2::Button> m_removeButton;
    NX2::SmartPtr<NX2::Sprite> m_border;
};
