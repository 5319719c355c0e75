/*
 * Reads the customer-type and choice data that the choice dialogs show. Every lookup goes through
 * const Lua values, so it never creates a table in the scripts' data. The file also fetches images
 * and switches input for those dialogs. MissingNodes collects the names of absent layout nodes
 * while a dialog builds itself and writes them as a single log line when it leaves scope.
 */
#include "game/dialogs/ChoiceLook.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/iInputListener.h"
#include "game/level/Level.h"

using namespace NX2;

namespace ChoiceLook {

int32_t childMoodFrame(const utf8string& characterId)
{
    Application* app = Application::getInstance();
    // With no application or no Lua state, every value below stays nil, so each type reads as
    // factor 0 and gets frame 2.
    const LuaVar levelDesc = app && app->getLuaState() ? app->getLuaGlobal("levelDesc").toLuaVar() : LuaVar();
    // Read through const values only: the index operators of a writable value make tables.
    const LuaVar types = levelDesc.isTable() ? levelDesc["characterTypes"].toLuaVar() : LuaVar();
    const LuaVar type = types.isTable() ? types[characterId].toLuaVar() : LuaVar();
    const LuaVar factor = type.isTable() ? type["lovesMirelFactor"].toLuaVar() : LuaVar();
    const int32_t value = factor.isNumber() ? factor.toInt() : 0;
    if (value < 3)
        return 2;
    return value == 3 ? 1 : 0;
}

void showChildMood(Sprite* first, Sprite* second, const utf8string& characterId)
{
    const int32_t frame = childMoodFrame(characterId);
    // The frame is computed once, so both sprites always show the same one.
    for (Sprite* sprite : {first, second})
        if (sprite)
            sprite->setFrame(frame);
}

LuaVar findChoice(const utf8string& group)
{
    for (const auto& entry : Level::getRoomEntries("choiceDesc")) {
        // An entry that is not a table is skipped, so a malformed entry does not stop the search.
        if (!entry.value.isTable())
            continue;
        const LuaVar name = entry.value["upgradeGroup"].toLuaVar();
        if (name.isString() && name.toString() == group)
            return entry.value;
    }
    return LuaVar();
}

utf8string characterIdOf(const LuaVar& choice, int side)
{
    const LuaVar option = choice.isTable() ? choice[side == 0 ? "choice1" : "choice2"].toLuaVar() : LuaVar();
    const LuaVar id = option.isTable() ? option["characterId"].toLuaVar() : LuaVar();
    return id.isString() ? id.toString() : utf8string();
}

std::shared_ptr<Image> image(const utf8string& key)
{
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    return resources ? resources->getImage(key) : nullptr;
}

void switchInput(GameNode* node, bool on)
{
    auto* listener = dynamic_cast<iInputListener*>(node);
    if (!listener)
        return;
    listener->setSelfInputActive(on);
    listener->setChildrenInputActive(on);
}

MissingNodes::~MissingNodes()
{
    // Logging in the destructor lets one line cover every miss noted during the build; nothing is
    // written when there were none.
    if (!m_names.empty())
        log(utf8string("Content error: the dialog ") + m_dialog + " lacks " + m_names + "; what they show is left out\n");
}

void MissingNodes::note(const char* name)
{
    // Names are joined with commas: noting "a" and then "b" leaves "a, b".
    m_names += utf8string(m_names.empty() ? "" : ", ") + name;
}

} // namespace ChoiceLook
