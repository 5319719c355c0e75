#include "game/progress/CorPlayer.h"

#include "engine/app/Numeric.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

using namespace NX2;

CorPlayer::CorPlayer(const utf8string& name) : Player(name)
{
    setLuaClass("CorPlayer");
}

// ---- registration ------------------------------------------------------------------------------

void CorPlayer::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorPlayer", "Player", &Player::registerClass, &CorPlayer::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void CorPlayer::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.getter("getMoney", &CorPlayer::getMoney, {"money"});
}

// ---- setup -------------------------------------------------------------------------------------

void CorPlayer::setup(const LuaVar& description)
{
    Player::setup(description);
    description.readInt("_money", m_money);

    const LuaVar choices = description["choicesMade"].toLuaVar();
    if (choices.isTable()) {
        for (const auto& entry : choices)
            m_choicesMade.insert(entry.value.toString().str());
    }

    const LuaVar rooms = description["rooms"].toLuaVar();
    if (rooms.isTable()) {
        for (const auto& entry : rooms) {
            RoomRecord& room = getRoomRecord(entry.key.toString());
            const LuaVar& saved = entry.value;
            room.entered = saved.isTable() && saved["hbir"].isTrue();
            const LuaVar counts = saved.isTable() ? saved["chchrs"].toLuaVar() : LuaVar();
            if (!counts.isTable())
                continue;
            for (const auto& count : counts)
                room.customerBaseCounts[count.key.toString()] = count.value.toInt();
        }
    }
}

// ---- save --------------------------------------------------------------------------------------

void CorPlayer::save(LuaVar& table)
{
    Player::save(table);
    table["class"] = "CorPlayer";
    table["_money"] = m_money;

    LuaVar choices = table.newTable();
    for (const std::string& key : m_choicesMade)
        choices.append(utf8string(key));
    table["choicesMade"] = choices;

    LuaVar rooms = table["rooms"].toLuaVar();
    if (!rooms.isTable())
        rooms = table.newTable();
    for (const auto& [name, record] : m_rooms) {
        LuaVar saved = rooms[name].toLuaVar();
        if (!saved.isTable())
            saved = table.newTable();
        saved["hbir"] = record.entered;
        LuaVar counts = table.newTable();
        for (const auto& [base, count] : record.customerBaseCounts)
            counts[base] = count;
        saved["chchrs"] = counts;
        rooms[name] = saved;
    }
    table["rooms"] = rooms;
}

// ---- money, upgrade choices and purchases, rooms -------------------------------------------------

void CorPlayer::addMoney(int32_t amount)
{
    m_money = saturateToInt(static_cast<int64_t>(m_money) + amount);
}

bool CorPlayer::setUpgradeChoice(const utf8string& group, const utf8string& upgrade, const utf8string& characterId)
{
    const bool first = m_pendingChoices.find(group) == m_pendingChoices.end();
    m_pendingChoices[group] = PendingChoice{upgrade, characterId};
    return first;
}

void CorPlayer::commitUpgradeChoices()
{
    const utf8string room = getCurrentRoomName();
    for (const auto& [group, choice] : m_pendingChoices) {
        setUpgradeSelection(group, choice.upgrade, true);
        int32_t& count = getRoomRecord(room).customerBaseCounts[choice.characterId];
        count = saturateToInt(static_cast<int64_t>(count) + 1);
    }
    m_pendingChoices.clear();
}

void CorPlayer::recordPurchase(const utf8string& group, const utf8string& groupKey, const utf8string& selection)
{
    setUpgradeSelection(group, selection, true);
    if (!groupKey.empty() && groupKey != group)
        setUpgradeSelection(groupKey, selection, true);
}
