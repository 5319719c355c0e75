// The level as scripts see it: every name with its access, music settings and fades, pausing,
// selection, the read-only values, the searches, and the random point of a mask.
#include "LevelFixture.h"
#include "SilentSoundFixture.h"

#include "engine/app/Random.h"
#include "engine/media/ResourceStream.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceMask.h"
#include "game/objects/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// Builds one level with layers per test, after registering the factories its scripts need. The
// `object` helper puts named objects on its game layer and binds each as a Lua global of the same
// name.
class LevelScriptTest : public test::LevelTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so `app` and `state` exist before anything is registered on
        // them.
        LevelTest::SetUp();
        // Without this factory, descriptions with class 'Object' from `object()` or
        // `level:add{...}` could not be created.
        app->getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        // Mask resources listed with class "Mask" in a resource file are built through this shared
        // factory, as in the mask test.
        app->getObjectFactory()->registerSharedFactory("Mask", std::make_shared<SharedFactoryOf<ResourceMask>>());
        // The level is made only after both factories are registered, so anything it creates can
        // already use them.
        level = makeLevelWithLayers();
    }
    void TearDown() override
    {
        // The fixture's reference is dropped before the base teardown runs, while everything the
        // base fixture set up is still in place.
        level.reset();
        LevelTest::TearDown();
    }

    // The name is spliced unquoted into a Lua string and used as a global, so it must be a plain
    // identifier. For example, object("a", 30, 40) runs "return {class = 'Object', name = 'a', x =
    // 30, y = 40}".
    SmartPtr<Object> object(const char* name, int x = 0, int y = 0)
    {
        const std::string code = std::string("return {class = 'Object', name = '") + name +
                                 "', x = " + std::to_string(x) + ", y = " + std::to_string(y) + "}";
        SmartPtr<Object> made = SmartPtr<Object>::dynamicCast(app->getObjectFactory()->create(run(code.c_str())));
        level->getGameLayer()->addChild(made.get());
        // Binding the global to the object's Lua table lets scripts compare results directly, as
        // in `level:getObject('b') == b`.
        state->getGlobals()[name] = made->getLuaTable();
        return made;
    }

    // Runs the chunk and reads its single result as a float.
    float number(const char* code) { return run(code).toFloat(); }

    SmartPtr<Level> level;
};

} // namespace

TEST_F(LevelScriptTest, EveryNameWithItsAccess)
{
    // r: read only (an assignment changes nothing), w: write only, rw: both, m: a method.
    struct Name {
        const char* name;
        const char* access;
    };
    // Each entry is checked against the Level class tables: methods in the class itself,
    // properties in `__getters` and `__setters`.
    const Name names[] = {
        {"selfInputActive", "rw"},
        {"childrenInputActive", "rw"},
        {"inputActive", "w"},
        {"resetInputState", "m"},
        {"gameLayer", "r"},
        {"event", "r"},
        {"isGamePlayLevel", "rw"},
        {"selectedObject", "rw"},
        {"elapsedTime", "r"},
        {"levelDuration", "r"},
        {"elapsedTimeFraction", "r"},
        {"music", "rw"},
        {"musicMood", "rw"},
        {"quickFade", "rw"},
        {"systemLayer", "r"},
        {"topLayer", "r"},
        {"shopLayer", "r"},
        {"fadeLayer", "r"},
        {"needsToAddLevelTime", "r"},
        {"isPlaying", "r"},
        {"defaultSection", "r"},
        {"iconSection", "r"},
        {"mouseOverObject", "r"},
        {"triggerSystem", "r"},
        {"isPaused", "r"},
        {"timerActive", "w"},
        {"allowSkipButton", "w"},
        {"gridPathTuringPenalty", "w"},
        {"setMusicAndMood", "m"},
        {"fadeMusic", "m"},
        {"pauseMusic", "m"},
        {"incPaused", "m"},
        {"decPaused", "m"},
        {"onMouseDown", "m"},
        {"onMouseUp", "m"},
        {"onClick", "m"},
        {"onObjectDrop", "m"},
        {"onMessageClick", "m"},
        {"handleTrigger", "m"},
        {"resetSelectedObject", "m"},
        {"cancelSelectedObject", "m"},
        {"addShowObjectKeyword", "m"},
        {"getObject", "m"},
        {"getStation", "m"},
        {"getSpriteExt", "m"},
        {"getCharacter", "m"},
        {"getDesk", "m"},
        {"add", "m"},
        {"startStory", "m"},
        {"endStory", "m"},
        {"getPointInMask", "m"},
        {"getCharacters", "m"},
        {"getObjects", "m"},
        {"canWalkFromTo", "m"},
        {"canWalkTo", "m"},
        {"calcValue", "m"},
        {"calcValueI", "m"},
        {"targetToWorldPos", "m"},
        {"hasResource", "m"},
    };
    // The class table's `__getters` and `__setters` are read with rawget below, so no metatable
    // fallback can make a missing entry look present.
    run("L = getClass('Level')");
    for (const Name& n : names) {
        SCOPED_TRACE(n.name);
        const std::string access = n.access;
        const std::string getter = std::string("rawget(L.__getters, '") + n.name + "')";
        const std::string setter = std::string("rawget(L.__setters, '") + n.name + "')";
        // A name found directly in the class table is a method; a property must never appear
        // there.
        const std::string method = std::string("rawget(L, '") + n.name + "')";
        // A method must be a function and must have no getter of the same name, or reading it as a
        // field would shadow the call.
        if (access == "m") {
            EXPECT_TRUE(check(("return type(" + method + ") == 'function' and " + getter + " == nil").c_str()));
            continue;
        }
        // Only write-only names lack a getter.
        EXPECT_TRUE(check(("return (" + getter + " ~= nil) == " + (access == "w" ? "false" : "true")).c_str()));
        // Every property, read-only ones included, has a setter entry. For "r" names that entry
        // swallows the assignment, which the block below checks.
        EXPECT_TRUE(check(("return " + setter + " ~= nil and " + method + " == nil").c_str()));
        if (access == "r") {
            // The assignment must not land in the level's own table, where it would hide the getter.
            run((std::string("level['") + n.name + "'] = 'written'").c_str());
            EXPECT_TRUE(check((std::string("return rawget(level, '") + n.name + "') == nil and level['" + n.name +
                               "'] ~= 'written'").c_str()));
        }
    }
    // No name beginning with "cpp_" may remain visible in the class table.
    EXPECT_TRUE(check("for k in pairs(L) do if type(k) == 'string' and k:sub(1, 4) == 'cpp_' then return false end "
                      "end return true"));

    // Writes every writable property in one chunk, then reads the C++ fields back.
    run("level.isGamePlayLevel = false level.music = 'M' level.musicMood = 'calm' level.quickFade = 1 "
        "level.timerActive = false level.allowSkipButton = false level.gridPathTuringPenalty = 7.9");
    EXPECT_FALSE(level->isGamePlayLevel);
    EXPECT_EQ(level->music, "M");
    EXPECT_EQ(level->musicMood, "calm");
    // `quickFade = 1` arrives as true: a number counts as set.
    EXPECT_TRUE(level->quickFade);
    EXPECT_FALSE(level->timerActive);
    EXPECT_FALSE(level->allowSkipButton);
    // 7.9 is truncated to 7 on the way in.
    EXPECT_EQ(level->getGridPathTurningPenalty(), 7);
    EXPECT_TRUE(check("return level.music == 'M' and level.quickFade == true and level.isGamePlayLevel == false"));
    // Reading the same getter twice gives values that compare equal.
    EXPECT_TRUE(check("return level.gameLayer ~= nil and level.gameLayer == level.gameLayer"));
}

TEST_F(LevelScriptTest, MusicAndMoodFromTextsAndTables)
{
    struct Case {
        const char* call;
        const char* music;
        const char* mood;
        bool quickFade;
    };
    // A lone string is the mood and leaves the music alone. A string followed by true is the music
    // with quick fade, and two strings are music then mood. The table form reads the same
    // positions, or the names `music`, `mood` and `quickFade`. An argument of the wrong type
    // changes nothing.
    const Case cases[] = {
        {"level:setMusicAndMood('calm')", "GAME", "calm", false},
        {"level:setMusicAndMood('GAME2', true)", "GAME2", "", true},
        {"level:setMusicAndMood{'GAME2', true}", "GAME2", "", true},
        {"level:setMusicAndMood('A', 'B', true)", "A", "B", true},
        {"level:setMusicAndMood{music = 'M', mood = 'happy', quickFade = true}", "M", "happy", true},
        // The named field comes before the position; the wrong type falls through to the next.
        {"level:setMusicAndMood{'P', 'Q', music = 'N', mood = 3}", "N", "Q", false},
        {"level:setMusicAndMood(42)", "GAME", "", false},
        {"level:setMusicAndMood{}", "GAME", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Every case starts from music "GAME", an empty mood and no quick fade, so a field left
        // untouched still shows these values, as with `setMusicAndMood(42)`.
        level->music = "GAME";
        level->musicMood = "";
        level->quickFade = false;
        run(c.call);
        EXPECT_EQ(level->music, c.music);
        EXPECT_EQ(level->musicMood, c.mood);
        EXPECT_EQ(level->quickFade, c.quickFade);
    }
}

TEST_F(LevelScriptTest, PauseCountsSwitchTheNodeAndTheAnimationRoot)
{
    // No sound manager here: pausing still pauses everything else.
    struct Step {
        const char* call;
        bool paused;
    };
    // Each step checks that three views of pausing agree: the level's suspension, its animation
    // root and the script getter `isPaused`.
    const Step steps[] = {
        {"level:incPaused()", true},  {"level:decPaused()", false}, {"level:incPaused()", true},
        {"level:incPaused()", true},  {"level:decPaused()", true},  {"level:decPaused()", false},
        // Unclamped: one below 0 needs two to pause again.
        {"level:decPaused()", false}, {"level:incPaused()", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.call);
        run(s.call);
        EXPECT_EQ(level->isSuspended(), s.paused);
        EXPECT_EQ(level->getOwnAnimationRoot()->isPaused(), s.paused);
        EXPECT_TRUE(check((std::string("return level.isPaused == ") + (s.paused ? "true" : "false")).c_str()));
    }
    EXPECT_EQ(level->getPauseCount(), 0);
}

TEST_F(LevelScriptTest, StoriesElapsedFractionAndSections)
{
    // Two stories are started; while any runs, the level is not playing and adds no level time.
    run("level:startStory(true, true) level:startStory()");
    EXPECT_TRUE(check("return level.isPlaying == false and level.needsToAddLevelTime == false"));
    // Three ends after two starts leave the count at 0 rather than below it, and the level plays
    // again.
    run("level:endStory() level:endStory() level:endStory()");
    EXPECT_EQ(level->getStoryCount(), 0);
    EXPECT_TRUE(check("return level.isPlaying"));

    struct Fraction {
        float elapsed;
        int32_t duration;
        float fraction;
    };
    // The fraction is elapsed / duration; a duration of 0 gives 1. For example, 250 / 1000 = 0.25,
    // and 1500 / 1000 = 1.5 is not capped.
    for (const Fraction& f : {Fraction{0, 0, 1.0f}, Fraction{700, 0, 1.0f}, Fraction{250, 1000, 0.25f},
                              Fraction{1500, 1000, 1.5f}}) {
        level->elapsedTime = f.elapsed;
        level->levelDuration = f.duration;
        EXPECT_FLOAT_EQ(number("return level.elapsedTimeFraction"), f.fraction) << f.elapsed << " " << f.duration;
    }

    struct Section {
        const char* value;
        const char* section;
        const char* icons;
    };
    // `resourceSection` is turned to text when it is a string, boolean or number; nil or a table
    // gives "". The icon section appends "_icons", so 'kitchen' gives "kitchen_icons", while nil
    // gives "".
    for (const Section& s : {Section{"nil", "", ""}, Section{"'kitchen'", "kitchen", "kitchen_icons"},
                             Section{"true", "true", "true_icons"}, Section{"3", "3", "3_icons"},
                             Section{"{}", "", ""}}) {
        // rawset puts the value in the level's own table, bypassing any setter, so only the
        // getters' reading of it is tested.
        run((std::string("rawset(level, 'resourceSection', ") + s.value + ")").c_str());
        EXPECT_EQ(level->getDefaultSection(), s.section) << s.value;
        EXPECT_TRUE(check((std::string("return level.iconSection == '") + s.icons + "'").c_str())) << s.value;
    }
}

TEST_F(LevelScriptTest, SelectionEndsForTheWholeGroup)
{
    SmartPtr<Object> a = object("a");
    SmartPtr<Object> b = object("b");
    // `b` joins `a`'s controller, so selection state is shared by the group.
    run("a:addObjectToController(b)");
    a->getObjectController()->setSelected(true);
    a->getObjectController()->setClickable(false);

    run("level.selectedObject = b");
    EXPECT_EQ(level->getSelectedObject(), b.get());
    // Selecting `b` alone marks both group members as selected.
    EXPECT_TRUE(a->isSelected() && b->isSelected());
    run("level:resetSelectedObject()");
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    // Resetting clears selection but keeps the controller's unclickable state; only cancelling
    // (below) makes both members clickable again.
    EXPECT_FALSE(a->getClickableFlag());

    run("level.selectedObject = a");
    run("level:cancelSelectedObject()");
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    EXPECT_TRUE(a->getClickableFlag());
    EXPECT_TRUE(b->getClickableFlag());

    // A value that is no object clears the selection without telling anyone.
    run("level.selectedObject = a");
    // `a` is marked selected directly, so the next assignment shows whether anyone is told.
    a->setSelected(true);
    run("level.selectedObject = 'a'");
    EXPECT_EQ(level->getSelectedObject(), nullptr);
    // The string clears the level's pointer but `a` keeps its flag. A later reset, with nothing
    // selected, leaves it as well.
    EXPECT_TRUE(a->isSelected());
    run("level:resetSelectedObject()");
    EXPECT_TRUE(a->isSelected());
}

TEST_F(LevelScriptTest, SearchesPositionsAndValues)
{
    SmartPtr<Object> a = object("a", 30, 40);
    SmartPtr<Object> b = object("b", 0, 50);
    EXPECT_TRUE(check("return level:getObject('b') == b and level:getObject('nobody') == nil"));
    EXPECT_TRUE(check("return level:getSpriteExt('a') == a"));
    // Objects come back in the order they were added to the game layer.
    EXPECT_TRUE(check("local t = level:getObjects() return #t == 2 and t[1] == a and t[2] == b"));

    // No self: the one argument is the target.
    EXPECT_TRUE(check("local p = level.targetToWorldPos{x = 1.5, y = 2} return p.x == 1.5 and p.y == 2"));
    // An object target yields its position, (30, 40) for `a`. A string is looked up by name first,
    // giving `b` at (0, 50).
    EXPECT_TRUE(check("local p = level.targetToWorldPos(a) return p.x == 30 and p.y == 40"));
    EXPECT_TRUE(check("local p = level.targetToWorldPos('b') return p.x == 0 and p.y == 50"));

    // `getDifficultyValue` is overridden as the identity, so `calcValue` returns the raw entry
    // from `level.values`. `calcValueI` turns -2.7 into -2, toward zero.
    run("function level:getDifficultyValue(entry) return entry end level.values = {speed = -2.7}");
    EXPECT_FLOAT_EQ(number("return level:calcValue('speed')"), -2.7f);
    EXPECT_EQ(number("return level:calcValueI('speed')"), -2.0f);
    // With no 'absent' in `level.values`, the call yields 4, the table's second entry.
    EXPECT_FLOAT_EQ(number("return level:calcValue{'absent', 4}"), 4.0f);

    // Walk checks, triggers and objects from descriptions reach the level's own operations.
    EXPECT_TRUE(check("return level:canWalkTo{x = 5, y = 5} and level:handleTrigger('other', 1) == false"));
    // `add` builds from the description through the registered Object factory and places the
    // result where `getObject` finds it.
    EXPECT_TRUE(check("local made = level:add{class = 'Object', name = 'c'} return made ~= nil and made == "
                      "level:getObject('c')"));

    // The same keyword added twice is kept twice.
    run("level:addShowObjectKeyword('night') level:addShowObjectKeyword('night')");
    EXPECT_EQ(level->getShowKeywords(), (NXVector<utf8string>{"night", "night"}));

    // Without a game layer the searches find nothing and the collector gives an empty table.
    level->setGameLayer(SmartPtr<Layer>());
    // Even with no game layer, the collector still returns a table, not nil.
    EXPECT_TRUE(check("local t = level:getObjects() return type(t) == 'table' and #t == 0"));
    EXPECT_TRUE(check("return level:getObject('a') == nil"));
}

TEST_F(LevelScriptTest, APointInAMaskProbesOnlyItsFirstFrame)
{
    // A 4 x 2 mask whose only set pixel is (3, 1): in the second row, so in the second of two frames.
    NX2Test::PngSpec spec{4, 2, 0, 8, std::vector<uint16_t>(8, 0), {}};
    // Index = row * width + column = 1 * 4 + 3 = 7, the last of the 8 samples.
    spec.samples[1 * 4 + 3] = 255;
    folder.write("gfx/dot.png", NX2Test::makePng(spec));
    // All three masks share one image: "two" splits it into two frames, and "none" has its frames
    // set to 0 below.
    folder.write("masks.lua", R"(resourceList = {
        {class = "Mask", id = "one", bitMask = "gfx/dot.png", sections = "default"},
        {class = "Mask", id = "two", bitMask = "gfx/dot.png", frames = 2, sections = "default"},
        {class = "Mask", id = "none", bitMask = "gfx/dot.png", sections = "default"},
    })");
    resources->addResourceFile("masks.lua");
    resources->readResourceList();
    // A fixed seed makes the level's draws repeatable, so a second generator can replay them.
    setRandom(std::make_shared<Random>(7));

    // With a single frame, the only set pixel is the one found.
    EXPECT_TRUE(check("local p = level:getPointInMask('one') return p.x == 3 and p.y == 1"));
    // An unknown mask id gives nil rather than a point.
    EXPECT_TRUE(check("return level:getPointInMask('nothing') == nil"));

    // Two frames of one row each: the set pixel is never probed; 1000 probes draw a column and a row.
    Random expected(getRandom()->state() ^ 0x5DEECE66DULL);
    for (int i = 0; i < 2000; ++i)
        expected.nextInt(0, 2);
    EXPECT_TRUE(check("return level:getPointInMask('two') == nil"));
    // Equal states show that exactly those 2000 draws were made, no more and no fewer.
    EXPECT_EQ(getRandom()->state(), expected.state());

    // No frames: nothing to probe, no number drawn.
    resources->getMask("none")->setFrames(0);
    // The state is saved so that any draw would show as a change.
    const uint64_t before = getRandom()->state();
    EXPECT_TRUE(check("return level:getPointInMask('none') == nil"));
    EXPECT_EQ(getRandom()->state(), before);
}

namespace {

// Repeats the level script fixture with a silent sound manager, adding one streamed tune for the
// music tests.
class LevelScriptSoundTest : public test::WithSilentSound<LevelScriptTest> {
protected:
    void SetUp() override
    {
        WithSilentSound<LevelScriptTest>::SetUp();
        // Stream resources are built with the fixture's sound manager, so the tune plays through
        // it.
        app->getObjectFactory()->registerSharedFactory(
            "Stream", std::make_shared<SharedFactoryWith<ResourceStream, SoundManager>>(sound.get()));
        const std::vector<uint8_t> ogg =
            ::fixtures::oggFile(::fixtures::sinePcm(88200, 2, 44100, 300.0), 2, 44100, 0.0f);
        // The generated Ogg data is written as a file, so the resource list can refer to it by
        // path.
        folder.write("tune.ogg", std::string(ogg.begin(), ogg.end()));
        folder.write("music.lua", R"(resourceList = { ["tune.ogg"] = { class = "Stream", id = "tune", sections = "music" } })");
        // The list must be added before it is read; only then can `getStream("tune")` find the
        // tune.
        resources->addResourceFile("music.lua");
        resources->readResourceList();
    }
};

} // namespace

TEST_F(LevelScriptSoundTest, FadesTakePositionsOrNamesAndPausingHoldsTheLoops)
{
    const std::shared_ptr<SoundStream> tune = resources->getStream("tune");
    ASSERT_NE(tune, nullptr);
    // Makes the tune the current music, the stream that `fadeMusic` acts on.
    sound->playMusic(0, 0, tune, 0, 1.0f);
    ASSERT_EQ(sound->getMusic(), tune);

    // Each call starts from full volume with no fade running. It returns the target and rate the
    // script call left on the stream.
    auto fade = [&](const char* call) {
        tune->level = 1.0f;
        tune->target = 1.0f;
        tune->rate = 0.0f;
        run(call);
        return std::pair{tune->target, tune->rate};
    };
    const auto byPosition = fade("level:fadeMusic(0.5, 2000)");
    EXPECT_EQ(byPosition.first, 0.5f);
    EXPECT_NE(byPosition.second, 0.0f);
    // Named fields give the same fade as positions.
    EXPECT_EQ(fade("level:fadeMusic{volume = 0.5, duration = 2000}"), byPosition);
    // 2000.9 gives the same fade as 2000: the fraction is dropped.
    EXPECT_EQ(fade("level:fadeMusic{0.5, 2000.9}"), byPosition);
    // With no arguments the fade goes to volume 0 over 1000, the same as `fadeMusic(0, 1000)`.
    EXPECT_EQ(fade("level:fadeMusic()"), fade("level:fadeMusic(0, 1000)"));
    EXPECT_EQ(fade("level:fadeMusic()").first, 0.0f);
    // Fading leaves the level's music name unchanged.
    EXPECT_EQ(level->music, "GAME");

    sound->loopSound("ping:sound");
    ASSERT_EQ(sound->getLoops().count("ping:sound"), 1u);
    // The first channel playing the loop is read back through the audio layer after each pause
    // change.
    const int32_t channel = *sound->getLoops().at("ping:sound").begin();
    audio::ChannelSettings settings;
    // Pausing the level also pauses the looping channel.
    run("level:incPaused()");
    ASSERT_TRUE(audio::channelSettings(channel, settings));
    EXPECT_TRUE(settings.paused);
    EXPECT_TRUE(level->isSuspended());
    // Unpausing lets the loop's channel run again.
    run("level:decPaused()");
    ASSERT_TRUE(audio::channelSettings(channel, settings));
    EXPECT_FALSE(settings.paused);
}
