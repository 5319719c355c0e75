#pragma once
// The scene shown while the scene manager passes from one scene to the next.

#include "engine/scene/Scene.h"

namespace NX2 {

class SceneTransition : public Scene {
public:
    explicit SceneTransition(SceneManager* sceneManager) : Scene(sceneManager) { setLuaClass("SceneTransition"); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "SceneTransition", "Scene", &Scene::registerClass, nullptr);
    }

    // The scene the transition leads to; null when there is none or it is gone.
    SmartPtr<Scene> getTargetScene() const { return m_targetScene.lock(); }

protected:
    WeakRef<Scene> m_targetScene;
};

} // namespace NX2
