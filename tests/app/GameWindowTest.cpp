// The game window's logic and its window procedure, fed with synthetic platform events.
#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/app/MessageSender.h"
#include "engine/resources/Image.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowEvent.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

namespace NX2 {

namespace {

using platform::EventKind;
using platform::WindowEvent;

// A window without a desktop window below it; records what it would ask of the platform.
class ProbeWindow : public GameWindow {
public:
    explicit ProbeWindow(MessageSender* sender) : GameWindow(sender) {}

    // Sets the client position, in pixels, that the cursor logic reads, instead of asking the
    // platform.
    void setCursorAt(int x, int y) { m_cursorClientPosition = {x, y}; }
    ShownCursor applied() const { return m_appliedCursor; }

    // Counts requests to bring the window to the front.
    void raise() override { ++raised; }

    // Every capture change in order: true when captured, false when released.
    std::vector<bool> captures;
    int raised = 0;
    // When set, entering full screen fails and the window must stay windowed.
    bool refusesFullscreen = false;

protected:
    void setMouseCapture(bool captured) override { captures.push_back(captured); }
    // Leaving full screen always succeeds; only entering it can be refused.
    bool switchFullscreen(bool fullscreen) override { return !(fullscreen && refusesFullscreen); }
};

class GameWindowTest : public testing::Test {
protected:
    // sender is declared before window, so it already exists when the window is handed its
    // address.
    GameWindowTest() : window(&sender)
    {
        sender.addListener(&recorder);
        // A 1280 x 720 window for a 1024 x 768 game: the width fits, the scale is 1280 / 1024 =
        // 1.25, and the unit height becomes 720 / 1.25 = 576.
        window.setSize(1280, 720);
        window.setUnitSize(1024, 768);
        window.updateGameArea();
    }

    static WindowEvent event(EventKind kind)
    {
        WindowEvent e;
        e.kind = kind;
        return e;
    }

    static WindowEvent key(EventKind kind, uint32_t virtualKey, bool extended = false, uint32_t modifiers = 0)
    {
        WindowEvent e = event(kind);
        e.virtualKey = virtualKey;
        e.extendedKey = extended;
        e.modifiers = modifiers;
        return e;
    }

    static WindowEvent mouse(EventKind kind, uint32_t button, int x, int y, bool doubleClick = false)
    {
        WindowEvent e = event(kind);
        e.button = button;
        e.x = x;
        e.y = y;
        e.doubleClick = doubleClick;
        // Only a press reports its button as held; moves and releases report none.
        e.heldButtons = kind == EventKind::MouseDown ? button : 0;
        return e;
    }

    // Both read the payload of the newest recorded message and return null when it carries other
    // data.
    std::shared_ptr<KeyboardMessageData> lastKey() const { return recorder.messages.back().getData<KeyboardMessageData>(); }
    std::shared_ptr<MouseMessageData> lastMouse() const { return recorder.messages.back().getData<MouseMessageData>(); }

    MessageSender sender;
    test::MessageRecorder recorder;
    ProbeWindow window;
};

TEST_F(GameWindowTest, FixedWidthGameAreaFollowsTheWindowShape)
{
    EXPECT_FLOAT_EQ(window.getUnitWidth(), 1024.0f);
    EXPECT_FLOAT_EQ(window.getUnitHeight(), 576.0f);
    EXPECT_FLOAT_EQ(window.getScale(), 1.25f);

    // Wider than 16:9: the unit height (369 rounded up) is brought back to the limit, and only
    // 1280 of the 2000 pixels are used.
    window.setSize(2000, 720);
    window.updateGameArea();
    EXPECT_FLOAT_EQ(window.getUnitHeight(), 576.0f);
    EXPECT_FLOAT_EQ(window.getScale(), 1.25f);
    // The far corner of the 1280 pixels in use maps to the far corner of the game, 1024 x 576.
    const PointF p = window.windowToGame(1280, 720);
    EXPECT_FLOAT_EQ(p.x, 1024.0f);
    EXPECT_FLOAT_EQ(p.y, 576.0f);
}

TEST_F(GameWindowTest, FixedHeightAndDegenerateSizes)
{
    // A zero width fixes the height at 768 units instead of the width.
    window.setBuiltFor(0, 768);
    window.setSize(1024, 1024);   // narrower than 4:3: width follows the limit
    window.setUnitSize(1024, 768);
    window.updateGameArea();
    EXPECT_FLOAT_EQ(window.getUnitWidth(), 1024.0f);
    // The expected scale of 1 means the 1024 pixels hold the 1024-unit width.
    EXPECT_FLOAT_EQ(window.getScale(), 768.0f / 768.0f);

    window.setUnitSize(0, 600);   // a missing side follows the other through the minimum aspect
    // 600 x 4 / 3 = 800, and the width is derived at once, without a call to updateGameArea.
    EXPECT_FLOAT_EQ(window.getUnitWidth(), 800.0f);

    window.setSize(0, 0);         // minimised: nothing divides by zero
    window.updateGameArea();
    // A zero-sized window leaves the scale at 1 and the unit width unchanged.
    EXPECT_FLOAT_EQ(window.getScale(), 1.0f);
    EXPECT_FLOAT_EQ(window.getUnitWidth(), 800.0f);
}

TEST_F(GameWindowTest, FullScreenTwicePostsOnce)
{
    window.setScreenSize(1920, 1080);
    window.setFullscreen(true);
    // The second request matches the current mode and posts nothing.
    window.setFullscreen(true);
    auto switched = recorder.withId(MSG_FULLSCREEN_SWITCHED);
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_TRUE(switched[0].getBoolData()->value);
    EXPECT_EQ(window.getWidth(), 1920);
    // The window takes the screen size, so the scale is 1920 / 1024 = 1.875.
    EXPECT_FLOAT_EQ(window.getScale(), 1920.0f / 1024.0f);

    window.setFullscreen(false);
    EXPECT_EQ(recorder.withId(MSG_FULLSCREEN_SWITCHED).size(), 2u);
    // Leaving full screen restores the windowed width of 1280.
    EXPECT_EQ(window.getWidth(), 1280);
}

// A full screen the platform refuses falls back to the window, and the window says so: whoever
// records the mode (the settings) hears the mode in force.
TEST_F(GameWindowTest, RefusedFullScreenPostsTheWindowedMode)
{
    window.setScreenSize(1920, 1080);
    window.refusesFullscreen = true;
    window.setFullscreen(true);
    auto switched = recorder.withId(MSG_FULLSCREEN_SWITCHED);
    ASSERT_EQ(switched.size(), 1u);
    // The posted state is false, the mode actually in force, not the true that was asked for.
    EXPECT_FALSE(switched[0].getBoolData()->value);
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_EQ(window.getWidth(), 1280);
}

TEST_F(GameWindowTest, CursorRequestsHighestIdWinsInsideTheGameArea)
{
    int a = 0, b = 0;
    // A point inside the game area, where cursor requests count.
    window.setCursorAt(100, 100);
    window.listenersFor(CURSOR_ARROW).push_back(&a);
    window.listenersFor(CURSOR_HAND).push_back(&b);
    window.updateCursor();
    // Both listeners ask for a cursor, and CURSOR_HAND has the higher id, so it wins.
    EXPECT_EQ(window.getCurrentCursorId(), CURSOR_HAND);
    EXPECT_EQ(window.applied(), ShownCursor::Hand);
    EXPECT_EQ(recorder.withId(MSG_CURSOR_CHANGED).size(), 1u);

    // Custom cursors count only while enabled.
    window.listenersFor(1000).push_back(&a);
    window.setCustomCursorsEnabled(false);
    // With custom cursors off, the request for id 1000 is passed over and the hand stays.
    window.updateCursor();
    EXPECT_EQ(window.getCurrentCursorId(), CURSOR_HAND);
    window.setCustomCursorsEnabled(true);
    // Registers the image for id 1000 with a step of 100, the figure the advance below is measured
    // against.
    window.setCustomCursor(1000, std::make_shared<Image>(nullptr, 2), {3, 4}, 100);
    window.updateCursor();
    EXPECT_EQ(window.getCurrentCursorId(), 1000);
    EXPECT_TRUE(window.isCustomCursorShown());
    // While the game draws the custom cursor, the platform cursor is hidden.
    EXPECT_EQ(window.applied(), ShownCursor::Hidden);
    // 250 = 2 x 100 + 50. Two steps bring the two-frame cursor back to frame 0, and 50 is carried
    // over.
    window.advanceCustomCursor(250);
    EXPECT_EQ(window.getCustomCursor()->frameIndex, 0);   // two steps wrap around two frames
    EXPECT_EQ(window.getCustomCursor()->elapsed, 50);

    // Outside the game area (1280 pixels = 1024 units wide) the arrow shows whatever is asked for.
    const size_t changes = recorder.withId(MSG_CURSOR_CHANGED).size();
    // Pixel 1281 lies past the right edge of the 1280-pixel game area.
    window.setCursorAt(1281, 100);
    window.updateCursor();
    EXPECT_EQ(window.applied(), ShownCursor::Arrow);
    EXPECT_FALSE(window.isCustomCursorShown());
    // Switching back to the arrow posts exactly one more change.
    EXPECT_EQ(recorder.withId(MSG_CURSOR_CHANGED).size(), changes + 1);

    window.removeInputListener(1000, &a);
    window.removeInputListener(CURSOR_HAND, &b);
    window.setCursorAt(10, 10);
    window.updateCursor();
    // Only a's arrow request remains, so the arrow is current.
    EXPECT_EQ(window.getCurrentCursorId(), CURSOR_ARROW);
}

TEST_F(GameWindowTest, MouseButtonsCaptureAndDoubleClicks)
{
    // Pixels become units by dividing by the scale of 1.25, so 125, 250 gives 100, 200.
    window.windowProc(mouse(EventKind::MouseDown, platform::ButtonLeft, 125, 250));
    EXPECT_EQ(recorder.messages.back().id, MSG_MOUSE_LEFT_DOWN);
    EXPECT_FLOAT_EQ(lastMouse()->x, 100.0f);
    EXPECT_FLOAT_EQ(lastMouse()->y, 200.0f);
    EXPECT_EQ(lastMouse()->buttons, MOUSE_LEFT);
    EXPECT_FALSE(lastMouse()->doubleClick);
    EXPECT_EQ(lastMouse()->pointerIndex, 0);

    // Captured and dragged left of the window: the pixel becomes -1.
    window.windowProc(mouse(EventKind::MouseMove, 0, -30, 10));
    EXPECT_EQ(recorder.messages.back().id, MSG_MOUSE_MOVED);
    // The pixel held at -1, divided by 1.25, gives -0.8 units.
    EXPECT_FLOAT_EQ(lastMouse()->x, -1.0f / 1.25f);
    window.windowProc(mouse(EventKind::MouseMove, 0, 5000, 10));
    // Far to the right, the position is held at the game width of 1024 units.
    EXPECT_FLOAT_EQ(lastMouse()->x, 1024.0f);

    window.windowProc(mouse(EventKind::MouseUp, platform::ButtonLeft, 10, 10));
    EXPECT_EQ(recorder.messages.back().id, MSG_MOUSE_LEFT_UP);
    window.windowProc(mouse(EventKind::MouseDown, platform::ButtonLeft, 10, 10, true));
    EXPECT_EQ(recorder.messages.back().id, MSG_MOUSE_LEFT_DOWN);
    EXPECT_TRUE(lastMouse()->doubleClick);
    window.windowProc(mouse(EventKind::MouseUp, platform::ButtonLeft, 10, 10));
    // The first press captures and its release frees. The double-click press records no capture,
    // while its release records one more release.
    EXPECT_EQ(window.captures, (std::vector<bool>{true, false, false}));

    WindowEvent right = mouse(EventKind::MouseDown, platform::ButtonRight, 0, 0);
    right.modifiers = platform::ModShift | platform::ModControl;
    window.windowProc(right);
    EXPECT_EQ(recorder.messages.back().id, MSG_MOUSE_RIGHT_DOWN);
    // Shift and Control are OR-ed into the button bits of the payload.
    EXPECT_EQ(lastMouse()->buttons, MOUSE_RIGHT | MOUSE_SHIFT | MOUSE_CONTROL);
    // A release of a button that was never pressed is still posted with its own id.
    window.windowProc(mouse(EventKind::MouseUp, platform::ButtonMiddle, 0, 0));
    EXPECT_EQ(recorder.messages.back().id, MSG_MOUSE_MIDDLE_UP);
}

TEST_F(GameWindowTest, WheelNotchAndLeave)
{
    WindowEvent wheel = event(EventKind::MouseWheel);
    wheel.wheel = 1.0f;
    // One notch up gives y 1, x 0 and the wheel flag set.
    window.windowProc(wheel);
    auto scroll = recorder.messages.back().getData<ScrollMessageData>();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(recorder.messages.back().id, MSG_MOUSE_WHEEL);
    EXPECT_FLOAT_EQ(scroll->x, 0.0f);
    EXPECT_FLOAT_EQ(scroll->y, 1.0f);
    EXPECT_TRUE(scroll->wheel);

    window.windowProc(event(EventKind::MouseLeave));
    EXPECT_EQ(recorder.messages.back().id, MSG_MOUSE_LEAVE);
    // A leave carries no payload at all.
    EXPECT_FALSE(recorder.messages.back().payload);
}

TEST_F(GameWindowTest, KeyCodesLocationsAndCharacters)
{
    namespace vk = platform::vk;
    struct Case {
        uint32_t virtualKey;
        bool extended;
        uint32_t key, location, specific, character;
        const char* text;
    };
    // Letters and digits have no engine key code (0) but do carry a character. The extended flag
    // picks the right-hand variant and location 2 for Control, Alt and Windows, and the numeric
    // pad for Return and Divide. F1 + 11 has code 64, Return gives character 10, and Delete gives
    // 127.
    const Case cases[] = {
        {'A', false, 0, 1, 0, 0x41, "a"},
        {'7', false, 0, 1, 0, '7', "7"},
        {vk::Control, true, KEY_CONTROL, 2, KEY_RCONTROL, 0, ""},
        {vk::Control, false, KEY_CONTROL, 1, KEY_LCONTROL, 0, ""},
        {vk::Shift, false, KEY_SHIFT, 1, KEY_LSHIFT, 0, ""},
        {vk::Menu, true, KEY_ALT, 2, KEY_RALT, 0, ""},
        {vk::Return, true, KEY_ENTER, 2, KEY_ENTER, 10, "\n"},
        {vk::Left, true, KEY_LEFT, 0, KEY_LEFT, 0, ""},
        {vk::Space, false, KEY_SPACE, 0, KEY_SPACE, 32, " "},
        {vk::RightWin, true, KEY_WIN, 2, KEY_RWIN, 0, ""},
        {vk::Numpad0 + 3, false, KEY_NUMPAD0 + 3, 1, KEY_NUMPAD0 + 3, '3', "3"},
        {vk::Divide, true, KEY_NUMPAD_DIVIDE, 2, KEY_NUMPAD_DIVIDE, '/', "/"},
        {vk::F1 + 11, false, 64, 1, 64, 0, ""},
        {vk::Delete, true, KEY_DELETE, 2, KEY_DELETE, 127, "\x7f"},
    };
    for (const Case& c : cases) {
        // The key-up message must carry the same data as the key-down.
        for (EventKind kind : {EventKind::KeyDown, EventKind::KeyUp}) {
            window.windowProc(key(kind, c.virtualKey, c.extended));
            SCOPED_TRACE(testing::Message() << "virtual key " << c.virtualKey);
            EXPECT_EQ(recorder.messages.back().id, kind == EventKind::KeyDown ? MSG_KEY_DOWN : MSG_KEY_UP);
            auto k = lastKey();
            ASSERT_TRUE(k);
            EXPECT_EQ(k->key, c.key);
            EXPECT_EQ(k->location, c.location);
            EXPECT_EQ(k->specificKey, c.specific);
            EXPECT_EQ(k->character, c.character);
            EXPECT_EQ(k->text, c.text);
        }
    }

    // Keys without an engine code that are neither letters nor digits are not taken.
    const size_t before = recorder.messages.size();
    // Oem1 has no engine code and is neither a letter nor a digit.
    window.windowProc(key(EventKind::KeyDown, vk::Oem1));
    EXPECT_EQ(recorder.messages.size(), before);
}

TEST_F(GameWindowTest, CharactersArriveOnePerCodePoint)
{
    // A letter, a code point above ASCII and a carriage return, each posted as one message.
    for (uint32_t cp : {0x41u, 0xE9u, 13u}) {
        WindowEvent typed = event(EventKind::Character);
        typed.codePoint = cp;
        window.windowProc(typed);
    }
    auto chars = recorder.withId(MSG_CHAR);
    ASSERT_EQ(chars.size(), 3u);
    auto first = chars[0].getData<KeyboardMessageData>();
    EXPECT_EQ(first->character, 0x41u);
    EXPECT_EQ(first->text, "a");
    EXPECT_EQ(first->key, 0u);
    EXPECT_EQ(first->location, 0u);
    EXPECT_EQ(first->specificKey, 0u);
    // 0xE9 is posted as its two-byte UTF-8 text.
    EXPECT_EQ(chars[1].getData<KeyboardMessageData>()->text, "\xC3\xA9");
    // Code point 13 stays 13 here, whereas the Return key reports 10.
    EXPECT_EQ(chars[2].getData<KeyboardMessageData>()->character, 13u);
}

TEST_F(GameWindowTest, AltEnterTogglesFullScreenAndStillPostsTheKey)
{
    // Alt with Return switches to full screen but still posts the key.
    window.windowProc(key(EventKind::KeyDown, platform::vk::Return, false, platform::ModAlt));
    EXPECT_TRUE(window.isFullscreen());
    ASSERT_EQ(recorder.withId(MSG_FULLSCREEN_SWITCHED).size(), 1u);
    EXPECT_EQ(recorder.messages.back().id, MSG_KEY_DOWN);
    EXPECT_EQ(lastKey()->key, KEY_ENTER);

    // Escape leaves full screen, and the key is still posted.
    window.windowProc(key(EventKind::KeyDown, platform::vk::Escape));
    EXPECT_FALSE(window.isFullscreen());
    EXPECT_EQ(lastKey()->key, KEY_ESCAPE);

    // Control with P posts a print-key message in addition.
    window.windowProc(key(EventKind::KeyDown, 'P', false, platform::ModControl));
    EXPECT_EQ(recorder.withId(MSG_PRINT_KEY).size(), 1u);
}

TEST(GameWindowClose, AskedOfTheListenersAndEndsTheMainLoop)
{
    Application app;
    // Registered as the current instance for this test and cleared at its end, so no later test
    // finds it.
    Application::setInstance(&app);
    test::MessageRecorder vetoing;
    // Setting cancelled on the close request's payload is how a listener vetoes the close.
    vetoing.onReceive = [](const Message& m) {
        if (auto cancel = m.getData<CancelMessage>())
            cancel->cancelled = true;
    };
    app.addListener(&vetoing);
    // The application itself serves as the window's message sender.
    ProbeWindow window(&app);
    WindowEvent close;
    close.kind = EventKind::Close;
    window.windowProc(close);
    EXPECT_EQ(vetoing.withId(MSG_CLOSE_REQUESTED).size(), 1u);
    // A vetoed close is not accepted, and the main loop keeps running.
    EXPECT_FALSE(window.isCloseAccepted());
    EXPECT_TRUE(app.isRunning());

    vetoing.onReceive = nullptr;
    window.windowProc(close);
    // With no veto, the close is accepted and the application stops running.
    EXPECT_TRUE(window.isCloseAccepted());
    EXPECT_FALSE(app.isRunning());
    app.removeListener(&vetoing);
    Application::setInstance(nullptr);
}

TEST_F(GameWindowTest, MaximiseSwitchesToFullScreen)
{
    // Maximising switches to full screen and posts the switch once, with true.
    window.windowProc(event(EventKind::Maximised));
    EXPECT_TRUE(window.isFullscreen());
    auto switched = recorder.withId(MSG_FULLSCREEN_SWITCHED);
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_TRUE(switched[0].getBoolData()->value);
}

TEST_F(GameWindowTest, ActivationMinimisingAndResizing)
{
    window.setFullscreen(true);
    window.windowProc(event(EventKind::Deactivated));
    EXPECT_FALSE(window.isActive());
    EXPECT_TRUE(window.isMinimised());   // a full-screen window steps aside when left
    window.windowProc(event(EventKind::Deactivated));
    // A second deactivation changes nothing and posts no second activation message.
    EXPECT_EQ(recorder.withId(MSG_ACTIVATED).size(), 1u);
    window.windowProc(event(EventKind::Activated));
    EXPECT_TRUE(window.isActive());
    EXPECT_FALSE(window.isMinimised());
    auto minimised = recorder.withId(MSG_MINIMIZED);
    ASSERT_EQ(minimised.size(), 2u);
    // Minimised is posted with true on leaving and false on return.
    EXPECT_TRUE(minimised[0].getBoolData()->value);
    EXPECT_FALSE(minimised[1].getBoolData()->value);

    window.windowProc(event(EventKind::Restored));
    // Restoring posts exactly one resize.
    EXPECT_EQ(recorder.withId(MSG_RESIZED).size(), 1u);
}

TEST_F(GameWindowTest, DroppedFilesAndCommandLine)
{
    WindowEvent drop = event(EventKind::FilesDropped);
    drop.files = {"/home/a.png", "/home/b.png"};
    drop.x = 125;
    // 900 lies below the 720-pixel window, so it is held at 720.
    drop.y = 900;
    window.windowProc(drop);
    auto dropped = recorder.messages.back().getData<DragDropMessageData>();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->value.size(), 2u);
    EXPECT_EQ(dropped->value[1], "/home/b.png");
    EXPECT_FLOAT_EQ(dropped->x, 125.0f);   // client pixels, not game units
    EXPECT_FLOAT_EQ(dropped->y, 720.0f);

    WindowEvent line = event(EventKind::CommandLine);
    line.text = "-windowed";
    window.windowProc(line);
    EXPECT_EQ(recorder.messages.back().id, MSG_COMMAND_LINE);
    EXPECT_EQ(recorder.messages.back().getData<TemplateMessageData<utf8string>>()->value, "-windowed");
    // The copy that handed over its command line left this window to the player.
    EXPECT_EQ(window.raised, 1);
}

} // namespace

} // namespace NX2
