/*
 * Runs one playable level inside a scene: on show it runs the player's level script, builds the
 * CorLevel from its "levelDesc" table and puts it and an overlay into the scene's components, and
 * on hide or destruction it takes them out again. Commands from the level and its dialogs lead to
 * the calendar, the menu, the choices or the next level. Three flags track pauses taken for the
 * quit question, the calendar question and the menu; each adds one pause to the level, and tick
 * gives it back through resumeOnce once the matching dialog is gone. nextLevel decides between the
 * following level, the finale credits, the level-done dialog and the calendar.
 */
#include "game/shell/SceneGame.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/SoundManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "game/dialogs/DialogCredits.h"
#include "game/dialogs/DialogLevelDone.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/level/Layer.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorPlayer.h"
#include "game/shell/CorApp.h"
#include "game/shell/MessageDialogs.h"
#include "game/shift/CorLevel.h"
#include "game/tasks/TaskSystem.h"

using namespace NX2;

namespace {

// Name under which the in-game menu is created and looked up; tick and onMessage open it only
// while none is open.
const char* const kMenuDialog = "ingame_menu";
// Once no dialog by this name remains, tick gives back the pause onQuitRequest took.
const char* const kQuitQuestion = "CTEXT_QUESTION_QUIT";
// The in-game menu asks the same question under the same name.
const char* const kCalendarQuestion = "TEXT_GOTO_CALENDAR";
// A tick stamp no modifier carries: the step at the show runs everything, also what was added in
// this frame.
constexpr uint32_t kShowStepStamp = 0xFFFFFFFDu;

// Without an application or player manager nothing is saved.
void savePlayers()
{
    Application* app = Application::getInstance();
    if (PlayerManager* players = app ? app->getPlayerManager() : nullptr)
        players->save();
}

// A level the scene gives back a pause to recomputes its closing time first.
void resumeOnce(CorLevel& level)
{
    level.calcLevelDuration();
    level.decPaused();
}

} // namespace

SceneGame::SceneGame()
{
    setLuaClass("SceneGame");
}

SceneGame::~SceneGame()
{
    // Takes the level out of the tree and out of being the current level before the scene goes.
    unloadLevel();
}

void SceneGame::registerClass(LuaState* state)
{
    registerLuaClass(state, "SceneGame", "CorScene", &CorScene::registerClass, nullptr);
}

// ---- commands ----------------------------------------------------------------------------------

void SceneGame::handleCommand(const utf8string& command, BaseObject* sender)
{
    // The base scene sees every command first.
    CorScene::handleCommand(command, sender);
    // The level that sends "nextLevel" from its own trigger is replaced while its code still runs.
    const SmartPtr<CorLevel> held = m_level;
    if (command == "calendar") {
        if (held)
            askReturnToCalendar(*held);
        else
            returnToCalendar();
    } else if (command == "menu") {
        // Only the flag is set; tick opens the menu while no menu dialog is open.
        m_menuRequested = true;
    } else if (command == "choice_continue") {
        // Without a level these two commands are ignored.
        if (held)
            confirmChoices();
    } else if (command == "shop_continue") {
        if (held)
            held->preChoices();
    } else if (command == "nextLevel") {
        nextLevel();
    } else if (command == "finalAnimEnd") {
        // Leaves for the calendar without adding a pause to the level.
        switchTo("defaultTransition", "calendar");
    }
}

// The same name serves as the new scene's kind and its name; the manager makes the switch later
// from the pending scene. If the scene cannot be made, the transition is set but nothing is
// pending.
void SceneGame::switchTo(const char* transition, const char* sceneName)
{
    SceneManager* manager = getSceneManager();
    if (!manager)
        return;
    manager->setTransition(transition);
    if (const SmartPtr<Scene> next = manager->createSceneByName(sceneName, sceneName))
        manager->setPendingScene(next);
    else
        log(utf8string("Game scene: the scene \"") + sceneName + "\" cannot be made\n");
}

void SceneGame::returnToCalendar()
{
    // The scene is left: this pause is never given back.
    if (m_level)
        m_level->incPaused();
    switchTo("defaultTransition", "calendar");
}

void SceneGame::askReturnToCalendar(CorLevel& level)
{
    // One click must not throw the day away: the level waits while the player answers.
    const SmartPtr<DialogYesNo> question = DialogYesNo::showYesNo(kCalendarQuestion, utf8string(), this);
    // Without a question the scene leaves at once, as if the answer were yes.
    if (!question) {
        log("Game scene: no question to ask before leaving the day; back to the calendar at once\n");
        returnToCalendar();
        return;
    }
    // The flag keeps repeated "calendar" commands to one pause; tick gives it back once the
    // question is closed, whatever the answer.
    if (!m_pausedForCalendar) {
        m_pausedForCalendar = true;
        level.incPaused();
    }
    // The question may outlive the scene in a script's hands; the scene is not kept for it.
    const WeakRef<GameNode> held = getWeakRef();
    // The answer yes leaves for the calendar; if the scene is gone by then, nothing happens.
    question->getYesCallback() = std::function<void()>([held]() {
        if (auto* scene = dynamic_cast<SceneGame*>(held.lock().get()))
            scene->returnToCalendar();
    });
    openDialog(SmartPtr<Dialog>(question.get()));
}

void SceneGame::restartCurrentShift()
{
    // Without a current player nothing restarts.
    const CorPlayer* player = CorApp::getCurrentPlayer();
    if (!player)
        return;
    restartGame(player->getEpisode(), player->getCurrentShift());
}

void SceneGame::restartGame(int episode, int shift)
{
    // The level is paused, the player is put at level 1 of the shift and saved, dialogs go, and
    // both scene and level are suspended so nothing runs until the fresh "game" scene replaces
    // this one.
    if (m_level)
        m_level->incPaused();
    if (CorPlayer* player = CorApp::getCurrentPlayer()) {
        player->setCurrentLevel(episode, shift, 1);
        savePlayers();
    }
    removeAllDialogs();
    setSuspended(true);
    if (m_level)
        m_level->setSuspended(true);
    switchTo("ingameTransition", "game");
}

// ---- showing and leaving -----------------------------------------------------------------------

void SceneGame::cancelAnimations()
{
    // Every top-level modifier and all it contains are marked cancelled.
    if (const std::shared_ptr<ModifierRoot>& root = getModifierRoot()) {
        for (const std::shared_ptr<Modifier>& modifier : root->getChildren()) {
            modifier->setCancelled(true);
            modifier->cancelDescendants();
        }
    }
}

void SceneGame::onShow()
{
    // Leftover animations are cancelled before the base shows the scene; "scene" is set as a Lua
    // global before loadLevel runs the level script.
    cancelAnimations();
    CorScene::onShow();
    if (Application* app = Application::getInstance(); app && app->getLuaState())
        app->getLuaGlobal("scene") = getLuaTable();
    // Clearing the last result keeps nextLevel of the new level from reading the previous one.
    if (CorPlayer* player = CorApp::getCurrentPlayer())
        player->clearEndLevelInfo();
    loadLevel();
    if (const SmartPtr<CorLevel> level = m_level) {
        // A zero-length tick sets the level up before the first real frame.
        level->tick(0);
        level->updateMusic();
    }
    if (const std::shared_ptr<ModifierRoot> root = getModifierRoot()) {
        root->tick(0);
        root->tickChildren(0, kShowStepStamp);
    }
}

void SceneGame::onLeave()
{
    CorScene::onLeave();
    // Cancelled after the base has left, so nothing the scene started keeps running.
    cancelAnimations();
}

void SceneGame::onHide()
{
    if (const SmartPtr<CorLevel> level = m_level) {
        // The session values first: the record takes them only while it is open.
        level->writeSessionAnalytics("quit");
        level->writeLevelAnalytics("quit");
    }
    // The level goes before the base scene hides.
    unloadLevel();
    CorScene::onHide();
}

bool SceneGame::onQuitRequest()
{
    // The flag keeps repeated requests to one pause; the base decides what the request does.
    if (!m_pausedForQuit && m_level) {
        m_pausedForQuit = true;
        m_level->incPaused();
    }
    return CorScene::onQuitRequest();
}

// ---- the level ---------------------------------------------------------------------------------

utf8string SceneGame::getLevelScriptPath() const
{
    const CorPlayer* player = CorApp::getCurrentPlayer();
    // Without a player the path is empty.
    return player ? player->getLevelScriptPath() : utf8string();
}

void SceneGame::unloadLevel()
{
    // The local reference keeps the level alive through destroy and setObsolete; it is destroyed
    // only when it is the current level.
    if (m_level) {
        SmartPtr<Level> level = m_level;
        if (Level::getLevelPtr() == level.get())
            Level::destroy(level);
        level->setObsolete(true);
        m_level.reset();
    }
    if (m_overlay) {
        m_overlay->setObsolete(true);
        m_overlay.reset();
    }
    // Dialogs go along with the level they belonged to.
    removeAllDialogs();
}

void SceneGame::loadLevel()
{
    // Any previous level is removed first, so each call replaces the level.
    unloadLevel();
    Application* app = Application::getInstance();
    LuaState* lua = app ? app->getLuaState() : nullptr;
    if (!lua || !app->getObjectFactory())
        return;
    app->addListener(this);
    const utf8string path = getLevelScriptPath();
    Level::loadDescriptions(path);
    // The script must leave its description in the global "levelDesc".
    const LuaVar description = lua->getGlobals()["levelDesc"].toLuaVar();
    if (!description.isTable()) {
        log("Game scene: " + path + " leaves no table in \"levelDesc\"; no level\n");
        return;
    }
    // Whatever the factory builds must be a CorLevel, or the scene has no level.
    const SmartPtr<GameNode> made = app->getObjectFactory()->create(description);
    m_level = SmartPtr<CorLevel>::dynamicCast(made);
    if (!m_level) {
        log("Game scene: \"levelDesc\" of " + path + " makes no restaurant level\n");
        // A level of another kind made itself current: it must not stay so.
        SmartPtr<Level> stray = SmartPtr<Level>::dynamicCast(made);
        if (stray && Level::getLevelPtr() == stray.get())
            Level::destroy(stray);
        return;
    }
    m_overlay = SmartPtr<Sprite>(new Sprite());
    GameNode* components = getComponents();
    GameTree::addChildFirst(components, m_overlay.get());
    // Level and overlay go in at the front of the components, the level after the overlay.
    GameTree::addChildFirst(components, m_level.get());
    m_level->setObsolete(false);
}

// ---- the end of a level ------------------------------------------------------------------------

void SceneGame::nextLevel()
{
    // Without a level there is nothing to end.
    if (!m_level)
        return;
    // Loading the next level replaces this one while the trigger that ended it still runs.
    const SmartPtr<CorLevel> level = m_level;
    CorPlayer* player = CorApp::getCurrentPlayer();
    const std::shared_ptr<EndLevelInfo> result = player ? player->getEndLevelInfo() : nullptr;
    // Only a gameplay level with a result that is not won counts as lost; without a result nothing
    // is lost.
    const bool lost = level->isGamePlayLevel && result && !result->won;
    if (!lost && player) {
        const int episode = player->getEpisode();
        const int shift = player->getCurrentShift();
        const bool further = player->hasLevel(episode, shift, player->getLevel());
        // Example: episode 5 or 6, its last shift, no level after the current one and no finale
        // running yet gives the credits instead of the level-done dialog; episode 4 in the same
        // place falls through.
        if (!finaleRunning && (episode == 5 || episode == 6) && shift == Player::SHIFTS && !further) {
            showFinaleCredits();
            savePlayers();
            return;
        }
        // A further level in the shift is loaded straight away, with no dialog between.
        if (further) {
            if (TaskSystem* tasks = level->getTaskSystem())
                tasks->notifyAnimationsFinished();
            player->incLevel();
            loadLevel();
            savePlayers();
            return;
        }
    }
    // The shift ends here, or the level was lost: the result is shown, or without one the scene
    // returns to the calendar.
    if (level->playEndLevelSound)
        silenceMusic();
    if (result)
        showLevelDone();
    else
        returnToCalendar();
    // A lost level keeps the player's level number.
    if (!lost && player)
        player->incLevel();
    savePlayers();
}

void SceneGame::showFinaleCredits()
{
    // The credits open on the manager's current scene; a dialog that is not a credits roll is
    // still opened, only logged.
    SceneManager* manager = getSceneManager();
    const SmartPtr<Scene> current = manager ? manager->getCurrentScene() : SmartPtr<Scene>();
    const SmartPtr<Dialog> credits = current ? current->createDialog("credits") : SmartPtr<Dialog>();
    if (!credits) {
        log("Game scene: no \"credits\" dialog to end the story with\n");
        return;
    }
    if (auto* finale = dynamic_cast<DialogCredits*>(credits.get()))
        finale->makeFinaleCreditsDialog();
    else
        log("Game scene: the dialog \"credits\" is no credits roll; it cannot end the story\n");
    Application* app = Application::getInstance();
    if (ResourceManager* resources = app ? app->getResourceManager() : nullptr)
        if (const std::shared_ptr<Image> background = resources->getImage("background:selection_scene"))
            credits->setImage(background);
    current->openDialog(credits);
}

void SceneGame::silenceMusic()
{
    Application* app = Application::getInstance();
    SoundManager* sound = app ? app->getSoundManager() : nullptr;
    if (!sound)
        return;
    // Both streams drop to silence at once before the timed volume change.
    sound->setStreamVolume(sound->getMusic().get(), 0.0f);
    sound->setStreamVolume(sound->getIncoming().get(), 0.0f);
    sound->setStreamVolumeTimed(0.0f, 100);
}

void SceneGame::showLevelDone()
{
    // The result goes to the dialog only when it is a DialogLevelDone; another dialog under that
    // name opens without it.
    SceneManager* manager = getSceneManager();
    const SmartPtr<Scene> current = manager ? manager->getCurrentScene() : SmartPtr<Scene>();
    if (const SmartPtr<Dialog> done = current ? current->createDialog("levelDone") : SmartPtr<Dialog>()) {
        if (auto* screen = dynamic_cast<DialogLevelDone*>(done.get())) {
            const CorPlayer* player = CorApp::getCurrentPlayer();
            screen->setEndLevelInfo(player ? player->getEndLevelInfo() : nullptr);
        }
        current->openDialog(done);
    } else
        log("Game scene: no \"levelDone\" dialog to show the result in\n");
    if (const SmartPtr<CorLevel> level = m_level) {
        // Input is reset only when the level's own input was on; the children's input is switched
        // off always.
        if (level->isSelfInputActive()) {
            level->setSelfInputActive(false);
            level->resetInputState();
        }
        level->setChildrenInputActive(false);
        level->startStory(true, true);
    }
}

// ---- per frame ---------------------------------------------------------------------------------

void SceneGame::tick(int ms)
{
    CorScene::tick(ms);
    const SmartPtr<CorLevel> level = m_level;
    if (!level)
        return;
    // Each pause flag is given back once its dialog is gone, with the closing time recomputed.
    if (m_pausedForQuit && !findDialog(kQuitQuestion)) {
        m_pausedForQuit = false;
        resumeOnce(*level);
    }
    if (m_pausedForCalendar && !findDialog(kCalendarQuestion)) {
        m_pausedForCalendar = false;
        resumeOnce(*level);
    }
    if (!findDialog(kMenuDialog)) {
        Application* app = Application::getInstance();
        const GameWindow* window = app ? app->getGameWindow() : nullptr;
        // The window's state is read only while no menu is open.
        m_windowInactive = window && !window->isActive();
        // The menu's pause is given back only when the menu is closed and the window is active
        // again.
        if (!m_windowInactive && m_pausedForMenu) {
            m_pausedForMenu = false;
            resumeOnce(*level);
        }
        // A requested menu, or an inactive window while the level plays, opens the menu.
        if (m_menuRequested || (m_windowInactive && level->isPlaying()))
            openMenu(*level);
    }
    // Music follows the level every frame, dialogs or not.
    level->updateMusic();
}

void SceneGame::openMenu(CorLevel& level)
{
    // However often the menu opens, it holds one pause.
    if (!m_pausedForMenu) {
        m_pausedForMenu = true;
        level.incPaused();
    }
    // Every old menu goes first, so at most one is open.
    while (const SmartPtr<Dialog> old = findDialog(kMenuDialog))
        removeDialog(old.get());
    if (const SmartPtr<Dialog> menu = createDialog(kMenuDialog))
        openDialog(menu);
    // Both reasons for opening are used up.
    m_menuRequested = false;
    m_windowInactive = false;
}

void SceneGame::onMessage(const Message& message)
{
    CorScene::onMessage(message);
    // Only activation messages matter here.
    if (message.id != MSG_ACTIVATED)
        return;
    // A full-screen window is minimised as it loses the focus, and no frame runs until it is back,
    // active again: waiting for a frame to see the inactive window would never open the menu.
    const auto active = message.getBoolData();
    const SmartPtr<CorLevel> level = m_level;
    // Opens only on deactivation with data, while the level plays and no menu is open.
    if (active && !active->value && level && level->isPlaying() && !findDialog(kMenuDialog))
        openMenu(*level);
}

// ---- the choices -------------------------------------------------------------------------------

void SceneGame::confirmChoices()
{
    NXVector<SpriteExt*> open;
    // Marked sprites on the game layer are choices still open.
    Level::collectMarkedSprites(m_level->getGameLayer(), open);
    MessageDialogRequest request;
    request.scene = this;
    request.description = "yes_no";
    // Open choices give a message only; the question is never asked.
    if (!open.empty()) {
        request.name = request.textKey = "TEXT_NOT_DONE_CHOICE";
        request.headerKey = "TEXT_NOT_DONE_CHOICE_HEADER";
        request.message = true;
        if (const SmartPtr<Dialog> message = makeMessageDialog(request))
            openDialog(message);
        return;
    }
    request.name = request.textKey = "TEXT_MAKE_CHOICE";
    request.headerKey = "TEXT_MAKE_CHOICE_HEADER";
    const SmartPtr<Dialog> question = makeMessageDialog(request);
    if (!question)
        return;
    bindAnswer(*question, "BUTTON_YES", &SceneGame::onChoicesConfirmed);
    bindAnswer(*question, "BUTTON_NO", &SceneGame::onChoicesDeclined);
    openDialog(question);
}

// The button's callback is replaced by a Lua function calling answer on this scene; a missing
// button or Lua state binds nothing.
void SceneGame::bindAnswer(Dialog& question, const char* buttonName, void (SceneGame::*answer)(Dialog*))
{
    Button* button = question.findChild<Button>(buttonName);
    LuaState* lua = getLuaTable().getState();
    if (!button || !lua)
        return;
    // The question's buttons may outlive the scene in a script's hands.
    const WeakRef<GameNode> self = getWeakRef();
    const WeakRef<GameNode> asked = question.getWeakRef();
    // If the scene is gone nothing runs; if the dialog is gone the answer gets null, which both
    // answers accept.
    button->getCallback() = makeLuaFunction(lua, [self, asked, answer]() {
        const SmartPtr<GameNode> alive = self.lock();
        const SmartPtr<GameNode> dialog = asked.lock();
        if (auto* scene = dynamic_cast<SceneGame*>(alive.get()))
            (scene->*answer)(dynamic_cast<Dialog*>(dialog.get()));
    });
}

void SceneGame::onChoicesConfirmed(Dialog* question)
{
    SceneManager* manager = getSceneManager();
    const SmartPtr<Scene> current = manager ? manager->getCurrentScene() : SmartPtr<Scene>();
    // Dialog, continue button and cover are handled only when a "choices" dialog is open.
    if (const SmartPtr<Dialog> choices = current ? current->findDialog("choices") : SmartPtr<Dialog>()) {
        current->removeDialog(choices.get());
        GameNode* bar = m_level ? m_level->getChoiceBar() : nullptr;
        if (Button* proceed = bar ? bar->findChild<Button>("choice_continue") : nullptr)
            proceed->setEnabled(true);
        if (m_level && m_level->choicesCover) {
            m_level->choicesCover->setObsolete(true);
            m_level->choicesCover.reset();
        }
    }
    // Commit, save and level setup run whether or not the choices dialog was found.
    if (CorPlayer* player = CorApp::getCurrentPlayer())
        player->commitUpgradeChoices();
    savePlayers();
    if (const SmartPtr<CorLevel> level = m_level)
        level->initializeLevel();
    if (question)
        question->close();
}

void SceneGame::onChoicesDeclined(Dialog* question)
{
    // Declining only closes the question; the choices stay open.
    if (question)
        question->close();
}
