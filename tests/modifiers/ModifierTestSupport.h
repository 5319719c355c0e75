#pragma once
// Small modifiers and a script fixture shared by the modifier tests.

#include "support/FrameDriver.h"
#include "scene/SceneScriptFixture.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Sprite.h"

#include <climits>
#include <memory>

namespace NX2::test {

// A step that needs a given number of milliseconds, then finishes with what is left of the
// frame; it notes how often it was ticked and with what.
class Timed : public Modifier {
public:
    explicit Timed(int need = INT_MAX) : m_need(need) {}

    int tick(int ms) override
    {
        ++ticks;
        lastMs = ms;
        used += ms;
        if (used < m_need)
            return -1;
        finish();
        return used - m_need;
    }
    void start() override
    {
        Modifier::start();
        ++starts;
    }

    int ticks = 0;
    int starts = 0;
    int lastMs = -1;
    int used = 0;

private:
    int m_need;
};

inline std::shared_ptr<Timed> timed(int need = INT_MAX)
{
    return std::make_shared<Timed>(need);
}

// The parts of a scene change the tree reads: the current scene and a transition's target.
class ShownScenes : public SceneManager {
public:
    using SceneManager::SceneManager;
    void show(const SmartPtr<Scene>& scene) { m_currentScene = scene; }
};

// A node that counts the writes of each coordinate, so tests see an axis left alone.
class WriteCounter : public GameNode {
public:
    void setX(float x) override
    {
        ++xWrites;
        GameNode::setX(x);
    }
    void setY(float y) override
    {
        ++yWrites;
        GameNode::setY(y);
    }
    int xWrites = 0;
    int yWrites = 0;
};

inline SmartPtr<WriteCounter> nodeAt(float x, float y)
{
    SmartPtr<WriteCounter> node(new WriteCounter);
    node->setLocation(x, y);
    node->xWrites = node->yWrites = 0;
    return node;
}

// An application with scripts, the modifier classes and its own animation tree, driven by a
// frame driver.
class ModifierScriptTest : public SceneScriptTest {
protected:
    void SetUp() override
    {
        SceneScriptTest::SetUp();
        ObjectFactory& factory = *app->getObjectFactory();
        factory.registerSharedFactory("AnimTree", std::make_shared<SharedFactoryOf<AnimTree>>());
        factory.registerSharedFactory("Modifier", std::make_shared<SharedFactoryOf<Modifier>>());
        factory.registerSharedFactory("ModifierGroup", std::make_shared<SharedFactoryOf<ModifierGroup>>());
        factory.registerSharedFactory("ModifierDelay", std::make_shared<SharedFactoryOf<ModifierDelay>>());
        factory.registerFactory("Sprite", std::make_shared<NodeFactoryOf<Sprite>>());
        driver = std::make_unique<FrameDriver>();
        app->setAnimTree(driver->treePointer());
        state->getGlobals()["tree"] = driver->tree().getLuaTable();
    }
    void TearDown() override
    {
        // The tree and its script values go before the state.
        app->setAnimTree(nullptr);
        driver.reset();
        SceneScriptTest::TearDown();
    }

    std::unique_ptr<FrameDriver> driver;
};

} // namespace NX2::test
