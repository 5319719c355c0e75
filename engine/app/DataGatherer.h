#pragma once
// Session telemetry: facts about the machine, the build and the play sessions in one script
// table, reported to the web service of the application script. A frame task; the requests go
// out on the upload thread.

#include "engine/app/Task.h"
#include "engine/app/UploaderTask.h"
#include "engine/script/LuaVar.h"

#include <memory>

namespace NX2 {

class LuaState;

class DataGatherer : public iTask {
public:
    // uploadIntervalSeconds: least time between periodic updates; address: the service.
    // Without a state (stand-ins in tests) the data stay empty and nothing is sent.
    explicit DataGatherer(LuaState* state = nullptr, int uploadIntervalSeconds = 0, const utf8string& address = utf8string());

    // The thread that sends the requests.
    const std::shared_ptr<UploaderTask>& getUploader() const { return m_uploader; }

    // Fills the platform and game data and the settings, then sends the start request
    // (deferred: asks the application's host for the session instead).
    void startSession(bool deferred);
    void collectPlatformData();
    void collectGameData();

    // Tables of the data, created when missing.
    LuaVar getSessionTable(const utf8string& name);
    LuaVar getSettingsData() { return getSessionTable("settings_data"); }
    LuaVar getDataTable(const utf8string& name);
    const LuaVar& getData() const { return m_data; }

    // Appends a record stamped with "datetime" to the event array name; the caller fills it.
    LuaVar setSessionValue(const utf8string& name);
    // Session records: opened with "start_datetime", closed with "end_datetime". The requester
    // and the closed mark live in the record's metatable, so they are never sent.
    LuaVar openSession(const utf8string& name, const void* requester);
    LuaVar closeSession(const utf8string& name, const void* requester);
    LuaVar updateSession(const utf8string& name, const void* requester);

    // Marks the data changed and asks for an update at once.
    void requestUpdate();

    // The periodic send.
    void update(int elapsedMs) override;

    bool hasChanges() const { return m_changed; }

private:
    LuaVar findOpenSession(const LuaVar& records, const void* requester) const;
    void close(LuaVar& record);

    std::shared_ptr<UploaderTask> m_uploader;
    LuaVar m_data;
    int m_elapsed = 0;
    int m_uploadInterval;
    bool m_changed = true;
};

// Records an event of the session under name with the field "value" (nothing without an
// application and its gatherer).
void recordSessionEvent(const utf8string& name, const utf8string& value);

} // namespace NX2
