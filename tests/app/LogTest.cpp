// The log holds back a message that repeats without end (a script hook failing every frame) and
// sums it up in one line.
#include "engine/app/Log.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using NX2::log;
using NX2::utf8string;

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What an earlier test logged is long past: no message of it counts as this test's repeat,
        // and none looks newer than this test's own (the log makes room by dropping the message seen
        // longest ago). Earlier cases of the program logged on the real clock, time since boot, or
        // on fake clocks below 2^32 ms.
        static uint64_t start = 0;
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        start = std::max(start, static_cast<uint64_t>(real.count())) + (uint64_t{1} << 33);
        clock.set(start);
        log("log test starts\n");
        NX2::setLogHook([this](const utf8string& line) { lines.push_back(line.str()); });
    }
    void TearDown() override { NX2::setLogHook(nullptr); }

    NX2::test::FakeClock clock;
    std::vector<std::string> lines;
};

TEST_F(LogTest, ARepeatedMessageIsWrittenAFewTimesThenCountedUntilAnotherComes)
{
    const std::string traceback = "Error in onTick: boom\nstack traceback:\n\t[C]: in ?\n";
    for (int i = 0; i < 10; ++i) {
        log(traceback);
        clock.advance(16);
    }
    EXPECT_EQ(lines, std::vector<std::string>(3, traceback));
    lines.clear();
    log("the level ends\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"Error in onTick: boom \u2026 repeated 7 times\n", "the level ends\n"}));

    // A message that comes back after another is still counted; one that has not come for a few
    // seconds starts afresh.
    lines.clear();
    log(traceback);
    EXPECT_TRUE(lines.empty());
    clock.advance(5000);
    log(traceback);
    EXPECT_EQ(lines, (std::vector<std::string>{"Error in onTick: boom \u2026 repeated 1 times\n", traceback}));
    // Messages that differ only in their category are different messages.
    lines.clear();
    log("same\n", "A");
    log("same\n", "B");
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(LogTest, AFloodThatGoesOnIsSummedUpEveryFewSeconds)
{
    for (int i = 0; i < 3; ++i)
        log("again\n");
    lines.clear();
    int frames = 0;
    // One frame of 16 ms after another: held back until five seconds have gone.
    while (lines.empty() && frames < 1000) {
        log("again\n");
        clock.advance(16);
        ++frames;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "again \u2026 repeated " + std::to_string(frames) + " times\n");
    EXPECT_GE(frames * 16, 5000);
    EXPECT_LE(frames * 16, 5032);
}

// A Lua error and its traceback are one message under one category: the summary names the error,
// not only the category, and repeats still held when the program ends are written on the way out.
TEST_F(LogTest, TheSummaryNamesTheMessageAndHeldRepeatsAreWrittenAtExit)
{
    const std::string error = "LuaState error: boom\nstack traceback:\n\t[C]: in ?\n";
    for (int i = 0; i < 10; ++i)
        log(error, "Lua");
    ASSERT_EQ(lines.size(), 3u);
    lines.clear();
    log("next\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"Lua: LuaState error: boom \u2026 repeated 7 times\n", "next\n"}));

    EXPECT_EXIT(
        {
            for (int i = 0; i < 10; ++i)
                log("held back\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "held back \u2026 repeated 7 times");
}

// Hooks failing in turn, each every frame: each message is held back after its first few times,
// the summaries name each, and nothing of them is lost at exit.
TEST_F(LogTest, MessagesRepeatingInTurnAreEachHeldBackAndSummedUp)
{
    const std::string a = "Error in onTick: a\nstack traceback:\n\t[C]: in ?\n\t[string]:1: in onTick\n";
    const std::string b = "Error in onDraw: b\nstack traceback:\n\t[C]: in ?\n\t[string]:2: in onDraw\n";
    const std::string c = "Error in onClick: c\n";
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 300; ++frame) {
        log(a, "Lua");
        log(b, "Lua");
        log(c);
        clock.advance(16);
    }
    const std::string written = testing::internal::GetCapturedStderr();
    const std::vector<std::string> firstFew{"Error in onTick: a\n", "Error in onDraw: b\n", "Error in onClick: c\n"};
    ASSERT_EQ(lines.size(), 9u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, lines[i].find('\n') + 1), firstFew[i % 3]) << i;
    // Each traceback takes five lines with its category, the error without one line: 3 x (5 + 5 + 1).
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 33) << written;

    lines.clear();
    log("the level ends\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"Lua: Error in onTick: a \u2026 repeated 297 times\n",
                                               "Lua: Error in onDraw: b \u2026 repeated 297 times\n",
                                               "Error in onClick: c \u2026 repeated 297 times\n", "the level ends\n"}));

    // Going on with nothing else written, each is summed up once a window has passed.
    lines.clear();
    for (int frame = 0; frame < 320; ++frame) {
        log(a, "Lua");
        log(b, "Lua");
        clock.advance(16);
    }
    // The window's end sums up all that is held, b before its repeat of that frame.
    EXPECT_EQ(lines, (std::vector<std::string>{"Lua: Error in onTick: a \u2026 repeated 314 times\n",
                                               "Lua: Error in onDraw: b \u2026 repeated 313 times\n"}));

    EXPECT_EXIT(
        {
            for (int i = 0; i < 10; ++i) {
                log("held back\n");
                log("held back too\n");
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "held back \u2026 repeated 7 times\n.*held back too \u2026 repeated 7 times");
}

} // namespace
