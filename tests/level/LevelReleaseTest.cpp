// What a release of the left button does in a level: every running task hears of it, then the
// pressed (or hovered) group's click and release hooks in their order, the event's, and the
// highlight of the pressed group; the story keys release far from every object.
#include "tasks/TaskFixture.h"

#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "game/level/Event.h"
#include "game/objects/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// A running task that notes where clicks reach it and answers as told.
class ClickTask : public test::ProbeTask {
public:
    explicit ClickTask(bool consumes) : m_consumes(consumes) {}
    bool click(float x, float y) override
    {
        clicks.emplace_back(x, y);
        return m_consumes;
    }
    std::vector<std::pair<float, float>> clicks;

private:
    bool m_consumes;
};

class LevelReleaseTest : public test::TaskTest {
protected:
    void SetUp() override
    {
        TaskTest::SetUp();
        app->getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        app->getObjectFactory()->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
        run("log = {} answers = {}");
    }

    // A clickable object in the game layer, also a script global; its hooks note themselves.
    SmartPtr<Object> object(const char* name, float x = 0.0f)
    {
        const std::string code = std::string("return {class = 'Object', name = '") + name +
                                 "', image = 'box', x = " + std::to_string(x) +
                                 ", clickable = true, onClick = function(self) table.insert(log, 'object click ' .. "
                                 "self.name) end, onMouseUp = function(self) table.insert(log, 'object up ' .. "
                                 "self.name) end}";
        SmartPtr<Object> made = SmartPtr<Object>::dynamicCast(app->getObjectFactory()->create(run(code.c_str())));
        level->getGameLayer()->addChild(made.get());
        state->getGlobals()[name] = made->getLuaTable();
        return made;
    }

    bool release(float x, float y)
    {
        MouseMessageData message;
        message.x = x;
        message.y = y;
        return level->onMouseLeftUp(&message);
    }

    // A task running for an actor of its own.
    std::shared_ptr<ClickTask> runningTask(bool consumes)
    {
        auto task = std::make_shared<ClickTask>(consumes);
        EXPECT_TRUE(system->startTask(task, actor(("worker" + std::to_string(++m_workers)).c_str()).get()));
        return task;
    }

private:
    int m_workers = 0;
};

TEST_F(LevelReleaseTest, EveryRunningTaskHearsTheReleaseAndTheStoryKeysReleaseFarAway)
{
    const auto first = runningTask(true);
    const auto second = runningTask(false);
    SmartPtr<Object> stove = object("stove");
    level->setMouseOverObject(stove);
    run("log = {}");

    // The first task's answer consumes it: no hook runs, yet the second task hears of it too.
    EXPECT_TRUE(release(5, 6));
    EXPECT_EQ(first->clicks.size(), 1u);
    EXPECT_EQ(second->clicks.size(), 1u);
    EXPECT_TRUE(logLines().empty());

    KeyboardMessageData space;
    space.key = KEY_SPACE;
    EXPECT_FALSE(level->onKeyDown(&space));
    EXPECT_EQ(first->clicks.size(), 1u) << "outside a story the keys do nothing here";
    level->startStory(false, false);
    for (uint32_t key : {uint32_t(KEY_SPACE), uint32_t(KEY_ENTER)}) {
        KeyboardMessageData message;
        message.key = key;
        EXPECT_FALSE(level->onKeyDown(&message));
    }
    ASSERT_EQ(second->clicks.size(), 3u);
    EXPECT_EQ(second->clicks[2], std::make_pair(-9999.0f, -9999.0f));
}

TEST_F(LevelReleaseTest, WithoutAPressTheHoveredGroupsFirstMemberIsClicked)
{
    SmartPtr<Object> front = object("front");
    SmartPtr<Object> back = object("back");
    back->setObjectController(front->getObjectController());
    run("function level:onClick(object) table.insert(log, 'level click ' .. object.name) end "
        "function level:onMouseUp(object) table.insert(log, 'level up ' .. tostring(object and object.name)) end");
    level->setMouseOverObject(back);

    EXPECT_FALSE(release(-50, -50));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"level click front", "object click front", "level up front",
                                                    "object up front"}));
    // The release fell on nothing: the mouse-over is gone and the group shows 0.
    EXPECT_EQ(level->getMouseOverObject(), nullptr);
    EXPECT_EQ(front->getHighlightState(), 0);
    EXPECT_EQ(back->getHighlightState(), 0);
}

TEST_F(LevelReleaseTest, ThePressedGroupShowsOneAfterAReleaseOverItAndZeroElsewhere)
{
    SmartPtr<Object> front = object("front", 0);
    SmartPtr<Object> other = object("other", 100);
    for (const auto& [x, expected] : {std::pair{10.0f, 1}, std::pair{110.0f, 0}}) {
        SCOPED_TRACE(x);
        level->setMouseOverObject(front);
        level->setPressedObject(front.get());
        release(x, 10);
        EXPECT_EQ(level->getPressedObject(), nullptr);
        EXPECT_EQ(front->getHighlightState(), expected);
    }
    EXPECT_EQ(level->getMouseOverObject(), other.get());
}

// Who answers a release, in order, and who is not asked once one has consumed it.
TEST_F(LevelReleaseTest, TheEventTheLevelAndTheGroupAnswerInTheirOrder)
{
    SmartPtr<Object> stove = object("stove");
    level->createEvent(run(R"(return {class = 'Event',
        onClick = function(self, o) table.insert(log, 'event click') return answers.eventClick end,
        onMouseUp = function(self, x, y) table.insert(log, 'event up') return answers.eventUp end,
        onGuiIconClick = function(self) table.insert(log, 'event icon') return true end})"));
    level->createGui(run("return {class = 'SpriteExt', children = {{class = 'SpriteExt', name = 'EVENT_ICON', "
                         "image = 'icon', x = 500, y = 500}}}"),
                     LuaVar());
    run(R"(function level:onClick(o) table.insert(log, 'level click') return answers.levelClick end
        function level:onMouseUp(o) table.insert(log, 'level up') return answers.levelUp end)");
    struct Case {
        const char* answers;
        float x;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"{eventClick = true}", 10, {"event click"}},
        {"{levelClick = true}", 10, {"event click", "level click"}},
        {"{levelUp = true}", 10, {"event click", "level click", "object click stove", "level up"}},
        {"{}", 10, {"event click", "level click", "object click stove", "level up", "object up stove", "event up"}},
        {"{eventUp = true}", 505, {"event click", "level click", "object click stove", "level up", "object up stove",
                                   "event up"}},
        {"{}", 505, {"event click", "level click", "object click stove", "level up", "object up stove", "event up",
                     "event icon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answers) + " at " + std::to_string(c.x));
        run((std::string("log = {} answers = ") + c.answers).c_str());
        level->setMouseOverObject(stove);
        release(c.x, c.x);
        EXPECT_EQ(logLines(), c.log);
    }
}

} // namespace
