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
#include <utility>
#include <vector>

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

    // A gift list: pairs of texts saved as {t = first, v = second}.
    using GiftList = std::vector<std::pair<NX2::utf8string, NX2::utf8string>>;

    explicit Player(const NX2::utf8string& name = NX2::utf8string());

    // Adds to what the profile holds (sets, upgrade records, gift lists) rather than replacing it,
    // then brings the position into the story's range and recomputes the current level.
    void setup(const NX2::LuaVar& description) override;
    void save(NX2::LuaVar& table) override;
    // Takes the further unlocked position, the union of the sets and the other's upgrade
    // selections (an empty selection never replaces one made here).
    void merge(const NX2::AbstractPlayer& other) override;
    // Back to nothing unlocked, hints on and shown again, the streaks and difficulties at their
    // start; the position, the seen animations, the upgrades and the gifts stay.
    virtual void resetProgress();
    // Told after every attempt to raise the unlocked position.
    virtual void onProgressChanged() {}

    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // shifts[episode]; nil when the story has no such episode (or no story table). Probes of the
    // story never create tables in it.
    static NX2::LuaVar getShiftsOfEpisode(int episode);
    // The room an episode plays in (shifts[episode].room as text; "<roomname>" stands for "pool").
    static NX2::utf8string getRoomName(int episode);
    NX2::utf8string getCurrentRoomName() const { return getRoomName(m_episodeId); }
    // Which visit to its room the episode is (1 for the first episode there); -1 when the story
    // does not have the episode.
    static int getRoomOfEpisode(int episode);
    // The current shift counted over all visits to the room.
    int visitShift() const;

    int getUnlockedEpisode() const { return m_unlockedEpisode; }
    int getUnlockedShift() const { return m_unlockedShift; }
    void setUnlocked(int episode, int shift);
    // Unlocks the shift after the given one (the first of the next episode after the last).
    bool unlockShift(int episode, int shift);
    // Raises the unlocked position when the given one is further; saves the player list either way.
    bool raiseUnlocked(int episode, int shift);
    // The furthest shift reached in the episode (a number; anything else means the current one).
    int getMaxShift(const NX2::LuaVar& episode) const;
    int getEpisode() const { return m_episodeId; }
    int getShiftId() const { return m_shiftId; }
    int getLevel() const { return m_level; }
    // The current shift; with none chosen, the last one played (at most the last of an episode).
    int getCurrentShift() const;
    void setEpisodeAndShift(int episode, int shift);
    // Whether the shift has a level after the given one (a playable one while story is skipped).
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
    // not have leaves what it cannot reach as it was. While story is skipped the level becomes a
    // playable one: the first at or after the one asked for, else the last before it.
    void setCurrentLevel(int episode, int shift, int level);
    // The script of the current level, for the game scene to load.
    const NX2::utf8string& getLevelScriptPath() const { return m_levelScriptPath; }
    void setLevelScriptPath(const NX2::utf8string& path) { m_levelScriptPath = path; }
    // Whether the level animation was already seen at the current episode, shift and level;
    // a first showing is recorded.
    bool markAnimationSeen(const NX2::utf8string& name);
    // Keys "_" name "_" episode "_" shift "_" level, in byte order.
    const std::set<std::string>& getSeenAnimations() const { return m_seenAnimations; }

    // ---- difficulty, streaks, story and hints
    int getDifficulty() const { return m_difficulty; }
    void setDifficulty(int difficulty) { m_difficulty = difficulty; }
    int getMetaDifficulty() const { return m_metaDifficulty; }
    void setMetaDifficulty(int difficulty) { m_metaDifficulty = difficulty; }
    float difficultyFrac() const { return static_cast<float>(m_difficulty) * 0.5f; }
    float metaDifficultyFrac() const { return static_cast<float>(m_metaDifficulty) * 0.5f; }
    int getLosingStreak() const { return m_losingStreak; }
    void setLosingStreak(int streak) { m_losingStreak = streak; }
    int getWinningStreak() const { return m_winningStreak; }
    void setWinningStreak(int streak) { m_winningStreak = streak; }
    bool skipAllStory() const { return m_skip; }
    void setSkipAllStory(bool skip) { m_skip = skip; }
    bool isShowHints() const { return m_showHints; }
    void setShowHints(bool show) { m_showHints = show; }
    bool mayShowHint(const NX2::utf8string& id) const { return m_neverShowHints.count(id.str()) == 0; }
    void setNeverShowHint(const NX2::utf8string& id) { m_neverShowHints.insert(id.str()); }
    void removeNeverShowHint(const NX2::utf8string& id) { m_neverShowHints.erase(id.str()); }
    // In byte order.
    const std::set<std::string>& getNeverShowHints() const { return m_neverShowHints; }
    int getSsue() const { return m_ssue; }
    void setSsue(int value) { m_ssue = value; }
    const std::vector<GiftList>& getGiftsBought() const { return m_giftsBought; }
    void addGiftList(const GiftList& gifts) { m_giftsBought.push_back(gifts); }

    // ---- upgrades (saved as "upgrades": per group "s", "ae" and "status")
    // The group's record, made empty on first look.
    UpgradeRecord& getUpgradeRecord(const NX2::utf8string& group) { return m_upgradeRecords[group]; }
    const std::unordered_map<NX2::utf8string, UpgradeRecord>& getUpgradeRecords() const { return m_upgradeRecords; }
    // The upgrade becomes the group's selection and counts as owned; a count is never lowered.
    void setUpgradeSelection(const NX2::utf8string& group, const NX2::utf8string& upgrade, bool made);
    // A script's selection: a name (made), or a table {name, made}; anything else changes nothing.
    void setUpgradeSelection(const NX2::utf8string& group, const NX2::LuaVar& value);
    const NX2::utf8string& getUpgradeSelection(const NX2::utf8string& group) { return getUpgradeRecord(group).selection; }
    // Whether the upgrade is the group's selection.
    bool hasUpgrade(const NX2::utf8string& group, const NX2::utf8string& upgrade);
    // Whether the upgrade is owned (its count 2 or more).
    bool ownsUpgrade(const NX2::utf8string& group, const NX2::utf8string& upgrade);

private:
    void readUpgrades(const NX2::LuaVar& upgrades);
    void writeUpgrades(NX2::LuaVar& table) const;

    int m_unlockedEpisode = 1;
    int m_unlockedShift = 1;
    int m_ssue = 1;
    int m_episodeId = 1;
    int m_shiftId = 1;
    int m_level = 1;
    NX2::utf8string m_levelScriptPath;
    bool m_skip = false;
    std::set<std::string> m_seenAnimations;
    std::set<std::string> m_neverShowHints;
    bool m_showHints = true;
    int m_difficulty = 1;
    int m_metaDifficulty = 2;
    int m_losingStreak = 0;
    int m_winningStreak = 0;
    std::unordered_map<NX2::utf8string, UpgradeRecord> m_upgradeRecords;
    std::vector<GiftList> m_giftsBought;
};
