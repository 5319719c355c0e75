/*
 * Gives every game dialog one show and hide cycle. onShow forwards to onShown, which plays the
 * show sound and darkens the background. Subclasses then call fadeIn, which turns input off and
 * runs an alpha step whose end, onShowFinished, turns input on again. close and dismiss both go
 * through fadeOut, which chains the alpha to 0, the removal from the scene and the hide sound. The
 * running fade group is kept in m_showHideAnimation so the destructor can cancel it. Static
 * helpers reach the application of the moment for sounds, images, dialogs and scene changes, and
 * bindHandler wires named buttons to member handlers through a weak reference.
 */
#include "game/dialogs/CorDialog.h"

#include "engine/app/Application.h"
#include "engine/app/CheatManager.h"
#include "engine/app/Log.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"

#include <cmath>
#include <limits>

using namespace NX2;

namespace {

SceneManager* applicationSceneManager()
{
    Application* app = Application::getInstance();
    return app ? app->getSceneManager() : nullptr;
}

const CurvePair LINEAR = makeCurvePair(0);

} // namespace

// The base is built with the scene manager of the moment, or with null when there is no
// application.
CorDialog::CorDialog() : Dialog(applicationSceneManager())
{
    setLuaClass("CorDialog");
    setSize(2048.0f, 1536.0f);
}

CorDialog::~CorDialog()
{
    // The pending fade is cancelled first because its later steps call members of this dialog.
    if (m_showHideAnimation)
        m_showHideAnimation->setCancelled(true);
    Application* app = Application::getInstance();
    // Cheats registered under this dialog are removed along with it.
    if (CheatManager* cheats = app ? app->getCheatManager() : nullptr)
        cheats->removeCheats(this);
    m_showHideAnimation.reset();
}

void CorDialog::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorDialog", "Dialog", &Dialog::registerClass, &CorDialog::exportToLua);
}

void CorDialog::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("doDarkenBackground", &CorDialog::getDoDarkenBackground);
    binder.propertySetter("doDarkenBackground", &CorDialog::setDoDarkenBackground);
    binder.propertyGetter("playShowHideSound", &CorDialog::getPlayShowHideSound);
    binder.propertySetter("playShowHideSound", &CorDialog::setPlayShowHideSound);
}

// ---- description -------------------------------------------------------------------------------

void CorDialog::setup(const LuaVar& description)
{
    Dialog::setup(description);
    if (!luaTable.isTable() || !description.isTable())
        return;
    const LuaVar onClose = description.getFirstOf("onClose");
    if (onClose.isString()) {
        // The source string is kept under "__onCloseString" next to the handler it produced.
        luaTable["__onCloseString"] = onClose;
        luaTable["onClose"] = luaTable.runWithSelf(onClose.toString());
    } else if (onClose.isCallable()) {
        luaTable["onClose"] = onClose;
    }
}

LuaTableRef CorDialog::getCallback()
{
    // The reference names the "onClose" field of the dialog's own table, so it reads whatever
    // handler setup stored there.
    return LuaTableRef(luaTable, LuaVar(luaTable.getState(), "onClose"));
}

// ---- showing -----------------------------------------------------------------------------------

int CorDialog::fadeTime()
{
    Application* app = Application::getInstance();
    if (!app || !app->getLuaState())
        return 0;
    const LuaVar value = app->getLuaGlobal("dialogFadeTime").toLuaVar();
    if (!value.isNumber())
        return 0;
    // Fractions are dropped toward zero: 250.7 gives 250.
    const double ms = std::trunc(value.toNumber());
    // A fade longer than the clock can count is no fade anyone waits for.
    if (!(ms > 0.0))
        return 0;
    // Zero, negative and NaN values were already turned into 0 above, since the negated test is
    // also true for NaN. Very large values saturate at the int maximum instead of overflowing the
    // cast: 1e12 gives INT_MAX.
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

std::shared_ptr<Modifier> CorDialog::musicVolumeStep(float level, int32_t ms)
{
    return makeModifierFunction([level, ms]() {
        Application* app = Application::getInstance();
        if (SoundManager* sound = app ? app->getSoundManager() : nullptr)
            sound->setStreamVolumeTimed(level, ms);
    });
}

void CorDialog::playSound(const char* key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (const std::shared_ptr<Sound> sound = resources ? resources->getSound(key) : nullptr)
        sound->play(false, 1.0f, 0.0f, 1.0f);
}

std::shared_ptr<Image> CorDialog::imageOf(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage(key) : nullptr;
}

SmartPtr<Scene> CorDialog::currentScene()
{
    SceneManager* manager = applicationSceneManager();
    return manager ? manager->getCurrentScene() : SmartPtr<Scene>();
}

SmartPtr<Dialog> CorDialog::openNamed(Scene* scene, const utf8string& name)
{
    if (!scene)
        return SmartPtr<Dialog>();
    const SmartPtr<Dialog> dialog = scene->createDialog(name);
    if (!dialog) {
        log("No dialog \"" + name + "\" could be made to open\n");
        return dialog;
    }
    scene->openDialog(dialog);
    return dialog;
}

void CorDialog::startScene(const char* sceneName, const char* transition, const std::function<void()>& prepare)
{
    SceneManager* manager = applicationSceneManager();
    if (!manager)
        return;
    // The transition is installed first and prepare runs before the new scene is created.
    manager->setTransition(transition);
    if (prepare)
        prepare();
    const SmartPtr<Scene> next = manager->createSceneByName(sceneName, utf8string());
    if (!next)
        log(utf8string("No scene \"") + sceneName + "\" could be made to go to\n");
    manager->setPendingScene(next);
}

void CorDialog::onShown()
{
    if (m_playShowHideSound)
        playSound(SHOW_SOUND);
    if (m_doDarkenBackground)
        darkenBackground();
}

void CorDialog::darkenBackground()
{
    setCoverColor(Color(0.5f, 0.0f, 0.0f, 0.0f));
}

void CorDialog::switchInputOff()
{
    // The pressed state is reset only when self input was on, so a repeated call does not reset it
    // again.
    if (isSelfInputActive()) {
        setSelfInputActive(false);
        resetInputState();
    }
    setChildrenInputActive(false);
}

std::shared_ptr<Modifier> CorDialog::fadeIn()
{
    switchInputOff();
    setAlpha(0.0f);
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene("CorDialog.Show");
    // The group is stored before the empty check, so a failed group also clears any older
    // animation reference.
    m_showHideAnimation = group;
    if (!group) {
        // Nowhere to run the fade: the dialog shows at once.
        setAlpha(1.0f);
        onShowFinished();
        return nullptr;
    }
    const std::shared_ptr<Modifier> alpha = group->add(makeModifierAlpha(this, fadeTime(), LINEAR, 1.0f));
    // The member call hangs off the alpha step, so onShowFinished runs only after the fade ends.
    // The returned step lets a subclass chain more steps after it.
    return alpha->add(makeModifierMemberCall(this, &CorDialog::onShowFinished));
}

void CorDialog::onShowFinished()
{
    setSelfInputActive(true);
    setChildrenInputActive(true);
    // Clearing the animation leaves the destructor nothing to cancel once the fade is done.
    m_showHideAnimation.reset();
}

std::shared_ptr<Modifier> CorDialog::fadeOut(const std::shared_ptr<Modifier>& parent)
{
    switchInputOff();
    std::shared_ptr<Modifier> owner = parent;
    // Without a parent, a new unnamed group in the current scene hosts the fade.
    if (!owner)
        owner = AnimTree::addToCurrentScene(utf8string());
    if (!owner) {
        // Nowhere to run the fade: the dialog leaves at once.
        removeFromScene();
        return nullptr;
    }
    const std::shared_ptr<ModifierGroup> group = owner->addGroup("CorDialog.Hide");
    m_showHideAnimation = group;
    const std::shared_ptr<Modifier> alpha = group->add(makeModifierAlpha(this, fadeTime(), LINEAR, 0.0f));
    // The removal is chained after the alpha step and the hide sound after the removal, so the
    // sound starts once the dialog has left the scene.
    const std::shared_ptr<Modifier> removal = alpha->add(makeModifierMemberCall(this, &Dialog::removeFromScene));
    if (m_playShowHideSound)
        removal->add(makeModifierSound(HIDE_SOUND, 1.0f, 0.0f, 1.0f, 0));
    return removal;
}

void CorDialog::close()
{
    // A strong reference keeps the dialog alive across Dialog::close, which may run script code,
    // and across the start of fadeOut.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    Dialog::close();
    fadeOut(nullptr);
}

void CorDialog::dismiss()
{
    // Dialog::close is skipped, so the script's onClose never runs.
    fadeOut(nullptr);
}

// ---- input -------------------------------------------------------------------------------------

bool CorDialog::onMouseLeftDown(MouseMessageData* mouse)
{
    // Held so that the script hook cannot free the dialog before the engine's handling runs.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (luaTable.isTable()) {
        const LuaVar hook = luaTable["onMouseDown"].toLuaVar();
        if (hook.isCallable())
            hook(mouse->x, mouse->y);
    }
    return Dialog::onMouseLeftDown(mouse);
}

GameNode* CorDialog::bindHandler(const utf8string& name, std::function<void()> call)
{
    GameNode* node = findChild(name, true);
    if (!node)
        return nullptr;
    // The slot is the node's own callback reference; assigning to it below replaces that callback.
    LuaTableRef slot = node->getCallback();
    const LuaVar& table = node->getLuaTable();
    LuaState* lua = table.getState();
    // Without a table or a Lua state, the node is returned with its callback unchanged.
    if (!table.isTable() || !lua)
        return node;
    // A button may outlive its dialog in a script's hands.
    const WeakRef<GameNode> self = getWeakRef();
    // The wrapper takes no arguments and checks the weak reference first, so a press after the
    // dialog is gone does nothing.
    slot = makeLuaFunction(lua, [self, call]() {
        if (const SmartPtr<GameNode> alive = self.lock())
            call();
    });
    return node;
}
