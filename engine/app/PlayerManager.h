#pragma once
// The installation's player profiles ("players.dtt" in the saved-data folder), which one is
// current (published to scripts as the global `player`), the revisions that keep a removed profile
// from coming back, and the device id. A frame task, so that new versions of the player file
// handed in from any thread are merged on the window thread.

#include "engine/app/Mutex.h"
#include "engine/app/NXVector.h"
#include "engine/app/ObservedFile.h"
#include "engine/app/Task.h"
#include "engine/app/utf8string.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace NX2 {

class AbstractPlayer;
class LuaState;
class LuaVar;

// Receives complete player-file texts from outside the program; the player list merges them at
// its next frame.
class ObservedPlayerFile : public ObservedFile {
public:
    explicit ObservedPlayerFile(const utf8string& path);

    bool onContent(const char* text, size_t length) override;
    bool onContentAt(int index, const char* text, size_t length) override;

    Mutex* getLock() const { return m_lock.get(); }
    // Only under the lock.
    NXVector<utf8string>& getPending() { return m_pending; }

private:
    NXVector<utf8string> m_pending;
    std::shared_ptr<MutexWin32> m_lock;
};

class PlayerManager : public iTask {
public:
    using PlayerPtr = std::shared_ptr<AbstractPlayer>;

    // Makes sure the device id exists from the start.
    explicit PlayerManager(LuaState* state);
    ~PlayerManager() override;

    virtual void load();
    virtual void save();

    // By the name made safe as a file name; the empty name stands for the current player.
    PlayerPtr getPlayer(const utf8string& name) const;
    bool isNameInUse(const utf8string& name) const;
    // 1 for a name without a stored revision.
    int getRevision(const utf8string& name) const;

    // Deactivates the old current profile, activates the new one and publishes it; saves nothing.
    void setCurrentPlayer(const PlayerPtr& player);
    // By the exact name; saves the list whether or not a profile matched.
    void selectPlayer(const utf8string& name);
    // A profile just made: current at once when it is the first, placed first in the list (the
    // newest comes first), given the revision kept for its name, then selected, which saves the list.
    void addNewPlayer(const PlayerPtr& player);
    // Raises the name's revision so an older copy of the profile is refused later; saves the list.
    void removePlayer(const utf8string& name);
    void publishCurrentPlayer();

    // Merges a complete player-file text profile by profile under the revision rule.
    void readTable(const utf8string& text);

    const PlayerPtr& getCurrentPlayer() const { return m_currentPlayer; }
    NXVector<PlayerPtr>& getPlayers() { return m_players; }
    const NXVector<PlayerPtr>& getPlayers() const { return m_players; }
    const std::shared_ptr<ObservedPlayerFile>& getObservedFile() const { return m_observedFile; }

    // The saved-data folder with "/" appended (created when missing); empty without one.
    static utf8string getSaveFolder();
    static utf8string getPlayerFilePath();

    // Made once and kept in "registry.lua"; never changes afterwards.
    const utf8string& getUniqueDeviceId();

    void update(int elapsedMs) override;

private:
    // A profile from its saved table; only classes built on AbstractPlayer are made. Null, with
    // the reason, otherwise.
    PlayerPtr makePlayer(const LuaVar& description, utf8string& reason) const;
    // A profile that cannot be rebuilt is left out of the list, but the text that held it is
    // kept beside the player file before the next save writes the list without it.
    void noteUnrebuilt(const LuaVar& description, const utf8string& reason);
    void noteSource(const utf8string& path, const std::string& bytes);
    // A read that had to change numbers (out of the int range, NaN) keeps the text as read too.
    void noteNumbersChanged(uint64_t countBefore);
    bool isPlayerClass(const utf8string& className) const;
    PlayerPtr findBySafeName(const utf8string& name) const;
    void readRevisions(const LuaVar& revisions);
    // The profiles of a player-file table merged in under the revision rule; true when an entry
    // passed the rule. currentTouched tells whether one was merged into the current profile.
    bool mergeProfiles(const LuaVar& file, bool& currentTouched);
    // Engine message 0x901 (the selection dialog refreshes).
    void announceMerge(bool currentTouched);
    // Before a save: a player file that differs from what this copy last read or wrote is merged
    // in, so that the save keeps what another copy saved meanwhile.
    void takeInChangedFile();

    LuaState* m_state;
    NXVector<PlayerPtr> m_players;
    std::unordered_map<utf8string, int> m_revisions;
    PlayerPtr m_currentPlayer;
    utf8string m_deviceId;
    bool m_scrambleOnSave = true;
    std::shared_ptr<ObservedPlayerFile> m_observedFile;

    // The text being read, and what of it the list could not rebuild (kept at the next save).
    struct Source {
        utf8string path;
        std::string bytes;
        utf8string lost;
        bool numbersChanged = false;
    };
    Source m_reading;
    std::vector<Source> m_toKeep;
    // The player file's bytes as this copy last read or wrote them.
    std::string m_fileBytes;
};

// The installation's device id: 16 characters from A-Z and 0-9, made once from the application's
// random generator and kept in "registry.lua".
utf8string getUniqueDeviceId();

} // namespace NX2
