#pragma once
// Sliders and scroll panels made through the object factory, an image resource "knob:default"
// (10 x 10, four frames of a row) for image keys, and an input handler on the game tree that the
// tests feed mouse messages through, one frame's dispatch per message.

#include "ButtonFixture.h"

#include "engine/app/InputHandler.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/widgets/ScrollNode.h"
#include "engine/widgets/ScrollPanel.h"
#include "engine/widgets/Slider.h"

#include "support/FileFixtures.h"
#include "support/ImageFixtures.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <string>

namespace NX2::test {

class SliderTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        ObjectFactory* factory = app->getObjectFactory();
        factory->registerFactory("Sprite", std::make_shared<NodeFactoryOf<Sprite>>());
        factory->registerFactory("Slider", std::make_shared<NodeFactoryOf<Slider>>());
        factory->registerFactory("ScrollPanel", std::make_shared<NodeFactoryOf<ScrollPanel>>());
        factory->registerSharedFactory("Image", std::make_shared<SharedFactoryOf<ResourceImage>>());
        auto renderer = std::make_shared<NX2::testing::RecordingRenderer>();
        renderer->init();
        app->setRenderer(renderer);
        app->addArchive("work", folder.str());
        folder.write("gfx/knob.png", NX2Test::makeSolidPng(40, 10, 200, 100, 50, 255));
        folder.write("list.lua", R"(resourceList = {
            {class = "Image", id = "knob", file = "gfx/knob.png", sections = "default", cols = 4},
        })");
        resources = std::make_shared<ResourceManager>(state, factory);
        resources->addResourceFile("list.lua");
        resources->readResourceList();
        app->setResourceManager(resources);
        // Without a window every move is taken, as from an active window.
        input = std::make_shared<InputHandler>(nullptr, tree);
        app->setInputHandler(input);
    }

    void TearDown() override
    {
        app->setInputHandler(nullptr);
        input.reset();
        tree.reset();
        app->setResourceManager(nullptr);
        resources.reset();
        ButtonTest::TearDown();
    }

    // A node made by the factory from a Lua description, added to the game tree and known to
    // scripts under the global name.
    template <typename T>
    SmartPtr<T> make(const char* global, const std::string& description)
    {
        SmartPtr<GameNode> node = app->getObjectFactory()->create(run(("return " + description).c_str()));
        SmartPtr<T> made(dynamic_cast<T*>(node.get()));
        if (made) {
            tree->addChild(made.get());
            state->getGlobals()[global] = made->getLuaTable();
        }
        return made;
    }

    // Journals every "valueChanged" of the slider known as global with its value.
    void noteValues(const char* global)
    {
        const std::string name(global);
        run(("function " + name + ":valueChanged() note('" + name + " ' .. self.value) end").c_str());
    }

    // One mouse message through the input handler, dispatched at once.
    void send(uint32_t id, float x, float y, uint32_t buttons = 0)
    {
        input->onMessage(Message(id, std::make_shared<MouseMessageData>(mouseAt(x, y, buttons))));
        input->update(0);
    }
    void press(float x, float y) { send(MSG_MOUSE_LEFT_DOWN, x, y, MOUSE_LEFT); }
    void drag(float x, float y) { send(MSG_MOUSE_MOVED, x, y, MOUSE_LEFT); }
    void release(float x, float y) { send(MSG_MOUSE_LEFT_UP, x, y); }

    NX2Test::TempFolder folder;
    std::shared_ptr<ResourceManager> resources;
    std::shared_ptr<InputHandler> input;
};

} // namespace NX2::test
