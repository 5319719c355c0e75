#pragma once
// Switches scenes (through transitions) in its frame step.

#include "engine/app/MessageSender.h"
#include "engine/app/Task.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/Scene.h"

#include <utility>
#include <vector>

namespace NX2 {

class AnimTree;
class DataManager;
class GameTree;
class LuaState;
class ObjectFactory;

class SceneManager : public iTask, public iMessageListener {
public:
    SceneManager(GameTree* gameTree = nullptr, AnimTree* animTree = nullptr, LuaState* state = nullptr,
                 DataManager* dataManager = nullptr, ObjectFactory* objectFactory = nullptr);

    void onMessage(const Message& /*message*/) override {}

    const SmartPtr<Scene>& getCurrentScene() const { return m_currentScene; }
    // "Scene Manager": under the animation tree, holding the scenes' roots.
    const std::shared_ptr<ModifierRoot>& getModifierRoot() const { return m_modifierRoot; }
    const SmartPtr<Scene>& getPendingScene() const { return m_pendingScene; }
    // The scene switched to at the next update.
    void setPendingScene(const SmartPtr<Scene>& scene) { m_pendingScene = scene; }

    // Null when the manager holds no scene of that name.
    SmartPtr<Scene> findScene(const utf8string& name) const;
    // A scene made through the object factory by class name, kept under the scene name (the class
    // name when that is empty); null when the class makes no scene.
    SmartPtr<Scene> createSceneByName(const utf8string& className, const utf8string& sceneName);

protected:
    GameTree* m_gameTree;
    AnimTree* m_animTree;
    LuaState* m_state;
    DataManager* m_dataManager;
    ObjectFactory* m_objectFactory;
    std::shared_ptr<ModifierRoot> m_modifierRoot;
    std::vector<std::pair<utf8string, SmartPtr<Scene>>> m_scenes;
    SmartPtr<Scene> m_currentScene;
    SmartPtr<Scene> m_pendingScene;
};

} // namespace NX2
