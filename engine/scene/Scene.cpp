/*
 * Runs a scene through four states. show builds the scene on its first call (created to hidden)
 * and then shows it (hidden to shown); activate shows when needed, then makes the scene visible,
 * running and taking input (active); deactivate only takes input away (back to shown); hide first
 * deactivates, then makes the scene invisible, suspended and paused (hidden). Each of these holds
 * a strong reference from the scene's own weak reference, so script hooks that drop outside
 * references cannot destroy the scene mid-call. The scene's dialog list holds a reference to each
 * dialog it made or was given, and the script methods find a dialog by name or by object through
 * getDialog.
 */
#include "engine/scene/Scene.h"

#include "engine/app/Application.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ObjectFactory.h"

#include <algorithm>

namespace NX2 {

// ---- registration ------------------------------------------------------------------------------

void Scene::registerClass(LuaState* state)
{
    registerLuaClass(state, "Scene", "Dialog", &Dialog::registerClass, &Scene::exportToLua);
}

void Scene::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // A string is looked up by createDialog in the data manager; a table is built by the object
    // factory and kept only when it is a Dialog; any other value gives null.
    binder.method("createDialog", [](Scene* scene, const LuaVar& value) -> GameNode* {
        if (value.isString())
            return scene->createDialog(value.toString()).get();
        if (!value.isTable())
            return nullptr;
        Application* app = Application::getInstance();
        ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
        const SmartPtr<GameNode> node = factory ? factory->create(value) : SmartPtr<GameNode>();
        auto* dialog = dynamic_cast<Dialog*>(node.get());
        // A factory result that is not a Dialog is not listed, and node's reference to it is
        // released when the lambda returns.
        if (!dialog)
            return nullptr;
        // The list holds the dialog from now on; the factory's reference goes with node.
        scene->addDialog(SmartPtr<Dialog>(dialog));
        return dialog;
    });
    binder.method("openDialog", [](Scene* scene, const LuaVar& value) {
        // Names and dialog objects are both resolved by getDialog; an unknown value does nothing.
        if (SmartPtr<Dialog> dialog = scene->getDialog(value))
            scene->openDialog(dialog);
    });
    binder.method("closeDialog", [](Scene* scene, const LuaVar& value) {
        if (SmartPtr<Dialog> dialog = scene->getDialog(value))
            scene->closeDialog(dialog.get());
    });
    binder.method("removeDialog", [](Scene* scene, const LuaVar& value) {
        if (SmartPtr<Dialog> dialog = scene->getDialog(value))
            scene->removeDialog(dialog.get());
    });
}

// ---- construction ------------------------------------------------------------------------------

Scene::Scene(SceneManager* sceneManager) : Dialog(sceneManager), m_modifierRoot(makeModifierRoot(utf8string()))
{
    setLuaClass("Scene");
    // Nothing of the scene runs before it is activated.
    m_modifierRoot->setPaused(true);
    // Without a manager or a manager root, the scene's root stays unattached.
    if (sceneManager && sceneManager->getModifierRoot())
        sceneManager->getModifierRoot()->add(m_modifierRoot);
    // Not modal, with no input, suspended and invisible: the looks of SCENE_CREATED, which
    // activate turns around.
    m_modal = false;
    setAutoCenter(false);
    setSelfInputActive(false);
    m_childrenInputActive = false;
    setSuspended(true);
    setVisible(false);
}

Scene::~Scene()
{
    if (m_modifierRoot) {
        // The reset only drops this scene's share of the root; the cancel mark stays for whatever
        // else still holds it.
        m_modifierRoot->setCancelled(true);
        m_modifierRoot.reset();
    }
    // Releases the list's reference to each dialog.
    m_dialogs.clear();
}

void Scene::setup(const LuaVar& description)
{
    Dialog::setup(description);
    if (!luaTable.isTable())
        return;
    // Only callable values are copied onto the scene's table; a missing or non-callable hook
    // leaves that key as the dialog setup left it.
    for (const char* hook : {"onActivate", "onDeactivate"}) {
        const LuaVar value = description[hook].toLuaVar();
        if (value.isCallable())
            luaTable[hook] = value;
    }
}

// ---- states ------------------------------------------------------------------------------------

void Scene::switchInputOff()
{
    setSelfInputActive(false);
    m_childrenInputActive = false;
}

void Scene::show()
{
    // Scripts run below may drop the last outside reference.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (m_state == SCENE_CREATED) {
        // Components already under some parent are not moved; build runs just once, since the
        // state leaves SCENE_CREATED right after.
        if (getComponents() && !getComponents()->getParent())
            addChild(getComponents());
        build();
        m_state = SCENE_HIDDEN;
    }
    // A first show falls through here as well, so one call goes from created to hidden to shown;
    // input is switched off because a shown scene that is not active takes none.
    if (m_state == SCENE_HIDDEN) {
        switchInputOff();
        Dialog::show();
        m_state = SCENE_SHOWN;
    }
    // Applied on every call, including calls on an already shown or active scene.
    if (luaTable.isTable() && luaTable["scaleToFillScreen"].toLuaVar().isTrue())
        scaleToFillScreen();
}

void Scene::activate()
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    show();
    // An active scene stays SCENE_ACTIVE through show, so a second activate returns here without
    // running the hooks again.
    if (m_state != SCENE_SHOWN)
        return;
    setVisible(true);
    setSuspended(false);
    if (m_modifierRoot)
        m_modifierRoot->setPaused(false);
    setSelfInputActive(true);
    m_childrenInputActive = true;
    // During both hooks the state still reads SCENE_SHOWN; it becomes active only after onEnter.
    callHook("onActivate");
    onEnter();
    m_state = SCENE_ACTIVE;
}

void Scene::deactivate()
{
    // Only ACTIVE goes to SHOWN; any other state is left as it is.
    if (m_state != SCENE_ACTIVE)
        return;
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    switchInputOff();
    // The hooks run with input already off.
    callHook("onDeactivate");
    onLeave();
    m_state = SCENE_SHOWN;
}

void Scene::hide()
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    deactivate();
    // Created and hidden scenes stop here; an active one was brought down to shown by deactivate.
    if (m_state != SCENE_SHOWN)
        return;
    Application* app = Application::getInstance();
    if (Renderer* renderer = app ? app->getRenderer() : nullptr)
        renderer->evictManagedResources();
    setVisible(false);
    setSuspended(true);
    if (m_modifierRoot)
        m_modifierRoot->setPaused(true);
    switchInputOff();
    Dialog::hide();
    m_state = SCENE_HIDDEN;
}

// ---- dialogs -----------------------------------------------------------------------------------

SmartPtr<Dialog> Scene::createDialog(const utf8string& name)
{
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    SmartPtr<Dialog> dialog = data ? data->createDialog(name) : SmartPtr<Dialog>();
    // No application, data manager or description gives null, and nothing is listed.
    if (!dialog)
        return dialog;
    if (dialog->getName().empty())
        dialog->setName(name);
    addDialog(dialog);
    return dialog;
}

void Scene::addDialog(const SmartPtr<Dialog>& dialog)
{
    // No duplicate check: a dialog added twice is listed twice, and removeDialog takes out only
    // the first entry.
    m_dialogs.push_back(dialog);
}

SmartPtr<Dialog> Scene::findDialog(const utf8string& name) const
{
    for (const SmartPtr<Dialog>& dialog : m_dialogs)
        if (dialog && dialog->getName().str() == name.str())
            return dialog;
    return SmartPtr<Dialog>();
}

SmartPtr<Dialog> Scene::getDialog(const LuaVar& value) const
{
    if (value.isString())
        return findDialog(value.toString());
    // Any other value is resolved from its Lua link, and the dynamic_cast gives null for objects
    // that are not dialogs.
    return SmartPtr<Dialog>(dynamic_cast<Dialog*>(LuaObject::fromLink(value.getCppPointer())));
}

bool Scene::containsDialog(const Dialog* dialog) const
{
    return std::any_of(m_dialogs.begin(), m_dialogs.end(),
                       [dialog](const SmartPtr<Dialog>& entry) { return entry.get() == dialog; });
}

void Scene::openDialog(const SmartPtr<Dialog>& dialog)
{
    addChildRef(SmartPtr<GameNode>(dialog.get()));
    if (dialog)
        dialog->show();
}

void Scene::closeDialog(Dialog* dialog)
{
    if (dialog)
        dialog->close();
}

void Scene::removeDialog(Dialog* dialog)
{
    if (!dialog)
        return;
    // The list may hold the last reference; its hooks run first.
    const SmartPtr<Dialog> keep(dialog);
    // The dialog is hidden and marked obsolete before the list lets it go.
    dialog->hide();
    dialog->setObsolete(true);
    // Matched by identity; only the first entry for the dialog is erased.
    const auto entry = std::find_if(m_dialogs.begin(), m_dialogs.end(),
                                    [dialog](const SmartPtr<Dialog>& listed) { return listed.get() == dialog; });
    if (entry != m_dialogs.end())
        m_dialogs.erase(entry);
}

void Scene::removeDialogByName(const utf8string& name)
{
    if (const SmartPtr<Dialog> dialog = findDialog(name))
        removeDialog(dialog.get());
}

void Scene::removeAllDialogs()
{
    // Hooks may change the list: the walk runs over a copy.
    const std::vector<SmartPtr<Dialog>> dialogs = m_dialogs;
    for (const SmartPtr<Dialog>& dialog : dialogs) {
        if (!dialog)
            continue;
        dialog->hide();
        dialog->setObsolete(true);
    }
    // Entries that hooks added during the walk are cleared too, without being hidden.
    m_dialogs.clear();
}

} // namespace NX2
