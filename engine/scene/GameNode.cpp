#include "engine/scene/GameNode.h"

#include "engine/scene/GameTree.h"

#include <cmath>

namespace NX2 {

namespace {

// Translations this small count as the identity, so the chain products skip such nodes.
constexpr float IDENTITY_EPSILON = 0.001f;

bool isNegligible(float x, float y)
{
    return std::fabs(x) <= IDENTITY_EPSILON && std::fabs(y) <= IDENTITY_EPSILON;
}

} // namespace

GameNode::GameNode(const utf8string& nodeName)
{
    name = nodeName;
}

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
}

GameNode::~GameNode()
{
    GameTree::releaseChildren(this);
}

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
        luaTable["onTick"].setNil();
}

void GameNode::saveDescription(LuaVar& description)
{
    if (!description.isTable()) {
        if (!description.hasInterpreter())
            description.reset(luaTable.getState());
        description.setNewTable();
    }
    if (luaTable.isTrue()) {
        const LuaVar luaClass = luaTable["class"].toLuaVar();
        if (luaClass.isTable())
            description["class"] = luaClass["className"].toLuaVar();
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
    const LuaVar hook = description["onTick"].toLuaVar();
    if (hook.isCallable()) {
        m_checkOnTick = true;
        luaTable["onTick"] = hook;
    }
}

utf8string GameNode::toString() const
{
    if (name.empty())
        return ToStringable::toString();
    return ToStringable::toString() + " \"" + name + "\"";
}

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

void GameNode::tick(int)
{
}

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
    m_checkOnTick = !hook.isNil();
    if (luaTable.isTrue())
        luaTable["onTick"] = hook;
}

void GameNode::setName(const utf8string& newName)
{
    if (&newName != &name)
        name = newName;
}

GameNode* GameNode::getLastChild() const
{
    GameNode* child = m_firstChild;
    while (child && child->m_next)
        child = child->m_next;
    return child;
}

GameNode* GameNode::findChild(const utf8string& childName, bool recursive) const
{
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
    for (; other; other = other->m_parent) {
        if (other == this)
            return true;
    }
    return false;
}

float GameNode::getParentX() const
{
    return m_parent ? m_parent->getScreenX() : 0.0f;
}

float GameNode::getParentY() const
{
    return m_parent ? m_parent->getScreenY() : 0.0f;
}

Point_t<float> GameNode::getScreenLocation() const
{
    Matrix3x3 matrix;
    getLocalToGlobalMatrix(matrix, nullptr, true);
    return {matrix.m02, matrix.m12};
}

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

Box_t<float> GameNode::getTreeBounds(bool includeSelf, const GameNode* relativeTo) const
{
    Matrix3x3 matrix;
    if (includeSelf || relativeTo != this)
        getLocalToGlobalMatrix(matrix, relativeTo, false);
    return treeBoundsStep(matrix, includeSelf);
}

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
