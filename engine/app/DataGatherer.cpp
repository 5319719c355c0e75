/*
 * Keeps every gathered fact in one script table bound to the given state: named data tables and,
 * under "session_data", per-name arrays of event and session records. Every table getter marks the
 * data changed; update sends the whole table through the uploader once the interval has passed,
 * something changed and no upload is running, while requestUpdate sends at once. Session records
 * carry the requester and a closed mark in their metatables, which openSession, closeSession and
 * updateSession read through findOpenSession.
 */
#include "engine/app/DataGatherer.h"

#include "engine/app/Application.h"
#include "engine/app/Formatting.h"
#include "engine/app/GameWindow.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/PlayerManager.h"
#include "engine/script/LuaState.h"
#include "platform/window/Window.h"

#include <thread>

namespace NX2 {

namespace {

bool isOpen(const LuaVar& record)
{
    // Only records with a table metatable count; an absent or false "closed" means open.
    const LuaVar meta = record.getMetatable();
    return meta.isTable() && !LuaVar(meta["closed"]).isTrue();
}

uint32_t processorType()
{
#if defined(__x86_64__)
    return 8664;
#elif defined(__i386__)
    return 586;
#else
    return 0;
#endif
}

} // namespace

DataGatherer::DataGatherer(LuaState* state, int uploadIntervalSeconds, const utf8string& address)
    : iTask("DataGatherer")
    , m_uploader(std::make_shared<UploaderTask>(address))
    , m_uploadInterval(uploadIntervalSeconds)
{
    m_data.reset(state);
    m_data.setNewTable();
    m_data["session_data"].setNewTable();
}

LuaVar DataGatherer::getDataTable(const utf8string& name)
{
    // Marked even for reads, since callers write into the returned table.
    m_changed = true;
    LuaVar table = m_data[name];
    // A missing or non-table value is replaced by a new empty table.
    if (!table.isTable()) {
        m_data[name].setNewTable();
        table = m_data[name];
    }
    return table;
}

LuaVar DataGatherer::getSessionTable(const utf8string& name)
{
    m_changed = true;
    LuaVar sessions = m_data["session_data"];
    LuaVar table = sessions[name];
    if (!table.isTable()) {
        sessions[name].setNewTable();
        table = sessions[name];
    }
    return table;
}

void DataGatherer::collectPlatformData()
{
    LuaVar p = getDataTable("platform_data");
    const Application* app = Application::getInstance();
    const GameWindow* window = app ? app->getGameWindow() : nullptr;
    p["Fullscreen"] = window != nullptr && window->isFullscreen();
    p["ComputerName"] = getComputerName();
    p["CPUSpeed"] = getCPUSpeedMHz();
    p["CPUType"] = processorType();
    p["NumberOfCPUs"] = std::thread::hardware_concurrency();
    p["CPUCaps"] = getCPUFeatures();
    utf8string osName;
    uint32_t osBuild = 0;
    getOSName(&osName, &osBuild);
    p["OSName"] = osName;
    p["OSBuild"] = osBuild;
    p["PhysMem"] = getPhysicalMemoryMB();
    // Four hex digits after "#"; for example 0x1a gives "#001a".
    p["DirectX"] = formatString("#%04x", getDirectXVersion());
    int width = 0, height = 0;
    // Width and height keep 0 if the call leaves them; BitDepth is 32 only when the size is known.
    const bool screenKnown = platform::primaryScreenSize(width, height);
    p["ScreenWidth"] = width;
    p["ScreenHeight"] = height;
    p["BitDepth"] = screenKnown ? 32 : 0;
    p["isOnSolidNetwork"] = true;
    p["platformIdentifier"] = getPlatformName();
    p["language"] = getUserLanguage();
}

void DataGatherer::collectGameData()
{
    LuaVar g = getDataTable("game_data");
    const LuaVar globals = m_data.getGlobals();
    const LuaVar title = LuaVar(LuaVar(globals["texts"])["GAME_TITLE"]);
    // Falls back to the fixed name when globals.texts.GAME_TITLE is not a string.
    g["game_name"] = title.isString() ? title.toString() : utf8string("Quillmark Application");
    g["uniqueDeviceId"] = getUniqueDeviceId();
    g["game_version"] = getExecutableVersion() + " ";
    Application* app = Application::getInstance();
    g["game_applicationid"] = app ? app->getName() : utf8string();
    g["development_cycle"] = LuaVar(globals["developmentCycle"]);
    g["buildType"] = app ? app->getBuildType() : utf8string();
}

void DataGatherer::startSession(bool deferred)
{
    collectPlatformData();
    collectGameData();
    LuaVar settings = getSettingsData();
    settings["ingame"] = true;
    settings["uniqueDeviceId"] = getUniqueDeviceId();
    settings["sessionId"] = m_uploader->getSessionId();
    settings["isOnSolidNetwork"] = true;
    // The settings are filled either way; only the start request is skipped.
    if (deferred) {
        if (Application* app = Application::getInstance())
            app->requestHostValue(19, "session_id");
        return;
    }
    m_uploader->buildStartRequest(m_data);
}

LuaVar DataGatherer::setSessionValue(const utf8string& name)
{
    LuaVar events = getSessionTable(name);
    LuaVar record = events.appendNewTable();
    record["datetime"] = getDateTimeStamp();
    return record;
}

LuaVar DataGatherer::findOpenSession(const LuaVar& records, const void* requester) const
{
    LuaVar unowned;
    const int count = records.length();
    // Script arrays count from 1.
    for (int i = 1; i <= count; ++i) {
        const LuaVar record = records.at(i);
        if (!record.isTable() || !isOpen(record))
            continue;
        const void* owner = LuaVar(record.getMetatable()["requester"]).getCppPointer();
        // Returns the requester's own open record at once, otherwise the last open unowned one; a
        // null requester only ever gets unowned records. Example with open records [owned by A,
        // unowned, unowned]: A gets the first, B the third.
        if (owner == requester && requester)
            return record;
        if (!owner)
            unowned = record;
    }
    return unowned;
}

void DataGatherer::close(LuaVar& record)
{
    record["end_datetime"] = getDateTimeStamp();
    LuaVar meta = record.getMetatable();
    meta["closed"] = true;
}

LuaVar DataGatherer::updateSession(const utf8string& name, const void* requester)
{
    return findOpenSession(getSessionTable(name), requester);
}

LuaVar DataGatherer::closeSession(const utf8string& name, const void* requester)
{
    LuaVar record = updateSession(name, requester);
    // With no open record the empty value is returned unchanged.
    if (record.isTable())
        close(record);
    return record;
}

LuaVar DataGatherer::openSession(const utf8string& name, const void* requester)
{
    LuaVar records = getSessionTable(name);
    // Closes, one per pass, every open record this requester could find, its own and all unowned
    // ones; each close sets "closed", so the search moves on and the loop ends.
    for (LuaVar open = findOpenSession(records, requester); open.isTable(); open = findOpenSession(records, requester))
        close(open);
    LuaVar record = records.appendNewTable();
    record["start_datetime"] = getDateTimeStamp();
    LuaVar meta = record.getOrCreateMetatable();
    meta["requester"].setPointer(requester);
    meta["closed"] = false;
    return record;
}

void DataGatherer::requestUpdate()
{
    // m_changed stays true, so the periodic update sends again after the interval.
    m_changed = true;
    m_uploader->buildUpdateRequest(m_data);
}

void DataGatherer::update(int elapsedMs)
{
    m_elapsed += elapsedMs;
    // With an interval of 30, a send needs more than 30000 ms. m_elapsed is reset only on a send,
    // so after a long quiet spell a change goes out on the next frame.
    if (m_elapsed * 0.001 > m_uploadInterval && m_changed && !m_uploader->isRunning()) {
        m_changed = false;
        m_elapsed = 0;
        m_uploader->buildUpdateRequest(m_data);
    }
}

void recordSessionEvent(const utf8string& name, const utf8string& value)
{
    const Application* app = Application::getInstance();
    DataGatherer* gatherer = app ? app->getDataGatherer() : nullptr;
    if (!gatherer)
        return;
    LuaVar record = gatherer->setSessionValue(name);
    record["value"] = value;
}

} // namespace NX2
