/*
 * Builds the scrolling list of the room's upgrade choices, two switch boxes per row, and records a
 * pick with the level as soon as a box is clicked. onShown walks the room's choiceDesc entries and
 * creates boxes named row*2+column in the scroll panel; buildChoiceBox fills each box and decides
 * whether it stays. While a row is built, m_keepRowChoice tells the B box whether the A box's
 * check must be kept. Clicks reach onChoiceClicked through weak-referenced Lua callbacks; that
 * method moves the coins, gives input back after the tutorial arrow and records the pick. close
 * slides the list toward the level's choices button, and removeFromScene lets that button answer
 * again.
 */
#include "game/dialogs/DialogChoices.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Log.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierLocation.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollPanel.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/ChoiceLook.h"
#include "game/feedback/Hints.h"
#include "game/level/Level.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorPlayer.h"

using namespace NX2;

namespace {

constexpr const char* FONT = "font_iphone_big:default";
// Vertical gap between rows and the y of the first row; row r sits at (h + ROW_GAP) * r +
// FIRST_ROW_Y.
constexpr float ROW_GAP = 45.0f;
constexpr float FIRST_ROW_Y = 20.0f;
// Text scales of the layout's 13-unit font: 15, 14 and 11 units.
constexpr float SCALE_15 = 1.1538461f;
constexpr float SCALE_14 = 1.0769231f;
constexpr float SCALE_11 = 0.84615386f;

// Null without an application or resource manager; labels are then made without a font.
std::shared_ptr<Font> font()
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getFont(FONT) : nullptr;
}

// The new sprite is owned by the returned pointer until the caller adds it as a child.
SmartPtr<Sprite> sprite(const utf8string& key, float x, float y, int32_t anchor)
{
    SmartPtr<Sprite> made(new Sprite(ChoiceLook::image(key), x, y));
    made->setAnchorType(anchor);
    return made;
}

// A label of the list's font, turned to face the reader in a mirrored box; its second colour
// layer stays only with a colour of its own.
SmartPtr<Label> label(float x, float y, int32_t wrapStyle, float textScale, const Color& colour, float flip,
                      const Color* second = nullptr)
{
    // The label starts with zero size, centred on (x, y). A flip of −1 inside a mirrored box turns
    // the text back to read normally.
    SmartPtr<Label> made(new Label(x, y, 0.0f, 0.0f, wrapStyle, font()));
    made->setAnchorType(AnchorPoint::CENTER);
    made->setLayerColor(colour, 0);
    if (second)
        made->setLayerColor(*second, 1);
    else
        made->setLayerAlpha(0.0f, 1);
    made->setTextScale(textScale);
    made->setScaleX(flip);
    return made;
}

const Color WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color BLACK(1.0f, 0.0f, 0.0f, 0.0f);
const Color DARK_GREY(1.0f, 0x33 / 255.0f, 0x33 / 255.0f, 0x33 / 255.0f);

// The group's stored selection; a group the profile has no record of counts as empty, and gains none.
utf8string storedSelection(const Player* player, const utf8string& group)
{
    if (!player)
        return utf8string();
    const auto& records = player->getUpgradeRecords();
    const auto found = records.find(group);
    return found == records.end() ? utf8string() : found->second.selection;
}

// Empty when the player is not a CorPlayer or has made no pick of this group on this visit.
utf8string pendingChoice(CorPlayer* player, const utf8string& group)
{
    return player && player->hasUpgradeChoice(group) ? player->getUpgradeChoice(group).upgrade : utf8string();
}

// The current level's choices button, which opened the list.
Sprite* choicesButton()
{
    Level* level = Level::getLevelPtr();
    return level ? level->findChild<Sprite>("choicesButton") : nullptr;
}

} // namespace

DialogChoices::DialogChoices()
{
    setLuaClass("DialogChoices");
}

void DialogChoices::registerClass(LuaState* state)
{
    registerLuaClass(state, "DialogChoices", "CorDialog", &CorDialog::registerClass, nullptr);
}

// ---- building ------------------------------------------------------------------------------------

void DialogChoices::onShown()
{
    // Keeps the list alive for the call while the base's onShown and the fade run.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    CorDialog::onShown();
    fadeIn();

    ChoiceLook::MissingNodes missing("\"choices\"");
    // Without a scroll panel the loop runs over an empty LuaVar, so no boxes are made.
    auto* scroll = missing.need(findChild<ScrollPanel>("scroll"), "scroll");
    int32_t row = 0;
    float bottom = 0.0f;
    for (const auto& entry : scroll ? Level::getRoomEntries("choiceDesc") : LuaVar()) {
        // Entries that are not tables are skipped without using up a row number.
        if (!entry.value.isTable())
            continue;
        for (int column = 0; column < 2; ++column) {
            SmartPtr<Switch> box(new Switch(ChoiceLook::image("overview_box:choice"), 0.0f, 0.0f));
            box->setSoundId("on", "SOUND_CHECKBOX_ON:default");
            box->setSoundId("off", "SOUND_CHECKBOX_OFF:default");
            // The two boxes of a row share the row as their group, so checking one unchecks the
            // other.
            box->setGroup(row);
            const Rectangle_t<float> quad = box->getBounds();
            const float w = quad.width;
            const float h = quad.height;
            // For a box height of 300, row 2 sits at y = (300 + 45) * 2 + 20 = 710; the B box
            // starts one box width to the right.
            box->setLocation(column == 0 ? 0.0f : w, (h + ROW_GAP) * static_cast<float>(row) + FIRST_ROW_Y);
            box->setUniformScale(1.0f);
            // Row 0 gives boxes "0" and "1", and row 4 gives "8" and "9". setInputEnabled and
            // buildChoiceBox find boxes by these names.
            box->setName(NX2::toString(row * 2 + column));
            scroll->addComponent(box);
            // Taken before the A box is moved; after the loop it holds the bottom of the last row,
            // which becomes the scroll area's height.
            bottom = box->getY() + h;
            if (column == 0) {
                // Mirrored, the A box still covers 0 to w; its children turn back one by one.
                box->setScaleX(-1.0f);
                box->setX(box->getX() + w);
            }
            // A box that is not to be shown is marked obsolete rather than removed while the row
            // is still being built.
            if (!buildChoiceBox(box.get(), entry.value, column))
                box->setObsolete(true);
        }
        ++row;
        // Reset at the end of each row, so a kept check never carries into the next row.
        m_keepRowChoice = false;
    }
    if (scroll) {
        if (Sprite* content = scroll->getScrollArea())
            content->setHeight(bottom);
        // The list scrolls only vertically, and not by dragging.
        scroll->setScrollLockX(true);
        scroll->enableDragScrolling(false);
    }

    // A close button that cannot be bound is noted as missing.
    missing.need(bindButton("BUTTON_CLOSE", &DialogChoices::close), "BUTTON_CLOSE");
    // The dialog's script adds the scroll bar; without the method the protected call says so.
    luaTable["addScrollBar"].callMethod();

    Player* player = Level::getCurrentPlayer();
    auto* first = findChild<Button>("0");
    // Only a live first box can end the tutorial: a locked first choice, or none, would leave
    // every control dead. Skipped, the arrow stays unseen.
    if (player && player->getCurrentShift() > 1 && player->mayShowHint(TUTORIAL_ARROW) && first &&
        first->isEnabled()) {
        // Marked before the arrow is made, so the arrow appears once per profile even if making it
        // fails.
        player->setNeverShowHint(TUTORIAL_ARROW);
        const SmartPtr<SpriteExt> arrow = Hints::createHintArrow(TUTORIAL_ARROW, Hints::ARROW_DOWN, first,
                                                                 PointF{-first->getBounds().width, 0.0f}, true);
        // Without "arrowNode" the arrow stays where createHintArrow put it.
        if (GameNode* holder = missing.need(findChild("arrowNode"), "arrowNode"); holder && arrow)
            GameTree::reparent(holder, arrow.get(), false);
        // This disables the close button, scrolling and boxes "1" to "9", which leaves box "0"
        // under the arrow as the only control; its click turns input back on.
        setInputEnabled(false);
    }
}

bool DialogChoices::buildChoiceBox(Switch* box, const LuaVar& entry, int column)
{
    const utf8string letter = column == 0 ? "a" : "b";
    const float flip = column == 0 ? -1.0f : 1.0f;
    // Any earlier children are released first, so a box that is built again holds nothing stale.
    GameTree::releaseChildren(box);
    utf8string group;
    entry.readString("upgradeGroup", group);
    int32_t shiftId = 0;
    entry.readInt("shiftId", shiftId);
    Player* player = Level::getCurrentPlayer();
    const utf8string room = player ? player->getCurrentRoomName() : utf8string();
    // Without a player the current shift counts as 0, so any positive shiftId locks the choice.
    const bool locked = shiftId > (player ? player->getCurrentShift() : 0);
    // A locked choice keeps only its A box, which is later centred across the row.
    if (locked && column == 1)
        return false;

    utf8string characterId;
    utf8string iconKey = "present_big_lock:choice";
    if (!locked) {
        iconKey = group + "_" + letter + ":" + room + "_icons";
        characterId = ChoiceLook::characterIdOf(entry, column);
        const utf8string stored = storedSelection(player, group);
        const utf8string pending = pendingChoice(dynamic_cast<CorPlayer*>(player), group);
        // A pick of this visit wins over a stored selection of the other letter, in either column.
        if ((pending == letter || stored == letter) && !m_keepRowChoice) {
            GameNode* parent = box->getParent();
            // The row's A box is found under the name row*2 among the parent's children. Only a B
            // box looks for it.
            auto* rowA = column == 1 && parent ? dynamic_cast<Switch*>(parent->findChild(
                                                     NX2::toString(box->getGroup() * 2), false))
                                               : nullptr;
            const bool takesOver = rowA && rowA->isChecked();
            box->setChecked(true);
            m_keepRowChoice = stored != letter;
            // The group unchecks the A box; its coin has to go by hand.
            if (takesOver) {
                if (GameNode* coin = rowA->findChild(group + "_coin_a"))
                    coin->setVisible(false);
            }
        }
    }

    // The icon is mirrored with its box, so it reads normally in the A column.
    const SmartPtr<Sprite> icon = sprite(iconKey, 177.4f, 142.4f, AnchorPoint::CENTER);
    icon->setScaleX(flip);
    box->addChild(icon.get());

    if (locked) {
        box->setEnabled(false);
        const SmartPtr<Label> header = label(600.0f, 61.0f, WRAP_AUTO, SCALE_15, WHITE, flip);
        header->setText(getText("TEXT_FORECAST_LOCKED_PRESENT_HEADER"));
        box->addChild(header.get());
        const SmartPtr<Label> text = label(600.0f, 167.0f, WRAP_WORD, SCALE_14, BLACK, flip);
        text->setAlign(Label::ALIGN_CENTER);
        text->setMaxWidth(500.0f);
        // Content used as a format: only its first "%s" takes the shift.
        text->setText(formatContentText(getText("TEXT_FORECAST_LOCKED_PRESENT"),
                                        {toGroupedString(shiftId, getText("CTEXT_DIGIT_GROUPING_SYMBOL"))}));
        box->addChild(text.get());
        // Only the A box gets here, because a locked B box has already returned. Mirrored and at x
        // = w (covering 0 to w), it moves by half its scaled width to 1.5w and so covers 0.5w to
        // 1.5w, the middle of the row's 0 to 2w.
        box->setX(box->getX() - box->getScale().x * box->getBounds().width * 0.5f);
    }
    // Locked boxes, and entries with no character id, end here: they get no coin, portrait,
    // callback or texts.
    if (characterId.empty())
        return true;

    icon->setY(icon->getY() + 10.0f);
    const SmartPtr<Sprite> coin = sprite("silvercoin2:icons", 55.2f, 67.2f, AnchorPoint::CENTER);
    // The coin's name, group plus "_coin_" plus the letter, is how onChoiceClicked and the B box's
    // takeover find it.
    coin->setName(group + "_coin_" + letter);
    coin->setVisible(box->isChecked());
    icon->addChild(coin.get());

    const SmartPtr<Sprite> portrait = sprite(ChoiceLook::portraitKey(characterId), 751.0f, 267.4f, AnchorPoint::BOTTOM);
    portrait->setUniformScale(0.75f);
    // The flip is applied on top of the uniform scale, so the portrait keeps its size but faces
    // the reader.
    portrait->setScaleX(portrait->getScale().x * flip);
    box->addChild(portrait.get());

    // The callback is bound only when the box has a Lua state. It holds a weak reference, so a
    // click after the list is gone does nothing.
    if (LuaState* lua = box->getLuaTable().getState()) {
        const WeakRef<GameNode> self = getWeakRef();
        const bool isA = column == 0;
        box->getCallback() = makeLuaFunction(lua, [self, isA, characterId, group]() {
            const SmartPtr<GameNode> alive = self.lock();
            if (auto* list = dynamic_cast<DialogChoices*>(alive.get()))
                list->onChoiceClicked(isA, characterId, group);
        });
    }

    const SmartPtr<Sprite> mirel = sprite("mirel:choice", 793.0f, 271.2f, AnchorPoint::BOTTOM);
    mirel->setUniformScale(0.7f);
    box->addChild(mirel.get());
    const SmartPtr<Sprite> baby = sprite("babyaffect:choice", 755.2f, 115.2f, AnchorPoint::CENTER);
    baby->setUniformScale(0.7f);
    box->addChild(baby.get());
    ChoiceLook::showChildMood(mirel.get(), baby.get(), characterId);

    const SmartPtr<Label> name = label(504.0f, 59.0f, WRAP_AUTO, SCALE_15, WHITE, flip);
    name->setText(getText(ChoiceLook::nameKey(characterId)));
    box->addChild(name.get());
    const SmartPtr<Label> description = label(504.0f, 170.0f, WRAP_AUTO, SCALE_14, BLACK, flip);
    description->setLineHeight(40.0f);
    description->setAlign(Label::ALIGN_CENTER);
    description->setText(getText(ChoiceLook::descriptionKey(characterId)));
    box->addChild(description.get());
    const SmartPtr<Label> title = label(183.6f, 35.6f, WRAP_AUTO, SCALE_11, WHITE, flip, &DARK_GREY);
    // Group "g" in column 1 gives the key "CHOICE_g_B_TITLE"; the looked-up text is then
    // upper-cased.
    title->setText(toUpperCase(getText("CHOICE_" + group + "_" + toUpperCase(letter) + "_TITLE")));
    box->addChild(title.get());
    return true;
}

// ---- clicks and controls -------------------------------------------------------------------------

void DialogChoices::onChoiceClicked(bool isA, const utf8string& characterId, const utf8string& group)
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    const utf8string letter = isA ? "a" : "b";
    ChoiceLook::MissingNodes missing("\"choices\"");
    // Both coins of the group are set; the switch group itself unchecks the other box.
    for (const char* side : {"a", "b"}) {
        const utf8string coinName = group + "_coin_" + side;
        if (GameNode* coin = findChild(coinName))
            coin->setVisible(side == letter);
        else
            missing.note(coinName.c_str());
    }
    // Undoes the tutorial's input lock, and the arrow goes with it.
    setInputEnabled(true);
    Hints::removeHintArrow(findChild<Sprite>(TUTORIAL_ARROW), false);
    // The pick is recorded at once, and the list stays open.
    if (Level* level = Level::getLevelPtr())
        level->selectChoice(group, letter, characterId, true);
}

void DialogChoices::setInputEnabled(bool enabled)
{
    if (auto* close = findChild<Button>("BUTTON_CLOSE"))
        close->setEnabled(enabled);
    if (auto* scroll = findChild<ScrollPanel>("scroll"))
        scroll->setScrollingEnabled(enabled);
    // Only boxes "1" to "9" are switched, so box "0" always answers, and boxes from "10" on (row 5
    // onward) are left as they are.
    for (int i = 1; i <= 9; ++i)
        ChoiceLook::switchInput(findChild<Button>(NX2::toString(i)), enabled);
}

// ---- closing -------------------------------------------------------------------------------------

void DialogChoices::close()
{
    // Keeps the list alive while the callbacks below run and possibly remove it.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    m_closing = true;
    // The list stops taking input at once, so no click lands during the slide.
    setSelfInputActive(false);
    setChildrenInputActive(false);
    Hints::removeHintArrow(findChild<Sprite>(TUTORIAL_ARROW), false);

    Sprite* button = choicesButton();
    Level* level = Level::getLevelPtr();
    // The slide needs both the choices button and a new animation group; without either, the list
    // is removed at the end of this call.
    const std::shared_ptr<ModifierGroup> slide = button ? AnimTree::addToCurrentScene("ChoiceAnim") : nullptr;
    if (slide) {
        const float h = getSize().y * getScale().y;
        const bool atSide = level && level->getLuaTable()["isGuiAtSide"].toLuaVar() == true;
        // Not at the side, with the button at y 700 and a scaled height of 400, the target is 700
        // + 170 − 700 = 170; at the side it is 640.
        const float targetY = atSide ? button->getY() - 60.0f : button->getY() + 170.0f - (h + 300.0f);
        // A line to targetY over SLIDE_MS, followed by removeFromScene once the line is done.
        slide->add(makeModifierLocationLine(this, SLIDE_MS, makeCurvePair(2), targetY))
            ->add(makeModifierMemberCall(this, &DialogChoices::removeFromScene));
        // The button cannot open the list again while it slides.
        ChoiceLook::switchInput(button, false);
    } else {
        log("The choices list finds no choices button of the current level; it leaves at once\n");
    }

    // The onClose callback runs right away with the dialog's table, before any slide ends.
    const LuaVar onClose = getCallback().toLuaVar();
    if (onClose.isCallable())
        onClose.call(luaTable);
    if (!slide)
        removeFromScene();
}

void DialogChoices::removeFromScene()
{
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    CorDialog::removeFromScene();
    // Pairs with the switch-off in close, so the button answers again once the list has left.
    ChoiceLook::switchInput(choicesButton(), true);
}
