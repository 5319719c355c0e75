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
}

// ---- setup -------------------------------------------------------------------------------------

void Player::setup(const LuaVar& description)
{
    AbstractPlayer::setup(description);
    description.readInt("_unlockedEpisode", m_unlockedEpisode);
    description.readInt("_unlockedShift", m_unlockedShift);
    description.readInt("_episodeId", m_episodeId);
    description.readInt("_shiftId", m_shiftId);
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
