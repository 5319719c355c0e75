/*
 * Runs a horizontal strip of pages. Each added content goes into a SwipeSpriteItem under one item
 * parent whose x is the scroll position, with one page dot per item, optional dividers and two
 * arrow buttons. getRestPosition gives the content x that centres an item in sceneWidth.
 * setActiveItem either jumps there or starts a glide that tick eases each frame, while a drag
 * moves the row directly and a release picks the target by flick speed or nearness. placeContent
 * and updateLayout then set each page's visibility and place dividers, dots and arrows;
 * activationFilter can veto pages, and activeItemChanged reports each change with the previous
 * index.
 */
#include "game/shell/SwipeSprite.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/render/Quad.h"
#include "engine/resources/Image.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/AnchorPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace NX2;

namespace {

std::shared_ptr<Image> imageNamed(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Null for an empty key or when there is no resource manager.
    return resources && !key.empty() ? resources->getImage(key) : nullptr;
}

// The page's content is its first child. These helpers yield null, and 0 in the measures below,
// when that child is missing or is not a Sprite.
const Sprite* contentOf(const SwipeSpriteItem& item)
{
    return dynamic_cast<const Sprite*>(item.getFirstChild());
}

KeyStroke arrowKey(uint32_t key)
{
    // Only the key is set; every other field of the stroke keeps its default.
    KeyStroke stroke;
    stroke.key = key;
    return stroke;
}

} // namespace

// ---- the page and the arrow --------------------------------------------------------------------

float SwipeSpriteItem::contentWidth() const
{
    const Sprite* content = contentOf(*this);
    return content ? content->getSize().x : 0.0f;
}

float SwipeSpriteItem::contentLeft() const
{
    const Sprite* content = contentOf(*this);
    return content ? content->getLeft() : 0.0f;
}

float SwipeSpriteItem::contentRight() const
{
    const Sprite* content = contentOf(*this);
    return content ? content->getRight() : 0.0f;
}

bool BiggerButton::isInside(float x, float y) const
{
    // The quad's bounds are grown by MARGIN on every side in local space. Left and top edges count
    // as inside, right and bottom do not. Without a quad a default rectangle is grown instead.
    const Point_t<float> p = toLocal(x, y);
    const Rectangle_t<float> r = getQuad() ? getQuad()->getBounds() : Rectangle_t<float>();
    return r.x - MARGIN <= p.x && p.x < r.x + r.width + MARGIN && r.y - MARGIN <= p.y &&
           p.y < r.y + r.height + MARGIN;
}

// ---- registration ------------------------------------------------------------------------------

void SwipeSprite::registerClass(LuaState* state)
{
    registerLuaClass(state, "SwipeSprite", "Sprite", &Sprite::registerClass, &SwipeSprite::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void SwipeSprite::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // Whole numbers toward zero, as every integer property.
    binder.propertySetter("activeItem", [](SwipeSprite* strip, int index) { strip->setActiveItem(index, false); });
    binder.propertyGetter("activeItem", [](SwipeSprite* strip) { return strip->getActiveItem(); });
    binder.propertySetter("sceneWidth", [](SwipeSprite* strip, float width) { strip->setSceneWidth(width); });
    binder.propertyGetter("sceneWidth", [](SwipeSprite* strip) { return strip->getSceneWidth(); });
    binder.propertySetter("itemSpacing", [](SwipeSprite* strip, float spacing) { strip->setItemSpacing(spacing); });
    binder.propertyGetter("itemSpacing", [](SwipeSprite* strip) { return strip->getItemSpacing(); });
    binder.propertySetter("visibleLeftX", [](SwipeSprite* strip, float x) { strip->setVisibleLeftX(x); });
    binder.propertySetter("visibleRightX", [](SwipeSprite* strip, float x) { strip->setVisibleRightX(x); });
    binder.propertySetter("buttonsY", [](SwipeSprite* strip, float y) { strip->setButtonsY(y); });
    binder.propertyGetter("itemParent", [](SwipeSprite* strip) { return strip->getItemParent(); });
}

// ---- construction ------------------------------------------------------------------------------

SwipeSprite::SwipeSprite()
    : m_itemParent(new Sprite())
    , m_dotsParent(new Sprite())
    , m_leftButton(new BiggerButton())
    , m_rightButton(new BiggerButton())
{
    setLuaClass("SwipeSprite");
    // The right arrow's x is its right edge.
    m_rightButton->setAnchorType(AnchorPoint::TOP_RIGHT);
    m_leftButton->setCommand("left");
    m_rightButton->setCommand("right");
    // The arrow keys fire the same commands as clicking the arrows.
    m_leftButton->addFireKey(arrowKey(KEY_LEFT));
    m_rightButton->addFireKey(arrowKey(KEY_RIGHT));
    addChild(m_leftButton.get());
    addChild(m_rightButton.get());
    addChild(m_dotsParent.get());
    // Hidden until updateLayout finds an enabled page on that side of the active one.
    m_leftButton->setVisible(false);
    m_rightButton->setVisible(false);
    bindCommands(this);
}

SwipeSprite::~SwipeSprite()
{
    activeItemChanged = nullptr;
    activationFilter = nullptr;
}

// ---- setup -------------------------------------------------------------------------------------

void SwipeSprite::setup(const LuaVar& description)
{
    Sprite::setup(description);
    description.readFloat("childWidth", m_childWidth);
    description.readBool("maySwipe", m_maySwipe);
    description.readFloat("buttonsX", m_buttonsX);
    m_leftButton->setX(m_buttonsX);
    // With the TOP_RIGHT anchor both arrows keep the same inset; for example, width 1024 and
    // buttonsX 40 put the right arrow's right edge at 984.
    m_rightButton->setX(m_sceneWidth - m_buttonsX);
    // contentY is a y in the parent's space, like the strip's own.
    m_itemParent->setX(getX());
    m_itemParent->setY(getY());
    if (const LuaVar contentY = description["contentY"].toLuaVar(); contentY.isTrue())
        m_itemParent->setY(float(contentY.toNumber()));
    if (const LuaVar left = description["leftImage"].toLuaVar(); left.isTrue())
        m_leftButton->setImage(imageNamed(left.toString()));
    if (const LuaVar right = description["rightImage"].toLuaVar(); right.isTrue())
        m_rightButton->setImage(imageNamed(right.toString()));
    if (const LuaVar glow = description["glowImage"].toLuaVar(); glow.isTrue()) {
        m_leftButton->setHighlightImage(imageNamed(glow.toString()));
        m_rightButton->setHighlightImage(imageNamed(glow.toString()));
    }
}

void SwipeSprite::setSceneWidth(float width)
{
    m_sceneWidth = width;
    m_leftButton->setX(m_buttonsX);
    m_rightButton->setX(m_sceneWidth - m_buttonsX);
}

void SwipeSprite::setButtonsY(float y)
{
    m_leftButton->setY(y);
    m_rightButton->setY(y);
}

// ---- geometry ----------------------------------------------------------------------------------

float SwipeSprite::contentX() const
{
    return m_itemParent->getX();
}

float SwipeSprite::getRestPosition(int index) const
{
    if (m_items.empty())
        return 0.0f;
    // The index is clamped into the list. A fixed childWidth and itemSpacing take precedence over
    // the content's measured width and position. For example, strip x 0, sceneWidth 1024,
    // childWidth 600 and spacing 700 give item 2 a rest position of 212 - 1400 = -1188.
    const size_t i = size_t(std::clamp(index, 0, int(m_items.size()) - 1));
    const SwipeSpriteItem& item = *m_items[i];
    const float w = m_childWidth != 0.0f ? m_childWidth : item.contentWidth();
    const float pos = m_itemSpacing != 0.0f ? float(i) * m_itemSpacing : item.getX() + item.contentLeft();
    return getX() + (m_sceneWidth - w) * 0.5f - pos;
}

int SwipeSprite::findNearestItem(float x) const
{
    // Disabled items are skipped and ties keep the lower index. The result is -1 when no item is
    // enabled, which getRestPosition then clamps to item 0.
    int nearest = -1;
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i]->enabled)
            continue;
        const float distance = std::fabs(getRestPosition(int(i)) - x);
        if (distance < best) {
            best = distance;
            nearest = int(i);
        }
    }
    return nearest;
}

int SwipeSprite::getLastEnabledItem() const
{
    for (size_t i = m_items.size(); i > 0; --i)
        if (m_items[i - 1]->enabled)
            return int(i - 1);
    // Also 0 when the list is empty or nothing is enabled, so callers can clamp with it directly.
    return 0;
}

void SwipeSprite::placeContent(float x)
{
    m_itemParent->setX(x);
    float right = m_visibleRightX;
    // Equal left and right bounds mean none was set, and the right bound becomes the window's unit
    // width, or 1024 without a window.
    if (m_visibleRightX == m_visibleLeftX) {
        Application* app = Application::getInstance();
        GameWindow* window = app ? app->getGameWindow() : nullptr;
        right = window ? window->getUnitWidth() : 1024.0f;
    }
    for (const SmartPtr<SwipeSpriteItem>& item : m_items) {
        // The item's left edge and its width on the screen, where the strip may be drawn scaled.
        const float sx = item->getScreenX();
        const float width = item->localToGlobal(item->contentWidth(), 0.0f).x - item->localToGlobal(0.0f, 0.0f).x;
        // A page is in view when its screen span overlaps the bounds, and it is drawn only when it
        // is also enabled.
        item->inView = sx + width >= m_visibleLeftX && sx <= right;
        item->setVisible(item->enabled && item->inView);
    }
}

void SwipeSprite::updateLayout()
{
    // Both arrows start hidden and are shown only if some enabled page lies before or after the
    // active one.
    m_leftButton->setVisible(false);
    m_rightButton->setVisible(false);
    const Point_t<float> dividerOffset = luabind::point(getLuaTable()["dividerOffset"].toLuaVar());
    const SwipeSpriteItem* previous = nullptr;
    int slot = 0;
    size_t divider = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        SwipeSpriteItem& item = *m_items[i];
        item.enabled = activationFilter ? activationFilter(int(i)) : true;
        item.setVisible(item.enabled && item.inView);
        if (item.enabled) {
            // slot counts only enabled pages, so with spacing 700 and page 1 disabled, pages 0 and
            // 2 sit at 0 and 700. Without spacing each enabled page starts at the previous enabled
            // page's content right edge.
            if (m_itemSpacing != 0.0f)
                item.setX(float(slot) * m_itemSpacing);
            else
                item.setX(previous ? previous->getX() + previous->contentRight() : 0.0f);
            if (int(i) < m_activeItem)
                m_leftButton->setVisible(true);
            if (int(i) > m_activeItem)
                m_rightButton->setVisible(true);
            ++slot;
        }
        // Dividers are used from the second item on. Each one sits midway between the previous
        // enabled page's right edge and this item, plus dividerOffset, and shows only when this
        // item is enabled.
        if (previous && divider < m_dividers.size()) {
            Sprite& line = *m_dividers[divider];
            line.setVisible(item.enabled);
            line.setX((previous->getX() + previous->contentRight() + item.getX()) * 0.5f + dividerOffset.x);
            line.setY(dividerOffset.y);
            ++divider;
        }
        if (i < m_dots.size()) {
            Sprite& dot = *m_dots[i];
            // The active page's dot shows frame 1 and enabled pages frame 0. Disabled pages show
            // frame 2 only when the image has at least three frames or there is no image;
            // otherwise they show frame 0.
            if (int(i) == m_activeItem)
                dot.setFrame(1);
            else if (item.enabled)
                dot.setFrame(0);
            else
                dot.setFrame(!dot.getImage() || dot.getImage()->getFrameCount() >= 3 ? 2 : 0);
        }
        if (item.enabled)
            previous = &item;
    }
}

void SwipeSprite::sortItemsByDistance()
{
    // The distance is measured from each page's middle to the strip's middle on the screen.
    const float reference = getScreenX() + m_sceneWidth * 0.5f;
    std::vector<std::pair<float, SwipeSpriteItem*>> order;
    order.reserve(m_items.size());
    for (const SmartPtr<SwipeSpriteItem>& item : m_items)
        order.emplace_back(std::fabs(item->getScreenX() + item->contentWidth() * 0.5f - reference), item.get());
    // The farthest pages come first, so the page nearest the middle is appended last.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Appending moves a node to the end: the page nearest the middle is drawn last, on top.
    for (const auto& entry : order)
        m_itemParent->addChild(entry.second);
    // Dividers are appended after every page, so they are drawn over all of them.
    for (const SmartPtr<Sprite>& line : m_dividers)
        m_itemParent->addChild(line.get());
}

// ---- pages -------------------------------------------------------------------------------------

void SwipeSprite::addItem(const SmartPtr<GameNode>& content, bool refresh)
{
    // An item is made even for null content, so indexes, dots and pages stay in step. The item
    // joins m_itemParent only through sortItemsByDistance at the end.
    SmartPtr<SwipeSpriteItem> item(new SwipeSpriteItem());
    if (content)
        item->addChild(content.get());
    m_items.push_back(item);
    const int n = int(m_items.size());

    SmartPtr<Sprite> dot(new Sprite());
    m_dotsParent->addChild(dot.get());
    dot->setCommand("dot");
    // The tag is the page index, which the "dot" command glides to.
    dot->setTag(n - 1);
    dot->setVisible(false);
    m_dots.push_back(dot);

    const LuaVar table = getLuaTable();
    const LuaVar dotsImage = table["dotsImage"].toLuaVar();
    float dotsSpacing = 50.0f;
    float dotsY = 0.0f;
    table.readFloat("dotsSpacing", dotsSpacing);
    table.readFloat("dotsY", dotsY);
    m_dotsParent->setX(m_sceneWidth * 0.5f);
    m_dotsParent->setY(dotsY);
    for (size_t i = 0; i < m_dots.size(); ++i) {
        // All dots are placed again on every add, relative to the dots parent at sceneWidth / 2.
        // With 3 dots and spacing 50 they sit at -75, -25 and 25.
        m_dots[i]->setX((float(i) - float(n) * 0.5f) * dotsSpacing);
        LuaVar dotTable = m_dots[i]->getLuaTable();
        if (dotTable.isTable())
            dotTable["image"] = dotsImage;
    }

    utf8string divider;
    // One divider per item from the second on, so n items have at most n - 1 dividers, and only
    // when the table has a "divider" string.
    if (n >= 2 && table.readString("divider", divider)) {
        SmartPtr<Sprite> line(new Sprite(imageNamed(divider), 0.0f, 0.0f));
        line->setAnchorType(AnchorPoint::TOP);
        m_dividers.push_back(line);
    }

    bindCommands(this);
    updateLayout();
    // With refresh false the row keeps its scroll; tick later glides it if the nearest page
    // changes.
    if (refresh)
        setActiveItem(m_activeItem, false);
    sortItemsByDistance();
}

void SwipeSprite::setActiveItem(int index, bool animate)
{
    // A vetoed index changes nothing: no state, no layout and no callback.
    if (activationFilter && !activationFilter(index))
        return;
    const int previous = m_activeItem;
    m_activeItem = index;
    if (!animate) {
        // A jump sets the start to the rest position, so tick sees no distance left to cover.
        m_animationStartX = getRestPosition(index);
        placeContent(m_animationStartX);
    } else {
        // A glide starts from where the row is now; the zero time below makes tick ease it to the
        // new page over m_animationDuration.
        m_animationStartX = contentX();
    }
    m_animationTime = 0;
    sortItemsByDistance();
    updateLayout();
    // The callback gets the previous index and whether the change glides; the new index comes from
    // getActiveItem.
    if (activeItemChanged)
        activeItemChanged(previous, animate);
}

void SwipeSprite::glideTo(int target)
{
    m_animationTime = 0;
    m_easeOut = false;
    // The target is clamped between page 0 and the last enabled page, and the glide uses the
    // smooth curve rather than the ease-out.
    setActiveItem(std::clamp(target, 0, std::max(0, getLastEnabledItem())), true);
}

// ---- frames ------------------------------------------------------------------------------------

float SwipeSprite::cursorX() const
{
    Application* app = Application::getInstance();
    return getCursorPosition(app ? app->getGameWindow() : nullptr).x;
}

void SwipeSprite::tick(int ms)
{
    Sprite::tick(ms);
    const float x = contentX();
    const int nearest = findNearestItem(x);
    // Arrows and dots take no clicks while the row is on its way.
    setChildrenInputActive(std::fabs(getRestPosition(nearest) - x) < REST_SLACK);

    const bool gliding = m_animationTime < m_animationDuration;
    // The row is moved here unless a drag is under way, or it is pressed with no glide running.
    if (!((m_pressed && !gliding) || m_dragging)) {
        if (gliding) {
            m_animationTime += ms;
            if (m_animationTime >= m_animationDuration) {
                m_animationTime = m_animationDuration;
                m_easeOut = false;
                // At the end the start becomes the current x, so later frames keep the row still
                // until a new glide starts.
                m_animationStartX = x;
            }
        } else if (nearest != m_activeItem) {
            // Follows any change of the geometry, and settles an index given out of range.
            setActiveItem(nearest, true);
        }
        const float t = std::clamp(float(m_animationTime) / float(m_animationDuration), 0.0f, 1.0f);
        // The ease-out curve is used after a flick, and the smooth start and stop otherwise. At t
        // = 0.5 the smooth curve gives 0.5 and the ease-out gives 0.75.
        const float e = m_easeOut ? 1.0f - (t - 1.0f) * (t - 1.0f) : t * t * (3.0f - 2.0f * t);
        placeContent(m_animationStartX + (getRestPosition(m_activeItem) - m_animationStartX) * e);
    }

    if (m_dragging) {
        const float pointer = cursorX();
        // A tick of no time keeps the last speed.
        if (ms > 0)
            m_velocity = (m_lastCursorX - pointer) / float(ms);
        m_lastCursorX = pointer;
    }
}

// ---- input -------------------------------------------------------------------------------------

void SwipeSprite::resetContentInput()
{
    for (GameNode* node = m_itemParent->getFirstChild(); node; node = node->getNext(m_itemParent.get()))
        node->onInputLost();
}

bool SwipeSprite::onMouseLeftDown(MouseMessageData* mouse)
{
    if (!m_maySwipe || !mouse)
        return false;
    m_pressed = true;
    m_dragging = false;
    m_pressX = mouse->x;
    // Only a finished glide is restarted from zero; a glide already running goes on.
    if (m_animationTime >= m_animationDuration) {
        m_animationTime = 0;
        m_easeOut = false;
    }
    // Not consumed, so the pages' own controls still see the press.
    return false;
}

bool SwipeSprite::onMouseMoved(MouseMessageData* mouse)
{
    if (!m_maySwipe || !mouse)
        return false;
    const float first = getRestPosition(0);
    const float last = getRestPosition(getLastEnabledItem());
    // A drag only starts once the pointer has moved more than DRAG_START from the press.
    if (m_pressed && !m_dragging && std::fabs(m_pressX - mouse->x) > DRAG_START) {
        m_dragging = true;
        m_dragAnchorX = mouse->x;
        // A sample of an earlier drag would fake a flick.
        m_lastCursorX = mouse->x;
        m_velocity = 0.0f;
        // Undo the rubber band, so a drag that starts beyond an end continues without a jump.
        float c = contentX();
        if (c > first)
            c = first + (c - first) * 2.0f;
        if (c < last)
            c = last + (c - last) * 2.0f;
        m_dragStartContentX = c;
        resetContentInput();
    }
    if (m_dragging) {
        // Later pages rest further left, so last is at most first. With first at 0, a raw 40 is
        // placed at 20.
        float raw = mouse->x - m_dragAnchorX + m_dragStartContentX;
        // Beyond either end the row follows at half speed.
        if (raw > first)
            raw = first + (raw - first) * 0.5f;
        if (raw < last)
            raw = last + (raw - last) * 0.5f;
        placeContent(raw);
    }
    // Runs on every move, dragging or not.
    updateLayout();
    return false;
}

bool SwipeSprite::onMouseLeftUp(MouseMessageData* mouse)
{
    if (!m_maySwipe || !mouse)
        return false;
    m_pressed = false;
    if (!m_dragging)
        return false;
    m_dragging = false;
    resetContentInput();
    m_animationTime = 0;
    m_easeOut = false;
    if (std::fabs(m_velocity) > FLICK_SPEED) {
        // A pointer moving left gives positive velocity and aims at the next page.
        const int dir = m_velocity > 0.0f ? 1 : -1;
        const float delta = contentX() - getRestPosition(m_activeItem);
        const bool draggedTheFlicksWay = (delta < 0.0f && dir == 1) || (delta >= 0.0f && dir == -1);
        int target = m_activeItem;
        // A flick moves one page only when the row is close to its rest or was already dragged
        // that way. A flick against the drag returns to the active page.
        if (std::fabs(delta) < REST_SLACK || draggedTheFlicksWay)
            target = std::clamp(m_activeItem + dir, 0, std::max(0, getLastEnabledItem()));
        setActiveItem(target, true);
        // Set after setActiveItem, so this glide uses the ease-out curve.
        m_easeOut = true;
    } else {
        setActiveItem(findNearestItem(contentX()), true);
    }
    // Only a release that ends a drag is consumed; a plain click passes on to the pages.
    return true;
}

void SwipeSprite::onInputLost()
{
    m_pressed = false;
    m_dragging = false;
    // The zero time makes tick glide again from m_animationStartX toward the active page.
    m_animationTime = 0;
}

// ---- commands ----------------------------------------------------------------------------------

void SwipeSprite::handleCommand(const utf8string& command, BaseObject* sender)
{
    if (command == "left") {
        glideTo(m_activeItem - 1);
    } else if (command == "right") {
        glideTo(m_activeItem + 1);
    } else if (command == "dot") {
        // A dot's tag holds its page index, and glideTo clamps it like the arrows.
        if (auto* node = dynamic_cast<GameNode*>(sender))
            glideTo(node->getTag());
    }
}
