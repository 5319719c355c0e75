// The slider: dragging the thumb along its track with the value following, steps, buttons from
// script values, the zero-length track and zero range, refused values, descriptions and reset.
#include "SliderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace NX2::test {

namespace {

using Journal = std::vector<std::string>;

// Adds a track set up the same way for the drag cases, so that screen x maps to value as (x - 10)
// / 100.
class SliderDragTest : public SliderTest {
protected:
    // A 120 x 10 track at screen (0, 0) from (10, 5) to (110, 5), range 0 to 1, with a 10 x 10
    // centred thumb, known as "s".
    SmartPtr<Slider> makeTrack()
    {
        // Both ends at y 5, so the thumb never leaves that row, and 100 units of track span the
        // default range.
        SmartPtr<Slider> slider = make<Slider>("s", "{class = 'Slider', minX = 10, minY = 5, maxX = 110, maxY = 5}");
        slider->setImage(plainFrames(1, 120, 10));
        // A key makes a new thumb button on that image; the slider centres it.
        run("s.button = 'knob:default'");
        // Wraps valueChanged so that each event lands in the journal with its value.
        noteValues("s");
        return slider;
    }
};

TEST_F(SliderDragTest, PressOffTheThumbJumpsThereAndDragsPinAtTheEnds)
{
    SmartPtr<Slider> slider = makeTrack();
    Button* thumb = slider->getButton();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->getAnchor().type, AnchorPoint::CENTER);
    // The thumb rides on the holder, and the holder's location is what the checks read as the
    // thumb's place.
    EXPECT_EQ(thumb->getParent(), slider->getThumbHolder());
    EXPECT_FALSE(thumb->isSelfInputActive()) << "the slider handles the mouse for its thumb";

    // The press is off the thumb at x 10, so the holder jumps to x 60 and keeps the track's y 5;
    // (60 - 10) / 100 = 0.5.
    press(60, 8);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{60, 5}));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    EXPECT_EQ(journal, Journal{"s 0.5"});
    EXPECT_TRUE(thumb->isPressed());
    EXPECT_TRUE(thumb->isOver());

    // 300 is clamped to the end at 110, which is value 1.
    drag(300, 40);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{110, 5}));
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    drag(300, 40);
    // -50 is clamped to the start at 10, which is value 0.
    drag(-50, 8);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{10, 5}));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    // Every drag step reports, the same value too.
    EXPECT_EQ(journal, (Journal{"s 0.5", "s 1", "s 1", "s 0"}));

    release(-50, 8);
    EXPECT_FALSE(thumb->isPressed());
    // With the button up, a move is no longer a drag.
    drag(80, 5);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f) << "no drag after the release";
    EXPECT_EQ(journal.size(), 4u);

    // setValue changes the value without raising valueChanged.
    slider->setValue(0.0f);
    EXPECT_EQ(journal.size(), 4u) << "the stored value raises nothing";
}

TEST_F(SliderDragTest, PressOnTheThumbKeepsThePointersOffset)
{
    SmartPtr<Slider> slider = makeTrack();
    // x 13 is inside the centred 10-wide thumb, so the holder stays at 10 and the pointer's offset
    // of 3 is kept.
    press(13, 7);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{10, 5}));
    // 63 - 3 = 60, which is value 0.5.
    drag(63, 7);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{60, 5}));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
}

TEST_F(SliderDragTest, DisabledSliderTakesNoPressAndOtherInputPassesThrough)
{
    SmartPtr<Slider> slider = makeTrack();
    run("s.enabled = false");
    EXPECT_FALSE(slider->getButton()->isEnabled()) << "forwarded to the thumb";
    // The press does not move the thumb while the slider is disabled.
    press(60, 8);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    run("s.enabled = true");

    ScrollMessageData wheel;
    wheel.y = 1.0f;
    wheel.wheel = true;
    MouseMessageData right = mouseAt(60, 8, 2);
    KeyboardMessageData key = keyOf('A');
    // Each of these handlers returns false, so the message goes on, and none of them changes the
    // value or raises an event.
    EXPECT_FALSE(slider->onMouseWheel(&wheel));
    EXPECT_FALSE(slider->onMouseRightDown(&right));
    EXPECT_FALSE(slider->onMouseRightUp(&right));
    EXPECT_FALSE(slider->onKeyDown(&key));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SliderTest, PlacementIsLinearAndUnclamped)
{
    SmartPtr<Slider> slider = make<Slider>("s", "{class = 'Slider', maxX = 100}");
    // 1.5 on a track from 0 to 100 lands at 150, past the end.
    slider->setValue(1.5f);
    EXPECT_EQ(slider->getThumbHolder()->getX(), 150.0f);
    slider->setValue(-0.5f);
    EXPECT_EQ(slider->getThumbHolder()->getX(), 50.0f);
    EXPECT_EQ(slider->getValue(), -0.5f);

    // End positions take effect at the next placement.
    slider->setMaxPos(200, 0);
    // setMaxPos only stores the end; the holder stays until something places it again.
    EXPECT_EQ(slider->getThumbHolder()->getX(), 50.0f);
    slider->setMinValue(0.0f);
    // setMinValue places the holder again, now on the 200-long track, so the 50 becomes 100.
    EXPECT_EQ(slider->getThumbHolder()->getX(), 100.0f);
}

TEST_F(SliderTest, StepsAddATenthOfTheRangeAndClampAsWritten)
{
    struct Case {
        float minValue, maxValue, value;
        bool increase;
        float expected;
        size_t events;
    };
    // Each step adds a tenth of the range, so 0.95 + 0.1 is clamped to 1 with one event; a value
    // already at the end stays and raises nothing. With min 1 and max 0 the increase is clamped to
    // maxValue 0 and the decrease to minValue 1.
    const Case cases[] = {
        {0, 1, 0.95f, true, 1.0f, 1},
        {0, 1, 1.0f, true, 1.0f, 0},
        {0, 1, 0.05f, false, 0.0f, 1},
        // A falling range: the clamps compare as written.
        {1, 0, 0.5f, true, 0.0f, 1},
        {1, 0, 0.5f, false, 1.0f, 1},
    };
    for (const Case& c : cases) {
        // Each case uses a new slider outside the tree, and "s" is rebound so that noteValues
        // wraps that slider's handler.
        SmartPtr<Slider> slider(new Slider());
        slider->setMinValue(c.minValue);
        slider->setMaxValue(c.maxValue);
        slider->setValue(c.value);
        state->getGlobals()["s"] = slider->getLuaTable();
        journal.clear();
        noteValues("s");
        c.increase ? slider->increase() : slider->decrease();
        EXPECT_FLOAT_EQ(slider->getValue(), c.expected) << c.minValue << " " << c.value << " " << c.increase;
        EXPECT_EQ(journal.size(), c.events) << c.minValue << " " << c.value << " " << c.increase;
    }
}

TEST_F(SliderTest, ZeroLengthTrackAndZeroRangeStayFinite)
{
    // Both ends at one point, as in a new slider.
    SmartPtr<Slider> slider = make<Slider>("s", "{class = 'Slider', minX = 5, minY = 5, maxX = 5, maxY = 5}");
    slider->setImage(plainFrames(1, 120, 20));
    run("s.button = 'knob:default'");
    noteValues("s");
    // With both ends at one point any value places the holder on it.
    slider->setValue(0.25f);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{5, 5}));
    journal.clear();
    // The press finds no length to map to a value, so the value is kept, yet the drag step still
    // raises its event.
    press(15, 15);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{5, 5}));
    EXPECT_EQ(slider->getValue(), 0.25f) << "the value stays";
    EXPECT_EQ(journal, Journal{"s 0.25"}) << "the drag step still reports";
    release(15, 15);

    // The track is now 100 long, but a range of 2 to 2 has no span, so 7 places the holder at the
    // fraction 0, on the start.
    slider->setMaxPos(105, 5);
    slider->setMinValue(2.0f);
    slider->setMaxValue(2.0f);
    slider->setValue(7.0f);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{5, 5})) << "no range: fraction 0";
    // The pointer still moves the holder along the track, and the value becomes the range's only
    // value, 2.
    press(55, 5);
    EXPECT_EQ(slider->getThumbHolder()->getLocation(), (Point_t<float>{55, 5}));
    EXPECT_EQ(slider->getValue(), 2.0f);
}

TEST_F(SliderTest, ValuesThatAreNotFiniteAreRefusedWithoutAnEvent)
{
    SmartPtr<Slider> slider = make<Slider>("s", "{class = 'Slider', maxX = 100, value = 0.5}");
    noteValues("s");
    // NaN, +inf and -inf, from script and from C++, are each refused.
    run("s.value = 0/0");
    run("s:setValue(math.huge)");
    slider->setValue(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(slider->getValue(), 0.5f);
    // 0.5 on the track from 0 to 100.
    EXPECT_EQ(slider->getThumbHolder()->getX(), 50.0f);
    EXPECT_TRUE(journal.empty());
}

TEST_F(SliderTest, ButtonsFromScriptValues)
{
    SmartPtr<Slider> slider = make<Slider>("s", "{class = 'Slider'}");
    run("existing = gameTree:newChild{class = 'Button', name = 'existing'}");
    run("plainSprite = gameTree:newChild{class = 'Sprite'}");
    struct Case {
        const char* value;
        const char* expectedName; // null: no button
    };
    const Case cases[] = {
        {"existing", "existing"},
        {"{class = 'Button', name = 'described'}", "described"},
        {"'knob:default'", ""},
        {"{class = 'Sprite', name = 'notAButton'}", nullptr},
        {"plainSprite", nullptr},
        {"nil", nullptr},
        {"42", nullptr},
    };
    // The name used to set each button and the name it is read back under.
    const std::pair<const char*, const char*> properties[] = {
        {"button", "button"}, {"incButton", "increaseButton"}, {"decButton", "decreaseButton"}};
    for (const auto& [setter, getter] : properties) {
        for (const Case& c : cases) {
            const std::string where = std::string(setter) + " = " + c.value;
            run(("s." + std::string(setter) + " = " + c.value).c_str());
            const LuaVar result = run(("return s." + std::string(getter)).c_str());
            // The returned Lua value is turned into its C++ object; dynamic_cast gives null when
            // the result is not a Button.
            auto* button = dynamic_cast<Button*>(LuaObject::fromLink(result.getCppPointer()));
            if (!c.expectedName) {
                EXPECT_EQ(button, nullptr) << where;
                continue;
            }
            ASSERT_NE(button, nullptr) << where;
            EXPECT_EQ(button->getName().str(), c.expectedName) << where;
        }
    }
    // A key makes a new button on the key's image; only the thumb is centred.
    run("s.button = 'knob:default' s.incButton = 'knob:default'");
    // The key gives a new button with no name, on the image the resource manager holds for that
    // key.
    EXPECT_EQ(slider->getButton()->getImage(), resources->getImage("knob:default"));
    EXPECT_EQ(slider->getButton()->getAnchor().type, AnchorPoint::CENTER);
    // Only the thumb is centred; step buttons get edge anchors.
    EXPECT_EQ(slider->getIncreaseButton()->getAnchor().type, AnchorPoint::LEFT);
}

TEST_F(SliderTest, StepButtonClicksStepAndReplaceTheButtonsOwnHandler)
{
    // The range is 0 to 1, so a step of a tenth adds 0.1.
    SmartPtr<Slider> slider = make<Slider>("s", "{class = 'Slider', x = 100, y = 50, maxX = 100, value = 0.25}");
    slider->setImage(plainFrames(1, 120, 10));
    noteValues("s");
    run("s.incButton = 'knob:default'");
    Button* inc = slider->getIncreaseButton();
    ASSERT_NE(inc, nullptr);
    EXPECT_EQ(inc->getParent(), slider.get());
    // x 120 is the right edge of the 120-wide track image; y 5 is the middle of its 10 height.
    EXPECT_EQ(inc->getLocation(), (Point_t<float>{120, 5})) << "right of the horizontal track, anchored left";
    // 120 plus the 10-wide button.
    EXPECT_EQ(slider->getTotalWidth(), 130.0f);
    EXPECT_EQ(slider->getTotalHeight(), 10.0f);
    // The slider stands at screen (100, 50), so the button covers x 220 to 230; a click there
    // steps 0.25 to 0.35.
    press(225, 55);
    release(225, 55);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.35f);
    ASSERT_EQ(journal.size(), 1u);

    // A button of the script's own, with its own handler: the slider's step replaces it.
    run("minus = gameTree:newChild{class = 'Button', image = 'knob:default'} "
        "function minus:onClick() note('own handler') end s.decButton = minus");
    // Anchored right at x 0, it covers -10 to 0, which is 90 to 100 on the screen, where the press
    // below lands.
    EXPECT_EQ(slider->getDecreaseButton()->getLocation(), (Point_t<float>{0, 5}));
    EXPECT_EQ(slider->getDecreaseButton()->getAnchor().type, AnchorPoint::RIGHT);
    press(95, 55);
    release(95, 55);
    // One step down brings the value back to 0.25; the journal holds only the two step events.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "own handler"), 0);

    // Vertical: the buttons go above and below on the next placement; the total runs down.
    run("s.vertical = true");
    slider->placeStepButtons();
    // x 60 centres it in the 120 width, and y 10 puts it below the 10-high track.
    EXPECT_EQ(inc->getLocation(), (Point_t<float>{60, 10}));
    EXPECT_EQ(slider->getTotalWidth(), 120.0f);
    // 10 for the track plus 10 for each button.
    EXPECT_EQ(slider->getTotalHeight(), 30.0f);
}

TEST_F(SliderTest, ReplacingAndResettingButtons)
{
    SmartPtr<Slider> slider = make<Slider>("s", "{class = 'Slider', maxX = 100, value = 0.5}");
    run("s.button = 'knob:default' s.incButton = 'knob:default' s.decButton = 'knob:default'");
    SmartPtr<Button> thumb = slider->getButton();
    SmartPtr<Button> inc = slider->getIncreaseButton();
    SmartPtr<Button> dec = slider->getDecreaseButton();

    // The same thumb again: marked and added again, which clears the mark.
    run("s.button = s.button");
    EXPECT_EQ(slider->getButton(), thumb.get());
    EXPECT_FALSE(thumb->isObsolete());
    // A new decrease button replaces the old one, which is left marked.
    run("s.decButton = 'knob:default'");
    EXPECT_TRUE(dec->isObsolete());

    // Moves the holder so that the check after reset shows reset leaves it where it is.
    slider->getThumbHolder()->setX(33);
    // reset marks all three buttons obsolete, drops them, and puts the value and the max end back
    // to 0.
    slider->reset();
    EXPECT_EQ(slider->getButton(), nullptr);
    EXPECT_EQ(slider->getIncreaseButton(), nullptr);
    EXPECT_EQ(slider->getDecreaseButton(), nullptr);
    EXPECT_TRUE(thumb->isObsolete());
    EXPECT_TRUE(inc->isObsolete());
    EXPECT_EQ(slider->getThumbHolder()->getX(), 33.0f) << "the holder keeps its place";
    EXPECT_EQ(slider->getValue(), 0.0f);
    EXPECT_EQ(slider->getMaxPos(), (Point_t<float>{0, 0}));
    // Purging removes the marked buttons from their parents.
    GameTree::purgeObsolete(tree.get());
    EXPECT_EQ(thumb->getParent(), nullptr);
}

TEST_F(SliderTest, SavedDescriptionSetsUpTheSameSlider)
{
    SmartPtr<Slider> slider = make<Slider>("s", "{class = 'Slider', vertical = true, minX = 1, minY = 2, maxX = 3, "
                                                "maxY = 4, minValue = -1, maxValue = 5, value = 2.5}");
    run("s.enabled = false");
    LuaVar description = run("return {}");
    // Writes the slider's properties into the script table.
    slider->saveDescription(description);
    // enabled is written as a real boolean false, not left out.
    EXPECT_TRUE(description["enabled"].toLuaVar().isBoolean() && !description["enabled"].isTrue());
    EXPECT_TRUE(description["vertical"].isTrue());

    SmartPtr<Slider> copy(new Slider());
    // Setting up from that table gives the same ends, range and value, so the holder lands on the
    // same spot.
    copy->setup(description);
    EXPECT_TRUE(copy->isVertical());
    EXPECT_EQ(copy->getMinPos(), (Point_t<float>{1, 2}));
    EXPECT_EQ(copy->getMaxPos(), (Point_t<float>{3, 4}));
    EXPECT_EQ(copy->getMinValue(), -1.0f);
    EXPECT_EQ(copy->getMaxValue(), 5.0f);
    EXPECT_EQ(copy->getValue(), 2.5f);
    EXPECT_EQ(copy->getThumbHolder()->getLocation(), slider->getThumbHolder()->getLocation());
    EXPECT_EQ(copy->getThumbHolder()->getParent(), copy.get());

    // Defaults are left out; the point properties take one named table.
    SmartPtr<Slider> plain(new Slider());
    LuaVar empty = run("return {}");
    // A default slider writes none of these keys.
    plain->saveDescription(empty);
    for (const char* key : {"enabled", "vertical", "minX", "maxY", "minValue", "maxValue", "value"})
        EXPECT_TRUE(empty[key].isNil()) << key;
    // The point properties take one table with x and y fields, and read back as such a table.
    run("s.minPos = {x = 10, y = 4}");
    EXPECT_EQ(slider->getMinPos(), (Point_t<float>{10, 4}));
    EXPECT_TRUE(check("local p = s.maxPos return p.x == 3 and p.y == 4"));
}

} // namespace

} // namespace NX2::test
