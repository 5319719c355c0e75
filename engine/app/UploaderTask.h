#pragma once
// The telemetry's upload thread: one HTTP POST at a time, built on the window thread and sent
// on this thread so the game never waits for the network.

#include "engine/app/NXThread.h"
#include "engine/app/utf8string.h"

#include <atomic>
#include <string>

namespace NX2 {

class LuaVar;

class UploaderTask : private NXThread {
public:
    // address: the service's address; requests go nowhere unless it is an http or https one.
    explicit UploaderTask(const utf8string& address);
    // Asks a running request to stop and waits for it (the time-outs bound the wait).
    ~UploaderTask() override;

    using NXThread::isRunning;
    using NXThread::join;
    using NXThread::requestStop;

    // The start request from the gatherer's data table (window thread): computer name and
    // device id, the game data, then the platform data. Refused (false) while a request runs.
    bool buildStartRequest(const LuaVar& data);
    // The update request with the session data; refused while a request runs and while no
    // session id above 0 is known.
    bool buildUpdateRequest(const LuaVar& data);

    // -1 until a start reply gives one; set at most once.
    int getSessionId() const { return m_sessionId; }
    const utf8string& getAddress() const { return m_address; }

    // Starts the thread with a POST of body to the address; false while one runs or when
    // there is nowhere to send it.
    bool sendRequest(const std::string& body);

protected:
    int run() override;

private:
    utf8string m_address;
    std::string m_body;
    std::atomic<int> m_sessionId{-1};
    std::atomic<bool> m_stop{false};
};

// The global script function serializeToJSON (table, false), "" when it fails.
utf8string serializeToJSON(const LuaVar& table);

} // namespace NX2
