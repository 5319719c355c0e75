#pragma once
// The element of the scene graph: everything ticked or drawn each frame is a node. A node owns its
// children through the tree's counted references (see GameTree); links are plain pointers.

#include "engine/app/utf8string.h"
#include "engine/render/Geometry.h"
#include "engine/render/Matrix3x3.h"
#include "engine/scene/RefCount.h"
#include "engine/script/BaseObject.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ToStringable.h"

#include <memory>

namespace NX2 {

class AnimTree;
class Graphics;
class LuaVar;
class Modifier;
struct Fans_t;

class GameNode : public BaseObject, public ToStringable, public iRefCountImpl, public LuaObject {
public:
    explicit GameNode(const utf8string& nodeName = utf8string());
    // A copy takes the node's state but none of its links, counts or script hooks.
    GameNode(const GameNode& other);
    GameNode& operator=(const GameNode&) = delete;
    ~GameNode() override;

    // Declares the Lua class "GameNode" (and "LuaObject" first when missing) with its bindings.
    static void registerClass(LuaState* state);
    static void exportToLua(LuaVar& classTable);
    // The methods that build animations out of descriptions in the current scene.
    static void exportAnimationToLua(LuaVar& classTable);

    virtual void reset();
    // Writes the keys setup reads, only where they differ from a new node's.
    virtual void saveDescription(LuaVar& description);
    virtual const std::shared_ptr<Fans_t>& getClipShape() const;
    virtual void draw(Graphics& graphics);

    virtual float getX() const { return m_x; }
    virtual void setX(float x) { m_x = x; }
    virtual float getY() const { return m_y; }
    virtual void setY(float y) { m_y = y; }
    virtual void setLocation(float x, float y);
    virtual Point_t<float> getLocation() const;
    virtual Point_t<float> getTopLeft() const { return getLocation(); }
    virtual Point_t<float> getBottomRight() const { return getLocation(); }
    virtual Point_t<float> getCenter() const { return getLocation(); }
    virtual Point_t<float> getScreenTopLeft() const { return getScreenLocation(); }
    virtual Point_t<float> getScreenCenter() const { return getScreenLocation(); }
    // In the parent's space.
    virtual Rectangle_t<float> getBounds() const;
    virtual Point_t<float> toLocal(float x, float y) const { return globalToLocal(x, y); }
    // Parent space to node space; false (matrix untouched) when it is the identity. Callers pass an identity.
    virtual bool getInverseTransform(Matrix3x3& matrix) const;
    virtual Point_t<float> toGlobal(float x, float y) const { return localToGlobal(x, y); }
    // Node space to parent space; false (matrix untouched) when it is the identity.
    virtual bool getTransform(Matrix3x3& matrix) const;
    // parentToTarget maps the parent's space into the target space.
    virtual Box_t<float> getBoundsIn(const Matrix3x3& parentToTarget) const;
    virtual bool isInside(float x, float y) const;
    virtual int getTag() const { return m_tag; }
    virtual void setTag(int tag) { m_tag = tag; }
    virtual GameNode* addChildRef(const SmartPtr<GameNode>& child) { return addChild(child.get()); }
    // Appends the node as the last child; null does nothing.
    virtual GameNode* addChild(GameNode* child);
    virtual void setObsolete(bool obsolete) { m_obsolete = obsolete; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    virtual bool hasTooltip() const { return false; }
    // A node that answers true is also an iInputListener.
    virtual bool isInputListener() const { return false; }
    virtual void onInputLost() {}
    virtual void handleCommand(const utf8string& command, BaseObject* sender);
    // The slot of the node's main script callback in its table; none for a plain node.
    virtual LuaTableRef getCallback();
    // Turns an animate description into modifiers, each handed to the builder's addAnimation
    // with the duration; the one made last, or null when the description made none. Derived
    // readers run their base's first and add the steps of their own keys.
    virtual std::shared_ptr<Modifier> parseAnimation(AnimTree& builder, const LuaVar& description, int duration);
    virtual void tick(int ms);

    void setup(const LuaVar& description) override;
    utf8string toString() const override;

    // The per-frame entry of the tick walk: the script's onTick(self, ms) when the table has one,
    // else the native tick. A miss is remembered until the hook is set again.
    void update(int ms);
    // Installs (or, with nil, removes) the script hook.
    void setOnTick(const LuaVar& hook);

    // Cancels every modifier of the application's tree whose client is this node.
    void removeAllModifiers();

    void setName(const utf8string& newName);
    const utf8string& getName() const { return name; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    bool isSuspended() const { return m_suspended; }
    bool isVisible() const { return m_visible; }
    bool isObsolete() const { return m_obsolete; }

    GameNode* getParent() const { return m_parent; }
    GameNode* getSibling() const { return m_next; }
    GameNode* getFirstChild() const { return m_firstChild; }
    GameNode* getLastChild() const { return m_lastChild; }
    // Changes whenever a child is linked under this node or unlinked from it: a copy of the
    // children's order taken with the same stamp still holds.
    uint64_t getChildLinkStamp() const { return m_childLinkStamp; }

    // First non-obsolete match in pre-order below this node (the node itself is not compared).
    GameNode* findChild(const utf8string& childName, bool recursive = true) const;
    template <typename T>
    T* findChild(const utf8string& name) const
    {
        return dynamic_cast<T*>(findChild(name, true));
    }
    // Pre-order successor; with a stop node the walk does not leave that node's subtree.
    GameNode* getNext(const GameNode* stop = nullptr) const;
    // True when this node is other or one of its ancestors.
    bool isAncestorOf(const GameNode* other) const;

    float getParentX() const;
    float getParentY() const;
    float getScreenX() const { return getScreenLocation().x; }
    float getScreenY() const { return getScreenLocation().y; }
    Point_t<float> getScreenLocation() const;
    // Sum of the translations from this node up to (not including) the ancestor; (0, 0) when the
    // ancestor is not on the way up.
    Point_t<float> getLocationIn(const GameNode* ancestor) const;
    // Multiplies the node-to-parent matrices of the chain up to stop (exclusive) into matrix; true when
    // any of them was not the identity.
    bool getLocalToGlobalMatrix(Matrix3x3& matrix, const GameNode* stop, bool includeSelf) const;
    bool getGlobalToLocalMatrix(Matrix3x3& matrix, const GameNode* stop, bool includeSelf) const;
    Point_t<float> localToGlobal(float x, float y) const;
    Point_t<float> globalToLocal(float x, float y) const;
    Box_t<float> getTreeBounds(bool includeSelf, const GameNode* relativeTo) const;

    WeakRef<GameNode> getWeakRef() { return WeakRef<GameNode>(this); }
    // The last tick walk that ticked this node (the walk's own count).
    uint32_t getTickStamp() const { return m_tickStamp; }
    void setTickStamp(uint32_t walk) { m_tickStamp = walk; }

protected:
    bool checkOnTick() const { return m_checkOnTick; }
    void setCheckOnTick(bool check) { m_checkOnTick = check; }

private:
    friend class GameTree;

    void storeOnTick(const LuaVar& hook);
    void leaveDeadTable();
    Box_t<float> treeBoundsStep(const Matrix3x3& matrix, bool includeSelf) const;

    GameNode* m_parent = nullptr;
    GameNode* m_next = nullptr;
    // Kept with the last child so that appending, inserting and unlinking do not walk the children.
    GameNode* m_previous = nullptr;
    GameNode* m_firstChild = nullptr;
    GameNode* m_lastChild = nullptr;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_tag = 0;
    bool m_obsolete = false;
    bool m_suspended = false;
    bool m_visible = true;
    bool m_checkOnTick = true;
    uint32_t m_tickStamp = 0;
    uint64_t m_childLinkStamp = 0;
};

} // namespace NX2
