#include "engine/scene/SceneManager.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"

namespace NX2 {

SceneManager::SceneManager(GameTree* gameTree, AnimTree* animTree, LuaState* state, DataManager* dataManager,
                           ObjectFactory* objectFactory)
    : iTask("SceneManager")
    , m_gameTree(gameTree)
    , m_animTree(animTree)
    , m_state(state)
    , m_dataManager(dataManager)
    , m_objectFactory(objectFactory)
    , m_modifierRoot(makeModifierRoot("Scene Manager"))
{
    if (m_animTree)
        m_animTree->add(m_modifierRoot);
}

SmartPtr<Scene> SceneManager::findScene(const utf8string& name) const
{
    for (const auto& entry : m_scenes)
        if (entry.first == name)
            return entry.second;
    return SmartPtr<Scene>();
}

SmartPtr<Scene> SceneManager::createSceneByName(const utf8string& className, const utf8string& sceneName)
{
    if (!m_objectFactory)
        return SmartPtr<Scene>();
    const utf8string name = sceneName.empty() ? className : sceneName;
    LuaVar description = newLuaTable(m_state);
    description["name"] = name;
    SmartPtr<Scene> scene = SmartPtr<Scene>::dynamicCast(m_objectFactory->createByName(className, description));
    if (scene)
        m_scenes.emplace_back(name, scene);
    return scene;
}

} // namespace NX2
