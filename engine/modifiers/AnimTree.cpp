/*
 * Implements the application-wide animation tree's operations by name or object, its completion
 * walk and its builder. The static operations look up the application's tree on each call and do
 * nothing without one. Completion raises the frame stamp, then walks contents and children in
 * pre-order over snapshots, finishing each member that is not done, not cancelled and not attached
 * at that stamp. The builder keeps the current animation, the last step of an open simultaneous
 * block and that block's longest duration; endSimultaneousAnimation closes the block with a delay
 * as long as its longest step.
 */
#include "engine/modifiers/AnimTree.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierWalk.h"
#include "engine/scene/NodeCast.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTransition.h"

#include <algorithm>

namespace NX2 {

using modifierwalk::Snapshot;

namespace {

AnimTree* applicationTree()
{
    Application* app = Application::getInstance();
    return app ? app->getAnimTree() : nullptr;
}

} // namespace

AnimTree::AnimTree() : ModifierRoot("Animation Tree")
{
}

AnimTree::~AnimTree()
{
    m_current.reset();
    m_lastAdded.reset();
}

// ---- operations on the application's tree ------------------------------------------------------

std::shared_ptr<Modifier> AnimTree::find(const utf8string& wanted)
{
    AnimTree* tree = applicationTree();
    // Static, so it always searches the application's tree, not the object it is called through.
    return tree ? tree->findByName(wanted) : nullptr;
}

void AnimTree::cancel(const utf8string& wanted)
{
    cancelModifier(find(wanted));
}

void AnimTree::cancelAll(const utf8string& wanted)
{
    // A cancelled one is no longer found, which ends the loop.
    while (std::shared_ptr<Modifier> found = find(wanted))
        found->setCancelled(true);
}

void AnimTree::cancelModifier(const std::shared_ptr<Modifier>& modifier)
{
    if (modifier)
        modifier->setCancelled(true);
}

void AnimTree::completeModifier(const std::shared_ptr<Modifier>& modifier)
{
    AnimTree* tree = applicationTree();
    // Finishes what lies below the modifier, found through the application's tree stamp, not the
    // modifier itself.
    if (tree && modifier)
        tree->completeBelow(*modifier);
}

void AnimTree::completeAll()
{
    // Covers everything attached below the application's tree.
    if (AnimTree* tree = applicationTree())
        tree->completeBelow(*tree);
}

std::shared_ptr<ModifierGroup> AnimTree::addToScene(Scene* scene, const utf8string& groupName)
{
    const std::shared_ptr<ModifierRoot> root = scene ? scene->getModifierRoot() : nullptr;
    if (!root) {
        log("AnimTree: no scene to add the animation \"" + groupName + "\" to\n", "Modifier");
        return nullptr;
    }
    return root->addGroup(groupName);
}

SmartPtr<Scene> AnimTree::getCurrentScene()
{
    Application* app = Application::getInstance();
    SceneManager* manager = app ? app->getSceneManager() : nullptr;
    SmartPtr<Scene> scene = manager ? manager->getCurrentScene() : SmartPtr<Scene>();
    // During a transition, new animations go to the scene it leads to, not to the transition node.
    if (auto* transition = nodeCast<SceneTransition>(scene.get()))
        scene = transition->getTargetScene();
    return scene;
}

std::shared_ptr<ModifierGroup> AnimTree::addToCurrentScene(const utf8string& groupName)
{
    return addToScene(getCurrentScene().get(), groupName);
}

// ---- completion --------------------------------------------------------------------------------

void AnimTree::completeBelow(Modifier& modifier)
{
    // Raised first: whatever a finish attaches during this walk takes the new stamp, so the walk
    // skips it and the next tick runs it.
    ++m_frameStamp;
    completeSubtree(modifier);
}

void AnimTree::completeSubtree(Modifier& modifier)
{
    if (modifier.hasContents()) {
        // Contents are walked only for a group, even if another kind reports having some.
        if (auto* group = dynamic_cast<ModifierGroup*>(&modifier))
            completeList(group->getContents());
    }
    if (modifier.hasChildren())
        completeList(modifier.getChildren());
}

void AnimTree::completeList(const List& list)
{
    // A snapshot, since finish may attach or remove members while the loop runs.
    const Snapshot members(list);
    for (const std::shared_ptr<Modifier>& member : members) {
        // A member skipped here still has its subtree walked below.
        if ((member->getState() & DONE) == 0 && !member->isCancelled() && member->getTickStamp() != m_frameStamp)
            member->finish();
        // Recursion runs after the member's own finish, so children it attached are seen too.
        completeSubtree(*member);
    }
}

// ---- builder -----------------------------------------------------------------------------------

void AnimTree::beginAnimation(const utf8string& groupName, const std::shared_ptr<Modifier>& parent)
{
    if (!parent) {
        log("AnimTree: beginAnimation \"" + groupName + "\" without a parent\n", "Modifier");
        return;
    }
    m_current = parent->addGroup(groupName);
    // A last step from an earlier block must not pull new steps beside it.
    m_lastAdded.reset();
}

void AnimTree::beginSimultaneousAnimation()
{
    m_lastAdded.reset();
    // The duration starts at zero, so a block with no steps ends in a zero-length delay.
    m_longestDuration = 0;
    m_simultaneous = true;
}

std::shared_ptr<Modifier> AnimTree::addAnimation(GameNode* node, const std::shared_ptr<Modifier>& modifier,
                                                 int duration)
{
    if (!modifier)
        return modifier;
    modifier->setClient(node);
    // Attached to nothing, the step would hang on a modifier in no tree.
    if (!m_current && !(m_simultaneous && m_lastAdded)) {
        log("AnimTree: a step added without a current animation is not attached\n", "Modifier");
        return modifier;
    }
    if (!m_simultaneous) {
        m_current->add(modifier);
        return modifier;
    }
    // The first step of a block goes into the current animation and each later one beside the step
    // before, so all of them run side by side.
    if (m_lastAdded)
        m_lastAdded->also(modifier);
    else
        m_current->add(modifier);
    m_lastAdded = modifier;
    // Steps of 300, 500 and 200 ms leave 500 here.
    m_longestDuration = std::max(m_longestDuration, duration);
    return modifier;
}

void AnimTree::endSimultaneousAnimation(GameNode* node)
{
    // With no step in the block, the delay goes beside the current animation itself.
    const std::shared_ptr<Modifier> anchor = m_lastAdded ? m_lastAdded : m_current;
    if (!anchor) {
        log("AnimTree: endSimultaneousAnimation without a current animation attaches nothing\n", "Modifier");
        return;
    }
    auto delay = ModifierDelay::makeShared(m_longestDuration);
    delay->setName("endSimultaneousAnimation");
    delay->setClient(node);
    // The delay runs beside the block's steps, so it lasts as long as the longest of them.
    anchor->also(delay);
    // Later steps are added to the delay.
    m_current = delay;
    m_simultaneous = false;
    m_lastAdded.reset();
}

// ---- script ------------------------------------------------------------------------------------

void AnimTree::registerClass(LuaState* state)
{
    registerLuaClass(state, "AnimTree", "ModifierRoot", &ModifierRoot::registerClass, &AnimTree::exportToLua);
}

void AnimTree::exportToLua(LuaVar& classTable)
{
    LuaState* state = classTable.getState();
    // The functions go into the global "nxf" table, not into the class table.
    LuaVar nxfTable = state->getNxfTable();
    LuaBinder nxf(nxfTable);
    nxf.method("pauseAnimation", [](utf8string animationName, bool paused) {
        if (std::shared_ptr<Modifier> found = find(animationName))
            found->setPaused(paused);
    });
    // A modifier's table or a name; anything else does nothing.
    auto named = [](const LuaVar& value) -> std::shared_ptr<Modifier> {
        if (std::shared_ptr<Modifier> modifier = Modifier::fromTable(value))
            return modifier;
        return value.isString() ? find(value.toString()) : nullptr;
    };
    nxf.method("cancelAnimation", [named](LuaVar value) { cancelModifier(named(value)); });
    nxf.method("completeAnimation", [named](LuaVar value) { completeModifier(named(value)); });
    nxf.method("completeAnimations", []() { completeAll(); });

    LuaVar animTable = nxfTable.rawGet("anim");
    // "anim" is created only when missing, so entries that are already in it stay.
    if (!animTable.isTable()) {
        animTable = state->newTable();
        nxfTable.rawSet("anim", animTable);
    }
    LuaBinder anim(animTable);
    anim.method("get", [](utf8string animationName) { return find(animationName); });
    anim.method("animation", [](LuaVar value) {
        Scene* scene = nullptr;
        utf8string groupName;
        // Takes a scene object, a table whose first item is a scene and second a group name, or a
        // name string; without a scene the current scene is used.
        if (value.isTrue()) {
            scene = dynamic_cast<Scene*>(LuaObject::fromLink(value.getCppPointer()));
            if (!scene && value.isTable())
                scene = dynamic_cast<Scene*>(LuaObject::fromLink(value.at(1).getCppPointer()));
            if (value.isString())
                groupName = value.toString();
            else if (value.isTable() && value.at(2).isString())
                groupName = value.at(2).toString();
        }
        // With no value the group is unnamed and goes to the current scene.
        return scene ? addToScene(scene, groupName) : addToCurrentScene(groupName);
    });
}

} // namespace NX2
