/*
 * Builds the telemetry's start and update requests as form-encoded bodies on the calling thread
 * and sends each from a thread of its own. sendRequest stores the body under the lock and starts
 * the thread. run copies the address and body under that lock and posts them. When the first reply
 * begins with a number, run keeps it as the session id that update requests need.
 */
#include "engine/app/UploaderTask.h"

#include "engine/app/Formatting.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/URL.h"
#include "engine/app/URLConnection.h"
#include "engine/script/LuaVar.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace NX2 {

namespace {

// A reply's leading decimal number, as scanf's "%d" reads it; nothing when there is none.
bool readLeadingInt(const BufferDataWriter& reply, int& out)
{
    // strtol needs a terminated string, so the reply's bytes are copied into one.
    std::string text(reply.begin(), reply.end());
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // As with "%d", leading white space and a sign are accepted: "42 ok" gives 42 and "ok" gives
    // nothing.
    const long value = std::strtol(begin, &end, 10);
    // A value outside int is refused rather than clamped.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

utf8string serializeToJSON(const LuaVar& table)
{
    LuaState* state = table.getState();
    // Without an interpreter or the script function, or when the call returns no string, the
    // result is empty and goes out as an empty value.
    if (!table.hasInterpreter())
        return utf8string();
    const LuaVar function = LuaVar(table.getGlobals()["serializeToJSON"]);
    if (!function.isFunction())
        return utf8string();
    const LuaVar json = function.call(table, LuaVar(state, false));
    return json.isString() ? json.toString() : utf8string();
}

UploaderTask::UploaderTask(const utf8string& address) : m_address(address) {}

UploaderTask::~UploaderTask()
{
    // run() reads this object's fields: it must end before they go.
    m_stop = true;
    // Raising m_stop first lets a running transfer abort at its next progress call instead of
    // waiting out the time-out.
    requestStop();
    join(NO_LIMIT);
}

bool UploaderTask::sendRequest(const std::string& body)
{
    // The running check comes first, so a request in flight never has its body replaced.
    if (isRunning() || !URLConnection::isWebAddress(m_address))
        return false;
    URLConnection::globalInit();
    {
        ScopedLock lock(&m_lock);
        m_body = body;
    }
    // A stop raised during an earlier request must not abort this one.
    m_stop = false;
    return start();
}

bool UploaderTask::buildStartRequest(const LuaVar& data)
{
    if (isRunning())
        return false;
    const LuaVar gameData = LuaVar(data["game_data"]);
    const utf8string deviceId = LuaVar(gameData["uniqueDeviceId"]).toString();
    // The field names and their order are the service's; every value is encoded so that a
    // "&" or "=" inside the data cannot start a field of its own.
    std::string body = "action=start&source=cpp&computer_name=";
    // The computer name and device id are encoded together, and the ":" between them passes
    // unencoded.
    body += encodeQueryText(getComputerName() + ":" + deviceId).str();
    body += "&game_data=" + encodeQueryText(serializeToJSON(gameData)).str();
    body += "&platform_data=" + encodeQueryText(serializeToJSON(LuaVar(data["platform_data"]))).str();
    return sendRequest(body);
}

bool UploaderTask::buildUpdateRequest(const LuaVar& data)
{
    if (isRunning() || m_sessionId <= 0)
        return false;
    // The session id is a plain number and needs no encoding.
    std::string body = "action=update&source=cpp&session_id=" + toString(m_sessionId).str();
    body += "&session_data=" + encodeQueryText(serializeToJSON(LuaVar(data["session_data"]))).str();
    return sendRequest(body);
}

int UploaderTask::run()
{
    BufferDataWriter reply;
    URLConnection connection(true);
    connection.setWriter(&reply);
    connection.setStopFlag(&m_stop);
    {
        ScopedLock lock(&m_lock);
        connection.setAddress(m_address);
        connection.setBody(m_body);
    }
    connection.perform();
    int id = -1;
    // The id is taken only while it is still -1. A later reply, such as an update's, leaves it
    // unchanged.
    if (connection.getStatus() != URLConnection::Failed && !reply.empty() && m_sessionId == -1 &&
        readLeadingInt(reply, id)) {
        m_sessionId = id;
    }
    return 0;
}

} // namespace NX2
