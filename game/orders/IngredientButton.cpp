/*
 * Runs a clickable ingredient that cycles through inactive, prepare, available and decay on a
 * state timer. Each state change resets the timer from tuning values, calls a script hook and
 * plays that state's sound or loop. tick advances the cycle and a separate restock timer only
 * while the level is adding time. The cycle is held while this button's ingredient sits on the
 * worker's tray, and stock drives the button's frame, visibility and clickability. Script bindings
 * expose properties and methods, and two raw Lua functions can raise script errors, one of which
 * throws a copy of a sprite along an arc with a modifier chain.
 */
#include "game/orders/IngredientButton.h"

#include "engine/app/Application.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/modifiers/ModifierRotation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSound.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/render/Quad.h"
#include "engine/scene/GameTree.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/widgets/AnchorPoint.h"
#include "game/level/Level.h"
#include "game/objects/Character.h"
#include "game/orders/Tray.h"
#include "game/shift/CorLevel.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace NX2;

// Indexed by state value in setIngredientStateFromScript; the order must match INACTIVE through
// DECAY.
const char* const IngredientButton::STATE_NAMES[] = {"inactive", "prepare", "available", "decay", nullptr};

namespace {

const char* const TO_TRAY_SOUND = "SOUND_FOOD_TO_TRAY:sound";
const char* const ON_TRAY_SOUND = "SOUND_FOOD_ON_TRAY:sound";

// The live engine object a script value names: its script object, or the light userdata of a live
// one. Any other address names nothing.
LuaObject* linkedObject(const LuaVar& value)
{
    if (value.isLightUserdata())
        return LuaObject::fromLink(value.getCppPointer());
    if (value.isTable())
        return LuaObject::fromLink(value.getRawCpp().getCppPointer());
    return nullptr;
}

std::shared_ptr<Modifier> linkedModifier(const LuaVar& value)
{
    auto* modifier = dynamic_cast<Modifier*>(linkedObject(value));
    // The shared pointer is taken from the modifier itself, so it is shared with the owner it
    // already has.
    return modifier ? modifier->sharedFromThis<Modifier>() : nullptr;
}

GameNode* linkedNode(const LuaVar& value)
{
    return dynamic_cast<GameNode*>(linkedObject(value));
}

// A number, or a string that reads as one, truncated toward zero; anything else is 0.
int32_t truncatedNumber(const LuaVar& value)
{
    double number = 0.0;
    if (value.isNumber()) {
        number = value.toNumber();
    } else if (value.isString()) {
        const std::string text = value.toString().str();
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        // end past the start means a numeric prefix was read: "12abc" gives 12, and "abc" gives 0.
        if (end && end != text.c_str())
            number = parsed;
    }
    if (!std::isfinite(number))
        return 0;
    // The value is clamped before the cast so out-of-range values saturate: -3.7 gives -3, and
    // 1e12 gives 2147483647.
    return static_cast<int32_t>(std::clamp(std::trunc(number), -2147483648.0, 2147483647.0));
}

} // namespace

IngredientButton::IngredientButton()
    : m_restockTimer(0, false)
    , m_stateTimer(0, true)
{
    setLuaClass("IngredientButton");
    setClickable(true);
    // The button starts available, without sounds and not as a timer transition.
    setIngredientState(AVAILABLE, false, false);
    setIntroductionTextId("NEW_PRODUCT");
    setRoundPos(true);
}

IngredientButton::~IngredientButton() = default;

// ---- registration and binding ---------------------------------------------------------------------------

void IngredientButton::registerClass(LuaState* state)
{
    registerLuaClass(state, "IngredientButton", "Object", &Object::registerClass, &IngredientButton::exportToLua);
}

namespace {

// The arguments after the receiver: one value as it stands, several packed into an array.
LuaVar argumentsAfterSelf(LuaState* state, lua_State* L)
{
    // Stack slot 1 is the receiver. obj:f(a) yields a, obj:f(a, b) yields {a, b}, and obj:f()
    // yields nil.
    const int count = lua_gettop(L);
    if (count <= 1)
        return LuaVar();
    if (count == 2)
        return luabind::value(state, 2);
    lua_createtable(L, count - 1, 0);
    for (int i = 2; i <= count; ++i) {
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, i - 1);
    }
    LuaVar packed;
    packed.reset(state);
    packed.takeFromStack(-1);
    return packed;
}

// throwCopy on the receiver: nil and a reason when the call cannot throw.
LuaVar throwFromScript(const LuaVar& self, const LuaVar& argument, const char*& refusal)
{
    auto* source = dynamic_cast<SpriteExt*>(linkedObject(self));
    if (!source) {
        refusal = "throwCopy: the receiver is no sprite";
        return LuaVar();
    }
    // Holds the source for the whole call.
    const SmartPtr<SpriteExt> held(source);
    float x = 0.0f;
    float y = 0.0f;
    GameNode* parent = nullptr;
    bool reverse = false;
    std::shared_ptr<Modifier> modifier;
    utf8string arrival = ON_TRAY_SOUND;
    // The argument can take three forms. A lone node is the target parent, and a lone modifier is
    // the chain to use. Otherwise it is read as the array {x, y, parent, reverse, modifier,
    // arrivalSound}, where any element of the wrong type keeps its default.
    if (argument.isTable()) {
        if (GameNode* node = linkedNode(argument)) {
            parent = node;
        } else if (std::shared_ptr<Modifier> given = linkedModifier(argument)) {
            modifier = given;
        } else {
            const LuaVar at[] = {argument.at(1), argument.at(2), argument.at(3),
                                 argument.at(4), argument.at(5), argument.at(6)};
            if (at[0].isNumber())
                x = at[0].toFloat();
            if (at[1].isNumber())
                y = at[1].toFloat();
            parent = linkedNode(at[2]);
            if (at[3].isBoolean())
                reverse = at[3].toBool();
            modifier = linkedModifier(at[4]);
            if (at[5].isString())
                arrival = at[5].toString();
        }
    }
    // The copy must be placed somewhere: either under the given parent or beside the source.
    if (!parent && !source->getParent()) {
        refusal = "throwCopy: the sprite has no parent and no target parent was given";
        return LuaVar();
    }
    return IngredientButton::throwSpriteCopy(source, x, y, parent, reverse, modifier, arrival);
}

// animateIncDisplayStock(n, modifier) on the receiver: nil and a reason when it cannot.
LuaVar animateFromScript(const LuaVar& self, const LuaVar& arguments, const char*& refusal)
{
    auto* button = dynamic_cast<IngredientButton*>(linkedObject(self));
    if (!button) {
        refusal = "animateIncDisplayStock: the receiver is no ingredient button";
        return LuaVar();
    }
    // n is either the sole argument or the first element. The modifier must be the second element,
    // so a call with one argument is refused. A non-number n counts as 0.
    const LuaVar n = arguments.isTable() ? arguments.at(1) : arguments;
    const std::shared_ptr<Modifier> modifier = arguments.isTable() ? linkedModifier(arguments.at(2)) : nullptr;
    if (!modifier) {
        refusal = "animateIncDisplayStock: no modifier to add the step to";
        return LuaVar();
    }
    const std::shared_ptr<Modifier> step = button->animateIncDisplayStock(n.isNumber() ? n.toInt() : 0, modifier);
    return step->getLuaTable();
}

// A script method whose body may refuse the call: the refusal becomes a script error once the body's
// native objects are gone; otherwise its one result.
template <LuaVar (*Body)(const LuaVar&, const LuaVar&, const char*&)>
int refusableMethod(lua_State* L)
{
    const char* refusal = nullptr;
    if (LuaState* state = LuaState::fromLua(L)) {
        // The receiver is stack slot 1 and the remaining arguments are packed by
        // argumentsAfterSelf. With no LuaState the function returns no results.
        const LuaVar result = Body(luabind::value(state, 1), argumentsAfterSelf(state, L), refusal);
        if (!refusal) {
            luabind::pushValue(L, result);
            return 1;
        }
    }
    if (refusal)
        return luaL_error(L, "%s", refusal);
    return 0;
}

void storeFunction(LuaVar& classTable, const char* name, lua_CFunction function)
{
    LuaState* state = classTable.getState();
    // Without a live Lua state nothing is stored.
    if (!state || !state->getLuaState())
        return;
    LuaVar value;
    value.reset(state);
    lua_pushcfunction(state->getLuaState(), function);
    value.takeFromStack(-1);
    classTable[name] = value;
}

} // namespace

void IngredientButton::exportToLua(LuaVar& classTable)
{
    using B = IngredientButton;
    LuaBinder binder(classTable);
    // The restock properties read and write the restock timer's active flag and interval in ms.
    binder.propertyGetter("restockActive", [](B* b) { return b->m_restockTimer.isActive(); });
    binder.propertySetter("restockActive", [](B* b, bool on) { b->m_restockTimer.setActive(on); });
    binder.propertyGetter("restockInterval", [](B* b) { return b->m_restockTimer.getDuration(); });
    binder.propertySetter("restockInterval", [](B* b, int32_t ms) { b->m_restockTimer.setDuration(ms); });
    binder.propertyGetter("state", [](B* b) { return utf8string(b->getStateName()); });
    binder.propertySetter("state", [](B* b, LuaVar value) { b->setIngredientStateFromScript(value); });
    // Hands scripts the state timer itself rather than a copy of its values.
    binder.propertyGetter("timer", [](B* b) { return &b->m_stateTimer; });
    binder.propertyGetter("doButtonBehavior", [](B* b) { return b->doButtonBehavior; });
    binder.propertySetter("doButtonBehavior", [](B* b, bool on) { b->doButtonBehavior = on; });
    binder.propertyGetter("matchStockFrame", [](B* b) { return b->matchStockFrame; });
    binder.propertySetter("matchStockFrame", [](B* b, bool on) { b->matchStockFrame = on; });
    binder.propertyGetter("hideWhenStockEmpty", [](B* b) { return b->hideWhenStockEmpty; });
    binder.propertySetter("hideWhenStockEmpty", [](B* b, bool on) { b->hideWhenStockEmpty = on; });
    binder.propertyGetter("hideStockIndicatorWhenEmpty", [](B* b) { return b->hideStockIndicatorWhenEmpty; });
    binder.propertySetter("hideStockIndicatorWhenEmpty", [](B* b, bool on) { b->hideStockIndicatorWhenEmpty = on; });
    binder.propertyGetter("useLargeClickArea", [](B* b) { return b->useLargeClickArea; });
    binder.propertySetter("useLargeClickArea", [](B* b, bool on) { b->useLargeClickArea = on; });
    binder.propertyGetter("nrOfTurnsAvailable", [](B* b) { return b->nrOfTurnsAvailable; });
    binder.propertySetter("nrOfTurnsAvailable", [](B* b, int32_t n) { b->nrOfTurnsAvailable = n; });
    binder.propertyGetter("nrOfTurnsActiveLeft", [](B* b) { return b->nrOfTurnsActiveLeft; });
    binder.guard({"timer", "nrOfTurnsActiveLeft"});

    binder.method("setIngredientState", [](B* b, LuaVar value) { b->setIngredientStateFromScript(value); });
    binder.method("checkStock", [](B* b) { return b->checkStock(); });
    // These two bypass the binder so that their refusals can surface as script errors.
    storeFunction(classTable, "animateIncDisplayStock", &refusableMethod<&animateFromScript>);
    storeFunction(classTable, "throwCopy", &refusableMethod<&throwFromScript>);
}

void IngredientButton::setup(const LuaVar& description)
{
    // Object::setup runs first so the appearance is computed from the configured fields.
    Object::setup(description);
    updateAppearance();
}

// ---- the state cycle ---------------------------------------------------------------------------------------

int32_t IngredientButton::tuningDuration(const char* key)
{
    // Tuning durations are read in ms and truncated toward zero. A non-finite value gives 0, and
    // the range saturates at int32.
    const float value = calcValue(key, 0.0f);
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(value)), -2147483648.0, 2147483647.0));
}

void IngredientButton::callStateHook(const char* hook, bool fromTimer)
{
    const LuaVar table = luaTable;
    table[hook].call(table, fromTimer);
}

void IngredientButton::playStateSound(const char* key, float volume, float pitch)
{
    const LuaVar name = luaTable[key].toLuaVar();
    if (name.isString())
        playSoundAtSprite(this, name.toString(), volume, pitch);
}

void IngredientButton::setIngredientState(int32_t state, bool fromTimer, bool playSounds)
{
    // No counted hold here: the constructor enters its first state before anyone owns the button.
    m_ingredientOnTray = false;
    // Re-entering the current state still runs its hook and resets timers, but stays silent.
    if (state == m_state)
        playSounds = false;
    m_state = state;
    // Every entry starts visible, unclickable and with the timer active; the cases below override
    // these.
    setVisible(true);
    setClickable(false);
    m_stateTimer.setActive(true);

    // The loop of the old state stops after the entry hook; the new state's sound comes after it.
    const auto loopOrSound = [this](const char* loopKey, const char* soundKey, float volume, float pitch) {
        const LuaVar loop = luaTable[loopKey].toLuaVar();
        if (loop.isString())
            loopSample(loop.toString(), 1.0f, 0.0f, 1.0f);
        else
            playStateSound(soundKey, volume, pitch);
    };
    switch (state) {
    case INACTIVE:
        setVisible(false);
        m_stateTimer.setActive(false);
        callStateHook("onDeactivate", fromTimer);
        stopLoopSample();
        break;
    case PREPARE:
        m_stateTimer.setDuration(tuningDuration("prepareDuration"));
        m_stateTimer.reset();
        callStateHook("onStartPreparing", fromTimer);
        stopLoopSample();
        if (playSounds)
            loopOrSound("prepareLoop", "prepareSound", 1.0f, 1.0f);
        break;
    case AVAILABLE: {
        nrOfTurnsActiveLeft = nrOfTurnsAvailable;
        const LuaVar prevent = luaTable["preventClickable"].toLuaVar();
        if (!prevent.isTrue())
            setClickable(true);
        m_stateTimer.setDuration(tuningDuration("decayDelay"));
        // A decayDelay of zero or less leaves the timer inactive, so the button stays available
        // until something else changes its state.
        m_stateTimer.setActive(m_stateTimer.getDuration() > 0);
        m_stateTimer.reset();
        callStateHook("onBecomeAvailable", fromTimer);
        stopLoopSample();
        if (playSounds)
            playStateSound("availableSound", 1.0f, 1.0f);
        break;
    }
    case DECAY: {
        callStateHook("onDecay", fromTimer);
        m_stateTimer.setDuration(tuningDuration("decayDuration"));
        // A decayDuration of 0 ends decay on the next advance, while a negative one keeps the
        // timer inactive and decay lasts.
        m_stateTimer.setActive(m_stateTimer.getDuration() >= 0);
        m_stateTimer.reset();
        stopLoopSample();
        if (playSounds) {
            // Decay volume and pitch are optional and default to 1.
            const LuaVar volume = luaTable["decaySoundVolume"].toLuaVar();
            const LuaVar pitch = luaTable["decaySoundPitch"].toLuaVar();
            loopOrSound("decayLoop", "decaySound", volume.isNumber() ? volume.toFloat() : 1.0f,
                        pitch.isNumber() ? pitch.toFloat() : 1.0f);
        }
        break;
    }
    default:
        break;
    }
}

void IngredientButton::setIngredientStateFromScript(const LuaVar& value)
{
    // Accepts "name" or {name, playSounds}. Unknown names and non-strings are ignored, and the
    // change never counts as coming from the timer.
    LuaVar name = value;
    bool playSounds = true;
    if (value.isTable()) {
        name = value.at(1);
        const LuaVar flag = value.at(2);
        if (flag.isBoolean())
            playSounds = flag.toBool();
    }
    if (!name.isString())
        return;
    const std::string text = name.toString().str();
    for (int32_t state = INACTIVE; state <= DECAY; ++state) {
        if (text == STATE_NAMES[state]) {
            setIngredientState(state, false, playSounds);
            return;
        }
    }
}

// ---- per frame ----------------------------------------------------------------------------------------------

bool IngredientButton::isDisplayedStockEmpty() const
{
    // The stock is read through const_cast because getStock is non-const. Unclamped stock never
    // counts as empty.
    const ClampedCounter& stock = const_cast<IngredientButton*>(this)->getStock();
    return stock.clamped && stock.value <= 0;
}

bool IngredientButton::hasIngredientOnTray()
{
    Character* worker = getWorkCharacter();
    const auto* level = dynamic_cast<const CorLevel*>(Level::getLevelPtr());
    const Tray* tray = worker && level ? level->getTray(worker) : nullptr;
    if (!tray)
        return false;
    // Only the first queue keyed by the worker is searched, for an ingredient whose source is this
    // button.
    for (const std::unique_ptr<TrayQueue>& queue : tray->getQueues()) {
        if (queue->isKeyless() || queue->getKey() != static_cast<Object*>(worker))
            continue;
        for (const IngDesc& ingredient : queue->ingredients) {
            if (ingredient.sourceObject.get() == this)
                return true;
        }
        return false;
    }
    return false;
}

void IngredientButton::tick(int ms)
{
    // Keeps a counted hold on the button for the length of the tick.
    const SmartPtr<IngredientButton> self(this);
    Object::tick(ms);
    // Sampled before restock, so this tick's indicator reflects the stock as the tick began.
    const bool wasEmpty = isDisplayedStockEmpty();
    const Level* level = Level::getLevelPtr();
    // The state advances only while the timer is active and no work tasks remain; restocking needs
    // only level time.
    if (level && level->needsToAddLevelTime()) {
        if (m_stateTimer.isActive() && workTaskCount() == 0)
            advanceState(ms);
        restock(ms);
    }
    if (const SmartPtr<SpriteExt>& indicator = getStockIndicator())
        indicator->setVisible(!(hideStockIndicatorWhenEmpty && wasEmpty));
}

void IngredientButton::advanceState(int ms)
{
    // While the ingredient is on the tray the timer is frozen. The tick after it leaves only
    // clears the flag, and may deactivate the button.
    if (hasIngredientOnTray()) {
        m_ingredientOnTray = true;
        return;
    }
    if (m_ingredientOnTray) {
        // The ingredient has left the tray: this frame only settles that.
        const bool deactivate = luaTable["deactivateOnWorkCancel"].toLuaVar().isTrue();
        if (deactivate)
            setIngredientState(INACTIVE, false, true);
        m_ingredientOnTray = false;
        return;
    }
    m_stateTimer.update(ms);
    // A negative duration never expires. AVAILABLE lasts nrOfTurnsAvailable turns: with 3,
    // expiries take the count left to 2, then 1, then 0, and only the third advances to the next
    // state via (m_state + 1) % 4.
    if (m_stateTimer.getDuration() >= 0 && m_stateTimer.getTime() >= m_stateTimer.getDuration()) {
        if (m_state == AVAILABLE && --nrOfTurnsActiveLeft > 0)
            m_stateTimer.reset();
        else
            setIngredientState((m_state + 1) % 4, true, true);
    }
    const int32_t duration = m_stateTimer.getDuration();
    // With 750 of 1000 ms elapsed, 0.75 is passed; a duration of zero or less passes 1. After a
    // state change this reads the new state's freshly reset timer.
    const float fraction = duration > 0 ? static_cast<float>(m_stateTimer.getTime()) / static_cast<float>(duration) : 1.0f;
    const LuaVar table = luaTable;
    table["updateStatusObjects"].call(table, fraction);
}

void IngredientButton::restock(int ms)
{
    // An inactive timer or a negative interval does nothing.
    if (!m_restockTimer.isActive() || m_restockTimer.getDuration() < 0)
        return;
    m_restockTimer.update(ms);
    const int32_t interval = m_restockTimer.getDuration();
    int32_t units = 0;
    int32_t elapsed = m_restockTimer.getTime();
    // Strictly past the interval: a frame that lands on it exactly waits for the next.
    while (interval > 0 && elapsed > interval) {
        elapsed -= interval;
        ++units;
    }
    // The timer only counts up: what is left over is counted in afresh.
    m_restockTimer.reset();
    m_restockTimer.update(elapsed);
    for (int32_t i = 0; i < units; ++i)
        incStock(1, true);
}

// ---- looks and clicks ---------------------------------------------------------------------------------------

void IngredientButton::draw(Graphics& graphics)
{
    // While hidden for empty stock, the button is neither drawn nor clickable.
    if (hideWhenStockEmpty && isDisplayedStockEmpty())
        return;
    Object::draw(graphics);
}

bool IngredientButton::isClickable() const
{
    return Object::isClickable() && !(hideWhenStockEmpty && isDisplayedStockEmpty());
}

bool IngredientButton::def_isInside(float x, float y) const
{
    if (!useLargeClickArea)
        return Object::def_isInside(x, y);
    // The point is tested in local coordinates against the quad bounds widened by CLICK_MARGIN on
    // each side. Without a quad, the default rectangle is used.
    const Point_t<float> local = toLocal(x, y);
    const Rectangle_t<float> bounds = getQuad() ? getQuad()->getBounds() : Rectangle_t<float>();
    const float marginX = bounds.width < 0.0f ? -CLICK_MARGIN : CLICK_MARGIN;
    const float marginY = bounds.height < 0.0f ? -CLICK_MARGIN : CLICK_MARGIN;
    return local.x >= bounds.x - marginX && local.x < bounds.x + bounds.width + marginX &&
           local.y >= bounds.y - marginY && local.y < bounds.y + bounds.height + marginY;
}

void IngredientButton::updateAppearance()
{
    Object::updateAppearance();
    const int32_t frames = getImage() ? getFrameCount() : 0;
    if (frames <= 1 || !(doButtonBehavior || matchStockFrame))
        return;
    // For example, highlight state 1, stock max 5 and value 3 give frame 8. With
    // hideWhenStockEmpty set, a non-empty stock subtracts one, giving 7. The result is capped at
    // the last frame, and a negative result leaves the frame unchanged.
    int64_t frame = doButtonBehavior ? getHighlightState() : 0;
    ClampedCounter& stock = getStock();
    if (matchStockFrame && stock.clamped) {
        frame = frame * stock.max + stock.value;
        if (hideWhenStockEmpty && stock.value > 0)
            --frame;
    }
    frame = std::min<int64_t>(frame, frames - 1);
    if (frame >= 0)
        setFrame(static_cast<int32_t>(frame));
}

// ---- stock ----------------------------------------------------------------------------------------------------

bool IngredientButton::checkStock() const
{
    const ClampedCounter& stock = const_cast<IngredientButton*>(this)->getStock();
    // Checks the target rather than the displayed value; unclamped stock always reports available.
    return !stock.clamped || stock.target > 0;
}

std::shared_ptr<Modifier> IngredientButton::animateIncDisplayStock(int32_t n, const std::shared_ptr<Modifier>& modifier)
{
    if (!modifier)
        return nullptr;
    // The step holds only a weak link, so if the button is gone when the modifier reaches it, the
    // stock change is skipped.
    const WeakRef<GameNode> link(this);
    std::shared_ptr<Modifier> step = makeModifierFunction([link, n]() {
        if (const SmartPtr<GameNode> alive = link.lock())
            static_cast<IngredientButton*>(alive.get())->changeStock(n);
    });
    modifier->add(step);
    return step;
}

// ---- thrown copies --------------------------------------------------------------------------------------------

LuaVar IngredientButton::throwSpriteCopy(SpriteExt* source, float x, float y, GameNode* targetParent, bool reverse,
                                         std::shared_ptr<Modifier> modifier, const utf8string& arrivalSound)
{
    if (!source)
        return LuaVar();
    const SmartPtr<SpriteExt> heldSource(source);
    const SmartPtr<GameNode> home(source->getParent());
    const SmartPtr<GameNode> target(targetParent ? targetParent : home.get());
    if (!target)
        return LuaVar();
    if (!modifier)
        modifier = Level::getAnimationRoot(utf8string());

    // The copy starts from the source's state, then is reset to be opaque, visible, unrounded, on
    // frame 0 with no clip and centre-anchored. Its flips are cleared unless reverse is set.
    SmartPtr<SpriteExt> copy(new SpriteExt(*source));
    copy->setAlpha(1.0f);
    copy->setVisible(true);
    copy->setRoundPos(false);
    copy->setFrame(0);
    copy->setClipShape(nullptr);
    copy->relocateAnchorType(AnchorPoint::CENTER);
    if (!reverse) {
        copy->setFlipHorizontal(false);
        copy->setFlipVertical(false);
    }
    const LuaVar base = source->getLuaTable()["throwBaseAnimation"].toLuaVar();
    // A truthy throwBaseAnimation is used as the copy's base animation name.
    if (base.isTrue())
        copy->setBaseAnimation(base.toString());

    // Placed beside the source first, so that it stands exactly where the source is drawn.
    if (home)
        home->addChild(copy.get());
    // The screen position is taken while the copy sits under home. It is then converted into the
    // target's local space before reparenting, so the copy does not jump.
    const Point_t<float> screen = copy->getScreenLocation();
    const Point_t<float> there = target->globalToLocal(screen.x, screen.y);
    copy->setLocation(there.x, there.y);
    GameTree::addChild(target.get(), copy.get());

    const Point_t<float> centre = target->getCenter();
    Point_t<float> start = copy->getLocation();
    // The end point is relative to the target's centre: x=400, y=300 with centre (200,150) gives
    // (200,150). reverse swaps the points, so the copy flies from there back to where the source
    // is.
    Point_t<float> end(x - centre.x, y - centre.y);
    if (reverse) {
        std::swap(start, end);
        copy->setLocation(start.x, start.y);
    }

    Application* app = Application::getInstance();
    const LuaVar global = app ? app->getLuaGlobal("globalThrowDuration").toLuaVar() : LuaVar();
    // throwDuration is tuned per source, defaulting to the truncated global globalThrowDuration; a
    // non-finite result gives 0.
    const float value = source->calcValue("throwDuration", static_cast<float>(truncatedNumber(global)));
    const int32_t duration =
        std::isfinite(value) ? static_cast<int32_t>(std::clamp(std::trunc(double(value)), -2147483648.0, 2147483647.0)) : 0;

    const Point_t<float> arc(0.0f, THROW_ARC);
    if (modifier) {
        // The chain is built in this order. The throw sound comes first. Next comes the flight
        // along an arc with scale and rotation joined to it. Last, the copy is made obsolete, with
        // the arrival sound joined to that step. Scripts get back {mod = the removal step, ing =
        // the copy}.
        modifier->add(makeModifierSound(TO_TRAY_SOUND, 1.0f, 0.0f, 1.0f, 0));
        const std::shared_ptr<Modifier> flight =
            modifier->add(makeModifierFollow(copy.get(), nullptr, start, arc, end, arc, duration, CurvePair()));
        const std::shared_ptr<Modifier> scale = flight->also(makeModifierScale(copy.get(), duration, CurvePair(), 1.0f));
        const std::shared_ptr<Modifier> turn =
            scale->also(addModifierRotation(copy.get(), duration, false, CurvePair(), 0.0f));
        const std::shared_ptr<Modifier> removal = turn->add(makeModifierObsolete(copy.get()));
        if (!arrivalSound.empty())
            removal->also(makeModifierSound(arrivalSound, 1.0f, 0.0f, 1.0f, 0));
        LuaVar result = source->getLuaTable().newTable();
        result["mod"] = removal->getLuaTable();
        result["ing"] = copy->getLuaTable();
        return result;
    }
    // With no modifier available, the copy is discarded at once and nil is returned.
    copy->setObsolete(true);
    return LuaVar();
}
