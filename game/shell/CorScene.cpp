/*
 * Gives the game's scenes their shared behaviour: each is built on the application's scene manager
 * at the design size, and its show, leave and hide tie it to the application's listeners, the
 * cheat manager, sound and resources. A show unloads the loaded sound resources and joins the
 * listeners. A leave stops the loop, drops the cheats and leaves the listeners. A hide removes the
 * scene from the manager and runs a script garbage collection. Quit requests go to
 * CorApp::showQuitMessage, scripts reach createMessageDialog, and subclasses queue the next scene
 * through goToNewScene.
 */
#include "game/shell/CorScene.h"

#include "engine/app/Application.h"
#include "engine/app/CheatManager.h"
#include "engine/media/ResourceSound.h"
#include "engine/media/SoundManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/Button.h"
#include "game/shell/CorApp.h"
#include "game/shell/MessageDialogs.h"

using namespace NX2;

namespace {

// Null when no application exists; the constructor hands this to Scene either way.
SceneManager* applicationSceneManager()
{
    Application* app = Application::getInstance();
    return app ? app->getSceneManager() : nullptr;
}

// A text field of the table by name, else by position, counted only when it holds a string.
utf8string textField(const LuaVar& table, const char* key, int position, const char* fallback)
{
    utf8string text;
    // The name is tried before the position, so {message="A"} and {"A"} both give "A"; when
    // neither holds a string the fallback is returned, e.g. "yes_no" for a missing setup.
    if (table.readString(key, text) || table.tryGetStringAt(position, text))
        return text;
    return utf8string(fallback);
}

// A click handler of the table by name, else by position, counted only when callable.
LuaVar handlerField(const LuaVar& table, const char* key, int position)
{
    // The key is passed through as the caller gives it, e.g. "yes|ok" from createMessageDialog.
    const LuaVar named = table.getFirstOf(key);
    if (named.isCallable())
        return named;
    const LuaVar positional = table.at(position);
    // An empty LuaVar when neither is callable, which bindClick then ignores.
    return positional.isCallable() ? positional : LuaVar();
}

void bindClick(Dialog& dialog, const char* buttonName, const LuaVar& handler)
{
    // Without a handler the button keeps whatever callback the dialog gave it.
    if (!handler.isCallable())
        return;
    // A dialog lacking the named button is left as made; otherwise the handler replaces the
    // button's callback.
    if (Button* button = dialog.findChild<Button>(buttonName))
        button->getCallback() = handler;
}

} // namespace

CorScene::CorScene() : Scene(applicationSceneManager())
{
    setLuaClass("CorScene");
    setSize(DESIGN_WIDTH, DESIGN_HEIGHT);
}

// Cheats are removed here as well as in onLeave and onHide, so a scene destroyed without either
// still leaves the cheat manager.
CorScene::~CorScene()
{
    // The listener part leaves the application's listeners by itself.
    if (Application* app = Application::getInstance())
        if (CheatManager* cheats = app->getCheatManager())
            cheats->removeCheats(this);
}

void CorScene::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorScene", "Scene", &Scene::registerClass, &CorScene::exportToLua);
}

void CorScene::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.method("createMessageDialog", &CorScene::createMessageDialog);
}

void CorScene::onShow()
{
    Scene::onShow();
    Application* app = Application::getInstance();
    if (!app)
        return;
    // Each scene loads the effects it plays; a sound still playing keeps its samples to its end.
    if (ResourceManager* resources = app->getResourceManager())
        resources->unloadLoaded(
            [](const ResourceObject& resource) { return dynamic_cast<const ResourceSound*>(&resource) != nullptr; });
    // Paired with removeListener in onLeave.
    app->addListener(this);
}

void CorScene::onLeave()
{
    // The base leave runs first, then the loop stops, the cheats go and the listener registration
    // made in onShow is undone.
    Scene::onLeave();
    Application* app = Application::getInstance();
    if (!app)
        return;
    if (SoundManager* sound = app->getSoundManager())
        sound->stopLoop(utf8string());
    if (CheatManager* cheats = app->getCheatManager())
        cheats->removeCheats(this);
    app->removeListener(this);
}

void CorScene::onHide()
{
    Scene::onHide();
    Application* app = Application::getInstance();
    if (CheatManager* cheats = app ? app->getCheatManager() : nullptr)
        cheats->removeCheats(this);
    // One visit only: the next visit to this scene's name makes a new scene.
    setObsolete(true);
    if (SceneManager* manager = getSceneManager()) {
        // The garbage collection runs only when the scene had a manager to leave.
        manager->removeScene(this);
        if (LuaState* lua = app ? app->getLuaState() : nullptr)
            lua->collectGarbage();
    }
}

bool CorScene::onQuitRequest()
{
    // Null when the application is not a CorApp; false then reports the request as not handled
    // here.
    auto* app = dynamic_cast<CorApp*>(Application::getInstance());
    if (!app)
        return false;
    app->showQuitMessage();
    return true;
}

void CorScene::playMenuMusic(int32_t delayMs)
{
    Application* app = Application::getInstance();
    SoundManager* sound = app ? app->getSoundManager() : nullptr;
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (sound && resources)
        sound->playMusic(1000, 700, resources->getStream("MUSIC_menu:music"), delayMs, 1.0f);
}

LuaVar CorScene::createMessageDialog(const LuaVar& t)
{
    MessageDialogRequest request;
    // The message text is both the node name and the text key, so the dialog can be found on the
    // scene by its text key.
    request.name = textField(t, "message", 1, "");
    request.textKey = request.name;
    request.headerKey = textField(t, "header", 2, "");
    request.description = textField(t, "setup", 3, "yes_no");
    request.scene = this;
    request.message = true;
    // makeMessageDialog fills an empty header with the text key plus "_HEADER" and gives null
    // without a scene or when its maker makes nothing.
    const SmartPtr<Dialog> dialog = makeMessageDialog(request);
    if (!dialog)
        return LuaVar();
    // BUTTON_YES takes the handler named yes or ok, else position 4; BUTTON_NO takes "no", else
    // position 5.
    bindClick(*dialog, "BUTTON_YES", handlerField(t, "yes|ok", 4));
    bindClick(*dialog, "BUTTON_NO", handlerField(t, "no", 5));
    return dialog->getLuaTable();
}

bool CorScene::goToNewScene(const char* sceneName, const char* transition)
{
    SceneManager* manager = getSceneManager();
    if (!manager)
        return false;
    if (transition)
        manager->setTransition(transition);
    // The transition is installed before the scene is made, so it stays set even when false is
    // returned.
    const SmartPtr<Scene> next = manager->createSceneByName(sceneName, sceneName);
    if (!next)
        return false;
    // The manager switches to the pending scene itself; the current scene keeps running until
    // then.
    manager->setPendingScene(next);
    return true;
}
