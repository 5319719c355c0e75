#pragma once
// The scene the shift is played in ("game"): every show loads the level of the current player's
// position afresh. The level script defines "levelDesc", whose "class" names the level made from
// it; only the game's level class is kept. The level is drawn behind everything else the scene
// shows, with the level overlay (a plain sprite made with each level and dropped with it) right in
// front of it. The scene pauses the level while the in-game menu, the quit question or the
// calendar question is open, holding at most one pause for each, and decides what follows the end
// of a level. It never goes back to an existing scene: leaving builds a fresh "calendar", replaying
// a shift a fresh "game".

#include "engine/scene/RefCount.h"
#include "game/shell/CorScene.h"

namespace NX2 {
class Dialog;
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

    // "calendar", "menu", "choice_continue", "shop_continue", "nextLevel" and "finalAnimEnd"; the
    // level sends the last two about itself. "calendar" asks first while a level is loaded.
    void handleCommand(const NX2::utf8string& command, NX2::BaseObject* sender) override;
    // Gives back the pauses whose dialogs have gone and opens the in-game menu when asked for or
    // when the window went inactive during play; the music follows the level every frame.
    void tick(int ms) override;
    // The window's loss of the focus during play opens the in-game menu at once.
    void onMessage(const NX2::Message& message) override;
    void onShow() override;
    // The end of every hide: the level goes with the scene.
    void onHide() override;
    void onLeave() override;
    // The quit question, with the level paused once however often it is asked.
    bool onQuitRequest() override;
    // The level script to run: the current player's.
    virtual NX2::utf8string getLevelScriptPath() const;

    // Tears the held level down, then runs the level script and makes its level.
    void loadLevel();
    // The held level goes (torn down first while it is the current one), its overlay and every
    // dialog with it.
    void unloadLevel();

    // The current shift again from its first level, in a fresh game scene; the in-game menu's
    // retry question calls it.
    void restartCurrentShift();
    void restartGame(int episode, int shift);
    void returnToCalendar();
    // What follows the end of a level: the next level of the shift here, the finale credits, the
    // end-of-level dialog or the calendar.
    void nextLevel();
    // The end-of-level dialog over the level, whose input stops and whose story starts.
    void showLevelDone();
    // The answers of the question "choice_continue" asks; the question closes either way.
    void onChoicesConfirmed(NX2::Dialog* question);
    void onChoicesDeclined(NX2::Dialog* question);

    CorLevel* getLevel() const { return m_level.get(); }
    NX2::Sprite* getLevelOverlay() const { return m_overlay.get(); }
    bool isPausedForMenu() const { return m_pausedForMenu; }
    bool isPausedForQuit() const { return m_pausedForQuit; }
    bool isPausedForCalendar() const { return m_pausedForCalendar; }

    // The end scene of the game plays here; its end shows no credits.
    bool finaleRunning = false;

private:
    void showFinaleCredits();
    // The in-game menu's calendar question, with the level paused once until it is answered.
    void askReturnToCalendar(CorLevel& level);
    // Pauses the level once for the menu and opens a fresh in-game menu.
    void openMenu(CorLevel& level);
    // Both music streams at once, then a short fade to be sure.
    void silenceMusic();
    // With a choice still open only says so; with none asks before the choices are committed.
    void confirmChoices();
    void bindAnswer(NX2::Dialog& question, const char* buttonName, void (SceneGame::*answer)(NX2::Dialog*));
    // Through the named transition to a fresh scene of the name.
    void switchTo(const char* transition, const char* sceneName);
    // Cancels everything that runs under the scene's own modifier root.
    void cancelAnimations();

    NX2::SmartPtr<CorLevel> m_level;
    NX2::SmartPtr<NX2::Sprite> m_overlay;
    bool m_menuRequested = false;
    bool m_windowInactive = false;
    bool m_pausedForMenu = false;
    bool m_pausedForQuit = false;
    bool m_pausedForCalendar = false;
};
