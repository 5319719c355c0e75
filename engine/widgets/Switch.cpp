/*
 * Binds the checkable button to Lua and keeps its on or off state in the button's state word.
 * Setup and saveDescription read and write the group, the checked flag and the sounds. Checking a
 * grouped switch first unchecks every other switch of that group found from its topmost ancestor
 * down. The left-button release toggles, plays the matching sound and calls onClick, and
 * updateFrame moves a checked switch into the second half of the image's frames.
 */
#include "engine/widgets/Switch.h"

#include "engine/app/Message.h"
#include "engine/resources/Image.h"
#include "engine/scene/GameTree.h"

#include <vector>

namespace NX2 {

void Switch::registerClass(LuaState* state)
{
    registerLuaClass(state, "Switch", "Button", &Button::registerClass, &Switch::exportToLua);
}

void Switch::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    // Scripts may pass any value; only its truth is kept.
    binder.setter("setChecked", [](Switch* s, LuaVar value) { s->setChecked(value.isTrue()); }, {"checked"});
    binder.getter("isChecked", &Switch::isChecked, {"checked"});
    // Script numbers are truncated toward zero, so 2.7 becomes group 2.
    binder.setter("setGroup", [](Switch* s, double group) { s->setGroup(static_cast<int32_t>(group)); }, {"group"});
    binder.getter("getGroup", &Switch::getGroup, {"group"});
    binder.getter("isGrouped", &Switch::isGrouped, {"grouped"});
    binder.setter("setExtraLabel", [](Switch* s, LuaVar value) { s->setExtraLabel(value); }, {"extraSprite"});
    binder.getter("getExtraLabel", [](Switch* s) { return s->getExtraLabel(); }, {"extraSprite"});
    binder.propertySetter("reactWhenChecked", [](Switch* s, LuaVar value) { s->setReactWhenChecked(value.isTrue()); });
    binder.propertyGetter("reactWhenChecked", &Switch::isReactWhenChecked);
    // A description's keys are copied through the property setters, which take any value's truth;
    // setup takes "checked" only as a boolean, so the copy leaves it to setup.
    binder.method("copySetupTable", [](LuaVar object, LuaVar description) {
        if (!description.isTable())
            return;
        // Without a "checked" key in the copy, the generic copy cannot set the state from a
        // non-boolean value.
        LuaVar copy = description.newTable();
        for (auto entry = description.begin(); entry != description.end(); ++entry) {
            if (!(entry->key.isString() && entry->key.toString() == "checked"))
                copy[entry->key] = entry->value;
        }
        // When no global copySetupTable can be called, nothing from the description is copied.
        const LuaVar generic = description.getGlobals()["copySetupTable"].toLuaVar();
        if (generic.isCallable())
            generic.call(object, copy);
    });
}

Switch::Switch()
{
    setLuaClass("Switch");
}

Switch::Switch(const std::shared_ptr<Image>& image, float x, float y) : Button(image, x, y)
{
    setLuaClass("Switch");
}

Switch::~Switch()
{
    m_extraLabel = nullptr;
}

void Switch::setup(const LuaVar& description)
{
    Button::setup(description);
    int group = 0;
    // A group given as a string is ignored, not converted.
    if (description["group"].toLuaVar().isNumber() && description.readInt("group", group))
        setGroup(group);
    // A non-boolean "checked", such as the string "true", leaves the state as it was.
    const LuaVar checked = description["checked"].toLuaVar();
    if (checked.isBoolean())
        setChecked(checked.isTrue());
    utf8string sound;
    // Stored under the "on" and "off" ids that onMouseLeftUp plays.
    if (description["onSound"].toLuaVar().isString() && description.readString("onSound", sound))
        setSoundId("on", sound);
    if (description["offSound"].toLuaVar().isString() && description.readString("offSound", sound))
        setSoundId("off", sound);
}

void Switch::saveDescription(LuaVar& description)
{
    Button::saveDescription(description);
    // Only a group or a checked state is written, so loading the saved table leaves the defaults
    // (no group, unchecked) in place.
    if (isGrouped())
        description["group"] = m_group;
    if (isChecked())
        description["checked"] = true;
}

void Switch::reset()
{
    // The button clears the whole state word: unchecked without an event.
    Button::reset();
    // -1 marks the switch as ungrouped; see isGrouped.
    m_group = -1;
    if (m_extraLabel) {
        m_extraLabel->setObsolete(true);
        m_extraLabel = nullptr;
    }
}

void Switch::setChecked(bool checked)
{
    // Returning early on no change keeps checkedChanged from firing twice and ends the unchecking
    // of the others.
    if (isChecked() == checked)
        return;
    // Holds this switch while handlers run, in case one of them removes it from the tree.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (checked && isGrouped() && getParent()) {
        // Searching from the topmost ancestor reaches the whole tree; a switch without a parent
        // unchecks no others.
        GameNode* top = getParent();
        while (top->getParent())
            top = top->getParent();
        // checkedChanged handlers may change the tree: the others are held while they run.
        std::vector<SmartPtr<Switch>> others;
        GameTree::findNode(top, [&](GameNode* node) {
            auto* other = dynamic_cast<Switch*>(node);
            if (other && other != this && other->m_group == m_group)
                others.emplace_back(other);
            return 0;
        });
        for (const SmartPtr<Switch>& other : others)
            other->setChecked(false);
    }
    // The others are unchecked before this switch changes, so their handlers never see two checked
    // switches in the group.
    setState(STATE_CHECKED, checked);
    if (luaTable.isTable())
        callLuaHandler("checkedChanged");
}

bool Switch::isInside(float x, float y) const
{
    if (m_extraLabel && m_extraLabel->isInside(x, y))
        return true;
    return Button::isInside(x, y);
}

void Switch::updateFrame()
{
    Button::updateFrame();
    if (!isChecked())
        return;
    const std::shared_ptr<Image>& image = getImage();
    // With 8 frames, half is 4: a checked ungrouped switch on frame 2 shows frame 6, a grouped one
    // always shows 4 unless reactWhenChecked. With no image, half is 0.
    const int32_t half = (image ? image->getFrameCount() : 1) / 2;
    const int32_t offset = !isGrouped() || m_reactWhenChecked ? getFrame() : 0;
    setFrame(half + offset);
}

bool Switch::onMouseLeftUp(MouseMessageData* mouse)
{
    // Handlers called below may drop the last other reference to this switch.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    if (!isInside(mouse->x, mouse->y)) {
        setState(STATE_OVER, false);
        setState(STATE_PRESSED, false);
        return false;
    }
    if (!isEnabled()) {
        playSound("disabled");
        setState(STATE_OVER, true);
        setState(STATE_PRESSED, false);
        return false;
    }
    if (!isPressed()) {
        setState(STATE_OVER, true);
        return false;
    }
    // A checked radio button stays checked when clicked again, yet onClick still runs.
    if (!(isGrouped() && isChecked())) {
        setChecked(!isChecked());
        if (isChecked())
            playSound("on");
        else if (!isGrouped())
            playSound("off");
    }
    callLuaHandler("onClick");
    // Over is cleared after the click, even though the pointer is still inside.
    setState(STATE_OVER, false);
    setState(STATE_PRESSED, false);
    return true;
}

void Switch::setExtraLabel(const LuaVar& value)
{
    if (value.isTable()) {
        void* link = value.getCppPointer();
        // A table with no linked object clears the label; a linked object that is not a sprite
        // leaves the label unchanged.
        if (!link) {
            m_extraLabel = nullptr;
            return;
        }
        if (auto* sprite = dynamic_cast<Sprite*>(LuaObject::fromLink(link)))
            m_extraLabel = sprite;
        return;
    }
    if (!value.isString())
        return;
    const utf8string name = value.toString();
    // Each level's search overwrites the last one, so a match under the highest ancestor wins. A
    // match that is not a sprite sets the label to null.
    for (GameNode* node = this; node; node = node->getParent()) {
        if (GameNode* found = node->findChild(name, true))
            m_extraLabel = dynamic_cast<Sprite*>(found);
    }
}

} // namespace NX2
