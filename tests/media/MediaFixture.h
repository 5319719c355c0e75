/*
 * Sets up an application for media tests and a test base that builds a fresh one for each test.
 * `MediaApp` gives the application a game window, the engine data archive, the core Lua script and
 * an object factory. It can also start a sound manager, whose factories make the "Stream" and
 * "Sound" resource classes, and a resource manager. `MediaTest::SetUp` puts a silent output maker
 * in place before the app exists. It then adds the temporary folder as the "work" archive,
 * activates the window, starts sound and resources, and updates the manager once. `TearDown`
 * destroys the app before the sound library shuts down and the output maker is cleared.
 */
#pragma once
// An application with a game window, archives in a temporary folder, a resource manager and the
// sound manager over the silent output, whose mix the tests pull.

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/media/ResourceSound.h"
#include "engine/media/ResourceStream.h"
#include "engine/media/Sound.h"
#include "engine/media/SoundManager.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "platform/audio/Audio.h"
#include "platform/window/WindowEvent.h"

#include "support/FileFixtures.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include "support/TestPaths.h"

namespace NX2Test {

class MediaApp : public NX2::Application {
public:
    MediaApp()
    {
        m_gameWindow = std::make_shared<NX2::GameWindow>(this);
        setInstance(this);
        addArchive("engine", NX2Test::sourcePath("/data"));
        // The path lies inside the "engine" archive added on the line above, so that archive must
        // be added first.
        m_luaState->runFile("engine/core.lua", 0, true);
        m_objectFactory = std::make_shared<NX2::ObjectFactory>(m_luaState.get());
        m_dataFolder = "";
    }
    ~MediaApp() override
    {
        // Resources go before the sound manager: the "Stream" and "Sound" factories made their
        // objects with a raw pointer to that manager.
        m_resourceManager.reset();
        m_soundManager.reset();
        setInstance(nullptr);
    }

    // What the application's "SoundManager" entry does.
    void startSound()
    {
        m_soundManager = std::make_shared<NX2::SoundManager>(m_luaState.get());
        NX2::SoundManager* sound = m_soundManager.get();
        // Both factories keep a raw pointer to the manager, so it must outlive everything they
        // create.
        m_objectFactory->registerSharedFactory(
            "Stream", std::make_shared<NX2::SharedFactoryWith<NX2::ResourceStream, NX2::SoundManager>>(sound));
        m_objectFactory->registerSharedFactory(
            "Sound", std::make_shared<NX2::SharedFactoryWith<NX2::ResourceSound, NX2::SoundManager>>(sound));
    }
    void useResources() { m_resourceManager = std::make_shared<NX2::ResourceManager>(); }
    void setRenderer(const std::shared_ptr<NX2::Renderer>& renderer) { m_renderer = renderer; }
    NX2::SoundManager& sound() { return *m_soundManager; }
    void activate(bool active)
    {
        NX2::platform::WindowEvent event;
        event.kind = active ? NX2::platform::EventKind::Activated : NX2::platform::EventKind::Deactivated;
        // Activation goes through the window's own event handler, the path a real focus change
        // takes.
        m_gameWindow->windowProc(event);
    }
};

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shutting down first means the next start of the audio library takes the silent output
        // maker set below.
        NX2::audio::shutdown();
        NX2::audio::setOutputMaker([] { return NX2::audio::makeSilentOutput(); });
        app = std::make_unique<MediaApp>();
        app->addArchive("work", dir.str());
        app->activate(true);
        app->startSound();
        app->useResources();
        // One zero-length update settles the manager before any test moves time on.
        sound().update(0);
    }
    void TearDown() override
    {
        app.reset();
        // The app goes first, so no stream or sound still holds library resources when the library
        // shuts down.
        NX2::SoundManager::shutdownSoundLibrary();
        NX2::audio::setOutputMaker(nullptr);
    }

    NX2::SoundManager& sound() { return app->sound(); }
    NX2::ResourceManager& resources() { return *app->getResourceManager(); }
    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // A resource list (Lua code defining resourceList) added and read.
    void list(const std::string& code)
    {
        dir.write("list.lua", code);
        // Reading the list creates objects of classes such as "Stream", which only exist once
        // `startSound` has registered their factories.
        resources().addResourceFile("list.lua");
        resources().readResourceList();
    }
    static NX2::audio::ChannelSettings settingsOf(int32_t channel)
    {
        NX2::audio::ChannelSettings settings;
        // A failed query is reported with its channel, but a default-built settings value is still
        // returned.
        EXPECT_TRUE(NX2::audio::channelSettings(channel, settings)) << "channel " << channel;
        return settings;
    }

    TempFolder dir;
    std::unique_ptr<MediaApp> app;
};

} // namespace NX2Test
