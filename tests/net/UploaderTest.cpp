/*
 * Tests UploaderTask and URLConnection against LoopbackHttpServer. The fixture runs the core
 * script and builds a Lua table of game, platform and session data. The tests parse the posted
 * form body to check the start request's fields and their order, and that the leading integer of
 * the first start reply becomes the session id. They also check that updates need that id, that
 * bad replies or addresses send or set nothing, and that a connection posts its body unchanged,
 * works once and gives up on the stop flag.
 */
#include "LoopbackHttpServer.h"

#include "engine/app/PlatformUtils.h"
#include "engine/app/URL.h"
#include "engine/app/URLConnection.h"
#include "engine/app/UploaderTask.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include <gtest/gtest.h>
#include "support/TestPaths.h"

using NX2::LuaState;
using NX2::LuaVar;
using NX2::utf8string;

namespace {

// Turns each %XY into the byte with hex value XY and copies every other character as it is, so
// "A%26B" becomes "A&B".
std::string decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// name=value pairs of a form body, in order, values decoded.
std::vector<std::pair<std::string, std::string>> fields(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    // Because of the <=, a trailing '&' or an empty body yields a final empty pair; "" gives one
    // pair ("", "").
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        // A pair with no '=' gets an empty value.
        out.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return out;
}

class UploaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = std::make_unique<LuaState>();
        state->runFile(NX2Test::sourcePath("/data/engine/core.lua"), 0, true);
        // The '&' and '=' in game_name must be escaped in the form, or the field split would
        // break.
        utf8string code = "return { game_data = { uniqueDeviceId = 'DEV1', game_name = 'A&B=C' },"
                          "         platform_data = { OSName = 'Linux' }, session_data = { n = 1 } }";
        data = state->runString(code);
        ASSERT_TRUE(data.isTable());
    }

    std::unique_ptr<LuaState> state;
    LuaVar data;
};

} // namespace

TEST_F(UploaderTest, StartRequestPostsTheFieldsInOrderAndReadsTheSessionId)
{
    // "1234 more" is read as 1234; the second reply, 999, is for the repeated start below.
    LoopbackHttpServer server({"1234 more", "999"});
    NX2::UploaderTask uploader(server.address("/collect/gather.php"));
    EXPECT_EQ(uploader.getSessionId(), -1);
    // Without a session id no update is built.
    EXPECT_FALSE(uploader.buildUpdateRequest(data)); // no session yet
    ASSERT_TRUE(uploader.buildStartRequest(data));
    ASSERT_TRUE(uploader.join(20000));
    EXPECT_EQ(uploader.getSessionId(), 1234);

    ASSERT_TRUE(server.waitFor(1));
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/collect/gather.php");
    const auto f = fields(request.body);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], (std::pair<std::string, std::string>{"action", "start"}));
    EXPECT_EQ(f[1], (std::pair<std::string, std::string>{"source", "cpp"}));
    // The computer name, a colon, and the device id from the game data.
    EXPECT_EQ(f[2], (std::pair<std::string, std::string>{"computer_name", NX2::getComputerName().str() + ":DEV1"}));
    EXPECT_EQ(f[3], (std::pair<std::string, std::string>{"game_data", R"({"game_name":"A&B=C","uniqueDeviceId":"DEV1"})"}));
    EXPECT_EQ(f[4], (std::pair<std::string, std::string>{"platform_data", R"({"OSName":"Linux"})"}));

    // A second start reply does not change the id.
    ASSERT_TRUE(uploader.buildStartRequest(data));
    ASSERT_TRUE(uploader.join(20000));
    EXPECT_EQ(uploader.getSessionId(), 1234);
}

TEST_F(UploaderTest, UpdateCarriesTheSessionData)
{
    LoopbackHttpServer server({"77", ""});
    NX2::UploaderTask uploader(server.address("/t"));
    ASSERT_TRUE(uploader.buildStartRequest(data));
    ASSERT_TRUE(uploader.join(20000));
    ASSERT_EQ(uploader.getSessionId(), 77);
    ASSERT_TRUE(uploader.buildUpdateRequest(data));
    ASSERT_TRUE(uploader.join(20000));
    ASSERT_TRUE(server.waitFor(2));
    // The whole update body is compared byte for byte.
    EXPECT_EQ(server.requests()[1].body, R"(action=update&source=cpp&session_id=77&session_data={"n":1})");
}

TEST_F(UploaderTest, EmptyOrWordyRepliesLeaveNoSession)
{
    // Neither an empty reply nor one without a number sets a session id.
    LoopbackHttpServer server({"", "no number"});
    NX2::UploaderTask uploader(server.address("/t"));
    ASSERT_TRUE(uploader.buildStartRequest(data));
    ASSERT_TRUE(uploader.join(20000));
    EXPECT_EQ(uploader.getSessionId(), -1);
    ASSERT_TRUE(uploader.buildStartRequest(data));
    ASSERT_TRUE(uploader.join(20000));
    EXPECT_EQ(uploader.getSessionId(), -1);
    EXPECT_TRUE(server.waitFor(2));
}

TEST_F(UploaderTest, NothingIsSentWithoutAWebAddress)
{
    // Empty, non-http, file, schemeless and hostless addresses build no request and start no
    // thread.
    for (const char* address : {"", "ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1/x", "http://"}) {
        NX2::UploaderTask uploader(address);
        EXPECT_FALSE(uploader.buildStartRequest(data)) << address;
        EXPECT_FALSE(uploader.isRunning());
    }
}

TEST(URLConnection, PostsTheBodyByteForByteAndIsUsedOnce)
{
    LoopbackHttpServer server({"reply"});
    NX2::BufferDataWriter reply;
    NX2::URLConnection connection(true);
    connection.setAddress(server.address("/p?kept=1"));
    // The '?' and '&' in the body, like the query in the path, must arrive unchanged.
    connection.setBody("a=1?b=2&c");
    connection.setWriter(&reply);
    connection.perform();
    EXPECT_EQ(connection.getStatus(), NX2::URLConnection::Done);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "reply");
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_EQ(server.requests()[0].path, "/p?kept=1");
    EXPECT_EQ(server.requests()[0].body, "a=1?b=2&c");

    // A second perform on the same connection fails.
    connection.perform();
    EXPECT_EQ(connection.getStatus(), NX2::URLConnection::Failed);

    NX2::BufferDataWriter empty;
    // A zero-length write leaves the buffer empty.
    empty.write("x", 0);
    EXPECT_TRUE(empty.empty());
}

TEST(URLConnection, StopFlagAbortsAWaitingRequest)
{
    // A listener that never answers: only the stop flag ends the request early.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 with the loopback address; the listener never accepts, so the connection sits in the
    // backlog and gets no reply.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    std::atomic<bool> stop{false};
    NX2::URLConnection connection(true);
    connection.setAddress(utf8string("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"));
    connection.setStopFlag(&stop);
    // Sets the flag after 200 ms, while perform is still waiting for an answer.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    connection.perform();
    stopper.join();
    // The stopped request ends as Failed.
    EXPECT_EQ(connection.getStatus(), NX2::URLConnection::Failed);
    ::close(listener);
}
