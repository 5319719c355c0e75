/*
 * Keeps the program's scenes: a task that owns the scene list, a scenes node under the game tree
 * and a modifier root under the animation tree, with scene lookup, creation, transitions and scene
 * changes bound into Lua. Requests only set a pending scene. update carries out the change when
 * the current scene is active, or at once when there is none, and then finishes leaving the
 * previous scene. With a transition installed, a change goes first to the transition, given the
 * current scene as its source and the pending one as its target; the next change, made while that
 * transition is current, ends it and moves to the pending scene. The Lua globals "scene" and
 * "transition" are republished at each change and cleared when the manager goes.
 */
#include "engine/scene/SceneManager.h"

#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/NodeCast.h"
#include "engine/scene/SceneTransition.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"

#include <algorithm>

namespace NX2 {

namespace {

// These must match the names bound in registerNatives, because unregisterNatives clears only
// these.
const char* const NATIVE_NAMES[] = {"getScene", "createScene", "setTransition", "gotoScene"};

bool isTransition(const Scene* scene, const SmartPtr<SceneTransition>& transition)
{
    // Compared through the upcast to Scene; a null transition never matches.
    return transition && scene == static_cast<const Scene*>(transition.get());
}

} // namespace

SceneManager::SceneManager(GameTree* gameTree, AnimTree* animTree, LuaState* state, DataManager* dataManager,
                           ObjectFactory* objectFactory)
    : iTask("SceneManager")
    , m_state(state)
    , m_dataManager(dataManager)
    , m_objectFactory(objectFactory)
    , m_scenesNode(new GameNode())
    , m_modifierRoot(makeModifierRoot("Scene Manager"))
{
    // Without a game tree or animation tree, the node or root is not attached to one.
    if (gameTree)
        gameTree->addChildRef(m_scenesNode);
    if (animTree)
        animTree->add(m_modifierRoot);
    // The bound lambdas capture this, so the destructor removes them first.
    registerNatives();
}

SceneManager::~SceneManager()
{
    unregisterNatives();
    // The trees outside may still hold the node and root, so they are marked before this manager
    // drops its own references.
    if (m_scenesNode)
        m_scenesNode->setObsolete(true);
    if (m_modifierRoot)
        m_modifierRoot->setCancelled(true);
    m_transition = nullptr;
    m_modifierRoot.reset();
    m_scenesNode = nullptr;
    m_pendingScene = nullptr;
    m_currentScene = nullptr;
    m_previousScene = nullptr;
    m_scenes.clear();
}

// ---- script interface --------------------------------------------------------------------------

void SceneManager::registerNatives()
{
    // Does nothing without a live Lua state.
    if (!m_state || !m_state->getLuaState())
        return;
    LuaVar globals = m_state->getGlobals();
    globals["scenesNode"] = m_scenesNode->getLuaTable();
    LuaBinder nxf(m_state->getNxfTable());
    nxf.method("getScene", [this](const utf8string& name) { return findScene(name); });
    nxf.method("createScene", [this](const LuaVar& value) { return createScene(value); });
    nxf.method("setTransition", [this](const utf8string& name) { return setTransition(name); });
    // A string goes through gotoScene, which clears the request when the name is unknown; an
    // object must be a Scene and need not be listed; anything else leaves the pending scene
    // unchanged.
    nxf.method("gotoScene", [this](const LuaVar& value) {
        if (value.isString()) {
            gotoScene(value.toString());
            return;
        }
        if (auto* scene = dynamic_cast<Scene*>(LuaObject::fromLink(value.getCppPointer())))
            m_pendingScene = SmartPtr<Scene>(scene);
    });
}

// The natives reach this manager: a script that outlives it must find nothing rather than a dead one.
void SceneManager::unregisterNatives()
{
    if (!m_state || !m_state->getLuaState())
        return;
    LuaVar nxf = m_state->getNxfTable();
    for (const char* name : NATIVE_NAMES)
        nxf[name].setNil();
    LuaVar globals = m_state->getGlobals();
    // These are the globals that registerNatives and publishScene set.
    for (const char* name : {"scenesNode", "scene", "transition"})
        globals[name].setNil();
}

void SceneManager::publishScene()
{
    if (!m_state || !m_state->getLuaState())
        return;
    LuaVar globals = m_state->getGlobals();
    // This is the transition's target while a transition is current.
    const SmartPtr<Scene> scene = getCurrentScene();
    if (scene)
        globals["scene"] = scene->getLuaTable();
    else
        globals["scene"].setNil();
    // "transition" is set only while a transition is the current scene.
    if (nodeCast<SceneTransition>(m_currentScene.get()))
        globals["transition"] = m_currentScene->getLuaTable();
    else
        globals["transition"].setNil();
}

// ---- the list ----------------------------------------------------------------------------------

SmartPtr<Scene> SceneManager::getCurrentScene() const
{
    if (auto* transition = nodeCast<SceneTransition>(m_currentScene.get()))
        return transition->getTargetScene();
    return m_currentScene;
}

SmartPtr<Scene> SceneManager::findScene(const utf8string& name) const
{
    for (const SmartPtr<Scene>& scene : m_scenes)
        if (scene && scene->getName().str() == name.str())
            return scene;
    return SmartPtr<Scene>();
}

void SceneManager::gotoScene(const utf8string& name)
{
    // An unknown name replaces any earlier request with none.
    m_pendingScene = findScene(name);
    if (!m_pendingScene)
        log("SceneManager: no scene named '" + name + "' to go to; the request is cleared\n");
}

SmartPtr<Scene> SceneManager::createSceneByName(const utf8string& descriptionName, const utf8string& sceneName)
{
    SmartPtr<Scene> scene = m_dataManager ? m_dataManager->createScene(descriptionName) : SmartPtr<Scene>();
    if (!scene)
        return scene;
    // An empty scene name falls back to the description name: createSceneByName("menu", "") lists
    // the scene as "menu".
    return addScene(sceneName.empty() ? descriptionName : sceneName, scene);
}

SmartPtr<Scene> SceneManager::createScene(const LuaVar& value)
{
    if (value.isString()) {
        const utf8string name = value.toString();
        return createSceneByName(name, name);
    }
    if (!m_objectFactory || !value.isTable())
        return SmartPtr<Scene>();
    // A factory result that is not a Scene gives null; the temporary from create releases its
    // reference.
    SmartPtr<Scene> scene(dynamic_cast<Scene*>(m_objectFactory->create(value).get()));
    if (!scene)
        return scene;
    return addScene(scene->getName(), scene);
}

SmartPtr<Scene> SceneManager::addScene(const utf8string& name, const SmartPtr<Scene>& scene)
{
    if (!scene)
        return scene;
    // The name given here overwrites the scene's own. Nothing checks for duplicates, so a scene
    // added twice is listed twice.
    scene->setName(name);
    m_scenes.push_back(scene);
    if (m_scenesNode)
        m_scenesNode->addChildRef(SmartPtr<GameNode>(scene.get()));
    if (m_modifierRoot && scene->getModifierRoot())
        m_modifierRoot->add(scene->getModifierRoot());
    return scene;
}

void SceneManager::removeScene(Scene* scene)
{
    const auto entry = std::find_if(m_scenes.begin(), m_scenes.end(),
                                    [scene](const SmartPtr<Scene>& listed) { return listed.get() == scene; });
    if (entry != m_scenes.end())
        m_scenes.erase(entry);
}

SmartPtr<SceneTransition> SceneManager::setTransition(const utf8string& name)
{
    const SmartPtr<Scene> scene = m_dataManager ? m_dataManager->createScene(name) : SmartPtr<Scene>();
    SmartPtr<SceneTransition> transition(dynamic_cast<SceneTransition*>(scene.get()));
    // A description that is not a transition has its scene marked obsolete, and the installed
    // transition stays in place.
    if (!transition) {
        if (scene)
            scene->setObsolete(true);
        log("SceneManager: '" + name + "' describes no scene transition\n");
        return transition;
    }
    installTransition(transition);
    return transition;
}

void SceneManager::installTransition(const SmartPtr<SceneTransition>& transition)
{
    if (!transition)
        return;
    // One that never ran would otherwise hang under the scenes node for good.
    if (m_transition && m_transition.get() != transition.get() && !isTransition(m_currentScene.get(), m_transition)) {
        m_transition->setObsolete(true);
        if (m_transition->getModifierRoot())
            m_transition->getModifierRoot()->setCancelled(true);
    }
    m_transition = transition;
    if (m_scenesNode)
        m_scenesNode->addChildRef(SmartPtr<GameNode>(transition.get()));
    if (m_modifierRoot && transition->getModifierRoot())
        m_modifierRoot->add(transition->getModifierRoot());
}

// ---- the change --------------------------------------------------------------------------------

void SceneManager::update(int)
{
    // Null and obsolete scenes leave the list, but an obsolete scene that is still active stays
    // listed until it is no longer active.
    std::erase_if(m_scenes, [](const SmartPtr<Scene>& scene) {
        return !scene || (scene->isObsolete() && scene->getState() != SCENE_ACTIVE);
    });
    if (m_currentScene) {
        // While the current scene is not active, a pending request waits; once it is active, the
        // change and the leaving of the old scene happen in the same update.
        if (m_currentScene->getState() == SCENE_ACTIVE && m_pendingScene) {
            changeScene();
            finishLeaving();
        }
        // In front of every scene, also those added while it runs.
        if (isTransition(m_currentScene.get(), m_transition)) {
            if (GameNode* parent = m_transition->getParent())
                parent->addChildRef(SmartPtr<GameNode>(m_transition.get()));
        }
    } else if (m_pendingScene) {
        // With no current scene there is nothing to leave, so finishLeaving is not needed.
        changeScene();
    }
}

void SceneManager::changeScene()
{
    // Hooks below may drop list entries: every scene involved is held here.
    const SmartPtr<SceneTransition> transition = m_transition;
    // True when the installed transition is on screen, so this change ends it.
    const bool ending = isTransition(m_currentScene.get(), transition);
    // Going to the current scene directly would hide the only scene, which never comes back.
    if (!transition && m_pendingScene.get() == m_currentScene.get()) {
        m_pendingScene = nullptr;
        return;
    }
    SmartPtr<Scene> next;
    SmartPtr<Scene> abandoned;
    // Example: current A, pending B and transition T installed but not current gives next = T with
    // T.setScenes(A, B); a later change while T is current gives ending = true and next = the new
    // pending scene.
    if (!transition || ending) {
        next = m_pendingScene;
        if (transition) {
            transition->setObsolete(true);
            if (transition->getModifierRoot())
                transition->getModifierRoot()->setCancelled(true);
            m_transition = nullptr;
            // A transition dropped before it ended leaves the scene it came from on screen.
            abandoned = transition->getSourceScene();
            if (abandoned.get() == next.get())
                abandoned = nullptr;
        }
    } else {
        next = SmartPtr<Scene>(transition.get());
        transition->setScenes(m_currentScene, m_pendingScene);
    }
    m_previousScene = m_currentScene;
    m_currentScene = next;
    m_pendingScene = nullptr;
    // Published before any hook runs, so scripts in show and activate see the new globals.
    publishScene();
    const SmartPtr<Scene> current = m_currentScene;
    const SmartPtr<Scene> previous = m_previousScene;
    // When a transition ends, show is skipped here; activate still shows the scene if it is not
    // shown yet.
    if (!ending && current)
        current->show();
    // The previous scene only loses input here and stays on screen; finishLeaving or the end of a
    // transition hides it.
    if (previous)
        previous->deactivate();
    if (abandoned)
        abandoned->hide();
    // Activated last, after every other scene has been brought down.
    if (current)
        current->activate();
}

void SceneManager::finishLeaving()
{
    const SmartPtr<Scene> previous = m_previousScene;
    // A previous scene that is already hidden or never shown is skipped, and m_previousScene then
    // stays set.
    if (!previous || (previous->getState() != SCENE_SHOWN && previous->getState() != SCENE_ACTIVE))
        return;
    // Below the scene, not on it; each node is held while the hooks run.
    std::vector<SmartPtr<GameNode>> nodes;
    // Every node under the previous scene is collected first, so hooks that change the tree cannot
    // disturb the walk.
    GameTree::findNode(previous.get(), [&nodes, &previous](GameNode* node) {
        if (node != previous.get())
            nodes.emplace_back(node);
        return 0;
    });
    for (const SmartPtr<GameNode>& node : nodes)
        node->onInputLost();
    // While a transition is current, its source stays visible; changeScene hides it when the
    // transition ends.
    if (!isTransition(m_currentScene.get(), m_transition))
        previous->hide();
    m_previousScene = nullptr;
}

void SceneManager::onMessage(const Message& message)
{
    if (message.id != MSG_CLOSE_REQUESTED)
        return;
    // Only close requests that carry a CancelMessage can be stopped, and only when the current
    // scene (a transition's target while one runs) says it handled them.
    const std::shared_ptr<CancelMessage> cancel = message.getData<CancelMessage>();
    const SmartPtr<Scene> scene = getCurrentScene();
    if (cancel && scene && scene->onQuitRequest())
        cancel->cancelled = true;
}

} // namespace NX2
