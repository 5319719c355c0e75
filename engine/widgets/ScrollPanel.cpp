/*
 * Builds and drives a scrolling viewport. The content sprite is the panel's first child and holds
 * every component. Scrolling moves that sprite to negative offsets inside the panel, and a clip
 * set in the panel's space keeps it to the visible area. The visible size is the panel's size
 * minus the bar standing along the other edge, and overflow is how far the content exceeds it.
 * Each scroll setter moves the content and then sets the matching slider's value. The slider's
 * valueChanged handler, installed by attachScroll, calls back into onScrollX or onScrollY, so bar
 * and content stay in step whichever side moves first.
 */
#include "engine/widgets/ScrollPanel.h"

#include "engine/app/Application.h"
#include "engine/app/Message.h"
#include "engine/render/Clipping.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollNode.h"
#include "engine/widgets/Slider.h"

#include <algorithm>

namespace NX2 {

namespace {

// Stands for "no limit" on an axis the content is not clipped along.
constexpr float NO_CLIP_MARGIN = 99999.0f;

// A missing sprite counts as size 0, so a panel with no bar on an axis keeps its full size as
// visible area.
float widthOf(const Sprite* sprite)
{
    return sprite ? sprite->getSize().x : 0.0f;
}

float heightOf(const Sprite* sprite)
{
    return sprite ? sprite->getSize().y : 0.0f;
}

// 0 or less (and NaN) gives 0, above 1 gives 1.
float clampFraction(float fraction)
{
    // The negated test also catches NaN, because every comparison with NaN is false.
    if (!(fraction > 0.0f))
        return 0.0f;
    return fraction > 1.0f ? 1.0f : fraction;
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void ScrollPanel::registerClass(LuaState* state)
{
    registerLuaClass(state, "ScrollPanel", "Sprite", &Sprite::registerClass, &ScrollPanel::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void ScrollPanel::exportToLua(LuaVar& classTable)
{
    // The listener's bindings go into the class table first, and the panel's own bindings are
    // added to the same table.
    iInputListener::exportToLua(classTable);
    LuaBinder binder(classTable);
    // The bar setters take a raw Lua value so a script can pass either a live slider or a slider
    // description.
    binder.propertySetter("horizontalScroll", [](ScrollPanel* p, LuaVar value) { p->setHorizontalScroll(value); });
    binder.propertyGetter("horizontalScroll", &ScrollPanel::getHorizontalScroll);
    binder.propertySetter("verticalScroll", [](ScrollPanel* p, LuaVar value) { p->setVerticalScroll(value); });
    binder.propertyGetter("verticalScroll", &ScrollPanel::getVerticalScroll);
    binder.propertySetter("scrollLockX", &ScrollPanel::setScrollLockX);
    binder.propertyGetter("scrollLockX", &ScrollPanel::getScrollLockX);
    binder.propertySetter("scrollLockY", &ScrollPanel::setScrollLockY);
    binder.propertyGetter("scrollLockY", &ScrollPanel::getScrollLockY);
    // The clipping flags and the tick and multiplier settings are bound with setters only.
    binder.propertySetter("doContentClippingLeftRight", &ScrollPanel::setContentClippingLeftRight);
    binder.propertySetter("doContentClippingTopBottom", &ScrollPanel::setContentClippingTopBottom);
    binder.propertySetter("contentClipping", &ScrollPanel::setContentClipping);
    binder.propertySetter("scrollTickDistance", &ScrollPanel::setScrollTickDistance);
    binder.propertySetter("outOfBoundsMultiplier", &ScrollPanel::setOutOfBoundsMultiplier);
    binder.propertyGetter("scrollArea", &ScrollPanel::getScrollArea);
    binder.method("onScrollX", &ScrollPanel::onScrollX);
    binder.method("onScrollY", &ScrollPanel::onScrollY);
}

SmartPtr<Slider> ScrollPanel::sliderFromValue(const LuaVar& value)
{
    // Anything that is not a table yields null, and the bar setters treat null as a detach.
    if (!value.isTable())
        return nullptr;
    // A live object's table is never read as a description, whatever its class.
    if (!value.getRawCpp().isNil())
        return dynamic_cast<Slider*>(LuaObject::fromLink(value.getCppPointer()));
    // A description table is built through the application's object factory. If the factory is
    // missing, or builds something that is not a Slider, the result is null and the bar is
    // detached.
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    if (!factory)
        return nullptr;
    const SmartPtr<GameNode> made = factory->create(value);
    return dynamic_cast<Slider*>(made.get());
}

// ---- construction ------------------------------------------------------------------------------

ScrollPanel::ScrollPanel() : m_content(new Sprite())
{
    // The content is added here, before any bar or scroll node, so it comes first in the panel's
    // child order.
    setLuaClass("ScrollPanel");
    m_content->setName("Scroll Area");
    addChildRef(m_content);
}

ScrollPanel::~ScrollPanel()
{
    // References are released in a fixed order: the scroll node, then both bars, then the content.
    m_scrollNode = nullptr;
    m_verticalScroll = nullptr;
    m_horizontalScroll = nullptr;
    m_content = nullptr;
}

// ---- description -------------------------------------------------------------------------------

void ScrollPanel::setup(const LuaVar& description)
{
    Sprite::setup(description);
    iInputListener::loadDescription(description);
    // Width and height go through the panel's own setWidth and setHeight rather than staying as
    // the sprite read them. This applies the bar minimums and grows the content.
    float size = 0.0f;
    if (description.readFloat("width", size))
        setWidth(size);
    if (description.readFloat("height", size))
        setHeight(size);
    // Each entry is built by the factory. addComponent ignores any entry the factory fails to
    // build.
    const LuaVar components = description["components"].toLuaVar();
    if (components.isTable()) {
        Application* app = Application::getInstance();
        if (ObjectFactory* factory = app ? app->getObjectFactory() : nullptr) {
            for (const auto& entry : components)
                addComponent(factory->create(entry.value));
        }
    }
    // A horizontal bar whose track end still sits at x 0 gets its track laid out from its own size
    // and thumb.
    if (m_horizontalScroll && m_horizontalScroll->getMaxPos().x == 0.0f)
        m_horizontalScroll->layoutTrack();
    // Re-applying the current size after the components are added places any attached bar on its
    // edge. It also grows the content to at least the visible area and refreshes the clip.
    setWidth(getSize().x);
    setHeight(getSize().y);
}

// ---- layout ------------------------------------------------------------------------------------

float ScrollPanel::getVisibleWidth() const
{
    // Example: a panel 300 wide with a vertical bar 20 wide shows 280 units of content.
    return getSize().x - widthOf(m_verticalScroll.get());
}

float ScrollPanel::getVisibleHeight() const
{
    return getSize().y - heightOf(m_horizontalScroll.get());
}

float ScrollPanel::getOverflowX() const
{
    // Example: content 680 wide in a visible width of 280 gives an overflow of 400. Zero or less
    // means the content fits and cannot scroll on that axis.
    return widthOf(m_content.get()) - getVisibleWidth();
}

float ScrollPanel::getOverflowY() const
{
    return heightOf(m_content.get()) - getVisibleHeight();
}

// Example: with a horizontal bar whose total width is 320, a request for 300 becomes 320. A
// vertical bar 20 wide is then placed at x 300.
void ScrollPanel::setWidth(float width)
{
    if (m_horizontalScroll)
        width = std::max(width, m_horizontalScroll->getTotalWidth());
    if (m_verticalScroll) {
        const float bar = widthOf(m_verticalScroll.get());
        width = std::max(width, bar);
        m_verticalScroll->setX(width - bar);
    }
    Sprite::setSize(width, getSize().y);
    // The content only grows here, never shrinks, so it always covers at least the visible width.
    if (getVisibleWidth() > widthOf(m_content.get()))
        m_content->Sprite::setWidth(getVisibleWidth());
    updateContentClip();
}

void ScrollPanel::setHeight(float height)
{
    // A vertical bar's total height includes its step buttons, so the panel is never shorter than
    // the whole bar.
    if (m_verticalScroll)
        height = std::max(height, m_verticalScroll->getTotalHeight());
    if (m_horizontalScroll) {
        const float bar = heightOf(m_horizontalScroll.get());
        height = std::max(height, bar);
        m_horizontalScroll->setY(height - bar);
    }
    Sprite::setSize(getSize().x, height);
    if (getVisibleHeight() > heightOf(m_content.get()))
        m_content->Sprite::setHeight(getVisibleHeight());
    updateContentClip();
}

// The clip is in the panel's space (a node's clip applies before its own transform), so it stays
// on the visible area while the content moves.
void ScrollPanel::updateContentClip()
{
    const float vw = getVisibleWidth();
    const float vh = getVisibleHeight();
    // Example: with a visible area of 280 by 180 and only left-right clipping on, the rectangle
    // spans x 0 to 280 and reaches 99999 above and below.
    if (m_clipLeftRight && m_clipTopBottom)
        m_content->setClipRectangle({0.0f, 0.0f, vw, vh});
    else if (m_clipLeftRight)
        m_content->setClipRectangle({0.0f, -NO_CLIP_MARGIN, vw, vh + 2.0f * NO_CLIP_MARGIN});
    else if (m_clipTopBottom)
        m_content->setClipRectangle({-NO_CLIP_MARGIN, 0.0f, vw + 2.0f * NO_CLIP_MARGIN, vh});
    else
        m_content->setClipShape(nullptr);
}

void ScrollPanel::setContentClipping(bool clip)
{
    setContentClippingLeftRight(clip);
    setContentClippingTopBottom(clip);
}

void ScrollPanel::setContentClippingLeftRight(bool clip)
{
    // An unchanged flag skips the clip refresh.
    if (clip == m_clipLeftRight)
        return;
    m_clipLeftRight = clip;
    updateContentClip();
}

void ScrollPanel::setContentClippingTopBottom(bool clip)
{
    if (clip == m_clipTopBottom)
        return;
    m_clipTopBottom = clip;
    updateContentClip();
}

void ScrollPanel::addComponent(const SmartPtr<GameNode>& node)
{
    // A null node is ignored. A node that is not a sprite is still added but does not grow the
    // content.
    if (!node)
        return;
    m_content->addChildRef(node);
    const auto* sprite = dynamic_cast<const Sprite*>(node.get());
    if (!sprite)
        return;
    const Point_t<float> size = sprite->getSize();
    // The right edge is measured from the sprite's anchor. Example: at x 50 with anchor x 10 and
    // width 100, the right edge is 140, and the content widens to 140 if it was narrower.
    const float right = sprite->getX() - sprite->getAnchor().x + size.x;
    if (right > widthOf(m_content.get()))
        m_content->Sprite::setWidth(right);
    const float bottom = sprite->getY() - sprite->getAnchor().y + size.y;
    if (bottom > heightOf(m_content.get()))
        m_content->Sprite::setHeight(bottom);
}

// ---- scrolling ---------------------------------------------------------------------------------

void ScrollPanel::setScrollFractionX(float fraction)
{
    // Example: with an overflow of 400, a fraction of 0.5 puts the content at x -200. When the
    // content fits, it is pinned at 0.
    fraction = clampFraction(fraction);
    const float overflow = getOverflowX();
    m_content->setX(overflow > 0.0f ? -overflow * fraction : 0.0f);
    // The bar's event comes back here once with its unchanged value, and stops there.
    if (const SmartPtr<Slider> bar = m_horizontalScroll)
        bar->setValue(fraction);
}

void ScrollPanel::setScrollFractionY(float fraction)
{
    fraction = clampFraction(fraction);
    const float overflow = getOverflowY();
    m_content->setY(overflow > 0.0f ? -overflow * fraction : 0.0f);
    if (const SmartPtr<Slider> bar = m_verticalScroll)
        bar->setValue(fraction);
}

void ScrollPanel::setScrollX(float x)
{
    // Example: with an overflow of 400, x -100 gives the bar a value of 0.25, and x 50 (past the
    // start) gives 0. The content is pulled back only when the bar's value actually changes: the
    // event then runs setScrollFractionX with the clamped fraction.
    m_content->setX(x);
    if (const SmartPtr<Slider> bar = m_horizontalScroll) {
        const float overflow = getOverflowX();
        bar->setValue(overflow > 0.0f ? clampFraction(-x / overflow) : 0.0f);
    }
}

void ScrollPanel::setScrollY(float y)
{
    m_content->setY(y);
    if (const SmartPtr<Slider> bar = m_verticalScroll) {
        const float overflow = getOverflowY();
        bar->setValue(overflow > 0.0f ? clampFraction(-y / overflow) : 0.0f);
    }
}

float ScrollPanel::getScrollFractionY() const
{
    const float overflow = getOverflowY();
    // Unlike the setters, this is not clamped. Content at y 40 with an overflow of 200 reports
    // -0.2.
    return overflow > 0.0f ? -m_content->getY() / overflow : 0.0f;
}

void ScrollPanel::onScrollX(Slider* slider)
{
    // A null slider is ignored.
    if (slider)
        setScrollFractionX(slider->getValue());
}

void ScrollPanel::onScrollY(Slider* slider)
{
    if (slider)
        setScrollFractionY(slider->getValue());
}

// ---- bars --------------------------------------------------------------------------------------

void ScrollPanel::setHorizontalScroll(const SmartPtr<Slider>& slider)
{
    attachScroll(m_horizontalScroll, slider, true);
}

void ScrollPanel::setVerticalScroll(const SmartPtr<Slider>& slider)
{
    attachScroll(m_verticalScroll, slider, false);
}

void ScrollPanel::setHorizontalScroll(const LuaVar& value)
{
    setHorizontalScroll(sliderFromValue(value));
}

void ScrollPanel::setVerticalScroll(const LuaVar& value)
{
    setVerticalScroll(sliderFromValue(value));
}

// Attaching does not place the bar at the panel's edge: the next setWidth or setHeight does.
void ScrollPanel::attachScroll(SmartPtr<Slider>& field, const SmartPtr<Slider>& slider, bool horizontal)
{
    // The copy keeps the new slider alive while the field is overwritten.
    const SmartPtr<Slider> bar = slider;
    // The old bar is marked obsolete and its slot is reused at once.
    if (field)
        field->setObsolete(true);
    field = bar;
    if (!bar)
        return;
    addChildRef(bar);
    // The track starts after the decrease button that stands before it.
    if (const Button* dec = bar->getDecreaseButton()) {
        if (horizontal)
            bar->setX(bar->getX() + widthOf(dec));
        else
            bar->setY(bar->getY() + heightOf(dec));
    }
    // The handler is installed only when the bar has a Lua table. A bar without one never reports
    // back to the panel.
    LuaVar table = bar->getLuaTable();
    if (table.isTable()) {
        // The slider's table may outlive either of them; the script's own handler is replaced.
        const WeakRef<GameNode> self = getWeakRef();
        const WeakRef<GameNode> weakBar = bar->getWeakRef();
        table["valueChanged"] = std::function<void()>([self, weakBar, horizontal]() {
            const SmartPtr<GameNode> panel = self.lock();
            const SmartPtr<GameNode> scroll = weakBar.lock();
            if (!panel || !scroll)
                return;
            // The static casts hold because the weak references were taken from this panel and
            // this very bar.
            auto* owner = static_cast<ScrollPanel*>(panel.get());
            auto* source = static_cast<Slider*>(scroll.get());
            horizontal ? owner->onScrollX(source) : owner->onScrollY(source);
        });
    }
    // A track end still at 0 along the bar's axis is taken as not laid out yet, so the track is
    // computed from the thumb and the bar's size.
    const Point_t<float> maxPos = bar->getMaxPos();
    if ((horizontal ? maxPos.x : maxPos.y) == 0.0f)
        bar->layoutTrack();
}

// ---- input -------------------------------------------------------------------------------------

void ScrollPanel::setScrollingEnabled(bool enabled)
{
    m_scrollingEnabled = enabled;
    // The flag blocks wheel handling here, and each attached bar is enabled or disabled along with
    // it.
    for (Slider* bar : {m_horizontalScroll.get(), m_verticalScroll.get()})
        if (bar)
            bar->setEnabled(enabled);
}

bool ScrollPanel::onMouseWheel(ScrollMessageData* scroll)
{
    // The wheel reaches the step buttons by their script handler, past their disabled state.
    if (!m_scrollingEnabled)
        return false;
    // This keeps the panel alive while the buttons' script handlers run, since those handlers may
    // detach or drop it.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (const SmartPtr<Slider> bar = m_horizontalScroll) {
        // A negative component picks the decrease button, and zero or positive picks the increase
        // button.
        if (Button* step = scroll->x < 0.0f ? bar->getDecreaseButton() : bar->getIncreaseButton())
            step->callLuaHandler("onScroll");
    }
    if (const SmartPtr<Slider> bar = m_verticalScroll) {
        if (Button* step = scroll->y < 0.0f ? bar->getDecreaseButton() : bar->getIncreaseButton())
            step->callLuaHandler("onScroll");
    }
    return false;
}

// ---- drag scrolling ----------------------------------------------------------------------------

void ScrollPanel::enableDragScrolling(bool horizontal)
{
    // The node is built once and bound to this panel. Later calls only move it to the end of the
    // child list.
    if (!m_scrollNode)
        m_scrollNode = new ScrollNode(this, horizontal);
    addChildRef(m_scrollNode);
}

} // namespace NX2
