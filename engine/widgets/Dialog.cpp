/*
 * Implements a scripted dialog: a sprite that keeps its created components under one child node,
 * draws an optional full-screen cover and a painter-made background, and can be dragged,
 * auto-centred and shrunk to fit the game area. setup reads the components, painter, sizes and
 * hooks from the description into the node and its Lua table. show loads the background image,
 * centres the dialog, turns on child input, runs the onShow hooks and lays out every node. close
 * and hide turn child input off and run their own hooks. Mouse handlers call the matching script
 * hook first, then run a drag state machine that moves from idle to armed to moving.
 */
#include "engine/widgets/Dialog.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Message.h"
#include "engine/render/DialogPainter.h"
#include "engine/render/Graphics.h"
#include "engine/render/Matrix3x3.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/ObjectFactory.h"
#include "engine/script/ObjectHandles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace NX2 {

namespace {

// Null when there is no application; callers then assume a 1024 by 768 area or skip their work.
GameWindow* gameWindow()
{
    Application* app = Application::getInstance();
    return app ? app->getGameWindow() : nullptr;
}

ObjectFactory* objectFactory()
{
    Application* app = Application::getInstance();
    return app ? app->getObjectFactory() : nullptr;
}

// Builds an object from the description through the factory and keeps it only if it is a painter;
// anything else gives null.
std::shared_ptr<AbstractPainter> createPainter(const LuaVar& description)
{
    ObjectFactory* factory = objectFactory();
    return factory ? std::dynamic_pointer_cast<AbstractPainter>(factory->createShared(description)) : nullptr;
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void Dialog::registerClass(LuaState* state)
{
    registerLuaClass(state, "Dialog", "Sprite", &Sprite::registerClass, &Dialog::exportToLua);
}

void Dialog::exportToLua(LuaVar& classTable)
{
    iInputListener::exportToLua(classTable);
    LuaBinder binder(classTable);
    binder.setter("setAutoEnlarge", [](Dialog* d, bool on) { d->setAutoEnlarge(on); }, {"autoEnlarge"});
    binder.getter("isAutoEnlarge", &Dialog::isAutoEnlarge, {"autoEnlarge"});
    binder.setter("setAutoCenter", [](Dialog* d, bool on) { d->setAutoCenter(on); }, {"autoCenter"});
    binder.getter("isAutoCenter", &Dialog::isAutoCenter, {"autoCenter"});
    binder.setter("setMovable", [](Dialog* d, bool on) { d->setMovable(on); }, {"movable"});
    binder.getter("isMovable", &Dialog::isMovable, {"movable"});
    // Writing these properties goes through setWidth and setHeight, so it also resizes the dialog,
    // with the painter's fit applied when autoEnlarge is on.
    binder.propertySetter("minWidth", [](Dialog* d, float w) { d->setWidth(w); });
    binder.propertySetter("minHeight", [](Dialog* d, float h) { d->setHeight(h); });
    binder.getter("getMinWidth", &Dialog::getMinWidth, {"minWidth"});
    binder.getter("getMinHeight", &Dialog::getMinHeight, {"minHeight"});
    // Each offset property keeps the other axis as it is and re-centres through setCenterOffset.
    binder.propertySetter("dialogCenterOffsetX", [](Dialog* d, float x) { d->setCenterOffset(x, d->m_centerOffsetY); });
    binder.propertySetter("dialogCenterOffsetY", [](Dialog* d, float y) { d->setCenterOffset(d->m_centerOffsetX, y); });
    // A nil node is ignored; any other node is added with its commands bound.
    binder.method("addComponent", [](Dialog* d, GameNode* node) {
        if (node)
            d->addComponent(SmartPtr<GameNode>(node), true);
    });
    binder.method("getComponents", [](Dialog* d) { return d->getComponents(); });
    binder.method("close", [](Dialog* d) { d->close(); });
    binder.method("cpp_handleCommand", [](Dialog* d, utf8string command, GameNode* sender) {
        d->handleCommand(command, sender);
    });
}

// ---- construction ------------------------------------------------------------------------------

Dialog::Dialog(SceneManager* sceneManager) : m_sceneManager(sceneManager), m_components(new GameNode())
{
    setLuaClass("Dialog");
    // Nothing under a new dialog reacts before it is shown; a shown one shuts out what lies behind.
    m_selfInputActive = true;
    m_childrenInputActive = false;
    m_modal = true;
}

Dialog::~Dialog()
{
    m_components = nullptr;
    m_painter.reset();
    m_fitFactor = 1.0f;
}

// ---- description -------------------------------------------------------------------------------

void Dialog::setup(const LuaVar& description)
{
    Sprite::setup(description);
    iInputListener::loadDescription(description);

    // The components node is attached only once, so running setup again does not add it twice.
    if (!m_components->getParent())
        addChild(m_components.get());

    loadComponents(description["components"].toLuaVar());
    // Only a real boolean changes the flag; a missing entry or one of another type keeps the
    // current value.
    const LuaVar autoCenter = description["autoCenter"].toLuaVar();
    if (autoCenter.isBoolean())
        m_autoCenter = autoCenter.isTrue();
    const LuaVar autoEnlarge = description["autoEnlarge"].toLuaVar();
    if (autoEnlarge.isBoolean())
        setAutoEnlarge(autoEnlarge.isTrue());
    const LuaVar cover = description["coverColor"].toLuaVar();
    // A colour given as a number, table or string is read starting from opaque white.
    if (cover.isNumber() || cover.isTable() || cover.isString()) {
        Color color(1.0f, 1.0f, 1.0f, 1.0f);
        color.loadDescription(cover);
        color.toColor32();
        m_coverColor = color;
    }
    // The background is only stored here; show later turns a string stored under this key into the
    // dialog's image.
    if (luaTable.isTable())
        luaTable["__background"] = description["background"].toLuaVar();
    readPainter(description["painter"].toLuaVar());
    description.readBool("roundAllPositions", m_roundAllPositions);
    const LuaVar minWidth = description["minWidth"].toLuaVar();
    if (minWidth.isNumber())
        setWidth(minWidth.toFloat());
    const LuaVar minHeight = description["minHeight"].toLuaVar();
    if (minHeight.isNumber())
        setHeight(minHeight.toFloat());
    if (luaTable.isTable()) {
        // Only callable hooks are copied to the table, which is where callHook and show look them
        // up.
        for (const char* hook : {"onShow", "onClose", "onHide"}) {
            const LuaVar value = description[hook].toLuaVar();
            if (value.isCallable())
                luaTable[hook] = value;
        }
    }
}

// Accepts a light userdata handle (bare, or in a table's "__cpp" field), a table to build a
// painter from, or a blueprint name. Any other value removes the painter.
void Dialog::readPainter(const LuaVar& value)
{
    LuaVar handle = value;
    if (value.isTable() && value["__cpp"].toLuaVar().isLightUserdata())
        handle = value["__cpp"].toLuaVar();
    if (handle.isLightUserdata()) {
        // A stale or foreign handle names no painter and removes it, like any other wrong value.
        setPainter(objectFromHandleAs<AbstractPainter>(handle));
    } else if (value.isTable()) {
        setPainter(createPainter(value));
    } else if (utf8string name; value.tryGetString(name) && value.isString()) {
        LuaVar globals = luaTable.hasInterpreter() ? luaTable.getGlobals() : LuaVar();
        if (!globals.isTable())
            return;
        LuaVar blueprints = globals["blueprints"].toLuaVar();
        if (blueprints.isNil()) {
            blueprints = globals.newTable();
            globals["blueprints"] = blueprints;
        }
        const LuaVar blueprint = blueprints.isTable() ? blueprints[name].toLuaVar() : LuaVar();
        if (!blueprint.isNil())
            setPainter(createPainter(blueprint));
    } else {
        setPainter(nullptr);
    }
}

// Writes only values that differ from the reset defaults: autoCenter when on, autoEnlarge when
// off, and coverColor when any channel is non-zero.
void Dialog::saveDescription(LuaVar& description)
{
    Sprite::saveDescription(description);
    iInputListener::saveDescription(description);
    if (m_autoCenter)
        description["autoCenter"] = true;
    if (!m_autoEnlarge)
        description["autoEnlarge"] = false;
    const Color& c = m_coverColor;
    if (c.alpha != 0.0f || c.red != 0.0f || c.green != 0.0f || c.blue != 0.0f) {
        LuaVar cover = description.newTable();
        c.saveDescription(cover);
        description["coverColor"] = cover;
    }
}

// The defaults differ from the constructor's: a reset dialog takes child input and is not modal.
void Dialog::reset()
{
    Sprite::reset();
    m_selfInputActive = true;
    m_childrenInputActive = true;
    m_modal = false;
    m_dragState = DRAG_IDLE;
    m_autoCenter = false;
    m_movable = false;
    m_pressX = m_pressY = m_lastMouseX = m_lastMouseY = 0.0f;
    m_autoEnlarge = true;
    m_minWidth = m_minHeight = -1.0f;
    m_coverColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    m_painter.reset();
}

// Rounding is applied to every sprite below before the current size is re-applied through setSize;
// the dialog is then re-centred.
void Dialog::layout()
{
    Sprite::layout();
    if (m_roundAllPositions)
        roundAllPositions(this);
    const Point_t<float> size = getSize();
    setSize(size.x, size.y);
    applyAutoCenter();
}

// ---- placement ---------------------------------------------------------------------------------

void Dialog::roundAllPositions(GameNode* node)
{
    if (!node)
        return;
    if (auto* sprite = dynamic_cast<Sprite*>(node))
        sprite->setRoundPos(true);
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling())
        roundAllPositions(child);
}

// With a game window, the dialog is first shrunk to fit, then placed so its on-screen extent is
// centred; for example, a 400-unit-wide dialog in a 1024-unit area lands at x = 312. Without a
// window, the place stays at the origin before the anchor and offsets are added.
void Dialog::applyAutoCenter()
{
    if (!m_autoCenter)
        return;
    Point_t<float> place{0.0f, 0.0f};
    if (GameWindow* window = gameWindow()) {
        fitToGameArea(window->getUnitWidth(), window->getUnitHeight());
        const Point_t<float> size = getSize();
        const Point_t<float> a = toGlobal(0.0f, 0.0f);
        const Point_t<float> b = toGlobal(size.x, size.y);
        place.x = (window->getUnitWidth() - (b.x - a.x)) * 0.5f;
        place.y = (window->getUnitHeight() - (b.y - a.y)) * 0.5f;
    }
    // A child stands in its parent's node space, whose origin is the parent's anchor: a scene
    // anchored in its middle (the splash) holds its dialogs about that point.
    if (GameNode* parent = getParent())
        place = parent->globalToLocal(place.x, place.y);
    setLocation(getAnchor().x + place.x + m_centerOffsetX, getAnchor().y + place.y + m_centerOffsetY);
}

void Dialog::fitToGameArea(float unitWidth, float unitHeight)
{
    const PointF scale = getScale();
    // If the scale was changed from outside since the last fit, the current size counts as
    // unfitted and applied is 1.
    const bool fitted = m_fitFactor != 1.0f && scale.x == m_fittedScale.x && scale.y == m_fittedScale.y;
    const float applied = fitted ? m_fitFactor : 1.0f;
    const Point_t<float> size = getSize();
    const Point_t<float> a = toGlobal(0.0f, 0.0f);
    const Point_t<float> b = toGlobal(size.x, size.y);
    // Its extent on the screen at the scale it was given.
    const float width = std::fabs(b.x - a.x) / applied;
    const float height = std::fabs(b.y - a.y) / applied;
    float factor = 1.0f;
    if (width > unitWidth && unitWidth > 0.0f)
        factor = unitWidth / width;
    if (height > unitHeight && unitHeight > 0.0f)
        factor = std::min(factor, unitHeight / height);
    // The negated test also rejects NaN.
    if (!(factor > 0.0f))
        return;
    // No change is needed; if the dialog was not fitted, a stale factor left from an outside scale
    // change is cleared.
    if (factor == applied) {
        if (!fitted)
            m_fitFactor = 1.0f;
        return;
    }
    // Undoes the old factor and applies the new one: a scale of 0.5 fitted at 0.8 that now needs
    // 0.6 becomes 0.5 / 0.8 * 0.6 = 0.375.
    setScale(PointF{scale.x / applied * factor, scale.y / applied * factor});
    m_fitFactor = factor;
    m_fittedScale = getScale();
}

// Places the given size in the middle of the screen, floored to whole units; for example, 400 wide
// in 1024 gives x = 312. A zero size, or no application, leaves the location alone.
void Dialog::centerOnScreen(float width, float height)
{
    GameWindow* window = gameWindow();
    if (!Application::getInstance() || width == 0.0f || height == 0.0f)
        return;
    const float unitWidth = window ? window->getUnitWidth() : 1024.0f;
    const float unitHeight = window ? window->getUnitHeight() : 768.0f;
    setLocation(std::floor((unitWidth - width) * 0.5f), std::floor((unitHeight - height) * 0.5f));
}

// Scales uniformly by the larger of the two window-to-dialog ratios, so the dialog covers the
// whole window and is cropped on one axis, then divides by the window's scale. For example, 800 by
// 600 in a 1600 by 1000 window at scale 1 gives max(2, 1.67) = 2.
void Dialog::scaleToFillScreen()
{
    GameWindow* window = gameWindow();
    const Point_t<float> size = getSize();
    if (!window || size.x == 0.0f || size.y == 0.0f)
        return;
    // A window without size (minimised, not yet made) has no scale to fill.
    if (window->getWidth() <= 0 || window->getHeight() <= 0 || window->getScale() <= 0.0f)
        return;
    const float sx = static_cast<float>(window->getWidth()) / size.x;
    const float sy = static_cast<float>(window->getHeight()) / size.y;
    setUniformScale(std::max(sx, sy) / window->getScale());
}

// The offsets are stored either way; with autoCenter off, the location does not change.
void Dialog::setCenterOffset(float x, float y)
{
    m_centerOffsetX = x;
    m_centerOffsetY = y;
    applyAutoCenter();
}

// ---- size and background -----------------------------------------------------------------------

void Dialog::setWidth(float width)
{
    // Setting the current minimum again does nothing; otherwise, when autoEnlarge is on and there
    // is a painter, the painter's fitWidth decides the width that is set.
    if (width == m_minWidth)
        return;
    m_minWidth = width;
    const float fitted = m_autoEnlarge && m_painter ? m_painter->fitWidth(width) : width;
    setSize(fitted, getSize().y);
}

void Dialog::setHeight(float height)
{
    if (height == m_minHeight)
        return;
    m_minHeight = height;
    const float fitted = m_autoEnlarge && m_painter ? m_painter->fitHeight(height) : height;
    setSize(getSize().x, fitted);
}

void Dialog::setAutoEnlarge(bool autoEnlarge)
{
    if (autoEnlarge == m_autoEnlarge)
        return;
    m_autoEnlarge = autoEnlarge;
    const Point_t<float> size = getSize();
    setSize(size.x, size.y);
}

// A new painter starts dirty, so the next updateBackground paints it; passing the same painter
// again keeps its dirty state.
void Dialog::setPainter(const std::shared_ptr<AbstractPainter>& painter)
{
    if (painter == m_painter)
        return;
    m_painter = painter;
    if (m_painter)
        m_painter->setDirty(true);
}

void Dialog::updateBackground()
{
    if (!m_painter)
        return;
    const std::shared_ptr<Image>& image = getImage();
    std::shared_ptr<ImageFrame> first = image ? image->getFirstFrame() : nullptr;
    // An image whose first frame is missing or empty is left untouched and never repainted.
    if (image && (!first || first->sw == 0 || first->sh == 0))
        return;
    // The painter's image is the size rounded up to whole pixels; comparing against that keeps a
    // fractional size from repainting every frame.
    const Point_t<float> size = getSize();
    const auto wholeWidth = static_cast<int32_t>(std::ceil(size.x));
    const auto wholeHeight = static_cast<int32_t>(std::ceil(size.y));
    // If there is no image yet, or its size no longer matches, a repaint is forced: a size of
    // 100.2 by 50 expects a 101 by 50 frame.
    if (!image || first->sw != wholeWidth || first->sh != wholeHeight)
        m_painter->setDirty(true);
    if (!m_painter->isDirty())
        return;
    // The painter may go while it paints (a script it runs may install another one).
    const std::shared_ptr<AbstractPainter> painter = m_painter;
    setImage(painter->createImage(size.x, size.y));
    const std::shared_ptr<Image>& painted = getImage();
    first = painted ? painted->getFirstFrame() : nullptr;
    // The dirty flag is cleared only after a successful paint, so a failed paint is tried again on
    // the next draw.
    if (first && painter->paint(first.get()))
        painter->setDirty(false);
}

// ---- drawing -----------------------------------------------------------------------------------

void Dialog::draw(Graphics& graphics)
{
    updateBackground();
    // The cover is drawn only when visible, and its alpha is multiplied by the dialog's own, so
    // fading the dialog also fades the cover.
    if (m_coverColor.alpha > 0.0f) {
        GameWindow* window = gameWindow();
        const float w = window ? window->getUnitWidth() : 1024.0f;
        const float h = window ? window->getUnitHeight() : 768.0f;
        graphics.resetGraphics();
        graphics.setFullColor(
            Color(m_coverColor.alpha * getFullColor().alpha, m_coverColor.red, m_coverColor.green, m_coverColor.blue));
        // Screen units, whatever the dialog's own transform is.
        graphics.appendMatrix(Matrix3x3());
        // A rectangle four times the area, starting one area up and to the left, covers the screen
        // with margin: for 1024 by 768 it spans -1024 to 3072 by -768 to 2304.
        graphics.fillRect(RectangleF(-w, -h, 4 * w, 4 * h));
        graphics.popMatrix();
    }
    Sprite::draw(graphics);
}

// ---- components and commands -------------------------------------------------------------------

void Dialog::loadComponents(const LuaVar& list)
{
    // Creates a node from each entry: first the array part from 1 to the length in order, then
    // every other key in table traversal order. Entries the factory cannot create are skipped.
    if (!list.isTable())
        return;
    ObjectFactory* factory = objectFactory();
    if (!factory)
        return;
    std::vector<LuaVar> entries;
    const int count = list.length();
    for (int i = 1; i <= count; ++i)
        entries.push_back(list[i].toLuaVar());
    // Keyed entries follow the list part in traversal order.
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        const LuaVar& key = entry->key;
        // Skips keys already taken from the array part, that is, integral numbers from 1 to the
        // length.
        if (key.isNumber() && key.toNumber() >= 1 && key.toNumber() <= count &&
            key.toNumber() == std::floor(key.toNumber()))
            continue;
        entries.push_back(entry->value);
    }
    for (const LuaVar& entry : entries) {
        const SmartPtr<GameNode> node = factory->create(entry);
        if (node)
            addComponent(node, true);
    }
}

// Components go under the components node rather than the dialog itself; bind also runs
// bindCommands on the node.
void Dialog::addComponent(const SmartPtr<GameNode>& node, bool bind)
{
    if (!node)
        return;
    m_components->addChildRef(node);
    if (bind)
        bindCommands(node.get());
}

// Only the current scene is asked to remove the dialog; without a scene manager or a scene,
// nothing happens.
void Dialog::removeFromScene()
{
    if (!m_sceneManager)
        return;
    const SmartPtr<Scene>& scene = m_sceneManager->getCurrentScene();
    if (scene)
        scene->removeDialog(this);
}

// ---- show, close, hide -------------------------------------------------------------------------

void Dialog::callHook(const char* name)
{
    // The hook gets the dialog's table as its only argument; a missing or non-callable entry is
    // ignored.
    if (!luaTable.isTable())
        return;
    const LuaVar hook = luaTable[name].toLuaVar();
    if (hook.isCallable())
        hook.call(luaTable);
}

void Dialog::show()
{
    // The held reference keeps the dialog alive while the scripts run from here.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (luaTable.isTable()) {
        const LuaVar background = luaTable["__background"].toLuaVar();
        // Only a string background becomes an image; without a resource manager, the image is
        // cleared.
        if (background.isString()) {
            Application* app = Application::getInstance();
            ResourceManager* resources = app ? app->getResourceManager() : nullptr;
            setImage(resources ? resources->getImage(background.toString()) : nullptr);
        }
    }
    // Placement happens and child input is turned on before either show hook runs.
    applyAutoCenter();
    centerOnScreenWhenAsked();
    m_childrenInputActive = true;
    callHook("onShow");
    onShow();
    // Layout scripts may change the tree: every node is held while the walk runs.
    std::vector<SmartPtr<GameNode>> nodes;
    GameTree::findNode(this, [&nodes](GameNode* node) {
        nodes.emplace_back(node);
        return 0;
    });
    for (const SmartPtr<GameNode>& node : nodes)
        node->layout();
    // The dialog's layout centres it again when autoCenter is on; the screen centre still wins.
    centerOnScreenWhenAsked();
}

void Dialog::centerOnScreenWhenAsked()
{
    // Asked for only when the script sets centerOnScreen to true; the scaled size is what gets
    // centred.
    if (!luaTable.isTable() || !luaTable["centerOnScreen"].toLuaVar().isTrue())
        return;
    const Point_t<float> size = getSize();
    const PointF scale = getScale();
    centerOnScreen(size.x * scale.x, size.y * scale.y);
}

void Dialog::close()
{
    // Close and hide differ only in the hooks they run; both turn child input off, and neither
    // takes the dialog out of the scene.
    m_childrenInputActive = false;
    callHook("onClose");
    onClose();
}

void Dialog::hide()
{
    m_childrenInputActive = false;
    callHook("onHide");
    onHide();
}

// ---- mouse -------------------------------------------------------------------------------------

bool Dialog::isPointInside(float x, float y) const
{
    // A dialog of zero or negative size is never hit, whatever the sprite's own test says.
    const Point_t<float> size = getSize();
    return size.x > 0.0f && size.y > 0.0f && Sprite::isInside(x, y);
}

// Press and release hooks also receive the double-click flag; the move hook does not.
void Dialog::callMouseHook(const char* name, const MouseMessageData* mouse, bool withDoubleClick)
{
    if (!luaTable.isTable())
        return;
    const LuaVar hook = luaTable[name].toLuaVar();
    if (!hook.isCallable())
        return;
    if (withDoubleClick)
        hook.call(luaTable, mouse->x, mouse->y, mouse->doubleClick, mouse->pointerIndex);
    else
        hook.call(luaTable, mouse->x, mouse->y, mouse->pointerIndex);
}

// The script hook runs even for presses outside the dialog. Only a press inside is consumed, and
// on a movable dialog it arms a drag at the press point.
bool Dialog::onMouseLeftDown(MouseMessageData* mouse)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    callMouseHook("onMouseLeftDown", mouse, true);
    if (!isPointInside(mouse->x, mouse->y))
        return false;
    if (m_movable) {
        m_dragState = DRAG_ARMED;
        m_pressX = m_lastMouseX = mouse->x;
        m_pressY = m_lastMouseY = mouse->y;
    }
    return true;
}

bool Dialog::onMouseMoved(MouseMessageData* mouse)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    callMouseHook("onMouseMoved", mouse, false);
    // A drag starts only once the pointer moves beyond the threshold distance from the press. From
    // then on, child input stays off until the release.
    if (m_dragState == DRAG_ARMED) {
        const float dx = mouse->x - m_pressX;
        const float dy = mouse->y - m_pressY;
        if (dx * dx + dy * dy > DRAG_THRESHOLD_SQUARED) {
            m_childrenInputActive = false;
            m_dragState = DRAG_MOVING;
        }
    }
    if (m_dragState == DRAG_MOVING) {
        // Moves by the pointer's change since the last event, so the grab point stays under the
        // pointer.
        setLocation(getX() + (mouse->x - m_lastMouseX), getY() + (mouse->y - m_lastMouseY));
        m_lastMouseX = mouse->x;
        m_lastMouseY = mouse->y;
    }
    return false;
}

bool Dialog::onMouseLeftUp(MouseMessageData* mouse)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    callMouseHook("onMouseLeftUp", mouse, true);
    // An armed drag that never moved acts as a plain click and is consumed only when released
    // inside.
    if (m_dragState == DRAG_ARMED) {
        m_dragState = DRAG_IDLE;
        return isPointInside(mouse->x, mouse->y);
    }
    // Ending a drag gives input back to the children and consumes the release.
    if (m_dragState == DRAG_MOVING) {
        m_childrenInputActive = true;
        m_dragState = DRAG_IDLE;
        return true;
    }
    return false;
}

bool Dialog::onMouseRightDown(MouseMessageData* mouse)
{
    // Right-button events only notify scripts and are never consumed.
    callMouseHook("onMouseRightDown", mouse, true);
    return false;
}

bool Dialog::onMouseRightUp(MouseMessageData* mouse)
{
    callMouseHook("onMouseRightUp", mouse, true);
    return false;
}

} // namespace NX2
