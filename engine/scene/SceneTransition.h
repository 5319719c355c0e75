#pragma once
// The scene the scene manager makes current between the scene being left and the scene being
// entered; it hands the entered one back to the manager when its work is done.

#include "engine/scene/Scene.h"

namespace NX2 {

class SceneTransition : public Scene {
public:
    explicit SceneTransition(SceneManager* sceneManager);

    static void registerClass(LuaState* state);

    // Reads the scene's keys, then the booleans "wait" and "unload".
    void setup(const LuaVar& description) override;
    // The scene being left stops taking input the moment the transition shows.
    void onShow() override;

    // Both are held weakly: the manager's list keeps the scenes.
    virtual void setScenes(const SmartPtr<Scene>& from, const SmartPtr<Scene>& to);
    // Names the scene being entered as the manager's pending scene (none when it is gone).
    virtual void finish();

    // The scene the transition leads to; null when there is none or it is gone.
    SmartPtr<Scene> getTargetScene() const { return m_targetScene.lock(); }
    SmartPtr<Scene> getSourceScene() const { return m_sourceScene.lock(); }
    bool isWaiting() const { return m_wait; }
    bool isUnloading() const { return m_unload; }

protected:
    WeakRef<Scene> m_sourceScene;
    WeakRef<Scene> m_targetScene;
    bool m_wait = true;
    bool m_unload = true;
};

} // namespace NX2
