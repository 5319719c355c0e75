/*
 * The base scene transition. It names itself and its modifier root "TransitionScene", reads "wait"
 * and "unload" after the scene keys, and keeps the scene being left and the scene being entered as
 * weak references. finish passes the entered scene to the manager as the pending scene. Subclasses
 * decide when finish runs; the fade-to-black transition calls it at the end of its last fade.
 */
#include "engine/scene/SceneTransition.h"

#include "engine/app/Log.h"
#include "engine/scene/SceneManager.h"

namespace NX2 {

// ---- the transition ----------------------------------------------------------------------------

SceneTransition::SceneTransition(SceneManager* sceneManager) : Scene(sceneManager)
{
    setLuaClass("SceneTransition");
    setName("TransitionScene");
    // A scene can be without a modifier root, and then only the scene is renamed.
    if (getModifierRoot())
        getModifierRoot()->setName("TransitionScene");
}

void SceneTransition::registerClass(LuaState* state)
{
    registerLuaClass(state, "SceneTransition", "Scene", &Scene::registerClass, nullptr);
}

void SceneTransition::setup(const LuaVar& description)
{
    Scene::setup(description);
    description.readBool("wait", m_wait);
    description.readBool("unload", m_unload);
}

void SceneTransition::onShow()
{
    // If the left scene is already gone, showing the transition changes nothing.
    if (const SmartPtr<Scene> from = m_sourceScene.lock())
        from->setSelfInputActive(false);
}

void SceneTransition::setScenes(const SmartPtr<Scene>& from, const SmartPtr<Scene>& to)
{
    m_sourceScene = WeakRef<Scene>(from.get());
    m_targetScene = WeakRef<Scene>(to.get());
}

void SceneTransition::finish()
{
    // A transition with no manager has nowhere to send the scene, so it does nothing.
    SceneManager* manager = getSceneManager();
    if (!manager)
        return;
    const SmartPtr<Scene> to = m_targetScene.lock();
    // Without a scene to enter the transition stays current until another request ends it.
    if (!to)
        log("SceneTransition: the scene to enter is gone; the transition stays until the next change\n");
    // A null target clears any pending request, so the transition stays current.
    manager->setPendingScene(to);
}

} // namespace NX2
