// The running level: level time, the event's tick and inactivity warning, the music choice and the
// score that floaters move.
#include "RunningLevelFixture.h"
#include "SilentSoundFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/Log.h"
#include "engine/media/ResourceStream.h"
#include "engine/modifiers/ModifierBlink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NX2;

namespace {

using LevelRunTest = NX2::test::RunningLevelTest;

} // namespace

TEST_F(LevelRunTest, LevelTimeRunsScaledOnlyWithTheTimerAPlayerAndOutsideStories)
{
    // With this multiplier each tick adds 1.5 times its milliseconds to the level time, so the
    // first tick of 20 ms moves elapsedTime from 0 to 30.
    run("level.values = {levelTimeSpeedMultiplier = 1.5}");
    // The blink is set only so the story section below can show that it keeps moving while the
    // level clock stands still.
    level->setHighlightBlink(
        std::make_shared<ModifierBlink>(100, 100, 100, 0, 0, CurvePair(curveLinear, curveLinear), 0.0f, 1.0f));
    level->createTaskSystem();
    // The event's onTick adds each tick's milliseconds to the script global seen, so eventTime()
    // reads the event's own running total.
    level->createEvent(run("return {class = 'Event', onTick = function(self, ms) seen = (seen or 0) + ms end}"));
    EXPECT_TRUE(check("return level.event == event and event ~= nil"));
    auto eventTime = [this] { return run("return seen or 0").toInt(); };

    // The first tick gives the worked numbers: 20 × 1.5 = 30 of level time, and the event sees the
    // unscaled 20.
    level->tick(20);
    EXPECT_FLOAT_EQ(level->elapsedTime, 30.0f);
    EXPECT_EQ(eventTime(), 20);

    // Without the timer or without a player the clock stands; the event goes on.
    level->timerActive = false;
    level->tick(20);
    EXPECT_FLOAT_EQ(level->elapsedTime, 30.0f);
    EXPECT_EQ(eventTime(), 40);
    level->timerActive = true;

    // Clearing the current player stops the level clock the same way the timer flag does; the
    // player is restored right after so later steps run with one.
    players->setCurrentPlayer(nullptr);
    level->tick(20);
    EXPECT_FLOAT_EQ(level->elapsedTime, 30.0f);
    EXPECT_EQ(eventTime(), 60);
    players->setCurrentPlayer(player);

    // A story takes the level out of adding level time: neither the clock nor the event moves,
    // while the scripted animations and the highlight blink go on.
    run("taskSystem.onAnimationStarted = function(self, a) started = a.name end "
        "taskSystem.onAnimationFinished = function(self, a) finished = a.name end "
        "taskSystem:newAnimation({name = 'scene'}, {})");
    // Once the story has started, needsToAddLevelTime() must be false, and the tick of 50 ms below
    // leaves both elapsedTime and the event's total unchanged.
    level->startStory(false, false);
    ASSERT_FALSE(level->needsToAddLevelTime());
    const float alpha = level->getHighlightBlink()->getCurrentAlpha();
    level->tick(50);
    EXPECT_FLOAT_EQ(level->elapsedTime, 30.0f);
    EXPECT_EQ(eventTime(), 60);
    EXPECT_NE(level->getHighlightBlink()->getCurrentAlpha(), alpha);
    // The empty 'scene' animation both starts and finishes during the story tick, which shows the
    // task system still runs while level time is held.
    EXPECT_TRUE(check("return started == 'scene' and finished == 'scene'"));
    // Both endStory calls are made before the count is checked. At 0 the clock runs again: 30 + 20
    // × 1.5 = 60, and the event's total reaches 80.
    level->endStory(false);
    level->endStory(false);
    EXPECT_EQ(level->getStoryCount(), 0);
    level->tick(20);
    EXPECT_FLOAT_EQ(level->elapsedTime, 60.0f);
    EXPECT_EQ(eventTime(), 80);
}

TEST_F(LevelRunTest, SkippingTheStoryRunsEveryAnimationToItsEndAndRecordsTheSkip)
{
    // The gatherer is installed on the app so the skip can leave a record that the test reads back
    // from the "SkipStory" session table.
    auto gatherer = std::make_shared<DataGatherer>(state);
    app->setDataGatherer(gatherer);
    level->createTaskSystem();
    run("finished = {} taskSystem.onAnimationStarted = function() end taskSystem.onTaskStart = function() end "
        "taskSystem.onTaskFinish = function() end "
        "taskSystem.onAnimationFinished = function(self, a) table.insert(finished, a.name) end "
        "local a = taskSystem:newAnimation({name = 'long', allowAutoSkip = false}, {}) "
        "a:add({class = 'Task', duration = 600000}) "
        "taskSystem:newAnimation({name = 'after'}, {})");
    // The empty 'after' animation finishes during this tick, while 'long' keeps its 600000 ms
    // task, so one animation is left.
    level->tick(16);
    ASSERT_EQ(level->getTaskSystem()->getAnimations().size(), 1u);

    // The player's own skip passes an animation that refuses the skip-all.
    level->skipStory();
    // The skip ends 'long' even though it sets allowAutoSkip = false, and its finish hook runs
    // then, which gives the order "after long".
    EXPECT_TRUE(level->getTaskSystem()->getAnimations().empty());
    EXPECT_EQ(run("return table.concat(finished, ' ')").toString(), "after long");
    EXPECT_EQ(gatherer->getSessionTable("SkipStory").length(), 1);
    // The gatherer is detached so no other test writes into it.
    app->setDataGatherer(nullptr);
}

TEST_F(LevelRunTest, TheInactivityWarningAsksFromItsShareOfTheLevelTimeUntilTheScriptAnswersTrue)
{
    std::shared_ptr<Event> event = makeEvent(R"(
        inactivityWarningFraction = 0.5, inactivityWarningProgress = 0.2,
        onTick = function(self, ms) ticks = (ticks or 0) + ms end,
        getProgress = function(self) asked = (asked or 0) + 1 return progress end,
        onInactivity = function(self, fraction) table.insert(warned, fraction) return answer end)");
    ASSERT_NE(event, nullptr);
    EXPECT_FLOAT_EQ(event->inactivityWarningFraction, 0.5f);
    EXPECT_FLOAT_EQ(event->inactivityWarningProgress, 0.2f);
    run("warned = {} progress = 0.1");
    // With a fraction of 0.5 and 60000 ms, the warning becomes due at 30000 ms of level time.
    level->levelDuration = 60000;

    // One millisecond before the share, the event still ticks, but getProgress is never asked.
    level->elapsedTime = 29999.0f;
    event->update(16);
    EXPECT_EQ(run("return ticks").toInt(), 16);
    EXPECT_TRUE(run("return asked").isNil());

    // At the share: asked every tick while the answer is not true.
    level->elapsedTime = 30000.0f;
    // Each tick at or past the share asks for progress and calls onInactivity with the level-time
    // fraction, here 30000 / 60000 = 0.5. A nil answer keeps the warning armed.
    event->update(16);
    event->update(16);
    EXPECT_EQ(run("return #warned").toInt(), 2);
    EXPECT_FLOAT_EQ(run("return warned[1]").toFloat(), 0.5f);
    run("answer = true");
    event->update(16);
    EXPECT_EQ(run("return #warned").toInt(), 3);
    // A true answer disarms the warning by making its fraction negative, so the next update asks
    // for progress no more; asked stays at 3.
    EXPECT_LT(event->inactivityWarningFraction, 0.0f);
    event->update(16);
    EXPECT_EQ(run("return asked").toInt(), 3);
    EXPECT_EQ(run("return #warned").toInt(), 3);

    // Progress above the warning's keeps it armed; equality fires. A numeric text counts as its number.
    event->inactivityWarningFraction = 0.5f;
    // The text '0.25' counts as 0.25, which is above the 0.2 warning progress, so nothing fires.
    // The number 0.2 is equal to it and does fire.
    run("progress = '0.25'");
    event->update(16);
    EXPECT_EQ(run("return #warned").toInt(), 3);
    run("progress = 0.2");
    event->update(16);
    EXPECT_EQ(run("return #warned").toInt(), 4);

    // Without a duration the fraction is 1, so an armed warning fires from the start.
    event->inactivityWarningFraction = 0.9f;
    // With a duration of 0 the level-time fraction is 1.0, so a warning armed at 0.9 fires at
    // elapsed 0 and is handed 1.0.
    level->levelDuration = 0;
    level->elapsedTime = 0.0f;
    event->update(16);
    EXPECT_EQ(run("return #warned").toInt(), 5);
    EXPECT_FLOAT_EQ(run("return warned[5]").toFloat(), 1.0f);
}

TEST_F(LevelRunTest, EventHooksTheScriptLeftOutAnswerFalseWithoutALogLine)
{
    std::vector<std::string> logged;
    // The hook gathers every log line, so the check below can show that the hooks the script left
    // out do not log.
    setLogHook([&logged](const utf8string& line) { logged.push_back(line.str()); });
    // Both the fraction and the duration are 0, so the update reaches the inactivity check even
    // though no onInactivity exists.
    std::shared_ptr<Event> bare = makeEvent("inactivityWarningFraction = 0");
    ASSERT_NE(bare, nullptr);
    level->levelDuration = 0;
    bare->update(16);
    EXPECT_FALSE(bare->onMouseDown(1.0f, 2.0f));
    EXPECT_FALSE(bare->onMouseUp(1.0f, 2.0f));
    EXPECT_FALSE(bare->onGuiIconClick());
    EXPECT_FALSE(bare->onMouseMoved(1.0f, 2.0f, true));
    EXPECT_FALSE(bare->onObjectClicked(nullptr));
    EXPECT_TRUE(bare->getProductNames().empty());
    EXPECT_TRUE(logged.empty());
    setLogHook(nullptr);

    std::shared_ptr<Event> event = makeEvent(R"(
        onMouseDown = function(self, x, y) return x + y == 3 end,
        onMouseUp = function(self, x, y) return y == 2 end,
        onGuiIconClick = function() return 1 end,
        onMouseMoved = function(self, x, y, held) return held end,
        onClick = function(self, object) return object == self end)");
    EXPECT_TRUE(event->onMouseDown(1.0f, 2.0f));
    EXPECT_TRUE(event->onMouseUp(1.0f, 2.0f));
    // Any answer that Lua treats as true counts, so the number 1 returned by onGuiIconClick gives
    // true.
    EXPECT_TRUE(event->onGuiIconClick());
    EXPECT_TRUE(event->onMouseMoved(1.0f, 2.0f, true));
    EXPECT_FALSE(event->onMouseMoved(1.0f, 2.0f, false));
    EXPECT_TRUE(event->onObjectClicked(event.get()));

    // The class's defaults stay reachable for scripts.
    state->getGlobals()["probe"] = bare->getLuaTable();
    // The defaults are called through the event's Lua table: onClick gives false, while
    // onShiftStart and getProductNames give nil.
    EXPECT_TRUE(run("return probe:onClick(probe) == false").toBool());
    EXPECT_TRUE(run("return probe:onShiftStart() == nil and probe:getProductNames() == nil").toBool());
}

TEST_F(LevelRunTest, ProductNamesAreTheTextsOfTheScriptsAnswer)
{
    struct Row {
        const char* answer;
        std::vector<std::string> names;
    };
    // A table answer gives the text of each entry, with "" for true; a single string gives one
    // name; nil and a bare number give none.
    const Row rows[] = {
        {"{'a', 3, true}", {"a", "3", ""}},
        {"'single'", {"single"}},
        {"nil", {}},
        {"42", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        std::shared_ptr<Event> event =
            makeEvent(std::string("getProductNames = function() return ") + row.answer + " end");
        std::vector<std::string> names;
        for (const utf8string& name : event->getProductNames())
            names.push_back(name.str());
        EXPECT_EQ(names, row.names);
    }
}

TEST_F(LevelRunTest, FloatersMoveTheScoresTargetAtOnceAndTheShownScoreOnArrival)
{
    level->addScore(0);
    // The target stays at 0 after these calls of 0 and -2.
    level->addScore(-2);
    EXPECT_EQ(level->getScore().target, 0);
    level->addScore(3);
    EXPECT_EQ(level->getScore().target, 3);
    EXPECT_EQ(level->getScore().value, 0);
    // After the three calls, target already holds 3, value is still 0, and pending has three
    // entries.
    EXPECT_EQ(level->getScore().pending.size(), 3);
    for (int i = 0; i < 3; ++i)
        level->addShownScore(1);
    EXPECT_EQ(level->getScore().value, 3);
    EXPECT_TRUE(level->getScore().pending.empty());
}

namespace {

// The real manager, noting every music request by the stream's resource name.
class RecordingSoundManager : public SoundManager {
public:
    using SoundManager::SoundManager;

    struct Request {
        std::shared_ptr<SoundStream> stream;
        int32_t fadeOut, fadeIn, delay;
        float volume;
    };

    // Each request is recorded and then passed on to the real manager, so the manager's own music
    // and pause state can still be checked.
    void playMusic(int32_t fadeOutMs, int32_t fadeInMs, const std::shared_ptr<SoundStream>& next, int32_t delayMs,
                   float level) override
    {
        requests.push_back({next, fadeOutMs, fadeInMs, delayMs, level});
        SoundManager::playMusic(fadeOutMs, fadeInMs, next, delayMs, level);
    }

    std::vector<Request> requests;
};

// These are the only music resources that exist; each name is also the stream's id in the "music"
// section.
const char* const kMusicNames[] = {"MUSIC_GAME_rush_pool", "MUSIC_GAME_rush", "EVENT_rush", "MUSIC_rush",
                                   "MUSIC_calm", "MUSIC_GAME_pool", "MUSIC_GAME"};

class LevelMusicTest : public NX2::test::WithSilentSound<NX2::test::RunningLevelTest, RecordingSoundManager> {
protected:
    void SetUp() override
    {
        WithSilentSound::SetUp();
        app->setSoundManager(sound);
        app->getObjectFactory()->registerSharedFactory(
            "Stream", std::make_shared<SharedFactoryWith<ResourceStream, SoundManager>>(sound.get()));
        // Every name gets the same generated Ogg data, so only the resource name tells the streams
        // apart.
        const auto music = fixtures::oggFile(fixtures::sinePcm(4410, 1, 44100, 300.0), 1, 44100);
        std::string list = "resourceList = {\n";
        for (const char* name : kMusicNames) {
            folder.write(std::string(name) + ".ogg", std::string(music.begin(), music.end()));
            list += std::string("  [\"") + name + ".ogg\"] = { class = \"Stream\", id = \"" + name +
                    "\", sections = \"music\" },\n";
        }
        folder.write("music.lua", list + "}");
        resources->addResourceFile("music.lua");
        // The resource list is read, and the level's index is rebuilt after it, so updateMusic can
        // find the new streams.
        resources->readResourceList();
        level->buildResourceIndex();
    }
    void TearDown() override
    {
        // Requests are cleared before the manager is detached so no stream is held into the next
        // test.
        sound->requests.clear();
        app->setSoundManager(nullptr);
        WithSilentSound::TearDown();
    }

    // The resource name of each stream handed to the sound manager, in order.
    std::vector<std::string> played()
    {
        std::vector<std::string> names;
        for (const auto& request : sound->requests) {
            // A request whose stream matches none of the names, or that has no stream, shows as
            // "?".
            std::string name = "?";
            for (const char* candidate : kMusicNames) {
                // Each stream is looked up as "<name>:music", which is the id and section that
                // SetUp wrote.
                if (request.stream && resources->getStream(utf8string(candidate) + ":music") == request.stream)
                    name = candidate;
            }
            names.push_back(name);
        }
        return names;
    }
};

} // namespace

TEST_F(LevelMusicTest, TheFirstResourceOfTheMoodAndRoomChainPlays)
{
    struct Row {
        const char* music;
        const char* mood;
        const char* room;
        const char* played;
    };
    // The room comes from the script's first shift. For example, GAME/rush/lake has no
    // MUSIC_GAME_rush_lake, so MUSIC_GAME_rush plays. OTHER/rush/pool falls past the missing OTHER
    // names to EVENT_rush rather than MUSIC_rush.
    const Row rows[] = {
        {"GAME", "rush", "pool", "MUSIC_GAME_rush_pool"},
        {"GAME", "rush", "lake", "MUSIC_GAME_rush"},
        {"OTHER", "rush", "pool", "EVENT_rush"},
        {"OTHER", "calm", "pool", "MUSIC_calm"},
        {"GAME", "sleepy", "pool", "MUSIC_GAME_pool"},
        {"GAME", "", "", "MUSIC_GAME"},
        {"GAME", "sleepy", "lake", "MUSIC_GAME"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.music) + " " + row.mood + " " + row.room);
        run((std::string("shifts = {{room = '") + row.room + "'}}").c_str());
        sound->requests.clear();
        // A new level has played nothing yet.
        level = makeLevel();
        level->music = row.music;
        level->musicMood = row.mood;
        level->updateMusic();
        EXPECT_EQ(played(), std::vector<std::string>{row.played});
    }

    // Without any resource nothing plays, and nothing is recorded: the next call looks again.
    sound->requests.clear();
    level->music = "NONE";
    level->musicMood = "none";
    level->updateMusic();
    // The second call would be dropped as a repeat if the first had recorded a choice; it requests
    // nothing as well.
    level->updateMusic();
    EXPECT_TRUE(sound->requests.empty());
}

TEST_F(LevelMusicTest, TheSamePairStartsNothingAndANewMoodWithoutItsOwnMusicHandsTheBaseAgain)
{
    ASSERT_TRUE(SoundManager::isSoundAvailable());
    // The slow fade values are read from script globals. 900.7 arrives as 900, and
    // musicFadeIn_quick is left unset.
    run("shifts = {{room = 'lake'}} musicFadeOut_slow = 900.7 musicFadeIn_slow = 400 musicFadeDelay_slow = 50 "
        "musicFadeOut_quick = 100");
    level->updateMusic();
    // Asking again for the same music and mood hands nothing new to the manager.
    level->updateMusic();
    ASSERT_EQ(played(), std::vector<std::string>{"MUSIC_GAME"});
    const auto first = sound->requests[0];
    EXPECT_EQ(first.fadeOut, 900);
    EXPECT_EQ(first.fadeIn, 400);
    EXPECT_EQ(first.delay, 50);
    EXPECT_FLOAT_EQ(first.volume, 1.0f);
    // The real manager took the stream.
    EXPECT_EQ(sound->getMusic(), first.stream);

    // quickFade alone chooses nothing new.
    level->quickFade = true;
    level->updateMusic();
    EXPECT_EQ(sound->requests.size(), 1u);

    // The room is lake and the mood is sleepy, so no mood or room resource exists and the chain
    // falls back to MUSIC_GAME. It is handed over again with the quick fade: 100 ms out, and 0 in
    // because musicFadeIn_quick is unset.
    level->musicMood = "sleepy";
    level->updateMusic();
    level->updateMusic();
    EXPECT_EQ(played(), (std::vector<std::string>{"MUSIC_GAME", "MUSIC_GAME"}));
    EXPECT_EQ(sound->requests[1].fadeOut, 100);
    EXPECT_EQ(sound->requests[1].fadeIn, 0);
}

TEST_F(LevelMusicTest, PausingFadesTheMusicOutAndResumingChoosesItAgain)
{
    ASSERT_TRUE(SoundManager::isSoundAvailable());
    run("shifts = {{room = 'lake'}}");
    level->updateMusic();
    ASSERT_EQ(played(), std::vector<std::string>{"MUSIC_GAME"});

    // Music that plays is not resumed.
    run("level:pauseMusic(false)");
    EXPECT_EQ(sound->requests.size(), 1u);

    // Both true and 1 pause the music, and neither one adds a request.
    run("level:pauseMusic(true)");
    EXPECT_TRUE(sound->isPausePending());
    run("level:pauseMusic(1)");
    EXPECT_TRUE(sound->isPausePending());
    EXPECT_EQ(sound->requests.size(), 1u);

    // Resuming forgets what played, so the same music is chosen and handed over again at once.
    run("level:pauseMusic(false)");
    EXPECT_EQ(played(), (std::vector<std::string>{"MUSIC_GAME", "MUSIC_GAME"}));
    EXPECT_FALSE(sound->isPausePending());
    EXPECT_FALSE(sound->isMusicPaused());
}
