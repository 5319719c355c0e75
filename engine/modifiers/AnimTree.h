#pragma once
// The application-wide root of the modifier tree: ticked once per frame by the update task with
// a raised frame stamp, purged at the end of the frame. Below it hang the scene manager's root
// and one root per scene. It also offers the operations on animations by name or by object
// (find, pause, cancel, complete), the builder that animation descriptions assemble sequences
// and simultaneous blocks with, and their script functions in "nxf" and "nxf.anim".

#include "engine/modifiers/Modifier.h"

namespace NX2 {

class ModifierGroup;
class Scene;

class AnimTree : public ModifierRoot {
public:
    AnimTree();
    ~AnimTree() override;

    // Raised by one before every tick of the tree and by every completion.
    uint32_t getFrameStamp() const { return m_frameStamp; }
    uint32_t nextFrameStamp() { return ++m_frameStamp; }

    // ---- on the application's tree: nothing (or null) without one ----
    // The first root or live group of that name, depth first; the tree itself for its own name.
    static std::shared_ptr<Modifier> find(const utf8string& name);
    static void cancel(const utf8string& name);
    // Every root and group of that name.
    static void cancelAll(const utf8string& name);
    static void cancelModifier(const std::shared_ptr<Modifier>& modifier);
    // Finishes everything below the modifier (not the modifier itself) at once.
    static void completeModifier(const std::shared_ptr<Modifier>& modifier);
    static void completeAll();
    // A new group of that name in the scene's modifier root; null (and a log line) without a scene.
    static std::shared_ptr<ModifierGroup> addToScene(Scene* scene, const utf8string& name);
    // The same in the current scene, or in the scene a running transition leads to.
    static std::shared_ptr<ModifierGroup> addToCurrentScene(const utf8string& name);
    // The application's current scene, or the one a running transition leads to; null without.
    static SmartPtr<Scene> getCurrentScene();

    // Pre-order, contents before children, never the modifier itself; what finishing attaches
    // carries the raised stamp and is left to the next tick.
    void completeBelow(Modifier& modifier);

    // ---- builder ----
    // A new group in the parent becomes the current animation.
    void beginAnimation(const utf8string& name, const std::shared_ptr<Modifier>& parent);
    void beginSimultaneousAnimation();
    // The node becomes the step's client; the step goes into the current animation, or beside
    // the last step of a simultaneous block.
    std::shared_ptr<Modifier> addAnimation(GameNode* node, const std::shared_ptr<Modifier>& modifier, int duration);
    // A delay as long as the block's longest step, beside it, becomes the current animation.
    void endSimultaneousAnimation(GameNode* node);
    void setCurrentAnimation(const std::shared_ptr<Modifier>& modifier) { m_current = modifier; }
    const std::shared_ptr<Modifier>& getCurrentAnimation() const { return m_current; }
    const std::shared_ptr<Modifier>& getLastAdded() const { return m_lastAdded; }
    bool isSimultaneous() const { return m_simultaneous; }
    int getLongestDuration() const { return m_longestDuration; }

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

protected:
    // Its own owning tree from birth: everything attached below takes its frame stamp.
    std::shared_ptr<AnimTree> ownTree() const override
    {
        return const_cast<AnimTree*>(this)->sharedFromThis<AnimTree>();
    }

private:
    void completeSubtree(Modifier& modifier);
    void completeList(const List& list);

    uint32_t m_frameStamp = 0;
    bool m_simultaneous = false;
    std::shared_ptr<Modifier> m_current;
    std::shared_ptr<Modifier> m_lastAdded;
    int m_longestDuration = 0;
};

} // namespace NX2
