/*
 * Keeps the installation's list of player profiles, which one is current, and a revision per
 * sanitized name, all read from and written to the saved-data player file. Texts of the file can
 * arrive from any thread through ObservedPlayerFile::onContent, which only queues them under its
 * lock. update later drains that queue on the task's own frame and merges each text through
 * readTable and mergeProfiles. Every read first calls noteSource, so noteUnrebuilt and
 * noteNumbersChanged can record in m_toKeep what that text lost. save() first merges a player file
 * another copy changed on disk, then keeps those recorded texts beside the file, then writes the
 * list and notes the bytes it wrote.
 */
#include "engine/app/PlayerManager.h"

#include "engine/app/AbstractPlayer.h"
#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/app/GameSettings.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/Random.h"
#include "engine/app/SavedFile.h"
#include "engine/script/LuaDataReader.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"
#include "platform/os/Folders.h"


#include <algorithm>
namespace NX2 {

namespace {

// The global a player-file text assigns its table to, and the name save serializes the table
// under.
const char* const kTableName = "playerManager";

// The id kept in "registry.lua", or a new one written there when the file holds none.
utf8string readOrMakeDeviceId(LuaState* state)
{
    // Without a usable Lua state the id stays empty; PlayerManager::getUniqueDeviceId caches only
    // a non-empty id, so a later call tries again.
    utf8string id;
    if (!state || !state->getLuaState())
        return id;
    // The registry is read again first, so an id written by an earlier run is found before a new
    // one is made.
    GameSettings::readRegistryFile(state);
    LuaVar registry = state->getNxfTable()["registry"].toLuaVar();
    registry["uniqueDeviceId"].toLuaVar().tryGetString(id);
    if (!id.empty())
        return id;
    // 36 characters before the terminating NUL; nextInt(0, 36) yields indices 0 to 35, so the NUL
    // is never drawn.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::shared_ptr<Random> random = getOrMakeRandom();
    std::string made;
    for (int i = 0; i < 16; ++i)
        made += kAlphabet[random->nextInt(0, 36)];
    id = made;
    // Stored in the registry and written out at once, so every later run reads this id back
    // instead of making another.
    registry["uniqueDeviceId"] = id;
    GameSettings::writeRegistryFile(state);
    return id;
}

// The table a player-file text assigned; the global goes again at once.
LuaVar takeFileTable(LuaState* state)
{
    LuaVar globals = state->getGlobals();
    const LuaVar file = globals[kTableName].toLuaVar();
    // Cleared only when the text set it, so a later text that assigns nothing is not read as this
    // one's table.
    if (file.isTrue())
        globals[kTableName].setNil();
    return file;
}

// Why a player-file table cannot serve as the player list; empty when it can.
utf8string unusableReason(const LuaVar& file)
{
    if (!file.isTable())
        return utf8string("it assigns ") + kTableName + " no table";
    const LuaVar players = file["players"].toLuaVar();
    // A missing players field is accepted and reads as an empty list.
    if (!players.isNil() && !players.isTable())
        return "its players are a " + players.typeName() + ", not a list";
    return utf8string();
}

// The player file's bytes as they lie on disk; empty when there is none.
std::string fileBytes(const utf8string& path)
{
    std::string bytes;
    // A read failure gives empty bytes, the same as no file; takeInChangedFile treats empty as
    // nothing to merge.
    if (path.empty() || !os::readWholeFile(path.str(), bytes))
        bytes.clear();
    return bytes;
}

} // namespace

// ---- the observed file -------------------------------------------------------------------------

ObservedPlayerFile::ObservedPlayerFile(const utf8string& path)
    : ObservedFile("players.dtt", path, utf8string())
    , m_lock(std::make_shared<MutexWin32>("ObservedPlayerFile"))
{
}

// May run on any thread: it only queues the text under the lock that update holds while it drains
// the queue.
bool ObservedPlayerFile::onContent(const char* text, size_t length)
{
    // A null text queues nothing but still reports the content as handled.
    if (!text)
        return true;
    ScopedLock lock(m_lock.get());
    m_pending.push_back(utf8string(text, length));
    return true;
}

// The index is ignored because each delivered text is a whole player file.
bool ObservedPlayerFile::onContentAt(int /*index*/, const char* text, size_t length)
{
    return onContent(text, length);
}

// ---- the list ----------------------------------------------------------------------------------

PlayerManager::PlayerManager(LuaState* state)
    : iTask("PlayerManager")
    , m_state(state)
    , m_observedFile(std::make_shared<ObservedPlayerFile>(getPlayerFilePath()))
    , m_fileBytes(fileBytes(getPlayerFilePath()))
{
    getUniqueDeviceId();
}

PlayerManager::~PlayerManager() = default;

utf8string PlayerManager::getSaveFolder()
{
    const utf8string folder = getSavedDataDir();
    // The slash is added only to a real folder, so callers can keep treating an empty result as no
    // saved-data folder.
    return folder.empty() ? folder : folder + "/";
}

utf8string PlayerManager::getPlayerFilePath()
{
    const utf8string folder = getSaveFolder();
    return folder.empty() ? folder : folder + "players.dtt";
}

const utf8string& PlayerManager::getUniqueDeviceId()
{
    if (m_deviceId.empty())
        m_deviceId = readOrMakeDeviceId(m_state);
    return m_deviceId;
}

bool PlayerManager::isPlayerClass(const utf8string& className) const
{
    // Walks the class and its __base chain with rawGet, so no metamethod is run; e.g. Hero, whose
    // __base has the __className "AbstractPlayer", matches on the second step.
    LuaVar playerClass = m_state->getClass(className);
    // Class chains are short; the bound only guards against a chain a script made circular.
    for (int depth = 0; depth < 64 && playerClass.isTable(); ++depth) {
        // The class itself is tested first, so a profile of class AbstractPlayer is accepted too.
        if (playerClass.rawGet("__className") == "AbstractPlayer")
            return true;
        playerClass = playerClass.rawGet("__base");
    }
    return false;
}

PlayerManager::PlayerPtr PlayerManager::makePlayer(const LuaVar& description, utf8string& reason) const
{
    Application* app = Application::getInstance();
    ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    if (!description.isTable()) {
        reason = "an entry that is not a table";
        return nullptr;
    }
    if (!factory) {
        reason = "no object factory";
        return nullptr;
    }
    utf8string className;
    description.readString("class", className);
    // The file is player data: it may only bring back profiles, never make other objects.
    if (!isPlayerClass(className)) {
        log("Player list: a profile of class '" + className + "' is not a player profile; skipped\n");
        reason = "class '" + className + "' is not a player profile";
        return nullptr;
    }
    // Null when the factory fails or makes an object that is not an AbstractPlayer.
    PlayerPtr player = std::dynamic_pointer_cast<AbstractPlayer>(factory->createShared(description));
    if (!player) {
        log("Player list: the profile of class '" + className + "' could not be made; skipped\n");
        reason = "class '" + className + "' could not be made";
    }
    return player;
}

void PlayerManager::noteSource(const utf8string& path, const std::string& bytes)
{
    // Starts a fresh record for each text read, with nothing lost and no numbers changed yet.
    m_reading = Source{path, bytes, utf8string()};
}

void PlayerManager::noteUnrebuilt(const LuaVar& description, const utf8string& reason)
{
    utf8string name;
    if (description.isTable())
        description.readString("_name", name);
    // Only the first note for this text pushes a copy of it; later notes extend that same entry
    // through back().
    if (m_reading.lost.empty() && !m_reading.numbersChanged)
        m_toKeep.push_back(m_reading);
    utf8string& lost = m_toKeep.back().lost;
    // Two failures give, e.g., "profile 'A' (an entry that is not a table), profile 'B' (class 'X'
    // is not a player profile)".
    lost = lost + (lost.empty() ? "" : ", ") + "profile '" + name + "' (" + reason + ")";
    // Mirrored into m_reading so the next note for this text sees it non-empty and pushes nothing
    // more.
    m_reading.lost = lost;
}

void PlayerManager::noteNumbersChanged(uint64_t countBefore)
{
    // countNumbersNotFittingInt is a running count; when it is unchanged since before the read,
    // this text changed no numbers.
    if (countNumbersNotFittingInt() == countBefore || m_reading.numbersChanged)
        return;
    if (m_reading.lost.empty())
        m_toKeep.push_back(m_reading);
    m_toKeep.back().numbersChanged = true;
    m_reading.numbersChanged = true;
}

void PlayerManager::readRevisions(const LuaVar& revisions)
{
    if (!revisions.isTable())
        return;
    for (const auto& item : revisions) {
        const utf8string name = item.key.toString();
        int revision = item.value.isNumber() ? 0 : item.value.toInt();
        // NaN leaves the name without a revision of its own: it reads as 1.
        if (item.value.isNumber() && !item.value.readAsInt("revisions." + name, revision))
            continue;
        // A list merged in keeps the higher of two revisions: a removal made on either side stands.
        const auto [entry, added] = m_revisions.try_emplace(name, revision);
        // E.g. our revision 3 and a merged revision 5 for the same name leave 5.
        if (!added)
            entry->second = std::max(entry->second, revision);
    }
}

void PlayerManager::load()
{
    // Without a Lua state the list stays empty.
    if (!m_state || !m_state->getLuaState())
        return;
    const utf8string folder = getSaveFolder();
    if (folder.empty())
        return;
    std::string bytes;
    utf8string path = folder + "players.dtt";
    // "players.dtt" is tried first and "players.dat" only when that fails; readSavedTableFile has
    // already moved an unreadable file aside.
    if (!readSavedTableFile(m_state, path, kTableName, &bytes)) {
        path = folder + "players.dat";
        if (!readSavedTableFile(m_state, path, kTableName, &bytes))
            return;
    }
    noteSource(path, bytes);
    // These are the bytes of "players.dtt", which save writes, even when the list came from
    // "players.dat"; with only the .dat present they are empty.
    m_fileBytes = fileBytes(getPlayerFilePath());
    const LuaVar file = takeFileTable(m_state);
    // A list that is no list would be saved over as an empty one.
    if (const utf8string unusable = unusableReason(file); !unusable.empty()) {
        setSavedFileAside(path, unusable);
        return;
    }

    // A snapshot of the running count, so noteNumbersChanged can tell whether this read changed
    // any numbers.
    const uint64_t changedBefore = countNumbersNotFittingInt();
    readRevisions(file["revisions"].toLuaVar());
    const LuaVar players = file["players"].toLuaVar();
    if (players.isTrue()) {
        for (const auto& item : players) {
            utf8string reason;
            PlayerPtr player = makePlayer(item.value, reason);
            if (!player) {
                noteUnrebuilt(item.value, reason);
                continue;
            }
            // The first profile read becomes current at once.
            if (m_players.empty())
                setCurrentPlayer(player);
            m_players.push_back(player);
        }
    }
    noteNumbersChanged(changedBefore);
    if (!m_players.empty()) {
        // By default the last profile read is current; a stored currentPlayer name then selects
        // its profile, and selectPlayer saves the list.
        m_currentPlayer = m_players.back();
        const LuaVar current = file["currentPlayer"].toLuaVar();
        if (current.isString())
            selectPlayer(current.toString());
        // Published here because the assignment above does not go through setCurrentPlayer.
        publishCurrentPlayer();
    }
}

void PlayerManager::takeInChangedFile()
{
    const utf8string path = getPlayerFilePath();
    std::string bytes = fileBytes(path);
    // Empty means no file or no read; equal bytes mean nothing was written since this copy last
    // read or wrote the file.
    if (bytes.empty() || bytes == m_fileBytes)
        return;
    // Someone else wrote the file since this copy last read or wrote it (another copy of the game
    // on the same saved data, the player): what it holds is merged in before it is written over.
    m_fileBytes = bytes;
    // Recorded before parsing, so an unreadable version gets one copy kept and is not taken in
    // again by the next save.
    utf8string unusable;
    if (!loadLuaDataAs(m_state, bytes, kTableName, &unusable))
        unusable = "it cannot be read (" + unusable + ")";
    const LuaVar file = unusable.empty() ? takeFileTable(m_state) : LuaVar();
    if (unusable.empty())
        unusable = unusableReason(file);
    if (!unusable.empty()) {
        // Kept as a separate copy; the save that called this then writes over the file itself.
        keepSavedCopy(path, bytes, "it changed since this copy read it, and " + unusable, SavedCopy::Unreadable);
        return;
    }
    noteSource(path, bytes);
    const uint64_t changedBefore = countNumbersNotFittingInt();
    readRevisions(file["revisions"].toLuaVar());
    bool currentTouched = false;
    // Saves nothing itself: its only caller, save, writes the merged list right after.
    const bool processed = mergeProfiles(file, currentTouched);
    noteNumbersChanged(changedBefore);
    if (processed)
        announceMerge(currentTouched);
}

void PlayerManager::save()
{
    if (!m_state || !m_state->getLuaState())
        return;
    // The lock update holds while draining queued texts, so this save does not run while a drain
    // is in progress.
    ScopedLock lock(m_observedFile->getLock());
    // Merging first puts what another copy wrote into m_players and m_revisions, so the write
    // below does not lose it.
    takeInChangedFile();
    for (const Source& source : m_toKeep) {
        utf8string reason;
        if (!source.lost.empty())
            reason = source.lost + " could not be rebuilt and is left out of the player list";
        if (source.numbersChanged)
            reason += utf8string(reason.empty() ? "" : "; ") + "numbers that do not fit their fields were changed";
        // Each text that lost profiles or had numbers changed is copied beside its file before the
        // list is written without them.
        keepSavedCopy(source.path, source.bytes, reason, SavedCopy::AsRead);
    }
    // Cleared so the next save does not keep the same texts again.
    m_toKeep.clear();
    for (const PlayerPtr& player : m_players)
        m_revisions[sanitizeFileName(player->getName())] = player->getRevision();

    LuaVar table = newLuaTable(m_state);
    LuaVar revisions = newLuaTable(m_state);
    for (const auto& [name, revision] : m_revisions)
        revisions[name] = revision;
    table["revisions"] = revisions;
    if (m_currentPlayer)
        table["currentPlayer"] = m_currentPlayer->getName();
    LuaVar players = newLuaTable(m_state);
    for (const PlayerPtr& player : m_players) {
        LuaVar entry = players.appendNewTable();
        player->save(entry);
    }
    table["players"] = players;

    const utf8string path = getPlayerFilePath();
    // savedFileIsFolder logs a folder in the file's place once and the save is skipped.
    if (!path.empty() && !savedFileIsFolder(path)) {
        table.serialize(kTableName, path, m_scrambleOnSave);
        // Reread after writing, so the next takeInChangedFile sees this copy's own write as
        // unchanged.
        m_fileBytes = fileBytes(path);
    }
}

PlayerManager::PlayerPtr PlayerManager::findBySafeName(const utf8string& name) const
{
    // Names that sanitize alike count as the same profile.
    const utf8string safe = sanitizeFileName(name);
    for (const PlayerPtr& player : m_players)
        if (sanitizeFileName(player->getName()) == safe)
            return player;
    return nullptr;
}

PlayerManager::PlayerPtr PlayerManager::getPlayer(const utf8string& name) const
{
    if (!name.empty())
        return findBySafeName(name);
    // The current profile is looked up again in the list, so a current profile no longer listed
    // gives null.
    return m_currentPlayer ? findBySafeName(m_currentPlayer->getName()) : nullptr;
}

bool PlayerManager::isNameInUse(const utf8string& name) const
{
    return findBySafeName(name) != nullptr;
}

int PlayerManager::getRevision(const utf8string& name) const
{
    const auto found = m_revisions.find(sanitizeFileName(name));
    // E.g. a name removed once from revision 1 is stored as 2 and returns 2; a name never stored
    // returns 1.
    return found == m_revisions.end() ? 1 : found->second;
}

void PlayerManager::setCurrentPlayer(const PlayerPtr& player)
{
    if (m_currentPlayer)
        m_currentPlayer->setActive(false);
    m_currentPlayer = player;
    if (m_currentPlayer)
        m_currentPlayer->setActive(true);
    publishCurrentPlayer();
}

void PlayerManager::selectPlayer(const utf8string& name)
{
    for (const PlayerPtr& player : m_players) {
        // Exact names here, unlike getPlayer, which compares sanitized names.
        if (player->getName() == name) {
            setCurrentPlayer(player);
            break;
        }
    }
    save();
}

void PlayerManager::addNewPlayer(const PlayerPtr& player)
{
    if (!player)
        return;
    if (m_players.empty())
        setCurrentPlayer(player);
    m_players.push_back(player);
    // Moves the appended profile to the front: [A, B] with C added becomes [C, A, B].
    std::rotate(m_players.begin(), m_players.end() - 1, m_players.end());
    // A name removed before gets its raised revision, so the new profile is not refused as the
    // removed copy.
    player->setRevision(getRevision(player->getName()));
    selectPlayer(player->getName());
}

void PlayerManager::removePlayer(const utf8string& name)
{
    const PlayerPtr player = getPlayer(name);
    if (!player)
        return;
    if (player == m_currentPlayer)
        setCurrentPlayer(nullptr);
    // Above the removed profile's own revision also when its name had none stored yet: a copy of
    // it that comes back later is refused.
    int& revision = m_revisions[sanitizeFileName(player->getName())];
    // E.g. no stored revision (read as 0 here) and profile revision 1 give 2; a stored 4 and
    // profile revision 2 give 5.
    revision = std::max(revision, player->getRevision()) + 1;
    m_players.remove(player);
    save();
}

void PlayerManager::publishCurrentPlayer()
{
    if (!m_state || !m_state->getLuaState())
        return;
    LuaVar globals = m_state->getGlobals();
    if (m_currentPlayer)
        globals["player"] = m_currentPlayer->getLuaTable();
    else
        globals["player"].setNil();
}

void PlayerManager::readTable(const utf8string& text)
{
    if (!m_state || !m_state->getLuaState())
        return;
    utf8string error;
    // A text that fails to parse is dropped with a log line; no copy of it is kept.
    if (!loadLuaDataAs(m_state, text.str(), kTableName, &error)) {
        log("Player list: a new version of the player file cannot be read (" + error + "); ignored\n");
        return;
    }
    noteSource(getPlayerFilePath(), text.str());
    const LuaVar file = takeFileTable(m_state);
    if (const utf8string unusable = unusableReason(file); !unusable.empty()) {
        log("Player list: a new version of the player file cannot be used (" + unusable + "); ignored\n");
        return;
    }

    bool currentTouched = false;
    const uint64_t changedBefore = countNumbersNotFittingInt();
    const bool processed = mergeProfiles(file, currentTouched);
    noteNumbersChanged(changedBefore);
    if (!processed)
        return;
    // Saved before the message goes out, so the file already holds the merged list.
    save();
    announceMerge(currentTouched);
}

bool PlayerManager::mergeProfiles(const LuaVar& file, bool& currentTouched)
{
    bool processed = false;
    const LuaVar players = file["players"].toLuaVar();
    // Without a players table nothing is processed and no message is posted.
    if (!players.isTable())
        return false;
    for (const auto& item : players) {
        utf8string reason;
        PlayerPtr incoming = makePlayer(item.value, reason);
        if (!incoming)
            noteUnrebuilt(item.value, reason);
        // A revision below ours belongs to a profile removed here.
        if (!incoming || incoming->getRevision() < getRevision(incoming->getName()))
            continue;
        // Set for every entry that passes the revision rule, even one merged into nothing below.
        processed = true;
        const PlayerPtr existing = getPlayer(incoming->getName());
        // The current profile is merged in place only when the incoming one is at least as new; an
        // older one changes nothing.
        if (existing && existing == m_currentPlayer) {
            // The current object stays the one the game and scripts hold.
            if (existing->getRevision() <= incoming->getRevision()) {
                existing->merge(*incoming);
                currentTouched = true;
            }
        } else if (existing) {
            if (incoming->getRevision() > existing->getRevision()) {
                // A newer profile takes the old one's slot, so the list order is kept.
                for (PlayerPtr& slot : m_players)
                    if (slot == existing)
                        slot = incoming;
            } else if (incoming->getRevision() == existing->getRevision()) {
                // An older incoming profile is ignored; only an equal revision is merged.
                existing->merge(*incoming);
            }
        } else {
            // The first profile in an empty list becomes current.
            if (m_players.empty())
                setCurrentPlayer(incoming);
            m_players.push_back(incoming);
        }
    }
    return processed;
}

void PlayerManager::announceMerge(bool currentTouched)
{
    // The flag tells receivers whether the current profile itself was merged into.
    if (Application* app = Application::getInstance())
        app->postMessage(Message(MSG_PLAYER_CHOSEN, std::make_shared<TemplateMessageData<bool>>(currentTouched)),
                         POST_DRAIN);
}

void PlayerManager::update(int /*elapsedMs*/)
{
    ScopedLock lock(m_observedFile->getLock());
    NXVector<utf8string>& pending = m_observedFile->getPending();
    if (pending.empty())
        return;
    // readTable saves after each text it merged, so several queued texts cause several saves.
    for (const utf8string& text : pending)
        readTable(text);
    // Cleared only after the loop; the lock keeps onContent from adding to the queue meanwhile.
    pending.clear();
}

utf8string getUniqueDeviceId()
{
    if (Application* app = Application::getInstance())
        if (PlayerManager* players = app->getPlayerManager())
            return players->getUniqueDeviceId();
    // Without an application or player manager the main Lua state is used, and nothing is cached.
    return readOrMakeDeviceId(LuaState::getMain());
}

} // namespace NX2
