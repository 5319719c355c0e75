// The game window on SDL's off-screen driver: a real window, and events pushed into SDL's
// queue coming out as engine messages.
#include "engine/app/GameWindowSDL.h"
#include "engine/app/InputHandler.h"
#include "engine/app/Message.h"
#include "engine/app/MessageSender.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/iInputListener.h"
#include "platform/window/Window.h"
#include "support/MessageRecorder.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace NX2 {

namespace {

// Fixture whose window is asked for at 1280 x 720, with a game area of 1024 x 768. The recorder
// listens on the sender and collects every message the window posts.
class GameWindowSDLTest : public testing::Test {
protected:
    void SetUp() override
    {
        sender.addListener(&recorder);
        window = GameWindowSDL::create(&sender, "Kitchen", 1280, 720, 1024, 768, 1024, 768);
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->getPlatformWindow());
        // Dispatching until the queue is empty flushes what opening the window posted; clearing
        // the recorder then leaves each test only its own messages.
        while (window->dispatchOneEvent()) {
        }
        recorder.messages.clear();
    }

    SDL_Window* sdlWindow() const { return static_cast<SDL_Window*>(window->getPlatformWindow()->nativeHandle()); }

    MessageSender sender;
    test::MessageRecorder recorder;
    std::shared_ptr<GameWindowSDL> window;
};

TEST_F(GameWindowSDLTest, OpensWithItsTitleAndSize)
{
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow()), "Kitchen");
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow(), &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_OPENGL);
    // The scale is 1280 / 1024 = 1.25, and the unit height is 720 / 1.25 = 576.
    EXPECT_FLOAT_EQ(window->getUnitHeight(), 576.0f);
    EXPECT_FLOAT_EQ(window->getScale(), 1.25f);
}

TEST_F(GameWindowSDLTest, PushedEventsArriveAsEngineMessages)
{
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(sdlWindow());
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.clicks = 1;
    // Window pixels are divided by the scale of 1.25, so (250, 125) arrives as (200, 100).
    click.button.x = 250;
    click.button.y = 125;
    ASSERT_EQ(SDL_PushEvent(&click), 1);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = click.button.windowID;
    SDL_strlcpy(text.text.text, "hi", sizeof(text.text.text));
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    while (window->dispatchOneEvent()) {
    }

    auto downs = recorder.withId(MSG_MOUSE_LEFT_DOWN);
    ASSERT_EQ(downs.size(), 1u);
    auto mouse = downs[0].getData<MouseMessageData>();
    EXPECT_FLOAT_EQ(mouse->x, 200.0f);
    EXPECT_FLOAT_EQ(mouse->y, 100.0f);
    EXPECT_EQ(mouse->buttons & MOUSE_LEFT, MOUSE_LEFT);
    // The text "hi" gives one MSG_CHAR per character.
    EXPECT_EQ(recorder.withId(MSG_CHAR).size(), 2u);
}

TEST_F(GameWindowSDLTest, PushedClickReachesAnInputListenerInTheTree)
{
    struct ClickNode : GameNode, iInputListener {
        bool isInputListener() const override { return true; }
        bool onMouseLeftDown(MouseMessageData* mouse) override
        {
            clicks.push_back({mouse->x, mouse->y});
            return true;
        }
        std::vector<PointF> clicks;
    };
    GameTree root;
    root.addRef();
    SmartPtr<ClickNode> node(new ClickNode);
    root.addChild(node.get());
    InputHandler handler(window.get(), SmartPtr<GameNode>(&root));
    sender.addListener(&handler);

    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(sdlWindow());
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.clicks = 1;
    click.button.x = 500;
    click.button.y = 250;
    ASSERT_EQ(SDL_PushEvent(&click), 1);
    while (window->dispatchOneEvent()) {
    }
    // The click reaches the node only when the handler updates, not while the window dispatches.
    handler.update(16);
    ASSERT_EQ(node->clicks.size(), 1u);
    // The pixel (500, 250) divided by the scale of 1.25 gives (400, 200) in game units.
    EXPECT_FLOAT_EQ(node->clicks[0].x, 400.0f);
    EXPECT_FLOAT_EQ(node->clicks[0].y, 200.0f);
    // The sender outlives this local handler, so the handler has to be removed before it goes out
    // of scope.
    sender.removeListener(&handler);
}

TEST_F(GameWindowSDLTest, FullScreenKeepsTheWindowAndPostsOnce)
{
    SDL_Window* before = sdlWindow();
    // Each switch of mode posts one MSG_FULLSCREEN_SWITCHED, two in all for on and off, while the
    // same SDL window is kept throughout.
    window->requestFullscreen(true);
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_EQ(sdlWindow(), before);
    window->requestFullscreen(false);
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(sdlWindow(), before);
    EXPECT_EQ(recorder.withId(MSG_FULLSCREEN_SWITCHED).size(), 2u);
    EXPECT_EQ(window->getWidth(), 1280);
}

// With no listener to refuse it, a close request posts one MSG_CLOSE_REQUESTED, is accepted and
// hides the window instead of destroying it.
TEST_F(GameWindowSDLTest, CloseWithoutVetoHidesTheWindow)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(sdlWindow());
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    while (window->dispatchOneEvent()) {
    }
    EXPECT_EQ(recorder.withId(MSG_CLOSE_REQUESTED).size(), 1u);
    EXPECT_TRUE(window->isCloseAccepted());
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_SHOWN);
}

} // namespace

} // namespace NX2
