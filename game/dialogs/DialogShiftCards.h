#pragma once
// The cards that open and close the store at the start and the end of a shift: a backdrop ("back")
// and a title zoom in from twice their size, hold, swell and shrink away while fading, as the music
// dips for a jingle and comes back after the card has gone. Neither card holds presses for itself:
// the restaurant behind keeps its clicks. A double click takes the opening card away early; the
// closing card takes no input at all.

#include "game/dialogs/CorDialog.h"

#include <cstdint>

class DialogShiftStart : public CorDialog {
public:
    using DialogShiftStartFactory = NX2::NodeFactoryOf<DialogShiftStart>;

    DialogShiftStart();
    static void registerClass(NX2::LuaState* state);

    // Builds the whole card; no show sound, no darkening, no fade-in: it takes input at once.
    void onShown() override;
    // A double click fades the card out; no press is ever consumed.
    bool onMouseLeftDown(NX2::MouseMessageData* mouse) override;
    // Asks the scene once to remove the card; later asks do nothing.
    void removeOnce();

    int32_t getDoubleClickCount() const { return m_doubleClickCount; }
    bool isRemoved() const { return m_removed; }

private:
    int32_t m_doubleClickCount = 0;
    bool m_removed = false;
};

class DialogShiftClose : public CorDialog {
public:
    using DialogShiftCloseFactory = NX2::NodeFactoryOf<DialogShiftClose>;

    DialogShiftClose();
    static void registerClass(NX2::LuaState* state);

    // Builds the card and turns its input off.
    void onShown() override;
};
