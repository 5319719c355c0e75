/*
 * Implements the modifier tree node: a modifier holds an ordered list of children, a weak parent,
 * a weak link to its AnimTree and a client node. Each frame a parent's children are ticked over a
 * snapshot: each member starts lazily and its Lua onTick hook returns the milliseconds left, and a
 * member's own children tick only after it reports finished with time left. atEnd and also first
 * take the modifier from any old parent, refuse cycles, share the tree link and stamp it with the
 * tree's frame stamp, so it waits for the next tick. Purging removes cancelled or done members and
 * splices their children into their place.
 */
#include "engine/modifiers/Modifier.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierWalk.h"
#include "engine/scene/GameNode.h"
#include "engine/script/ObjectFactory.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace NX2 {

using modifierwalk::Snapshot;

namespace {

// A number, or a string Lua would take as one.
bool numberOf(const LuaVar& value, double& out)
{
    // A value with no interpreter, or a nil one, is not a number.
    if (!value.hasInterpreter() || value.isNil())
        return false;
    LuaState* state = value.getState();
    LuaStackGuard guard(state);
    value.push();
    lua_State* L = state->getLuaState();
    // lua_isnumber also accepts strings that convert, so a hook returning "42" gives 42.
    if (!lua_isnumber(L, -1))
        return false;
    out = lua_tonumber(L, -1);
    return true;
}

int truncatedMs(double value)
{
    // NaN gives 0; 3e10 clamps to the int maximum, and -2.7 truncates to -2.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

GameNode* nodeOf(const LuaVar& value)
{
    return dynamic_cast<GameNode*>(LuaObject::fromLink(value.getCppPointer()));
}

std::shared_ptr<AnimTree> liveTree(const std::weak_ptr<AnimTree>& stored, const std::shared_ptr<AnimTree>& own)
{
    // Prefers the stored tree while it lives, else whatever ownTree gives.
    std::shared_ptr<AnimTree> tree = stored.lock();
    return tree ? tree : own;
}

// Whether purging each member would leave it and everything below it as it stands: every member
// runs, with nothing below it. Most lists of a running tree are such, and the walk over them then
// reads each member once instead of also counting it in and out of a snapshot.
bool nothingToPurge(const Modifier::List& list)
{
    // The member eight places ahead is prefetched while the current one is checked.
    constexpr size_t ahead = 8;
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            list[i + ahead]->prefetchForWalk();
        const Modifier& member = *list[i];
        // A cancelled or done member, or one with something below it, means the purge could change
        // the list.
        if (member.isCancelled() || member.hasContents() || member.hasChildren() || member.isDone())
            return false;
    }
    return true;
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

Modifier::Modifier()
{
    setLuaClass("Modifier");
}

Modifier::~Modifier() = default;

std::shared_ptr<ModifierRoot> makeModifierRoot(const utf8string& name)
{
    return std::make_shared<ModifierRoot>(name);
}

// ---- tick --------------------------------------------------------------------------------------

int Modifier::tick(int ms)
{
    // Turned off once a lookup finds no hook, so later ticks skip the lookup until setup or
    // setOnTick turn it on.
    if (!m_luaTickEnabled)
        return ms;
    // Looked up through the class, so a hook defined on a script class counts.
    const LuaVar hook = luaTable.isTable() ? static_cast<const LuaVar&>(luaTable)["onTick"].toLuaVar() : LuaVar();
    if (hook.isNil()) {
        m_luaTickEnabled = false;
        return ms;
    }
    // The hook is called with the object's table and the milliseconds on offer.
    const LuaVar result = hook.call(luaTable, static_cast<double>(ms));
    double left = 0.0;
    // A numeric result is the time left, truncated: returning 12.9 of 16 ms gives 12.
    if (numberOf(result, left))
        return truncatedMs(left);
    // Returning false finishes the modifier; any other non-number leaves it as it is. Both hand
    // back all of ms.
    if (result.isBoolean() && !result.isTrue())
        finish();
    return ms;
}

int Modifier::tickChildren(int ms, uint32_t stamp)
{
    return m_children.empty() ? ms : tickChildList(m_children, ms, stamp);
}

int Modifier::tickChildList(const List& list, int ms, uint32_t stamp)
{
    if (list.empty())
        return ms;
    // A snapshot, since ticks may attach or remove members while the loop runs.
    const Snapshot members(list);
    // Ends as the least time left by any member's subtree, or -1 while any member still runs: two
    // members ending with 10 and 4 ms left give 4.
    int result = ms;
    for (const std::shared_ptr<Modifier>& member : members) {
        Modifier& m = *member;
        // Attached during this frame's tick, or held: it counts as running and nothing below moves.
        if (m.m_tickStamp == stamp || m.m_paused) {
            // Held or just-attached members also block the result from being a time left.
            result = -1;
            continue;
        }
        int left = ms;
        // Cancelled or done members are not ticked and pass all of ms down.
        if (!m.m_cancelled && (m.m_state & DONE) == 0) {
            if ((m.m_state & STARTED) == 0) {
                // start runs once, before the first tick; STARTED marks that it ran.
                m.start();
                m.m_state |= STARTED;
            }
            const int r = m.tick(ms);
            // A tick cannot return more than it was offered: 20 from a 16 ms offer counts as 16.
            left = r < ms ? r : ms;
        }
        // Children run only after their parent reports finished with time left; a negative left
        // keeps them waiting.
        if (left < 0 || !m.isFinished()) {
            result = -1;
        } else {
            // The children get only the time their parent left over.
            const int r2 = m.tickChildren(left, stamp);
            if (r2 < result)
                result = r2;
        }
    }
    return result;
}

void Modifier::start()
{
    // An explicit client stays; otherwise getInheritedClient supplies one, which here asks each
    // parent up the chain.
    if (m_client.lock())
        return;
    if (SmartPtr<GameNode> inherited = getInheritedClient())
        setClient(inherited.get());
}

// ---- client ------------------------------------------------------------------------------------

void Modifier::setClient(GameNode* node)
{
    m_client.reset(node);
}

void Modifier::obsoleteClient()
{
    if (SmartPtr<GameNode> node = lockClient())
        node->setObsolete(true);
}

SmartPtr<GameNode> Modifier::getInheritedClient() const
{
    const std::shared_ptr<Modifier> parent = m_parent.lock();
    return parent ? parent->getInheritedClient() : SmartPtr<GameNode>();
}

void Modifier::cancelForClient(GameNode* node)
{
    // Only a modifier whose client is this node loses it and is cancelled, but the walk goes on
    // through all descendants, so clients deeper down are caught too.
    if (node && clientAddress() == node) {
        clearClient();
        setCancelled(true);
    }
    if (m_children.empty())
        return;
    const Snapshot children(m_children);
    for (const std::shared_ptr<Modifier>& child : children)
        child->cancelForClient(node);
}

void Modifier::cancelDescendants()
{
    if (m_children.empty())
        return;
    // A snapshot, since cancelling may change the list.
    const Snapshot children(m_children);
    for (const std::shared_ptr<Modifier>& child : children) {
        child->setCancelled(true);
        child->cancelDescendants();
    }
}

// ---- lookup ------------------------------------------------------------------------------------

std::shared_ptr<Modifier> Modifier::findByName(const utf8string& wanted) const
{
    // Here a modifier never matches itself: the first match depth first among the children, in
    // list order, wins.
    for (const std::shared_ptr<Modifier>& child : m_children)
        if (std::shared_ptr<Modifier> found = child->findByName(wanted))
            return found;
    return nullptr;
}

std::shared_ptr<Modifier> Modifier::getChild(int index) const
{
    // A negative or past-the-end index gives null.
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

// ---- tree --------------------------------------------------------------------------------------

std::shared_ptr<AnimTree> Modifier::getTree() const
{
    // Tries the stored tree, then ownTree, then the application's tree.
    if (std::shared_ptr<AnimTree> tree = liveTree(m_tree, ownTree()))
        return tree;
    Application* app = Application::getInstance();
    AnimTree* tree = app ? app->getAnimTree() : nullptr;
    return tree ? tree->sharedFromThis<AnimTree>() : nullptr;
}

void Modifier::setTreeRecursive(const std::weak_ptr<AnimTree>& tree)
{
    m_tree = tree;
    for (const std::shared_ptr<Modifier>& child : m_children)
        child->setTreeRecursive(tree);
}

void Modifier::shareTree(Modifier& a, Modifier& b)
{
    const std::shared_ptr<AnimTree> aTree = liveTree(a.m_tree, a.ownTree());
    const std::shared_ptr<AnimTree> bTree = liveTree(b.m_tree, b.ownTree());
    // Only a side with no tree takes the other's, along with its whole subtree; when both have
    // trees, neither changes.
    if (!aTree && bTree)
        a.setTreeRecursive(bTree);
    else if (aTree && !bTree)
        b.setTreeRecursive(aTree);
}

uint32_t Modifier::frameStampForAttach() const
{
    const std::shared_ptr<AnimTree> tree = getTree();
    // Without any tree the stamp is 0.
    return tree ? tree->getFrameStamp() : 0u;
}

// ---- attaching and removing --------------------------------------------------------------------

bool Modifier::prepareAttach(const Modifier* owner, Modifier& modifier, const char* verb) const
{
    // adopt takes a shared pointer to the owner, so an owner that no shared pointer holds is
    // refused.
    if (owner->weak_from_this().expired()) {
        log(utf8string("Modifier: ") + verb + " on a modifier that no shared pointer holds attaches nothing\n",
            "Modifier");
        return false;
    }
    std::shared_ptr<Modifier> up;
    // Walks up from the owner through its parents; meeting the modifier there would make a cycle,
    // for example attaching a node's grandparent below it.
    for (const Modifier* at = owner; at; at = up.get()) {
        if (at == &modifier) {
            log(utf8string("Modifier: ") + verb + " would put a modifier below itself; nothing attached\n",
                "Modifier");
            return false;
        }
        // up keeps each parent alive while at points into it.
        up = at->m_parent.lock();
    }
    // What the modifier was followed by stays at its old place: it is never in two lists.
    if (const std::shared_ptr<Modifier> oldParent = modifier.m_parent.lock()) {
        oldParent->removeChild(&modifier);
        // removeChild spliced the modifier's own children into the old list, so its list is
        // cleared to keep each member in one list.
        modifier.m_children.clear();
    }
    return true;
}

void Modifier::adopt(Modifier& modifier)
{
    // Its parent becomes this modifier, it joins a tree when one side has none, and it takes the
    // current frame stamp.
    modifier.m_parent = sharedFromThis<Modifier>();
    shareTree(*this, modifier);
    // With the tree's current stamp, tickChildList treats it as running this frame, and it first
    // ticks on the next.
    modifier.m_tickStamp = frameStampForAttach();
}

std::shared_ptr<Modifier> Modifier::atEnd(const std::shared_ptr<Modifier>& modifier)
{
    if (!modifier || !prepareAttach(this, *modifier, "atEnd"))
        return modifier;
    // Appended as this modifier's last child.
    m_children.push_back(modifier);
    adopt(*modifier);
    return modifier;
}

std::shared_ptr<Modifier> Modifier::also(const std::shared_ptr<Modifier>& modifier)
{
    if (!modifier)
        return modifier;
    // also puts the modifier beside this one, right after it in the parent's list.
    const std::shared_ptr<Modifier> parent = m_parent.lock();
    // Attaching to itself is refused; with a parent, prepareAttach checks the parent's chain for a
    // cycle and takes the modifier from its old parent.
    if (modifier.get() == this || (parent && !prepareAttach(parent.get(), *modifier, "also"))) {
        if (modifier.get() == this)
            log("Modifier: also with the modifier itself attaches nothing\n", "Modifier");
        return modifier;
    }
    // Without a parent there is no list to join, and the modifier is only taken from its old
    // parent, by hand.
    if (!parent) {
        if (const std::shared_ptr<Modifier> oldParent = modifier->m_parent.lock()) {
            oldParent->removeChild(modifier.get());
            modifier->m_children.clear();
        }
    }
    modifier->m_parent = m_parent;
    // If this modifier is not in its parent's list, the new one is left without a parent.
    if (parent && !parent->insertChildAfter(this, modifier))
        modifier->m_parent.reset();
    shareTree(*this, *modifier);
    // Takes the current stamp like adopt, so it waits for the next tick.
    modifier->m_tickStamp = frameStampForAttach();
    return modifier;
}

std::shared_ptr<ModifierGroup> Modifier::addGroup(const utf8string& groupName)
{
    auto group = std::make_shared<ModifierGroup>(groupName);
    add(group);
    return group;
}

std::shared_ptr<ModifierGroup> Modifier::atEndGroup(const utf8string& groupName)
{
    auto group = std::make_shared<ModifierGroup>(groupName);
    atEnd(group);
    return group;
}

std::shared_ptr<ModifierGroup> Modifier::alsoGroup(const utf8string& groupName)
{
    auto group = std::make_shared<ModifierGroup>(groupName);
    also(group);
    return group;
}

bool Modifier::removeFromList(List& list, Modifier* child)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [child](const std::shared_ptr<Modifier>& m) { return m.get() == child; });
    // Not found leaves the list untouched and returns false.
    if (it == list.end())
        return false;
    // Held until the list is whole again: the child may go with its last reference.
    const std::shared_ptr<Modifier> removed = *it;
    // The removed child's own children take its place, in the same order, and it keeps its own
    // list for the caller to clear.
    const List& moved = removed->m_children;
    if (moved.empty()) {
        // The removed reference keeps the child alive until this returns.
        list.erase(it);
        return true;
    }
    // The moved grandchildren now belong to the owner of this list.
    const std::weak_ptr<Modifier> self = sharedFromThis<Modifier>();
    for (const std::shared_ptr<Modifier>& grandchild : moved)
        grandchild->m_parent = self;
    // insert invalidates it, so the removed entry is found again right after the inserted run:
    // A,X,B with X holding C,D becomes A,C,D,X,B, then A,C,D,B.
    const auto at = list.insert(it, moved.begin(), moved.end());
    list.erase(at + static_cast<std::ptrdiff_t>(moved.size()));
    return true;
}

bool Modifier::insertAfter(List& list, Modifier* anchor, const std::shared_ptr<Modifier>& modifier)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [anchor](const std::shared_ptr<Modifier>& m) { return m.get() == anchor; });
    if (it == list.end())
        return false;
    // Goes right after the anchor, before any later sibling.
    list.insert(it + 1, modifier);
    return true;
}

bool Modifier::removeChild(Modifier* child)
{
    return removeFromList(m_children, child);
}

bool Modifier::insertChildAfter(Modifier* anchor, const std::shared_ptr<Modifier>& modifier)
{
    return insertAfter(m_children, anchor, modifier);
}

void Modifier::detach()
{
    // The children stay at the old place through removeChild's splice.
    if (const std::shared_ptr<Modifier> parent = m_parent.lock())
        parent->removeChild(this);
    m_parent.reset();
    // Without a parent, this drops the modifier's references to its children.
    m_children.clear();
}

// ---- purge -------------------------------------------------------------------------------------

void Modifier::purge(const std::shared_ptr<Modifier>& modifier)
{
    if (!modifier)
        return;
    // Descendants are purged first, so a leaving modifier splices up only what survived.
    modifier->purgeDescendants();
    // Only cancelled or done modifiers leave; a running one keeps its purged subtree.
    if (!modifier->m_cancelled && !modifier->isDone())
        return;
    modifier->detach();
}

void Modifier::purgeDescendants()
{
    if (hasContents()) {
        // A group's contents are walked only when some member could change.
        if (const auto* group = dynamic_cast<const ModifierGroup*>(this); group && !nothingToPurge(group->getContents())) {
            const Snapshot contents(group->getContents());
            for (const std::shared_ptr<Modifier>& content : contents)
                purge(content);
        }
    }
    if (m_children.empty() || nothingToPurge(m_children))
        return;
    // A snapshot, since each purge may splice or remove children.
    const Snapshot children(m_children);
    for (const std::shared_ptr<Modifier>& child : children)
        purge(child);
}

// ---- description and script values -------------------------------------------------------------

void Modifier::setup(const LuaVar& description)
{
    LuaObject::setup(description);
    // A client key that is not a game node leaves the client as it was.
    if (GameNode* node = nodeOf(description["client"].toLuaVar()))
        setClient(node);
    utf8string newName;
    if (description.readString("name", newName))
        name = newName;
    // Turned on again, so the next tick looks up a hook, even one on a script class.
    m_luaTickEnabled = true;
    const LuaVar hook = description["onTick"].toLuaVar();
    // A callable onTick is set raw on this object's table, ahead of any hook on its class.
    if (hook.isCallable() && luaTable.isTable())
        luaTable.rawSet("onTick", hook);
}

void Modifier::setOnTick(const LuaVar& hook)
{
    if (luaTable.isTable())
        luaTable.rawSet("onTick", hook);
    // A nil hook turns the lookup off; any other value turns it on, and tick decides what to do
    // with it.
    m_luaTickEnabled = !hook.isNil();
}

std::shared_ptr<Modifier> Modifier::fromTable(const LuaVar& value)
{
    // Only a table linked to a Modifier gives one; its shared owner is returned.
    auto* object = value.isTable() ? dynamic_cast<Modifier*>(LuaObject::fromLink(value.getCppPointer())) : nullptr;
    return object ? object->sharedFromThis<Modifier>() : nullptr;
}

std::shared_ptr<Modifier> Modifier::fromLua(const LuaVar& value)
{
    // A table is first taken as an existing modifier's own table, then as a description for the
    // object factory.
    if (value.isTable()) {
        if (std::shared_ptr<Modifier> held = fromTable(value))
            return held;
        Application* app = Application::getInstance();
        if (ObjectFactory* factory = app ? app->getObjectFactory() : nullptr) {
            if (auto made = std::dynamic_pointer_cast<Modifier>(factory->createShared(value)))
                return made;
        }
    }
    // A function becomes a plain modifier with that hook.
    if (value.isCallable()) {
        auto step = std::make_shared<Modifier>();
        step->setOnTick(value);
        return step;
    }
    // Anything else, nil included, becomes a zero-length delay.
    return ModifierDelay::makeShared(0);
}

// ---- registration and binding ------------------------------------------------------------------

void Modifier::registerClass(LuaState* state)
{
    registerLuaClass(state, "Modifier", "LuaObject", &LuaObject::registerClass, &Modifier::exportToLua);
}

void Modifier::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.getter("getName", [](Modifier* m) { return m->getName(); }, {"name"});
    binder.setter("setName", [](Modifier* m, utf8string value) { m->setName(value); }, {"name"});
    binder.getter("getClient", [](Modifier* m) { return m->lockClient(); }, {"client"});
    binder.setter("setClient", [](Modifier* m, LuaVar value) { m->setClient(nodeOf(value)); }, {"client"});
    binder.setter("setOnTick", [](Modifier* m, LuaVar hook) { m->setOnTick(hook); }, {"onTick"});
    // isDone reads the DONE bit of the state.
    binder.getter("getIsDone", [](Modifier* m) { return (m->getState() & DONE) != 0; }, {"isDone"});
    binder.getter("getHasChildren", [](Modifier* m) { return m->hasChildren(); }, {"hasChildren"});
    binder.getter("getHasContents", [](Modifier* m) { return m->hasContents(); }, {"hasContents"});

    binder.method("__tostring", &luaObjectToString);
    binder.method("setup", [](Modifier* m, LuaVar description) { m->setup(description); });
    // Script integers are cast to unsigned, so -1 gives every bit set.
    binder.method("setStatus", [](Modifier* m, int bits) { m->setStatus(static_cast<uint32_t>(bits)); });
    binder.method("clearStatus", [](Modifier* m, int bits) { m->clearStatus(static_cast<uint32_t>(bits)); });
    // Each of these three goes through fromLua, so a function or a description also works.
    binder.method("add", [](Modifier* m, LuaVar value) { return m->add(fromLua(value)); });
    binder.method("atEnd", [](Modifier* m, LuaVar value) { return m->atEnd(fromLua(value)); });
    binder.method("also", [](Modifier* m, LuaVar value) { return m->also(fromLua(value)); });
    // A name that is no string gives an unnamed group.
    auto groupName = [](const LuaVar& value) { return value.isString() ? value.toString() : utf8string(); };
    binder.method("addGroup", [groupName](Modifier* m, LuaVar value) { return m->addGroup(groupName(value)); });
    binder.method("atEndGroup", [groupName](Modifier* m, LuaVar value) { return m->atEndGroup(groupName(value)); });
    binder.method("alsoGroup", [groupName](Modifier* m, LuaVar value) { return m->alsoGroup(groupName(value)); });
    binder.method("finish", [](Modifier* m) { m->finish(); });
    binder.method("remove", [](Modifier* m) { m->remove(); });
    binder.method("getChild", [](Modifier* m, int index) { return m->getChild(index); });
}

// ---- root --------------------------------------------------------------------------------------

ModifierRoot::ModifierRoot(const utf8string& rootName)
{
    name = rootName;
    // Born DONE, so tickChildList never starts or ticks a root and goes straight to its children.
    m_state |= DONE;
}

void ModifierRoot::setCancelled(bool cancelled)
{
    // Setting the value it already has does nothing.
    if (cancelled == isCancelled())
        return;
    Modifier::setCancelled(cancelled);
    // Uncancelling leaves the children cancelled.
    if (!cancelled || getChildren().empty())
        return;
    const Snapshot children(getChildren());
    for (const std::shared_ptr<Modifier>& child : children) {
        // Cancels each child and everything under it, so nothing below the root runs on.
        child->setCancelled(true);
        child->cancelDescendants();
    }
}

std::shared_ptr<Modifier> ModifierRoot::findByName(const utf8string& wanted) const
{
    // A cancelled root stops answering to its name, which lets cancelAll's loop end.
    if (!isCancelled() && wanted == name)
        return const_cast<ModifierRoot*>(this)->sharedFromThis<Modifier>();
    return Modifier::findByName(wanted);
}

void ModifierRoot::registerClass(LuaState* state)
{
    registerLuaClass(state, "ModifierRoot", "Modifier", &Modifier::registerClass, nullptr);
}

} // namespace NX2
