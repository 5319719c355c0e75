// The level's parts as the game's level builds them one by one after the description reader: the
// highlight blink, the bars and GUI nodes, and the level objects with their upgrade variants.
#include "game/level/Level.h"

#include "engine/app/Application.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "game/level/Event.h"
#include "game/level/Layer.h"
#include "game/level/TriggerSystem.h"
#include "game/objects/Object.h"
#include "game/objects/SpriteExt.h"
#include "game/progress/Player.h"

using namespace NX2;

namespace {

// The highlight runs from clear to 175/255 and back, 300 ms each way, without end.
constexpr uint32_t HIGHLIGHT_FADE_MS = 300;
constexpr float HIGHLIGHT_ALPHA = 175.0f / 255.0f;

// A variant's claim: the default while the group has no selection, the selected upgrade, and
// the default as the fallback of a selection the player made.
constexpr int32_t PRIORITY_DEFAULT = 4;
constexpr int32_t PRIORITY_SELECTED = 2;
constexpr int32_t PRIORITY_FALLBACK = 1;

ObjectFactory* objectFactory()
{
    Application* app = Application::getInstance();
    return app ? app->getObjectFactory() : nullptr;
}

SmartPtr<GameNode> createNode(const LuaVar& description)
{
    ObjectFactory* factory = objectFactory();
    return factory ? factory->create(description) : SmartPtr<GameNode>();
}

// A new GUI node goes last into its layer, its buttons bound to the scene that is (or is
// becoming) current; without the layer the level only holds it.
void showInLayer(GameNode* node, Layer* layer)
{
    if (!node || !layer)
        return;
    layer->addChild(node);
    Application* app = Application::getInstance();
    SceneManager* scenes = app ? app->getSceneManager() : nullptr;
    const SmartPtr<Scene> scene = scenes ? scenes->getCurrentScene() : SmartPtr<Scene>();
    if (scene)
        scene->bindCommands(node);
}

// A replaced bar leaves at the next purge, also when the new description makes nothing.
void replaceBar(SmartPtr<GameNode>& bar, Layer* layer, const LuaVar& description)
{
    if (bar)
        bar->setObsolete(true);
    bar = createNode(description);
    showInLayer(bar.get(), layer);
}

bool isDefaultChoice(const utf8string& choice)
{
    return choice.empty() || choice == "default";
}

} // namespace

std::shared_ptr<ModifierBlink> Level::createHighlightBlink()
{
    if (m_highlightBlink)
        m_highlightBlink->setCancelled(true);
    m_highlightBlink = std::make_shared<ModifierBlink>(HIGHLIGHT_FADE_MS, HIGHLIGHT_FADE_MS, 0, 0, -1,
                                                       CurvePair(curveLinear, curveLinear),
                                                       0.0f, HIGHLIGHT_ALPHA);
    return m_highlightBlink;
}

void Level::createChoiceBar(const LuaVar& description)
{
    replaceBar(m_choiceBar, m_choiceLayer.get(), description);
}

void Level::createShopBar(const LuaVar& description)
{
    replaceBar(m_shopBar, m_shopLayer.get(), description);
}

void Level::createGui(const LuaVar& hudDescription, const LuaVar& barDescription)
{
    if (m_guiHud)
        m_guiHud->setObsolete(true);
    if (m_guiBar)
        m_guiBar->setObsolete(true);
    m_guiHud = SmartPtr<Sprite>::dynamicCast(createNode(hudDescription));
    showInLayer(m_guiHud.get(), m_guiLayer.get());
    m_guiBar = SmartPtr<Sprite>::dynamicCast(createNode(barDescription));
    if (m_guiBar)
        m_guiBar->setTag(1);
    showInLayer(m_guiBar.get(), m_guiLayer.get());
}

std::shared_ptr<Event> Level::createEvent(const LuaVar& description)
{
    ObjectFactory* factory = objectFactory();
    m_event = factory ? std::dynamic_pointer_cast<Event>(factory->createShared(description)) : nullptr;
    if (luaTable.hasInterpreter()) {
        LuaVar globals = luaTable.getGlobals();
        if (m_event)
            globals["event"] = m_event->getLuaTable();
        else
            globals["event"].setNil();
    }
    return m_event;
}

SmartPtr<TriggerSystem> Level::createTriggerSystem(const LuaVar& description)
{
    m_triggerSystem = SmartPtr<TriggerSystem>::dynamicCast(createNode(description));
    if (m_triggerSystem) {
        // Scheduling asks the owner: its veto, its tuning values.
        m_triggerSystem->setOwner(this);
        m_triggerSystem->addTriggers();
    }
    attachTriggerSystem();
    return m_triggerSystem;
}

void Level::attachTriggerSystem()
{
    if (m_triggerSystem && m_systemLayer)
        m_systemLayer->addChildRef(m_triggerSystem);
}

void Level::addObjects(const LuaVar& descriptions)
{
    for (const auto& entry : descriptions)
        add(entry.value);
}

SmartPtr<SpriteExt> Level::addToGameLayer(const SmartPtr<SpriteExt>& object)
{
    if (m_gameLayer && object) {
        m_gameLayer->addChildRef(object);
        object->updateOverhead();
    }
    return object;
}

bool Level::isChoiceGroup(const utf8string& group) const
{
    for (const auto& entry : getRoomEntries("choiceDesc")) {
        if (!entry.value.isTable())
            continue;
        const LuaVar named = entry.value["upgradeGroup"].toLuaVar();
        if (named.isString() && named.toString() == group)
            return true;
    }
    return false;
}

void Level::callOnCreate(Object* object)
{
    if (object)
        object->getLuaTable()["onCreate"].callMethod();
}

void Level::callOnLink(Object* object)
{
    if (object)
        object->getLuaTable()["onLink"].callMethod();
}

SmartPtr<SpriteExt> Level::add(const LuaVar& description)
{
    SmartPtr<SpriteExt> object;
    LuaVar handedOn = description;
    // The player's record of the first group a shown variant names; without a player an empty
    // record of this call's own stands in.
    UpgradeRecord ownRecord;
    UpgradeRecord* record = nullptr;

    utf8string name;
    if (description.readString("name", name)) {
        LuaVar chosen;
        int32_t chosenPriority = 0;
        utf8string chosenGroup;
        bool defaultSelected = true;
        for (const auto& entry : description["objects"].toLuaVar()) {
            const LuaVar& variant = entry.value;
            if (!variant.isTable() || !variant["class"].isString())
                continue;
            if (!isVariantShown(variant))
                continue;

            utf8string group;
            utf8string named;
            if (!record && variant.readString("upgradeGroup", named) && !named.empty()) {
                if (isChoiceGroup(named))
                    continue;
                Player* player = getCurrentPlayer();
                record = player ? &player->getUpgradeRecord(named) : &ownRecord;
                defaultSelected = isDefaultChoice(record->selection);
                group = named;
            }

            utf8string choice;
            variant.readString("upgradeChoice", choice);
            const bool defaultChoice = isDefaultChoice(choice);
            int32_t priority = 0;
            if (defaultSelected && defaultChoice)
                priority = PRIORITY_DEFAULT;
            else if (!record)
                continue;
            else if (record->selection == choice)
                priority = PRIORITY_SELECTED;
            else if (defaultChoice && record->selectionMade)
                priority = PRIORITY_FALLBACK;
            else
                continue;

            if (chosen.isNil() || priority > chosenPriority) {
                chosen = variant;
                chosenPriority = priority;
                chosenGroup = group;
            }
        }

        if (!chosen.isNil()) {
            if (chosen["createItem"].toLuaVar() == false)
                return SmartPtr<SpriteExt>();
            if (!chosenGroup.empty())
                chosen["showBoughtEffect"] = record->count(record->selection);
            object = SmartPtr<SpriteExt>::dynamicCast(createNode(chosen));
            if (object)
                object->setName(name);
        }
        handedOn = chosen;
    }

    if (!object && description["class"].isString())
        object = SmartPtr<SpriteExt>::dynamicCast(createNode(description));
    if (!object)
        return SmartPtr<SpriteExt>();

    if (record) {
        const uint32_t worth = CHOICE_APPEARANCE_WORTH;
        object->setAppearance("choice", record->selection, &worth);
    }
    linkIntoGameLayer(object);
    callObjectCreated(object.get(), handedOn);
    // Only the game layer keeps level objects; one that no layer took would go with this call.
    return m_gameLayer ? object : SmartPtr<SpriteExt>();
}
