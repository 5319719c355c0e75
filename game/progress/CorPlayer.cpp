/*
 * Keeps one player's progress and writes it to and reads it from a saved Lua table: money, hearts,
 * episode flags, per-day statistics, rooms, upgrades, trophies and love moments. setup reads the
 * keys that save writes, so a save followed by setup gives back the same values, and merge
 * combines two copies of a profile, mostly by keeping the larger value. The per-day statistics sit
 * in one flat array at index (episode-1)*SHIFTS+(shift-1), shared by setup, save, merge and the
 * getters. Shop prices and love-moment positions come from the Lua globals "shopDesc" and
 * "lovemoments".
 */
#include "game/progress/CorPlayer.h"

#include "engine/app/Application.h"
#include "engine/app/Numeric.h"
#include "engine/app/PlayerManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"
#include "game/progress/SavedValues.h"

#include <algorithm>

using namespace NX2;

namespace {

// This flag is kept in the player's script table rather than in a field; setup writes it from
// "hsetea" and save copies it back.
const char* const EXTRA_TASTY_FIELD = "hasSeenExtraTastyEnabledAnimation";

// Null when there is no application, in which case callers skip saving.
PlayerManager* playerList()
{
    Application* app = Application::getInstance();
    return app ? app->getPlayerManager() : nullptr;
}

// Null when there is no manager, no current player, or the current player is not a CorPlayer.
CorPlayer* currentProfile()
{
    PlayerManager* list = playerList();
    return list ? dynamic_cast<CorPlayer*>(list->getCurrentPlayer().get()) : nullptr;
}

// A nil LuaVar when there is no application or Lua state, so the callers' isTable checks fail and
// they fall back to their defaults.
LuaVar gameData(const char* name)
{
    Application* app = Application::getInstance();
    return app && app->getLuaState() ? app->getLuaGlobal(name).toLuaVar() : LuaVar();
}

// Episode flags are saved as the list of the episodes whose flag is set.
void readEpisodeFlags(const LuaVar& saved, std::array<bool, Player::EPISODES>& flags)
{
    // Flags are only ever set here, never cleared, and numbers outside 1..EPISODES are ignored;
    // for example, {2, 5, 2} with at least five episodes sets flags[1] and flags[4].
    if (!saved.isTable())
        return;
    for (const auto& entry : saved) {
        const int episode = savedNumberToInt(entry.value);
        if (episode >= 1 && episode <= Player::EPISODES)
            flags[size_t(episode - 1)] = true;
    }
}

LuaVar episodeFlags(const LuaVar& table, const std::array<bool, Player::EPISODES>& flags)
{
    // Writes the episode numbers in ascending order, which is the form readEpisodeFlags reads
    // back.
    LuaVar saved = table.newTable();
    for (int e = 1; e <= Player::EPISODES; ++e)
        if (flags[size_t(e - 1)])
            saved.append(LuaVar(table.getState(), e));
    return saved;
}

} // namespace

CorPlayer::CorPlayer(const utf8string& name) : Player(name)
{
    setLuaClass("CorPlayer");
    // Love-moment states: -1 is not found, 0 is found (as foundLoveMoment sets it), 1 is viewed
    // (as markLoveMomentsViewed sets it).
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
    // These getters hand out pointers into this player; shiftStats is null when the current
    // episode or shift is out of range.
    binder.propertyGetter("gameStats", [](CorPlayer* p) { return &p->getGameStatistics(); });
    binder.propertyGetter("shiftStats", [](CorPlayer* p) { return p->shiftStats(); });
    binder.propertyGetter("trophyManager", [](CorPlayer* p) { return p->getTrophyManager().get(); });
    binder.getter("getMoney", &CorPlayer::getMoney, {"money"});
    binder.guard({"gameStats", "shiftStats", "trophyManager", "money"});
    binder.method("foundMouse", &CorPlayer::foundMouse);
    binder.method("hasLoveMoment", &CorPlayer::hasLoveMoment);
    binder.method("foundLoveMoment", &CorPlayer::foundLoveMoment);
}

// ---- setup -------------------------------------------------------------------------------------

void CorPlayer::setup(const LuaVar& description)
{
    // The base Player's keys are read first, then this class's own keys.
    Player::setup(description);
    readSavedInt(description, "_money", m_money);
    readSavedInt(description, "_hearts", m_hearts);
    readSavedInt(description, "dfti", m_dfti);
    readSavedInt(description, "nuefnl", m_nuefnl);
    description.readBool("hssuic", m_hssuic);
    description.readBool("hehemfs", m_upgradeAffordable);
    // Unlike every other key, a missing one turns the flag off.
    if (luaTable.isTable())
        luaTable[EXTRA_TASTY_FIELD] = description["hsetea"].toLuaVar().isTrue();
    // addUnique collapses repeated names in the saved list.
    const LuaVar shown = description["hsuas"].toLuaVar();
    if (shown.isTable()) {
        for (const auto& entry : shown)
            m_shownUpgradeAnimations.addUnique(entry.value.toString());
    }
    const LuaVar trophies = description["trophies"].toLuaVar();
    if (trophies.isTable())
        m_trophyManager->loadTrophies(trophies);
    m_gameStatistics.load(description);

    // These flags are added to the ones already set and never cleared.
    readEpisodeFlags(description["hseuic"].toLuaVar(), m_hseuic);
    readEpisodeFlags(description["hlmaics"].toLuaVar(), m_hlmaics);

    // The days: "sh"[episode][shift]; longer lists are read as far as the story goes.
    const LuaVar episodes = description["sh"].toLuaVar();
    if (episodes.isTable()) {
        // Extra episode and shift lists are skipped. For example, with SHIFTS of 4, episode 2
        // shift 3 lands at index 6. A record that is not a table leaves that day as it was.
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
    const LuaVar eheu = description["eheu"].toLuaVar();
    if (eheu.isTable()) {
        // Values are read by position, up to EPISODES of them.
        const int count = std::min(eheu.length(), EPISODES);
        for (int i = 1; i <= count; ++i)
            m_eheu[size_t(i - 1)] = savedNumberToInt(eheu.at(i));
    }
    const LuaVar introduced = description["seenIntroductionObjects"].toLuaVar();
    if (introduced.isTable()) {
        for (const auto& entry : introduced)
            m_seenIntroductionObjects.insert(entry.value.toString().str());
    }
    const LuaVar ingredients = description["ingredientUpgrades"].toLuaVar();
    if (ingredients.isTable()) {
        for (const auto& entry : ingredients)
            m_ingredientUpgrades[entry.key.toString()] = savedNumberToInt(entry.value);
    }

    const LuaVar rooms = description["rooms"].toLuaVar();
    if (rooms.isTable()) {
        for (const auto& entry : rooms) {
            // hbir counts as entered only when it is true, so a non-table or missing value clears
            // the flag. Counts are set key by key, so bases that are not in the save keep their
            // counts.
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
    readSavedInt(description, "totalNumberItemsBought", m_totalNumberItemsBought);
    description.readBool("hscuic", m_hscuic);
    readSavedInt(description, "lmss", m_lmss);
    const LuaVar love = description["love"].toLuaVar();
    if (love.isTable()) {
        // Moments past the saved list's length keep their earlier state, which is -1 from the
        // constructor on a fresh player.
        const int count = std::min(love.length(), LOVE_MOMENTS);
        for (int i = 1; i <= count; ++i) {
            // NaN keeps the state as it was (not found).
            love.at(i).readAsInt("love." + std::to_string(i), m_loveMomentStates[size_t(i - 1)]);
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
    table["_hearts"] = m_hearts;
    table["dfti"] = m_dfti;
    table["nuefnl"] = m_nuefnl;
    table["hssuic"] = m_hssuic;
    table["hehemfs"] = m_upgradeAffordable;
    // Without a script table, hsetea is not written at all, and setup then reads it back as false.
    if (luaTable.isTable())
        table["hsetea"] = luaTable.rawGet(EXTRA_TASTY_FIELD);
    LuaVar shown = table.newTable();
    for (const utf8string& name : m_shownUpgradeAnimations)
        shown.append(name);
    table["hsuas"] = shown;
    table["totalNumberItemsBought"] = m_totalNumberItemsBought;
    LuaVar trophies = table.newTable();
    m_trophyManager->saveTrophies(trophies);
    table["trophies"] = trophies;
    m_gameStatistics.save(table);
    table["hseuic"] = episodeFlags(table, m_hseuic);
    table["hlmaics"] = episodeFlags(table, m_hlmaics);
    LuaVar eheu = table.newTable();
    for (int32_t value : m_eheu)
        eheu.append(LuaVar(table.getState(), value));
    table["eheu"] = eheu;
    LuaVar ingredients = table.newTable();
    for (const auto& [name, value] : m_ingredientUpgrades)
        ingredients[name] = value;
    table["ingredientUpgrades"] = ingredients;

    // Every one of the EPISODES×SHIFTS days is written as nested 1-based lists, matching the
    // indexing that setup uses.
    LuaVar episodes = table.newTable();
    for (int e = 1; e <= EPISODES; ++e) {
        LuaVar shifts = episodes.appendNewTable();
        for (int s = 1; s <= SHIFTS; ++s) {
            LuaVar record = shifts.appendNewTable();
            m_shiftStatistics[size_t((e - 1) * SHIFTS + (s - 1))].save(record);
        }
    }
    table["sh"] = episodes;
    LuaVar introduced = table.newTable();
    for (const std::string& name : m_seenIntroductionObjects)
        introduced.append(utf8string(name));
    table["seenIntroductionObjects"] = introduced;

    // The room tables already in the target are reused, so a room's other keys survive, and rooms
    // missing from m_rooms are left untouched. Only chchrs is replaced whole.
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
    table["hslmuic"] = m_hslmuic;
    table["lmss"] = m_lmss;
    LuaVar love = table.newTable();
    for (int32_t state : m_loveMomentStates)
        love.append(LuaVar(table.getState(), state));
    table["love"] = love;
    table["hscuic"] = m_hscuic;
    table["css"] = m_css;
}

// ---- merge and reset ---------------------------------------------------------------------------

void CorPlayer::merge(const AbstractPlayer& other)
{
    // The base part is merged first; when the other player is not a CorPlayer, only that base part
    // is merged.
    Player::merge(other);
    const auto* player = dynamic_cast<const CorPlayer*>(&other);
    if (!player)
        return;
    m_money = std::max(m_money, player->m_money);
    m_hearts = std::max(m_hearts, player->m_hearts);
    m_gameStatistics.merge(player->m_gameStatistics);
    // Days are merged pairwise by index; both arrays have the same size.
    for (size_t i = 0; i < m_shiftStatistics.size(); ++i)
        m_shiftStatistics[i].merge(player->m_shiftStatistics[i]);
    m_seenIntroductionObjects.insert(player->m_seenIntroductionObjects.begin(),
                                     player->m_seenIntroductionObjects.end());
    m_trophyManager->merge(*player->m_trophyManager);
    m_upgradeAffordable = m_upgradeAffordable || player->m_upgradeAffordable;
    for (const auto& [name, value] : player->m_ingredientUpgrades) {
        // A name this copy lacks is created at 0 and then raised, so theirs=3 gives 3, but a
        // negative value of theirs stays 0 here.
        int32_t& own = m_ingredientUpgrades[name];
        own = std::max(own, value);
    }
    m_totalNumberItemsBought = std::max(m_totalNumberItemsBought, player->m_totalNumberItemsBought);
    // Found in either copy is found; viewed only as this copy has it.
    for (size_t i = 0; i < m_loveMomentStates.size(); ++i) {
        // Their viewed state counts as found. For example, own -1 with theirs 1 gives 0; own 1
        // with theirs 0 stays 1; own 0 with theirs -1 stays 0.
        const int32_t theirs = player->m_loveMomentStates[i] == 1 ? 0 : player->m_loveMomentStates[i];
        m_loveMomentStates[i] = std::max(m_loveMomentStates[i], theirs);
    }
}

void CorPlayer::resetProgress()
{
    Player::resetProgress();
    // At least episode 1 shift 1 stays unlocked: episode 0 becomes (1,1), and episode 1 with shift
    // 0 becomes (1,1). Episode 2 with shift 0 is left as it is.
    if (getUnlockedEpisode() < 1)
        setUnlocked(1, 1);
    else if (getUnlockedEpisode() == 1 && getUnlockedShift() < 1)
        setUnlocked(1, 1);
    onProgressChanged();
    if (PlayerManager* list = playerList())
        list->save();
    setCurrentLevel(1, 1, 1);
}

void CorPlayer::setActive(bool active)
{
    // The trophy manager runs as a task only while the player is active; without a task manager
    // this does nothing.
    Application* app = Application::getInstance();
    TaskManager* tasks = app ? app->getTaskManager() : nullptr;
    if (!tasks)
        return;
    if (active)
        tasks->addTask(m_trophyManager);
    else
        tasks->removeTask(m_trophyManager.get());
}

int CorPlayer::countNewTrophies() const
{
    // This counts on the current profile, which need not be this object. getTrophy takes a
    // zero-based index, while isAwarded takes the one-based number n.
    const CorPlayer* player = currentProfile();
    if (!player)
        return 0;
    int count = 0;
    for (int n = 1; n <= CorTrophyManager::TROPHIES; ++n) {
        const std::shared_ptr<Trophy> trophy = player->m_trophyManager->getTrophy(n - 1);
        if (player->m_trophyManager->isAwarded(n) && trophy && !trophy->isShown())
            ++count;
    }
    return count;
}

// ---- money, upgrade choices and purchases, rooms -------------------------------------------------

void CorPlayer::addMoney(int32_t amount)
{
    // The sum is formed in 64 bits and clamped, so adding to money near the int32 limit saturates
    // instead of wrapping. After that each episode's room is checked and the profile is saved.
    m_money = saturateToInt(static_cast<int64_t>(m_money) + amount);
    for (int e = 1; e <= EPISODES; ++e)
        checkAffordableUpgrades(getRoomName(e));
    if (PlayerManager* list = playerList())
        list->save();
}

int CorPlayer::checkAffordableUpgrades(const utf8string& room)
{
    // Counts the shop items in the room with a numeric price above 0 and no higher than the
    // current money, whose group's getUpgradeRecord(...).count("upgrade") is below 2.
    const LuaVar shop = gameData("shopDesc");
    const LuaVar items = shop.isTable() ? shop[room].toLuaVar() : LuaVar();
    if (!items.isTable())
        return 0;
    int count = 0;
    for (const auto& entry : items) {
        if (!entry.value.isTable())
            continue;
        const LuaVar price = entry.value["price"].toLuaVar();
        if (!price.isNumber())
            continue;
        const int32_t amount = savedNumberToInt(price);
        if (amount <= 0 || amount > m_money)
            continue;
        if (getUpgradeRecord(entry.value["upgradeGroup"].toString()).count("upgrade") < 2)
            ++count;
    }
    // The flag is only raised here; a count of zero leaves it as it was.
    if (count > 0)
        m_upgradeAffordable = true;
    return count;
}

bool CorPlayer::setUpgradeChoice(const utf8string& group, const utf8string& upgrade, const utf8string& characterId)
{
    // A later choice for the same group replaces the earlier one, so the result is true only for
    // the first choice per group since the last commit.
    const bool first = m_pendingChoices.find(group) == m_pendingChoices.end();
    m_pendingChoices[group] = PendingChoice{upgrade, characterId};
    return first;
}

void CorPlayer::commitUpgradeChoices()
{
    // Each pending choice is selected, and its characterId's count in the current room grows by
    // one with saturation. The pending choices are then cleared, so a second commit does nothing.
    const utf8string room = getCurrentRoomName();
    for (const auto& [group, choice] : m_pendingChoices) {
        setUpgradeSelection(group, choice.upgrade, true);
        int32_t& count = getRoomRecord(room).customerBaseCounts[choice.characterId];
        count = saturateToInt(static_cast<int64_t>(count) + 1);
    }
    m_pendingChoices.clear();
}

int32_t CorPlayer::countForCustomerBase(const utf8string& base)
{
    const RoomRecord& room = getRoomRecord(getCurrentRoomName());
    const auto count = room.customerBaseCounts.find(base);
    // A base that was never counted gives 0.
    return count == room.customerBaseCounts.end() ? 0 : count->second;
}

void CorPlayer::recordPurchase(const utf8string& group, const utf8string& groupKey, const utf8string& selection)
{
    setUpgradeSelection(group, selection, true);
    // The selection is also stored under groupKey when groupKey is non-empty and differs from
    // group.
    if (!groupKey.empty() && groupKey != group)
        setUpgradeSelection(groupKey, selection, true);
}

// ---- the story's days --------------------------------------------------------------------------

ShiftStatistics* CorPlayer::getShiftStatistics(int episode, int shift)
{
    // Out-of-range days give null, so callers must check the result.
    if (episode < 1 || episode > EPISODES || shift < 1 || shift > SHIFTS)
        return nullptr;
    return &m_shiftStatistics[size_t((episode - 1) * SHIFTS + (shift - 1))];
}

ShiftStatistics* CorPlayer::shiftStats()
{
    return getShiftStatistics(getEpisode(), getCurrentShift());
}

int CorPlayer::countFoundMice() const
{
    return int(std::count_if(m_shiftStatistics.begin(), m_shiftStatistics.end(),
                             [](const ShiftStatistics& day) { return day.foundMouse; }));
}

int CorPlayer::countGoldenHearts() const
{
    return int(std::count_if(m_shiftStatistics.begin(), m_shiftStatistics.end(),
                             [](const ShiftStatistics& day) { return day.goldenHeart; }));
}

bool CorPlayer::canUnlockLoveMoment(int episode) const
{
    const LuaVar entry = getShiftsOfEpisode(episode);
    // A missing episode entry or key makes needed 0, which any count meets. The hearts are counted
    // across every day, not only this episode's days.
    const int needed = entry.isTable() ? savedNumberToInt(entry["lovemomentUnlockHearts"].toLuaVar()) : 0;
    return countGoldenHearts() >= needed;
}

void CorPlayer::awardGoldenHeart(int episode, int shift)
{
    ShiftStatistics* day = getShiftStatistics(episode, shift);
    // Only the first award for a day unlocks anything; the hint is turned off in every case. The
    // group name is the room name plus "_lovemoment" plus the episode's room number.
    if (day && !day->goldenHeart) {
        day->goldenHeart = true;
        CorPlayer* current = currentProfile();
        if (current && canUnlockLoveMoment(episode)) {
            const utf8string group = getRoomName(episode) + "_lovemoment" + utf8string(std::to_string(getRoomOfEpisode(episode)));
            current->setUpgradeSelection(group, "upgrade", true);
        }
    }
    setNeverShowHint("heart");
}

void CorPlayer::foundMouse()
{
    ShiftStatistics* day = shiftStats();
    // Only the first mouse found on a day triggers the trophy check.
    if (day && !day->foundMouse) {
        day->foundMouse = true;
        checkTrophyGoal(MOUSE_TROPHY, true);
    }
    setNeverShowHint("mouse");
}

bool CorPlayer::hasLoveMoment(int loveMoment) const
{
    const int state = getLoveMomentState(loveMoment);
    // An out-of-range number reads as -1 and so gives false.
    return state == 0 || state == 1;
}

void CorPlayer::foundLoveMoment(int loveMoment)
{
    // Only a moment that has not been found changes, so a viewed moment stays viewed.
    if (loveMoment < 1 || loveMoment > LOVE_MOMENTS || hasLoveMoment(loveMoment))
        return;
    m_loveMomentStates[size_t(loveMoment - 1)] = 0;
    checkTrophyGoal(LOVE_MOMENT_TROPHY, true);
}

namespace {

int loveMomentEntry(int loveMoment, int index)
{
    const LuaVar moments = gameData("lovemoments");
    const LuaVar entry = moments.isTable() ? moments.at(loveMoment) : LuaVar();
    // Index 1 of the entry is the episode and index 2 the shift; a missing entry gives 0.
    return entry.isTable() ? savedNumberToInt(entry.at(index)) : 0;
}

} // namespace

int CorPlayer::getLoveMomentEpisode(int loveMoment)
{
    return loveMomentEntry(loveMoment, 1);
}

int CorPlayer::getLoveMomentShift(int loveMoment)
{
    return loveMomentEntry(loveMoment, 2);
}

int CorPlayer::getLoveMomentState(int loveMoment) const
{
    return loveMoment >= 1 && loveMoment <= LOVE_MOMENTS ? m_loveMomentStates[size_t(loveMoment - 1)] : -1;
}

int CorPlayer::countLoveMomentsLeft() const
{
    // Counts the moments that are found but not yet viewed.
    return int(std::count(m_loveMomentStates.begin(), m_loveMomentStates.end(), 0));
}

void CorPlayer::markLoveMomentsViewed()
{
    for (int32_t& state : m_loveMomentStates)
        if (state == 0)
            state = 1;
}

bool CorPlayer::updateLoveMomentCount()
{
    // Stores the found count and reports growth. For example, with lmss 2 and 3 found it returns
    // true and sets lmss to 3; a repeat call then returns false.
    const int found = int(std::count_if(m_loveMomentStates.begin(), m_loveMomentStates.end(),
                                        [](int32_t state) { return state == 0 || state == 1; }));
    const bool grew = found > m_lmss;
    m_lmss = found;
    return grew;
}
