#pragma once
// The user's settings, kept in one Lua table (published to scripts as nxf.settings) and saved as
// "registry.lua" in the saved-data folder. A run that does not end through the normal shutdown
// leaves "shutdowncorrect" false in the file, and the next start then plays it safe in a window.

#include "engine/app/MessageSender.h"
#include "engine/script/LuaVar.h"

#include <string>

namespace NX2 {

class LuaState;

class GameSettings : public iMessageListener {
public:
    explicit GameSettings(LuaState* state);
    ~GameSettings() override;
    GameSettings(const GameSettings&) = delete;
    GameSettings& operator=(const GameSettings&) = delete;

    // The value under key and, in the "volatile" sub-table, whether it is meant for this run only.
    void setDefault(const utf8string& key, bool value, bool persistent);
    // Numbers always persist.
    void setDefault(const utf8string& key, double value, bool persistent);
    // Texts are always for this run only.
    void setDefault(const utf8string& key, const utf8string& value, bool persistent);

    // Makes nxf.registry a table and reads "registry.lua" into it when the file holds one. Also used
    // by the device id, which keeps its value in the same file. The bytes read are left in
    // bytesRead when it is given.
    static void readRegistryFile(LuaState* state, std::string* bytesRead = nullptr);
    // Writes nxf.registry to "registry.lua" (scrambled).
    static void writeRegistryFile(LuaState* state);

    // Reads the file into the table and applies the crash rule.
    virtual void load();
    // Merges the table into what the file holds now and writes it.
    virtual void save();

    bool wasShutdownCorrect() const;
    // Only the application's shutdown sets it back to true.
    void setShutdownCorrect(bool correct);

    // 0x202 (full screen switched) stores the new state and saves at once.
    void onMessage(const Message& message) override;

    // The table only, as the free writers below.
    void setSoundVolume(float volume);
    void setMusicVolume(float volume);

    const LuaVar& getTable() const { return m_table; }
    LuaVar& getTable() { return m_table; }

private:
    LuaState* m_state;
    LuaVar m_table;
};

bool readFullscreen(const GameSettings& settings);
bool readUseHints(const GameSettings& settings);
bool readCustomCursors(const GameSettings& settings);
float readMusicVolume(const GameSettings& settings);
float readSoundVolume(const GameSettings& settings);
// The writers change the table only; the caller saves when it wants the file to follow.
void writeFullscreen(GameSettings& settings, bool fullscreen);
void writeUseHints(GameSettings& settings, bool useHints);
void writeMusicVolume(GameSettings& settings, float volume);
void writeSoundVolume(GameSettings& settings, float volume);

} // namespace NX2
