// The SDL window layer on SDL's off-screen driver: the window itself and the events it reports.
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowEvent.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace NX2::platform;

// Fixture that opens a 640 x 480 OpenGL window and then drains the queue, so events caused by
// opening it reach no test. Tests push raw SDL events and read the translated events back through
// pollEvent.
class PlatformWindow : public testing::Test {
protected:
    void SetUp() override
    {
        WindowOptions options;
        options.title = "Test window";
        options.width = 640;
        options.height = 480;
        options.openGL = true;
        window = Window::create(options);
        ASSERT_TRUE(window);
        drain();
    }

    // Collects every pending translated event, in the order the events arrive.
    std::vector<WindowEvent> drain()
    {
        std::vector<WindowEvent> events;
        WindowEvent event;
        while (pollEvent(event))
            events.push_back(event);
        return events;
    }

    // SDL_PushEvent returns 1 when the event was queued; any other result fails the test here.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

    // Builds a key event for this window whose state follows its type. The default modifier has
    // num lock on, so keypad keys give digits unless a test passes KMOD_NONE.
    SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NUM)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window->id();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        return e;
    }

    std::unique_ptr<Window> window;
};

TEST_F(PlatformWindow, OpensWithTitleSizeAndOpenGL)
{
    EXPECT_EQ(window->title(), "Test window");
    int w = 0, h = 0;
    window->clientSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->nativeHandle())) & SDL_WINDOW_OPENGL);
    window->setTitle("Renamed");
    EXPECT_EQ(window->title(), "Renamed");
}

TEST_F(PlatformWindow, DesktopFullScreenKeepsTheWindow)
{
    void* before = window->nativeHandle();
    // setFullscreen reports success; the native handle is the same after switching in and out.
    EXPECT_TRUE(window->setFullscreen(true));
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_TRUE(window->setFullscreen(false));
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(window->nativeHandle(), before);
}

TEST_F(PlatformWindow, LettersAndDigitsAreUpperCaseVirtualKeys)
{
    // A key down and a key up come out in the order pushed, each with the kind matching its SDL
    // type.
    push(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    push(key(SDL_KEYUP, SDLK_7, SDL_SCANCODE_7));
    auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::KeyDown);
    EXPECT_EQ(events[0].virtualKey, 0x41u);
    EXPECT_EQ(events[1].kind, EventKind::KeyUp);
    EXPECT_EQ(events[1].virtualKey, 0x37u);
}

TEST_F(PlatformWindow, ExtendedBitComesFromTheScancode)
{
    // Each key is pushed as a key up. The extended bit follows the physical key: right Control and
    // right Alt, keypad Enter and Divide, Home and the arrows are extended. Left Control, right
    // Shift, the main Return, keypad 4 with num lock on and F12 are not.
    struct Case { SDL_Keycode sym; SDL_Scancode scancode; uint32_t vk; bool extended; };
    const Case cases[] = {
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, vk::Control, true},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, vk::Control, false},
        {SDLK_RALT, SDL_SCANCODE_RALT, vk::Menu, true},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, vk::Shift, false},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, vk::Return, true},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, vk::Return, false},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, vk::Divide, true},
        {SDLK_HOME, SDL_SCANCODE_HOME, vk::Home, true},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, vk::Left, true},
        {SDLK_KP_4, SDL_SCANCODE_KP_4, vk::Numpad0 + 4, false},
        {SDLK_F12, SDL_SCANCODE_F12, vk::F1 + 11, false},
    };
    for (const Case& c : cases) {
        push(key(SDL_KEYUP, c.sym, c.scancode));
        auto events = drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].virtualKey, c.vk) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(events[0].extendedKey, c.extended) << SDL_GetKeyName(c.sym);
    }
}

TEST_F(PlatformWindow, KeypadWithoutNumLockGivesNavigationKeys)
{
    // Without num lock, keypad 7 turns into Home but, unlike the Home key in the table above,
    // without the extended bit.
    push(key(SDL_KEYDOWN, SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE));
    auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].virtualKey, vk::Home);
    EXPECT_FALSE(events[0].extendedKey);
}

// Return produces a key down followed by a Character 13, while the letter key produces only its
// key down. Each code point of the text input then gives one Character event, six events in all.
TEST_F(PlatformWindow, ControlKeysTypeTheirCharactersAndTextGivesOnePerCodePoint)
{
    push(key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN));
    push(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));   // letters type through text input only
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window->id();
    SDL_strlcpy(text.text.text, "a\xC3\xA9\xF0\x9F\x98\x80", sizeof(text.text.text));
    push(text);
    auto events = drain();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].kind, EventKind::KeyDown);
    EXPECT_EQ(events[1].kind, EventKind::Character);
    EXPECT_EQ(events[1].codePoint, 13u);
    EXPECT_EQ(events[2].kind, EventKind::KeyDown);
    EXPECT_EQ(events[3].codePoint, 'a');
    EXPECT_EQ(events[4].codePoint, 0xE9u);
    EXPECT_EQ(events[5].codePoint, 0x1F600u);
}

// A bad sequence costs only itself: the text goes on at the next lead byte.
TEST_F(PlatformWindow, TextSkipsBadSequencesToTheNextLeadByte)
{
    // Each named bad form sits between an 'x' and one valid two-byte sequence. Only those two code
    // points come out, so a bad form yields no event and decoding picks up again at the next lead
    // byte.
    const std::pair<const char*, const char*> forms[] = {
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF"},
        {"surrogate half", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"no such lead byte", "\xFF"},
        {"lone continuation bytes", "\x80\xBF"},
        {"cut sequence", "\xE2\x82"},
    };
    for (const auto& [name, bad] : forms) {
        SCOPED_TRACE(name);
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = window->id();
        const std::string bytes = std::string("x") + bad + "\xC3\xA9";
        SDL_strlcpy(text.text.text, bytes.c_str(), sizeof(text.text.text));
        push(text);
        auto events = drain();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].codePoint, 'x');
        EXPECT_EQ(events[1].codePoint, 0xE9u);
    }
}

TEST_F(PlatformWindow, MouseButtonsClicksAndWheel)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window->id();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 10;
    e.button.y = 20;
    // The same press is queued three times, with click counts 1, 2 and 3.
    for (Uint8 clicks : {1, 2, 3}) {
        e.button.clicks = clicks;
        push(e);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window->id();
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1.0f;
    push(wheel);
    auto events = drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, EventKind::MouseDown);
    EXPECT_EQ(events[0].button, ButtonLeft);
    EXPECT_EQ(events[0].x, 10);
    EXPECT_EQ(events[0].y, 20);
    EXPECT_TRUE(events[0].heldButtons & ButtonLeft);
    EXPECT_FALSE(events[0].doubleClick);
    // Only the press with a click count of 2 is a double click; the third press is not.
    EXPECT_TRUE(events[1].doubleClick);
    EXPECT_FALSE(events[2].doubleClick);
    EXPECT_EQ(events[3].kind, EventKind::MouseWheel);
    EXPECT_FLOAT_EQ(events[3].wheel, -1.0f);
}

TEST_F(PlatformWindow, CommandLineArrivesFromAnotherThread)
{
    // The thread is joined before draining, so the command line is already queued when pollEvent
    // runs.
    std::thread([] { postCommandLine("--level 3"); }).join();
    auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::CommandLine);
    EXPECT_EQ(events[0].text, "--level 3");
}

TEST_F(PlatformWindow, DroppedFilesArriveTogetherOnceAccepted)
{
    // File drops are accepted here, so begin, the two files and complete combine into a single
    // FilesDropped event that keeps the paths in order.
    setFileDropAccepted(true);
    SDL_Event begin{};
    begin.type = SDL_DROPBEGIN;
    begin.drop.windowID = window->id();
    push(begin);
    for (const char* path : {"/tmp/a.png", "/tmp/b.png"}) {
        SDL_Event file{};
        file.type = SDL_DROPFILE;
        file.drop.windowID = window->id();
        file.drop.file = SDL_strdup(path);
        push(file);
    }
    SDL_Event complete = begin;
    complete.type = SDL_DROPCOMPLETE;
    push(complete);
    auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::FilesDropped);
    EXPECT_EQ(events[0].files, (std::vector<std::string>{"/tmp/a.png", "/tmp/b.png"}));
    // Turning drops off again disables SDL_DROPFILE in SDL's event state, as the query below
    // shows.
    setFileDropAccepted(false);
    EXPECT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_DISABLE);
}

} // namespace
