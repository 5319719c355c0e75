/*
 * Keeps the user's settings in a Lua table and moves them to and from the registry file in the
 * saved-data folder by way of the nxf.registry table. load reads the file into nxf.registry, holds
 * the ranged volumes to their ranges, copies the file's pairs over the defaults the constructor
 * set, and applies the shutdown rule. save rereads the file and merges the table into nxf.registry
 * before writing, so keys there that the table lacks stay in the file. The "volatile" sub-table
 * records, key by key, which values are for one run only.
 */
#include "engine/app/GameSettings.h"

#include "engine/app/Files.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/SavedFile.h"
#include "engine/script/LuaState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace NX2 {

namespace {

const char* const kRegistryName = "nxf.registry";

utf8string registryPath()
{
    const utf8string folder = getSavedDataDir();
    // Without a saved-data folder the path is empty, which writeRegistryFile takes as nowhere to
    // save.
    return folder.empty() ? folder : folder + "/registry.lua";
}

// Plain values are shared, tables copied deep, each replacing what target held under the key.
void copyPairs(const LuaVar& source, LuaVar& target)
{
    // Assigning a table would share it between the two; the clone copies it so that a later change
    // to a nested table in one is not seen in the other.
    for (const auto& item : source)
        target[item.key] = item.value.isTable() ? item.value.clone(-1) : item.value;
}

// The settings that are numbers of a range.
struct RangedSetting {
    const char* key;
    double low;
    double high;
};
constexpr RangedSetting kRangedSettings[] = {{"soundvolume", 0.0, 1.0}, {"musicvolume", 0.0, 1.0}};

// The file's ranged numbers as the readers take them (numbers and numeric texts): NaN is dropped,
// so the setting keeps its default, and a number beyond its range is held to the range; one line
// names each key. True when a value had to change.
bool holdToRanges(LuaVar& registry)
{
    bool changed = false;
    for (const RangedSetting& setting : kRangedSettings) {
        const LuaVar value = registry[setting.key].toLuaVar();
        if (!value.isNumber() && !value.isString())
            continue;
        const double number = value.toDouble();
        if (std::isnan(number)) {
            log(utf8string("Settings value '") + setting.key + "' is not a number (NaN); it keeps its default\n");
            // Setting nil removes the key, so copyPairs does not carry it over and the default in
            // the settings table stands.
            registry[setting.key].setNil();
            changed = true;
        } else if (number < setting.low || number > setting.high) {
            // Example: a soundvolume of 1.5 is logged with "0..1: 1.5; read as 1" and stored as 1.
            const double held = std::clamp(number, setting.low, setting.high);
            char text[96];
            std::snprintf(text, sizeof text, "%g..%g: %g; read as %g", setting.low, setting.high, number, held);
            log(utf8string("Settings value '") + setting.key + "' is beyond its range " + text + "\n");
            registry[setting.key] = held;
            changed = true;
        }
    }
    return changed;
}

} // namespace

GameSettings::GameSettings(LuaState* state) : m_state(state)
{
    // Every default goes through setDefault, so each key also gets its flag in "volatile".
    m_table = newLuaTable(state);
    m_table["volatile"] = newLuaTable(state);
    setDefault("fullscreen", true, true);
    setDefault("usehints", true, true);
    setDefault("customcursors", true, true);
    setDefault("soundvolume", 1.0, true);
    setDefault("musicvolume", 1.0, true);
    setDefault("onlinescores", true, true);
    setDefault("showmoregames", true, false);
    setDefault("showpromos", true, false);
    setDefault("moregamesurl", utf8string(), false);
    setDefault("shutdowncorrect", true, true);
    m_table["volatile"]["volatile"] = true;
}

GameSettings::~GameSettings() = default;

void GameSettings::setDefault(const utf8string& key, bool value, bool persistent)
{
    m_table[key] = value;
    m_table["volatile"][key] = !persistent;
}

void GameSettings::setDefault(const utf8string& key, double value, bool /*persistent*/)
{
    m_table[key] = value;
    m_table["volatile"][key] = false;
}

void GameSettings::setDefault(const utf8string& key, const utf8string& value, bool /*persistent*/)
{
    m_table[key] = value;
    m_table["volatile"][key] = true;
}

void GameSettings::readRegistryFile(LuaState* state, std::string* bytesRead)
{
    // Without a live Lua state there is no nxf table to fill, and bytesRead is left untouched.
    if (!state || !state->getLuaState())
        return;
    LuaVar nxf = state->getNxfTable();
    // A registry value that is not a table is replaced with an empty one before the file is read
    // into it.
    if (!nxf["registry"].isTable())
        nxf["registry"] = newLuaTable(state);
    readSavedTableFile(state, registryPath(), kRegistryName, bytesRead);
}

void GameSettings::writeRegistryFile(LuaState* state)
{
    if (!state || !state->getLuaState())
        return;
    const utf8string path = registryPath();
    // Without a saved-data folder nothing is saved anywhere, nor over a folder in the file's place
    // (both already logged).
    if (path.empty() || savedFileIsFolder(path))
        return;
    const LuaVar registry = state->getNxfTable()["registry"].toLuaVar();
    // Nothing is written when the registry is not a table.
    if (registry.isTable())
        registry.serialize(kRegistryName, path, true);
}

void GameSettings::load()
{
    std::string bytes;
    // The bytes are captured so that, when holding to ranges changes a value, the file as it was
    // read can be kept beside it.
    readRegistryFile(m_state, &bytes);
    if (!m_state || !m_state->getLuaState())
        return;
    LuaVar registry = m_state->getNxfTable()["registry"].toLuaVar();
    if (registry.isTable()) {
        // The file as it was stays beside it before a save writes the changed values.
        if (holdToRanges(registry))
            keepSavedCopy(registryPath(), bytes, "settings beyond their range were changed", SavedCopy::AsRead);
        copyPairs(registry, m_table);
    }
    // True means the last run went through the normal shutdown: the flag is set false and saved at
    // once, so a crash before the next normal shutdown leaves false in the file. False means it
    // did not, and full screen is turned off in the table for this start.
    if (wasShutdownCorrect()) {
        setShutdownCorrect(false);
        save();
    } else {
        writeFullscreen(*this, false);
    }
}

void GameSettings::save()
{
    // Rereading first picks up what was written to the file since load, such as the device id,
    // before the table's pairs are laid over it.
    readRegistryFile(m_state);
    if (!m_state || !m_state->getLuaState())
        return;
    LuaVar registry = m_state->getNxfTable()["registry"].toLuaVar();
    if (!registry.isTable())
        return;
    copyPairs(m_table, registry);
    writeRegistryFile(m_state);
}

bool GameSettings::wasShutdownCorrect() const
{
    return m_table["shutdowncorrect"].toBool();
}

void GameSettings::setShutdownCorrect(bool correct)
{
    m_table["shutdowncorrect"] = correct;
}

void GameSettings::onMessage(const Message& message)
{
    if (message.id != MSG_FULLSCREEN_SWITCHED)
        return;
    // A message carrying no bool data is ignored.
    const auto data = message.getBoolData();
    if (!data)
        return;
    writeFullscreen(*this, data->value);
    save();
}

void GameSettings::setSoundVolume(float volume)
{
    writeSoundVolume(*this, volume);
}

void GameSettings::setMusicVolume(float volume)
{
    writeMusicVolume(*this, volume);
}

bool readFullscreen(const GameSettings& settings)
{
    return settings.getTable()["fullscreen"].toBool();
}

bool readUseHints(const GameSettings& settings)
{
    return settings.getTable()["usehints"].toBool();
}

bool readCustomCursors(const GameSettings& settings)
{
    return settings.getTable()["customcursors"].toBool();
}

float readMusicVolume(const GameSettings& settings)
{
    // Read as the settings file may hold it: true counts as 1, a numeric text as its number.
    return static_cast<float>(settings.getTable()["musicvolume"].toLuaVar().toDouble());
}

float readSoundVolume(const GameSettings& settings)
{
    return static_cast<float>(settings.getTable()["soundvolume"].toLuaVar().toDouble());
}

void writeFullscreen(GameSettings& settings, bool fullscreen)
{
    settings.getTable()["fullscreen"] = fullscreen;
}

void writeUseHints(GameSettings& settings, bool useHints)
{
    settings.getTable()["usehints"] = useHints;
}

void writeMusicVolume(GameSettings& settings, float volume)
{
    settings.getTable()["musicvolume"] = volume;
}

void writeSoundVolume(GameSettings& settings, float volume)
{
    settings.getTable()["soundvolume"] = volume;
}

} // namespace NX2
