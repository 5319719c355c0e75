/*
 * Implements the game's story profile: it exposes its fields and methods to Lua, reads and writes
 * its saved table, merges two profiles and moves the current position through the script table
 * "shifts". setup reads the saved keys, clamps the position and difficulty into range and then
 * calls setCurrentLevel, which derives the level and its script path. save writes the same keys
 * back. Every story lookup goes through storyTable and getShiftsOfEpisode, and incLevel picks its
 * next position with hasLevel, hasShift and hasEpisode. raiseUnlocked notifies onProgressChanged
 * and then has the player manager save.
 */
#include "game/progress/Player.h"

#include "engine/app/Application.h"
#include "engine/app/PlayerManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/progress/SavedValues.h"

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
    // Registers "Player" as a Lua class whose parent is "AbstractPlayer"; the parent's declare
    // function and exportToLua fill in the class table.
    registerLuaClass(state, "Player", "AbstractPlayer", &AbstractPlayer::declareLuaClass, &Player::exportToLua);
}

// ---- binding -----------------------------------------------------------------------------------

void Player::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("unlockedEpisode", [](Player* p) { return p->getUnlockedEpisode(); });
    binder.propertyGetter("unlockedShift", [](Player* p) { return p->getUnlockedShift(); });
    binder.propertyGetter("episode", [](Player* p) { return p->getEpisode(); });
    binder.propertyGetter("shift", [](Player* p) { return p->getShiftId(); });
    binder.propertyGetter("level", [](Player* p) { return p->getLevel(); });
    binder.propertyGetter("visitShift", [](Player* p) { return p->visitShift(); });
    binder.propertyGetter("room", [](Player* p) { return p->getCurrentRoomName(); });
    // A story profile reports a fixed mode and no challenge (-1).
    binder.propertyGetter("mode", [](Player*) { return utf8string("story"); });
    binder.propertyGetter("challenge", [](Player*) { return -1; });
    binder.propertyGetter("difficultyFrac", [](Player* p) { return p->difficultyFrac(); });
    binder.propertyGetter("metaDifficultyFrac", [](Player* p) { return p->metaDifficultyFrac(); });
    binder.propertyGetter("skipAllStory", [](Player* p) { return p->skipAllStory(); });
    // A plain constant on the class table, not a getter.
    classTable["shiftCount"] = SHIFTS;
    // This list repeats each property name above plus shiftCount, so keep it in step when a
    // property is added.
    binder.guard({"unlockedEpisode", "unlockedShift", "episode", "shift", "level", "visitShift", "room", "mode",
                  "challenge", "difficultyFrac", "metaDifficultyFrac", "skipAllStory", "shiftCount"});

    binder.method("mayShowHint", &Player::mayShowHint);
    binder.method("setNeverShowHint", &Player::setNeverShowHint);
    binder.method("removeNeverShowHint", &Player::removeNeverShowHint);
    // Takes a raw LuaVar so a script may pass anything; a non-number means the current episode.
    binder.method("getMaxShift", [](Player* p, LuaVar episode) { return p->getMaxShift(episode); });
    binder.method("setCurrentLevel", &Player::setCurrentLevel);
    binder.method("incLevel", &Player::incLevel);
    binder.method("hasUpgrade", &Player::hasUpgrade);
    // Returns a copy of the text rather than a reference into the upgrade record.
    binder.method("getUpgradeSelection",
                  [](Player* p, utf8string group) { return utf8string(p->getUpgradeSelection(group)); });
    // setUpgradeSelection is overloaded, so the lambda picks the version that takes a LuaVar.
    binder.method("setUpgradeSelection",
                  [](Player* p, utf8string group, LuaVar value) { p->setUpgradeSelection(group, value); });
}

// ---- setup -------------------------------------------------------------------------------------

namespace {

// Adds each value's text to the set and ignores the keys; duplicates collapse, and a non-table
// leaves the set as it was.
void readTextSet(const LuaVar& saved, std::set<std::string>& into)
{
    if (!saved.isTable())
        return;
    for (const auto& entry : saved)
        into.insert(entry.value.toString().str());
}

// Builds a Lua sequence in the set's byte order, so the saved arrays come out sorted.
LuaVar textArray(const LuaVar& table, const std::set<std::string>& texts)
{
    LuaVar array = table.newTable();
    for (const std::string& text : texts)
        array.append(utf8string(text));
    return array;
}

// "_difficulty" and "_metaDifficulty" take any value but nil and false, converted as Lua does.
void readConverted(const LuaVar& description, const char* key, int& out)
{
    // A value of true or a non-numeric text converts to 0; the clamp in setup then keeps the
    // result within 0..2.
    const LuaVar value = description[key].toLuaVar();
    if (value.isTrue())
        out = savedNumberToInt(value);
}

} // namespace

void Player::setup(const LuaVar& description)
{
    // The base reads its own keys first; the readers below only touch keys that are present, so
    // missing keys keep the current values.
    AbstractPlayer::setup(description);
    readTextSet(description["neverShowHints"].toLuaVar(), m_neverShowHints);
    readTextSet(description["seenAnimations"].toLuaVar(), m_seenAnimations);
    readUpgrades(description["upgrades"].toLuaVar());

    readSavedInt(description, "_unlockedEpisode", m_unlockedEpisode);
    readSavedInt(description, "_unlockedShift", m_unlockedShift);
    readSavedInt(description, "ssue", m_ssue);
    readSavedInt(description, "_episodeId", m_episodeId);
    readSavedInt(description, "_shiftId", m_shiftId);
    description.readBool("_skip", m_skip);
    description.readBool("_showHints", m_showHints);
    readSavedInt(description, "_losingStreak", m_losingStreak);
    readSavedInt(description, "_winningStreak", m_winningStreak);
    readConverted(description, "_difficulty", m_difficulty);
    readConverted(description, "_metaDifficulty", m_metaDifficulty);

    // Appends to the existing gift lists. A saved entry that is not a table still adds an empty
    // list, so the positions of the lists are kept.
    const LuaVar gifts = description["giftsBought"].toLuaVar();
    if (gifts.isTable()) {
        for (const auto& list : gifts) {
            GiftList& read = m_giftsBought.emplace_back();
            if (!list.value.isTable())
                continue;
            for (const auto& pair : list.value)
                read.emplace_back(pair.value["t"].toString(), pair.value["v"].toString());
        }
    }

    // Values the rest of the game reads as indexes or choices: an edited file must not reach past
    // the story or the difficulty settings.
    m_difficulty = std::clamp(m_difficulty, 0, 2);
    m_metaDifficulty = std::clamp(m_metaDifficulty, 0, 2);
    // For example, a saved 9 becomes 7 (EPISODES + 1), which stands for "past the last episode"; 0
    // becomes 1.
    m_unlockedEpisode = std::clamp(m_unlockedEpisode, 1, EPISODES + 1);
    m_unlockedShift = std::clamp(m_unlockedShift, 1, SHIFTS + 1);
    m_shiftId = std::clamp(m_shiftId, 1, SHIFTS);
    m_episodeId = std::clamp(m_episodeId, 1, EPISODES);
    // The level itself is not saved, so loading always restarts at level 1 of the saved shift;
    // this call also recomputes the script path.
    setCurrentLevel(m_episodeId, m_shiftId, 1);
}

void Player::readUpgrades(const LuaVar& upgrades)
{
    if (!upgrades.isTable())
        return;
    for (const auto& entry : upgrades) {
        // Creates the group's record even when its saved value is not a table.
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
            record.count(count.key.toString()) = savedNumberToInt(count.value);
    }
}

// ---- save --------------------------------------------------------------------------------------

void Player::save(LuaVar& table)
{
    AbstractPlayer::save(table);
    // Written after the base's save, so this is the class name left in the table.
    table["class"] = "Player";
    table["neverShowHints"] = textArray(table, m_neverShowHints);
    table["seenAnimations"] = textArray(table, m_seenAnimations);
    writeUpgrades(table);
    table["_unlockedEpisode"] = m_unlockedEpisode;
    table["_unlockedShift"] = m_unlockedShift;
    table["ssue"] = m_ssue;
    table["_episodeId"] = m_episodeId;
    table["_shiftId"] = m_shiftId;
    table["_skip"] = m_skip;
    table["_showHints"] = m_showHints;
    table["_losingStreak"] = m_losingStreak;
    table["_winningStreak"] = m_winningStreak;
    table["_difficulty"] = m_difficulty;
    table["_metaDifficulty"] = m_metaDifficulty;

    // Each gift list is saved as a sequence of {t, v} tables, in the order setup reads them back.
    LuaVar gifts = table.newTable();
    for (const GiftList& list : m_giftsBought) {
        LuaVar saved = gifts.appendNewTable();
        for (const auto& [t, v] : list) {
            LuaVar pair = saved.appendNewTable();
            pair["t"] = t;
            pair["v"] = v;
        }
    }
    table["giftsBought"] = gifts;
}

void Player::writeUpgrades(LuaVar& table) const
{
    LuaVar upgrades = table.newTable();
    // Writes every record, including empty ones that lookups such as hasUpgrade created.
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

// ---- merge and reset ---------------------------------------------------------------------------

void Player::merge(const AbstractPlayer& other)
{
    AbstractPlayer::merge(other);
    // A profile of another class gets only the base merge.
    const auto* player = dynamic_cast<const Player*>(&other);
    if (!player)
        return;
    // The shift goes with the episode: mine (2, 5) and theirs (3, 1) give (3, 1). Equal episodes
    // take the larger shift, and a lower episode from theirs changes nothing.
    if (player->m_unlockedEpisode > m_unlockedEpisode) {
        m_unlockedEpisode = player->m_unlockedEpisode;
        m_unlockedShift = player->m_unlockedShift;
    } else if (player->m_unlockedEpisode == m_unlockedEpisode) {
        m_unlockedShift = std::max(m_unlockedShift, player->m_unlockedShift);
    }
    m_seenAnimations.insert(player->m_seenAnimations.begin(), player->m_seenAnimations.end());
    m_neverShowHints.insert(player->m_neverShowHints.begin(), player->m_neverShowHints.end());
    for (const auto& [group, theirs] : player->m_upgradeRecords) {
        UpgradeRecord& mine = getUpgradeRecord(group);
        // Only an empty selection of theirs gives way to a non-empty one here; otherwise theirs
        // replaces mine.
        if (!mine.selection.empty() && theirs.selection.empty())
            continue;
        mine.selection = theirs.selection;
        mine.selectionMade = theirs.selectionMade;
        for (const auto& [upgrade, count] : theirs.counts) {
            int32_t& own = mine.count(upgrade);
            // Counts are only lifted to "owned": my 0 against their 5 becomes 2, and my 1 against
            // their 1 stays 1.
            if (own < 2 && count >= 2)
                own = 2;
        }
    }
}

void Player::resetProgress()
{
    m_showHints = true;
    m_neverShowHints.clear();
    m_unlockedEpisode = 1;
    m_unlockedShift = 1;
    m_ssue = 1;
    m_losingStreak = 0;
    m_winningStreak = 0;
    // The same starting values as the field defaults.
    m_metaDifficulty = 2;
    m_difficulty = 1;
}

// ---- progress ----------------------------------------------------------------------------------

namespace {

LuaVar storyTable()
{
    Application* app = Application::getInstance();
    // Without an application or a Lua state there is no story, and callers see nil.
    if (!app || !app->getLuaState())
        return LuaVar();
    return app->getLuaGlobal("shifts").toLuaVar();
}

// shifts[episode][shift].levels; nil when the story has no such list.
LuaVar levelsOf(int episode, int shift)
{
    const LuaVar shifts = Player::getShiftsOfEpisode(episode);
    const LuaVar entry = shifts.isTable() ? shifts.at(shift) : LuaVar();
    return entry.isTable() ? entry["levels"].toLuaVar() : LuaVar();
}

// A level entry without a true "story" field is played, not only watched.
bool isPlayable(const LuaVar& level)
{
    // Anything that is not a table, nil included, counts as playable.
    return !(level.isTable() && level["story"].toLuaVar().isTrue());
}

} // namespace

LuaVar Player::getShiftsOfEpisode(int episode)
{
    const LuaVar shifts = storyTable();
    return shifts.isTable() ? shifts.at(episode) : LuaVar();
}

bool Player::markAnimationSeen(const utf8string& name)
{
    // For example, name "intro" at episode 2, shift 3, level 1 gives the key "_intro_2_3_1".
    const std::string key = "_" + name.str() + "_" + std::to_string(m_episodeId) + "_" + std::to_string(m_shiftId) +
                            "_" + std::to_string(m_level);
    // insert reports false when the key was already there, which is what makes this return true.
    return !m_seenAnimations.insert(key).second;
}

void Player::setUpgradeSelection(const utf8string& group, const utf8string& upgrade, bool made)
{
    UpgradeRecord& record = getUpgradeRecord(group);
    int32_t& count = record.count(upgrade);
    // A count of 5 stays 5; a count of 0 or 1 becomes 2.
    count = std::max(count, 2);
    record.selection = upgrade;
    record.selectionMade = made;
}

void Player::setUpgradeSelection(const utf8string& group, const LuaVar& value)
{
    if (value.isString()) {
        setUpgradeSelection(group, value.toString(), true);
        return;
    }
    if (!value.isTable())
        return;
    const LuaVar name = value.at(1);
    if (!name.isString())
        return;
    const LuaVar flag = value.at(2);
    // A non-boolean second element, or none, counts as made; {name, false} records it as not made.
    setUpgradeSelection(group, name.toString(), flag.isBoolean() ? flag.isTrue() : true);
}

bool Player::hasUpgrade(const utf8string& group, const utf8string& upgrade)
{
    // The lookup creates the group's record, so a queried group is saved later.
    return getUpgradeRecord(group).selection == upgrade;
}

bool Player::ownsUpgrade(const utf8string& group, const utf8string& upgrade)
{
    // Also creates a 0 count for an upgrade never seen before.
    return getUpgradeRecord(group).count(upgrade) >= 2;
}

void Player::setUnlocked(int episode, int shift)
{
    m_unlockedEpisode = episode;
    m_unlockedShift = shift;
}

bool Player::unlockShift(int episode, int shift)
{
    const int e = std::clamp(episode, 1, EPISODES);
    const int s = std::clamp(shift, 1, SHIFTS);
    // (2, 4) raises to (2, 5); (2, 10) raises to (3, 1); (6, 10) raises to (7, 1), past the last
    // episode.
    if (s < SHIFTS)
        return raiseUnlocked(e, s + 1);
    return raiseUnlocked(std::min(e + 1, EPISODES + 1), 1);
}

bool Player::raiseUnlocked(int episode, int shift)
{
    // The bounds allow one past the end, which stands for "everything unlocked".
    const int e = std::clamp(episode, 1, EPISODES + 1);
    const int s = std::clamp(shift, 1, SHIFTS + 1);
    bool changed = false;
    if (e > m_unlockedEpisode) {
        m_unlockedEpisode = e;
        m_unlockedShift = s;
        changed = true;
    } else if (e == m_unlockedEpisode && s > m_unlockedShift) {
        m_unlockedShift = s;
        changed = true;
    }
    onProgressChanged();
    Application* app = Application::getInstance();
    if (app && app->getPlayerManager())
        app->getPlayerManager()->save();
    return changed;
}

int Player::getMaxShift(const LuaVar& episode) const
{
    const int e = episode.isNumber() ? savedNumberToInt(episode) : m_episodeId;
    // Any other episode, earlier or later than the unlocked one, gives SHIFTS.
    return e == m_unlockedEpisode ? m_unlockedShift : SHIFTS;
}

int Player::getCurrentShift() const
{
    // -1 means no shift chosen. An unlocked shift of 4 gives 3, 11 gives 10, and 1 gives 0.
    return m_shiftId != -1 ? m_shiftId : std::min(m_unlockedShift - 1, SHIFTS);
}

void Player::setEpisodeAndShift(int episode, int shift)
{
    m_episodeId = episode;
    m_shiftId = shift;
}

bool Player::hasLevel(int episode, int shift, int level) const
{
    const LuaVar levels = levelsOf(episode, shift);
    if (!levels.isTable())
        return false;
    if (!m_skip)
        return levels.at(level + 1).isTable();
    const int count = levels.length();
    // With story skipped, watch-only entries don't count, and any playable entry later in the
    // shift does.
    for (int i = level + 1; i <= count; ++i)
        if (isPlayable(levels.at(i)))
            return true;
    return false;
}

bool Player::hasShift(int episode, int shift)
{
    // Shift + 1 is the next shift; it needs a level table at index 1.
    const LuaVar levels = levelsOf(episode, shift + 1);
    return levels.isTable() && levels.at(1).isTable();
}

bool Player::hasEpisode(int episode)
{
    // hasShift(episode + 1, 0) tests shift 1 of the next episode.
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
    // An episode or level below 1 is ignored completely.
    if (episode < 1 || level < 1)
        return;
    // For example, (8, 3, 2) becomes (6, 10, 2).
    if (episode > EPISODES) {
        episode = EPISODES;
        shift = SHIFTS;
    }
    // Returns early only when the position is unchanged and a script path is already loaded, so an
    // empty path forces a recompute.
    if (episode == m_episodeId && shift == m_shiftId && level == m_level && !m_levelScriptPath.empty())
        return;
    const LuaVar shifts = getShiftsOfEpisode(episode);
    if (!shifts.isTable())
        return;
    m_episodeId = episode;
    // Clears the shift but keeps the level and the script path.
    if (shift == -1) {
        m_shiftId = -1;
        return;
    }
    const LuaVar entry = shifts.at(shift);
    // Note that the episode has already changed at this point, while the shift and level stay as
    // they were.
    if (!entry.isTable())
        return;
    m_shiftId = shift;
    m_level = level;
    const LuaVar levels = entry["levels"].toLuaVar();
    const int count = levels.isTable() ? levels.length() : 0;
    if (m_skip) {
        // With 5 levels where 1 and 2 are story-only: asking for 4 gives 4. If 4 is story-only
        // too, the loop passes 3 and stops at 5. Asking for 9 stops at 5. With no playable level,
        // the requested level stays.
        const int limit = std::min(count, level);
        for (int i = 1; i <= count; ++i) {
            if (!isPlayable(levels.at(i)))
                continue;
            m_level = i;
            if (i >= limit)
                break;
        }
    }
    // Cleared first, so a level without a text first element leaves no script path.
    m_levelScriptPath.clear();
    if (!levels.isTable())
        return;
    const LuaVar record = levels.at(m_level);
    const LuaVar path = record.isTable() ? record.at(1) : LuaVar();
    if (path.isString())
        m_levelScriptPath = path.toString();
}

// ---- rooms -------------------------------------------------------------------------------------

namespace {

utf8string roomOf(const LuaVar& entry)
{
    utf8string room = entry.isTable() ? entry["room"].toString() : utf8string();
    // An episode with no table or no room gives the empty name.
    room.replaceAll("<roomname>", "pool");
    return room;
}

} // namespace

utf8string Player::getRoomName(int episode)
{
    return roomOf(getShiftsOfEpisode(episode));
}

int Player::getRoomOfEpisode(int episode)
{
    const LuaVar shifts = storyTable();
    if (!shifts.isTable())
        return -1;
    const utf8string name = getRoomName(episode);
    // Counts the earlier episodes that share the name. Rooms A, B, A make episode 3 the second
    // visit to A.
    int visit = 1;
    // The episodes in story order: the sequence by index, then any other keys as Lua walks them.
    const int count = shifts.length();
    for (int e = 1; e <= count; ++e) {
        if (roomOf(shifts.at(e)) != name)
            continue;
        if (e == episode)
            return visit;
        ++visit;
    }
    // The second pass skips the integer keys 1..count that the first pass already counted.
    for (const auto& entry : shifts) {
        const bool inSequence = entry.key.isNumber() && entry.key.toNumber() >= 1 &&
                                entry.key.toNumber() <= count && entry.key.toNumber() == double(entry.key.toInt());
        if (inSequence || roomOf(entry.value) != name)
            continue;
        if (entry.key.isNumber() && entry.key.toNumber() == double(episode))
            return visit;
        ++visit;
    }
    return -1;
}

int Player::visitShift() const
{
    // Shift 3 of the second visit to a room gives 3 + 1 * 10 = 13.
    return getCurrentShift() + (getRoomOfEpisode(m_episodeId) - 1) * SHIFTS;
}
