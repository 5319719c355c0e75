#pragma once
// The game's player profile on the engine's profile base. Profiles save themselves as Lua tables
// whose "class" names the class, so that the object factory rebuilds the right one from the file.
// The profile knows how far the story is unlocked and where the player stands in it; the story
// itself is the script table "shifts": shifts[episode][shift].levels[i][1] names a level's script.

#include "engine/app/AbstractPlayer.h"
#include "engine/script/LuaVar.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

// A player's standing in one upgrade group: the selected upgrade (empty or "default" for none),
// whether the player made that selection, and a count per upgrade (2 or more: owned).
struct UpgradeRecord {
    NX2::utf8string selection;
    bool selectionMade = false;
    std::unordered_map<NX2::utf8string, int32_t> counts;

    // Made 0 on first look.
    int32_t& count(const NX2::utf8string& upgrade) { return counts[upgrade]; }
};

class Player : public NX2::AbstractPlayer {
public:
    static constexpr int EPISODES = 6;
    static constexpr int SHIFTS = 10;

    explicit Player(const NX2::utf8string& name = NX2::utf8string());

    void setup(const NX2::LuaVar& description) override;
    void save(NX2::LuaVar& table) override;

    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // shifts[episode]; nil when the story has no such episode (or no story table).
    static NX2::LuaVar getShiftsOfEpisode(int episode);
    // The room an episode plays in (shifts[episode].room as text; "<roomname>" stands for "pool").
    static NX2::utf8string getRoomName(int episode);
    NX2::utf8string getCurrentRoomName() const { return getRoomName(m_episodeId); }

    int getUnlockedEpisode() const { return m_unlockedEpisode; }
    int getUnlockedShift() const { return m_unlockedShift; }
    void setUnlocked(int episode, int shift);
    int getEpisode() const { return m_episodeId; }
    int getShiftId() const { return m_shiftId; }
    int getLevel() const { return m_level; }
    // The current shift; with none chosen, the last one played (at most the last of an episode).
    int getCurrentShift() const;
    void setEpisodeAndShift(int episode, int shift);
    // Whether the shift has a level after the given one.
    bool hasLevel(int episode, int shift, int level) const;
    // Whether the episode has a shift after the given one, with a first level.
    static bool hasShift(int episode, int shift);
    // Whether an episode follows the given one, with a first level in its first shift.
    static bool hasEpisode(int episode);
    // The next level of the shift, else the first of the next shift, else the first of the next
    // episode; at the end of the story the position stays.
    void incLevel();
    // Moves the current position to a level of the story and takes its script path from there.
    // An episode past the last is the last shift of the last episode; a position the story does
    // not have leaves what it cannot reach as it was.
    void setCurrentLevel(int episode, int shift, int level);
    // The script of the current level, for the game scene to load.
    const NX2::utf8string& getLevelScriptPath() const { return m_levelScriptPath; }
    void setLevelScriptPath(const NX2::utf8string& path) { m_levelScriptPath = path; }
    // Whether the level animation was already seen at the current episode, shift and level;
    // a first showing is recorded.
    bool markAnimationSeen(const NX2::utf8string& name);
    // Keys "_" name "_" episode "_" shift "_" level, in byte order.
    const std::set<std::string>& getSeenAnimations() const { return m_seenAnimations; }

    // ---- upgrades (saved as "upgrades": per group "s", "ae" and "status")
    // The group's record, made empty on first look.
    UpgradeRecord& getUpgradeRecord(const NX2::utf8string& group) { return m_upgradeRecords[group]; }
    const std::unordered_map<NX2::utf8string, UpgradeRecord>& getUpgradeRecords() const { return m_upgradeRecords; }
    // The upgrade becomes the group's selection and counts as owned; a count is never lowered.
    void setUpgradeSelection(const NX2::utf8string& group, const NX2::utf8string& upgrade, bool made);
    bool hasUpgrade(const NX2::utf8string& group, const NX2::utf8string& upgrade);

private:
    void readUpgrades(const NX2::LuaVar& upgrades);
    void writeUpgrades(NX2::LuaVar& table) const;

    int m_unlockedEpisode = 1;
    int m_unlockedShift = 1;
    int m_episodeId = 1;
    int m_shiftId = 1;
    int m_level = 1;
    NX2::utf8string m_levelScriptPath;
    std::unordered_map<NX2::utf8string, UpgradeRecord> m_upgradeRecords;
    std::set<std::string> m_seenAnimations;
};
