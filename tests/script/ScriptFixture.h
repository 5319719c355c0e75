/*
 * Gives each test a fresh LuaState and records message boxes instead of showing them. SetUp
 * installs the hook before creating the state. TearDown destroys the state before removing the
 * hook. Every request is appended to boxes and answered with boxAnswer, which a test can change
 * before it triggers a box.
 */
#pragma once
// A live Lua state for one test, with message boxes recorded instead of shown.

#include "engine/app/PlatformUtils.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace NX2::test {

// One recorded message-box request.
struct ShownBox {
    utf8string text;
    utf8string caption;
    int kind = 0;
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back({request.text, request.caption, request.kind});
            return boxAnswer;
        });
        // Created after the hook is installed, so a box raised while the state is being built is
        // recorded too.
        state = std::make_unique<LuaState>();
        ASSERT_NE(state->getLuaState(), nullptr);
    }

    void TearDown() override
    {
        // Reset before unhooking, so a box raised while the state shuts down still reaches a live
        // fixture.
        state.reset();
        setMessageBoxHook(nullptr);
    }

    // Runs a chunk and returns its first result.
    LuaVar run(const char* code)
    {
        utf8string text = code;
        return state->runString(text);
    }

    // Reads the named global through the globals table; an unset name gives a nil LuaVar.
    LuaVar global(const char* name) { return state->getGlobals()[name].toLuaVar(); }

    std::unique_ptr<LuaState> state;
    std::vector<ShownBox> boxes;
    int boxAnswer = 1;
};

// Counts overlapping matches because the search resumes one byte after each hit: countOf("aaa",
// "aa") is 2. An empty part matches at every offset, giving text.size() + 1.
inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace NX2::test
