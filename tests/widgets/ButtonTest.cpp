// The button: the mouse and key state machine, frames and pointer, sounds, descriptions and the
// script side, hit masks, drawing.
#include "ButtonFixture.h"

#include "engine/app/KeyCodes.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "engine/script/ObjectHandles.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace NX2::test {

namespace {

using Journal = std::vector<std::string>;

// The journal line expected for one click: the fixture's script onClick notes it with the button's
// target, so every test compares whole journals against it.
const std::string kClicked = "onClick the target";

// setState counts a mask as set only when all of its bits are: each bit on its own.
void showState(Button& button, uint32_t bits)
{
    // Each of the three bits is set or cleared on its own, so afterwards the button holds exactly
    // the bits asked for, and any bit left out is cleared.
    for (uint32_t bit : {Button::STATE_OVER, Button::STATE_PRESSED, Button::STATE_DISABLED})
        button.setState(bit, (bits & bit) != 0);
}

TEST_F(ButtonTest, PressAndReleaseInsideClickOnceAfterTheClickSound)
{
    SmartPtr<Button> button = makeButton();
    button->setSoundId("click", "clack");
    // A mouse message given MOUSE_LEFT reports the left button as held; one without it reports
    // every button released.
    MouseMessageData down = mouseAt(10, 10, MOUSE_LEFT);
    MouseMessageData up = mouseAt(12, 12);
    EXPECT_TRUE(button->onMouseLeftDown(&down));
    EXPECT_TRUE(button->isPressed());
    // Nothing is journaled on the press: both the click sound and onClick wait for the release
    // inside.
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(button->onMouseLeftUp(&up));
    // The click sound comes before onClick in the journal.
    EXPECT_EQ(journal, (Journal{"sound clack", kClicked}));
    // A click answers true: the hover look waits for the next move.
    EXPECT_EQ(button->getState(), 0u);
}

TEST_F(ButtonTest, DraggedOutReleaseCancelsAndComingBackInClicks)
{
    SmartPtr<Button> button = makeButton();
    button->setSoundId("over", "hover");
    MouseMessageData in = mouseAt(10, 10);
    MouseMessageData down = mouseAt(10, 10, MOUSE_LEFT);
    MouseMessageData out = mouseAt(100, 10, MOUSE_LEFT);
    MouseMessageData back = mouseAt(20, 10, MOUSE_LEFT);
    MouseMessageData upOutside = mouseAt(100, 10);
    MouseMessageData upInside = mouseAt(20, 10);

    // Hovering plays the over sound but answers false, so the move still reaches the listeners
    // below.
    EXPECT_FALSE(button->onMouseMoved(&in));
    button->onMouseLeftDown(&down);
    // Dragging out while held drops OVER and keeps PRESSED, so the state is exactly PRESSED.
    button->onMouseMoved(&out);
    EXPECT_EQ(button->getState(), unsigned(Button::STATE_PRESSED));
    // A release outside cancels: it answers false, clears the state and calls no onClick.
    EXPECT_FALSE(button->onMouseLeftUp(&upOutside));
    EXPECT_EQ(button->getState(), 0u);
    // Only the first hover sounded: going out and releasing outside play nothing.
    EXPECT_EQ(journal, (Journal{"sound hover"}));

    journal.clear();
    button->onMouseMoved(&in);
    button->onMouseLeftDown(&down);
    button->onMouseMoved(&out);
    // Coming back in while still held counts as hovering again and replays the over sound, which
    // is why the second round journals two hover sounds before the click.
    button->onMouseMoved(&back);
    EXPECT_TRUE(button->onMouseLeftUp(&upInside));
    EXPECT_EQ(journal, (Journal{"sound hover", "sound hover", kClicked}));
}

TEST_F(ButtonTest, ADragBegunElsewhereNeitherLightsNorClicks)
{
    SmartPtr<Button> button = makeButton();
    button->setSoundId("over", "hover");
    MouseMessageData dragOver = mouseAt(10, 10, MOUSE_LEFT);
    MouseMessageData up = mouseAt(10, 10);
    // The left button is already held when the pointer arrives, so the press did not begin on this
    // button: no hover state, frame 0 and no over sound.
    button->onMouseMoved(&dragOver);
    EXPECT_FALSE(button->isOver());
    EXPECT_EQ(button->getFrame(), 0);
    // Releasing a press the button never saw neither clicks nor is consumed.
    EXPECT_FALSE(button->onMouseLeftUp(&up));
    EXPECT_EQ(journal, Journal{});
    // The release leaves it hovered, as a plain move would.
    EXPECT_TRUE(button->isOver());
}

TEST_F(ButtonTest, ADisabledButtonSoundsItsRefusalAndLetsThePressThrough)
{
    SmartPtr<Button> button = makeButton();
    button->setSoundId("over", "hover");
    button->setSoundId("disabled", "nope");
    button->setEnabled(false);
    MouseMessageData move = mouseAt(10, 10);
    MouseMessageData down = mouseAt(10, 10, MOUSE_LEFT);
    button->onMouseMoved(&move);
    // Hover is tracked even while disabled; frame 3 is the disabled frame of the four-frame image,
    // and no over sound plays.
    EXPECT_TRUE(button->isOver());
    EXPECT_EQ(button->getFrame(), 3);
    // A disabled button refuses the press with its disabled sound and answers false, so the press
    // passes on; clickAt below sounds it a second time.
    EXPECT_FALSE(button->onMouseLeftDown(&down));
    EXPECT_FALSE(button->isPressed());
    EXPECT_FALSE(clickAt(*button, 10, 10));
    EXPECT_EQ(journal, (Journal{"sound nope", "sound nope"}));
}

TEST_F(ButtonTest, FireOnDownClicksOnThePressOnly)
{
    SmartPtr<Button> button = makeButton();
    button->setFireOnDown(true);
    MouseMessageData down = mouseAt(10, 10, MOUSE_LEFT);
    MouseMessageData up = mouseAt(10, 10);
    // With fire on down the click happens on the press, and the state goes straight back to 0.
    EXPECT_TRUE(button->onMouseLeftDown(&down));
    EXPECT_EQ(journal, Journal{kClicked});
    EXPECT_EQ(button->getState(), 0u);
    // The release after such a click is not consumed and does not click again; the hover look
    // returns only with the next move.
    EXPECT_FALSE(button->onMouseLeftUp(&up));
    EXPECT_EQ(journal, Journal{kClicked});
    EXPECT_FALSE(button->isOver());
}

TEST_F(ButtonTest, FrameFollowsStateAndTheFrameFlags)
{
    constexpr uint32_t O = Button::STATE_OVER, P = Button::STATE_PRESSED, D = Button::STATE_DISABLED;
    // Expected frame per state for one pair of frame flags; when a flag is off its frame drops out
    // and later frames shift down, e.g. with no highlight frame but a pressed frame the frames are
    // normal 0, pressed 1, disabled 2.
    struct Case {
        bool highlight, pressedDown;
        int normal, over, pressedOver, draggedOut, disabled;
    };
    const Case cases[] = {
        {true, true, 0, 1, 2, 1, 3},
        {false, true, 0, 0, 1, 1, 2},
        {true, false, 0, 1, 1, 1, 2},
        {false, false, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "highlight " << c.highlight << ", pressed frame " << c.pressedDown);
        SmartPtr<Button> button = makeButton();
        // Both frame flags go in through the script's setup table, as saved descriptions would
        // give them.
        run((std::string("b:setup{hasHighlightFrame = ") + (c.highlight ? "true" : "false") +
             ", hasPressedDownFrame = " + (c.pressedDown ? "true" : "false") + "}").c_str());
        const std::pair<uint32_t, int> states[] = {
            {O, c.over}, {O | P, c.pressedOver}, {P, c.draggedOut}, {D, c.disabled}, {O | P | D, c.disabled}, {0, c.normal}};
        for (auto [bits, frame] : states) {
            showState(*button, bits);
            EXPECT_EQ(button->getFrame(), frame) << "state " << bits;
        }
    }

    // One frame: every state shows it.
    SmartPtr<Button> single = makeButton(1);
    for (uint32_t bits : {O, O | P, P, D}) {
        showState(*single, bits);
        EXPECT_EQ(single->getFrame(), 0);
    }
}

TEST_F(ButtonTest, TheHandPointerOnlyWhileEnabledAliveAndHoveredOrPressed)
{
    SmartPtr<Button> button = makeButton();
    // A reference to the window's live list at the cursor priority: the button holds one entry
    // there while it wants the hand pointer, so the size checks count its registrations.
    const auto& hand = window->listenersFor(Button::CURSOR_PRIORITY);
    MouseMessageData in = mouseAt(10, 10);
    MouseMessageData out = mouseAt(100, 10);
    MouseMessageData down = mouseAt(10, 10, MOUSE_LEFT);
    MouseMessageData dragOut = mouseAt(100, 10, MOUSE_LEFT);

    button->onMouseMoved(&in);
    // One entry, not one per move.
    EXPECT_EQ(hand.size(), 1u);
    button->onMouseLeftDown(&down);
    button->onMouseMoved(&dragOut);
    EXPECT_EQ(hand.size(), 1u) << "pressed and dragged out keeps it";
    // Disabling drops the entry even while pressed; enabling again brings it back because the
    // press is still held.
    button->setEnabled(false);
    EXPECT_TRUE(hand.empty());
    button->setEnabled(true);
    EXPECT_EQ(hand.size(), 1u);
    // Losing input clears the whole state and the entry.
    button->onInputLost();
    EXPECT_TRUE(hand.empty());
    EXPECT_EQ(button->getState(), 0u);

    button->onMouseMoved(&in);
    // An obsolete button takes no entry, even on fresh moves out and back in.
    button->setObsolete(true);
    button->onMouseMoved(&out);
    button->onMouseMoved(&in);
    EXPECT_TRUE(hand.empty());
    button->setObsolete(false);

    button->onMouseMoved(&in);
    // Both the button and the tree that holds it are released before the check, so their
    // destruction is what must remove the entry.
    button.reset();
    tree.reset();
    EXPECT_TRUE(window->listenersFor(Button::CURSOR_PRIORITY).empty()) << "a destroyed button leaves no entry";
}

TEST_F(ButtonTest, FireKeysPressOnKeyDownAndClickOnCharacterAndKeyUp)
{
    struct Case {
        const char* fireKey;
        KeyboardMessageData down, character, up;
        Journal expected;
    };
    const Case cases[] = {
        // Letter keys carry key code 0 and their upper-case character; the character message the typed one.
        {"a", keyOf('A'), keyOf('a'), keyOf('A'), {kClicked, kClicked}},
        {"A", keyOf('A'), keyOf('a'), keyOf('A'), {kClicked, kClicked}},
        // Enter has a key code: only its character matches.
        {"#D", keyOf(13, KEY_ENTER), keyOf(13), keyOf(13, KEY_ENTER), {kClicked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fireKey);
        journal.clear();
        SmartPtr<Button> button = makeButton();
        run((std::string("b:setup{fireKey = {'") + c.fireKey + "'}}").c_str());
        KeyboardMessageData down = c.down, character = c.character, up = c.up;
        // Letters are told apart by key code 0: their key down matches the fire key and presses,
        // while Enter's key down, with its own code, matches nothing.
        const bool letter = c.down.key == 0;
        EXPECT_EQ(button->onKeyDown(&down), letter);
        EXPECT_EQ(button->isPressed(), letter);
        EXPECT_TRUE(button->onChar(&character));
        // The character message clicks and ends the press.
        EXPECT_FALSE(button->isPressed());
        // For letters the key up clicks as well, giving the two journal entries; for Enter it is
        // not consumed.
        EXPECT_EQ(button->onKeyUp(&up), letter);
        EXPECT_EQ(journal, c.expected);
    }

    journal.clear();
    SmartPtr<Button> button = makeButton();
    // The number 7 in the fire key list is dropped, and the button starts disabled.
    run("b:setup{fireKey = {'a', 7}, enabled = false}");
    KeyboardMessageData a = keyOf('a'), b = keyOf('b');
    // While disabled neither the key down nor the character of a fire key is taken.
    EXPECT_FALSE(button->onKeyDown(&a));
    EXPECT_FALSE(button->onChar(&a));
    EXPECT_EQ(button->getFireKeys().size(), 1u) << "only strings make fire keys";
    button->setEnabled(true);
    // Once enabled, a character that is no fire key is not consumed and does nothing.
    EXPECT_FALSE(button->onChar(&b));
    EXPECT_TRUE(journal.empty());
}

TEST_F(ButtonTest, SoundsByEventWithTheSectionAndRemovedByAnEmptyId)
{
    SmartPtr<Button> button = makeButton();
    // The section is joined to each sound id after a colon in the journal, so "hover" plays as
    // "hover:menu"; sounds may be given by their own keys or in the sounds table.
    run("b:setup{clickSound = 'clack', overSound = 'hover', soundSection = 'menu', sounds = {disabled = 'nope'}}");
    MouseMessageData in = mouseAt(10, 10);
    button->onMouseMoved(&in);
    EXPECT_TRUE(clickAt(*button, 10, 10));
    EXPECT_EQ(journal, (Journal{"sound hover:menu", "sound clack:menu", kClicked}));

    journal.clear();
    // An empty id removes the entry: the click then plays nothing and the section no longer
    // applies.
    run("b:setSoundId('click', '') b:setSoundId('section', '')");
    EXPECT_TRUE(clickAt(*button, 10, 10));
    // playSound plays the id stored for an event by name, now without a section.
    button->playSound("disabled");
    EXPECT_EQ(journal, (Journal{kClicked, "sound nope"}));
}

TEST_F(ButtonTest, ASavedDescriptionSetsUpAnEqualButton)
{
    SmartPtr<Button> button = makeButton();
    run("b:setup{fireKey = {'a', '#D'}, clickSound = 'clack', enabled = false, hasHighlightFrame = false,"
        "    flash = 100, downScale = 0.9}");
    LuaVar saved = state->newTable();
    button->saveDescription(saved);
    state->getGlobals()["saved"] = saved;
    // Fire keys are saved in the '#' form with the character in hex, so 'a' becomes '#61' while
    // '#D' stays; flash is not written at all.
    EXPECT_TRUE(run("return saved.fireKey[1] == '#61' and saved.fireKey[2] == '#D' and saved.enabled == false"
                    " and saved.hasHighlightFrame == false and saved.sounds.click == 'clack' and saved.flash == nil")
                    .toBool());

    // A fresh button set up from the saved table must match the first where it counts.
    SmartPtr<Button> copy(new Button());
    copy->setup(saved);
    EXPECT_FALSE(copy->isEnabled());
    ASSERT_EQ(copy->getFireKeys().size(), 2u);
    // '#61' reads back as the text "a" and '#D' as character 13.
    EXPECT_EQ(copy->getFireKeys()[0].text, "a");
    EXPECT_EQ(copy->getFireKeys()[1].character, 13u);
    EXPECT_EQ(copy->getSounds()["click"].toString(), "clack");
    // The copy starts disabled, so that bit is cleared before hovering to see that
    // hasHighlightFrame = false came through.
    copy->setState(Button::STATE_DISABLED, false);
    copy->setState(Button::STATE_OVER, true);
    EXPECT_EQ(copy->getFrame(), 0) << "no highlight frame";

    // An enabled button writes no "enabled"; reset forgets what setup gave and empties the sounds.
    button->reset();
    LuaVar fresh = state->newTable();
    button->saveDescription(fresh);
    EXPECT_TRUE(fresh["enabled"].isNil());
    EXPECT_TRUE(fresh["fireKey"].isNil());
    EXPECT_TRUE(button->getSounds().isTable());
    EXPECT_EQ(button->getSounds().countEntries(), 0);
    // After reset flash is back to -1 and downScale to 1.
    EXPECT_EQ(button->getFlash(), -1);
    EXPECT_EQ(button->getDownScale(), 1.0f);
}

TEST_F(ButtonTest, AStringOnClickRunsOnceAtSetupAndItsResultHandlesTheClicks)
{
    SmartPtr<Button> button = makeButton();
    run("runs = 0");
    // The string is code run once at setup with self as the button (me == s at click time); the
    // function it returns becomes the handler.
    run(R"(b:setup{onClick = "runs = runs + 1 local me = self return function(s, t) note('string ' .. tostring(s == me)) end"})");
    EXPECT_EQ(run("return runs").toInt(), 1);
    EXPECT_TRUE(clickAt(*button, 10, 10));
    EXPECT_TRUE(clickAt(*button, 10, 10));
    EXPECT_EQ(journal, (Journal{"string true", "string true"}));
    // Clicks call the returned function only; the code itself is not run again.
    EXPECT_EQ(run("return runs").toInt(), 1);

    LuaVar saved = state->newTable();
    button->saveDescription(saved);
    // The source is kept under __onClickString; rfind with start 0 is a prefix check.
    EXPECT_EQ(saved["__onClickString"].toString().str().rfind("runs = runs + 1", 0), 0u);

    // Code that returns nothing leaves no handler; a failing one is reported and leaves none.
    run("b:setup{onClick = 'runs = 5'}");
    // Code that returns nothing still ran, setting runs to 5, but leaves onClick nil.
    EXPECT_TRUE(run("return b.onClick == nil and runs == 5").toBool());
    // A failing string also clears a handler that was set before.
    run("b.onClick = function() end b:setup{onClick = 'error(\"broken\")'}");
    EXPECT_TRUE(run("return b.onClick == nil").toBool());
    // A table with __call is a handler.
    run("b:setup{onClick = setmetatable({}, {__call = function() note('callable') end})}");
    journal.clear();
    clickAt(*button, 10, 10);
    EXPECT_EQ(journal, Journal{"callable"});
}

TEST_F(ButtonTest, ScriptsReachTheListenerTheHitMaskAndTheButtonProperties)
{
    SmartPtr<Button> button = makeButton();
    // Script-side defaults: input active for self and children, hit mask threshold -1 (off),
    // enabled, downScale 1, no label and empty text.
    EXPECT_TRUE(run("return b.selfInputActive == true and b.childrenInputActive == true and b.hitMaskThreshold == -1"
                    " and b.enabled == true and b.downScale == 1 and b.label == nil and b.text == ''")
                    .toBool());
    // inputActive sets both selfInputActive and childrenInputActive.
    run("b.inputActive = false");
    EXPECT_FALSE(button->isSelfInputActive());
    EXPECT_FALSE(button->isChildrenInputActive());
    run("b.selfInputActive = true b.childrenInputActive = true b.hitMaskThreshold = 0.25 b.enabled = false"
        " b.downScale = 0.5 b.highlightAlpha = 0.75");
    EXPECT_TRUE(button->isSelfInputActive() && button->isChildrenInputActive());
    EXPECT_EQ(button->getHitMaskThreshold(), 0.25f);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(run("return b:isEnabled() == false and b.downScale == 0.5 and b.highlightAlpha == nil").toBool());

    run("b:setEnabled(true)");
    MouseMessageData in = mouseAt(10, 10);
    button->onMouseMoved(&in);
    // The highlight alpha set from script is used as the feedback alpha once hovered.
    EXPECT_FLOAT_EQ(button->getFeedbackAlpha(), 0.75f);
    // resetInputState clears the state and drops the hand pointer entry.
    run("b:resetInputState()");
    EXPECT_EQ(button->getState(), 0u);
    EXPECT_TRUE(window->listenersFor(Button::CURSOR_PRIORITY).empty());

    // The slot dialogs bind their handlers through.
    button->getCallback() = makeLuaFunction(state, [this]() { journal.push_back("bound"); });
    clickAt(*button, 10, 10);
    EXPECT_EQ(journal, Journal{"bound"});
}

TEST_F(ButtonTest, TheHitMaskJudgesByTheImagesFirstFrame)
{
    SmartPtr<Button> button = makeButton(2);
    const std::shared_ptr<Image>& image = button->getImage();
    // The first frame is solid in its left half only, the second everywhere.
    auto leftHalf = std::make_shared<std::vector<uint8_t>>(40 * 20 / 8, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            (*leftHalf)[(y * 40 + x) / 8] |= uint8_t(0x80u >> ((y * 40 + x) % 8));
    image->getFrame(0)->alphaBits = leftHalf;
    image->getFrame(1)->alphaBits = std::make_shared<std::vector<uint8_t>>(40 * 20 / 8, 0xFF);

    // With the threshold at -1 the mask is not consulted and the whole quad counts.
    EXPECT_TRUE(button->isInside(30, 10)) << "no threshold: the quad decides";
    button->setHitMaskThreshold(0.5f);
    MouseMessageData in = mouseAt(10, 10);
    button->onMouseMoved(&in);
    ASSERT_EQ(button->getFrame(), 1);
    EXPECT_TRUE(button->isInside(10, 10));
    // The shown frame 1 is solid everywhere, yet (30, 10) is outside: the mask is taken from frame
    // 0 only.
    EXPECT_FALSE(button->isInside(30, 10));
    // (50, 10) lies past the 40-wide quad.
    EXPECT_FALSE(button->isInside(50, 10));
    // A press on a transparent part is not consumed and does not click.
    EXPECT_FALSE(clickAt(*button, 30, 10));
    EXPECT_TRUE(journal.empty());
}

TEST_F(ButtonTest, SetImageWithTheSameImageKeepsTheFrame)
{
    SmartPtr<Button> button = makeButton();
    MouseMessageData in = mouseAt(10, 10);
    button->onMouseMoved(&in);
    ASSERT_EQ(button->getFrame(), 1);
    // Setting the image already in use keeps the hover frame.
    button->setImage(button->getImage());
    EXPECT_EQ(button->getFrame(), 1);
    // A new image shows the frame of the state at once.
    button->setImage(plainFrames(4));
    EXPECT_EQ(button->getFrame(), 1);
}

// One drawn quad: its blend mode, the alpha byte of its first vertex and its bounding box.
struct DrawnQuad {
    int32_t blendMode;
    uint32_t alpha;
    float left, top, right, bottom;
};

class ButtonDrawTest : public ButtonTest {
protected:
    // The quads of one frame in which the button alone is drawn, in drawing order.
    std::vector<DrawnQuad> drawOnce(Button& button)
    {
        // The recording renderer keeps each draw call with its vertices, so tests can read back
        // what the button drew.
        NX2::testing::RecordingRenderer renderer;
        renderer.init();
        std::shared_ptr<Graphics> graphics = renderer.getGraphics();
        EXPECT_TRUE(graphics->beginFrame());
        button.draw(*graphics);
        graphics->endFrame();
        std::vector<DrawnQuad> quads;
        for (const NX2::testing::RecordedDraw& draw : renderer.draws) {
            // Alike neighbours merge into one call: four vertices a quad.
            for (size_t first = 0; first + 4 <= draw.vertices.size(); first += 4) {
                // The alpha is the top byte of the packed vertex colour; the bounds start inverted
                // so the first vertex sets them.
                DrawnQuad quad{draw.entry.blendMode, draw.vertices[first].color >> 24, 1e9f, 1e9f, -1e9f, -1e9f};
                for (size_t i = first; i < first + 4; ++i) {
                    quad.left = std::min(quad.left, draw.vertices[i].x);
                    quad.top = std::min(quad.top, draw.vertices[i].y);
                    quad.right = std::max(quad.right, draw.vertices[i].x);
                    quad.bottom = std::max(quad.bottom, draw.vertices[i].y);
                }
                quads.push_back(quad);
            }
        }
        return quads;
    }
};

TEST_F(ButtonDrawTest, HoveredWithAHighlightAlphaTheFrameIsDrawnAgainAdditive)
{
    SmartPtr<Button> button = makeButton();
    button->setHighlightAlpha(0.5f);
    MouseMessageData in = mouseAt(10, 10);
    button->onMouseMoved(&in);
    auto quads = drawOnce(*button);
    ASSERT_EQ(quads.size(), 2u);
    // Blend mode 0 draws the frame normally; mode 1 is the additive pass.
    EXPECT_EQ(quads[0].blendMode, 0);
    EXPECT_EQ(quads[0].alpha, 255u);
    EXPECT_EQ(quads[1].blendMode, 1);
    // 0.5 of 255 is 127.5, so 128 within one.
    EXPECT_NEAR(quads[1].alpha, 128u, 1u);

    // Left: no overlay.
    MouseMessageData out = mouseAt(100, 10);
    button->onMouseMoved(&out);
    // Once the pointer has left, only the frame itself is drawn.
    EXPECT_EQ(drawOnce(*button).size(), 1u);
}

TEST_F(ButtonDrawTest, PressedTheImageShrinksAboutItsCentreAndTheHighlightImageSitsBehind)
{
    SmartPtr<Button> button = makeButton();
    button->setDownScale(0.5f);
    // The 40 x 20 button now spans 100 to 140 across and 100 to 120 down, centre (120, 110).
    button->setX(100);
    button->setY(100);
    MouseMessageData down = mouseAt(110, 110, MOUSE_LEFT);
    ASSERT_TRUE(button->onMouseLeftDown(&down));
    auto quads = drawOnce(*button);
    ASSERT_EQ(quads.size(), 1u);
    // Scaled by 0.5 about that centre: 20 x 10, so 110 to 130 across and 105 to 115 down.
    EXPECT_FLOAT_EQ(quads[0].left, 110);
    EXPECT_FLOAT_EQ(quads[0].right, 130);
    EXPECT_FLOAT_EQ(quads[0].top, 105);
    EXPECT_FLOAT_EQ(quads[0].bottom, 115);

    // A 10 x 6 highlight, centred on the 40 x 20 button's quad, drawn first while hovered.
    run("b:resetInputState()");
    // A 10 x 6 image; centred on (120, 110) it spans 115 to 125 across and from 107 down.
    const std::shared_ptr<Image> glow = plainFrames(1, 10, 6);
    state->getGlobals()["glow"] = makeObjectHandle(state, glow);
    run("b:setup{highlightImage = glow}");
    MouseMessageData in = mouseAt(110, 110);
    button->onMouseMoved(&in);
    quads = drawOnce(*button);
    // The highlight is drawn first, behind the full-size frame at 100 to 140.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].left, 115);
    EXPECT_FLOAT_EQ(quads[0].top, 107);
    EXPECT_FLOAT_EQ(quads[0].right, 125);
    EXPECT_FLOAT_EQ(quads[1].left, 100);
    EXPECT_FLOAT_EQ(quads[1].right, 140);

    // Engine objects that are no images are ignored.
    const std::shared_ptr<Image> before = button->getHighlightImage();
    // gameTree is an engine object but no image, so the highlight image stays as it was.
    run("b:setup{highlightImage = gameTree}");
    EXPECT_EQ(button->getHighlightImage(), before);
}

} // namespace

} // namespace NX2::test
