// The restaurant level's script interface as a whole: every name under its kind, the properties
// that read and write, and calls made on something that is not a restaurant level.
#include "CorLevelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace NX2;

namespace {

using CorLevelScriptTest = test::CorLevelTest;

// In the order they are bound.
const std::vector<std::string> READ = {
    "autoStartShift", "customerGroups", "inputEnabled", "hasShiftFinished", "score", "addLevelTime",
    "possibleProducts", "cleaner", "entertainer", "counters", "isShiftClosed", "star1Score", "star2Score",
    "star3Score", "endLevelDelay", "shiftstateShiftFinished", "shiftstateShiftFinishing", "maxTableGroupSize",
    "isGuiAtSide"};
// The setter names, in bind order; five of them (autoStartShift, addLevelTime, cleaner,
// entertainer, endLevelDelay) also stand in READ, which the count further down checks.
const std::vector<std::string> WRITTEN = {"autoStartShift", "addLevelTime", "inputAlwaysEnabled",
                                          "endLevelDelay", "maximumScore", "playEndLevelSound",
                                          "cleaner", "entertainer", "showGuiBarsAfterShiftFinish"};
// Methods sit directly on the class table; onShiftStartEnd and OnShiftStartEnd are two separate
// entries because Lua keys are case sensitive.
const std::vector<std::string> METHODS = {
    "getAllTablesEmpty", "getCounterSpotsFree", "onProductsDelivered", "addPossibleProduct", "onInitialized",
    "getRoom", "getTray", "addTray", "mouseTick", "shiftStart", "shiftPendingFinish", "finishShift",
    "onShiftStartBegin", "onShiftStartEnd", "onShiftClose", "onShiftFinishEnd", "showClickToContinue",
    "hideClickToContinue", "showSkip", "hideSkip", "startGame", "isValidProduct", "isValidProductStart",
    "isValidProductOrStart", "getProductIconId", "reevaluateCustomerTypesWeight", "BM_incCombo2Person",
    "BM_incCombo3Person", "BM_onMessageDialogClicked", "BM_mouseScore", "BM_eventScore", "OnShiftStartEnd",
    "incClockExclamation", "decClockExclamation", "onCashRegisterStart", "onCashRegisterEnd",
    "createScoreFloater"};

TEST_F(CorLevelScriptTest, EveryNameStandsUnderItsKind)
{
    SmartPtr<CorLevel> level = makeCorLevel("return {class = 'CorLevel'}");
    // The lists hold 19 getters, 9 setters and 37 methods, so a binding added or dropped without
    // updating them fails here before any lookup.
    ASSERT_EQ(READ.size() + WRITTEN.size() + METHODS.size(), 65u);
    struct Kind {
        const char* table; // null: the class table itself
        const std::vector<std::string>* names;
    };
    // rawget keeps metatables out of the lookup, so a name only passes when its function is stored
    // in the class table itself or in its __getters or __setters subtable.
    for (const Kind& kind : {Kind{"__getters", &READ}, Kind{"__setters", &WRITTEN}, Kind{nullptr, &METHODS}}) {
        for (const std::string& name : *kind.names) {
            SCOPED_TRACE(name);
            // For "score" under __getters the chunk reads: local c = getClass('CorLevel') return
            // type(rawget(rawget(c, '__getters'), 'score')) == 'function'.
            const std::string where = kind.table ? std::string("rawget(c, '") + kind.table + "')" : "c";
            const std::string code =
                "local c = getClass('CorLevel') return type(rawget(" + where + ", '" + name + "')) == 'function'";
            EXPECT_TRUE(check(code.c_str()));
        }
    }
    // Exactly five names both read and write.
    int both = 0;
    for (const std::string& name : READ)
        both += std::count(WRITTEN.begin(), WRITTEN.end(), name) ? 1 : 0;
    EXPECT_EQ(both, 5);
    // Neither a method nor a property answers to maximumScore; isGuiAtSide keeps its value.
    EXPECT_TRUE(check("level.maximumScore = 50 return rawget(level, 'maximumScore') == nil and "
                      "level.maximumScore == nil"));
    EXPECT_EQ(level->maximumScore, 50);
    // isGuiAtSide has only a getter; the assignment raises no error and the getter still answers
    // true.
    EXPECT_TRUE(check("level.isGuiAtSide = false return level.isGuiAtSide == true"));
    // Ints cross truncated toward zero.
    EXPECT_TRUE(check("level.endLevelDelay = -2.9 return level.endLevelDelay == -2"));
}

TEST_F(CorLevelScriptTest, ACallOnSomethingElseIsAScriptErrorAndRunsNothing)
{
    SmartPtr<CorLevel> level = makeCorLevel("return {class = 'CorLevel'}");
    run("other = {}");
    // Each call must raise under pcall; three of them pass a self that is not the level (a plain
    // table, nil, a plain table for getRoom).
    for (const char* call : {"level.BM_mouseScore(other, 5)", "level.BM_mouseScore(nil, 5)",
                             "level.mouseTick(level, 16)", "level.getRoom(other, 0)"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(check((std::string("return not pcall(function() ") + call + " end)").c_str()));
    }
    // None of the failed calls changed the score; the colon call passes the level itself and adds
    // 5 exactly once.
    EXPECT_EQ(level->mouseScore, 0);
    EXPECT_TRUE(check("level:BM_mouseScore(5) return true"));
    EXPECT_EQ(level->mouseScore, 5);
}

} // namespace
