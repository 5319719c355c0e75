/*
 * Implements a slider whose value maps linearly onto a thumb position between the track ends
 * minPos and maxPos. The thumb button lives inside a holder node, and placeThumb moves only that
 * holder. Optional step buttons sit just outside the slider's rectangle; their script callbacks
 * are replaced so they move the value by a tenth of the range. A press on the thumb or track
 * starts a drag: dragTo projects the pointer onto the track, sets the value and reports it.
 * setValue reports a change only when the value really differs, while dragTo reports on every
 * step.
 */
#include "engine/widgets/Slider.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/render/GeometryScript.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Button.h"

#include <cmath>

namespace NX2 {

// ---- registration ------------------------------------------------------------------------------

void Slider::registerClass(LuaState* state)
{
    registerLuaClass(state, "Slider", "Sprite", &Sprite::registerClass, &Slider::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void Slider::exportToLua(LuaVar& classTable)
{
    iInputListener::exportToLua(classTable);
    LuaBinder binder(classTable);
    // The thumb setter passes true so that a thumb built from an image key is anchored at its
    // centre. The description keys are button, incButton and decButton.
    binder.setter("setButton", [](Slider* s, LuaVar value) { s->setButton(buttonFromValue(value, true)); }, {"button"});
    binder.setter("setIncreaseButton",
        [](Slider* s, LuaVar value) { s->setIncreaseButton(buttonFromValue(value, false)); }, {"incButton"});
    binder.setter("setDecreaseButton",
        [](Slider* s, LuaVar value) { s->setDecreaseButton(buttonFromValue(value, false)); }, {"decButton"});
    binder.setter("setEnabled", &Slider::setEnabled, {"enabled"});
    binder.setter("setValue", &Slider::setValue, {"value"});
    binder.setter("setMinValue", &Slider::setMinValue, {"minValue"});
    binder.setter("setMaxValue", &Slider::setMaxValue, {"maxValue"});
    binder.setter("setVertical", &Slider::setVertical, {"vertical"});
    // One table argument names the point: slider.minPos = {x = 10, y = 4}.
    binder.setter("setMinPos", &Slider::setMinPos, {"minPos"})->setParameter("").setParameter("x").setParameter("y");
    binder.setter("setMaxPos", &Slider::setMaxPos, {"maxPos"})->setParameter("").setParameter("x").setParameter("y");
    binder.getter("getButton", &Slider::getButton, {"button"});
    binder.getter("getIncreaseButton", &Slider::getIncreaseButton, {"increaseButton"});
    binder.getter("getDecreaseButton", &Slider::getDecreaseButton, {"decreaseButton"});
    binder.getter("isEnabled", &Slider::isEnabled, {"enabled"});
    binder.getter("getValue", &Slider::getValue, {"value"});
    binder.getter("getMinValue", &Slider::getMinValue, {"minValue"});
    binder.getter("getMaxValue", &Slider::getMaxValue, {"maxValue"});
    binder.getter("isVertical", &Slider::isVertical, {"vertical"});
    LuaState* state = classTable.getState();
    // Each read builds a fresh table from the current point.
    binder.getter("getMinPos", [state](Slider* s) { return newPointTable(state, s->getMinPos()); }, {"minPos"});
    binder.getter("getMaxPos", [state](Slider* s) { return newPointTable(state, s->getMaxPos()); }, {"maxPos"});
    binder.getter("getTotalWidth", &Slider::getTotalWidth, {"totalWidth"});
    binder.getter("getTotalHeight", &Slider::getTotalHeight, {"totalHeight"});
}

SmartPtr<Button> Slider::buttonFromValue(const LuaVar& value, bool thumb)
{
    // A description table is built through the object factory. If the factory is missing, or the
    // result is not a Button, the answer is null.
    if (value.isTable()) {
        // A live object's table is never read as a description, whatever its class.
        if (!value.getRawCpp().isNil())
            return dynamic_cast<Button*>(LuaObject::fromLink(value.getCppPointer()));
        Application* app = Application::getInstance();
        ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
        if (!factory)
            return nullptr;
        const SmartPtr<GameNode> made = factory->create(value);
        return dynamic_cast<Button*>(made.get());
    }
    // A string is taken as an image key in the resource manager. A value that is neither a table
    // nor a string yields null.
    utf8string key;
    if (!value.tryGetString(key))
        return nullptr;
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // Without a resource manager the button is still made, with no image.
    SmartPtr<Button> button(new Button(resources ? resources->getImage(key) : nullptr, 0.0f, 0.0f));
    // A centred thumb makes the holder's position the thumb's middle, which is what layoutTrack's
    // ends assume.
    if (thumb)
        button->setAnchorType(AnchorPoint::CENTER);
    return button;
}

// ---- construction ------------------------------------------------------------------------------

Slider::Slider() : m_thumbHolder(new GameNode())
{
    // The thumb holder is created here but is added as a child only in setup.
    setLuaClass("Slider");
}

Slider::~Slider()
{
    m_decButton = nullptr;
    m_incButton = nullptr;
    m_button = nullptr;
    m_thumbHolder = nullptr;
}

// ---- description -------------------------------------------------------------------------------

void Slider::setup(const LuaVar& description)
{
    // The parent check keeps a repeated setup from adding the holder twice.
    if (!m_thumbHolder->getParent())
        addChildRef(m_thumbHolder);
    const LuaVar vertical = description["vertical"].toLuaVar();
    if (vertical.isBoolean())
        m_vertical = vertical.isTrue();
    // Track ends and the range are read before the value. This way setValue places the thumb on
    // the described range, and it fires valueChanged only if the value differs from the current
    // one.
    description.readFloat("minX", m_minPos.x);
    description.readFloat("minY", m_minPos.y);
    description.readFloat("maxX", m_maxPos.x);
    description.readFloat("maxY", m_maxPos.y);
    float number = 0.0f;
    if (description.readFloat("minValue", number))
        setMinValue(number);
    if (description.readFloat("maxValue", number))
        setMaxValue(number);
    if (description.readFloat("value", number))
        setValue(number);
    Sprite::setup(description);
    iInputListener::loadDescription(description);
    // The step buttons are placed after Sprite::setup, because their positions come from the
    // slider's final size.
    placeStepButtons();
    placeThumb();
}

void Slider::saveDescription(LuaVar& description)
{
    Sprite::saveDescription(description);
    iInputListener::saveDescription(description);
    // Only values that differ from the reset defaults are written. The track ends are written as
    // separate x and y keys, the same keys setup reads.
    if (!m_enabled)
        description["enabled"] = false;
    if (m_vertical)
        description["vertical"] = true;
    if (m_minPos.x != 0.0f)
        description["minX"] = m_minPos.x;
    if (m_minPos.y != 0.0f)
        description["minY"] = m_minPos.y;
    if (m_maxPos.x != 0.0f)
        description["maxX"] = m_maxPos.x;
    if (m_maxPos.y != 0.0f)
        description["maxY"] = m_maxPos.y;
    if (m_minValue != 0.0f)
        description["minValue"] = m_minValue;
    if (m_maxValue != 1.0f)
        description["maxValue"] = m_maxValue;
    if (m_value != 0.0f)
        description["value"] = m_value;
}

// The thumb holder stays where it is.
void Slider::reset()
{
    Sprite::reset();
    iInputListener::resetInputFlags();
    m_enabled = true;
    m_value = 0.0f;
    m_minValue = 0.0f;
    m_maxValue = 1.0f;
    m_vertical = false;
    m_minPos = {0.0f, 0.0f};
    m_maxPos = {0.0f, 0.0f};
    m_grabOffset = {0.0f, 0.0f};
    // Each button is marked obsolete and its field cleared, so the slider holds no thumb or step
    // buttons afterwards.
    for (SmartPtr<Button>* field : {&m_button, &m_incButton, &m_decButton}) {
        if (*field)
            (*field)->setObsolete(true);
        *field = nullptr;
    }
}

// ---- value -------------------------------------------------------------------------------------

void Slider::setValue(float value)
{
    // Non-finite values are logged and dropped, leaving the value and thumb as they were.
    if (!std::isfinite(value)) {
        logf("Slider '%s': refused the value %f.\n", getName().c_str(), static_cast<double>(value));
        return;
    }
    // Setting the same value again still re-places the thumb but reports nothing.
    const bool changed = value != m_value;
    m_value = value;
    placeThumb();
    if (changed)
        callLuaHandler("valueChanged");
}

void Slider::setMinValue(float value)
{
    m_minValue = value;
    placeThumb();
}

void Slider::setMaxValue(float value)
{
    m_maxValue = value;
    placeThumb();
}

void Slider::placeThumb()
{
    const float range = m_maxValue - m_minValue;
    // Example: with a range of 0 to 1, minPos (10, 0), maxPos (110, 0) and a value of 0.25, the
    // holder goes to x 35. An empty range puts the thumb at minPos.
    float fraction = range != 0.0f ? std::fabs((m_value - m_minValue) / range) : 0.0f;
    if (!std::isfinite(fraction))
        fraction = 0.0f;
    m_thumbHolder->setX(m_minPos.x + (m_maxPos.x - m_minPos.x) * fraction);
    m_thumbHolder->setY(m_minPos.y + (m_maxPos.y - m_minPos.y) * fraction);
}

void Slider::increase()
{
    // The step is a tenth of the range. With a range of 0 to 1, a value of 0.95 becomes 1.05 and
    // is held at 1.
    float value = m_value + (m_maxValue - m_minValue) / 10.0f;
    if (value > m_maxValue)
        value = m_maxValue;
    setValue(value);
}

void Slider::decrease()
{
    // Decreasing is held at minValue the same way.
    float value = m_value - (m_maxValue - m_minValue) / 10.0f;
    if (m_minValue > value)
        value = m_minValue;
    setValue(value);
}

void Slider::setEnabled(bool enabled)
{
    // An unchanged state returns early without touching the buttons.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    for (Button* button : {m_button.get(), m_incButton.get(), m_decButton.get()})
        if (button)
            button->setEnabled(enabled);
}

// ---- buttons and layout ------------------------------------------------------------------------

void Slider::setButton(const SmartPtr<Button>& button)
{
    // Held here: the field may be the caller's only reference.
    const SmartPtr<Button> thumb = button;
    if (m_button)
        m_button->setObsolete(true);
    m_button = thumb;
    if (!thumb)
        return;
    // The thumb goes into the holder, so moving the holder carries the thumb along.
    m_thumbHolder->addChildRef(thumb);
    // The thumb's own input handling is switched off and its state reset. The slider's mouse
    // handlers then set its pressed and over states.
    if (thumb->isSelfInputActive()) {
        thumb->setSelfInputActive(false);
        thumb->resetInputState();
    }
    // Re-applying the current value places the new thumb. Because the value is unchanged, no event
    // fires.
    setValue(m_value);
}

void Slider::setIncreaseButton(const SmartPtr<Button>& button)
{
    setStepButton(m_incButton, button, true);
}

void Slider::setDecreaseButton(const SmartPtr<Button>& button)
{
    setStepButton(m_decButton, button, false);
}

void Slider::setStepButton(SmartPtr<Button>& field, const SmartPtr<Button>& button, bool increasing)
{
    const SmartPtr<Button> step = button;
    if (field)
        field->setObsolete(true);
    field = step;
    if (step) {
        // The step button is a direct child of the slider, not of the holder, so it stays put
        // while the thumb moves.
        addChildRef(step);
        // The callback slot is replaced only when the button has a Lua table. The increasing flag
        // chooses between increase and decrease.
        LuaTableRef slot = step->getCallback();
        if (slot.getTable().isTable()) {
            // The button's table may outlive the slider.
            const WeakRef<GameNode> self = getWeakRef();
            slot = std::function<void()>([self, increasing]() {
                const SmartPtr<GameNode> alive = self.lock();
                if (auto* slider = static_cast<Slider*>(alive.get()))
                    increasing ? slider->increase() : slider->decrease();
            });
        }
    }
    placeStepButtons();
}

void Slider::placeStepButtons()
{
    const Point_t<float> size = getSize();
    // Centres are floored: a width of 15 gives 7.
    const float midX = std::floor(size.x / 2.0f);
    const float midY = std::floor(size.y / 2.0f);
    auto place = [](Button* button, int32_t anchor, float x, float y) {
        if (!button)
            return;
        button->setAnchorType(anchor);
        button->setX(x);
        button->setY(y);
    };
    // Vertical: the decrease button hangs above the top edge, anchored at its bottom, and the
    // increase button hangs below the bottom edge, anchored at its top. Horizontal: the same
    // happens left and right. The buttons therefore lie outside the slider's own rectangle.
    if (m_vertical) {
        place(m_decButton.get(), AnchorPoint::BOTTOM, midX, 0.0f);
        place(m_incButton.get(), AnchorPoint::TOP, midX, size.y);
    } else {
        place(m_decButton.get(), AnchorPoint::RIGHT, 0.0f, midY);
        place(m_incButton.get(), AnchorPoint::LEFT, size.x, midY);
    }
}

float Slider::getTotalWidth() const
{
    float width = getSize().x;
    // Step buttons count only along the slider's axis. A horizontal slider 200 wide with two
    // 16-wide buttons is 232 in total.
    if (!m_vertical) {
        for (const Button* button : {m_incButton.get(), m_decButton.get()})
            if (button)
                width += button->getSize().x;
    }
    return width;
}

float Slider::getTotalHeight() const
{
    float height = getSize().y;
    if (m_vertical) {
        for (const Button* button : {m_incButton.get(), m_decButton.get()})
            if (button)
                height += button->getSize().y;
    }
    return height;
}

void Slider::layoutTrack()
{
    // The ends are inset by half the thumb so the thumb stays fully on the track. On a horizontal
    // track 200 by 16 with a thumb 20 wide, minPos is (10, 8) and maxPos is (190, 8). Without a
    // thumb the ends are left as they are.
    if (m_button) {
        const Point_t<float> thumb = m_button->getSize();
        const Point_t<float> track = getSize();
        if (m_vertical) {
            m_minPos = {track.x / 2.0f, thumb.y / 2.0f};
            m_maxPos = {track.x / 2.0f, track.y - thumb.y / 2.0f};
        } else {
            m_minPos = {thumb.x / 2.0f, track.y / 2.0f};
            m_maxPos = {track.x - thumb.x / 2.0f, track.y / 2.0f};
        }
    }
    placeThumb();
}

// ---- input -------------------------------------------------------------------------------------

void Slider::dragTo(float x, float y)
{
    // The grab offset holds the slider's screen location, plus the pointer's offset from the thumb
    // when the thumb was hit. This gives the pointer relative to the slider in screen units, which
    // the difference of two toLocal calls turns into a local offset.
    const Point_t<float> screen{x - m_grabOffset.x, y - m_grabOffset.y};
    const Point_t<float> local = toLocal(screen.x, screen.y) - toLocal(0.0f, 0.0f);
    const Point_t<float> track = m_maxPos - m_minPos;
    const float length2 = track.x * track.x + track.y * track.y;
    Point_t<float> place = m_minPos;
    float value = m_value;
    // A track of no length has nowhere to go: the thumb rests at minPos and the value stays.
    if (length2 > 0.0f) {
        const Point_t<float> fromMin = local - m_minPos;
        const Point_t<float> fromMax = local - m_maxPos;
        // t1 is the projection past minPos and t2 the projection short of maxPos. Together they
        // add up to the squared track length, so share is the fraction along the track. Example:
        // ends (10, 8) and (190, 8) with the pointer at (100, 30) give t1 = t2 = 16200, share 0.5
        // and a place of (100, 8).
        const float t1 = fromMin.x * track.x + fromMin.y * track.y;
        const float t2 = -(fromMax.x * track.x + fromMax.y * track.y);
        if (t1 < 0.0f) {
            place = m_minPos;
        } else if (t2 < 0.0f) {
            place = m_maxPos;
        } else {
            const float share = t1 / (t1 + t2);
            place = {m_minPos.x + track.x * share, m_minPos.y + track.y * share};
        }
        const Point_t<float> along = place - m_minPos;
        // The value comes from the distance along the track, so it always runs from minValue
        // toward maxValue. A non-finite result keeps the old value.
        value = m_minValue + (m_maxValue - m_minValue) *
                                 (std::sqrt(along.x * along.x + along.y * along.y) / std::sqrt(length2));
        if (!std::isfinite(value))
            value = m_value;
    }
    // The holder is moved directly, and m_value is written without setValue, so the event below is
    // the only report.
    m_thumbHolder->setLocation(place.x, place.y);
    m_value = value;
    // Every drag step reports, changed or not.
    callLuaHandler("valueChanged");
}

bool Slider::onMouseLeftDown(MouseMessageData* mouse)
{
    if (!m_button)
        return false;
    // A slider without a thumb never takes a press. The thumb test is made before the enabled
    // test.
    const bool hitThumb = m_button->isInside(mouse->x, mouse->y);
    if (!m_enabled)
        return false;
    // Only a press on the thumb or on the slider's own area starts a drag. Presses on the step
    // buttons outside it do not.
    if (!hitThumb && !Sprite::isInside(mouse->x, mouse->y))
        return false;
    // The value's handler may drop the slider; it lives until the press is handled.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    // A press on the bare track keeps no thumb offset, so the thumb's centre jumps to the pointer.
    m_grabOffset = getScreenLocation();
    if (hitThumb) {
        // A press on the thumb keeps the pointer's offset from it.
        const Point_t<float> holder = m_thumbHolder->getScreenLocation();
        m_grabOffset = m_grabOffset + Point_t<float>{mouse->x - holder.x, mouse->y - holder.y};
    }
    dragTo(mouse->x, mouse->y);
    if (const SmartPtr<Button> thumb = m_button) {
        thumb->setState(Button::STATE_PRESSED, true);
        thumb->setState(Button::STATE_OVER, true);
    }
    // A handled press is consumed, so the widgets behind it do not see it.
    return true;
}

bool Slider::onMouseMoved(MouseMessageData* mouse)
{
    if (!m_enabled || !m_button)
        return false;
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    // While the thumb is pressed the move drags it. Otherwise the move only updates its hover
    // state.
    if (m_button->isPressed())
        dragTo(mouse->x, mouse->y);
    else
        m_button->setState(Button::STATE_OVER, m_button->isInside(mouse->x, mouse->y));
    // The listeners behind still see the move.
    return false;
}

bool Slider::onMouseLeftUp(MouseMessageData* mouse)
{
    if (!m_button)
        return false;
    const bool hitThumb = m_button->isInside(mouse->x, mouse->y);
    // The release is consumed only when a drag was running on an enabled slider and the pointer is
    // over the thumb or the slider's area.
    const bool consumed =
        m_enabled && m_button->isPressed() && (hitThumb || Sprite::isInside(mouse->x, mouse->y));
    // Also while disabled: a press held through setEnabled(false) ends here.
    m_button->setState(Button::STATE_OVER, hitThumb);
    m_button->setState(Button::STATE_PRESSED, false);
    return consumed;
}

} // namespace NX2
