// The game's application: its start-up hooks, its class list, the settings defaults, the quit
// request without a question, web links and shift files.
#include "ShellFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/GameSettings.h"
#include "engine/app/PlatformUtils.h"
#include "engine/app/PlayerManager.h"
#include "engine/scene/SceneTransitionFadeBlack.h"
#include "engine/script/ObjectFactory.h"
#include "game/feedback/Hints.h"
#include "game/level/Animation.h"
#include "game/level/Event.h"
#include "game/level/Level.h"
#include "game/shift/CorLevel.h"
#include "game/shell/SceneGame.h"
#include "game/level/Timer.h"
#include "game/level/ThresholdSprite.h"
#include "game/level/TriggerSystem.h"
#include "game/objects/Area.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Grid.h"
#include "game/objects/Object.h"
#include "game/objects/Queue.h"
#include "game/objects/SpriteExt.h"
#include "game/orders/Order.h"
#include "game/orders/OrderBalloon.h"
#include "game/progress/CorPlayer.h"
#include "game/restaurant/Chair.h"
#include "game/restaurant/CorCharacter.h"
#include "game/restaurant/Hero.h"
#include "game/restaurant/Station.h"
#include "game/shell/CalendarScene.h"
#include "game/shell/CorScene.h"
#include "game/shell/DaySprite.h"
#include "game/shell/PatchSprite.h"
#include "game/shell/SceneSplash.h"
#include "game/shell/SelectionScene.h"
#include "game/shell/TypeLabel.h"
#include "game/tasks/CallTask.h"
#include "game/tasks/DirectionTask.h"
#include "game/tasks/LuaTask.h"
#include "game/tasks/PlayAnimationTask.h"
#include "game/tasks/QueueTask.h"
#include "game/tasks/Task.h"
#include "game/tasks/TaskSystem.h"
#include "game/tasks/TasksAnimation.h"
#include "game/tasks/WalkToTask.h"
#include "game/tasks/WorkTask.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// Each test writes the scripts it needs, starts a shell application from a list of entries built
// by shellEntries, and then checks the result through Lua globals, evaluate and the application's
// getters. The tests cover how start-up runs its entries, how settings defaults and saved settings
// combine, and how the object factory makes, registers and orders the game's classes. The rest
// cover level tear-down, the quit request, web link building, the shift file search and telemetry.
// Message box and launch hooks are set by the tests that need them and cleared with nullptr
// afterwards, so later tests see the plain behaviour.
class CorAppTest : public ShellTest {};

TEST_F(CorAppTest, StartUpTellsTheScriptsTheirPlatformAndSkipsDevelopmentEntries)
{
    // The appended line runs at the end of the engine's core script, so it records the two
    // platform flags as they stand before any game script loads.
    write("engine/core.lua", source("data/engine/core.lua") + "\ncoreSaw = { isWindows, isWin32 }\n");
    // Each script adds its own mark with ran = ran or {}, so the marks do not depend on which
    // script runs first or on whether the others ran.
    write("script/dev.lua", "ran = ran or {} ran.dev = true\n");
    write("script/release.lua", "ran = ran or {} ran.release = true\n");
    write("script/plain.lua",
          "ran = ran or {} ran.plain = true\n"
          "scenes = { calendar = { class = 'Old' }, calendar_extrava = { class = 'CorScene' } }\n");
    // The three entries differ only in onlyDev: true, false and absent. The checks below expect
    // only the true one to be skipped, so an entry without the flag runs.
    start(shellEntries("  { name = \"Lua\", onlyDev = true, files = { { file = \"script/dev.lua\" } } },\n"
                       "  { name = \"Lua\", onlyDev = false, files = { { file = \"script/release.lua\" } } },\n"
                       "  { name = \"Lua\", files = { { file = \"script/plain.lua\" } } },\n"));

    // at(1) and at(2) are Lua's 1-based slots of the table built in core.lua, holding isWindows
    // and isWin32 in that order.
    EXPECT_TRUE(global("coreSaw").at(1) == true);
    EXPECT_TRUE(global("coreSaw").at(2) == true);
    // A nil dev mark shows that dev.lua's entry set nothing, while the release and plain marks
    // show that both other entries ran.
    EXPECT_TRUE(global("ran")["dev"].isNil());
    EXPECT_TRUE(global("ran")["release"].isTrue());
    EXPECT_TRUE(global("ran")["plain"].isTrue());

    // The calendar is always the bonus edition's.
    EXPECT_TRUE(global("scenes")["calendar"].toLuaVar() == global("scenes")["calendar_extrava"].toLuaVar());
    // type() on each nxf member, joined, gives "functionfunction" only when start-up has installed
    // both as functions.
    EXPECT_EQ(evaluate("result = type(nxf.showQuitMessage) .. type(nxf.getShiftFiles)").toString(), "functionfunction");
    // The cursor position comes back as a table whose x and y must both be Lua numbers.
    EXPECT_EQ(evaluate("local p = nxf.getMouseCursorPos() result = type(p.x) .. type(p.y)").toString(), "numbernumber");
}

TEST_F(CorAppTest, TheDefaultVolumesGiveWayToSavedOnes)
{
    // One volume scenario: the Lua defaults script, an optional saved registry, and the music and
    // sound volumes expected after init.
    struct Case {
        const char* defaults;
        const char* savedSettings; // null: no saved file
        // The expected values are compared with EXPECT_DOUBLE_EQ, so 0.0 is what an unset or
        // rejected volume must read as.
        double music, sound;
    };
    // Traced: with only a music default of 0.7, music is 0.7 and sound reads 0.0. A string sound
    // default also leaves sound at 0.0. In the last case the saved musicvolume of 0.25 wins over
    // the 0.7 default, and sound keeps its 0.4 default because the saved table has no soundvolume.
    const Case cases[] = {
        {"defaultMusicVolume = 0.7", nullptr, 0.7, 0.0},
        {"defaultMusicVolume = 0.7 defaultSoundVolume = 'loud'", nullptr, 0.7, 0.0},
        {"defaultMusicVolume = 0.7 defaultSoundVolume = 0.4", "nxf.registry = { musicvolume = 0.25 }", 0.25, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaults);
        write("script/volumes.lua", c.defaults);
        // The app is made here but not yet initialized, so the saved registry written next is
        // already in place when init runs the SettingsManager entry.
        make(shellEntries("  { name = \"Lua\", files = { { file = \"script/volumes.lua\" } } },\n"
                          "  { name = \"SettingsManager\" },\n"));
        if (c.savedSettings)
            writeSaved("registry.lua", c.savedSettings);
        // init runs the entries in order: the Lua entry sets the default globals before the
        // SettingsManager entry builds the settings table.
        app->init();
        ASSERT_NE(app->getGameSettings(), nullptr);
        const LuaVar& settings = app->getGameSettings()->getTable();
        // Both volumes go through toLuaVar().toNumber(), so the string default of the second case
        // is expected to come out as 0.0.
        EXPECT_DOUBLE_EQ(settings["musicvolume"].toLuaVar().toNumber(), c.music);
        EXPECT_DOUBLE_EQ(settings["soundvolume"].toLuaVar().toNumber(), c.sound);
        // Each case stops its app, so the next case writes volumes.lua again and starts from a
        // freshly made application.
        stop();
    }
}

// The rows of the game's class list whose classes exist: name, kind, native class, Lua base.
TEST_F(CorAppTest, TheGamesClassesAreMadeByNameOnTheirLuaBases)
{
    // boxes collects the text of each message box. The hook answers Ok, so a report of an unknown
    // class returns at once and can be counted below.
    std::vector<std::string> boxes;
    setMessageBoxHook([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(request.text.str());
        return MessageBoxOk;
    });
    // No extra entries: only the shell's own start-up runs, which still registers the game's
    // classes with the factory.
    start(shellEntries(""));
    ObjectFactory& factory = *app->getObjectFactory();
    // baseOf uses rawget on the class and on its base, so only the fields stored on the tables
    // themselves count and no metatable lookup can answer. It returns nil when the class has no
    // __base.
    evaluate("function baseOf(name) local b = rawget(getClass(name), '__base') return b and rawget(b, '__className') end");

    // One factory check: the registration name handed to the factory, the class name the scripts
    // know, whether it is made as a GameNode, the expected Lua base, and an exact-type test.
    struct Row {
        const char* name;
        const char* luaClass;
        bool node;
        const char* luaBase;
        // typeid compares the most-derived dynamic type, so a subclass of the named class would
        // fail the row.
        std::function<bool(const LuaObject*)> isClass;
    };
    // Names and Lua classes differ only for Character, made as CorCharacter, and QueuePositiont,
    // made as QueuePosition. CorTrophyManager's row expects an empty string for its base.
    const Row rows[] = {
        {"FadeBlackTransition", "SceneTransitionFadeBlack", true, "SceneTransition",
         [](const LuaObject* o) { return typeid(*o) == typeid(SceneTransitionFadeBlack); }},
        {"SceneSplash", "SceneSplash", true, "CorScene",
         [](const LuaObject* o) { return typeid(*o) == typeid(SceneSplash); }},
        {"SelectionScene", "SelectionScene", true, "CorScene",
         [](const LuaObject* o) { return typeid(*o) == typeid(SelectionScene); }},
        {"SceneGame", "SceneGame", true, "CorScene",
         [](const LuaObject* o) { return typeid(*o) == typeid(SceneGame); }},
        {"CalendarScene", "CalendarScene", true, "CorScene",
         [](const LuaObject* o) { return typeid(*o) == typeid(CalendarScene); }},
        {"CorScene", "CorScene", true, "Scene", [](const LuaObject* o) { return typeid(*o) == typeid(CorScene); }},
        {"TypeLabel", "TypeLabel", true, "Label", [](const LuaObject* o) { return typeid(*o) == typeid(TypeLabel); }},
        {"PatchSprite", "PatchSprite", true, "Sprite",
         [](const LuaObject* o) { return typeid(*o) == typeid(PatchSprite); }},
        {"DaySprite", "DaySprite", true, "Sprite", [](const LuaObject* o) { return typeid(*o) == typeid(DaySprite); }},
        {"CorPlayer", "CorPlayer", false, "Player", [](const LuaObject* o) { return typeid(*o) == typeid(CorPlayer); }},
        {"Task", "Task", false, "Modifier", [](const LuaObject* o) { return typeid(*o) == typeid(Task); }},
        {"CallTask", "CallTask", false, "Task", [](const LuaObject* o) { return typeid(*o) == typeid(CallTask); }},
        {"LuaTask", "LuaTask", false, "Task", [](const LuaObject* o) { return typeid(*o) == typeid(LuaTask); }},
        {"WalkToTask", "WalkToTask", false, "Task", [](const LuaObject* o) { return typeid(*o) == typeid(WalkToTask); }},
        {"DirectionTask", "DirectionTask", false, "Task",
         [](const LuaObject* o) { return typeid(*o) == typeid(DirectionTask); }},
        {"WorkTask", "WorkTask", false, "Task", [](const LuaObject* o) { return typeid(*o) == typeid(WorkTask); }},
        {"QueueTask", "QueueTask", false, "WorkTask", [](const LuaObject* o) { return typeid(*o) == typeid(QueueTask); }},
        {"Queue", "Queue", false, "LuaObject", [](const LuaObject* o) { return typeid(*o) == typeid(Queue); }},
        {"QueueSpot", "QueueSpot", false, "LuaObject", [](const LuaObject* o) { return typeid(*o) == typeid(QueueSpot); }},
        {"QueuePositiont", "QueuePosition", false, "LuaObject",
         [](const LuaObject* o) { return typeid(*o) == typeid(QueuePosition); }},
        {"PlayAnimationTask", "PlayAnimationTask", false, "Task",
         [](const LuaObject* o) { return typeid(*o) == typeid(PlayAnimationTask); }},
        {"TasksAnimation", "TasksAnimation", false, "ModifierGroup",
         [](const LuaObject* o) { return typeid(*o) == typeid(TasksAnimation); }},
        {"Order", "Order", false, "LuaObject", [](const LuaObject* o) { return typeid(*o) == typeid(Order); }},
        {"Step", "Step", false, "LuaObject", [](const LuaObject* o) { return typeid(*o) == typeid(Step); }},
        {"Timer", "Timer", false, "LuaObject", [](const LuaObject* o) { return typeid(*o) == typeid(Timer); }},
        {"Animation", "Animation", false, "LuaObject", [](const LuaObject* o) { return typeid(*o) == typeid(Animation); }},
        {"Event", "Event", false, "LuaObject", [](const LuaObject* o) { return typeid(*o) == typeid(Event); }},
        {"CorTrophyManager", "CorTrophyManager", false, "",
         [](const LuaObject* o) { return typeid(*o) == typeid(CorTrophyManager); }},
        {"GameStatistics", "GameStatistics", false, "LuaObject",
         [](const LuaObject* o) { return typeid(*o) == typeid(GameStatistics); }},
        {"ShiftStatistics", "ShiftStatistics", false, "LuaObject",
         [](const LuaObject* o) { return typeid(*o) == typeid(ShiftStatistics); }},
        {"SpriteExt", "SpriteExt", true, "Sprite", [](const LuaObject* o) { return typeid(*o) == typeid(SpriteExt); }},
        {"Character", "CorCharacter", true, "Character", [](const LuaObject* o) { return typeid(*o) == typeid(CorCharacter); }},
        {"Hero", "Hero", true, "CorCharacter", [](const LuaObject* o) { return typeid(*o) == typeid(Hero); }},
        {"Station", "Station", true, "Object", [](const LuaObject* o) { return typeid(*o) == typeid(Station); }},
        {"Chair", "Chair", true, "Station", [](const LuaObject* o) { return typeid(*o) == typeid(Chair); }},
        {"Desk", "Desk", true, "Station", [](const LuaObject* o) { return typeid(*o) == typeid(Desk); }},
        {"Grid", "Grid", true, "Sprite", [](const LuaObject* o) { return typeid(*o) == typeid(Grid); }},
        {"Level", "Level", true, "Sprite", [](const LuaObject* o) { return typeid(*o) == typeid(Level); }},
        {"CorLevel", "CorLevel", true, "Level", [](const LuaObject* o) { return typeid(*o) == typeid(CorLevel); }},
        {"Area", "Area", true, "Sprite", [](const LuaObject* o) { return typeid(*o) == typeid(Area); }},
        {"TriggerSystem", "TriggerSystem", true, "SpriteExt", [](const LuaObject* o) { return typeid(*o) == typeid(TriggerSystem); }},
        {"TaskSystem", "TaskSystem", true, "GameNode", [](const LuaObject* o) { return typeid(*o) == typeid(TaskSystem); }},
        {"ThresholdSprite", "ThresholdSprite", true, "Sprite",
         [](const LuaObject* o) { return typeid(*o) == typeid(ThresholdSprite); }},
        {"Hints", "Hints", true, "GameNode", [](const LuaObject* o) { return typeid(*o) == typeid(Hints); }},
        {"OrderBalloon", "OrderBalloon", true, "SpriteExt",
         [](const LuaObject* o) { return typeid(*o) == typeid(OrderBalloon); }},
        {"Object", "Object", true, "SpriteExt", [](const LuaObject* o) { return typeid(*o) == typeid(Object); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The Lua side must show the expected base before the factory is asked for an instance.
        EXPECT_EQ(evaluate(std::string("result = baseOf('") + row.luaClass + "')").toString(), row.luaBase);
        // The description is a fresh table holding only the class field, so each row asks the
        // factory for nothing but the class.
        LuaVar description = app->getLuaState()->newTable();
        description["class"] = row.name;
        if (row.node) {
            // Node classes go through create and come back under the engine's own
            // reference-counted SmartPtr.
            SmartPtr<GameNode> node = factory.create(description);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(row.isClass(node.get()));
            // A new level is the current one until it is torn down.
            if (dynamic_cast<Level*>(node.get()))
                Level::destroy(gCurrentLevel);
            // The factory keeps no reference: the node goes with the pointer handed out.
            EXPECT_EQ(node->getRefCount(), 1);
            // The weak reference observes the node without owning it, so lock can only return null
            // once the last strong owner is gone.
            const WeakRef<GameNode> weak(node);
            // Dropping the only strong pointer must destroy the node, since the refcount check
            // above found no other owner.
            node.reset();
            EXPECT_EQ(weak.lock(), nullptr);
        } else {
            // Classes that are not nodes come from createShared as shared_ptr<BaseObject>, and are
            // cast back to LuaObject for the exact-type check.
            const std::shared_ptr<BaseObject> object = factory.createShared(description);
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(row.isClass(dynamic_cast<const LuaObject*>(object.get())));
        }
    }

    // Bases the script side did not know were declared before the classes on them (this start
    // made no scene manager, whose entry declares them too).
    EXPECT_EQ(evaluate("result = baseOf('Scene')").toString(), "Dialog");

    // A class the game does not have is reported and makes nothing.
    LuaVar unknown = app->getLuaState()->newTable();
    // KitchenSink is not among the game's registrations, so create must return null and report the
    // name once.
    unknown["class"] = "KitchenSink";
    EXPECT_EQ(factory.create(unknown), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with start position 0 can only match at the very beginning, so a result of 0 means the
    // box text begins with that prefix.
    EXPECT_EQ(boxes[0].rfind("Type not found: KitchenSink in Lua ", 0), 0u) << boxes[0];
    // Queue positions are made only under their misspelt registration name.
    LuaVar position = app->getLuaState()->newTable();
    position["class"] = "QueuePosition";
    // QueuePosition is the class name the scripts know, not a registration name, so this lookup
    // fails and adds a second box.
    EXPECT_EQ(factory.createShared(position), nullptr);
    EXPECT_EQ(boxes.size(), 2u);
    // The hook is cleared so later tests show their message boxes the usual way.
    setMessageBoxHook(nullptr);
}

// A level made current outside any scene is torn down by the application's own tear-down, while
// the script state it still uses exists.
class CountingLevel : public Level {
public:
    // The counter belongs to the test and must stay valid until the level's tear-down has run.
    explicit CountingLevel(int* count) : m_count(count) {}
    void onDestroy() override
    {
        // Each tear-down adds one, so the test can tell a single tear-down from none or from two.
        ++*m_count;
        // The tear-down may still reach the scripts.
        getLuaTable()["tornDown"] = true;
    }

private:
    // Not owned: the level only writes through it.
    int* m_count;
};

TEST_F(CorAppTest, ALevelStillCurrentAtTheEndIsTornDownOnce)
{
    start(shellEntries(""));
    int count = 0;
    {
        // Making the level is enough to make it current, as the assertion that follows checks; the
        // test never installs it anywhere itself.
        SmartPtr<Level> level(new CountingLevel(&count));
        ASSERT_EQ(gCurrentLevel.get(), level.get());
    }
    // The application's stop is the only tear-down the test triggers after the block ends.
    stop();
    // Exactly one: the level was torn down once, neither skipped nor repeated.
    EXPECT_EQ(count, 1);
    // After the tear-down no level is left current.
    EXPECT_FALSE(gCurrentLevel);
}

// The game registers every class of its class list, in the list's order. Each registration
// declares its class to the scripts at once, after any base the scripts did not know yet, so the
// declarations show the order: between two rows only the later row's unknown bases may come.
TEST_F(CorAppTest, TheGamesClassesAreRegisteredInTheOrderOfItsClassList)
{
    // The wrapper records each declaration's name and base in call order and then calls the
    // original, kept in link, so declaring still works. A class without a base is recorded with an
    // empty base.
    write("engine/core.lua", source("data/engine/core.lua") + R"(
declared = {}
local link = setupMetatable
function setupMetatable(name, baseName, ...)
    declared[#declared + 1] = { name = name, base = baseName or '' }
    return link(name, baseName, ...)
end
)");
    start(shellEntries(""));
    // The registration name and the class it declares.
    const std::pair<const char*, const char*> rows[] = {
        {"SceneTrophy", "SceneTrophy"}, {"FadeBlackTransition", "SceneTransitionFadeBlack"},
        {"SceneSplash", "SceneSplash"}, {"SelectionScene", "SelectionScene"}, {"SceneGame", "SceneGame"},
        {"CalendarScene", "CalendarScene"}, {"CorScene", "CorScene"}, {"CorDialog", "CorDialog"},
        {"DialogCredits", "DialogCredits"}, {"DialogMenu", "DialogMenu"}, {"DialogSettings", "DialogSettings"},
        {"DialogYesNo", "DialogYesNo"}, {"DialogShiftStart", "DialogShiftStart"},
        {"DialogShiftClose", "DialogShiftClose"}, {"EpisodeDialog", "EpisodeDialog"}, {"DialogHint", "DialogHint"},
        {"BalloonDialog", "BalloonDialog"}, {"DialogHelp", "DialogHelp"}, {"DialogStamboom", "DialogStamboom"},
        {"DialogStamboomItem", "DialogStamboomItem"}, {"DialogShopItem", "DialogShopItem"},
        {"DialogChoiceItem", "DialogChoiceItem"}, {"DialogLevelStart", "DialogLevelStart"},
        {"DialogLevelRestart", "DialogLevelRestart"}, {"DialogChoices", "DialogChoices"},
        {"DialogLevelDone", "DialogLevelDone"}, {"DialogUpsell", "DialogUpsell"},
        {"SceneScrapBooks", "SceneScrapBooks"}, {"DialogCharacterIntro", "DialogCharacterIntro"},
        {"TypeLabel", "TypeLabel"}, {"SwipeSprite", "SwipeSprite"}, {"PatchSprite", "PatchSprite"},
        {"DaySprite", "DaySprite"}, {"DialogNameInput", "DialogNameInput"},
        {"DialogPlayerSelect", "DialogPlayerSelect"}, {"CorPlayer", "CorPlayer"}, {"Task", "Task"},
        {"CallTask", "CallTask"}, {"LuaTask", "LuaTask"}, {"TasksAnimation", "TasksAnimation"},
        {"WalkToTask", "WalkToTask"}, {"DirectionTask", "DirectionTask"}, {"PlayAnimationTask", "PlayAnimationTask"},
        {"WorkTask", "WorkTask"}, {"QueueTask", "QueueTask"}, {"ExitTask", "ExitTask"},
        {"EntertainTask", "EntertainTask"}, {"ExitAllCharactersTask", "ExitAllCharactersTask"}, {"Queue", "Queue"},
        {"QueueSpot", "QueueSpot"}, {"QueuePositiont", "QueuePosition"}, {"Order", "Order"}, {"Step", "Step"},
        {"Timer", "Timer"}, {"Animation", "Animation"}, {"Event", "Event"}, {"CorTrophyManager", "CorTrophyManager"},
        {"GameStatistics", "GameStatistics"}, {"ShiftStatistics", "ShiftStatistics"}, {"SpriteExt", "SpriteExt"},
        {"Object", "Object"}, {"Character", "CorCharacter"}, {"Customer", "Customer"},
        {"StationaryCharacter", "StationaryCharacter"}, {"CustomerGroup", "CustomerGroup"}, {"Conveyor", "Conveyor"},
        {"Mirel", "Mirel"}, {"Station", "Station"}, {"Desk", "Desk"}, {"Counter", "Counter"},
        {"EventObject", "EventObject"}, {"Table", "Table"}, {"Chair", "Chair"},
        {"IngredientButton", "IngredientButton"}, {"Hero", "Hero"}, {"Grid", "Grid"}, {"Level", "Level"},
        {"CorLevel", "CorLevel"}, {"Area", "Area"}, {"Room", "Room"}, {"TaskSystem", "TaskSystem"},
        {"TriggerSystem", "TriggerSystem"}, {"EventBar", "EventBar"}, {"ThresholdSprite", "ThresholdSprite"},
        {"IngredientButton", "IngredientButton"}, {"Hints", "Hints"}, {"Tray", "Tray"},
        {"OrderBalloon", "OrderBalloon"}, {"Object", "Object"}, {"LoveMoment", "LoveMoment"},
        {"LoveMomentDialog", "LoveMomentDialog"}, {"ParallaxObject", "ParallaxObject"},
        {"ParallaxLayer", "ParallaxLayer"}, {"DialogExtrava", "DialogExtrava"},
    };

    // getCppClassNames is a table keyed by registration name, so each row's name is expected to
    // map to a true value.
    LuaVar names = app->getObjectFactory()->getCppClassNames();
    // The Lua record is copied into C++ pairs of class name and base, in declaration order.
    std::vector<std::pair<std::string, std::string>> declared;
    const LuaVar record = global("declared");
    // record.length() is the Lua length and the loop runs over Lua's 1-based indices.
    for (int i = 1; i <= record.length(); ++i) {
        LuaVar entry = record.at(i);
        declared.emplace_back(entry["name"].toLuaVar().toString().str(), entry["base"].toLuaVar().toString().str());
    }
    // The walk starts at the first row's own declaration, which must exist.
    auto at = std::find_if(declared.begin(), declared.end(), [](const auto& d) { return d.first == "SceneTrophy"; });
    ASSERT_NE(at, declared.end());
    // The first row's own unknown bases come just before it.
    while (at != declared.begin() && std::prev(at)->first == at->second)
        --at;
    // Rows are matched left to right against the declarations; the walk only moves forward.
    for (const auto& [name, luaClass] : rows) {
        SCOPED_TRACE(name);
        // Registration is checked by name, independently of where the declaration sits.
        EXPECT_TRUE(names[name].toLuaVar().isTrue());
        // Bases declared first, each the base of the declaration after it.
        while (at != declared.end() && at->first != luaClass && std::next(at) != declared.end()
               && std::next(at)->second == at->first)
            ++at;
        // Running off the end means this row's class was never declared after the previous row's
        // declaration.
        ASSERT_NE(at, declared.end());
        // Worked example: after CorPlayer, if Task's base Modifier was still unknown, the record
        // holds Modifier then Task with base Modifier. The walk stands on Modifier, sees that the
        // next entry's base is Modifier, steps forward to Task and stops there.
        ASSERT_EQ(at->first, luaClass);
        // Moving past the match keeps a declaration from serving two rows, so IngredientButton and
        // Object, listed twice, each need two declarations at their places.
        ++at;
    }
}

TEST_F(CorAppTest, AQuitRequestWithNoSceneToAskOnStopsAtOnce)
{
    // No scene manager is started, so there is no scene on which the quit question could be shown.
    start(shellEntries(""));
    // Without a scene, the request stops the application during this call, before any update.
    evaluate("nxf.showQuitMessage()");
    EXPECT_FALSE(app->isRunning());
}

TEST_F(CorAppTest, WebLinksCarryTheServicesQueryAndOnlyWebSchemes)
{
    // The expected query below takes g from the English entry of languageId and game from
    // onlineGameName.
    write("script/links.lua", "languageId = { English = 'en' } onlineGameName = 'corvellan-game'\n");
    // The PlayerManager entry is started as well, because the link is built with it running.
    start(shellEntries("  { name = \"Lua\", files = { { file = \"script/links.lua\" } } },\n"
                       "  { name = \"PlayerManager\" },\n"));
    std::vector<std::string> launched;
    // The hook keeps the last argument of each launch, the address handed out, and reports
    // success.
    setLaunchHook([&launched](const std::vector<std::string>& argv) {
        launched.push_back(argv.back());
        return true;
    });
    // The expected query lists its keys in alphabetical order, leaves partner empty and ends with
    // the device's unique id.
    const std::string query = "?ac=like&g=en&game=corvellan-game&game_pf=WIN&id=corvellan&mobredir=0&partner=&udid=" +
                              getUniqueDeviceId().str();
    struct Case {
        const char* base;
        std::string opened; // empty: nothing is launched
    };
    const Case cases[] = {
        {"www.example.test/like", "http://www.example.test/like" + query},
        {"https://www.example.test:8080/like", "https://www.example.test:8080/like" + query},
        {"javascript:alert(1)", ""},
        {"JavaScript://%0Aalert(1)", ""},
        {"file:///etc/passwd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        launched.clear();
        // openWebLink reads the base address from the global named by its first argument, so each
        // case rewrites that global.
        app->getLuaGlobal("facebookLikeURL") = c.base;
        // The test expects ac to take the action and id to take the last argument.
        app->openWebLink("facebookLikeURL", "like", "corvellan");
        if (c.opened.empty()) {
            // A rejected scheme must not reach the launch hook at all.
            EXPECT_TRUE(launched.empty());
        } else {
            ASSERT_EQ(launched.size(), 1u);
            EXPECT_EQ(launched[0], c.opened);
        }
    }
    setLaunchHook(nullptr);
    // The device id used in the query has sixteen characters.
    EXPECT_EQ(getUniqueDeviceId().length(), 16);
}

TEST_F(CorAppTest, ShiftFilesAreFoundByTheirNamesBeginningAtAnyDepth)
{
    // Four files: one at the top, one a level deeper, one whose name begins with a capital letter,
    // and one with another name.
    write("shifts/shift1.lua", "");
    write("shifts/sub/shift10.lua", "");
    write("shifts/Shift2.lua", "");
    write("shifts/other.lua", "");
    start(shellEntries(""));
    // Shift2.lua is not found, so the name check is case-sensitive; shift10.lua under sub is
    // found, so the search goes into subdirectories.
    const LuaVar found = evaluate("result = nxf.getShiftFiles('shift', 'shifts')");
    ASSERT_EQ(found.length(), 2);
    // The paths come back relative to the search root's parent, with the directory name in front,
    // in this order.
    EXPECT_EQ(found.at(1).toString(), "shifts/shift1.lua");
    EXPECT_EQ(found.at(2).toString(), "shifts/sub/shift10.lua");

    // A directory that does not exist gives an empty table rather than an error.
    EXPECT_EQ(evaluate("result = #nxf.getShiftFiles('shift', 'nowhere')").toNumber(), 0);
    // An empty prefix matches every file, so all four are listed.
    EXPECT_EQ(evaluate("result = #nxf.getShiftFiles('', 'shifts')").toNumber(), 4);
}

TEST_F(CorAppTest, TelemetryReportsTheBuildTypeAndNotesTheEdition)
{
    // Only the DataGatherer entry is added, so the telemetry seen here is what start-up itself
    // records.
    start(shellEntries("  { name = \"DataGatherer\" },\n"));
    ASSERT_NE(app->getDataGatherer(), nullptr);
    const LuaVar& telemetry = app->getDataGatherer()->getData();
    // The build type in the telemetry's game data is the bonus edition's name.
    EXPECT_EQ(telemetry["game_data"]["buildType"].toString(), "extrava");
    const LuaVar edition = app->getDataGatherer()->getSessionTable("edition");
    ASSERT_EQ(edition.length(), 1);
    // Start-up notes the edition exactly once in the session table, with a datetime string.
    EXPECT_TRUE(edition.at(1)["datetime"].isString());
}

} // namespace
