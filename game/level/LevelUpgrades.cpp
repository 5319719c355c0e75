// Between shifts the level shows what the player may choose and buy: the presents of the room's
// upgrade choices, the shop's previews with their focus buttons and price labels, and at the
// start of a shift the values the owned upgrades change and the presentation of what became new.
#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/Random.h"
#include "engine/media/ParticleEffect.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierFunction.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSteps.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/script/DataManager.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/level/Layer.h"
#include "game/objects/Character.h"
#include "game/objects/Object.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/CorPlayer.h"

#include <algorithm>

using namespace NX2;

namespace {

// Focus buttons and price labels of the shop carry this tag.
constexpr int32_t SHOP_TAG = 2;
// Length of each fade in clearShopPreviews; the sprite is removed when the fade ends.
constexpr int32_t SHOP_FADE_MS = 500;
// The trophy that counts the choices made.
constexpr int32_t CHOICES_TROPHY = 12;

// A preview's claim, with the display mode it is shown in.
constexpr int32_t PREVIEW_DEFAULT = 8;
// Claims in addShopPreview, highest wins: default 8 over offer 4, over current selection 2, over
// fallback 1.
constexpr int32_t PREVIEW_OFFER = 4;
constexpr int32_t PREVIEW_SELECTED = 2;
constexpr int32_t PREVIEW_FALLBACK = 1;
// Passed to setShowState. clearShopPreviews and showBoughtEffect recognise previews by these
// modes.
constexpr int32_t MODE_PREVIEW_SHOWN = 1;
constexpr int32_t MODE_PREVIEW_HIDDEN = 2;

// The unlock presentation, in milliseconds from its start.
constexpr int32_t UNLOCK_NEXT_MS = 1150;
// Pause after the badge has grown and before it shrinks. UNLOCK_NEXT_MS counts from the start, not
// from the end of this chain.
constexpr int32_t UNLOCK_HOLD_MS = 950;

// Null without an application, and the helpers below turn that into an empty result.
ResourceManager* resources()
{
    Application* app = Application::getInstance();
    return app ? app->getResourceManager() : nullptr;
}

std::shared_ptr<Image> imageOf(const utf8string& name)
{
    ResourceManager* manager = resources();
    return manager ? manager->getImage(name) : nullptr;
}

bool resourceListed(const utf8string& name)
{
    ResourceManager* manager = resources();
    return manager && manager->hasResource(name);
}

LuaVar globalTable(const char* name)
{
    Application* app = Application::getInstance();
    if (!app || !app->getLuaState())
        return LuaVar();
    // Nil when there is no application or no script state.
    return app->getLuaGlobal(name).toLuaVar();
}

utf8string textField(const LuaVar& table, const char* key)
{
    // Stays empty unless the value is a table and readString fills it.
    utf8string text;
    if (table.isTable())
        table.readString(key, text);
    return text;
}

// The group's record of the current player; without one an empty record stands in.
UpgradeRecord& recordOf(const utf8string& group)
{
    // Reset on every call without a player, so anything written through the returned reference is
    // gone by the next such call.
    static UpgradeRecord none;
    Player* player = Level::getCurrentPlayer();
    if (player)
        return player->getUpgradeRecord(group);
    none = UpgradeRecord();
    return none;
}

CorPlayer* currentCorPlayer()
{
    return dynamic_cast<CorPlayer*>(Level::getCurrentPlayer());
}

bool isDefaultChoice(const utf8string& choice)
{
    return choice.empty() || choice == "default";
}

// The upgrades numbered by shift, and the single-step one.
bool isLevelChoice(const utf8string& choice)
{
    // Only the exact texts listed count; e.g. "4" counts and "5" does not.
    return choice == "upgrade" || choice == "1" || choice == "2" || choice == "3" || choice == "4";
}

// A variant of the shop rather than of a choice.
bool isShopVariant(const utf8string& choice)
{
    const std::string& bytes = choice.str();
    static const std::string suffix = "upgrade";
    // Any choice ending in "upgrade" matches, as well as the level choices.
    const bool upgrade = bytes.size() >= suffix.size() && bytes.compare(bytes.size() - suffix.size(), suffix.size(), suffix) == 0;
    return upgrade || isLevelChoice(choice);
}

// The first character's bytes: UTF-8 keeps code point order in byte order.
std::string firstCharacter(const utf8string& text)
{
    // Empty text gives an empty string, which sorts before any other in getNextUpgradeSelection.
    return text.empty() ? std::string() : text.substr(0, 1).str();
}

bool contains(const NXVector<utf8string>& list, const utf8string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

SmartPtr<SpriteExt> createSpriteExt(const LuaVar& description)
{
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    // Anything the factory makes that is not a SpriteExt comes back empty.
    return factory ? SmartPtr<SpriteExt>::dynamicCast(factory->create(description)) : SmartPtr<SpriteExt>();
}

// The button's click reaches the level while both live.
template <typename Handler>
void bindClick(Button* button, Level* level, Handler handler)
{
    // Weak references: the stored callback keeps neither the level nor the button alive, and a
    // click after either is gone does nothing.
    const WeakRef<GameNode> levelRef(level);
    const WeakRef<GameNode> buttonRef(button);
    button->getLuaTable()["onClick"] = std::function<void()>([levelRef, buttonRef, handler]() {
        const SmartPtr<GameNode> heldLevel = levelRef.lock();
        const SmartPtr<GameNode> heldButton = buttonRef.lock();
        auto* target = dynamic_cast<Level*>(heldLevel.get());
        auto* clicked = dynamic_cast<Button*>(heldButton.get());
        // handler is a pointer to a Level member taking the clicked button, such as
        // &Level::openChoice.
        if (target && clicked)
            (target->*handler)(clicked);
    });
}

float alphaOf(const GraphicsSettings& settings)
{
    // clearShopPreviews uses this to find sprites hidden with setAlpha(0).
    return settings.getFullColor().alpha;
}

// A new group of the current scene's modifiers.
std::shared_ptr<ModifierGroup> sceneGroup()
{
    // Unnamed, and each call makes a new group.
    return AnimTree::addToCurrentScene(utf8string());
}

void fadeOutAndRemove(const std::shared_ptr<ModifierGroup>& group, Sprite* sprite)
{
    // Removal is chained after the fade, so the sprite disappears only once it is fully
    // transparent.
    group->add(makeModifierAlpha(sprite, SHOP_FADE_MS, CurvePair(curveLinear, curveLinear), 0.0f))
        ->add(makeModifierObsolete(sprite));
}

} // namespace

// ---- show rules and the room's lists ---------------------------------------------------------------

LuaVar Level::getRoomEntries(const char* tableName)
{
    // Looks up a global by name, then the entry for the current player's room. The result is nil
    // if the player, the global or the entry is missing or not a table.
    const Player* player = getCurrentPlayer();
    const LuaVar table = globalTable(tableName);
    if (!player || !table.isTable())
        return LuaVar();
    const LuaVar entries = table[player->getCurrentRoomName()].toLuaVar();
    return entries.isTable() ? entries : LuaVar();
}

bool Level::isVariantShown(const LuaVar& variant) const
{
    // Shown unless defaultShow is exactly false, so a nil or missing value counts as shown.
    bool shown = !(variant["defaultShow"].toLuaVar() == false);
    const LuaVar exceptions = variant["showExceptions"].toLuaVar();
    if (!exceptions.isTable())
        return shown;
    // The first exception matching a keyword from addShowObjectKeyword flips the default; e.g.
    // defaultShow = false with exception "night" and keyword "night" shows the variant.
    for (const auto& entry : exceptions) {
        const std::string text = entry.value.toString().str();
        for (const utf8string& keyword : m_showKeywords) {
            if (keyword.str() == text)
                return !shown;
        }
    }
    return shown;
}

void Level::linkIntoGameLayer(const SmartPtr<SpriteExt>& object)
{
    Object* asObject = dynamic_cast<Object*>(object.get());
    // onCreate runs before the object enters the layer and onLink after it. A SpriteExt that is
    // not an Object passes null to both.
    callOnCreate(asObject);
    addToGameLayer(object);
    callOnLink(asObject);
}

void Level::callObjectCreated(SpriteExt* object, const LuaVar& description)
{
    const LuaVar hook = luaTable["onObjectCreated"].toLuaVar();
    // Called only when the script defines a truthy hook, with the level's table as the first
    // argument.
    if (hook.isTrue())
        hook.call(luaTable, object->getLuaTable(), description);
}

// ---- upgrade choices -------------------------------------------------------------------------------

bool Level::showChoices(const LuaVar& descriptions)
{
    // newChoices holds groups due exactly this shift and not yet selected, and available holds
    // groups due by now. E.g. at shift 3, a shift-2 group is only available, while an unselected
    // shift-3 group is in both lists.
    NXVector<utf8string> newChoices;
    NXVector<utf8string> available;
    const Player* player = getCurrentPlayer();
    const int32_t shift = player ? player->getCurrentShift() : 0;
    for (const auto& entry : getRoomEntries("choiceDesc")) {
        if (!entry.value.isTable())
            continue;
        const utf8string group = entry.value["upgradeGroup"].toString();
        const int32_t choiceShift = entry.value["shiftId"].toInt();
        if (choiceShift == shift && recordOf(group).selection.empty())
            newChoices.push_back(group);
        if (choiceShift <= shift)
            available.push_back(group);
    }
    if (newChoices.empty() && available.empty())
        return false;

    for (const auto& description : descriptions) {
        if (!description.value.isTable())
            continue;
        // Each description places at most one present, on its first variant that has both
        // choiceBoxPos and a choiceNode.
        bool presentPlaced = false;
        for (const auto& entry : description.value["objects"].toLuaVar()) {
            const LuaVar& variant = entry.value;
            const utf8string group = textField(variant, "upgradeGroup");
            const utf8string choice = textField(variant, "upgradeChoice");
            // Shop variants are left to showShopButtons.
            if (group.empty() || choice.empty() || isShopVariant(choice))
                continue;
            const SmartPtr<SpriteExt> object = addChoiceObject(variant);
            if (!object)
                continue;
            const bool open = contains(newChoices, group);
            // Open groups collect without duplicates, and selectChoice takes them out again.
            if (open && !contains(m_openChoiceGroups, group))
                m_openChoiceGroups.push_back(group);
            // Every choice variant starts invisible; selectChoice later shows only the selected
            // one.
            object->setAlpha(0.0f);

            const LuaVar boxPos = variant["choiceBoxPos"].toLuaVar();
            GameNode* choiceNode = object->findChild("choiceNode");
            if (!presentPlaced && boxPos.isTable() && choiceNode) {
                float x = 0.0f;
                float y = 0.0f;
                // Named x and y are tried first, then positional elements 1 and 2.
                if (!boxPos.readFloat("x", x))
                    boxPos.readFloatAt(1, x);
                if (!boxPos.readFloat("y", y))
                    boxPos.readFloatAt(2, y);
                const SmartPtr<Button> present = createChoiceBox(variant);
                // Position relative to the object, since the present becomes a child of its
                // choiceNode; e.g. a box at (300, 200) on an object at (250, 180) sits at (50,
                // 20).
                present->setLocation(x - object->getX(), y - object->getY());
                choiceNode->addChildRef(present);
                // The present shows while the object itself stays invisible.
                object->setFlag(GraphicsSettings::ALPHA_CHILDREN, false);
                Sprite* shine = present->findChild<Sprite>("shine");
                if (open) {
                    object->setChoiceMark(true);
                    const std::shared_ptr<Random> random = getRandom();
                    // Random offset in the shine's frame timing, added to 180.
                    const int32_t jitter = random ? random->nextInt(0, 20) : 0;
                    const std::shared_ptr<ModifierGroup> group = sceneGroup();
                    if (shine)
                        group->add(makeModifierFrame(shine, 180 + jitter, -1, ModifierFrame::FORWARD, true));
                    ResourceManager* manager = resources();
                    group->add(makeModifierParticlesTimed(present.get(),
                                                          manager ? manager->getParticleLibrary("effects:particles") : nullptr,
                                                          "sparkle_cloud", 0.0f, 0.0f, 1, 2.0f));
                } else {
                    // Groups not new this shift get a disabled, locked present with its shine
                    // removed.
                    object->setChoiceMark(false);
                    if (shine)
                        shine->setObsolete(true);
                    present->setEnabled(false);
                    present->setImage(imageOf("present_lock:choice"));
                }
                presentPlaced = true;
            }

            const utf8string selection = recordOf(group).selection;
            // Groups chosen earlier have their choice reapplied now. The characterId comes from
            // choice1 for selection "a" and from choice2 for any other selection.
            if (contains(available, group) && !selection.empty()) {
                utf8string characterId;
                for (const auto& choiceEntry : getRoomEntries("choiceDesc")) {
                    if (textField(choiceEntry.value, "upgradeGroup") != group)
                        continue;
                    const LuaVar side = choiceEntry.value[selection == "a" ? "choice1" : "choice2"].toLuaVar();
                    characterId = side.isTable() ? side["characterId"].toString() : utf8string();
                    break;
                }
                selectChoice(group, selection, characterId, false);
            }
        }
    }
    // True while some group still waits for a choice; groups reapplied above have already been
    // removed by selectChoice.
    return !m_openChoiceGroups.empty();
}

// Returns empty when the variant is hidden or the factory fails. It also returns empty when the
// group's condition fails: the record keyed by condition.key must count condition.value at least
// twice. Only the first choice entry of the group with a condition table is checked.
SmartPtr<SpriteExt> Level::addChoiceObject(const LuaVar& variant)
{
    if (!isVariantShown(variant))
        return SmartPtr<SpriteExt>();
    SmartPtr<SpriteExt> object = createSpriteExt(variant);
    if (!object)
        return object;
    const utf8string group = textField(variant, "upgradeGroup");
    for (const auto& entry : getRoomEntries("choiceDesc")) {
        const LuaVar condition = entry.value.isTable() ? entry.value["condition"].toLuaVar() : LuaVar();
        if (textField(entry.value, "upgradeGroup") != group || !condition.isTable())
            continue;
        if (recordOf(condition["key"].toString()).count(condition["value"].toString()) < 2)
            return SmartPtr<SpriteExt>();
        break;
    }
    linkIntoGameLayer(object);
    // Holds the present or the selected button, so selectChoice and applyChoices can clear them
    // without touching the object's other children.
    SmartPtr<GameNode> choiceNode(new GameNode());
    choiceNode->setName("choiceNode");
    object->addChildRef(choiceNode);
    callObjectCreated(object.get(), variant);
    return object;
}

SmartPtr<Button> Level::createChoiceBox(const LuaVar& variant)
{
    SmartPtr<Button> present(new Button(imageOf("present:choice"), 0.0f, 0.0f));
    present->setAnchorType(AnchorPoint::CENTER);
    // Named after the group, so the clicked button carries its group to openChoice.
    present->setName(variant["upgradeGroup"].toString());
    bindClick(present.get(), this, &Level::openChoice);
    SmartPtr<Sprite> shine(new Sprite(imageOf("present_shine:choice"), 0.0f, 0.0f));
    shine->setName("shine");
    shine->setAnchorType(AnchorPoint::CENTER);
    present->addChildRef(shine);
    return present;
}

// For each object of the group, releases the choiceNode children. Only the variant matching the
// selection stays visible, with a clickable copy of its image. Every mark is cleared. The choice
// is then stored on the player and the group leaves the open list.
void Level::selectChoice(const utf8string& group, const utf8string& selection, const utf8string& characterId, bool)
{
    NXVector<SpriteExt*> objects;
    collectGameLayerUpgradeGroup(objects, group);
    for (SpriteExt* object : objects) {
        GameNode* choiceNode = object->findChild("choiceNode");
        if (!choiceNode)
            continue;
        GameTree::releaseChildren(choiceNode);
        const LuaVar& table = object->getLuaTable();
        if (textField(table, "upgradeChoice") == selection) {
            object->setAlpha(1.0f);
            SmartPtr<Button> button(new Button(object->getImage(), 0.0f, 0.0f));
            button->setAnchor(object->getAnchor());
            button->setName(group);
            // Keeps the button visible whatever the object's alpha is.
            button->setFlag(GraphicsSettings::IGNORE_PARENTS_ALPHA, true);
            bindClick(button.get(), this, &Level::openChoice);
            if (!(table["showSwapButton"].toLuaVar() == false)) {
                const AnchorPoint& anchor = object->getAnchor();
                SmartPtr<Sprite> cross(new Sprite(imageOf("cancel_cross:icons"),
                                                  static_cast<float>(object->getFrameWidth()) - anchor.x, -anchor.y));
                cross->setAnchorType(AnchorPoint::TOP_RIGHT);
                button->addChildRef(cross);
            }
            choiceNode->addChildRef(button);
        } else {
            object->setAlpha(0.0f);
        }
        object->setChoiceMark(false);
    }
    if (CorPlayer* player = currentCorPlayer())
        player->setUpgradeChoice(group, selection, characterId);
    m_openChoiceGroups.erase(std::remove(m_openChoiceGroups.begin(), m_openChoiceGroups.end(), group),
                             m_openChoiceGroups.end());
}

// Makes the choices final: all choice widgets are marked obsolete and unselected variants are
// removed. Each kept object adds a choice to the statistics and checks the choices trophy.
void Level::applyChoices()
{
    CorPlayer* player = currentCorPlayer();
    for (const auto& entry : getRoomEntries("choiceDesc")) {
        if (!entry.value.isTable())
            continue;
        const utf8string group = entry.value["upgradeGroup"].toString();
        const utf8string selection = recordOf(group).selection;
        NXVector<SpriteExt*> objects;
        collectGameLayerUpgradeGroup(objects, group);
        for (SpriteExt* object : objects) {
            GameNode* choiceNode = object->findChild("choiceNode");
            if (!choiceNode)
                continue;
            for (GameNode* child = choiceNode->getFirstChild(); child; child = child->getSibling())
                child->setObsolete(true);
            if (textField(object->getLuaTable(), "upgradeChoice") == selection) {
                if (player) {
                    player->getGameStatistics().addChoiceMade(group + selection);
                    player->checkTrophyGoal(CHOICES_TROPHY, true);
                }
            } else {
                object->setObsolete(true);
            }
        }
    }
    // The characters that stood for the alternatives, numbered from 0 without gaps.
    for (int32_t i = 0; i < 10; ++i) {
        SpriteExt* character = findSpriteExt("choiceCharacter" + std::to_string(i));
        if (!character)
            break;
        character->setObsolete(true);
    }
}

int32_t Level::countMarkedSprites() const
{
    NXVector<SpriteExt*> marked;
    return collectMarkedSprites(gameLayerNode(), marked);
}

// ---- shop ----------------------------------------------------------------------------------------

bool Level::isUpgradeGroupUnlocked(const utf8string& group)
{
    for (const auto& entry : getRoomEntries("shopDesc")) {
        if (!entry.value.isTable() || entry.value["upgradeGroup"].toString() != group)
            continue;
        const LuaVar unlock = entry.value["levelUnlock"].toLuaVar();
        const Player* player = getCurrentPlayer();
        // Unlocked when levelUnlock is not a number, there is no player, or the shift has reached
        // it; e.g. levelUnlock 3 unlocks from shift 3. Only the group's first shop entry decides,
        // and a group with no entry is unlocked.
        return !unlock.isNumber() || !player || unlock.toInt() <= player->getCurrentShift();
    }
    return true;
}

int32_t Level::getUpgradePrice(const utf8string& group, const utf8string& selection)
{
    for (const auto& entry : getRoomEntries("shopDesc")) {
        if (!entry.value.isTable() || entry.value["upgradeGroup"].toString() != group)
            continue;
        const utf8string offered = textField(entry.value, "selection");
        // The first entry of the group matches when either side has no selection or both are
        // equal. No match, or a price that is not a number, gives 0.
        if (selection.empty() || offered.empty() || offered == selection) {
            const LuaVar price = entry.value["price"].toLuaVar();
            return price.isNumber() ? price.toInt() : 0;
        }
    }
    return 0;
}

// Walks the group's shop entries; an entry without a selection reads as "upgrade" and is skipped.
// It stops at the first entry ranked above the current selection, or at the first non-upgrade
// entry when nothing is bought. E.g. current "b" with entries "a", "b", "c" stops at "c".
// Otherwise the last offer read stands, and it becomes empty when it equals the current selection.
utf8string Level::getNextUpgradeSelection(const utf8string& groupKey)
{
    const utf8string current = recordOf(groupKey).selection;
    utf8string offer;
    for (const auto& entry : getRoomEntries("shopDesc")) {
        if (!entry.value.isTable() || entry.value["upgradeGroup"].toString() != groupKey)
            continue;
        offer = "upgrade";
        entry.value.readString("selection", offer);
        if (offer == "upgrade")
            continue;
        // Upgrades rank by their first character: the first one after the bought one is next.
        if (current.empty() || firstCharacter(current) < firstCharacter(offer))
            break;
    }
    return offer == current ? utf8string() : offer;
}

// Chooses the one variant of the description that previews the group's next purchase. The first
// grouped variant checks the unlock and sets the record and the group key. Every variant then
// claims a priority; the highest wins and ties keep the earlier variant.
SmartPtr<SpriteExt> Level::addShopPreview(const LuaVar& description)
{
    utf8string name;
    if (!description.isTable() || !description.readString("name", name))
        return SmartPtr<SpriteExt>();
    const LuaVar variants = description["objects"].toLuaVar();
    // Only a description with exactly one variant can have a default variant.
    const bool single = variants.isTable() && variants.countEntries() == 1;
    LuaVar chosen;
    int32_t chosenPriority = 0;
    utf8string chosenOffer;
    int32_t chosenMode = MODE_PREVIEW_SHOWN;
    UpgradeRecord* record = nullptr;
    bool defaultSelected = true;
    utf8string groupKey;
    for (const auto& entry : variants) {
        const LuaVar& variant = entry.value;
        if (!variant.isTable() || !variant["class"].isString() || !isVariantShown(variant))
            continue;
        const utf8string group = textField(variant, "upgradeGroup");
        // Done once, on the first grouped variant, and a locked group drops the whole preview.
        if (!record && !group.empty()) {
            if (!isUpgradeGroupUnlocked(group))
                return SmartPtr<SpriteExt>();
            groupKey = group;
            // A line of upgrades per alternative of the choice the group follows.
            const LuaVar followed = globalTable("upgradeGroups").isTable()
                                        ? globalTable("upgradeGroups")[group].toLuaVar()
                                        : LuaVar();
            // A group that follows a choice answered "a" or "b" takes its offers from that side's
            // line; e.g. group "oven" after answer "b" reads the entries of "oven_b".
            if (followed.isString()) {
                const utf8string side = recordOf(followed.toString()).selection;
                if (side == "a" || side == "b")
                    groupKey = group + "_" + side;
            }
            record = &recordOf(group);
            defaultSelected = isDefaultChoice(record->selection);
        }
        // An empty offer means nothing is left to buy under the group key, so the variant is
        // skipped.
        const utf8string offer = getNextUpgradeSelection(groupKey);
        if (offer.empty())
            continue;
        const utf8string choice = textField(variant, "upgradeChoice");
        const bool defaultChoice = (choice.empty() || choice == "upgrade" || choice == "default") && single;
        // Level choices preview in the shown mode and anything else hidden.
        const int32_t offeredMode = isLevelChoice(choice) ? MODE_PREVIEW_SHOWN : MODE_PREVIEW_HIDDEN;
        int32_t priority = 0;
        int32_t mode = MODE_PREVIEW_HIDDEN;
        if (defaultSelected && defaultChoice) {
            priority = PREVIEW_DEFAULT;
            mode = offeredMode;
        } else if (!record) {
            continue;
        } else if (!choice.empty() && choice == offer) {
            priority = PREVIEW_OFFER;
            mode = offeredMode;
        } else if (record->selection == choice) {
            priority = PREVIEW_SELECTED;
        } else if (defaultChoice && record->selectionMade) {
            priority = PREVIEW_FALLBACK;
        } else {
            continue;
        }
        // Once a selection exists, only the variant equal to the offer may win; before that, any
        // claimant may.
        const bool mayTake = !record || record->selection.empty() || choice == offer;
        if (mayTake && (chosen.isNil() || priority > chosenPriority)) {
            chosen = variant;
            chosenPriority = priority;
            chosenOffer = offer;
            chosenMode = mode;
        }
    }
    // createItem = false on the winner suppresses the preview.
    if (chosenOffer.empty() || !chosen.isTable() || !chosen["class"].isString() ||
        chosen["createItem"].toLuaVar() == false)
        return SmartPtr<SpriteExt>();

    const SmartPtr<SpriteExt> preview = createSpriteExt(chosen);
    if (!preview)
        return preview;
    preview->setName(name);
    preview->setShowState(chosenMode);
    const uint32_t worth = CHOICE_APPEARANCE_WORTH;
    // The offer is applied as the "choice" appearance at CHOICE_APPEARANCE_WORTH.
    preview->setAppearance("choice", chosenOffer, &worth);
    linkIntoGameLayer(preview);
    callObjectCreated(preview.get(), chosen);
    return preview;
}

// For each named description, adds a preview. If the art exists, it puts a focus button on the
// sprite that stands for the item and a price tag in the shop layer.
void Level::showShopButtons(const LuaVar& descriptions)
{
    for (const auto& entry : descriptions) {
        const utf8string name = textField(entry.value, "name");
        if (name.empty())
            continue;
        // Looked up before the preview is added, so this is the sprite already in the scene under
        // that name.
        const SmartPtr<SpriteExt> existing(findSpriteExt(name));
        const SmartPtr<SpriteExt> preview = addShopPreview(entry.value);
        if (!preview)
            continue;
        const utf8string group = textField(preview->getLuaTable(), "upgradeGroup");
        utf8string current;
        if (!group.empty()) {
            const LuaVar followed = globalTable("upgradeGroups").isTable()
                                        ? globalTable("upgradeGroups")[group].toLuaVar()
                                        : LuaVar();
            // The selection is read from the followed choice's record when the group follows one.
            current = recordOf(followed.isString() ? followed.toString() : group).selection;
        }
        const utf8string choice = textField(preview->getLuaTable(), "upgradeChoice");

        // The existing sprite keeps the focus unless the preview shows another choice than the one
        // owned. In that case the existing sprite is hidden and the preview shown. "upgrade"
        // previews never replace it.
        SpriteExt* target = existing.get();
        if (!existing) {
            preview->setShowState(MODE_PREVIEW_SHOWN);
            target = preview.get();
        } else if (choice != current && choice != "upgrade") {
            existing->setAlpha(0.0f);
            preview->setShowState(MODE_PREVIEW_SHOWN);
            target = preview.get();
        }

        const utf8string focusKey = target->getBaseAnimation() + "_focus:" + target->getDefaultSection();
        // Focus art named <base animation>_focus:<section>; without it neither a button nor a tag
        // is added.
        if (group.empty() || !resourceListed(focusKey))
            continue;
        const float halfWidth = static_cast<float>(target->getFrameWidth()) / 2.0f;
        const float halfHeight = static_cast<float>(target->getFrameHeight()) / 2.0f;
        // Offset from the anchor to the frame centre; e.g. a 100x60 frame anchored at (0, 60)
        // places the button at (50, -30).
        SmartPtr<Button> focus(new Button(imageOf(focusKey), halfWidth - target->getAnchor().x,
                                          halfHeight - target->getAnchor().y));
        focus->setFlag(GraphicsSettings::IGNORE_PARENTS_ALPHA, true);
        focus->setSoundId("click", "SOUND_BUTTON:default");
        focus->setAnchorType(AnchorPoint::CENTER);
        focus->setName(group);
        bindClick(focus.get(), this, &Level::openShopItem);
        focus->setTag(SHOP_TAG);
        target->addChildRef(focus);

        const utf8string labelKey = target->getBaseAnimation() + "_label:" + target->getDefaultSection();
        if (!resourceListed(labelKey))
            continue;
        const Point_t<float> centre = target->getCenter();
        SmartPtr<Sprite> label(new Sprite(imageOf(labelKey), centre.x, centre.y));
        label->setName(group);
        label->setAnchorType(AnchorPoint::CENTER);
        label->setFlag(GraphicsSettings::IGNORE_PARENTS_ALPHA, true);
        label->setTag(SHOP_TAG);
        if (m_shopLayer)
            m_shopLayer->addChildRef(label);
        const int32_t price = getUpgradePrice(group, choice);
        const CorPlayer* player = currentCorPlayer();
        // Frame 1 marks a price above the player's money. Without a CorPlayer the money counts as
        // 0, so any positive price shows frame 1.
        if ((player ? player->getMoney() : 0) < price)
            label->setFrame(1);
        // The tag carries the price in words a player reads, dark on the tag.
        ResourceManager* manager = resources();
        SmartPtr<Label> amount(new Label(manager ? manager->getFont("font_iphone_big:default") : nullptr, 0.0f, 0.0f));
        amount->setName("price");
        amount->setAnchorType(AnchorPoint::CENTER);
        amount->setLayerColor(Color(1.0f, 0.3f, 0.15f, 0.05f), 0);
        amount->setLayerAlpha(0.0f, 1);
        amount->setText(NX2::toString(price));
        label->addChildRef(amount);
    }
}

// Stores the bought count on each group object for scripts. Previews go back to show state 0,
// other group objects are removed, and so is the first shop-layer node named after the group.
void Level::showBoughtEffect(const utf8string& group, const utf8string&, const utf8string&)
{
    UpgradeRecord& record = recordOf(group);
    const int32_t count = record.count(record.selection);
    NXVector<SpriteExt*> objects;
    collectGameLayerUpgradeGroup(objects, group);
    for (SpriteExt* object : objects) {
        object->getLuaTable()["showBoughtEffect"] = count;
        const int32_t mode = object->getDisplayMode();
        if (mode == MODE_PREVIEW_SHOWN || mode == MODE_PREVIEW_HIDDEN)
            object->setShowState(0);
        else
            object->setObsolete(true);
    }
    GameNode* label = walkBelow(m_shopLayer.get(), [&group](GameNode* node) { return node->getName() == group; });
    if (label)
        label->setObsolete(true);
}

void Level::clearShopPreviews(bool animate)
{
    NXVector<SpriteExt*> sprites;
    collectSprites(gameLayerNode(), sprites);
    for (SpriteExt* sprite : sprites) {
        const utf8string group = textField(sprite->getLuaTable(), "upgradeGroup");
        // Focus buttons come off sprites not in the shown preview mode; shown previews lose theirs
        // together with the preview.
        if (sprite->getDisplayMode() != MODE_PREVIEW_SHOWN && !group.empty()) {
            auto* focus = dynamic_cast<Button*>(sprite->findChild(group));
            if (focus && focus->getTag() == SHOP_TAG)
                focus->setObsolete(true);
        }
        // Restores the sprites that showShopButtons hid.
        if (alphaOf(*sprite) == 0.0f)
            sprite->setAlpha(1.0f);
    }

    std::shared_ptr<ModifierGroup> fades;
    NXVector<SpriteExt*> previews;
    collectSpritesWithDisplayMode(gameLayerNode(), previews);
    for (SpriteExt* preview : previews) {
        // When animating, a shown preview's sprite children stop ignoring the parent's alpha so
        // that they fade along with it.
        if (preview->getDisplayMode() == MODE_PREVIEW_SHOWN && animate) {
            for (GameNode* child = preview->getFirstChild(); child; child = child->getSibling()) {
                if (auto* sprite = dynamic_cast<Sprite*>(child))
                    sprite->setFlag(GraphicsSettings::IGNORE_PARENTS_ALPHA, false);
            }
            // One modifier group, made on first need, is shared by all fades.
            if (!fades)
                fades = sceneGroup();
            fadeOutAndRemove(fades, preview);
        } else {
            preview->setObsolete(true);
        }
    }

    NXVector<Sprite*> tagged;
    collectSpritesByTag(m_shopLayer.get(), tagged, SHOP_TAG);
    for (Sprite* sprite : tagged) {
        // Buttons are always removed at once, and only other tagged sprites fade.
        if (animate && !dynamic_cast<Button*>(sprite)) {
            if (!fades)
                fades = sceneGroup();
            fadeOutAndRemove(fades, sprite);
        } else {
            sprite->setObsolete(true);
        }
    }
}

// ---- upgrade values --------------------------------------------------------------------------------

void Level::applyShopUpgrades()
{
    for (const auto& entry : getRoomEntries("shopDesc")) {
        if (!entry.value.isTable())
            continue;
        const utf8string group = entry.value["upgradeGroup"].toString();
        UpgradeRecord& record = recordOf(group);
        // Groups whose record counts the selection fewer than twice are skipped.
        if (record.count(record.selection) < 2)
            continue;
        // Multipliers are applied before adders for each group.
        applyUpgradeValues(group, entry.value, "valueMultipliers", &Level::multiplyUpgradeValue);
        applyUpgradeValues(group, entry.value, "valueAdders", &Level::addUpgradeValue);
    }
}

// Object-bound items apply to their sprites once, then set objectDone on the item. Because the
// check reads objectDone from the shop entry, those items are applied to the sprites again on
// later calls. Items without an object combine into the level's table under listName and id.
void Level::applyUpgradeValues(const utf8string& group, const LuaVar& shopEntry, const char* listName,
                               UpgradeCombine combine)
{
    const LuaVar list = shopEntry[listName].toLuaVar();
    if (!list.isTable())
        return;
    for (const auto& entry : list) {
        LuaVar item = entry.value;
        if (!item.isTable())
            continue;
        const LuaVar value = item["value"].toLuaVar();
        const LuaVar named = item["id"].toLuaVar();
        // Falls back to the item's key in the list; e.g. the second item without an id uses 2.
        const LuaVar id = named.isTrue() ? named : entry.key;
        // Read from the entry, written on the item: so the entry's objects are visited again at
        // every shift start while only the entry's own flag would make them count for the level.
        const bool done = shopEntry["objectDone"].toLuaVar() == true;
        const LuaVar object = item["object"].toLuaVar();
        if (!done && object.isTable()) {
            for (const auto& target : object)
                applyUpgradeValueToSprite(group, target.value.toString(), listName, id, value, combine);
            item["objectDone"] = true;
        } else if (!done && object.isString()) {
            applyUpgradeValueToSprite(group, object.toString(), listName, id, value, combine);
            item["objectDone"] = true;
        } else {
            combine(luaTable[listName][id], value);
        }
    }
}

void Level::applyUpgradeValueToSprite(const utf8string& group, const utf8string& name, const char* listName,
                                      const LuaVar& id, const LuaVar& value, UpgradeCombine combine)
{
    SmartPtr<SpriteExt> target;
    // "hero" and "self" are reserved names; any other name goes through the level script's
    // resolveSprite hook.
    if (name == "hero") {
        target = SmartPtr<SpriteExt>(getHero());
    } else if (name == "self") {
        NXVector<SpriteExt*> objects;
        collectGameLayerUpgradeGroup(objects, group);
        for (SpriteExt* object : objects)
            combine(object->getLuaTable()[listName][id], value);
        return;
    } else {
        const LuaVar resolve = luaTable["resolveSprite"].toLuaVar();
        const LuaVar resolved = resolve.isTrue() ? resolve.call(luaTable, name) : LuaVar();
        if (resolved.isTable())
            target = SmartPtr<SpriteExt>(dynamic_cast<SpriteExt*>(LuaObject::fromLink(resolved.getCppPointer())));
    }
    if (target)
        combine(target->getLuaTable()[listName][id], value);
}

void Level::multiplyUpgradeValue(LuaTableRef field, const LuaVar& value)
{
    // A missing or non-number held value counts as 1; e.g. held 2 times value 1.5 gives 3, and
    // nothing held times 1.5 gives 1.5.
    double factor = value.toNumber();
    const LuaVar held = field.toLuaVar();
    if (held.isNumber())
        factor *= held.toNumber();
    field = factor;
}

void Level::addUpgradeValue(LuaTableRef field, const LuaVar& value)
{
    // Non-number values replace the field. Numbers add; e.g. held 10 plus 5 gives 15, and nothing
    // held plus 5 gives 5.
    if (!value.isNumber()) {
        field = value;
        return;
    }
    double sum = value.toNumber();
    const LuaVar held = field.toLuaVar();
    if (held.isNumber())
        sum += held.toNumber();
    field = sum;
}

// ---- unlock presentation -----------------------------------------------------------------------------

std::shared_ptr<Modifier> Level::showUnlockAnimation(const Point_t<float>& position, const utf8string& key, int32_t,
                                                     int32_t number, const std::shared_ptr<Modifier>& after)
{
    // Shows a badge with the text for key, %s replaced by the grouped number, plus particles. It
    // runs after the given modifier or at the level's animation root. Returns a delay on the start
    // so that the caller chains the next item there while this one finishes.
    Application* app = Application::getInstance();
    DataManager* data = app ? app->getDataManager() : nullptr;
    // No text for the key shows nothing and hands back after unchanged.
    if (key.empty() || !data || !data->hasText(key))
        return after;
    const std::shared_ptr<Modifier> start =
        after ? after : (m_animationRoot ? std::shared_ptr<Modifier>(m_animationRoot) : getAnimationRoot(utf8string()));
    const CurvePair linear(curveLinear, curveLinear);

    SmartPtr<Sprite> image(new Sprite(imageOf("unlock_animaton:gamescene"), position.x, position.y));
    image->setAnchorType(AnchorPoint::CENTER);
    image->setAlpha(0.0f);
    image->setUniformScale(0.0f);
    if (m_guiLayer)
        m_guiLayer->addChildRef(image);

    ResourceManager* manager = resources();
    SmartPtr<Label> label(new Label(manager ? manager->getFont("font_iphone_big:default") : nullptr, 0.0f, 0.0f));
    label->setAnchorType(AnchorPoint::CENTER);
    label->setAlign(Label::ALIGN_CENTER);
    label->setRoundPos(false);
    label->setRotation(-0.1f);
    label->setUniformScale(1.4f);
    label->setSkewX(-0.3f);
    label->setLayerColor(Color(0.0f, 1.0f, 1.0f, 1.0f), 0);
    label->setLayerColor(Color(0.0f, 173.0f / 255.0f, 20.0f / 255.0f, 15.0f / 255.0f), 1);
    utf8string text = data->getText(key);
    // The grouping symbol comes from the text CTEXT_DIGIT_GROUPING_SYMBOL and separates the
    // number's digit groups.
    text.replaceAll("%s", toGroupedString(number, getText("CTEXT_DIGIT_GROUPING_SYMBOL")));
    label->setText(text);
    image->addChildRef(label);

    SmartPtr<ParticleEffect> particles(
        new ParticleEffect(manager ? manager->getParticleLibrary("effects:particles") : nullptr, "fairy_dust"));
    particles->setLocation(position.x, position.y);
    particles->setAlpha(0.0f);
    if (m_topLayer)
        m_topLayer->addChildRef(particles);

    // Each add chains after the modifier it is called on. After the particles reset, the badge
    // animates, fades in (200 ms) and grows (300 ms). After growing it holds, then the particles
    // appear while the badge shrinks and fades (150 ms). The badge is then removed, and the
    // particles fade out (800 ms) and are removed.
    const std::shared_ptr<Modifier> restart = start->add(makeModifierMemberCall(particles.get(), &ParticleEffect::reset));
    restart->add(makeModifierFrame(image.get(), 100, -1, ModifierFrame::FORWARD, false));
    restart->add(makeModifierAlpha(image.get(), 200, linear, 1.0f));
    const std::shared_ptr<Modifier> grown = restart->add(makeModifierScale(image.get(), 300, linear, 1.0f));
    const std::shared_ptr<Modifier> held = grown->add(ModifierDelay::makeShared(UNLOCK_HOLD_MS));
    const std::shared_ptr<Modifier> sparkle = held->add(makeModifierAlpha(particles.get(), 150, linear, 1.0f));
    sparkle->add(makeModifierScale(image.get(), 150, linear, 0.0f));
    sparkle->add(makeModifierAlpha(image.get(), 150, linear, 0.0f))
        ->add(makeModifierObsolete(image.get()))
        ->add(makeModifierAlpha(particles.get(), 800, linear, 0.0f))
        ->add(makeModifierObsolete(particles.get()));
    // This delay hangs on start, parallel to the chain above, so the next presentation begins 1150
    // ms after this one starts.
    return start->add(ModifierDelay::makeShared(UNLOCK_NEXT_MS));
}
