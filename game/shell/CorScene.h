#pragma once
// The base of the game's scenes. A game scene serves one visit: the scene manager makes it from
// its description when the game goes to it, and its hide discards it, so the next visit makes a
// new one. While shown it listens to the application's messages; every show frees the loaded
// sound effects; the window's close request becomes the quit question.

#include "engine/app/MessageSender.h"
#include "engine/scene/Scene.h"
#include "engine/script/ObjectFactory.h"

class CorScene : public NX2::Scene, public NX2::iMessageListener {
public:
    using CorSceneFactory = NX2::NodeFactoryOf<CorScene>;

    // Size of the game's scene designs.
    static constexpr float DESIGN_WIDTH = 2048.0f;
    static constexpr float DESIGN_HEIGHT = 1536.0f;

    // On the application's scene manager.
    CorScene();
    ~CorScene() override;

    // Declares "Scene" first when scripts do not know it, then "CorScene" with createMessageDialog.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    void onShow() override;
    // The end of every hide: the scene leaves the manager's list and goes at the end of the frame.
    void onHide() override;
    void onLeave() override;
    // Opens the quit question; the window stays open.
    bool onQuitRequest() override;
    // Game scenes act on the application's messages in their own overrides.
    void onMessage(const NX2::Message& /*message*/) override {}

    // The menu's music, coming in after delayMs while what plays fades out; the same music already
    // playing only returns to full volume.
    static void playMenuMusic(int32_t delayMs = 300);

    // A one-button message on this scene from t = {message, header, setup, yes|ok, no} (each by name,
    // else by position); its table, or nil when no dialog could be made. Not opened.
    NX2::LuaVar createMessageDialog(const NX2::LuaVar& t);

protected:
    // Installs the transition (when named) and makes a fresh scene of the name the pending one;
    // false when the scene cannot be made.
    bool goToNewScene(const char* sceneName, const char* transition);
};
