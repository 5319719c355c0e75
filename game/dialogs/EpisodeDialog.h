#pragma once
// The card that opens an episode ("episode"): a fairy trail sweeps across it and reveals the
// episode's title as it passes, the card settles from 1.3 to 1.2 times its size while the music
// dips under a jingle, and a few seconds later the card fades away by itself. Everything is one
// timeline set up when the card is shown; it takes no further calls.

#include "game/dialogs/CorDialog.h"

class EpisodeDialog : public CorDialog {
public:
    using EpisodeDialogFactory = NX2::NodeFactoryOf<EpisodeDialog>;

    static constexpr int DEFAULT_TRAIL_MS = 1500;
    static constexpr int DEFAULT_STAY_MS = 2400;
    static constexpr const char* ANIMATION_GROUP = "Episode Animation";
    static constexpr const char* JINGLE = "episode_start:sound";

    EpisodeDialog();
    ~EpisodeDialog() override;

    // Declares "CorDialog" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    // The whole timeline; no show sound, no darkening, no fade-in.
    void onShown() override;
    // The level hears of the card's leaving: its shift's opening card waits for it.
    void removeFromScene() override;
};
