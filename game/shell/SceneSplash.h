#pragma once
// The first scene of every run: the publisher's picture on black, faded in and out, then a player
// profile made sure of (the name question when the player list is empty), then on to the game
// for a player who has not got past the first shift, else to the main menu.

#include "engine/app/NXVector.h"
#include "game/shell/CorScene.h"

class SceneSplash : public CorScene {
public:
    using SceneSplashFactory = NX2::NodeFactoryOf<SceneSplash>;

    static constexpr int DEFAULT_DISPLAY_TIME = 1700;
    static constexpr int FADE_TIME = 1500;

    SceneSplash();
    ~SceneSplash() override;

    // Declares "CorScene" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    // "new_player": the name question made a profile.
    void handleCommand(const NX2::utf8string& command, NX2::BaseObject* sender) override;
    void tick(int ms) override;
    void build() override;

    // The next picture of the list, faded in, held and faded out; then this again. When none is
    // left the scene is finished and looks again every frame.
    void showNext();
    // Through "splashTransition" to "game" at the first shift, else to "selection".
    void leaveSplash();

    bool isFinished() const { return m_finished; }
    bool isLeavePending() const { return m_leavePending; }
    int getDisplayTime() const { return m_displayTime; }
    float getImageScale() const { return m_imageScale; }
    const NX2::NXVector<NX2::utf8string>& getImages() const { return m_images; }
    NX2::NXVector<NX2::utf8string>& getImages() { return m_images; }

private:
    bool m_finished = false;
    bool m_leavePending = true;
    int m_displayTime = DEFAULT_DISPLAY_TIME;
    NX2::NXVector<NX2::utf8string> m_images;
    float m_imageScale = 1.0f;
};
