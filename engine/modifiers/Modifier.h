#pragma once
// The unit of timed behaviour. A modifier acts on a client node, is ticked once per frame and
// answers the part of the frame time it did not use (-1 while it runs). Its children start when
// it has finished and receive what it left, so a chain plays step after step; the members of one
// list run side by side. Finished and cancelled modifiers leave their lists at the end of the
// frame, and what was queued after them moves up into their place.

#include "engine/app/utf8string.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/RefCount.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ToStringable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

class AnimTree;
class GameNode;
class ModifierGroup;

class Modifier : public BaseObject, public LuaObject, public ToStringable {
public:
    enum State : uint32_t { STARTED = 1, DONE = 2 };
    using List = std::vector<std::shared_ptr<Modifier>>;

    Modifier();
    ~Modifier() override;

    // ---- virtual operations, in the order every modifier keeps ----
    // The leftover of the frame time; -1 while busy. The base runs the script's "onTick".
    virtual int tick(int ms);
    virtual int tickChildren(int ms, uint32_t stamp);
    virtual bool isFinished() const { return m_cancelled || (m_state & DONE) != 0; }
    virtual void setCancelled(bool cancelled) { m_cancelled = cancelled; }
    virtual void setClient(GameNode* node);
    virtual void clearClient() { m_client.release(); }
    virtual void obsoleteClient();
    // Runs once before the first tick: a modifier without a live client takes the inherited one.
    virtual void start();
    virtual void finish() { m_state |= DONE; }
    virtual bool hasContents() const { return false; }
    virtual bool isDone() const { return (m_state & DONE) != 0; }
    // Every modifier from here down whose client is the node (also a node being destroyed) drops
    // it and is cancelled.
    virtual void cancelForClient(GameNode* node);
    virtual SmartPtr<GameNode> getInheritedClient() const;
    virtual std::shared_ptr<Modifier> add(const std::shared_ptr<Modifier>& modifier) { return atEnd(modifier); }
    // Depth first, in list order; only roots and groups match.
    virtual std::shared_ptr<Modifier> findByName(const utf8string& name) const;
    // Takes the child out and puts its own children in its place.
    virtual bool removeChild(Modifier* child);
    virtual bool insertChildAfter(Modifier* anchor, const std::shared_ptr<Modifier>& modifier);

    void setup(const LuaVar& description) override;

    // ---- attaching ----
    // Appends the modifier to the children: it starts when this one has finished.
    std::shared_ptr<Modifier> atEnd(const std::shared_ptr<Modifier>& modifier);
    // Places the modifier right after this one in its list: the two run side by side.
    std::shared_ptr<Modifier> also(const std::shared_ptr<Modifier>& modifier);
    std::shared_ptr<ModifierGroup> addGroup(const utf8string& name);
    std::shared_ptr<ModifierGroup> atEndGroup(const utf8string& name);
    std::shared_ptr<ModifierGroup> alsoGroup(const utf8string& name);
    // Takes the modifier out of its parent (its children take its place there) and empties its list.
    void detach();

    // ---- walks ----
    // Ticks each member with the same ms; -1 while any of them (or what follows one) runs, else
    // the least time any chain left.
    static int tickChildList(const List& list, int ms, uint32_t stamp);
    // End-of-frame clean-up below and of the modifier held in a list.
    static void purge(const std::shared_ptr<Modifier>& modifier);
    static void purgeTree(const std::shared_ptr<Modifier>& root) { purge(root); }
    void purgeDescendants();
    // Cancels everything below through the children lists (not a group's contents).
    void cancelDescendants();

    // ---- tree ----
    // The owning tree when alive, else the application's tree; null when there is none.
    std::shared_ptr<AnimTree> getTree() const;
    void setTreeRecursive(const std::weak_ptr<AnimTree>& tree);
    static void shareTree(Modifier& a, Modifier& b);

    // A script value as a modifier: the modifier behind a table, a description made through the
    // object factory, a callable as a script tick, anything else a 0 ms delay.
    static std::shared_ptr<Modifier> fromLua(const LuaVar& value);
    // The modifier behind a script table, when a shared pointer holds it; null for anything else.
    static std::shared_ptr<Modifier> fromTable(const LuaVar& value);

    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);

    // ---- state ----
    SmartPtr<GameNode> lockClient() const { return m_client.lock(); }
    void setName(const utf8string& newName) { name = newName; }
    bool isCancelled() const { return m_cancelled; }
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }
    uint32_t getState() const { return m_state; }
    void setStatus(uint32_t bits) { m_state |= bits; }
    void clearStatus(uint32_t bits) { m_state &= ~bits; }
    void remove() { setCancelled(true); }
    uint32_t getOptions() const { return m_options; }
    void setOptions(uint32_t options) { m_options = options; }
    uint32_t getTickStamp() const { return m_tickStamp; }
    bool hasChildren() const { return !m_children.empty(); }
    const List& getChildren() const { return m_children; }
    // Null outside 0 .. count - 1.
    std::shared_ptr<Modifier> getChild(int index) const;
    std::shared_ptr<Modifier> getParent() const { return m_parent.lock(); }
    bool isLuaTickEnabled() const { return m_luaTickEnabled; }
    void setLuaTickEnabled(bool enabled) { m_luaTickEnabled = enabled; }
    // Stores the hook raw in the table; nil turns the script tick off.
    void setOnTick(const LuaVar& hook);
    // Asks the processor for what a walk reads of this modifier (its class, its state and its
    // lists) ahead of the walk reaching it; reads nothing itself.
    void prefetchForWalk() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_state);
        __builtin_prefetch(&m_children);
    }

protected:
    // The client as stored, for identity tests only.
    GameNode* clientAddress() const { return m_client.getUnsafe(); }
    // The tree a modifier is by nature part of: only the animation tree itself answers.
    virtual std::shared_ptr<AnimTree> ownTree() const { return nullptr; }
    // Attaching into the list of owner: false (and a log line) when that would put the modifier
    // below itself; otherwise takes it out of its old list.
    bool prepareAttach(const Modifier* owner, Modifier& modifier, const char* verb) const;
    // The list owner's side of attaching: parent link, shared tree and the frame's stamp.
    void adopt(Modifier& modifier);
    // The base removal from a list of this modifier's.
    bool removeFromList(List& list, Modifier* child);
    static bool insertAfter(List& list, Modifier* anchor, const std::shared_ptr<Modifier>& modifier);
    void setTree(const std::weak_ptr<AnimTree>& tree) { m_tree = tree; }
    void setParent(const std::weak_ptr<Modifier>& parent) { m_parent = parent; }
    const std::weak_ptr<Modifier>& parentLink() const { return m_parent; }
    uint32_t frameStampForAttach() const;

    WeakRef<GameNode> m_client;
    uint32_t m_options = 0;
    uint32_t m_state = 0;

private:
    friend class ModifierGroup;

    uint32_t m_tickStamp = ~0u;
    bool m_cancelled = false;
    bool m_paused = false;
    std::weak_ptr<AnimTree> m_tree;
    std::weak_ptr<Modifier> m_parent;
    List m_children;
    bool m_luaTickEnabled = true;
};

// A modifier that counts as finished from birth, so what hangs below it runs every frame; it is
// never purged while it stands, and cancelling it cancels everything below it.
class ModifierRoot : public Modifier {
public:
    explicit ModifierRoot(const utf8string& name = utf8string());

    void setCancelled(bool cancelled) override;
    bool isDone() const override { return false; }
    std::shared_ptr<Modifier> findByName(const utf8string& name) const override;

    static void registerClass(LuaState* state);
};

std::shared_ptr<ModifierRoot> makeModifierRoot(const utf8string& name);

} // namespace NX2
