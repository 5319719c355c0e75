#pragma once
// The scene the shift is played in ("game"): every show loads the level of the current player's
// position afresh. The level script defines "levelDesc", whose "class" names the level made from
// it; only the game's level class is kept. The level is drawn behind everything else the scene
// shows, with the scene's own plain sprite right in front of it.

#include "engine/scene/RefCount.h"
#include "game/shell/CorScene.h"

namespace NX2 {
class Sprite;
} // namespace NX2

class CorLevel;

class SceneGame : public CorScene {
public:
    using SceneGameFactory = NX2::NodeFactoryOf<SceneGame>;

    SceneGame();
    ~SceneGame() override;

    // Declares "CorScene" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    void onShow() override;
    void onHide() override;
    // The level's music follows its music and mood every frame.
    void tick(int ms) override;

    // Tears the held level down, then runs the current player's level script and makes its level.
    void loadLevel();
    // The held level goes (torn down first while it is the current one) and every dialog with it.
    void unloadLevel();

    CorLevel* getLevel() const { return m_level.get(); }
    NX2::Sprite* getOverlay() const { return m_overlay.get(); }

private:
    NX2::SmartPtr<CorLevel> m_level;
    NX2::SmartPtr<NX2::Sprite> m_overlay;
};
