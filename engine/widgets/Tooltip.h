#pragma once
// Shows the tooltip of the node under the mouse after a delay and removes it after another.
// A frame task and an input listener, not a node: it remembers the mouse point, finds the
// front-most visible sprite with a tooltip under it every frame, and shows that sprite's text in
// a renderer node hung last under the parent (the tree's root), in front of everything else.

#include "engine/app/Task.h"
#include "engine/scene/RefCount.h"
#include "engine/scene/iInputListener.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaBinding.h"

namespace NX2 {

class GameNode;
class InputHandler;
class Sprite;
class TaskManager;

class Tooltip : public iTask, public BaseObject, public iInputListener {
public:
    static constexpr int32_t DEFAULT_SHOW_DELAY_MS = 1000;
    static constexpr int32_t DEFAULT_REMOVE_DELAY_MS = 10000;

    explicit Tooltip(GameNode* gameTree, const SmartPtr<Sprite>& renderer = SmartPtr<Sprite>());
    ~Tooltip() override;

    static void registerClass(LuaState* state) { registerLuaClass(state, "Tooltip", "", nullptr, nullptr); }

    // Reads the listener's keys, then "renderer", "showDelay" and "removeDelay".
    virtual void setup(const LuaVar& description);
    void loadDescription(const LuaVar& description) override { setup(description); }

    // The task's start hangs the renderer under the parent.
    void start() override { attachRenderer(); }
    void update(int ms) override;
    bool onMouseMoved(MouseMessageData* mouse) override;

    // The previous renderer is marked obsolete.
    void setRenderer(const SmartPtr<Sprite>& renderer);
    void attachRenderer();

    // Runs the tooltip as a frame task right after the input handler's, with its listener among the
    // handler's own; uninstall undoes both.
    static void install(const std::shared_ptr<Tooltip>& tooltip, TaskManager& tasks, InputHandler& input);
    static void uninstall(const std::shared_ptr<Tooltip>& tooltip, TaskManager& tasks, InputHandler& input);

    GameNode* getGameTree() const;
    Sprite* getRenderer() const { return m_renderer.get(); }
    Sprite* getHoverNode() const;
    int32_t getShowDelay() const { return m_showDelay; }
    void setShowDelay(int32_t ms) { m_showDelay = ms; }
    int32_t getRemoveDelay() const { return m_removeDelay; }
    void setRemoveDelay(int32_t ms) { m_removeDelay = ms; }

private:
    void findTooltipNode(GameNode* node);
    void place();

    SmartPtr<Sprite> m_renderer;
    WeakRef<GameNode> m_parent;
    WeakRef<Sprite> m_hoverNode;
    WeakRef<Sprite> m_foundNode;
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    int32_t m_showCountdown = 0;
    int32_t m_showDelay = DEFAULT_SHOW_DELAY_MS;
    int32_t m_removeCountdown = 0;
    int32_t m_removeDelay = DEFAULT_REMOVE_DELAY_MS;
};

} // namespace NX2
