#pragma once
// Owns the program's scenes and switches between them. A request only names the pending scene;
// the manager's frame step (the first frame task) performs the change once the current scene is
// active, through the installed transition when there is one. Scripts reach it through the
// globals scenesNode, scene and transition and the natives getScene, createScene, setTransition
// and gotoScene of nxf; it answers the window's close request through the current scene.

#include "engine/app/MessageSender.h"
#include "engine/app/Task.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/Scene.h"

#include <memory>
#include <vector>

namespace NX2 {

class AnimTree;
class DataManager;
class GameTree;
class LuaState;
class ObjectFactory;
class SceneTransition;

class SceneManager : public iTask, public iMessageListener {
public:
    SceneManager(GameTree* gameTree = nullptr, AnimTree* animTree = nullptr, LuaState* state = nullptr,
                 DataManager* dataManager = nullptr, ObjectFactory* objectFactory = nullptr);
    ~SceneManager() override;

    // The frame step: drops obsolete scenes, then performs a pending change.
    void update(int ms) override;
    // 0x402: a current scene that takes care of the close request cancels it.
    void onMessage(const Message& message) override;

    // The current scene; while a transition runs, the scene it leads to (null when that is gone).
    SmartPtr<Scene> getCurrentScene() const;
    // The current scene itself: the transition while one runs.
    const SmartPtr<Scene>& getCurrentSceneOrTransition() const { return m_currentScene; }
    const SmartPtr<Scene>& getPendingScene() const { return m_pendingScene; }
    const SmartPtr<Scene>& getPreviousScene() const { return m_previousScene; }
    // The transition the next change goes through; null when none is installed.
    const SmartPtr<SceneTransition>& getTransition() const { return m_transition; }
    const std::vector<SmartPtr<Scene>>& getScenes() const { return m_scenes; }
    GameNode* getScenesNode() const { return m_scenesNode.get(); }
    // "Scene Manager": under the animation tree, holding the scenes' roots.
    const std::shared_ptr<ModifierRoot>& getModifierRoot() const { return m_modifierRoot; }

    // The scene switched to at the next opportunity; null clears the request.
    void setPendingScene(const SmartPtr<Scene>& scene) { m_pendingScene = scene; }
    // Names the listed scene of that name as pending; an unknown name clears the request.
    void gotoScene(const utf8string& name);

    // The first listed scene of that name; null when none.
    SmartPtr<Scene> findScene(const utf8string& name) const;
    // The scene described by scenes[descriptionName], listed under sceneName (the description name
    // when that is empty); null when the entry makes no scene.
    SmartPtr<Scene> createSceneByName(const utf8string& descriptionName, const utf8string& sceneName);
    // A description name, or a description table made through the object factory.
    SmartPtr<Scene> createScene(const LuaVar& value);
    // Lists the scene under the name and hangs it and its modifier root under the manager's.
    SmartPtr<Scene> addScene(const utf8string& name, const SmartPtr<Scene>& scene);
    // Forgets the first list entry of the scene.
    void removeScene(Scene* scene);

    // The transition described by scenes[name], installed for the next change; null when the entry
    // makes no transition (the installed one then stays).
    SmartPtr<SceneTransition> setTransition(const utf8string& name);
    void installTransition(const SmartPtr<SceneTransition>& transition);

private:
    void changeScene();
    void finishLeaving();
    void publishScene();
    void registerNatives();
    void unregisterNatives();

protected:
    LuaState* m_state;
    DataManager* m_dataManager;
    ObjectFactory* m_objectFactory;
    std::vector<SmartPtr<Scene>> m_scenes;
    SmartPtr<Scene> m_previousScene;
    SmartPtr<Scene> m_currentScene;
    SmartPtr<Scene> m_pendingScene;
    SmartPtr<GameNode> m_scenesNode;
    std::shared_ptr<ModifierRoot> m_modifierRoot;
    SmartPtr<SceneTransition> m_transition;
};

} // namespace NX2
