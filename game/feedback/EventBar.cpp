/*
 * Implements the event progress bar. setup finds the named child parts and reads layout numbers,
 * buildStretch adds a scaled background, and refresh lays out the labels, swaps the empty-bar
 * picture, places border markers and clips the fill to the progress. refresh runs from tick every
 * frame and from each setter that changes a value or flag, so all layout follows the current
 * fields. Showing and hiding use the node tag as a flag and fade through alpha modifiers under the
 * level's animation root. Blinks run as named modifier chains that restartChain cancels before it
 * rebuilds them.
 */
#include "game/feedback/EventBar.h"

#include "engine/script/LuaVar.h"
#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/media/ParticleLibrary.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/Image.h"
#include "engine/scene/GameTree.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectHandles.h"
#include "engine/widgets/Label.h"
#include "game/level/Level.h"
#include "game/restaurant/ScriptValues.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

using namespace NX2;

namespace {

// The curve for every plain fade here and for the alpha steps around each blink.
const CurvePair LINEAR = makeCurvePair(0);
// t squared.
const CurvePair QUADRATIC = makeCurvePair(2);

// An empty key, a missing application or a missing resource manager each give null without a
// lookup, and callers pass that null straight on to setImage.
std::shared_ptr<Image> imageNamed(const utf8string& key)
{
    if (key.empty())
        return nullptr;
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage(key) : nullptr;
}

// Uses the source width (sw) of the first frame, and gives 0 with no image or no frame, so width
// sums below simply lose that term.
float firstFrameWidth(const std::shared_ptr<Image>& image)
{
    const std::shared_ptr<ImageFrame> frame = image ? image->getFirstFrame() : nullptr;
    return frame ? static_cast<float>(frame->sw) : 0.0f;
}

// Localised text through the data manager; an empty key or a missing manager gives the empty text.
utf8string textOfKey(const utf8string& key)
{
    Application* app = Application::getInstance();
    const DataManager* data = app ? app->getDataManager() : nullptr;
    return data && !key.empty() ? data->getText(key) : utf8string();
}

// The result starts at 0 and only readFloat on a real table can change it, so missing keys leave
// the bar's -1 defaults replaced by 0.
float numberOf(const LuaVar& table, const char* key)
{
    float number = 0.0f;
    if (table.isTable())
        table.readFloat(key, number);
    return number;
}

// A packed ARGB word given as a script number. Taken through 64 bits with the low 32 kept, so the
// signed and the unsigned writing of one word give one colour.
Color packedColor(const LuaVar& table, const char* key)
{
    const LuaVar value = table.isTable() ? table[key].toLuaVar() : LuaVar();
    // Non-numbers read as 0, and a number is truncated toward zero first; -1 becomes int64 -1,
    // whose low 32 bits equal those of 4294967295.
    const double number = value.isNumber() ? std::trunc(value.toDouble()) : 0.0;
    int64_t wide = 0;
    // Values that are not finite or lie beyond about 9.2e18 stay 0, which keeps the int64 cast in
    // range.
    if (std::isfinite(number) && std::fabs(number) < 9.2e18)
        wide = static_cast<int64_t>(number);
    return Color(static_cast<uint32_t>(static_cast<uint64_t>(wide) & 0xFFFFFFFFu));
}

// The level's animation, or the current scene's without a level.
std::shared_ptr<ModifierGroup> animationRoot(const utf8string& name)
{
    return Level::getAnimationRoot(name);
}

// Cancels the anim tree's modifiers for the node so a new fade does not run against an older one;
// without an app or tree it does nothing.
void cancelForClient(GameNode* node)
{
    Application* app = Application::getInstance();
    if (AnimTree* tree = app ? app->getAnimTree() : nullptr)
        tree->cancelForClient(node);
}

} // namespace

EventBar::EventBar()
{
    setLuaClass("EventBar");
}

EventBar::~EventBar()
{
    // Drops the bar's references to the marker sprites it created in refresh.
    markers.clear();
}

// ---- registration and binding ---------------------------------------------------------------------

void EventBar::registerClass(LuaState* state)
{
    registerLuaClass(state, "EventBar", "Sprite", &Sprite::registerClass, &EventBar::exportToLua);
}

void EventBar::exportToLua(LuaVar& classTable)
{
    using E = EventBar;
    LuaBinder binder(classTable);
    binder.propertyGetter("startValue", [](E* e) { return e->getStartValue(); });
    binder.propertySetter("startValue", [](E* e, float v) { e->setStartValue(v); });
    binder.propertyGetter("targetValue", [](E* e) { return e->getTargetValue(); });
    binder.propertySetter("targetValue", [](E* e, float v) { e->setTargetValue(v); });
    binder.propertyGetter("value", [](E* e) { return e->getValue(); });
    binder.propertySetter("value", [](E* e, float v) { e->setValue(v); });
    binder.propertyGetter("progress", [](E* e) { return e->getProgress(); });
    binder.propertySetter("progress", [](E* e, float p) { e->setProgress(p); });
    binder.propertyGetter("showValue", [](E* e) { return e->getShowValue(); });
    binder.propertySetter("showValue", [](E* e, bool on) { e->setShowValue(on); });
    binder.propertyGetter("showTarget", [](E* e) { return e->getShowTarget(); });
    binder.propertySetter("showTarget", [](E* e, bool on) { e->setShowTarget(on); });
    binder.propertyGetter("showDescription", [](E* e) { return e->getShowDescription(); });
    binder.propertySetter("showDescription", [](E* e, bool on) { e->setShowDescription(on); });
    binder.propertyGetter("showAsInteger", [](E* e) { return e->getShowAsInteger(); });
    binder.propertySetter("showAsInteger", [](E* e, bool on) { e->setShowAsInteger(on); });
    binder.propertyGetter("showBar", [](E* e) { return e->getShowBar(); });
    binder.propertySetter("showBar", [](E* e, bool on) { e->setShowBar(on); });
    // These four flags are written straight to the fields with no refresh, so a change shows on
    // the next tick, which refreshes every frame.
    binder.propertyGetter("doMarkers", [](E* e) { return e->doMarkers; });
    binder.propertySetter("doMarkers", [](E* e, bool on) { e->doMarkers = on; });
    binder.propertyGetter("doBarBlink", [](E* e) { return e->doBarBlink; });
    binder.propertySetter("doBarBlink", [](E* e, bool on) { e->doBarBlink = on; });
    binder.propertyGetter("doLabelBlink", [](E* e) { return e->doLabelBlink; });
    binder.propertySetter("doLabelBlink", [](E* e, bool on) { e->doLabelBlink = on; });
    binder.propertyGetter("icon", [](E* e) {
        Application* app = Application::getInstance();
        // Wraps the icon sprite's image as a script handle; with no icon part getIcon gives null.
        return makeObjectHandle(app ? app->getLuaState() : nullptr, e->getIcon());
    });
    // Takes a raw LuaVar so that a script can pass either an image handle or an image key.
    binder.propertySetter("icon", [](E* e, LuaVar value) { e->setIconFromLua(value); });
    binder.propertySetter("description", [](E* e, utf8string key) { e->setDescription(key); });
    binder.propertySetter("doCallOut", [](E* e, bool on) { e->setDoCallOut(on); });
    binder.propertySetter("draining", [](E* e, bool on) { e->setDraining(on); });
    binder.propertySetter("drainingColor", [](E* e, bool on) { e->drainingColor = on; });
    binder.propertySetter("numBarSpaces", [](E* e, int32_t n) { e->setNumBarSpaces(n); });
    binder.propertySetter("barMaxWidth", [](E* e, float width) { e->setBarMaxWidth(width); });
    binder.propertySetter("descriptionCompletedId", [](E* e, utf8string key) { e->setDescriptionCompletedId(key); });

    binder.method("incValue", [](E* e, float amount) { e->incValue(amount); })->requireObject();
    binder.method("decValue", [](E* e, float amount) { e->decValue(amount); })->requireObject();
    binder.method("activate", [](E* e, bool animate) { e->activate(animate); })->requireObject();
    binder.method("deactivate", [](E* e) { e->deactivate(); })->requireObject();
    binder.method("showCallOut", [](E* e, bool animate) { e->showCallOut(animate); })->requireObject();
    binder.method("blinkProgressBar", [](E* e) { e->blinkProgressBar(); })->requireObject();
    binder.method("blinkProgressLabel", [](E* e) { e->blinkProgressLabel(); })->requireObject();
    binder.method("onEventCompleted", [](E* e) { e->onEventCompleted(); })->requireObject();
}

// ---- description ----------------------------------------------------------------------------------

void EventBar::setup(const LuaVar& description)
{
    // The base setup runs first so that the children it builds from the description exist before
    // findChild looks them up.
    Sprite::setup(description);
    labelX1 = numberOf(description, "labelX1");
    labelY1 = numberOf(description, "labelY1");
    labelX2 = numberOf(description, "labelX2");
    labelY2 = numberOf(description, "labelY2");
    valuesX1 = numberOf(description, "valuesX1");
    valuesX2 = numberOf(description, "valuesX2");

    // Each part is found recursively by name and dynamic-cast; a missing child or one of another
    // type leaves the pointer null, and later uses check it.
    descriptionLabel = SmartPtr<Label>::dynamicCast(SmartPtr<GameNode>(findChild("EVENT_TEXT", true)));
    valueLabel = SmartPtr<Label>::dynamicCast(SmartPtr<GameNode>(findChild("EVENT_VALUE", true)));
    icon = SmartPtr<Sprite>::dynamicCast(SmartPtr<GameNode>(findChild("EVENT_ICON", true)));
    fillBar = SmartPtr<Sprite>::dynamicCast(SmartPtr<GameNode>(findChild("EVENT_BAR", true)));
    emptyBar = SmartPtr<Sprite>::dynamicCast(SmartPtr<GameNode>(findChild("EVENT_BAR_EMPTY", true)));
    checkmark = SmartPtr<Sprite>::dynamicCast(SmartPtr<GameNode>(findChild("checkmark", true)));

    // Both colours are reset to white here, replacing the member defaults, and only the fill's own
    // startColor and endColor keys change them.
    startColor = Color::WHITE;
    endColor = Color::WHITE;
    if (fillBar && fillBar->getLuaTable().isTable()) {
        const LuaVar& table = fillBar->getLuaTable();
        startColor.loadDescription(table["startColor"].toLuaVar());
        endColor.loadDescription(table["endColor"].toLuaVar());
    }
    // startColor is the tint at full progress (f = 0 in refresh), so a draining, tinted fill
    // starts there.
    if (draining && drainingColor && fillBar)
        fillBar->setColor(startColor);

    buildStretch();
    refresh();
    // The bar stays fully transparent until showCallOut raises its alpha.
    setAlpha(0.0f);
}

void EventBar::buildStretch()
{
    // Example: a space picture 40 wide gives space 64 and left = emptyBar x - 64; with no
    // barMaxWidth and a fill 200 wide, width = 200 + 64 + 24 = 288, and a stretch picture 32 wide
    // is scaled by 9.
    const float space = firstFrameWidth(imageNamed(ownText("eventSpaceId"))) + 24.0f;
    const float left = (emptyBar ? emptyBar->getX() : 0.0f) - space;
    const float width = barMaxWidth > 0.0f ? barMaxWidth : (fillBar ? fillBar->getSize().x : 0.0f) + space + 24.0f;
    const std::shared_ptr<Image> image = imageNamed(ownText("eventBarStretchId"));
    SmartPtr<Sprite> stretch(new Sprite(image, left, 0.0f));
    // Without a picture, or with one of no width, there is nothing to stretch.
    const float own = stretch->getSize().x;
    if (!image || own <= 0.0f)
        return;
    stretch->setScaleX(width / own);
    // Added as the first child so it draws behind every other part; the bar then takes the
    // background's height as its own.
    GameTree::addChildFirst(this, stretch.get());
    setHeight(stretch->getSize().y);
}

utf8string EventBar::ownText(const char* key) const
{
    // Read on the script stack: the bar reads its picture names every frame.
    if (!luaTable.isTable())
        return utf8string();
    LuaState* state = luaTable.getState();
    lua_State* L = state->getLuaState();
    LuaStackGuard guard(state);
    luaTable.push();
    lua_pushstring(L, key);
    // Looks the key up in the table pushed just before it, which now sits at -2.
    state->getTable(-2);
    size_t length = 0;
    // Only a real string is read, because lua_tolstring would turn a number on the stack into a
    // string in place; the length is kept so embedded zeros survive.
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    return text ? utf8string(std::string(text, length)) : utf8string();
}

// ---- per frame ------------------------------------------------------------------------------------

void EventBar::tick(int)
{
    // Refreshes whether the bar is shown or hidden, so a faded-in bar is already laid out.
    refresh();
}

utf8string EventBar::formatValues(float v, float target, bool asInteger, bool withValue, bool withTarget,
                                  const utf8string& grouping, const utf8string& fraction)
{
    // Whole numbers are rounded and grouped; otherwise two decimals with the grouping and fraction
    // texts.
    const auto write = [&](float number) {
        return asInteger ? toGroupedString(numberToInt(number), grouping)
                         : toGroupedDecimalString(2, number, grouping, fraction);
    };
    // With both flags the parts are joined by a slash, so value 3 and target 10 as integers give
    // "3/10"; with neither flag the text is empty.
    if (withValue && withTarget)
        return write(v) + "/" + write(target);
    if (withValue)
        return write(v);
    if (withTarget)
        return write(target);
    return utf8string();
}

void EventBar::refresh()
{
    const bool valuesShown = showValue || showTarget;
    const Level* level = Level::getLevelPtr();
    // The bar counts as open only with an empty-bar part, showBar set, and a level that has an
    // event.
    const bool open = emptyBar && showBar && level && level->getEventPtr();
    // The second label row is used while the bar is shown, the first without it.
    const float labelY = showBar ? labelY2 : labelY1;

    if (descriptionLabel) {
        descriptionLabel->setVisible(showDescription);
        // A description shown alone is anchored TOP at labelX2; in any other case it sits TOP_LEFT
        // at labelX1.
        const bool only = showDescription && !valuesShown && !showBar;
        descriptionLabel->setAnchorType(only ? AnchorPoint::TOP : AnchorPoint::TOP_LEFT);
        descriptionLabel->setX(only ? labelX2 : labelX1);
        descriptionLabel->setY(labelY);
    }
    if (valueLabel) {
        // The value label stays visible on an open bar even with both value flags off, and then
        // shows the empty text.
        valueLabel->setVisible(open || valuesShown);
        const bool only = valuesShown && !showDescription && !showBar;
        valueLabel->setAnchorType(only ? AnchorPoint::TOP : AnchorPoint::TOP_LEFT);
        float x = valuesX2;
        if (!only)
            x = valuesX1 + (descriptionLabel ? descriptionLabel->getSize().x * descriptionLabel->getScale().x : 0.0f);
        valueLabel->setX(x);
        valueLabel->setY(labelY);
        // An unchanged text is not laid out again. The symbols are looked up only when the numbers
        // shown need them: a whole part of four digits or more, a fraction.
        const auto large = [](bool shown, float number) { return shown && std::fabs(number) >= 999.0f; };
        const bool grouped = large(showValue, value) || large(showTarget, targetValue);
        const bool fractional = !showAsInteger && (showValue || showTarget);
        valueLabel->setText(formatValues(value, targetValue, showAsInteger, showValue, showTarget,
                                         grouped ? getText(GROUPING_SYMBOL_TEXT) : utf8string(),
                                         fractional ? getTextOrEmpty(FRACTION_SYMBOL_TEXT) : utf8string()));
    }
    if (emptyBar)
        emptyBar->setImage(imageNamed(ownText(open ? "eventBarEmptyId" : "eventBarClosedId")));

    // Every marker is hidden first, so each early return below (no fill, closed bar, markers off,
    // a missing border picture) leaves none shown.
    for (const SmartPtr<Sprite>& marker : markers)
        marker->setVisible(false);
    if (!fillBar)
        return;
    fillBar->setVisible(open);
    if (!open)
        return;

    // The raw progress drives the low-progress test; the clamped p drives the tint and the clip,
    // so value 120 from 0 to 100 gives progress 1.2 and p 1.
    const float progress = getProgress();
    const float p = std::clamp(progress, 0.0f, 1.0f);
    float width = barMaxWidth > 0.0f ? barMaxWidth : fillBar->getSize().x;
    if (doMarkers) {
        // A numBarSpaces of -1 means one space per unit of the rounded target; the count is then
        // held to 1..100, so a target of 5 gives 5 spaces.
        int32_t n = numBarSpaces >= 0 ? numBarSpaces : numberToInt(targetValue);
        n = std::clamp(n, 1, 100);
        const std::shared_ptr<Image> leftImage = imageNamed(ownText("eventBarBorderLeftId"));
        const std::shared_ptr<Image> rightImage = imageNamed(ownText("eventBarBorderRightId"));
        if (leftImage && rightImage) {
            // Widens the bar so that each space fits one left and one right border: 5 spaces with
            // borders 6 and 6 wide need at least 60.
            width = std::max(width, static_cast<float>(n) * (firstFrameWidth(leftImage) + firstFrameWidth(rightImage)));
            if (draining) {
                if (drainingColor) {
                    // At p 1 the tint is startColor, and at p 0.25 it lies 75% of the way to
                    // endColor; only red, green and blue move, so alpha stays that of startColor.
                    const float f = 1.0f - p;
                    Color tint = startColor;
                    tint.red += (endColor.red - startColor.red) * f;
                    tint.green += (endColor.green - startColor.green) * f;
                    tint.blue += (endColor.blue - startColor.blue) * f;
                    fillBar->setColor(tint);
                }
                // lowProgressBlinking makes each blink start or stop only when the progress
                // crosses LOW_PROGRESS, not on every frame.
                if (progress < LOW_PROGRESS && !lowProgressBlinking)
                    startLowProgressBlink();
                else if (progress >= LOW_PROGRESS && lowProgressBlinking)
                    endLowProgressBlink();
            }
            PointF at;
            if (luaTable.isTable())
                fieldToVector2(luaTable["markersPos"], at);
            // Markers only grow, two per space; if the count later falls, the extra pairs stay in
            // place and the k < n test keeps them hidden.
            while (markers.size() < 2 * n) {
                SmartPtr<Sprite> left(new Sprite(leftImage, 0.0f, at.y));
                SmartPtr<Sprite> right(new Sprite(rightImage, 0.0f, at.y));
                right->setAnchorType(AnchorPoint::TOP_RIGHT);
                addChild(left.get());
                addChild(right.get());
                markers.push_back(left);
                markers.push_back(right);
            }
            // Example: width 300 and 3 spaces give space 100, so pair 1 puts its left border at
            // 100 and its right border at 200, plus the markersPos offset. The first left border
            // is hidden, so the bar's start has none.
            const float space = width / static_cast<float>(n);
            for (int32_t k = 0; 2 * k + 1 < markers.size(); ++k) {
                Sprite& left = *markers[2 * k];
                Sprite& right = *markers[2 * k + 1];
                left.setX(std::floor(static_cast<float>(k) * space) + at.x);
                left.setVisible(k < n && k != 0);
                right.setX(std::floor(static_cast<float>(k + 1) * space) + at.x);
                right.setVisible(k < n);
            }
        }
    }

    fillBar->setVisible(showBar);
    // The fill is clipped to width times p from its own x, so width 300 at p 0.4 shows 120; the
    // tall vertical span limits the clip to the horizontal. emptyBar cannot be null here because
    // open requires it.
    fillBar->setClipRectangle({fillBar->getX(), -1000.0f, width * p, 3000.0f});
    emptyBar->setClipRectangle({emptyBar->getX(), -1000.0f, width, 3000.0f});
}

// ---- values ---------------------------------------------------------------------------------------

float EventBar::getProgress() const
{
    // Avoids dividing by zero; otherwise start 10, target 20 and value 15 give 0.5, and the result
    // may fall below 0 or rise above 1.
    if (targetValue == startValue)
        return 1.0f;
    return (value - startValue) / (targetValue - startValue);
}

void EventBar::setStartValue(float v)
{
    // Exact comparison: an unchanged value skips the refresh, and the same holds for each setter
    // below.
    if (v == startValue)
        return;
    startValue = v;
    refresh();
}

void EventBar::setTargetValue(float v)
{
    if (v == targetValue)
        return;
    targetValue = v;
    refresh();
}

void EventBar::setValue(float v)
{
    if (v == value)
        return;
    value = v;
    refresh();
    // refresh runs before any blink, so the fill already has its new width when it starts
    // blinking; incValue, decValue and setProgress all come through here.
    if (draining || !showAsInteger || !showTarget || !showValue)
        return;
    if (doBarBlink && fillBar)
        blinkProgressBar();
    if (doLabelBlink && valueLabel)
        blinkProgressLabel();
}

void EventBar::setNumBarSpaces(int32_t n)
{
    // -1 makes refresh derive the count of spaces from the target.
    if (n == numBarSpaces)
        return;
    numBarSpaces = n;
    refresh();
}

void EventBar::setBarMaxWidth(float width)
{
    // A width of 0 or less makes refresh and buildStretch use the fill's own width.
    if (width == barMaxWidth)
        return;
    barMaxWidth = width;
    refresh();
}

// Each flag setter refreshes only when the flag actually changes.
#define EVENT_BAR_FLAG_SETTER(setter, field) \
    void EventBar::setter(bool on)           \
    {                                        \
        if (on == field)                     \
            return;                          \
        field = on;                          \
        refresh();                           \
    }
EVENT_BAR_FLAG_SETTER(setShowValue, showValue)
EVENT_BAR_FLAG_SETTER(setShowTarget, showTarget)
EVENT_BAR_FLAG_SETTER(setShowDescription, showDescription)
EVENT_BAR_FLAG_SETTER(setShowAsInteger, showAsInteger)
EVENT_BAR_FLAG_SETTER(setShowBar, showBar)
#undef EVENT_BAR_FLAG_SETTER

// ---- parts ----------------------------------------------------------------------------------------

void EventBar::setIcon(const utf8string& key)
{
    setIconImage(imageNamed(key));
}

void EventBar::setIconImage(const std::shared_ptr<Image>& image)
{
    if (icon)
        icon->setImage(image);
}

std::shared_ptr<Image> EventBar::getIcon() const
{
    return icon ? icon->getImage() : nullptr;
}

void EventBar::setIconFromLua(const LuaVar& value)
{
    utf8string key;
    // A light userdata is read as an object handle and used only if it resolves to an Image; a
    // string is read as an image key.
    if (value.isLightUserdata()) {
        if (std::shared_ptr<Image> image = objectFromHandleAs<Image>(value))
            setIconImage(image);
    } else if (value.tryGetString(key)) {
        setIcon(key);
    }
}

void EventBar::setDescriptionText(const utf8string& text)
{
    if (descriptionLabel)
        descriptionLabel->setText(text);
}

void EventBar::setDescription(const utf8string& key)
{
    setDescriptionText(textOfKey(key));
}

utf8string EventBar::getDescriptionText() const
{
    return descriptionLabel ? descriptionLabel->getText() : utf8string();
}

// ---- shown and hidden -----------------------------------------------------------------------------

void EventBar::activate(bool animate)
{
    showCallOut(animate);
}

void EventBar::deactivate()
{
    hideCallOut();
}

void EventBar::showCallOut(bool animate)
{
    // Tag 1 marks the bar as shown, so a second call does nothing; the cancel stops a running
    // fade-out before the new fade starts.
    if (getTag() == 1)
        return;
    setTag(1);
    cancelForClient(this);
    // Without animation the bar is fully opaque at once; with animation but no root, the tag is
    // set while the alpha stays unchanged.
    if (!animate) {
        setAlpha(1.0f);
        return;
    }
    if (const std::shared_ptr<ModifierGroup> root = animationRoot("EventBar"))
        root->add(makeModifierAlpha(this, 1000, LINEAR, 1.0f));
}

void EventBar::hideCallOut()
{
    // Hiding always fades, over the same length as showing.
    if (getTag() == 0)
        return;
    setTag(0);
    cancelForClient(this);
    if (const std::shared_ptr<ModifierGroup> root = animationRoot("EventBar"))
        root->add(makeModifierAlpha(this, 1000, LINEAR, 0.0f));
}

// ---- blinks ---------------------------------------------------------------------------------------

std::shared_ptr<Modifier> EventBar::restartChain(const char* name)
{
    // The running chain of that name is cancelled before the new group is added, so two chains of
    // one name never run together; without a root the result is null.
    if (const std::shared_ptr<Modifier> running = AnimTree::find(name))
        AnimTree::cancelModifier(running);
    const std::shared_ptr<ModifierGroup> root = animationRoot(name);
    return root ? root->addGroup(name) : nullptr;
}

void EventBar::blinkProgressBar()
{
    blinkValue(BAR_BLINK, fillBar.get());
}

void EventBar::blinkProgressLabel()
{
    blinkValue(LABEL_BLINK, valueLabel.get());
}

void EventBar::blinkValue(const char* name, Sprite* node)
{
    // The chain of that name is cancelled even when the node is missing, though nothing new is
    // queued then.
    const std::shared_ptr<Modifier> chain = restartChain(name);
    if (!chain || !node)
        return;
    chain->add(makeModifierAlpha(node, 100, LINEAR, 1.0f))
        ->add(addModifierBlink(node, 300, 300, 0, 0, 2, QUADRATIC, 1.0f, 0.0f))
        ->add(makeModifierAlpha(node, 300, LINEAR, 1.0f));
}

void EventBar::startLowProgressBlink()
{
    // The flag is set before the chain is built, so without a root refresh still does not try
    // again on each frame.
    lowProgressBlinking = true;
    const std::shared_ptr<Modifier> chain = restartChain(BAR_BLINK);
    if (!chain)
        return;
    // The fill first fades to 0 and then blinks between 0 and 1, which matches the header's
    // endless blink.
    chain->add(makeModifierAlpha(fillBar.get(), 100, LINEAR, 0.0f))
        ->add(addModifierBlink(fillBar.get(), 300, 300, 0, 0, 0, QUADRATIC, 0.0f, 1.0f));
}

void EventBar::endLowProgressBlink()
{
    lowProgressBlinking = false;
    // Cancels the endless blink and brings the fill back to full alpha.
    const std::shared_ptr<Modifier> chain = restartChain(BAR_BLINK);
    if (chain)
        chain->add(makeModifierAlpha(fillBar.get(), 100, LINEAR, 1.0f));
}

// ---- completion -----------------------------------------------------------------------------------

void EventBar::onEventCompleted()
{
    // The next tick's refresh sets the description's visibility, anchor and place from the flags
    // again, so only its text, colours and scale last.
    if (descriptionLabel) {
        descriptionLabel->setVisible(true);
        descriptionLabel->setAnchorType(AnchorPoint::TOP_LEFT);
        descriptionLabel->setX(labelX1);
        descriptionLabel->setY(labelY1);
        descriptionLabel->setText(textOfKey(descriptionCompletedId));
        const LuaVar& table = descriptionLabel->getLuaTable();
        // The colours come as packed ARGB numbers from the label's own table; a missing key gives
        // the word 0, and a missing scaleCompleted gives a scale of 0.
        descriptionLabel->setLayerColor(packedColor(table, "colorCompleted0"), 0);
        descriptionLabel->setLayerColor(packedColor(table, "colorCompleted1"), 1);
        descriptionLabel->setUniformScale(numberOf(table, "scaleCompleted"));
    }
    if (valueLabel)
        cancelForClient(valueLabel.get());

    const std::shared_ptr<ModifierGroup> root = animationRoot("EventBar");
    if (!root)
        return;
    const std::shared_ptr<ModifierGroup> group = root->addGroup("EventBar.Completed");
    if (checkmark) {
        Application* app = Application::getInstance();
        ResourceManager* resources = app ? app->getResourceManager() : nullptr;
        // Played on the bar, not the checkmark: the checkmark is still hidden while it bursts.
        const PointF origin = checkmark->localToGlobal(0.0f, 0.0f);
        const PointF at = globalToLocal(origin.x, origin.y);
        group->add(makeModifierParticles(this, resources ? resources->getParticleLibrary("effects:particles") : nullptr,
                                         "event_done_blast", at.x, at.y, 2.0f));
    }
    if (icon)
        group->add(makeModifierAlpha(icon.get(), 150, LINEAR, 0.0f));
    // With no value label, a delay of the same length stands in, so the checkmark's timing does
    // not change.
    const std::shared_ptr<Modifier> faded =
        valueLabel ? group->add(makeModifierAlpha(valueLabel.get(), 150, LINEAR, 0.0f))
                   : group->add(ModifierDelay::makeShared(150));
    if (!checkmark)
        return;
    const std::shared_ptr<ModifierGroup> shown = std::make_shared<ModifierGroup>("EventBar.Checkmark");
    // After the fade, a 400 delay, and then the checkmark is made visible and its frames played.
    faded->add(ModifierDelay::makeShared(400))->add(shown);
    shown->add(makeModifierVisible(checkmark.get(), true));
    shown->add(makeModifierFrame(checkmark.get(), 100, 1, ModifierFrame::FORWARD, false));
}
