#pragma once
// The scene scripts' application with a game window without a desktop window, buttons on images
// of plain frames, and one journal where the button sounds and the script's onClick calls land in
// the order they happen.

#include "scene/SceneScriptFixture.h"

#include "engine/app/GameWindow.h"
#include "engine/app/Message.h"
#include "engine/app/PlatformUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/script/LuaBinding.h"
#include "engine/widgets/Button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace NX2::test {

// count frames of width x height each, without pixels.
inline std::shared_ptr<Image> plainFrames(int count, int width = 40, int height = 20)
{
    auto image = std::make_shared<Image>();
    image->setFrameCount(count);
    for (int i = 0; i < count; ++i)
        image->getFrame(i)->setGeometry(0, 0, width, height, 0, 0, 0, 0, 0, 0);
    return image;
}

inline MouseMessageData mouseAt(float x, float y, uint32_t buttons = 0)
{
    MouseMessageData mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.buttons = buttons;
    return mouse;
}

inline KeyboardMessageData keyOf(uint32_t character, uint32_t keyCode = 0)
{
    KeyboardMessageData key;
    key.character = character;
    key.key = keyCode;
    key.text = caseFoldCodePoint(character);
    return key;
}

class ButtonTest : public SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        app->getObjectFactory()->registerFactory("Button", std::make_shared<NodeFactoryOf<Button>>());
        window = std::make_shared<GameWindow>(app.get());
        app->setGameWindow(window);
        Button::setSoundPlayer([this](const utf8string& key) { journal.push_back("sound " + key.str()); });
        state->getGlobals()["note"] = makeLuaFunction(state, [this](utf8string text) { journal.push_back(text.str()); });
    }

    void TearDown() override
    {
        Button::setSoundPlayer(nullptr);
        setLaunchHook(nullptr);
        SceneScriptTest::TearDown();
    }

    // A button on a four-frame 40 x 20 image at (0, 0) in the game tree, known to scripts as "b",
    // whose onClick notes its target.
    SmartPtr<Button> makeButton(int frames = 4)
    {
        SmartPtr<Button> button(new Button());
        button->setImage(plainFrames(frames));
        tree->addChild(button.get());
        state->getGlobals()["b"] = button->getLuaTable();
        run("b.target = 'the target' function b:onClick(target) note('onClick ' .. tostring(target)) end");
        return button;
    }

    // Press and release at the same point.
    static bool clickAt(Button& button, float x, float y)
    {
        MouseMessageData down = mouseAt(x, y, MOUSE_LEFT);
        MouseMessageData up = mouseAt(x, y);
        button.onMouseLeftDown(&down);
        return button.onMouseLeftUp(&up);
    }

    std::shared_ptr<GameWindow> window;
    std::vector<std::string> journal;
};

} // namespace NX2::test
