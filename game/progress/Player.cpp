#include "game/progress/Player.h"

#include "engine/app/Application.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <algorithm>
#include <string>

using namespace NX2;

Player::Player(const utf8string& name) : AbstractPlayer(name)
{
    setLuaClass("Player");
}

// ---- registration ------------------------------------------------------------------------------

void Player::registerClass(LuaState* state)
{
    registerLuaClass(state, "Player", "AbstractPlayer", &AbstractPlayer::declareLuaClass, &Player::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void Player::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.getter("getUnlockedEpisode", &Player::getUnlockedEpisode, {"unlockedEpisode"});
    binder.getter("getUnlockedShift", &Player::getUnlockedShift, {"unlockedShift"});
    binder.getter("getEpisode", &Player::getEpisode, {"episode"});
    binder.getter("getShiftId", &Player::getShiftId, {"shift"});
    binder.method("setCurrentLevel", &Player::setCurrentLevel);
    binder.method("incLevel", &Player::incLevel);
}

// ---- setup -------------------------------------------------------------------------------------

void Player::setup(const LuaVar& description)
{
    AbstractPlayer::setup(description);
    description.readInt("_unlockedEpisode", m_unlockedEpisode);
    description.readInt("_unlockedShift", m_unlockedShift);
    description.readInt("_episodeId", m_episodeId);
    description.readInt("_shiftId", m_shiftId);
    readUpgrades(description["upgrades"].toLuaVar());
}

// ---- save --------------------------------------------------------------------------------------

void Player::save(LuaVar& table)
{
    AbstractPlayer::save(table);
    table["class"] = "Player";
    table["_unlockedEpisode"] = m_unlockedEpisode;
    table["_unlockedShift"] = m_unlockedShift;
    table["_episodeId"] = m_episodeId;
    table["_shiftId"] = m_shiftId;
    writeUpgrades(table);
}

void Player::readUpgrades(const LuaVar& upgrades)
{
    if (!upgrades.isTable())
        return;
    for (const auto& entry : upgrades) {
        UpgradeRecord& record = getUpgradeRecord(entry.key.toString());
        const LuaVar& saved = entry.value;
        if (!saved.isTable())
            continue;
        saved.readString("s", record.selection);
        saved.readBool("ae", record.selectionMade);
        const LuaVar status = saved["status"].toLuaVar();
        if (!status.isTable())
            continue;
        // Saved counts may come back as numeric text: Lua's own conversion decides.
        for (const auto& count : status)
            record.count(count.key.toString()) = count.value.toInt();
    }
}

void Player::writeUpgrades(LuaVar& table) const
{
    LuaVar upgrades = table.newTable();
    for (const auto& [group, record] : m_upgradeRecords) {
        LuaVar saved = table.newTable();
        saved["s"] = record.selection;
        saved["ae"] = record.selectionMade;
        upgrades[group] = saved;
        LuaVar status = table.newTable();
        for (const auto& [upgrade, count] : record.counts)
            status[upgrade] = count;
        saved["status"] = status;
    }
    table["upgrades"] = upgrades;
}

// ---- progress ----------------------------------------------------------------------------------

LuaVar Player::getShiftsOfEpisode(int episode)
{
    Application* app = Application::getInstance();
    if (!app || !app->getLuaState())
        return LuaVar();
    const LuaVar shifts = app->getLuaGlobal("shifts").toLuaVar();
    return shifts.isTable() ? shifts.at(episode) : LuaVar();
}

bool Player::markAnimationSeen(const utf8string& name)
{
    const std::string key = "_" + name.str() + "_" + std::to_string(m_episodeId) + "_" + std::to_string(m_shiftId) +
                            "_" + std::to_string(m_level);
    return !m_seenAnimations.insert(key).second;
}

void Player::setUpgradeSelection(const utf8string& group, const utf8string& upgrade, bool made)
{
    UpgradeRecord& record = getUpgradeRecord(group);
    int32_t& count = record.count(upgrade);
    count = std::max(count, 2);
    record.selection = upgrade;
    record.selectionMade = made;
}

bool Player::hasUpgrade(const utf8string& group, const utf8string& upgrade)
{
    return getUpgradeRecord(group).count(upgrade) >= 2;
}

void Player::setUnlocked(int episode, int shift)
{
    m_unlockedEpisode = episode;
    m_unlockedShift = shift;
}

int Player::getCurrentShift() const
{
    return m_shiftId != -1 ? m_shiftId : std::min(m_unlockedShift - 1, SHIFTS);
}

void Player::setEpisodeAndShift(int episode, int shift)
{
    m_episodeId = episode;
    m_shiftId = shift;
}

namespace {

// shifts[episode][shift].levels; nil when the story has no such list.
LuaVar levelsOf(int episode, int shift)
{
    const LuaVar shifts = Player::getShiftsOfEpisode(episode);
    const LuaVar entry = shifts.isTable() ? shifts.at(shift) : LuaVar();
    return entry.isTable() ? entry["levels"].toLuaVar() : LuaVar();
}

} // namespace

bool Player::hasLevel(int episode, int shift, int level) const
{
    const LuaVar levels = levelsOf(episode, shift);
    return levels.isTable() && levels.at(level + 1).isTable();
}

bool Player::hasShift(int episode, int shift)
{
    const LuaVar levels = levelsOf(episode, shift + 1);
    return levels.isTable() && levels.at(1).isTable();
}

bool Player::hasEpisode(int episode)
{
    return getShiftsOfEpisode(episode + 1).isTable() && hasShift(episode + 1, 0);
}

void Player::incLevel()
{
    if (hasLevel(m_episodeId, m_shiftId, m_level))
        setCurrentLevel(m_episodeId, m_shiftId, m_level + 1);
    else if (hasShift(m_episodeId, m_shiftId))
        setCurrentLevel(m_episodeId, m_shiftId + 1, 1);
    else if (hasEpisode(m_episodeId))
        setCurrentLevel(m_episodeId + 1, 1, 1);
}

void Player::setCurrentLevel(int episode, int shift, int level)
{
    if (episode < 1 || level < 1)
        return;
    if (episode > EPISODES) {
        episode = EPISODES;
        shift = SHIFTS;
    }
    const LuaVar shifts = getShiftsOfEpisode(episode);
    if (!shifts.isTable())
        return;
    m_episodeId = episode;
    if (shift == -1) {
        m_shiftId = -1;
        return;
    }
    const LuaVar entry = shifts.at(shift);
    if (!entry.isTable())
        return;
    m_shiftId = shift;
    m_level = level;
    m_levelScriptPath.clear();
    const LuaVar levels = entry["levels"].toLuaVar();
    if (!levels.isTable())
        return;
    const LuaVar record = levels.at(level);
    const LuaVar path = record.isTable() ? record.at(1) : LuaVar();
    if (path.isString())
        m_levelScriptPath = path.toString();
}

utf8string Player::getRoomName(int episode)
{
    const LuaVar entry = getShiftsOfEpisode(episode);
    utf8string room = entry.isTable() ? entry["room"].toString() : utf8string();
    room.replaceAll("<roomname>", "pool");
    return room;
}
