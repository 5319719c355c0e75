// The log holds back a message that repeats without end (a script hook failing every frame) and
// sums it up in one line.
#include "engine/app/Log.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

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
        // Whatever an earlier test logged last is not this test's repeat.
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

    // A message that comes back after another starts afresh.
    lines.clear();
    log(traceback);
    EXPECT_EQ(lines, std::vector<std::string>{traceback});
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

} // namespace
