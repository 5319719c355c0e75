// The HUD's event bar: its value text, progress and fill, spaces and markers, the draining blink,
// showing and hiding, the display modes, the completion presentation and its script names.
#include "level/CorLevelFixture.h"

#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierParticles.h"
#include "engine/render/Clipping.h"
#include "engine/resources/ResourceFont.h"
#include "engine/widgets/Label.h"
#include "game/feedback/EventBar.h"
#include "game/level/Event.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

// Each case gives value, target, the three flags and the text expected with ',' and '.'. Integers
// drop the fraction toward zero, so -2.9 becomes "-2". Non-integer values get two decimals. With
// the value hidden only the target is written, and with both hidden the text is empty.
TEST(EventBarTextTest, ValuesAreWrittenAsTheFlagsAsk)
{
    const struct {
        float value, target;
        bool asInteger, showValue, showTarget;
        const char* text;
    } cases[] = {
        {1234.7f, 5000.0f, true, true, true, "1,234/5,000"},
        {1234.7f, 5000.0f, false, true, true, "1,234.70/5,000.00"},
        {2.9f, 0.0f, true, true, false, "2"},
        {-2.9f, 0.0f, true, true, false, "-2"},
        {12.5f, 40.0f, false, true, true, "12.50/40.00"},
        {12.5f, 40.0f, false, true, false, "12.50"},
        {12.5f, 40.0f, true, false, true, "40"},
        {12.5f, 40.0f, false, false, true, "40.00"},
        {12.5f, 40.0f, true, false, false, ""},
        // Values from scripts beyond the int range, written as integers, stay at its ends.
        {3e9f, -1e30f, true, true, true, "2,147,483,647/-2,147,483,648"},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, true, true, true, "0/1"},
    };
    // A failing case prints its value and target.
    for (const auto& c : cases)
        EXPECT_EQ(EventBar::formatValues(c.value, c.target, c.asInteger, c.showValue, c.showTarget, ",", "."),
                  utf8string(c.text))
            << c.value << " " << c.target;
}

// Fixture with a level that has an event, and factories for fonts, labels, event bars and events.
// It provides bar images in the "hud" section and a texts table that the bar reads for its number
// symbols, its completion text and translated descriptions.
class EventBarTest : public CorLevelTest {
protected:
    void SetUp() override
    {
        CorLevelTest::SetUp();
        Label::registerClass(state);
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerSharedFactory("Font", std::make_shared<SharedFactoryOf<ResourceFont>>());
        factory->registerFactory("Label", std::make_shared<NodeFactoryOf<Label>>());
        factory->registerFactory("EventBar", std::make_shared<EventBar::EventBarFactory>());
        factory->registerSharedFactory("Event", std::make_shared<Event::EventFactory>());
        // Every printable ASCII character is 10 px wide, which makes label widths predictable.
        std::string chars;
        for (int c = 32; c < 127; ++c)
            chars += "{c = " + std::to_string(c) + ", width = 10, sw = 10, sh = 10},";
        folder.write("fonts/atlas.png", NX2Test::makeSolidPng(16, 16, 255, 255, 255, 255));
        // The font declares two layers; the completion test reads two layer colours from the
        // description label.
        folder.write("fonts/f.lua", "return {image = {file = 'atlas.png'}, chars = {" + chars + "}, layers = {{}, {}}}");
        // The fill is 200 px wide, and the left and right markers are 10 and 12 px. The spacing
        // and width figures in the tests come from these sizes.
        folder.write("bar/fill.png", NX2Test::makeSolidPng(200, 20, 255, 0, 200, 0));
        folder.write("bar/left.png", NX2Test::makeSolidPng(10, 20, 255, 0, 0, 0));
        folder.write("bar/right.png", NX2Test::makeSolidPng(12, 20, 255, 0, 0, 0));
        folder.write("bar/stretch.png", NX2Test::makeSolidPng(50, 64, 255, 90, 60, 30));
        folder.write("bar.lua", R"(resourceList = {
            {class = "Font", id = "bar", file = "fonts/f.lua", sections = "default"},
            {class = "Image", id = "fill", file = "bar/fill.png", sections = "hud"},
            {class = "Image", id = "empty", file = "bar/fill.png", sections = "hud"},
            {class = "Image", id = "closed", file = "bar/left.png", sections = "hud"},
            {class = "Image", id = "left", file = "bar/left.png", sections = "hud"},
            {class = "Image", id = "right", file = "bar/right.png", sections = "hud"},
            {class = "Image", id = "stretch", file = "bar/stretch.png", sections = "hud"},
        })");
        resources->addResourceFile("bar.lua");
        resources->readResourceList();
        run("texts = {CTEXT_DIGIT_GROUPING_SYMBOL = ',', CTEXT_FRACTION_SYMBOL = '.', EVENT_COMPLETED = 'Done!', KEY = 'Keys'}");
        level = makeCorLevel("return {class = 'CorLevel'}");
        ASSERT_TRUE(level);
        // The level needs an event, since the display-mode test shows that a level without one
        // closes the bar.
        level->createEvent(run("return {class = 'Event'}"));
    }
    void TearDown() override
    {
        bar.reset();
        level.reset();
        CorLevelTest::TearDown();
    }

    // A bar with every part, spaced by border markers; extra keys go into its description.
    void makeBar(const std::string& extra = "")
    {
        // markersPos offsets every marker. labelX1/labelY1/labelX2/labelY2 and valuesX1/valuesX2
        // are the label places used by the display modes. colorCompleted0 written as -16711936 and
        // colorCompleted1 written as 0xFF00FF00 are the same 32-bit value, so both completed
        // layers get the same colour. The checkmark sits hidden at (150, 4).
        bar = SmartPtr<EventBar>::dynamicCast(app->getObjectFactory()->create(run((R"(return {class = 'EventBar',
            name = 'EVENTBAR', eventBarEmptyId = 'empty:hud', eventBarClosedId = 'closed:hud',
            eventBarBorderLeftId = 'left:hud', eventBarBorderRightId = 'right:hud', markersPos = {x = 3, y = 7},
            eventBarStretchId = 'stretch:hud', labelX1 = 5, labelY1 = 6, labelX2 = 50, labelY2 = 60,
            valuesX1 = 8, valuesX2 = 80, )" + extra + R"(
            children = {
                {class = 'Label', name = 'EVENT_TEXT', font = 'bar', text = 'abc', colorCompleted0 = -16711936,
                 colorCompleted1 = 0xFF00FF00, scaleCompleted = 1.5},
                {class = 'Label', name = 'EVENT_VALUE', font = 'bar'},
                {class = 'Sprite', name = 'EVENT_ICON', image = 'left:hud'},
                {class = 'Sprite', name = 'EVENT_BAR_EMPTY', image = 'empty:hud', x = 20},
                {class = 'Sprite', name = 'EVENT_BAR', image = 'fill:hud', x = 20,
                 startColor = {r = 0, g = 1, b = 0}, endColor = {r = 1, g = 0, b = 0}},
                {class = 'Sprite', name = 'checkmark', image = 'left:hud', x = 150, y = 4, visible = false},
            }})").c_str())));
        ASSERT_TRUE(bar);
        level->addChild(bar.get());
    }
    // Returns an empty rectangle when the sprite has no rectangular clip shape.
    static RectangleF clip(const Sprite& sprite)
    {
        return sprite.getClipShape() && sprite.getClipShape()->rectangle ? *sprite.getClipShape()->rectangle : RectangleF();
    }
    float fillWidth() const { return clip(*bar->getFillBar()).width; }
    float barWidth() const { return clip(*bar->getEmptyBar()).width; }
    // Markers come in pairs, left at even indices and right at odd ones, so the loop steps by two
    // from the chosen side.
    int visibleMarkers(bool right) const
    {
        int count = 0;
        for (int32_t i = right ? 1 : 0; i < bar->getMarkers().size(); i += 2)
            count += bar->getMarkers()[i]->isVisible();
        return count;
    }
    // A chain counts as running only if it exists, is not cancelled and still has contents.
    bool running(const char* name) const
    {
        const std::shared_ptr<Modifier> chain = AnimTree::find(name);
        return chain && !chain->isCancelled() && chain->hasContents();
    }
    // Same stepping as the effects fixture: frames of 10 ms, with the remainder last.
    void advance(int ms)
    {
        for (; ms > 0; ms -= 10)
            frame(std::min(ms, 10));
    }

    SmartPtr<CorLevel> level;
    SmartPtr<EventBar> bar;
};

// A new bar starts at alpha 0 with tag 0, and its fill is tinted with the start colour.
TEST_F(EventBarTest, ANewBarIsInvisibleWithItsPartsFoundAndItsBackgroundStretched)
{
    makeBar("numBarSpaces = 4,");
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 0.0f);
    EXPECT_EQ(bar->getTag(), 0);
    ASSERT_TRUE(bar->getDescriptionLabel() && bar->getValueLabel() && bar->getIconSprite() && bar->getFillBar() &&
                bar->getEmptyBar() && bar->getCheckmark());
    EXPECT_EQ(bar->getFillBar()->getFullColor().green, 1.0f);
    EXPECT_EQ(bar->getStartColor().red, 0.0f);
    EXPECT_EQ(bar->getEndColor().green, 0.0f);
    // Behind everything: from 24 + 24 left of the empty bar (no space image) over the fill's
    // width and both margins.
    auto* stretch = dynamic_cast<Sprite*>(bar->getFirstChild());
    ASSERT_NE(stretch, nullptr);
    EXPECT_FLOAT_EQ(stretch->getX(), 20.0f - 24.0f);
    EXPECT_FLOAT_EQ(stretch->getScale().x, (200.0f + 24.0f + 24.0f) / 50.0f);
    EXPECT_FLOAT_EQ(bar->getSize().y, 64.0f);
}

// Without a count of its own the bar has a space per unit of its target, at most a hundred.
TEST_F(EventBarTest, ATargetBeyondTheIntRangeMakesTheMostSpaces)
{
    makeBar();
    bar->setTargetValue(1e30f);
    bar->setValue(1.0f);
    // The hundred-space ceiling holds even for a target far past the int range: 100 spaces with a
    // left and a right marker each make 200.
    EXPECT_EQ(bar->getMarkers().size(), 200);
}

TEST_F(EventBarTest, AMissingOrEmptyStretchImageMakesNoStretchSprite)
{
    makeBar("eventBarStretchId = 'nothing:hud',");
    // With no stretch sprite, the first child is the description label.
    EXPECT_EQ(bar->getFirstChild()->getName(), utf8string("EVENT_TEXT"));
}

TEST_F(EventBarTest, ABarWithoutItsPartsSkipsWhatNeedsThem)
{
    // This bar has only borders and a stretch, no named children. Every call below has to cope
    // without the parts it would change, leaving no markers, no blinking, no description and no
    // icon.
    bar = SmartPtr<EventBar>::dynamicCast(app->getObjectFactory()->create(
        run("return {class = 'EventBar', eventBarBorderLeftId = 'left:hud', eventBarBorderRightId = 'right:hud',"
            " eventBarStretchId = 'stretch:hud', draining = true, drainingColor = true}")));
    ASSERT_TRUE(bar);
    level->addChild(bar.get());
    bar->setTargetValue(10.0f);
    bar->setValue(1.0f);
    bar->setIcon("left:hud");
    bar->setDescription("KEY");
    bar->onEventCompleted();
    advance(1000);
    EXPECT_TRUE(bar->getMarkers().empty());
    EXPECT_FALSE(bar->isLowProgressBlinking());
    EXPECT_EQ(bar->getDescriptionText(), utf8string());
    EXPECT_EQ(bar->getIcon(), nullptr);
}

TEST_F(EventBarTest, ProgressRunsFromStartToTargetAndTheFillIsClamped)
{
    makeBar("numBarSpaces = 1,");
    bar->setTargetValue(10.0f);
    // Progress is (value - start) / (target - start), so 15 of 10 gives 1.5, while the fill's clip
    // is held at the full 200 px.
    bar->setValue(15.0f);
    EXPECT_FLOAT_EQ(bar->getProgress(), 1.5f);
    EXPECT_FLOAT_EQ(fillWidth(), 200.0f);
    EXPECT_FLOAT_EQ(barWidth(), 200.0f);
    // The clip is 3000 px tall from y -1000, so it trims only horizontally.
    EXPECT_EQ(clip(*bar->getFillBar()), (RectangleF{20.0f, -1000.0f, 200.0f, 3000.0f}));
    bar->setValue(2.5f);
    // 2.5 / 10 of 200 px is 50.
    EXPECT_FLOAT_EQ(fillWidth(), 50.0f);
    bar->setStartValue(5.0f);
    // With a start of 5, (2.5 - 5) / (10 - 5) is negative and clamps to an empty fill.
    EXPECT_FLOAT_EQ(fillWidth(), 0.0f) << "below the start nothing fills";

    bar->setTargetValue(5.0f);
    // A target equal to the start reports a progress of 1 rather than dividing by zero.
    EXPECT_FLOAT_EQ(bar->getProgress(), 1.0f);
    bar->setProgress(0.5f);
    // With start and target both 5, any progress maps back to the value 5.
    EXPECT_FLOAT_EQ(bar->getValue(), 5.0f);
}

TEST_F(EventBarTest, SpacesComeFromTheTargetAndWidenTheBar)
{
    makeBar();
    const struct {
        float target;
        int spaces;
    } cases[] = {{12.7f, 12}, {0.0f, 1}, {1.0f, 1}, {500.0f, 100}};
    for (const auto& c : cases) {
        bar->setTargetValue(c.target);
        EXPECT_EQ(visibleMarkers(true), c.spaces) << c.target;
        EXPECT_EQ(visibleMarkers(false), c.spaces - 1) << c.target;
        // Marker 0 is never shown, which is why there is one fewer visible left marker than
        // spaces.
        EXPECT_FALSE(bar->getMarkers()[0]->isVisible());
    }
    // 100 spaces of 10 + 12 pixels: far wider than the fill.
    EXPECT_FLOAT_EQ(barWidth(), 2200.0f);
    EXPECT_EQ(bar->getMarkers().size(), 200);

    // Markers are reused and kept; 20 spaces of 10 + 12 make 440.
    const Sprite* first = bar->getMarkers()[0].get();
    bar->setNumBarSpaces(20);
    EXPECT_EQ(bar->getMarkers().size(), 200);
    EXPECT_EQ(bar->getMarkers()[0].get(), first);
    EXPECT_EQ(visibleMarkers(true), 20);
    EXPECT_FLOAT_EQ(barWidth(), 440.0f);
    const Sprite& right = *bar->getMarkers()[3];
    // Marker 3 is the right marker of the second space: two spaces of 22 px plus markersPos.x 3,
    // at markersPos.y 7.
    EXPECT_FLOAT_EQ(right.getX(), 44.0f + 3.0f);
    EXPECT_FLOAT_EQ(right.getY(), 7.0f);
    EXPECT_FLOAT_EQ(bar->getMarkers()[2]->getX(), 22.0f + 3.0f);
}

// Below a progress of 0.16 a draining bar blinks. Its fill runs from the end colour toward the
// start colour as progress grows, so at 159/1000 it is red 0.841 and green 0.159.
TEST_F(EventBarTest, ADrainingBarBlinksBelowTheThresholdAndTintsItsFill)
{
    makeBar("numBarSpaces = 2, draining = true, drainingColor = true,");
    EXPECT_EQ(bar->getFillBar()->getFullColor().red, 0.0f) << "tinted with the start colour at setup";
    bar->setTargetValue(1000.0f);
    bar->setValue(159.0f);
    EXPECT_TRUE(bar->isLowProgressBlinking());
    EXPECT_TRUE(running(EventBar::BAR_BLINK));
    EXPECT_NEAR(bar->getFillBar()->getFullColor().red, 0.841f, 1e-4f);
    EXPECT_NEAR(bar->getFillBar()->getFullColor().green, 0.159f, 1e-4f);
    advance(250);
    bar->setValue(160.0f);
    EXPECT_FALSE(bar->isLowProgressBlinking());
    advance(100);
    // Once the blink stops, the fill returns to full alpha and stays there.
    EXPECT_FLOAT_EQ(bar->getFillBar()->getFullColor().alpha, 1.0f);
    advance(500);
    EXPECT_FLOAT_EQ(bar->getFillBar()->getFullColor().alpha, 1.0f);
}

// Turning markers off also turns off the draining tint and the low-progress blink.
TEST_F(EventBarTest, WithoutMarkersADrainingBarNeitherTintsNorBlinks)
{
    makeBar("numBarSpaces = 2, draining = true, drainingColor = true, doMarkers = false,");
    bar->setTargetValue(1000.0f);
    bar->setValue(100.0f);
    EXPECT_FALSE(bar->isLowProgressBlinking());
    EXPECT_FALSE(running(EventBar::BAR_BLINK));
    EXPECT_EQ(bar->getFillBar()->getFullColor().red, 0.0f);
    EXPECT_TRUE(bar->getMarkers().empty());
}

// Changing the value blinks the bar and the values label only when the value and target are shown
// as whole numbers. Setting the same value again does nothing, not even rewrite the label.
TEST_F(EventBarTest, AValueChangeBlinksOnlyForWholeValueAndTarget)
{
    makeBar();
    bar->setTargetValue(10.0f);
    bar->setValue(3.0f);
    EXPECT_TRUE(running(EventBar::BAR_BLINK));
    EXPECT_TRUE(running(EventBar::LABEL_BLINK));
    EXPECT_EQ(bar->getValueLabel()->getText(), utf8string("3/10"));
    // 100 ms up, two blinks of 600 ms, 300 ms back.
    advance(1590);
    EXPECT_TRUE(running(EventBar::BAR_BLINK));
    advance(10);
    EXPECT_FALSE(running(EventBar::BAR_BLINK));
    EXPECT_FLOAT_EQ(bar->getFillBar()->getFullColor().alpha, 1.0f);

    // The same value again: nothing at all.
    bar->getValueLabel()->setText("x");
    bar->setValue(3.0f);
    EXPECT_EQ(bar->getValueLabel()->getText(), utf8string("x"));
    EXPECT_FALSE(running(EventBar::BAR_BLINK));

    void (EventBar::*const offs[])(bool) = {&EventBar::setShowAsInteger, &EventBar::setShowTarget,
                                            &EventBar::setShowValue};
    float v = 4.0f;
    // Each flag is turned off only for its own value change and then turned back on, so each case
    // tests one flag alone.
    for (auto off : offs) {
        (bar.get()->*off)(false);
        bar->setValue(v++);
        EXPECT_FALSE(running(EventBar::BAR_BLINK)) << v;
        EXPECT_FALSE(running(EventBar::LABEL_BLINK)) << v;
        (bar.get()->*off)(true);
    }
    // A draining bar with a single space does not blink the label either.
    bar->setDraining(true);
    bar->setNumBarSpaces(1);
    bar->setValue(9.0f);
    EXPECT_FALSE(running(EventBar::LABEL_BLINK));
}

// Every frame writes the values with the text's symbols where the numbers need them: grouping from
// four digits on, the fraction symbol for values not shown whole. A script that names other pictures
// for the bar mid-shift is followed at the bar's next tick.
TEST_F(EventBarTest, EachFrameWritesTheValuesWithTheirSymbolsAndTakesThePicturesNamedThen)
{
    makeBar();
    bar->setTargetValue(5000.0f);
    bar->setValue(1234.0f);
    bar->tick(10);
    EXPECT_EQ(bar->getValueLabel()->getText(), utf8string("1,234/5,000"));
    bar->setValue(-999.0f);
    bar->tick(10);
    EXPECT_EQ(bar->getValueLabel()->getText(), utf8string("-999/5,000"));

    bar->setShowAsInteger(false);
    bar->setTargetValue(1000.0f);
    bar->setValue(999.996f);
    bar->tick(10);
    // 999.996 rounds up to 1,000.00 when written with two decimals.
    EXPECT_EQ(bar->getValueLabel()->getText(), utf8string("1,000.00/1,000.00"));
    bar->setValue(12.5f);
    bar->tick(10);
    EXPECT_EQ(bar->getValueLabel()->getText(), utf8string("12.50/1,000.00"));

    const auto before = bar->getEmptyBar()->getImage();
    // Only the Lua table is changed here. The picture updates at the next tick, not at the
    // assignment.
    bar->getLuaTable()["eventBarEmptyId"] = "right:hud";
    bar->getLuaTable()["eventBarClosedId"] = "right:hud";
    bar->tick(10);
    EXPECT_NE(bar->getEmptyBar()->getImage(), before);
}

// Showing fades in over 1000 ms, and showing again mid-fade does not restart the fade. Hiding does
// nothing on a bar that was never shown. On a shown bar it fades out over 1000 ms until
// activate(false) sets it back to full alpha and cancels the fade. Tag 1 marks a shown bar.
TEST_F(EventBarTest, ShowingFadesInOnceAndHidingOnlyAShownBar)
{
    makeBar();
    bar->deactivate();
    EXPECT_EQ(bar->getTag(), 0);
    advance(100);
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 0.0f);
    bar->activate(true);
    advance(500);
    bar->activate(true);
    EXPECT_NEAR(bar->getFullColor().alpha, 0.5f, 1e-4f);
    advance(500);
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 1.0f);
    bar->deactivate();
    advance(500);
    EXPECT_NEAR(bar->getFullColor().alpha, 0.5f, 1e-4f);
    bar->activate(false);
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 1.0f);
    advance(500);
    EXPECT_FLOAT_EQ(bar->getFullColor().alpha, 1.0f) << "the hiding fade was cancelled";
    EXPECT_EQ(bar->getTag(), 1);
}

TEST_F(EventBarTest, DisplayModesPlaceTheLabels)
{
    makeBar("numBarSpaces = 3,");
    Label& text = *bar->getDescriptionLabel();
    Label& values = *bar->getValueLabel();
    // With the bar shown, the description sits at (labelX1, labelY2) and the values follow it at
    // valuesX1 plus the description's scaled width.
    EXPECT_FLOAT_EQ(text.getX(), 5.0f);
    EXPECT_FLOAT_EQ(text.getY(), 60.0f);
    EXPECT_FLOAT_EQ(values.getX(), 8.0f + text.getSize().x * text.getScale().x);

    // A closed bar swaps in the closed image, hides the fill and all markers, and moves both
    // labels up to labelY1.
    bar->setShowBar(false);
    EXPECT_EQ(bar->getEmptyBar()->getImage(), resources->getImage("closed:hud"));
    EXPECT_FALSE(bar->getFillBar()->isVisible());
    for (const auto& marker : bar->getMarkers())
        EXPECT_FALSE(marker->isVisible());
    EXPECT_FLOAT_EQ(text.getY(), 6.0f);
    EXPECT_FLOAT_EQ(values.getY(), 6.0f);

    bar->setShowValue(false);
    bar->setShowTarget(false);
    EXPECT_EQ(text.getAnchor().type, AnchorPoint::TOP);
    // With no numbers shown, the description is anchored at its top and moved to labelX2.
    EXPECT_FLOAT_EQ(text.getX(), 50.0f);

    bar->setShowValue(true);
    bar->setShowDescription(false);
    EXPECT_FALSE(text.isVisible());
    EXPECT_EQ(values.getAnchor().type, AnchorPoint::TOP);
    // With the description hidden, the values take its top anchor at valuesX2.
    EXPECT_FLOAT_EQ(values.getX(), 80.0f);

    // No event: closed as well.
    bar->setShowBar(true);
    EXPECT_EQ(bar->getEmptyBar()->getImage(), resources->getImage("empty:hud"));
    level->createEvent(LuaVar());
    // After the level loses its event, refresh closes the bar even though setShowBar asked for it
    // open.
    bar->refresh();
    EXPECT_EQ(bar->getEmptyBar()->getImage(), resources->getImage("closed:hud"));
}

// The particle steps of a modifier tree.
void collectParticles(const Modifier& modifier, std::vector<const ModifierParticles*>& out)
{
    // Both a group's contents and the children of any step are searched, so emitters nested at any
    // depth are found.
    if (const auto* particles = dynamic_cast<const ModifierParticles*>(&modifier))
        out.push_back(particles);
    if (const auto* group = dynamic_cast<const ModifierGroup*>(&modifier))
        for (const auto& member : group->getContents())
            collectParticles(*member, out);
    for (const auto& child : modifier.getChildren())
        collectParticles(*child, out);
}

// Completion replaces the description with the EVENT_COMPLETED text in the completed colours and
// scale, and fires one "event_done_blast" emitter at the checkmark's position (150, 4). By 150 ms
// it has faded the icon and values out, and it shows the checkmark between 540 and 550 ms.
TEST_F(EventBarTest, CompletionShowsTheCompletedTextBlastAndCheckmark)
{
    makeBar();
    bar->onEventCompleted();
    Label& text = *bar->getDescriptionLabel();
    EXPECT_EQ(text.getText(), utf8string("Done!"));
    ASSERT_GE(text.getLayerColors().size(), 2u);
    for (int layer = 0; layer < 2; ++layer) {
        const Color& green = text.getLayerColors()[layer];
        EXPECT_EQ(green.alpha, 1.0f) << layer;
        EXPECT_EQ(green.red, 0.0f) << layer;
        EXPECT_EQ(green.green, 1.0f) << layer;
        EXPECT_EQ(green.blue, 0.0f) << layer;
    }
    EXPECT_FLOAT_EQ(text.getScale().x, 1.5f);

    std::vector<const ModifierParticles*> blasts;
    collectParticles(*level->getOwnAnimationRoot(), blasts);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0]->getEmitterName(), utf8string("event_done_blast"));
    EXPECT_EQ(blasts[0]->getSpawnPoint(), (PointF{150.0f, 4.0f}));

    advance(150);
    EXPECT_FLOAT_EQ(bar->getIconSprite()->getFullColor().alpha, 0.0f);
    EXPECT_FLOAT_EQ(bar->getValueLabel()->getFullColor().alpha, 0.0f);
    advance(390);
    EXPECT_FALSE(bar->getCheckmark()->isVisible());
    advance(10);
    EXPECT_TRUE(bar->getCheckmark()->isVisible());
}

TEST_F(EventBarTest, ScriptsDriveTheBarByItsNames)
{
    makeBar();
    state->getGlobals()["eventBar"] = bar->getLuaTable();
    // incValue adds to the current value, making 4 + 2 = 6, and progress reads back as 6/10. The
    // description goes through the texts table, so 'KEY' is shown as "Keys".
    run(R"(eventBar.targetValue = 10
        eventBar.value = 4
        eventBar:incValue(2)
        eventBar.icon = 'right:hud'
        eventBar.description = 'KEY'
        shown, progress = eventBar.value, eventBar.progress)");
    EXPECT_FLOAT_EQ(bar->getValue(), 6.0f);
    EXPECT_FLOAT_EQ(state->getGlobals()["shown"].toFloat(), 6.0f);
    EXPECT_FLOAT_EQ(state->getGlobals()["progress"].toFloat(), 0.6f);
    EXPECT_EQ(bar->getIconSprite()->getImage(), resources->getImage("right:hud"));
    EXPECT_EQ(bar->getDescriptionText(), utf8string("Keys"));
    // Setting progress to 1 moves the value to the target of 10. An icon that is not a string
    // leaves the image as it was.
    run("eventBar.progress = 1 eventBar.icon = 42");
    EXPECT_FLOAT_EQ(bar->getValue(), 10.0f);
    EXPECT_EQ(bar->getIconSprite()->getImage(), resources->getImage("right:hud"));
}

} // namespace
