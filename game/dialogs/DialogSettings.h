#pragma once
// The settings dialog: full screen and hints switches, music and effects sliders whose fill bars
// follow their buttons, the three difficulties, OK, cancel, close and the credits. The sliders act
// at once so the player hears them; everything else waits for OK, which writes and saves the
// settings, switches the window mode and keeps the difficulty in the current profile. Cancel and
// close put the volumes back as stored. A level under the dialog is paused while it is shown.

#include "game/dialogs/CorDialog.h"

#include <cstdint>

namespace NX2 {
class Slider;
class Switch;
} // namespace NX2

class DialogSettings : public CorDialog {
public:
    using DialogSettingsFactory = NX2::NodeFactoryOf<DialogSettings>;

    // The effects slider plays a sample at most this often while its button is held.
    static constexpr int64_t SAMPLE_INTERVAL_MS = 500;

    DialogSettings();
    static void registerClass(NX2::LuaState* state);

    // Switches and sliders from the stored settings and the profile, then the handlers: setting
    // the stored values changes no volume.
    void setup(const NX2::LuaVar& description) override;
    void onShown() override;
    void tick(int ms) override;
    // The script's onClose and the fade-out, then the volumes back from the store.
    void close() override;
    // Gives back the pause the show took on the level.
    void removeFromScene() override;

    void onOk();
    void onCredits();
    void onSoundSliderChanged();
    void onMusicSliderChanged();
    void updateVolumeBars();

private:
    NX2::Slider* musicSlider() const;
    NX2::Slider* effectsSlider() const;
    NX2::Switch* switchNamed(const char* name) const;

    int64_t m_tickTime = 0;
    int64_t m_lastSampleTime = 0;
    // The level the shows paused, and how many pauses they hold on it.
    NX2::WeakRef<NX2::GameNode> m_pausedLevel;
    int m_pausesHeld = 0;
};
