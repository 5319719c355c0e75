#pragma once
// The trophy room: the current player's twenty trophies, each drawn by whether it is awarded.
// Pointing at one lights it up (its hover picture and a turning shine behind it) and writes its
// title, description and progress into three labels. Trophies awarded since the room last showed
// them bounce in one after another, with a burst of particles, when the room becomes active, and
// are then marked shown in the profile. Where the trophies stand is the layout's business.

#include "engine/scene/RefCount.h"
#include "game/shell/CorScene.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {
class Label;
class Modifier;
class Sprite;
} // namespace NX2

class CorTrophyManager;
class Trophy;
class SpriteExt;

class SceneTrophy : public CorScene {
public:
    using SceneTrophyFactory = NX2::NodeFactoryOf<SceneTrophy>;

    static constexpr int TROPHIES = 20;
    // The result of a game-center connection (a bool); nothing here connects.
    static constexpr uint32_t MSG_GAMECENTER_RESULT = 2049;
    static constexpr int CREDITS_NO_CLICK_DELAY_MS = 5000;
    static constexpr int BOUNCE_STEP_MS = 100;
    static constexpr int PARTICLE_DELAY_MS = 20;
    static constexpr int FADE_IN_MS = 100;
    static constexpr int NEXT_TROPHY_WAIT_MS = 430;
    static constexpr int SHINE_TURN_MS = 8000;
    static constexpr float HIGHLIGHT_SCALE_Y = 0.6f;

    SceneTrophy();
    ~SceneTrophy() override;

    // Declares "CorScene" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    // "BUTTON_BACK", "BUTTON_SHOW" and "gamecenter"; anything else does nothing.
    void handleCommand(const NX2::utf8string& command, NX2::BaseObject* sender) override;
    void onShow() override;
    void onLeave() override;
    // Consumed only over a trophy.
    bool onMouseMoved(NX2::MouseMessageData* mouse) override;
    // Presses and releases update the room like a move and are never consumed.
    bool onMouseLeftDown(NX2::MouseMessageData* mouse) override;
    bool onMouseLeftUp(NX2::MouseMessageData* mouse) override;
    void onMessage(const NX2::Message& message) override;

    // One pass over the trophies at the pointer; true when one is pointed.
    bool pointerPass(float x, float y);

    NX2::Sprite* getHighlight() const { return m_highlight.get(); }
    // Trophy n at index n - 1; empty where the layout lacks it.
    const std::vector<NX2::SmartPtr<SpriteExt>>& getTrophies() const { return m_trophies; }

private:
    // Bounces the trophy in after chainEnd, which then becomes the wait after it.
    void present(SpriteExt& sprite, const std::shared_ptr<Trophy>& record, std::shared_ptr<NX2::Modifier>& chainEnd);
    void setTrophyImage(int n, SpriteExt& sprite, bool pointed);

    NX2::SmartPtr<NX2::Sprite> m_highlight;
    std::vector<NX2::SmartPtr<SpriteExt>> m_trophies;
    NX2::SmartPtr<NX2::Label> m_titleLabel;
    NX2::SmartPtr<NX2::Label> m_descriptionLabel;
    NX2::SmartPtr<NX2::Label> m_counterLabel;
    int32_t m_hoveredIndex = -1;
};
