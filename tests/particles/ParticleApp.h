#pragma once
// An application with the particle manager over a renderer (a recording one unless the test gives
// its own), archives in a temporary folder and a resource manager, and the small effect file the
// node tests load.

#include "engine/app/Application.h"
#include "engine/media/ParticleEffect.h"
#include "engine/media/ParticleManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceParticle.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"
#include "particles/ParticleFixtures.h"
#include "support/RecordingRenderer.h"

#include <string>
#include "support/TestPaths.h"

namespace ParticleTest {

class ParticleApp : public NX2::Application {
public:
    explicit ParticleApp(const std::string& folder, NX2::Renderer* renderer = nullptr)
    {
        setInstance(this);
        addArchive("engine", NX2Test::sourcePath("/data"));
        addArchive("work", folder);
        m_luaState->runFile("engine/core.lua", 0, true);
        m_objectFactory = std::make_shared<NX2::ObjectFactory>(m_luaState.get());
        m_objectFactory->registerFactory("ParticleEffect", std::make_shared<NX2::NodeFactoryOf<NX2::ParticleEffect>>());
        m_objectFactory->registerSharedFactory("Pyro",
                                               std::make_shared<NX2::SharedFactoryOf<NX2::ResourceParticle>>());
        m_dataFolder = "";
        recording.init();
        m_particleManager = std::make_shared<NX2::ParticleManager>();
        m_particleManager->init(renderer ? renderer : &recording);
        m_resourceManager = std::make_shared<NX2::ResourceManager>();
    }
    ~ParticleApp() override
    {
        m_resourceManager.reset();
        m_particleManager.reset();
        setInstance(nullptr);
    }
    void dropParticleManager() { m_particleManager.reset(); }

    NX2::testing::RecordingRenderer recording;
};

// Two emitters over one textured shape: "steady" emits for ever, "burst" for 0.1 s.
inline particles::EffectFile effectFile()
{
    particles::EffectFile f;
    particles::Shape& shape = f.shapes.emplace_back();
    shape.id = 1;
    shape.frames.emplace_back().image = tools::encodePng(picture(2, 2));
    for (const char* name : {"steady", "burst"}) {
        particles::Emitter e = minimalEmitter(name);
        e.curve(1) = curve({{0, 100}});
        e.curve(2) = curve({{0, std::string(name) == "burst" ? 0.1f : 0.0f}});
        particles::Layer l = minimalLayer("l");
        l.hasShape = true;
        l.shapeId = 1;
        l.curve(1) = curve({{0, 0.2f}});
        l.curve(3) = curve({{0, 8}});
        l.curve(4) = curve({{0, 1}});
        l.curve(9) = curve({{0, 1}});
        l.curve(10) = curve({{0, 1}});
        e.layers.push_back(std::move(l));
        f.emitters.push_back(std::move(e));
    }
    f.resolveReferences();
    return f;
}

} // namespace ParticleTest
