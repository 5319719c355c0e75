#pragma once
// The restaurant's application: the engine's start-up, main loop and shutdown, changed at the
// engine's hooks. It registers the game's classes, starts on the splash scene, asks before the
// program quits and opens the pages of the game's web service.

#include "engine/app/Application.h"

#include <cstdint>

class CorPlayer;

class CorApp : public NX2::Application {
public:
    CorApp();
    ~CorApp() override;

    // ---- the engine's hooks
    NX2::utf8string getBuildType() override;
    void registerFactories() override;
    void registerEngineNatives() override;
    void startGame() override;
    // Hides the scenes and saves the player list before the engine tears its parts down; a second
    // run finds nothing left to do.
    void destroySubsystems() override;
    void createTaskManager(const NX2::LuaVar& entry) override;
    void createGameSettings(const NX2::LuaVar& entry) override;
    // Entries marked "onlyDev" belong to development builds.
    bool acceptsEntry(const NX2::LuaVar& entry) override;

    // ---- services of the game's scenes and dialogs
    // Null when no player is current (or there is no player list).
    static CorPlayer* getCurrentPlayer();
    // Opens the quit question on the current scene; a second request more than three seconds after
    // the question opened quits without asking again. Quits at once during the splash.
    void showQuitMessage();
    // Opens the page named by the script global urlKey with the service's query (action, id,
    // language, game, platform, device) in the browser.
    void openWebLink(const NX2::utf8string& urlKey, const NX2::utf8string& action, const NX2::utf8string& id);

    // Width of the primary screen in pixels; 0 when it cannot be told.
    int getPrimaryScreenWidth() const;

private:
    void tearDownGame();

    // When a second quit request quits without asking (monotonic milliseconds); 0 until the
    // question first opens.
    uint64_t m_quitDeadline = 0;
};
