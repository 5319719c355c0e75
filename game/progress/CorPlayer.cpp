#include "game/progress/CorPlayer.h"

#include "engine/app/Numeric.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/progress/SavedValues.h"

#include <algorithm>

using namespace NX2;

CorPlayer::CorPlayer(const utf8string& name) : Player(name)
{
    setLuaClass("CorPlayer");
    m_loveMomentStates.fill(-1);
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
    readSavedInt(description, "_money", m_money);
    m_gameStatistics.load(description);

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
                room.customerBaseCounts[count.key.toString()] = savedNumberToInt(count.value);
        }
    }

    // The days: "sh"[episode][shift]; longer lists are read as far as the story goes.
    const LuaVar episodes = description["sh"].toLuaVar();
    if (episodes.isTable()) {
        const int episodeCount = std::min(episodes.length(), EPISODES);
        for (int e = 1; e <= episodeCount; ++e) {
            const LuaVar shifts = episodes.at(e);
            if (!shifts.isTable())
                continue;
            const int shiftCount = std::min(shifts.length(), SHIFTS);
            for (int s = 1; s <= shiftCount; ++s) {
                const LuaVar record = shifts.at(s);
                if (record.isTable())
                    m_shiftStatistics[size_t((e - 1) * SHIFTS + (s - 1))].load(record);
            }
        }
    }
    description.readBool("hscuic", m_hscuic);
    readSavedInt(description, "lmss", m_lmss);
    const LuaVar love = description["love"].toLuaVar();
    if (love.isTable()) {
        const int count = std::min(love.length(), LOVE_MOMENTS);
        for (int i = 1; i <= count; ++i) {
            const LuaVar state = love.at(i);
            if (state.isNumber())
                m_loveMomentStates[size_t(i - 1)] = savedNumberToInt(state);
        }
    }
    description.readBool("hslmuic", m_hslmuic);
    readSavedInt(description, "css", m_css);
}

// ---- save --------------------------------------------------------------------------------------

void CorPlayer::save(LuaVar& table)
{
    Player::save(table);
    table["class"] = "CorPlayer";
    table["_money"] = m_money;
    m_gameStatistics.save(table);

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

    LuaVar episodes = table.newTable();
    for (int e = 1; e <= EPISODES; ++e) {
        LuaVar shifts = episodes.appendNewTable();
        for (int s = 1; s <= SHIFTS; ++s) {
            LuaVar record = shifts.appendNewTable();
            m_shiftStatistics[size_t((e - 1) * SHIFTS + (s - 1))].save(record);
        }
    }
    table["sh"] = episodes;
    table["hslmuic"] = m_hslmuic;
    table["lmss"] = m_lmss;
    LuaVar love = table.newTable();
    for (int32_t state : m_loveMomentStates)
        love.append(LuaVar(table.getState(), state));
    table["love"] = love;
    table["hscuic"] = m_hscuic;
    table["css"] = m_css;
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

int32_t CorPlayer::countForCustomerBase(const utf8string& base) const
{
    const auto room = getRooms().find(getCurrentRoomName());
    if (room == getRooms().end())
        return 0;
    const auto count = room->second.customerBaseCounts.find(base);
    return count == room->second.customerBaseCounts.end() ? 0 : count->second;
}

void CorPlayer::recordPurchase(const utf8string& group, const utf8string& groupKey, const utf8string& selection)
{
    setUpgradeSelection(group, selection, true);
    if (!groupKey.empty() && groupKey != group)
        setUpgradeSelection(groupKey, selection, true);
}

// ---- the story's days --------------------------------------------------------------------------

ShiftStatistics* CorPlayer::getShiftStatistics(int episode, int shift)
{
    if (episode < 1 || episode > EPISODES || shift < 1 || shift > SHIFTS)
        return nullptr;
    return &m_shiftStatistics[size_t((episode - 1) * SHIFTS + (shift - 1))];
}

int CorPlayer::getLoveMomentState(int loveMoment) const
{
    return loveMoment >= 1 && loveMoment <= LOVE_MOMENTS ? m_loveMomentStates[size_t(loveMoment - 1)] : -1;
}

int CorPlayer::countLoveMomentsLeft() const
{
    return int(std::count(m_loveMomentStates.begin(), m_loveMomentStates.end(), 0));
}

bool CorPlayer::updateLoveMomentCount()
{
    const int found = int(std::count_if(m_loveMomentStates.begin(), m_loveMomentStates.end(),
                                        [](int32_t state) { return state == 0 || state == 1; }));
    const bool grew = found > m_lmss;
    m_lmss = found;
    return grew;
}
