/*
 * Runs DataGatherer against LoopbackHttpServer over real HTTP on the loopback address. Each test
 * gets a new LuaState after the engine's core script has run. The helper started begins a session
 * and waits for its upload, and frame may mark a change, advances the clock and waits again, so
 * the request counts are settled before any assertion. The tests cover the fields of the start
 * request, the send interval, a reply that carries no session id, the session records, and JSON
 * output that python3 reads back.
 */
#include "LoopbackHttpServer.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/PlayerManager.h"
#include "engine/script/LuaState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include "support/TestPaths.h"

using NX2::DataGatherer;
using NX2::LuaState;
using NX2::LuaVar;
using NX2::utf8string;

namespace {

class DataGathererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = std::make_unique<LuaState>();
        state->runFile(NX2Test::sourcePath("/data/engine/core.lua"), 0, true);
    }

    // Starts a session against the server and waits for its id.
    std::unique_ptr<DataGatherer> started(LoopbackHttpServer& server, int interval)
    {
        // The gatherer posts to the path /g on the test server.
        auto gatherer = std::make_unique<DataGatherer>(state.get(), interval, utf8string(server.address("/g")));
        gatherer->startSession(false);
        // The 20 s wait matches the server's own time limit, so a lost reply fails the test rather
        // than hanging it.
        EXPECT_TRUE(gatherer->getUploader()->join(20000));
        return gatherer;
    }

    // One frame, then waits for a request it may have started.
    void frame(DataGatherer& gatherer, int ms, bool change)
    {
        if (change)
            gatherer.setSessionValue("tick");
        gatherer.update(ms);
        ASSERT_TRUE(gatherer.getUploader()->join(20000));
    }

    std::unique_ptr<LuaState> state;
};

} // namespace

TEST_F(DataGathererTest, StartCarriesPlatformAndGameFacts)
{
    // The reply to the first request, "42", becomes the session id.
    LoopbackHttpServer server({"42"});
    auto gatherer = started(server, 60);
    EXPECT_EQ(gatherer->getUploader()->getSessionId(), 42);
    ASSERT_TRUE(server.waitFor(1));
    const std::string body = server.requests()[0].body;
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(body.rfind("action=start&source=cpp&computer_name=", 0), 0u);
    EXPECT_LT(body.find("&game_data="), body.find("&platform_data="));
    // JSON values are percent-encoded inside the form body, so a space shows as %20.
    EXPECT_NE(body.find(R"("game_name":"Quillmark%20Application")"), std::string::npos);
    EXPECT_NE(body.find(R"("platformIdentifier":"WIN")"), std::string::npos);
    EXPECT_NE(body.find(R"("DirectX":"%230900")"), std::string::npos);
    // The installation's device id, made once and kept in the settings file.
    const std::string deviceId = NX2::getUniqueDeviceId().str();
    // The device id is 16 characters long, and the same value appears in the game data.
    EXPECT_EQ(deviceId.size(), 16u);
    EXPECT_NE(body.find(R"("uniqueDeviceId":")" + deviceId + "\""), std::string::npos);
    LuaVar settings = gatherer->getSettingsData();
    EXPECT_TRUE(LuaVar(settings["ingame"]).isTrue());
    // The settings are taken before the start reply arrives, so they still hold the -1 that means
    // no session.
    EXPECT_EQ(LuaVar(settings["sessionId"]).toInt(), -1); // taken before any reply
}

TEST_F(DataGathererTest, UpdatesWaitForTheInterval)
{
    LoopbackHttpServer server({"5"}, 8);
    auto gatherer = started(server, 60);
    // An interval of 60 needs more than 60 000 ms; sixty frames of 1000 ms reach exactly 60 000 ms
    // and send nothing.
    for (int i = 0; i < 60; ++i)
        frame(*gatherer, 1000, true); // exactly 60 000 ms: not yet
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_EQ(server.requests().size(), 1u);
    // One more millisecond makes 60 001 ms, which triggers the update.
    frame(*gatherer, 1, true);
    ASSERT_TRUE(server.waitFor(2));
    // The update names the session id 5 from the start reply.
    EXPECT_EQ(server.requests()[1].body.rfind("action=update&source=cpp&session_id=5&session_data=", 0), 0u);
    frame(*gatherer, 1000, true); // the clock starts again after a send
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(DataGathererTest, IntervalZeroSendsOnTheFirstChangedFrame)
{
    LoopbackHttpServer server({"5"}, 8);
    // An interval of 0 sends on any frame that has a change.
    auto gatherer = started(server, 0);
    frame(*gatherer, 16, true);
    // Two requests: the start and the first update.
    ASSERT_TRUE(server.waitFor(2));
    // An unchanged frame sends nothing, even with a zero interval.
    frame(*gatherer, 16, false); // nothing changed
    EXPECT_EQ(server.requests().size(), 2u);
    frame(*gatherer, 16, true);
    EXPECT_TRUE(server.waitFor(3));
}

TEST_F(DataGathererTest, NoSessionIdMeansNoUpdates)
{
    // A reply that is not a number leaves the gatherer without a session id.
    LoopbackHttpServer server({"not a number"}, 8);
    auto gatherer = started(server, 0);
    frame(*gatherer, 16, true);
    EXPECT_FALSE(gatherer->hasChanges()); // the refused update still counts as sent
    gatherer->requestUpdate();
    // Without a session id, requestUpdate starts no upload.
    EXPECT_FALSE(gatherer->getUploader()->isRunning());
    ASSERT_TRUE(server.waitFor(1));
    // Only the start request reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DataGathererTest, SessionRecordsAndTheirJson)
{
    // The server only provides an address; this test starts no session.
    LoopbackHttpServer server({});
    DataGatherer gatherer(state.get(), 60, utf8string(server.address("/g")));
    int level = 0, other = 0;
    // Records are matched by the owner pointer; opening a second one for the same owner gives the
    // first an end time.
    LuaVar first = gatherer.openSession("level", &level);
    first["score"] = 10;
    LuaVar second = gatherer.openSession("level", &level);
    EXPECT_TRUE(LuaVar(first["end_datetime"]).isString());
    EXPECT_FALSE(LuaVar(second["end_datetime"]).isString());
    // Both records stay in the "level" table.
    EXPECT_EQ(gatherer.getSessionTable("level").length(), 2);

    // A different owner finds no open record.
    EXPECT_TRUE(gatherer.updateSession("level", &other).isNil());
    LuaVar found = gatherer.updateSession("level", &level);
    // UTF-8, quotes and a newline check the JSON escaping.
    found["note"] = "caf\xC3\xA9 \"quoted\"\n";
    EXPECT_TRUE(gatherer.closeSession("level", &level).isTable());
    // Once closed, a record can't be found or closed again.
    EXPECT_FALSE(gatherer.closeSession("level", &level).isTable()); // nothing open any more
    LuaVar unowned = gatherer.openSession("menu", nullptr);
    // A record with no owner answers an update from any owner.
    EXPECT_TRUE(gatherer.updateSession("menu", &level).isTable()); // the unowned one answers
    NX2::recordSessionEvent("ignored", "x"); // no application: nothing happens
    // The event record it returns gets a datetime, which the Python check reads as d['click'][0].
    gatherer.setSessionValue("click")["value"] = "play";

    const utf8string json = NX2::serializeToJSON(LuaVar(gatherer.getData()["session_data"]));
    // No key or text named requester or closed reaches the serialized session data.
    EXPECT_EQ(json.str().find("requester"), std::string::npos);
    EXPECT_EQ(json.str().find("closed"), std::string::npos);

    // A standard parser reads it back to the same values.
    const std::string file = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/session.json";
    std::ofstream(file) << json.str();
    // Python exits with an error and prints nothing if any assert fails; only a full pass prints
    // "ok".
    const std::string command =
        "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); l=d['level'];"
        "assert len(l)==2 and l[0]['score']==10 and 'end_datetime' in l[0] and 'start_datetime' in l[1];"
        "assert l[1]['note']=='caf\\u00e9 \\\"quoted\\\"\\n' and 'end_datetime' in l[1];"
        "assert d['click'][0]['value']=='play' and 'datetime' in d['click'][0];"
        "assert 'end_datetime' not in d['menu'][0]; print('ok')\" " + file;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char out[64] = {};
    // Reads at most 63 bytes, leaving room for the zeroed terminator.
    const size_t n = std::fread(out, 1, sizeof out - 1, pipe);
    EXPECT_EQ(::pclose(pipe), 0);
    // On failure the JSON is printed too.
    EXPECT_EQ(std::string(out, n), "ok\n") << json;
}

TEST_F(DataGathererTest, JsonOfValues)
{
    utf8string code = "return serializeToJSON({1, 'two', {a = true, b = false}, 0.5, -3, 1/0, {}}, false)";
    // A sequence becomes an array; 1/0 becomes null, and an empty table becomes {}.
    EXPECT_EQ(state->runString(code).toString(), R"([1,"two",{"a":true,"b":false},0.5,-3,null,{}])");
    code = "local t = {x = 1}; t.self = t; return serializeToJSON({[2] = 'b', [1] = 'a', [3.5] = 'c', t = t}, false)";
    // Keys are written as strings; the table that refers to itself comes out as null the second
    // time.
    EXPECT_EQ(state->runString(code).toString(), R"({"1":"a","2":"b","3.5":"c","t":{"self":null,"x":1}})");
    code = "return serializeToJSON('\\1\\t', false)";
    EXPECT_EQ(state->runString(code).toString(), R"("\u0001\t")");
}
