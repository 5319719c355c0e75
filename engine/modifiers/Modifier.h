#pragma once
// The unit of timed behaviour. A modifier acts on a client node, is ticked once per frame and
// answers the part of the frame time it did not use (-1 while it runs). Its children start when
// it has finished and receive what it left, so a chain plays step after step; the members of one
// list run side by side. Finished and cancelled modifiers leave their lists at the end of the
// frame, and what was queued after them moves up into their place.

#include "engine/app/utf8string.h"
#include "engine/scene/RefCount.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

class AnimTree;
class GameNode;

class Modifier : public BaseObject, public LuaObject {
public:
    enum State : uint32_t { STARTED = 1, DONE = 2 };
    using List = std::vector<std::shared_ptr<Modifier>>;

    Modifier() = default;
    ~Modifier() override = default;

    // The leftover of the frame time; -1 while busy. The base never finishes by itself.
    virtual int tick(int ms) { return ms; }
    virtual int tickChildren(int ms, uint32_t stamp);
    virtual bool isFinished() const { return m_cancelled || (m_state & DONE) != 0; }
    virtual void setCancelled(bool cancelled) { m_cancelled = cancelled; }
    virtual void setClient(GameNode* node);
    virtual void clearClient() { m_client.release(); }
    // Runs once before the first tick: a modifier without a live client takes the inherited one.
    virtual void start();
    virtual void finish() { m_state |= DONE; }
    virtual bool isDone() const { return (m_state & DONE) != 0; }
    // Every modifier from here down whose client is the node (also a node being destroyed) drops
    // it and is cancelled.
    virtual void cancelForClient(GameNode* node);
    virtual SmartPtr<GameNode> getInheritedClient() const;
    virtual std::shared_ptr<Modifier> add(const std::shared_ptr<Modifier>& modifier) { return atEnd(modifier); }
    // Takes the child out and puts its own children in its place.
    virtual bool removeChild(Modifier* child);

    // Appends the modifier to the children: it starts when this one has finished.
    std::shared_ptr<Modifier> atEnd(const std::shared_ptr<Modifier>& modifier);
    // Ticks each member with the same ms; -1 while any of them (or what follows one) runs, else
    // the least time any chain left.
    static int tickChildList(const List& list, int ms, uint32_t stamp);
    // End-of-frame clean-up below and of the modifier held in a list.
    static void purge(const std::shared_ptr<Modifier>& modifier);
    static void purgeTree(const std::shared_ptr<Modifier>& root) { purge(root); }
    void detach();

    SmartPtr<GameNode> lockClient() const { return m_client.lock(); }
    const utf8string& getName() const { return m_name; }
    void setName(const utf8string& name) { m_name = name; }
    bool isCancelled() const { return m_cancelled; }
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    uint32_t getState() const { return m_state; }
    const List& getChildren() const { return m_children; }
    std::shared_ptr<Modifier> getParent() const { return m_parent.lock(); }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "Modifier", "LuaObject", &LuaObject::registerClass, nullptr);
    }

protected:
    // The client as stored, for identity tests only.
    GameNode* clientAddress() const { return m_client.getUnsafe(); }
    // The frame stamp an attached modifier takes: its tree's, else the application's tree's.
    uint32_t currentFrameStamp() const;
    void setTree(const std::weak_ptr<AnimTree>& tree) { m_tree = tree; }

    utf8string m_name;
    WeakRef<GameNode> m_client;
    uint32_t m_state = 0;

private:
    void setTreeRecursive(const std::weak_ptr<AnimTree>& tree);
    static void shareTree(Modifier& a, Modifier& b);

    uint32_t m_tickStamp = ~0u;
    bool m_cancelled = false;
    bool m_paused = false;
    std::weak_ptr<AnimTree> m_tree;
    std::weak_ptr<Modifier> m_parent;
    List m_children;
};

// A modifier that counts as finished from birth, so what hangs below it runs every frame; it is
// never purged while it stands, and cancelling it cancels everything below it.
class ModifierRoot : public Modifier {
public:
    explicit ModifierRoot(const utf8string& name = utf8string());

    void setCancelled(bool cancelled) override;
    bool isDone() const override { return false; }

    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ModifierRoot", "Modifier", &Modifier::registerClass, nullptr);
    }

private:
    void cancelDescendants(Modifier& modifier);
};

} // namespace NX2
