/*
 * Implements the scene-graph node: its Lua bindings, setup from and saving to description tables,
 * per-frame tick dispatch, tree queries and coordinate conversion along the parent chain.
 * Structural changes go through GameTree, while this file only follows m_parent, m_next and
 * m_firstChild to walk the tree. A base node is a pure translation: getTransform and
 * getInverseTransform fill only the translation cells and answer false for negligible offsets, and
 * the chain functions multiply in only the nodes that answer true. On destruction, the node's
 * script table is turned into an inert "<deleted>" object, so scripts still holding it see no
 * errors.
 */
#include "engine/scene/GameNode.h"

#include "engine/app/Application.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/render/GeometryScript.h"
#include "engine/scene/GameTree.h"
#include "engine/script/ClassLookup.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ObjectFactory.h"

#include <lua.hpp>

#include <cmath>

namespace NX2 {

namespace {

// Translations this small count as the identity, so the chain products skip such nodes.
constexpr float IDENTITY_EPSILON = 0.001f;

// True only when both coordinates are within 0.001 of zero. For example, (0.0005, -0.001) counts
// as no offset, while (0.002, 0) does not.
bool isNegligible(float x, float y)
{
    return std::fabs(x) <= IDENTITY_EPSILON && std::fabs(y) <= IDENTITY_EPSILON;
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void GameNode::registerClass(LuaState* state)
{
    registerLuaClass(state, "GameNode", "LuaObject", &LuaObject::registerClass, &GameNode::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

namespace {

// Bound as the setter of the read-only properties parent, child, sibling and tooltip, so an
// assignment from Lua reports an invalid call instead of being stored.
void reportInvalidSet(GameNode*, LuaVar)
{
    LuaWrapperBase::reportInvalidCall();
}

// The same check and text for every reordering among siblings.
bool hasParentOrReport(const GameNode* node)
{
    if (node->getParent())
        return true;
    LuaWrapperBase::reportParameterError(1, "This node doesn't have a parent.");
    return false;
}

// Returns null when there is no application, no factory, or the factory builds nothing from the
// description. Otherwise the new node is linked as the last child through addChildRef.
GameNode* createChildFrom(GameNode* node, const LuaVar& description)
{
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    if (!factory)
        return nullptr;
    const SmartPtr<GameNode> child = factory->create(description);
    return child ? node->addChildRef(child) : nullptr;
}

} // namespace

void GameNode::exportToLua(LuaVar& classTable)
{
    LuaState* state = classTable.getState();
    LuaBinder binder(classTable);

    binder.setter("setX", &GameNode::setX, {"x"});
    binder.setter("setY", &GameNode::setY, {"y"});
    binder.setter("setName", &GameNode::setName, {"name"});
    // Accepts either {x = ..., y = ...} or {x, y}, with a named key taking precedence over the
    // position. A coordinate found in neither form becomes 0, so {x = 5} moves the node to (5, 0).
    binder.setter("setLocation", [](GameNode* node, LuaVar value) {
        float x = 0.0f;
        float y = 0.0f;
        if (!value.readFloat("x", x))
            value.readFloatAt(1, x);
        if (!value.readFloat("y", y))
            value.readFloatAt(2, y);
        node->setLocation(x, y);
    }, {"location"});
    binder.setter("setSuspended", &GameNode::setSuspended, {"suspended"});
    binder.setter("setVisible", &GameNode::setVisible, {"visible"});
    binder.setter("setTag", &GameNode::setTag, {"tag"});
    binder.setter("setParent", &reportInvalidSet, {"parent"});
    binder.setter("setChild", &reportInvalidSet, {"child"});
    binder.setter("setSibling", &reportInvalidSet, {"sibling"});
    binder.setter("setTooltip", &reportInvalidSet, {"tooltip"});
    binder.setter("setOnTick", &GameNode::setOnTick, {"onTick"});
    binder.setter("setObsolete", &GameNode::setObsolete, {"obsolete"});

    binder.getter("getX", &GameNode::getX, {"x"});
    binder.getter("getY", &GameNode::getY, {"y"});
    binder.getter("getName", [](GameNode* node) { return node->getName(); }, {"name"});
    binder.getter("getParentX", &GameNode::getParentX, {"parentX"});
    binder.getter("getParentY", &GameNode::getParentY, {"parentY"});
    binder.getter("getScreenX", &GameNode::getScreenX, {"screenX"});
    binder.getter("getScreenY", &GameNode::getScreenY, {"screenY"});
    binder.getter("getLocation", [state](GameNode* node) { return newPointTable(state, node->getLocation()); },
        {"location"});
    binder.getter("getScreenLocation",
        [state](GameNode* node) { return newPointTable(state, node->getScreenLocation()); }, {"screenLocation"});
    binder.getter("isSuspended", &GameNode::isSuspended, {"suspended"});
    binder.getter("isVisible", &GameNode::isVisible, {"visible"});
    binder.getter("getTag", &GameNode::getTag, {"tag"});
    binder.getter("getParent", &GameNode::getParent, {"parent"});
    binder.getter("getSibling", &GameNode::getSibling, {"sibling"});
    binder.getter("getNext", [](GameNode* node, GameNode* stop) { return node->getNext(stop); }, {"next"});
    binder.getter("getTooltip", [state](GameNode*) { return state->newTable().nilValue(); }, {"tooltip"});
    binder.getter("isObsolete", &GameNode::isObsolete, {"obsolete"});

    binder.method("__tostring", &luaObjectToString);
    binder.method("reset", &GameNode::reset);
    binder.method("removeAllModifiers", &GameNode::removeAllModifiers);
    binder.method("setup", [](GameNode* node, LuaVar description) { node->setup(description); });
    binder.method("tick", &GameNode::tick);
    binder.method("releaseChildren", [](GameNode* node) { GameTree::releaseChildren(node); });
    // Only marks the node obsolete and does not unlink it. findChild and the bounds walk skip
    // obsolete children together with their subtrees.
    binder.method("removeFromParent", [](GameNode* node) { node->setObsolete(true); });
    binder.method("newChild", [](GameNode* node, LuaVar description) -> GameNode* {
        if (!description.isTable()) {
            LuaWrapperBase::reportParameterError(2, "Missing new child description.");
            return nullptr;
        }
        return createChildFrom(node, description);
    });
    // Takes either an existing node object, which is linked as the last child, or a description
    // table, from which a new child is built. Anything else yields nil without the parameter error
    // that newChild reports.
    binder.method("addChild", [](GameNode* node, LuaVar value) -> GameNode* {
        if (GameNode* child = dynamic_cast<GameNode*>(LuaObject::fromLink(value.getCppPointer())))
            return node->addChild(child);
        return value.isTable() ? createChildFrom(node, value) : nullptr;
    });
    binder.method("becomeChildOf", [](GameNode* node, GameNode* parent) {
        if (!parent) {
            LuaWrapperBase::reportParameterError(2, "Missing 'parent'.");
            return;
        }
        GameTree::reparent(parent, node, false);
    });
    // bringToFront and sendToBack relink the node under its own parent through GameTree, with
    // addChild and addChildFirst respectively. A node without a parent gets a parameter error and
    // is not moved.
    binder.method("bringToFront", [](GameNode* node) {
        if (hasParentOrReport(node))
            GameTree::addChild(node->getParent(), node);
    });
    binder.method("sendToBack", [](GameNode* node) {
        if (hasParentOrReport(node))
            GameTree::addChildFirst(node->getParent(), node);
    });
    // moveBehind hands the node to GameTree::insertBefore next to the given sibling, and
    // moveInFrontOf hands it to insertAfter.
    binder.method("moveBehind", [](GameNode* node, GameNode* sibling) {
        if (!sibling) {
            LuaWrapperBase::reportParameterError(2, "Missing 'sibling'.");
            return;
        }
        GameTree::insertBefore(sibling, node);
    });
    binder.method("moveInFrontOf", [](GameNode* node, GameNode* sibling) {
        if (!sibling) {
            LuaWrapperBase::reportParameterError(2, "Missing 'sibling'.");
            return;
        }
        GameTree::insertAfter(sibling, node);
    });
    // Registers a method that maps (x, y) through the given conversion and returns a point table.
    // The unnamed first parameter lines up with the node argument, followed by x and y.
    auto pointMethod = [&](const char* name, Point_t<float> (*map)(const GameNode*, float, float)) {
        binder.method(name,
                  [state, map](GameNode* node, float x, float y) { return newPointTable(state, map(node, x, y)); })
            ->setParameter("")
            .setParameter("x")
            .setParameter("y");
    };
    // toNodeLocal and toNodeGlobal always use the chain conversion defined here, while toLocal and
    // toGlobal go through the virtual overrides that a derived node may replace.
    pointMethod("toNodeLocal", [](const GameNode* n, float x, float y) { return n->globalToLocal(x, y); });
    pointMethod("toLocal", [](const GameNode* n, float x, float y) { return n->toLocal(x, y); });
    pointMethod("toNodeGlobal", [](const GameNode* n, float x, float y) { return n->localToGlobal(x, y); });
    pointMethod("toGlobal", [](const GameNode* n, float x, float y) { return n->toGlobal(x, y); });
    binder.method("isInside", [](GameNode* node, float x, float y) { return node->isInside(x, y); })
        ->setParameter("")
        .setParameter("x")
        .setParameter("y");
    // which may be a table {name, recursive}, where recursive defaults to true when the second
    // element is absent, or a plain name string, which is searched recursively. Anything else,
    // including nil or a table without a leading string, gives the first child. For example,
    // {"button", false} searches only the direct children.
    auto child = [](GameNode* node, LuaVar which) -> GameNode* {
        if (which.isTable()) {
            utf8string childName;
            if (which.tryGetStringAt(1, childName)) {
                const bool recursive = which.length() >= 2 ? which.at(2).isTrue() : true;
                return node->findChild(childName, recursive);
            }
        }
        utf8string childName;
        if (which.tryGetString(childName))
            return node->findChild(childName, true);
        return node->getFirstChild();
    };
    binder.method("getChild", child);
    binder.method("child", child);
    binder.method("firstChild", &GameNode::getFirstChild);
    exportAnimationToLua(classTable);
}

// ---- construction ------------------------------------------------------------------------------

GameNode::GameNode(const utf8string& nodeName)
{
    name = nodeName;
    setLuaClass("GameNode");
}

// BaseObject and LuaObject are default-constructed rather than copied. The links, obsolete flag,
// onTick check and stamps also take their member defaults, so the copy sits in no tree and has no
// script table.
GameNode::GameNode(const GameNode& other)
    : BaseObject(),
      ToStringable(other),
      iRefCountImpl(other),
      LuaObject(),
      m_x(other.m_x),
      m_y(other.m_y),
      m_tag(other.m_tag),
      m_suspended(other.m_suspended),
      m_visible(other.m_visible)
{
    setLuaClass("GameNode");
}

GameNode::~GameNode()
{
    GameTree::releaseChildren(this);
    removeAllModifiers();
    leaveDeadTable();
}

// Without an application or an animation tree there is nothing to cancel.
void GameNode::removeAllModifiers()
{
    Application* app = Application::getInstance();
    if (AnimTree* tree = app ? app->getAnimTree() : nullptr)
        tree->cancelForClient(this);
}

// Scripts may keep a node's table after the node is gone. Such a table prints "<deleted>" and
// every method called on it, or property set, does nothing, instead of raising script errors.
void GameNode::leaveDeadTable()
{
    // A node that never got a script table has nothing to neutralise.
    if (!luaTable.isTable())
        return;
    LuaState* state = luaTable.getState();
    lua_State* L = state->getLuaState();
    LuaStackGuard guard(state);
    // The dead metatable is built once per Lua state and cached in the registry under this key.
    // Later deletions reuse it, so every dead table shares one metatable.
    lua_getfield(L, LUA_REGISTRYINDEX, "NX2.DeletedNode");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        // __index hands back a no-op function for any key, so a call like t:foo() does nothing,
        // and __newindex swallows assignments.
        static const char* const deadMetatable =
            "local function nothing() end "
            "return {__index = function() return nothing end, __newindex = nothing, "
            "__tostring = function() return '<deleted>' end}";
        advanceTableEpoch();
        const bool made = luaL_loadstring(L, deadMetatable) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_istable(L, -1);
        advanceTableEpoch();
        // If compiling or running the chunk fails, the table is left in its live state.
        if (!made)
            return;
        // Duplicated so one copy is stored in the registry and the other stays on the stack for
        // takeFromStack below.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "NX2.DeletedNode");
    }
    LuaVar metatable;
    metatable.reset(state);
    metatable.takeFromStack(-1);
    // Raw writes bypass the table's current metatable, which may route assignments to property
    // setters. These fields stay readable after the dead metatable is set, because __index only
    // runs for missing keys.
    luaTable.rawSet("__cpp", LuaVar(state, "<deleted>"));
    luaTable.rawSet("__deleted", LuaVar(state, true));
    luaTable.setMetatable(metatable);
    // The script object part then has nothing left to detach.
    luaTable.setNil();
    luaTable.reset(nullptr);
}

// Restores the constructor values of the node's own state and clears the stored hook; the tree
// links are kept. m_checkOnTick is set to true so the next update looks again, finds no hook and
// drops back to the native tick.
void GameNode::reset()
{
    name.clear();
    m_x = 0.0f;
    m_y = 0.0f;
    m_tag = 0;
    m_obsolete = false;
    m_suspended = false;
    m_visible = true;
    m_checkOnTick = true;
    if (luaTable.isTable())
        storeOnTick(LuaVar());
}

// When description is not a table, a new table is made in the caller's Lua state if it has one, or
// else in the node's own state. The keys of a table passed in are kept and only overwritten.
void GameNode::saveDescription(LuaVar& description)
{
    if (!description.isTable()) {
        if (!description.hasInterpreter())
            description.reset(luaTable.getState());
        description.setNewTable();
    }
    if (luaTable.isTrue()) {
        // The class library may name the class through a "class" field or only through the metatable.
        LuaVar luaClass = luaTable["class"].toLuaVar();
        if (!luaClass.isTable())
            luaClass = luaTable.getMetatable();
        if (luaClass.isTable()) {
            // Takes whichever of the two keys getFirstOf finds first; a non-string value writes no
            // "class".
            const LuaVar className = luaClass.getFirstOf("className|__className");
            if (className.isString())
                description["class"] = className;
        }
    }
    if (!name.empty())
        description["name"] = name;
    if (getX() != 0.0f)
        description["x"] = getX();
    if (getY() != 0.0f)
        description["y"] = getY();
    if (m_suspended)
        description["suspended"] = true;
    if (!m_visible)
        description["visible"] = false;
    if (getTag() != 0)
        description["tag"] = getTag();
}

// Keys absent from the description leave the current values unchanged.
void GameNode::setup(const LuaVar& description)
{
    LuaObject::setup(description);
    utf8string newName;
    if (description.readString("name", newName))
        setName(newName);
    float value = 0.0f;
    if (description.readFloat("x", value))
        setX(value);
    if (description.readFloat("y", value))
        setY(value);
    description.readBool("suspended", m_suspended);
    bool visible = true;
    if (description.readBool("visible", visible))
        setVisible(visible);
    int tag = 0;
    if (description.readInt("tag", tag))
        setTag(tag);
    // Each table-valued entry of "children" is built into a child through the factory and appended
    // in iteration order. Other entries, and children the factory cannot make, are skipped without
    // a report.
    const LuaVar children = description["children"].toLuaVar();
    if (children.isTable()) {
        for (const auto& entry : children) {
            if (entry.value.isTable())
                createChildFrom(this, entry.value);
        }
    }
    const LuaVar hook = description["onTick"].toLuaVar();
    // A non-callable "onTick" leaves any existing hook and the check flag as they are.
    if (hook.isCallable()) {
        m_checkOnTick = true;
        storeOnTick(hook);
    }
}

// Appends the name in quotes to the base text, for example base + " \"player\"".
utf8string GameNode::toString() const
{
    if (name.empty())
        return ToStringable::toString();
    return ToStringable::toString() + " \"" + name + "\"";
}

// Returns a function-local static so the returned reference stays valid. A plain node has no clip
// shape.
const std::shared_ptr<Fans_t>& GameNode::getClipShape() const
{
    static const std::shared_ptr<Fans_t> none;
    return none;
}

void GameNode::draw(Graphics&)
{
}

void GameNode::setLocation(float x, float y)
{
    setX(x);
    setY(y);
}

Point_t<float> GameNode::getLocation() const
{
    return {getX(), getY()};
}

Rectangle_t<float> GameNode::getBounds() const
{
    return {getX(), getY(), 0.0f, 0.0f};
}

// Writes only the translation cells, so the caller must pass an identity matrix. For example, a
// node at (10, -4) gets m02 = -10 and m12 = 4.
bool GameNode::getInverseTransform(Matrix3x3& matrix) const
{
    const float x = getX();
    const float y = getY();
    if (isNegligible(x, y))
        return false;
    matrix.m02 = -x;
    matrix.m12 = -y;
    return true;
}

bool GameNode::getTransform(Matrix3x3& matrix) const
{
    const float x = getX();
    const float y = getY();
    if (isNegligible(x, y))
        return false;
    matrix.m02 = x;
    matrix.m12 = y;
    return true;
}

// A plain node has no extent of its own, so only its children contribute to tree bounds.
Box_t<float> GameNode::getBoundsIn(const Matrix3x3&) const
{
    return EMPTY_BOX;
}

bool GameNode::isInside(float, float) const
{
    return false;
}

GameNode* GameNode::addChild(GameNode* child)
{
    if (!child)
        return nullptr;
    GameTree::addChild(this, child);
    return child;
}

void GameNode::handleCommand(const utf8string&, BaseObject*)
{
}

LuaTableRef GameNode::getCallback()
{
    return LuaTableRef(LuaVar(), LuaVar());
}

void GameNode::tick(int)
{
}

// When a hook is found, it is called as onTick(table, ms) and the native tick is skipped for that
// frame. A missing table or a nil hook clears the flag, so later frames skip the table lookup
// until setOnTick or setup sets the flag again.
void GameNode::update(int ms)
{
    if (m_checkOnTick) {
        if (luaTable.isTrue()) {
            const LuaVar hook = luaTable["onTick"].toLuaVar();
            if (!hook.isNil()) {
                hook.call(luaTable, ms);
                return;
            }
        }
        m_checkOnTick = false;
    }
    tick(ms);
}

void GameNode::setOnTick(const LuaVar& hook)
{
    // The flag follows whether a hook was given, even without a script table. In that case update
    // clears the flag the first time it finds no table.
    m_checkOnTick = !hook.isNil();
    if (luaTable.isTrue())
        storeOnTick(hook);
}

// Raw: a write through the metatable would reach the "onTick" property setter, which is this.
void GameNode::storeOnTick(const LuaVar& hook)
{
    luaTable.rawSet("onTick", hook);
}

void GameNode::setName(const utf8string& newName)
{
    // Guards the case where the argument is the node's own name, for example a reference obtained
    // from getName().
    if (&newName != &name)
        name = newName;
}

GameNode* GameNode::findChild(const utf8string& childName, bool recursive) const
{
    // Pre-order search: each child is compared before its subtree is searched. So under children A
    // (holding a node named "b") and B named "b", the node inside A is found first. An obsolete
    // child is skipped together with its whole subtree.
    for (GameNode* child = m_firstChild; child; child = child->m_next) {
        if (child->m_obsolete)
            continue;
        if (child->name == childName)
            return child;
        if (recursive) {
            if (GameNode* found = child->findChild(childName, true))
                return found;
        }
    }
    return nullptr;
}

// Climbs from this node looking for the first next sibling. The stop check comes before the
// sibling check, so the walk never reaches stop's own siblings. For example, with children P(Q)
// and R, the successor of Q is R.
GameNode* GameNode::getNext(const GameNode* stop) const
{
    if (m_firstChild)
        return m_firstChild;
    for (const GameNode* current = this; current; current = current->m_parent) {
        if (current == stop)
            return nullptr;
        if (current->m_next)
            return current->m_next;
    }
    return nullptr;
}

bool GameNode::isAncestorOf(const GameNode* other) const
{
    // Starts at other itself, so every node counts as its own ancestor.
    for (; other; other = other->m_parent) {
        if (other == this)
            return true;
    }
    return false;
}

float GameNode::getParentX() const
{
    // Each call walks the parent's whole chain to the root through getScreenLocation.
    return m_parent ? m_parent->getScreenX() : 0.0f;
}

float GameNode::getParentY() const
{
    return m_parent ? m_parent->getScreenY() : 0.0f;
}

Point_t<float> GameNode::getScreenLocation() const
{
    Matrix3x3 matrix;
    // Starts from identity and includes this node, so with base transforms the result is the sum
    // of every non-negligible offset up the chain. For example, a node at (5, 0) under a parent at
    // (10, 3) gives (15, 3).
    getLocalToGlobalMatrix(matrix, nullptr, true);
    return {matrix.m02, matrix.m12};
}

// Sums the raw locations and ignores any derived transform. A null ancestor sums up to the root,
// because the loop stops when node becomes null. An ancestor that is never met runs into null
// first and yields (0, 0).
Point_t<float> GameNode::getLocationIn(const GameNode* ancestor) const
{
    Point_t<float> sum = getLocation();
    for (const GameNode* node = m_parent; node != ancestor; node = node->m_parent) {
        if (!node)
            return {0.0f, 0.0f};
        const Point_t<float> location = node->getLocation();
        sum.x += location.x;
        sum.y += location.y;
    }
    return sum;
}

// Each transform is multiplied in on the left while walking up. The nearest node's matrix
// therefore acts on a point first and the topmost one last. Nodes with negligible offsets are
// skipped.
bool GameNode::getLocalToGlobalMatrix(Matrix3x3& matrix, const GameNode* stop, bool includeSelf) const
{
    bool applied = false;
    for (const GameNode* node = includeSelf ? this : m_parent; node && node != stop; node = node->m_parent) {
        Matrix3x3 transform;
        if (node->getTransform(transform)) {
            matrix = Matrix3x3::product(transform, matrix);
            applied = true;
        }
    }
    return applied;
}

// Inverses are multiplied in on the right while walking up, so a point meets the topmost inverse
// first and this node's last. That is the reverse order of getLocalToGlobalMatrix.
bool GameNode::getGlobalToLocalMatrix(Matrix3x3& matrix, const GameNode* stop, bool includeSelf) const
{
    bool applied = false;
    for (const GameNode* node = includeSelf ? this : m_parent; node && node != stop; node = node->m_parent) {
        Matrix3x3 inverse;
        if (node->getInverseTransform(inverse)) {
            matrix = Matrix3x3::product(matrix, inverse);
            applied = true;
        }
    }
    return applied;
}

// When no node on the chain has an offset, the point is returned as given and the multiply is
// skipped.
Point_t<float> GameNode::localToGlobal(float x, float y) const
{
    Matrix3x3 matrix;
    Point_t<float> result{x, y};
    if (getLocalToGlobalMatrix(matrix, nullptr, true))
        matrix.transformPoint(x, y, result.x, result.y);
    return result;
}

Point_t<float> GameNode::globalToLocal(float x, float y) const
{
    Matrix3x3 matrix;
    Point_t<float> result{x, y};
    if (getGlobalToLocalMatrix(matrix, nullptr, true))
        matrix.transformPoint(x, y, result.x, result.y);
    return result;
}

// The chain leaves out this node's own transform because getBoundsIn expects a parent-to-target
// matrix. When includeSelf is false and relativeTo is this node, the matrix stays the identity.
Box_t<float> GameNode::getTreeBounds(bool includeSelf, const GameNode* relativeTo) const
{
    Matrix3x3 matrix;
    if (includeSelf || relativeTo != this)
        getLocalToGlobalMatrix(matrix, relativeTo, false);
    return treeBoundsStep(matrix, includeSelf);
}

// Children receive matrix times this node's transform, which maps their parent space (this node's
// space) into the target. The return value of getTransform is not needed, because a negligible
// offset leaves the identity untouched. Without self and without children, the result is an empty
// box.
Box_t<float> GameNode::treeBoundsStep(const Matrix3x3& matrix, bool includeSelf) const
{
    Box_t<float> box = EMPTY_BOX;
    if (includeSelf)
        box.unite(getBoundsIn(matrix));
    else if (!m_firstChild)
        return box;
    if (m_firstChild) {
        Matrix3x3 transform;
        getTransform(transform);
        const Matrix3x3 childMatrix = Matrix3x3::product(matrix, transform);
        for (GameNode* child = m_firstChild; child; child = child->m_next) {
            if (!child->m_obsolete)
                box.unite(child->treeBoundsStep(childMatrix, true));
        }
    }
    return box;
}

} // namespace NX2
