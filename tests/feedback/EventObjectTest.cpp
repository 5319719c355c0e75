// Event objects on a level with an event: the hover and its cursor sprite and request, the
// completed event, input that is never taken, and the cursor's frame animations.
#include "level/LevelFixture.h"

#include "engine/app/Message.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/Sprite.h"
#include "game/dialogs/DialogHint.h"
#include "game/feedback/EventObject.h"
#include "game/level/Event.h"

#include <gtest/gtest.h>

#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

// Fixture for event objects. It registers the EventObject factory and the shared Event factory
// that make() creates through, and it builds a level whose top layer is its TOP layer. The cursor
// sprite is expected to be a child of that top layer.
class EventObjectTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        app->getObjectFactory()->registerFactory("EventObject", std::make_shared<EventObject::EventObjectFactory>());
        app->getObjectFactory()->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
        level = makeLevelWithLayers();
        // Set before make(), because the object's initialisation parents the cursor sprite under
        // whatever top layer the level has at that moment.
        level->setTopLayer(level->getLayers()[Layer::TOP]);
    }
    void TearDown() override
    {
        // The object is released before the level it sits in, and both before the base fixture
        // tears down.
        object.reset();
        level.reset();
        LevelTest::TearDown();
    }

    // The event with the given "customCursor" text, then a 40 x 20 event object at (100, 100).
    void make(const std::string& cursor, const std::string& more = std::string())
    {
        // The event comes first so that onLevelInitialized below can read its customCursor. With
        // "nil" the object gets no cursor sprite, as the last test shows.
        level->createEvent(run(("return {class = 'Event', customCursor = " + cursor + "}").c_str()));
        object = SmartPtr<EventObject>::dynamicCast(
            app->getObjectFactory()->create(run(("return {class = 'EventObject', image = 'box' " + more + "}").c_str())));
        // ASSERT_TRUE in a void helper only returns from make(), so a failed cast still lets the
        // calling test run on with an empty object.
        ASSERT_TRUE(object);
        object->setLocation(100.0f, 100.0f);
        level->getGameLayer()->addChild(object.get());
        // Each call adds one frame animation, so every test that uses make() starts with one
        // already added.
        object->onLevelInitialized();
    }
    // A hover that requests the pointer registers the cursor link, and leaving or completing the
    // event unregisters it.
    bool requested() const { return object->getCursorLink().isRegistered(); }
    bool cursorShown() const { return object->getCustomCursor() && object->getCustomCursor()->isVisible(); }

    SmartPtr<Level> level;
    SmartPtr<EventObject> object;
};

// Gives the hot spot's x but no y, and pointer 'none', which maps to priority 8 in the table
// below.
const char* const kCursor = "{image = 'icon', x = 3, mousePointer = 'none'}";

TEST_F(EventObjectTest, HoverShowsTheCursorSpriteAtThePointAndRequestsThePointer)
{
    make(kCursor);
    const SmartPtr<Sprite> cursor = object->getCustomCursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->getParent(), level->getTopLayer());
    EXPECT_FALSE(cursor->isVisible());
    // The hot spot: x given, y kept.
    EXPECT_EQ(cursor->getAnchor().type, AnchorPoint::EXPLICIT);
    EXPECT_FLOAT_EQ(cursor->getAnchor().x, 3.0f);
    // 8 comes from the pointer name 'none' alone, before any hover.
    EXPECT_EQ(object->getCursorLink().getPriority(), 8u);

    // (110, 105) lies inside the object at (100, 100); (10, 10) below lies outside it. The sprite
    // follows the pointer to the exact point.
    object->updateHover(110.0f, 105.0f);
    EXPECT_EQ(object->getHighlightState(), 1);
    EXPECT_TRUE(requested());
    EXPECT_TRUE(cursorShown());
    EXPECT_FLOAT_EQ(cursor->getX(), 110.0f);
    EXPECT_FLOAT_EQ(cursor->getY(), 105.0f);

    object->updateHover(10.0f, 10.0f);
    EXPECT_EQ(object->getHighlightState(), 0);
    EXPECT_FALSE(requested());
    EXPECT_FALSE(cursorShown());
}

TEST_F(EventObjectTest, PointerNamesChooseTheRequestPriority)
{
    const struct {
        const char* name;
        uint32_t priority;
    } cases[] = {{"none", 8}, {"iBeam", 3}, {"arrow", 1}, {"lasso", 1}, {"dont", 7}};
    for (const auto& c : cases) {
        make(std::string("{image = 'icon', mousePointer = '") + c.name + "'}");
        EXPECT_EQ(object->getCursorLink().getPriority(), c.priority) << c.name;
        object.reset();
        // Purging drops the released object from the tree before the next make() creates a new
        // event and object.
        GameTree::purgeObsolete(tree.get());
    }
}

TEST_F(EventObjectTest, NoHoverWhenAnyConditionFailsOrATipBubbleIsOpen)
{
    make(kCursor);
    // Hovers at a point inside the object and checks that nothing follows: no highlight, no
    // request and no shown cursor.
    const auto expectNoHover = [this](const char* why) {
        object->updateHover(110.0f, 105.0f);
        EXPECT_EQ(object->getHighlightState(), 0) << why;
        EXPECT_FALSE(requested()) << why;
        EXPECT_FALSE(cursorShown()) << why;
    };
    object->setVisible(false);
    expectNoHover("hidden");
    object->setVisible(true);

    // Added to the scene under the name DIALOG_HINT, it counts as an open tip bubble and blocks
    // hover.
    SmartPtr<DialogHint> hint(new DialogHint());
    hint->setName("DIALOG_HINT");
    scene->addChild(hint.get());
    expectNoHover("tip bubble");
    hint->setObsolete(true);
    // Removed again so that the next case fails only on the story.
    GameTree::purgeObsolete(scene.get());

    // Starting a story leaves the level not playing, which alone must block hover.
    level->startStory(false, false);
    ASSERT_FALSE(level->isPlaying());
    expectNoHover("story");
}

TEST_F(EventObjectTest, WithoutTheCustomCursorOnlyTheHighlightFollows)
{
    make(kCursor);
    // With the custom cursor off, the hover still highlights but neither registers the link nor
    // shows the sprite.
    object->setUseCustomCursor(false);
    object->updateHover(110.0f, 105.0f);
    EXPECT_EQ(object->getHighlightState(), 1);
    EXPECT_FALSE(requested());
    EXPECT_FALSE(cursorShown());
}

TEST_F(EventObjectTest, CompletionHidesTheCursorGivesThePointerBackAndFreezesTheHighlight)
{
    make(kCursor);
    object->updateHover(110.0f, 105.0f);
    ASSERT_TRUE(requested());
    // Completion is set from a script on the level's event; the next hover reacts to it.
    run("level.event.completed = true");
    object->updateHover(110.0f, 105.0f);
    EXPECT_FALSE(cursorShown());
    EXPECT_FALSE(requested());
    EXPECT_EQ(object->getHighlightState(), 1);
    object->updateHover(10.0f, 10.0f);
    // After completion the highlight no longer follows the pointer: it stays at 1 even outside the
    // object.
    EXPECT_EQ(object->getHighlightState(), 1);
}

TEST_F(EventObjectTest, MovesAreFollowedButNeverTaken)
{
    make(kCursor);
    MouseMessageData move;
    move.x = 110;
    move.y = 105;
    // The move is handled (the highlight turns on) but reported as not taken, so other listeners
    // still get it.
    EXPECT_FALSE(object->onMouseMoved(&move));
    EXPECT_EQ(object->getHighlightState(), 1);
    EXPECT_FALSE(object->onMouseLeftDown(&move));
    EXPECT_FALSE(object->onMouseLeftUp(&move));
    // The object listens to input yet is not clickable, which matches the button events returning
    // false.
    EXPECT_TRUE(object->isInputListener());
    EXPECT_FALSE(object->isClickable());
}

TEST_F(EventObjectTest, EachInitialisationAddsOneFrameAnimation)
{
    make(kCursor);
    const std::shared_ptr<ModifierGroup> root = Level::getAnimationRoot(utf8string());
    // Counted after make(), which has already initialised the object once, so a second
    // initialisation must add exactly one more.
    const size_t before = root->getContents().size();
    object->onLevelInitialized();
    EXPECT_EQ(root->getContents().size(), before + 1);
    EXPECT_EQ(object->getCustomCursor()->getParent(), level->getTopLayer());
}

TEST_F(EventObjectTest, ScriptsSeeTheStepCountersAndFlags)
{
    // With no event cursor, no sprite is made at all.
    make("nil");
    EXPECT_FALSE(object->getCustomCursor());
    object->getLuaTable().getGlobals()["eo"] = object->getLuaTable();
    // stepsDone starts at 0, so adding 2 gives 2. The script writes go straight through to the C++
    // getters.
    run("eo.stepsDone = eo.stepsDone + 2 eo.doRender = false eo.useCustomCursor = false");
    EXPECT_EQ(object->getStepsDone(), 2);
    EXPECT_FALSE(object->getDoRender());
    EXPECT_FALSE(object->getUseCustomCursor());
    EXPECT_TRUE(check("return eo.numSteps == 1"));
}

} // namespace
