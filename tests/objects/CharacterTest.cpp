// Characters: types from the level description, states and their hooks, walk frame timing, the
// turn that keeps the step, the anchor at the feet and the script names.
#include "objects/SpriteExtFixture.h"

#include "engine/app/Application.h"
#include "engine/app/Random.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/resources/Image.h"
#include "game/objects/Character.h"
#include "game/objects/Desk.h"
#include "game/objects/Queue.h"
#include "game/restaurant/Station.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NX2;

namespace NX2::test {

class CharacterTest : public SpriteAnimationTest {
protected:
    void SetUp() override
    {
        SpriteAnimationTest::SetUp();
        // Walk strips of 9 frames facing left and 13 facing down, 20 x 10 each frame.
        folder.write("gfx/nine.png", NX2Test::makeSolidPng(180, 10, 0, 0, 255, 255));
        folder.write("gfx/thirteen.png", NX2Test::makeSolidPng(260, 10, 0, 0, 255, 255));
        folder.write("walk.lua", R"(
            local function img(id, file, frames)
                return {class = "Image", id = id, file = "gfx/" .. file .. ".png", cols = frames, sections = "a"}
            end
            resourceList = {img("w", "one", 1), img("w_walk_left", "nine", 9), img("w_walk_down", "thirteen", 13)})");
        resources->addResourceFile("walk.lua");
        resources->readResourceList();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Character", std::make_shared<Character::CharacterFactory>());
        factory->registerFactory("Object", std::make_shared<Object::ObjectFactory>());
        factory->registerFactory("Station", std::make_shared<Station::StationFactory>());
        factory->registerFactory("Desk", std::make_shared<Desk::DeskFactory>());
        factory->registerSharedFactory("Queue", std::make_shared<Queue::QueueFactory>());
        level = makeHookedLevel();
        // Tuning values are the entries themselves.
        level->getLuaTable()["getDifficultyValue"] = run("return function(self, value) return value end");
        run("applied = {} log = {}");
    }

    // A character made by class name from the description's fields, a script global of its name.
    SmartPtr<Character> character(const std::string& fields = "", const char* global = "c")
    {
        const std::string code = "return {class = 'Character', " + fields + "}";
        SmartPtr<Character> made =
            SmartPtr<Character>::dynamicCast(app->getObjectFactory()->create(run(code.c_str())));
        EXPECT_NE(made, nullptr);
        if (!made)
            return made;
        made->setDefaultSection("a");
        level->getGameLayer()->addChild(made.get());
        state->getGlobals()[global] = made->getLuaTable();
        return made;
    }

    // A level object of any class in the game layer, a script global of its name.
    template <typename T>
    SmartPtr<T> node(const char* global, const std::string& description)
    {
        SmartPtr<T> made = SmartPtr<T>::dynamicCast(app->getObjectFactory()->create(run(description.c_str())));
        EXPECT_NE(made, nullptr);
        if (!made)
            return made;
        level->getGameLayer()->addChild(made.get());
        state->getGlobals()[global] = made->getLuaTable();
        return made;
    }

    // Notes the tag of each description the character class applies, in order.
    void recordApplications()
    {
        run("local class = getClass('Character') local copy = class.copySetupTable "
            "class.copySetupTable = function(self, d) table.insert(applied, d.tag or '') return copy(self, d) end");
    }

    std::vector<std::string> strings(const char* global)
    {
        std::vector<std::string> out;
        const LuaVar list = state->getGlobals()[global].toLuaVar();
        for (int i = 1; i <= list.length(); ++i)
            out.push_back(list.at(i).toString().str());
        return out;
    }

    Level* level = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(CharacterTest, TypesApplyTheDefaultThenTheBaseThenTheOwnDescription)
{
    run("levelDesc = {characterTypes = {default = {tag = 'default', walkFrameDistanceHor = 3},"
        " staff = {tag = 'staff', verticalWalkMultiplier = 0.5}}}");
    recordApplications();
    const std::shared_ptr<Random> before = getRandom();
    setRandom(std::make_shared<Random>(7));
    Random expected(7);

    SmartPtr<Character> unnamed = character("base = 'staff', tag = 'own'");
    EXPECT_EQ(strings("applied"), (Strings{"default", "default", "staff", "own"}));
    EXPECT_EQ(unnamed->getName().str(), "staff");
    EXPECT_EQ(unnamed->getVerticalWalkMultiplier(), 0.5f);
    EXPECT_EQ(unnamed->getWalkFrameDistanceHor(), 3.0f);
    // One pitch draw per description applied; no idle timeout was set, so nothing else draws.
    float lastDraw = 0.0f;
    for (int i = 0; i < 4; ++i)
        lastDraw = expected.nextFloat(0.0f, 1.0f);
    EXPECT_EQ(getRandom()->state(), expected.state());
    EXPECT_FLOAT_EQ(unnamed->getWalkSoundPitch(), 0.9f + 0.4f * lastDraw);

    SmartPtr<Character> named = character("name = 'bob', base = 'staff', verticalWalkMultiplier = 2", "bob");
    EXPECT_EQ(named->getName().str(), "bob");
    EXPECT_EQ(named->getVerticalWalkMultiplier(), 2.0f);
    setRandom(before);
}

TEST_F(CharacterTest, TypeChainsThatLoopAreCutAndMissingTypesApplyNothing)
{
    recordApplications();
    run("levelDesc = {characterTypes = {default = {tag = 'default'}, a = {tag = 'a', base = 'b'},"
        " b = {tag = 'b', base = 'a'}}}");
    SmartPtr<Character> looped = character("base = 'a', tag = 'own'");
    EXPECT_EQ(strings("applied"), (Strings{"default", "default", "default", "b", "a", "own"}));
    EXPECT_EQ(looped->getName().str(), "a");

    // Without types an empty description stands in for the default; a base naming nothing still
    // names the character, and a base that is no string is ignored.
    run("applied = {} levelDesc = nil");
    SmartPtr<Character> plain = character("base = 'ghost', tag = 'own'");
    EXPECT_EQ(strings("applied"), (Strings{"", "own"}));
    EXPECT_EQ(plain->getName().str(), "ghost");
    SmartPtr<Character> numbered = character("base = 5");
    EXPECT_EQ(numbered->getName().str(), "");
}

TEST_F(CharacterTest, StatesRunTheirHooksAndWalkingLiftsPositionRounding)
{
    SmartPtr<Character> c = character();
    run("function c:onStateEnter(s, p) table.insert(log, 'enter ' .. s .. ' from ' .. p) getClass('Character').onStateEnter(self, s, p) end "
        "function c:onStateLeave(s, n) table.insert(log, 'leave ' .. s .. ' to ' .. n) getClass('Character').onStateLeave(self, s, n) end");
    ASSERT_TRUE(c->hasFlag(GraphicsSettings::ROUND_POS));

    c->setState("walking");
    EXPECT_EQ(strings("log"), (Strings{"enter walking from "}));
    EXPECT_FALSE(c->hasFlag(GraphicsSettings::ROUND_POS));

    run("log = {}");
    run("c.state = 'walking'");
    EXPECT_EQ(strings("log"), (Strings{"leave walking to walking", "enter walking from walking"}));
    EXPECT_FALSE(c->hasFlag(GraphicsSettings::ROUND_POS));

    run("log = {}");
    run("c:setState('idle')");
    EXPECT_EQ(strings("log"), (Strings{"leave walking to idle", "enter idle from walking"}));
    EXPECT_TRUE(c->hasFlag(GraphicsSettings::ROUND_POS));
    EXPECT_TRUE(check("return c.state == 'idle' and c:getState() == 'idle'"));

    run("log = {}");
    c->setState("");
    EXPECT_EQ(strings("log"), (Strings{"leave idle to "}));

    // A failing hook is reported and the state changes all the same.
    run("function c:onStateEnter() error('broken') end");
    c->setState("sitting");
    EXPECT_EQ(c->getState().str(), "sitting");
}

TEST_F(CharacterTest, WalkFramesLastTheStrideOverTheWalkSpeed)
{
    SmartPtr<Character> c = character("walkSpeed = 600, animationWalkSpeed = 300");
    c->setBaseAnimation("w");
    c->setWalkFrameDistanceVer(18.0f);
    c->setWalkFrameDistanceHor(10.0f);
    run("c.walkFrameDistanceList = {RUN = 25}");

    struct Row {
        const char* base;
        int32_t direction;
        float verticalFactor;
        int32_t frameTime;
    };
    const Row rows[] = {
        {"w", Character::DOWN, 1.0f, 30},      // 18 * 1000 / 600
        {"w", Character::UP, 0.5f, 60},        // at half speed vertically
        {"w", Character::RIGHT, 0.5f, 16},     // sideways: no vertical factor, the sideways stride
        {"w_RUN", Character::RIGHT, 1.0f, 41}, // a running look takes the list's stride
        {"w_RUN", Character::DOWN, 1.0f, 30},  // but only sideways
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.base) + " " + Character::directionName(row.direction));
        c->setBaseAnimation(row.base);
        c->setDirection(row.direction);
        c->setVerticalWalkMultiplier(row.verticalFactor);
        EXPECT_EQ(c->getAnimationFrameTime("walk"), row.frameTime);
        EXPECT_EQ(c->getAnimationFrameTime("happy_walk_fast"), row.frameTime);
    }
    // Other animations keep the default entry's frame time.
    EXPECT_EQ(c->getAnimationFrameTime("idle"), c->getDefaultAnimationEntry().frameTime);

    // While the actor is held the animation's walk speed counts.
    c->setDirection(Character::LEFT);
    EXPECT_EQ(c->calcWalkSpeed(), 600.0f);
    {
        const LockHolder held = c->lock();
        EXPECT_EQ(c->calcWalkSpeed(), 300.0f);
    }
    // The speed never drops below 1.
    run("c.walkSpeed = 0");
    EXPECT_EQ(c->calcWalkSpeed(), 1.0f);
    run("c.walkSpeed = -40");
    EXPECT_EQ(c->calcWalkSpeed(), 1.0f);

    // An entry with frame time -1 starts with the walk frame time.
    run("c.walkSpeed = 600");
    c->setBaseAnimation("w");
    c->setDirection(Character::DOWN);
    c->setVerticalWalkMultiplier(1.0f);
    c->playAnimation("walk", -1, -1, Animation::STAY, false);
    EXPECT_EQ(c->getCurrentAnimationEntry().frameTime, 30);
}

TEST_F(CharacterTest, TurningKeepsTheStepAndTheAnchorStaysAtTheFeet)
{
    SmartPtr<Character> c = character();
    c->setBaseAnimation("w");
    c->setDirection(Character::LEFT);
    c->playAnimation("walk", -1, 100, Animation::STAY, false);
    ASSERT_EQ(c->getFrameCount(), 9);
    c->setFrame(5);
    c->setDirection(Character::DOWN);
    EXPECT_EQ(c->getFrameCount(), 13);
    EXPECT_EQ(c->getFrame(), 7); // trunc(12 * 5 / 8)
    // The same direction again replays nothing.
    c->setFrame(2);
    c->setDirection(Character::DOWN);
    EXPECT_EQ(c->getFrame(), 2);

    // The anchor: the middle of the image's bottom edge, moved down by the floor.
    c->setFloor(5.0f);
    EXPECT_EQ(c->getAnchor().x, 10.0f);
    EXPECT_EQ(c->getAnchor().y, 15.0f);
}

TEST_F(CharacterTest, ScriptNamesReachTheCharacter)
{
    SmartPtr<Character> c = character();
    c->setBaseAnimation("w");

    // The emotion shows only through the lookup; reading it gives the base animation.
    run("c.emotion = 'happy'");
    EXPECT_TRUE(check("return c.emotion == 'w'"));
    EXPECT_EQ(c->getAppearance("emo").str(), "happy");
    for (const AppearanceEntry& entry : c->getAppearances()) {
        if (entry.id == "emo") {
            EXPECT_EQ(entry.worth, Character::EMOTION_WORTH);
        }
    }

    struct Row {
        const char* value;
        int32_t direction;
        const char* readBack;
    };
    const Row rows[] = {{"'left'", 2, "left"}, {"3.7", 3, "right"}, {"'3'", 3, "right"},
                        {"'sideways'", 3, "right"}, {"7", 7, ""}, {"'up'", 0, "up"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        run((std::string("c.direction = ") + row.value).c_str());
        EXPECT_EQ(c->getDirection(), row.direction);
        EXPECT_EQ(run("return c.direction").toString().str(), row.readBack);
    }

    run("c.doWalkToLock = 0 c.needsToExitForLevelEnd = nil");
    EXPECT_TRUE(c->getDoWalkToLock());
    EXPECT_FALSE(c->getNeedsToExitForLevelEnd());
    EXPECT_TRUE(check("return c.doWalkToLock == true and c.needsToExitForLevelEnd == false"));
    run("c.walkFrameDistanceHor = '12' c.walkFrameDistanceVer = 'far' c.selectSound = 'HELLO'");
    EXPECT_EQ(c->getWalkFrameDistanceHor(), 12.0f);
    EXPECT_EQ(c->getWalkFrameDistanceVer(), 0.0f);
    EXPECT_EQ(c->getSelectSound().str(), "HELLO");
}

TEST_F(CharacterTest, StationQueuePositionObjectAndDeskModifyValuesInThatOrder)
{
    SmartPtr<Character> c = character("walkSpeed = 600");
    c->setDirection(Character::LEFT);
    SmartPtr<Station> chair = node<Station>("chair", "return {class = 'Station', name = 'chair', workPos = {7, 8},"
                                                     " valueMultipliers = {walkSpeed = 1.5}, valueAdders = {walkSpeed = 20}}");
    SmartPtr<Object> stool = node<Object>("stool", "return {class = 'Object', name = 'stool', workPos = {3, 4},"
                                                   " valueMultipliers = {walkSpeed = 2}}");
    SmartPtr<Desk> desk = node<Desk>("desk", "return {class = 'Desk', name = 'desk', valueAdders = {walkSpeed = 5},"
                                             " queueDesc = {class = 'Queue', positions = {{'stool', {50, 60}}}}}");
    desk->onLevelInitialized();
    ASSERT_EQ(desk->getQueue()->numLines(), 1);

    EXPECT_EQ(c->calcWalkSpeed(), 600.0f);
    // Placed by the station, the character carries its modifiers, and goes where it is.
    run("c:onEnterStation(chair)");
    EXPECT_EQ(c->getStation(), chair.get());
    EXPECT_TRUE(check("return c.station == chair"));
    EXPECT_EQ(c->calcWalkSpeed(), 920.0f);
    EXPECT_EQ(c->getTarget().getPosition().x, 7.0f);

    // Waiting at the stool in the desk's queue: the stool's factor, then the desk's amount.
    c->takeQueueSpot(desk->getQueue()->getLines()[0][0]);
    EXPECT_EQ(c->calcWalkSpeed(), 920.0f * 2.0f + 5.0f);
    EXPECT_EQ(c->calcValue("patience", 10.0f), 10.0f);

    // Off the station, tasks on the character go to the stool; at a point, to the work position.
    run("c:onLeaveStation(nil)");
    EXPECT_EQ(c->getStation(), nullptr);
    EXPECT_EQ(c->calcWalkSpeed(), 600.0f * 2.0f + 5.0f);
    EXPECT_EQ(c->getTarget().getPosition().x, 3.0f);
    c->takeQueueSpot(desk->getQueue()->getLines()[0][1]);
    EXPECT_EQ(c->calcWalkSpeed(), 605.0f);
    c->setWorkPos({11.0f, 12.0f});
    EXPECT_EQ(c->getTarget().getPosition().x, 11.0f);

    // A spot whose queue has rebuilt its positions counts as none; so does a station that has gone,
    // and entering something that is no station leaves none.
    desk->setup(run("return {queueDesc = {class = 'Queue', positions = {{{1, 1}}}}}"));
    EXPECT_EQ(c->calcWalkSpeed(), 600.0f);
    run("c:onEnterStation(chair)");
    chair->setObsolete(true);
    state->getGlobals()["chair"] = LuaVar();
    chair.reset();
    GameTree::purgeObsolete(tree.get());
    EXPECT_EQ(c->getStation(), nullptr);
    EXPECT_EQ(c->calcWalkSpeed(), 600.0f);
    run("c:onEnterStation(stool)");
    EXPECT_EQ(c->getStation(), nullptr);
}

TEST_F(CharacterTest, ACopySharesTheSpotAndTheStationButHasNotArrived)
{
    SmartPtr<Character> c = character();
    SmartPtr<Station> chair = node<Station>("chair", "return {class = 'Station', name = 'chair'}");
    SmartPtr<Desk> desk = node<Desk>("desk", "return {class = 'Desk', queueDesc = {class = 'Queue', positions = {{{1, 1}}}}}");
    desk->onLevelInitialized();
    c->takeQueueSpot(desk->getQueue()->getLines()[0][0]);
    c->onArrived();
    c->onEnterStation(chair.get());
    c->setState("waiting");
    c->setDirection(Character::RIGHT);

    SmartPtr<Character> copy(new Character(*c));
    EXPECT_EQ(copy->getQueueSpot(), c->getQueueSpot());
    EXPECT_EQ(copy->getStation(), chair.get());
    EXPECT_TRUE(c->hasArrivedAtQueueSpot());
    EXPECT_FALSE(copy->hasArrivedAtQueueSpot());
    EXPECT_EQ(copy->getState().str(), "waiting");
    EXPECT_EQ(copy->getDirection(), Character::RIGHT);
    // The spot stays while either holds it.
    c->resetQueueSpot();
    EXPECT_FALSE(desk->getQueue()->getLines()[0][0]->isFree());
    copy->resetQueueSpot();
    EXPECT_TRUE(desk->getQueue()->getLines()[0][0]->isFree());
}

} // namespace NX2::test
