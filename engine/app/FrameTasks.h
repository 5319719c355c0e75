#pragma once
// The engine's own frame tasks: the update walk with the animations and the message drain,
// the render walk, and the end-of-frame purge.

#include "engine/app/Task.h"
#include "engine/scene/GameTree.h"

#include <functional>
#include <memory>

namespace NX2 {

class AnimTree;
class Graphics;
class LuaState;
class Renderer;
class ResourceManager;

class TaskTickUpdate : public iTask {
public:
    TaskTickUpdate(const SmartPtr<GameTree>& tree, const std::shared_ptr<AnimTree>& animTree);

    void update(int ms) override;
    // Ticks node and then, in list order, every child that is neither suspended nor obsolete.
    static void tickTree(GameNode* node, int ms);

private:
    SmartPtr<GameTree> m_tree;
    std::shared_ptr<AnimTree> m_animTree;
};

class TaskRender : public iTask {
public:
    using Filter = std::function<bool(GameNode*)>;
    using DrawStep = std::function<void(GameNode*, Graphics&)>;

    TaskRender(const SmartPtr<GameTree>& tree, Renderer* renderer);

    void update(int ms) override;
    // Draws node and its subtree, passing each node's transform, colour and shaders on to its children.
    static void renderTree(GameNode* node, Graphics& graphics, const Filter& filter, const DrawStep& draw);
    static bool isDrawable(GameNode* node);
    static void drawNode(GameNode* node, Graphics& graphics);

private:
    SmartPtr<GameTree> m_tree;
    Renderer* m_renderer;
};

class TaskPurge : public iTask {
public:
    TaskPurge(const SmartPtr<GameTree>& tree, const std::shared_ptr<AnimTree>& animTree, Renderer* renderer,
              const std::shared_ptr<LuaState>& luaState, const std::shared_ptr<ResourceManager>& resources);

    void update(int ms) override;

private:
    SmartPtr<GameTree> m_tree;
    std::shared_ptr<AnimTree> m_animTree;
    Renderer* m_renderer;
};

} // namespace NX2
