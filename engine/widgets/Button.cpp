/*
 * Implements a clickable sprite whose image frame follows its enabled, hovered and pressed state.
 * It fires a script onClick handler from a mouse release, a mouse press or a fire key, and can
 * play a flash animation first. The input handlers change state bits through setState, which calls
 * updateFrame to pick the frame, feedback alpha, cursor registration and label style. click plays
 * the "click" sound and then either starts the flash, whose trailing modifier calls fireOnClick,
 * or calls fireOnClick at once; during the flash a read input lock may be held until that report
 * runs. draw adds the optional highlight image, down-scaling and an additive feedback overlay.
 */
#include "engine/widgets/Button.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Lockable.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/media/Sound.h"
#include "engine/render/Graphics.h"
#include "engine/render/Quad.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ObjectFactory.h"
#include "engine/script/ObjectHandles.h"
#include "engine/widgets/Label.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

// A downScale within this distance of 1 counts as no scaling.
constexpr float DOWN_SCALE_EPSILON = 0.001f;
// Blend mode passed to graphics for the feedback overlay.
constexpr int32_t BLEND_ADDITIVE = 1;
// The overlay fades in and out three times over the flash.
constexpr int32_t FLASH_FADES = 6;

// Process-wide hook. Once setSoundPlayer sets it, it receives every button sound key instead of
// the resource manager.
Button::SoundPlayer& soundPlayer()
{
    static Button::SoundPlayer player;
    return player;
}

// The engine's own sounds by resource key: once, at volume 1, centred, at the sound's own pitch.
void playEngineSound(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    if (const std::shared_ptr<Sound> sound = resources ? resources->getSound(key) : nullptr)
        sound->play(false, 1.0f, 0.0f, 1.0f);
}

// Null when there is no application or resource manager.
std::shared_ptr<Image> imageOfKey(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage(key) : std::shared_ptr<Image>();
}

} // namespace

// ---- registration ------------------------------------------------------------------------------

void Button::registerClass(LuaState* state)
{
    // Declares "Button" on top of "Sprite", with exportToLua filling the class table.
    registerLuaClass(state, "Button", "Sprite", &Sprite::registerClass, &Button::exportToLua);
}

void Button::setSoundPlayer(SoundPlayer player)
{
    soundPlayer() = std::move(player);
}

// ---- binding -----------------------------------------------------------------------------------

void Button::exportToLua(LuaVar& classTable)
{
    iInputListener::exportToLua(classTable);
    iHitMask::exportToLua(classTable);
    LuaBinder binder(classTable);
    binder.setter("setEnabled", [](Button* button, bool enabled) { button->setEnabled(enabled); }, {"enabled"});
    binder.getter("isEnabled", &Button::isEnabled, {"enabled"});
    binder.setter("setCaption", &Button::setCaption, {"text"});
    binder.getter("getText", &Button::getText, {"text"});
    binder.getter("getLabel", &Button::getLabel, {"label"});
    binder.propertySetter("highlightAlpha", &Button::setHighlightAlpha);
    binder.propertySetter("downScale", &Button::setDownScale);
    binder.propertyGetter("downScale", &Button::getDownScale);
    binder.method("setSoundId", &Button::setSoundId);
}

// ---- construction ------------------------------------------------------------------------------

Button::Button()
{
    setLuaClass("Button");
}

Button::Button(const std::shared_ptr<Image>& image, float x, float y) : Sprite(image, x, y)
{
    setLuaClass("Button");
    // Picks the frame for the initial state at once, so the sprite does not keep showing whatever
    // frame it started with.
    updateFrame();
}

Button::~Button()
{
    // The label link is dropped, any lock the flash took is released, and the cursor link is
    // unregistered.
    m_label = nullptr;
    releaseInputLock();
    m_cursorLink.setRegistered(false);
}

// ---- description -------------------------------------------------------------------------------

void Button::setup(const LuaVar& description)
{
    Sprite::setup(description);
    iHitMask::readProperties(description);
    iInputListener::loadDescription(description);

    const LuaVar enabled = description.getFirstOf("enabled");
    // Only a boolean changes the enabled state; when the key is absent the state is left as it is.
    if (enabled.isBoolean())
        setEnabled(enabled.isTrue());
    description.readBool("hasHighlightFrame", m_hasHighlightFrame);
    description.readBool("hasPressedDownFrame", m_hasPressedDownFrame);
    description.readFloat("currentFeedbackAlpha", m_feedbackAlpha);
    description.readBool("fireOnDown", m_fireOnDown);
    description.readBool("blockInputDuringFlash", m_blockInputDuringFlash);

    const LuaVar sounds = description["sounds"].toLuaVar();
    // Entries merge into the existing table: the same keys are overwritten and others are kept.
    if (sounds.isTable()) {
        if (!m_sounds.isTable())
            m_sounds = sounds.newTable();
        for (auto entry = sounds.begin(); entry != sounds.end(); ++entry)
            m_sounds[entry->key] = entry->value;
    }

    const LuaVar flash = description["flash"].toLuaVar();
    // A number is the flash length as given, true selects the default length, and false sets -1.
    // click flashes only for positive lengths.
    if (flash.isNumber())
        m_flash = flash.toInt();
    else if (flash.isBoolean())
        m_flash = flash.isTrue() ? DEFAULT_FLASH_MS : -1;

    // Each description key stores its id under an event name. "section" is not an event: playSound
    // appends it to every key.
    static const char* const SOUND_KEYS[][2] = {
        {"clickSound", "click"}, {"overSound", "over"}, {"disabledSound", "disabled"}, {"soundSection", "section"}};
    for (const auto& [key, event] : SOUND_KEYS) {
        utf8string id;
        if (description.readString(key, id))
            setSoundId(event, id);
    }

    const LuaVar fireKeys = description["fireKey"].toLuaVar();
    if (fireKeys.isTable()) {
        // Each string value in the fireKey table becomes a fire key; other values are skipped.
        for (auto entry = fireKeys.begin(); entry != fireKeys.end(); ++entry) {
            utf8string text;
            if (entry->value.tryGetString(text))
                addFireKey(text);
        }
    }

    const LuaVar onClick = description["onClick"].toLuaVar();
    // Without an object table there is nowhere to store the handler, so onClick is ignored.
    if (luaTable.isTable()) {
        utf8string code;
        if (onClick.tryGetString(code)) {
            // The source is kept so saveDescription can write it back.
            luaTable["__onClickString"] = code;
            // The code's result is the handler.
            luaTable["onClick"] = luaTable.runWithSelf(code);
        } else if (onClick.isCallable()) {
            luaTable["onClick"] = onClick;
        }
    }

    readHighlightImage(description);
    readLabel(description);
}

void Button::readHighlightImage(const LuaVar& description)
{
    const LuaVar value = description["highlightImage"].toLuaVar();
    utf8string key;
    if (value.isLightUserdata()) {
        // Only a live image counts; any other engine object is not a highlight.
        if (auto image = objectFromHandleAs<Image>(value))
            m_highlightImage = image;
    } else if (value.tryGetString(key)) {
        utf8string section;
        // A key without a colon gets the description's section appended, for example "glow" with
        // section "menu" becomes "glow:menu".
        if (key.find(':') < 0 && description.readString("section", section))
            key = key + ":" + section;
        m_highlightImage = imageOfKey(key);
    }
}

void Button::saveDescription(LuaVar& description)
{
    Sprite::saveDescription(description);
    iHitMask::writeProperties(description);
    iInputListener::saveDescription(description);

    // Only a disabled state is written, because setup leaves the state unchanged when "enabled" is
    // absent.
    if (!isEnabled())
        description["enabled"] = false;
    description["hasHighlightFrame"] = m_hasHighlightFrame;
    if (m_sounds.isTable()) {
        LuaVar sounds = description["sounds"].toLuaVar();
        // Sounds merge into a "sounds" table the description may already hold.
        if (!sounds.isTable()) {
            sounds = description.newTable();
            description["sounds"] = sounds;
        }
        for (auto entry = m_sounds.begin(); entry != m_sounds.end(); ++entry)
            sounds[entry->key] = entry->value;
    }
    if (!m_fireKeys.empty()) {
        LuaVar keys = description.newTable();
        int index = 1;
        // Each character is written as "#" plus its hex code, the form addFireKey reads back:
        // Enter (13) becomes "#D".
        for (const KeyStroke& stroke : m_fireKeys)
            keys[index++] = formatString("#%X", stroke.character);
        description["fireKey"] = keys;
    }
    if (luaTable.isTable())
        description["__onClickString"] = luaTable["__onClickString"].toLuaVar();
}

// The label and the highlight image stay.
void Button::reset()
{
    Sprite::reset();
    iHitMask::reset();
    iInputListener::resetInputFlags();
    m_state = 0;
    m_cursorLink.setRegistered(false);
    m_fireKeys.clear();
    releaseInputLock();
    m_flash = -1;
    m_blockInputDuringFlash = true;
    m_feedbackAlpha = 0.0f;
    m_hasHighlightFrame = true;
    m_hasPressedDownFrame = true;
    m_fireOnDown = false;
    m_highlightAlpha = 0.0f;
    m_downScale = 1.0f;
    // A new empty table is made from the old one's interpreter, and only when a table existed.
    if (m_sounds.isTable())
        m_sounds = m_sounds.newTable();
}

// ---- state and frame ---------------------------------------------------------------------------

void Button::setState(uint32_t mask, bool on)
{
    // A mask counts as on only when all its bits are set. A partly set mask is therefore "off",
    // and clearing it returns here without change; only a real change recomputes the frame.
    if (((m_state & mask) == mask) == on)
        return;
    if (on)
        m_state |= mask;
    else
        m_state &= ~mask;
    updateFrame();
}

void Button::updateFrame()
{
    const bool over = isOver();
    const bool pressed = isPressed();
    // The cursor link is registered only while the live, enabled button is hovered or pressed.
    m_cursorLink.setRegistered(!isObsolete() && isEnabled() && (over || pressed));

    // Frames run normal, then highlight (if h), then pressed (if p), then disabled, so a missing
    // frame shifts the later indices down.
    const int32_t h = m_hasHighlightFrame ? 1 : 0;
    const int32_t p = m_hasPressedDownFrame ? 1 : 0;
    int32_t frame = 0;
    if (!isEnabled()) {
        // With both optional frames the disabled frame is 3, with one of them 2, with neither 1.
        frame = 2 + h - (1 - p);
        m_feedbackAlpha = 0.0f;
    } else if (pressed && over) {
        // With both frames this is 2; without a pressed frame it is the highlight frame 1; with
        // neither it is 0.
        frame = 1 + h - (1 - p);
        m_feedbackAlpha = m_highlightAlpha;
    } else if (pressed) {
        // Dragged off: the highlight frame, or the pressed one when there is no highlight frame.
        if (h || p) {
            // With neither optional frame, the frame stays 0 and the feedback alpha keeps its
            // earlier value.
            frame = 1;
            m_feedbackAlpha = 0.0f;
        }
    } else if (over) {
        frame = h;
        m_feedbackAlpha = m_highlightAlpha;
    } else {
        m_feedbackAlpha = 0.0f;
    }
    // Indices past the image are clamped: asking a two-frame image for frame 3 shows frame 1.
    if (const std::shared_ptr<Image>& image = getImage(); image && frame >= image->getFrameCount())
        frame = image->getFrameCount() - 1;
    setFrame(frame);
    // The caption's style is reapplied on every state change.
    applyLabelStyle();
}

void Button::setImage(const std::shared_ptr<Image>& image)
{
    // The same image keeps its frame untouched.
    if (image == getImage())
        return;
    Sprite::setImage(image);
    updateFrame();
}

std::shared_ptr<ImageFrame> Button::getHitMaskFrame()
{
    const std::shared_ptr<Image>& image = getImage();
    // The hit mask always comes from the first frame, whatever frame is shown.
    return image ? image->getFirstFrame() : nullptr;
}

bool Button::isInside(float x, float y) const
{
    if (!Sprite::isInside(x, y))
        return false;
    const Point_t<float> local = toLocal(x, y);
    // The box test comes first; the pixel test then uses local coordinates truncated to integers.
    return const_cast<Button*>(this)->hitTest(static_cast<int32_t>(local.x), static_cast<int32_t>(local.y)) != Miss;
}

void Button::onInputLost()
{
    // One change for both bits: setState counts a mask as set only when all of it is.
    if (m_state & (STATE_OVER | STATE_PRESSED)) {
        m_state &= ~(STATE_OVER | STATE_PRESSED);
        updateFrame();
    }
    m_cursorLink.setRegistered(false);
    releaseInputLock();
}

LuaTableRef Button::getCallback()
{
    // The reference names the "onClick" field of the object table, not a function value.
    return LuaTableRef(luaTable, LuaVar(luaTable.getState(), "onClick"));
}

std::shared_ptr<Modifier> Button::parseAnimation(AnimTree& builder, const LuaVar& description, int duration)
{
    std::shared_ptr<Modifier> last = Sprite::parseAnimation(builder, description, duration);
    const LuaVar enabled = description["enabled"].toLuaVar();
    if (enabled.isBoolean()) {
        const bool value = enabled.isTrue();
        // A boolean "enabled" in an animation description adds a timed setEnabled call, which
        // becomes the returned last modifier.
        last = builder.addAnimation(this, makeModifierMemberCall(this, &Button::setEnabled, value), duration);
    }
    return last;
}

// ---- input -------------------------------------------------------------------------------------

bool Button::onMouseMoved(MouseMessageData* mouse)
{
    const bool leftHeld = (mouse->buttons & MOUSE_LEFT) != 0;
    // Hover follows the pointer unless the left button is held while this button is not pressed.
    if (isPressed() || !leftHeld) {
        const bool inside = isInside(mouse->x, mouse->y);
        const bool entering = inside && !isOver();
        setState(STATE_OVER, inside);
        // The "over" sound plays only on entering an enabled button, not on every move.
        if (entering && isEnabled())
            playSound("over");
    } else {
        // A drag that began elsewhere does not light the button up.
        setState(STATE_OVER, false);
    }
    // Moves are never claimed as handled.
    return false;
}

bool Button::onMouseLeftDown(MouseMessageData* mouse)
{
    // The click's script may drop the button; it lives until the press is handled.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    const bool inside = isInside(mouse->x, mouse->y);
    setState(STATE_OVER, inside);
    // A press outside the button is not claimed.
    if (!inside)
        return false;
    if (!isEnabled()) {
        playSound("disabled");
        return false;
    }
    // By default a press only arms the button, and the click fires on release.
    if (!m_fireOnDown) {
        setState(STATE_PRESSED, true);
        return true;
    }
    const bool clicked = click(mouse->x, mouse->y);
    // click always returns true, so hover is cleared until the next move sets it again.
    setState(STATE_OVER, !clicked);
    setState(STATE_PRESSED, false);
    return clicked;
}

bool Button::onMouseLeftUp(MouseMessageData* mouse)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    const bool inside = isInside(mouse->x, mouse->y);
    bool clicked = false;
    // A click needs the release inside an enabled button that this press armed.
    if (inside && isEnabled() && isPressed()) {
        clicked = click(mouse->x, mouse->y);
        setState(STATE_OVER, !clicked);
    } else if (inside && isEnabled()) {
        // The press began elsewhere, or the click already fired on it.
        setState(STATE_OVER, !m_fireOnDown);
    } else {
        setState(STATE_OVER, inside);
    }
    // The pressed state ends on every release, inside or outside.
    setState(STATE_PRESSED, false);
    return clicked;
}

bool Button::isFireKey(const KeyboardMessageData* key) const
{
    // The keyboard message is compared as a whole KeyStroke, using KeyStroke's own equality.
    return std::find(m_fireKeys.begin(), m_fireKeys.end(), static_cast<const KeyStroke&>(*key)) != m_fireKeys.end();
}

void Button::addFireKey(const utf8string& text)
{
    KeyStroke stroke;
    // "#" and hexadecimal digits name a character by its code ("#D" is Enter's).
    stroke.character = text.str().starts_with("#") ? static_cast<uint32_t>(parseInt(text)) : text.charAt(0);
    // Fire keys match by character and case-folded text, with key 0.
    stroke.text = caseFoldCodePoint(stroke.character);
    stroke.key = 0;
    m_fireKeys.push_back(stroke);
}

bool Button::onKeyDown(KeyboardMessageData* key)
{
    if (!isEnabled() || !isFireKey(key))
        return false;
    // A key press only arms the button; the click fires on key up.
    setState(STATE_PRESSED, true);
    return true;
}

bool Button::onKeyUp(KeyboardMessageData* key)
{
    if (!isEnabled() || !isFireKey(key))
        return false;
    // Kept alive because the handler may drop the button, as with mouse clicks.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    const Point_t<float> center = getScreenCenter();
    // A key has no pointer, so the button's screen centre is passed; click does not read the
    // position.
    const bool clicked = click(center.x, center.y);
    setState(STATE_PRESSED, false);
    return clicked;
}

// ---- click, flash and report -------------------------------------------------------------------

bool Button::click(float /*x*/, float /*y*/)
{
    playSound("click");
    // When a flash starts, onClick waits for its end. With no positive length, or when the flash
    // cannot start, onClick fires now; the result is true either way.
    if (m_flash > 0 && startFlash())
        return true;
    fireOnClick();
    return true;
}

// The flash and the report after it hang in a group of the current scene's root. Both have the
// button as client, so cancelling its animations (or its going) stops them, and reach it only
// weakly. The report owns the input lock: however the flash ends, input comes back with it.
bool Button::startFlash()
{
    Application* app = Application::getInstance();
    InputHandler* input = app ? app->getInputHandler() : nullptr;
    SceneManager* scenes = app ? app->getSceneManager() : nullptr;
    // Without these the flash cannot run, and click falls back to firing directly.
    if (!input || !app->getAnimTree() || !scenes || !scenes->getCurrentScene())
        return false;
    const std::shared_ptr<ModifierGroup> group = AnimTree::addToCurrentScene(utf8string());
    if (!group)
        return false;

    // The report closure owns the holder; m_inputLock keeps only a weak link to it.
    auto lock = std::make_shared<LockHolder>();
    // A refused lock leaves input running; the flash runs all the same.
    if (m_blockInputDuringFlash)
        *lock = LockHolder(input->getInputLock(), Lockable::LOCK_READ);
    m_inputLock = lock;

    const WeakRef<GameNode> self = getWeakRef();
    // Each fade lasts m_flash / 6 with integer division: 600 gives 100, and six back-and-forth
    // repeats make three fade-in/out pairs.
    auto flash = makeModifierFractionFunc(m_flash / FLASH_FADES, -1, [self](float fraction) {
        if (const SmartPtr<GameNode> alive = self.lock())
            static_cast<Button*>(alive.get())->setFeedbackAlpha(fraction);
    });
    flash->setRepeatCount(FLASH_FADES);
    flash->setBackAndForth(true);
    flash->setClient(this);
    group->add(flash);
    // The report is a child of the flash modifier and captures the lock holder.
    flash->add(makeModifierFunction(this, [self, lock]() {
        if (const SmartPtr<GameNode> alive = self.lock())
            static_cast<Button*>(alive.get())->fireOnClick();
    }));
    return true;
}

void Button::fireOnClick()
{
    // Input is released before the handler runs, and the overlay is turned off.
    releaseInputLock();
    m_feedbackAlpha = 0.0f;
    callLuaHandler("onClick");
}

void Button::releaseInputLock()
{
    if (const std::shared_ptr<LockHolder> lock = m_inputLock.lock())
        lock->release();
    // The weak link is cleared even when the holder has already gone.
    m_inputLock.reset();
}

bool Button::holdsInputLock() const
{
    const std::shared_ptr<LockHolder> lock = m_inputLock.lock();
    // True only while the holder lives and still holds its lock.
    return lock && lock->isLocked();
}

// ---- sounds ------------------------------------------------------------------------------------

void Button::setSoundId(const utf8string& event, const utf8string& id)
{
    if (!id.empty()) {
        if (!m_sounds.isTable()) {
            // Without an interpreter no table can be made, so the id is dropped.
            if (!luaTable.hasInterpreter())
                return;
            m_sounds = luaTable.newTable();
        }
        m_sounds[event] = id;
    } else if (m_sounds.isTable()) {
        // An empty id clears the event by storing nil.
        m_sounds[event] = LuaVar();
    }
}

void Button::playSound(const utf8string& event)
{
    if (!m_sounds.isTable())
        return;
    utf8string key;
    if (!m_sounds[event].toLuaVar().tryGetString(key))
        return;
    utf8string section;
    // For example, id "tap" with section "ui" plays "tap:ui"; an empty section adds nothing.
    if (m_sounds["section"].toLuaVar().tryGetString(section) && !section.empty())
        key = key + ":" + section;
    // The hook, when set, takes precedence over the resource manager.
    if (soundPlayer())
        soundPlayer()(key);
    else
        playEngineSound(key);
}

// ---- drawing -----------------------------------------------------------------------------------

void Button::draw(Graphics& graphics)
{
    graphics.copyFrom(*this);
    const Quad* quad = graphics.getQuad();
    const Rectangle_t<float> bounds = quad ? quad->getBounds() : Rectangle_t<float>();

    // Pressed under the pointer, the image shrinks (or grows) about its centre.
    bool shifted = false;
    // Down-scaling applies only while the button is pressed under the pointer and the scale
    // differs from 1.
    if (std::fabs(m_downScale - 1.0f) > DOWN_SCALE_EPSILON && isOver() && isPressed()) {
        const PointF scale = graphics.getScale();
        graphics.setScaleX(scale.x * m_downScale);
        graphics.setScaleY(scale.y * m_downScale);
        const float ax = getAnchor().x;
        const float ay = getAnchor().y;
        // The shift is (centre − anchor) × (1 − scale): width 100, anchor x 0 and scale 0.9 give
        // 5.
        graphics.pushTranslation((bounds.width / 2 - ax) * (1.0f - m_downScale),
                                 (bounds.height / 2 - ay) * (1.0f - m_downScale));
        shifted = true;
    }

    // The highlight is drawn beneath the button image when feedback is on or the pointer is over,
    // using the button's frame index clamped to the highlight's frames.
    if (m_highlightImage && (m_feedbackAlpha > 0.0f || isOver()) && m_highlightImage->getFrameCount() > 0) {
        const int32_t last = m_highlightImage->getFrameCount() - 1;
        if (auto frame = m_highlightImage->getFrame(std::clamp(getFrame(), 0, last))) {
            // Centred on the quad: a frame 31 wide is halved to 15 by integer division before the
            // subtraction.
            const float left = bounds.x + bounds.width / 2 - static_cast<float>(frame->sw / 2);
            const float top = bounds.y + bounds.height / 2 - static_cast<float>(frame->sh / 2);
            graphics.setImageFrame(frame);
            graphics.setQuadRect(RectangleF(left, top, static_cast<float>(frame->sw), static_cast<float>(frame->sh)));
            graphics.draw();
            // Restores the button's own frame and quad for the main draw.
            graphics.setImageFrame(getImageFrame());
            if (getQuad())
                graphics.setQuad(*getQuad());
        }
    }

    graphics.draw();

    // The overlay draws the same image again, additively.
    if (m_feedbackAlpha > 0.0f) {
        // For example, a color alpha of 0.8 with feedback 0.5 draws at 0.4.
        graphics.setAlpha(getFullColor().alpha * m_feedbackAlpha);
        graphics.setBlendMode(BLEND_ADDITIVE);
        graphics.draw();
    }
    // Pops the translation pushed for down-scaling.
    if (shifted)
        graphics.popMatrix();
}

// ---- caption -----------------------------------------------------------------------------------

void Button::readLabel(const LuaVar& description)
{
    const LuaVar value = description["label"].toLuaVar();
    if (!value.isTable())
        return;
    if (m_label) {
        // The old label is marked obsolete before a new one replaces it.
        m_label->setObsolete(true);
        m_label = nullptr;
    }
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    // Built through the factory, so a Lua class on top of Label also works.
    const SmartPtr<GameNode> node = factory ? factory->create(value) : SmartPtr<GameNode>();
    auto* label = dynamic_cast<Label*>(node.get());
    if (!label) {
        log("The \"label\" description of button \"" + getName() + "\" makes no label: the button has no caption\n");
        return;
    }
    m_label = label;
    const Point_t<float> size = getSize();
    label->setSize(size.x, size.y);
    label->setAlign(Label::ALIGN_CENTER);
    label->setAnchorType(AnchorPoint::CENTER);
    // The label's centre goes to the box centre measured from the anchor: a 100×40 button anchored
    // at (0,0) places it at (50,20).
    label->setLocation(size.x / 2 - getAnchor().x, size.y / 2 - getAnchor().y);
    addChildRef(node);
}

void Button::applyLabelStyle()
{
    if (!m_label)
        return;
    // The style is chosen in the same order updateFrame uses for frames.
    const char* look = "normal";
    if (!isEnabled())
        look = "disabled";
    else if (isPressed() && isOver())
        look = "pressed";
    else if (isPressed() || isOver())
        look = "highlight";
    // The label's own table may hold a sub-table per look, which is applied through setup.
    const LuaVar style = m_label->getLuaTable()[look].toLuaVar();
    if (style.isTable())
        m_label->setup(style);
}

void Button::setCaption(const utf8string& text)
{
    // Without a label the text is dropped.
    if (m_label)
        m_label->setText(text);
}

utf8string Button::getText() const
{
    return m_label ? m_label->getText() : utf8string();
}

} // namespace NX2
