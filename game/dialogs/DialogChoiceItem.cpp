/*
 * Fills the card of one upgrade choice from the room's choice of its group and runs the two-step
 * tutorial of the first shift. onShown looks up both options' nodes by name and fills them. It
 * restores this visit's pending pick, binds each option's background switch to onChoiceClicked,
 * and starts step 1 where the first tip may show. runTutorialStep places the arrow and tip that
 * m_tutorialStep names, and layout keeps that tip placed against the game width. A click moves the
 * coin, advances or ends the tutorial, records the pick with the level and closes the card;
 * callbacks hold only a weak reference, so a click after the card is gone does nothing.
 */
#include "game/dialogs/DialogChoiceItem.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameWindow.h"
#include "engine/app/Log.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/ChoiceLook.h"
#include "game/dialogs/DialogHint.h"
#include "game/feedback/Hints.h"
#include "game/level/Level.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorPlayer.h"

using namespace NX2;

namespace {

// Width of the game area in game units, or 1024 when there is no application or window yet, so
// layout always gets a number.
float gameWidth()
{
    Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    return window ? window->getUnitWidth() : 1024.0f;
}

// These three setters do nothing for a null node, so a node the layout lacks (already reported by
// findOption) leaves its part out instead of failing.
void setText(Label* label, const utf8string& text)
{
    if (label)
        label->setText(text);
}

void showImage(Sprite* sprite, const utf8string& key)
{
    if (sprite)
        sprite->setImage(ChoiceLook::image(key));
}

void showNode(GameNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

// One option's nodes, found by their names with the option's letter.
struct Option {
    Label* header;
    Label* description;
    Label* product;
    Sprite* item;
    Sprite* character;
    Switch* background;
    Sprite* baby;
    Sprite* mirel;
    Sprite* coin;
};

// Each node is looked up under its prefix plus the side, so side "B" gives "TEXT_HEADER_B". Every
// node not found is noted in missing under that full name and comes back null, so callers must
// check each pointer.
Option findOption(const CorDialog& card, const char* side, ChoiceLook::MissingNodes& missing)
{
    const auto need = [&](auto* node, const char* prefix) {
        const utf8string name = utf8string(prefix) + side;
        if (!node)
            missing.note(name.c_str());
        return node;
    };
    const utf8string s(side);
    // Braced initialisation evaluates left to right, so missing names are noted in field order.
    return Option{
        need(card.findChild<Label>("TEXT_HEADER_" + s), "TEXT_HEADER_"),
        need(card.findChild<Label>("TEXT_DESC_" + s), "TEXT_DESC_"),
        need(card.findChild<Label>("TEXT_PRODUCT_" + s), "TEXT_PRODUCT_"),
        need(card.findChild<Sprite>("SPRITE_ITEM_" + s), "SPRITE_ITEM_"),
        need(card.findChild<Sprite>("SPRITE_CHARACTER_" + s), "SPRITE_CHARACTER_"),
        need(card.findChild<Switch>("SPRITE_BG_" + s), "SPRITE_BG_"),
        need(card.findChild<Sprite>("SPRITE_BABY_" + s), "SPRITE_BABY_"),
        need(card.findChild<Sprite>("SPRITE_MIREL_" + s), "SPRITE_MIREL_"),
        need(card.findChild<Sprite>("SPRITE_COIN_" + s), "SPRITE_COIN_"),
    };
}

} // namespace

DialogChoiceItem::DialogChoiceItem()
{
    setLuaClass("DialogChoiceItem");
}

DialogChoiceItem::~DialogChoiceItem() = default;

void DialogChoiceItem::registerClass(LuaState* state)
{
    // Registers the Lua class on top of CorDialog, with no exports of its own.
    registerLuaClass(state, "DialogChoiceItem", "CorDialog", &CorDialog::registerClass, nullptr);
}

// ---- filling -------------------------------------------------------------------------------------

void DialogChoiceItem::onShown()
{
    // Holds a strong reference for the whole call, so the card stays alive even if something the
    // base's onShown or the fade triggers drops the scene's reference.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    CorDialog::onShown();
    fadeIn();

    Player* player = Level::getCurrentPlayer();
    // Without a player, episode and shift are both 0, so firstShift is false and no tutorial runs.
    const int32_t episode = player ? player->getEpisode() : 0;
    const int32_t shift = player ? player->getCurrentShift() : 0;
    const bool firstShift = episode == 1 && shift == 1;
    // Past the first shift the first tip is marked never to show, so the tutorial cannot start
    // later: episode 1 shift 3 marks it, episode 1 shift 1 does not.
    if (player && (episode >= 2 || shift >= 2))
        player->setNeverShowHint(FIRST_TIP);
    ChoiceLook::MissingNodes missing("\"choice_item\"");
    // In the first shift the close button is disabled, so the card can only leave through a pick.
    if (firstShift) {
        if (auto* close = missing.need(findChild<Button>("close"), "close"))
            close->setEnabled(false);
    }
    bindButton("close", &DialogChoiceItem::close);

    // Both sides report their missing nodes into the same list.
    Option options[2] = {findOption(*this, "A", missing), findOption(*this, "B", missing)};
    const LuaVar choice = ChoiceLook::findChoice(m_upgradeGroup);
    // Without a player the room is empty, and the icon key then has nothing between ":" and
    // "_icons".
    const utf8string room = player ? player->getCurrentRoomName() : utf8string();
    for (int side = 0; side < 2; ++side) {
        Option& option = options[side];
        const utf8string characterId = ChoiceLook::characterIdOf(choice, side);
        // Without a matching choice the portraits keep the layout's pictures.
        if (choice.isTable())
            showImage(option.character, ChoiceLook::portraitKey(characterId));
        const utf8string letter = side == 0 ? "A" : "B";
        // The title key uses the upper-case letter, for example "CHOICE_g_A_TITLE" for group "g",
        // and the looked-up text is upper-cased as a whole.
        setText(option.product, toUpperCase(getText("CHOICE_" + m_upgradeGroup + "_" + letter + "_TITLE")));
        // The handler is bound only when the switch has a Lua state; otherwise a click on that
        // side does nothing. characterId is captured by value, so each handler carries its own
        // side's id.
        if (option.background && option.background->getLuaTable().getState()) {
            const WeakRef<GameNode> self = getWeakRef();
            const bool isA = side == 0;
            option.background->getCallback() =
                makeLuaFunction(option.background->getLuaTable().getState(), [self, isA, characterId]() {
                    const SmartPtr<GameNode> alive = self.lock();
                    if (auto* card = dynamic_cast<DialogChoiceItem*>(alive.get()))
                        card->onChoiceClicked(isA, characterId);
                });
        }
        ChoiceLook::showChildMood(option.baby, option.mirel, characterId);
        setText(option.header, getText(ChoiceLook::nameKey(characterId)));
        // Icon key from group, side and room: group "g", side B, room "r" gives "g_b:r_icons".
        showImage(option.item, m_upgradeGroup + (side == 0 ? "_a:" : "_b:") + room + "_icons");
        setText(option.description, getText(ChoiceLook::descriptionKey(characterId)));
    }

    // The pending pick of this visit; a selection stored on earlier visits is not shown here.
    auto* corPlayer = dynamic_cast<CorPlayer*>(player);
    if (corPlayer && corPlayer->hasUpgradeChoice(m_upgradeGroup)) {
        // Any stored letter other than "a" checks B. Only the other side's coin is hidden; the
        // checked side's coin keeps the layout's visibility.
        const int checked = corPlayer->getUpgradeChoice(m_upgradeGroup).upgrade == "a" ? 0 : 1;
        if (options[checked].background)
            options[checked].background->setChecked(true);
        showNode(options[1 - checked].coin, false);
    }

    // The player or the hint system may already have retired the first tip; in that case only the
    // silent first-shift branch applies.
    if (player && player->mayShowHint(FIRST_TIP)) {
        m_tutorialStep = 1;
        runTutorialStep();
    } else if (firstShift) {
        // The first tip was seen: nothing shows, but a click on A still brings the second.
        m_tutorialStep = 1;
    }
}

// ---- tutorial ------------------------------------------------------------------------------------

void DialogChoiceItem::runTutorialStep()
{
    // Hint creation and scene calls may drop references to this card; keep holds it for the call.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    auto* optionA = findChild<Switch>("SPRITE_BG_A");
    auto* optionB = findChild<Switch>("SPRITE_BG_B");
    const bool first = m_tutorialStep == 1;
    // Only steps 1 and 2 show anything; any other step just lays out again.
    if (first || m_tutorialStep == 2) {
        Player* player = Level::getCurrentPlayer();
        // The second tip is taken off the never-show list before it opens, so it shows even if it
        // was dismissed before.
        if (!first && player)
            player->removeNeverShowHint(SECOND_TIP);
        const char* tipId = first ? FIRST_TIP : SECOND_TIP;
        // The card keeps no hold on its arrow: clicks find it by name.
        if (optionB)
            Hints::createHintArrow(first ? FIRST_ARROW : SECOND_ARROW, Hints::ARROW_DOWN, optionB,
                                   PointF{-230.0f, -150.0f}, true);
        const SmartPtr<Scene> scene = currentScene();
        // A scene that makes no DialogHint under "hint" leaves the step without its tip; the arrow
        // and the input changes still apply.
        const SmartPtr<Dialog> made = scene ? scene->createDialog("hint") : SmartPtr<Dialog>();
        if (auto* tip = dynamic_cast<DialogHint*>(made.get())) {
            tip->setHintId(tipId);
            tip->setFlags(DialogHint::CLOSE_ON_CLICK_SUBJECT);
            tip->setModal(false);
            if (first) {
                tip->loadPainterImages();
                tip->setAutoCenter(true);
            } else {
                tip->setupBorder(DialogHint::CENTRED, scene.get(), 0.0f, 0.0f);
            }
            setText(tip->getHeaderLabel(), getText("HINT_HEAD"));
            tip->updateLayout(getText(utf8string("HINT_") + tipId));
            tip->setDoDarkenBackground(false);
            tip->setAutoCenter(false);
            // The tip is named by its id, so layout and onChoiceClicked find it with findDialog.
            tip->setName(tipId);
            tip->setWidth(TIP_WIDTH);
            // scene is non-null here, because made can only be set when scene exists.
            scene->openDialog(made);
        } else {
            log("Content error: the dialog table's \"hint\" makes no tip bubble; the choice card's tip is left out\n");
        }
        // Step 1 lets both options answer; step 2 locks A, so only B can be picked.
        if (first) {
            ChoiceLook::switchInput(optionA, true);
            ChoiceLook::switchInput(optionB, true);
        } else if (optionA) {
            optionA->setSelfInputActive(false);
            optionA->setChildrenInputActive(false);
        }
    }
    // Places the tip that was just opened.
    layout();
}

void DialogChoiceItem::layout()
{
    CorDialog::layout();
    if (m_tutorialStep != 1 && m_tutorialStep != 2)
        return;
    const SmartPtr<Scene> scene = currentScene();
    const SmartPtr<Dialog> tip = scene ? scene->findDialog(m_tutorialStep == 1 ? FIRST_TIP : SECOND_TIP)
                                       : SmartPtr<Dialog>();
    if (tip)
        tip->setLocation(gameWidth() * 0.5f - 1000.0f, TIP_Y);
}

// ---- the click -----------------------------------------------------------------------------------

void DialogChoiceItem::onChoiceClicked(bool isA, const utf8string& characterId)
{
    // close() at the end may remove the card from the scene; keep holds it until the call returns.
    const SmartPtr<GameNode> keep = getWeakRef().lock();
    const utf8string letter = isA ? "a" : "b";
    // The other option's switch is unchecked, and below, the coin shows only on the clicked side.
    if (auto* other = findChild<Switch>(isA ? "SPRITE_BG_B" : "SPRITE_BG_A"))
        other->setChecked(false);
    showNode(findChild("SPRITE_COIN_A"), isA);
    showNode(findChild("SPRITE_COIN_B"), !isA);

    const SmartPtr<Scene> scene = currentScene();
    // Only a DialogHint is closed, so another dialog that happens to share the name stays open.
    const auto closeTip = [&scene](const char* id) {
        if (const SmartPtr<Dialog> tip = scene ? scene->findDialog(id) : SmartPtr<Dialog>())
            if (dynamic_cast<DialogHint*>(tip.get()))
                tip->close();
    };
    // In step 1 the arrow and first tip always go. A click on A moves to step 2 and returns
    // without recording anything, so the card stays open; a click on B falls through, records and
    // closes.
    if (m_tutorialStep == 1) {
        Hints::removeHintArrow(findChild<Sprite>(FIRST_ARROW), false);
        closeTip(FIRST_TIP);
        if (isA) {
            m_tutorialStep = 2;
            runTutorialStep();
            return;
        }
    } else if (m_tutorialStep == 2) {
        m_tutorialStep = 3;
        Hints::removeHintArrow(findChild<Sprite>(SECOND_ARROW), false);
        closeTip(SECOND_TIP);
    }

    if (Level* level = Level::getLevelPtr())
        level->selectChoice(m_upgradeGroup, letter, characterId, true);
    close();
}
