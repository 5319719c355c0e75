// The level's pointer handling: which object is under the pointer, groups entered and left, the
// press with its hooks, and input declined while the game layer is hidden or the level paused.
#include "tasks/TaskFixture.h"

#include "engine/app/Message.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "game/level/Event.h"
#include "game/objects/Object.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace {

// A square image of one frame, without texture data.
std::shared_ptr<Image> square(int size)
{
    auto image = std::make_shared<Image>();
    image->setFrameCount(1);
    image->getFrames()[0]->setGeometry(0, 0, size, size, 0, 0, 0, 0, 0, 0);
    return image;
}

// A running task that keeps the level's mouse-over on one object, doing what it is told first.
class BlockingTask : public test::ProbeTask {
public:
    explicit BlockingTask(Object* object) : ProbeTask("blocking", -1), held(object) {}
    SmartPtr<Object> getMouseOverObject() const override
    {
        if (whenAsked)
            whenAsked();
        return held;
    }
    SmartPtr<Object> held;
    std::function<void()> whenAsked;
};

class LevelInputTest : public test::TaskTest {
protected:
    void SetUp() override
    {
        TaskTest::SetUp();
        app->getObjectFactory()->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        app->getObjectFactory()->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
        run("log = {}");
    }

    // A clickable square object at (x, y), under parent (the game layer by default), and the script
    // global of its name. Its pointer hooks note themselves in "log".
    SmartPtr<Object> object(const char* name, float x, float y, int size, float priority = 0.0f,
                            GameNode* parent = nullptr)
    {
        const std::string code = std::string("return {class = 'Object', clickable = true, name = '") + name + "'}";
        SmartPtr<Object> made = SmartPtr<Object>::dynamicCast(app->getObjectFactory()->create(run(code.c_str())));
        made->setImage(square(size));
        made->setLocation(x, y);
        made->setIsInsidePriority(priority);
        (parent ? parent : level->getGameLayer())->addChild(made.get());
        state->getGlobals()[name] = made->getLuaTable();
        const std::string hooks = std::string(name) + ".onMouseEnter = function(self) table.insert(log, 'enter ' .. self.name) end " + name +
                                  ".onMouseLeave = function(self) table.insert(log, 'leave ' .. self.name) end " + name +
                                  ".onMouseDown = function(self) table.insert(log, 'down ' .. self.name) return " +
                                  "objectAnswer end " + name +
                                  ".onDragUpdate = function(self) table.insert(log, 'drag ' .. self.name) end";
        run(hooks.c_str());
        return made;
    }

    bool move(float x, float y, uint32_t buttons = 0)
    {
        MouseMessageData message;
        message.x = x;
        message.y = y;
        message.buttons = buttons;
        return level->onMouseMoved(&message);
    }

    bool press(float x, float y)
    {
        MouseMessageData message;
        message.x = x;
        message.y = y;
        message.buttons = 1;
        return level->onMouseLeftDown(&message);
    }

    std::string over() const
    {
        const Object* object = level->getMouseOverObject();
        return object ? object->getName().str() : "";
    }

    std::string pressed() const
    {
        const Object* object = level->getPressedObject();
        return object ? object->getName().str() : "";
    }

    void removeAll()
    {
        for (GameNode* child = level->getGameLayer()->getFirstChild(); child; child = child->getSibling())
            child->setObsolete(true);
        frame(0);
        run("log = {}");
    }
};

} // namespace

TEST_F(LevelInputTest, HoverPrioritiesAndTheSmallObjectBonus)
{
    // Both overlap at (10, 90) with their bottom edges level, so the game layer keeps them in the
    // order made; a 20-unit square is small (area below 2500), a 100-unit one large.
    struct Case {
        const char* what;
        int firstSize;
        float firstPriority;
        int secondSize;
        float secondPriority;
        const char* winner;
    };
    const Case cases[] = {
        {"equal priorities: the later sibling", 100, 0, 100, 0, "second"},
        {"a small one beats a large one 99 higher", 20, 0, 100, 99, "first"},
        {"a large one 100 higher ties, the later wins", 20, 0, 100, 100, "second"},
        {"a later small one wins that tie", 100, 100, 20, 0, "second"},
        {"a large one more than 100 higher wins", 100, 101, 20, 0, "first"},
        {"a small one over a large one", 100, 0, 20, 0, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        object("first", 0, float(100 - c.firstSize), c.firstSize, c.firstPriority);
        object("second", 0, float(100 - c.secondSize), c.secondSize, c.secondPriority);
        move(10, 90);
        EXPECT_EQ(over(), c.winner);
        EXPECT_TRUE(check((std::string("return level.mouseOverObject == ") + c.winner).c_str()));
        move(-50, -50);
        EXPECT_EQ(over(), "");
        removeAll();
    }
}

TEST_F(LevelInputTest, FadedHiddenAndUnclickableObjectsAreNeverUnderThePointer)
{
    SmartPtr<Object> base = object("base", 0, 0, 100);
    SmartPtr<Object> faded = object("faded", 0, 0, 100);
    faded->setAlpha(0.0f);
    SmartPtr<SpriteExt> hiddenParent(new SpriteExt());
    hiddenParent->setVisible(false);
    level->getGameLayer()->addChild(hiddenParent.get());
    // Above the others by priority, so only its hidden parent keeps it from being found.
    SmartPtr<Object> inside = object("inside", 0, 0, 100, 1, hiddenParent.get());
    SmartPtr<Object> unclickable = object("unclickable", 0, 0, 100);
    unclickable->setClickable(false);

    move(10, 10);
    EXPECT_EQ(over(), "base");
    EXPECT_EQ(level->getLuaTable()["mouseOverObject"].toLuaVar(), base->getLuaTable());

    // Each becomes findable once the one thing against it is gone.
    faded->setAlpha(0.01f);
    move(11, 10);
    EXPECT_EQ(over(), "faded");
    faded->setAlpha(0.0f);
    hiddenParent->setVisible(true);
    move(12, 10);
    EXPECT_EQ(over(), "inside");
    hiddenParent->setVisible(false);
    unclickable->setClickable(true);
    move(13, 10);
    EXPECT_EQ(over(), "unclickable");
}

TEST_F(LevelInputTest, ARunningTasksObjectOverridesTheHitTest)
{
    SmartPtr<Object> counter = object("counter", 0, 0, 40);
    SmartPtr<Object> stove = object("stove", 200, 0, 40);
    SmartPtr<test::TestActor> cook = actor("cook");
    auto blocking = std::make_shared<BlockingTask>(counter.get());
    cook->addTask(blocking);
    frame();
    ASSERT_EQ(system->getRunning().size(), 1u);

    move(210, 10);
    EXPECT_EQ(over(), "counter");
    move(-100, -100);
    EXPECT_EQ(over(), "counter");

    // Once the task is done the pointer decides again.
    blocking->setDuration(0);
    frame();
    ASSERT_TRUE(system->getRunning().empty());
    move(210, 10);
    EXPECT_EQ(over(), "stove");
}

TEST_F(LevelInputTest, EnteringAndLeavingGroupsAndMovingWithinOne)
{
    SmartPtr<Object> a = object("a", 0, 0, 40);
    SmartPtr<Object> b = object("b", 100, 0, 40);
    SmartPtr<Object> c = object("c", 200, 0, 40);
    run("a:addObjectToController(b)");

    move(10, 10);
    EXPECT_EQ(logLines(), std::vector<std::string>{"enter a"});
    EXPECT_EQ(a->getHighlightState(), 1);
    EXPECT_EQ(b->getHighlightState(), 1);

    // Within the group nothing happens, and the first object stays the one stored.
    move(110, 10);
    EXPECT_EQ(logLines(), std::vector<std::string>{"enter a"});
    EXPECT_EQ(over(), "a");

    move(210, 10);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"enter a", "leave a", "enter c"}));
    EXPECT_EQ(a->getHighlightState(), 0);
    EXPECT_EQ(b->getHighlightState(), 0);
    EXPECT_EQ(c->getHighlightState(), 1);

    // Entering the group through its second member tells the group's first.
    move(110, 10);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"enter a", "leave a", "enter c", "leave c", "enter a"}));
    EXPECT_EQ(over(), "b");
}

TEST_F(LevelInputTest, APressAsksTheLevelFirstThenTheGroup)
{
    SmartPtr<Object> a = object("a", 0, 0, 40);
    SmartPtr<Object> b = object("b", 100, 0, 40);
    run("a:addObjectToController(b)");
    run("function level:onMouseDown(o) table.insert(log, 'level ' .. (o and o.name or 'nil')) return levelAnswer end");

    struct Case {
        const char* levelAnswer;
        const char* objectAnswer;
        bool handled;
        std::vector<std::string> log;
        int highlight;
    };
    const Case cases[] = {
        {"true", "true", true, {"level a"}, 1},
        {"false", "true", true, {"level a", "down a"}, 2},
        {"nil", "'yes'", true, {"level a", "down a"}, 2},
        {"nil", "nil", false, {"level a", "down a"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.levelAnswer) + " " + c.objectAnswer);
        move(-100, -100);
        move(110, 10);
        run((std::string("levelAnswer = ") + c.levelAnswer + " objectAnswer = " + c.objectAnswer + " log = {}").c_str());
        EXPECT_EQ(press(110, 10), c.handled);
        EXPECT_EQ(logLines(), c.log);
        EXPECT_EQ(pressed(), "a");
        EXPECT_EQ(a->getHighlightState(), c.highlight);
        EXPECT_EQ(b->getHighlightState(), c.highlight);
    }

    // On the empty floor the level's hook gets nil and answers for the press; the pressed object goes.
    move(500, 500);
    run("levelAnswer = true log = {}");
    EXPECT_TRUE(press(500, 500));
    EXPECT_EQ(logLines(), std::vector<std::string>{"level nil"});
    EXPECT_EQ(pressed(), "");
    run("levelAnswer = false");
    EXPECT_FALSE(press(500, 500));
}

TEST_F(LevelInputTest, ThePressTheEventTakesKeepsThePointersObjectAndCallsNoHook)
{
    SmartPtr<Object> a = object("a", 0, 0, 40);
    level->createEvent(run(R"(return {class = 'Event',
        onMouseDown = function(self, x, y) table.insert(log, 'event down ' .. x) return eventAnswer end,
        onMouseMoved = function(self, x, y, held) table.insert(log, 'event moved ' .. tostring(held)) return eventAnswer end})"));
    run("function level:onMouseDown(o) table.insert(log, 'level ' .. (o and o.name or 'nil')) return false end "
        "objectAnswer = true");

    // The move's answer is the event's, told whether the left button is held.
    run("eventAnswer = true");
    EXPECT_TRUE(move(10, 10, 1));
    run("eventAnswer = nil");
    EXPECT_FALSE(move(10, 10));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"enter a", "event moved true", "event moved false"}));

    // Taken by the event away from the object: the object as it stood is pressed, no hook runs, no
    // pressed highlight, the mouse-over stays.
    run("eventAnswer = true log = {}");
    EXPECT_TRUE(press(500, 500));
    EXPECT_EQ(logLines(), std::vector<std::string>{"event down 500"});
    EXPECT_EQ(pressed(), "a");
    EXPECT_EQ(over(), "a");
    EXPECT_EQ(a->getHighlightState(), 1);

    // Not taken: the pointer is looked at again, then the level and the object answer.
    run("eventAnswer = false log = {}");
    EXPECT_TRUE(press(10, 10));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"event down 10", "level a", "down a"}));
    EXPECT_EQ(a->getHighlightState(), 2);
    run("log = {}");
    EXPECT_FALSE(press(500, 500));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"event down 500", "leave a", "level nil"}));
    EXPECT_EQ(pressed(), "");
}

TEST_F(LevelInputTest, TheClassHooksAnswerFalseAndADescriptionsHookComesFirst)
{
    SmartPtr<Object> a = object("a", 0, 0, 40);
    for (const char* hook : {"onMouseDown", "onMouseUp", "onClick"})
        EXPECT_TRUE(check((std::string("return level:") + hook + "(a) == false").c_str())) << hook;
    EXPECT_TRUE(check("return level:onObjectDrop(a, a) == false and level:onMessageClick('x', 'y', a) == false"));
    EXPECT_FALSE(level->callClickHook(a.get()));
    EXPECT_FALSE(level->callMouseUpHook(nullptr));

    run("function level:onClick(o) return o == a end function level:onMouseUp(o) return o == nil end");
    EXPECT_TRUE(level->callClickHook(a.get()));
    EXPECT_FALSE(level->callClickHook(nullptr));
    EXPECT_TRUE(level->callMouseUpHook(nullptr));
    // A failing hook counts as false.
    run("function level:onMouseDown(o) error('broken') end");
    EXPECT_FALSE(level->callMouseDownHook(a.get()));
}

TEST_F(LevelInputTest, AHiddenGameLayerDeclinesAndAPausedLevelFindsNothing)
{
    SmartPtr<Object> a = object("a", 0, 0, 40);
    run("function level:onMouseMoved(x, y) table.insert(log, 'moved ' .. x) end");
    move(10, 10);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"enter a", "moved 10"}));

    level->getGameLayer()->setVisible(false);
    run("log = {}");
    EXPECT_FALSE(move(300, 300));
    EXPECT_FALSE(press(300, 300));
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(over(), "a");
    EXPECT_EQ(pressed(), "");

    level->getGameLayer()->setVisible(true);
    level->incPaused();
    move(10, 10);
    EXPECT_EQ(over(), "");
    EXPECT_EQ(logLines(), (std::vector<std::string>{"leave a", "moved 10"}));
}

TEST_F(LevelInputTest, MovingWithTheButtonHeldDragsNothing)
{
    SmartPtr<Object> a = object("a", 0, 0, 40);
    run("objectAnswer = false");
    EXPECT_FALSE(press(10, 10));
    move(20, 10, 1);
    move(25, 10, 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"enter a", "down a"}));
    EXPECT_FALSE(level->isDragging());
    EXPECT_EQ(pressed(), "a");
}

TEST_F(LevelInputTest, TasksEndedWhileTheyAreAskedAndObjectsOnlyTheyHeld)
{
    // The first task ends both running tasks while it is asked; the second is still asked and names
    // an object that only it holds, which the level keeps.
    SmartPtr<Object> gone = object("gone", 0, 0, 40);
    SmartPtr<test::TestActor> cook = actor("cook");
    SmartPtr<test::TestActor> maid = actor("maid");
    auto first = std::make_shared<BlockingTask>(nullptr);
    auto second = std::make_shared<BlockingTask>(gone.get());
    cook->addTask(first);
    maid->addTask(second);
    frame();
    ASSERT_EQ(system->getRunning().size(), 2u);
    first->whenAsked = [this, first = first.get(), second = second.get(), cook = cook.get(), maid = maid.get()] {
        system->cancelTaskOf(second, maid);
        system->cancelTaskOf(first, cook);
    };
    gone->setObsolete(true);
    frame(0);
    Object* raw = gone.get();
    gone.reset();
    second.reset();
    first.reset();

    move(10, 10);
    EXPECT_TRUE(system->getRunning().empty());
    EXPECT_EQ(level->getMouseOverObject(), raw);
    EXPECT_EQ(raw->getName(), "gone");
    move(10, 10);
    EXPECT_EQ(over(), "");
}

TEST_F(LevelInputTest, StartingAStoryRefreshesTheMouseOver)
{
    SmartPtr<Object> a = object("a", 0, 0, 40);
    move(10, 10);
    EXPECT_EQ(over(), "a");
    level->incPaused();
    level->startStory(false, false);
    EXPECT_EQ(over(), "");
    EXPECT_FALSE(level->isPlaying());
}
