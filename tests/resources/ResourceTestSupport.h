#pragma once
// A live Lua state, an object factory with the resource classes and an application whose
// archives, renderer and game window the resources use.

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/resources/Font.h"
#include "engine/resources/ResourceFont.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectFactory.h"

#include "support/FileFixtures.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>
#include "support/TestPaths.h"

namespace NX2Test {

class ResourceApp : public NX2::Application {
public:
    ResourceApp()
    {
        m_renderer = std::make_shared<NX2::testing::RecordingRenderer>();
        m_gameWindow = std::make_shared<NX2::GameWindow>(this);
        // The script class library that class declarations go through.
        setInstance(this);
        addArchive("engine", NX2Test::sourcePath("/data"));
        m_luaState->runFile("engine/core.lua", 0, true);
        setInstance(nullptr);
        m_objectFactory = std::make_shared<NX2::ObjectFactory>(m_luaState.get());
        m_objectFactory->registerSharedFactory("Image", std::make_shared<NX2::SharedFactoryOf<NX2::ResourceImage>>());
        m_dataFolder = "";
    }
    void useResources(const std::shared_ptr<NX2::ResourceManager>& resources) { m_resourceManager = resources; }
    NX2::testing::RecordingRenderer* recorder() const
    {
        return static_cast<NX2::testing::RecordingRenderer*>(m_renderer.get());
    }
};

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NX2::Application::setInstance(&app);
        app.addArchive("work", dir.str());
        manager = std::make_shared<NX2::ResourceManager>();
        app.useResources(manager);
    }
    void TearDown() override
    {
        app.useResources(nullptr);
        manager.reset();
        NX2::Application::setInstance(nullptr);
    }

    NX2::LuaVar table(const std::string& code)
    {
        NX2::utf8string text = "return " + code;
        return app.getLuaState()->runString(text);
    }
    std::string write(const std::string& name, const std::string& bytes) { return dir.write(name, bytes); }
    // A resource list file plus its registration with the manager.
    void addList(const std::string& name, const std::string& code)
    {
        write(name, code);
        manager->addResourceFile(name);
    }

    // Loads the font file through the resource (which keeps its textures) for drawing tests.
    std::shared_ptr<NX2::BitmapFont> loadBitmapFont(NX2::ResourceFont& resource, const char* file)
    {
        resource.setFile(file);
        resource.load(manager.get());
        return std::dynamic_pointer_cast<NX2::BitmapFont>(resource.getFont());
    }

    TempFolder dir;
    ResourceApp app;
    std::shared_ptr<NX2::ResourceManager> manager;
};

} // namespace NX2Test
