// The scene manager: creating scenes from the table "scenes" and from descriptions, requests and
// when they are taken, direct changes and changes through a transition frame by frame, the scene
// globals, and the window's close request.
#include "scene/SceneFixture.h"

#include "engine/app/Message.h"
#include "platform/window/WindowEvent.h"

#include <gtest/gtest.h>

namespace NX2::test {

namespace {

// A transition that finishes when the test says so.
class ManualTransition : public SceneTransition {
public:
    explicit ManualTransition(SceneManager* manager) : SceneTransition(manager) { setLuaClass("ManualTransition"); }
    static void registerClass(LuaState* state)
    {
        registerLuaClass(state, "ManualTransition", "SceneTransition", &SceneTransition::registerClass, nullptr);
    }
};

class SceneChangeTest : public SceneManagerTest {
protected:
    void SetUp() override
    {
        SceneManagerTest::SetUp();
        app->getObjectFactory()->registerFactory(
            "ManualTransition", std::make_shared<NodeFactoryWith<ManualTransition, SceneManager>>(manager.get()));
        run("scenes = { a = {class = 'JournalScene'}, b = {class = 'JournalScene'}, x = {class = 'JournalScene'},"
            " t = {class = 'ManualTransition'}, plain = {class = 'Dialog'} }");
    }

    // The scene's name as the globals show it, "nil" for none.
    std::string global(const char* name)
    {
        return run((std::string("local s = ") + name + " return s and s.name or 'nil'").c_str()).toString().str();
    }

    // Goes to name directly and runs the frame that changes.
    void goTo(const char* name)
    {
        run((std::string("nxf.gotoScene('") + name + "')").c_str());
        frame();
    }
};

TEST_F(SceneChangeTest, CreateSceneTakesADescriptionNameOrATable)
{
    EXPECT_TRUE(check("local s = nxf.createScene('a') return s ~= nil and s.name == 'a' and nxf.getScene('a') == s"));
    EXPECT_TRUE(check("local s = nxf.createScene({class = 'Scene', name = 'own'}) return s.name == 'own'"));
    EXPECT_TRUE(manager->findScene("own"));
    // Unknown names, descriptions that make no scene and other values give nil and list nothing.
    EXPECT_TRUE(check("return nxf.createScene('missing') == nil and nxf.createScene('plain') == nil "
                      "and nxf.createScene({class = 'GameNode'}) == nil and nxf.createScene(3) == nil"));
    EXPECT_EQ(manager->getScenes().size(), 2u);
    // Under a scene name of its own: found by that name only.
    SmartPtr<Scene> second = manager->createSceneByName("a", "second");
    ASSERT_TRUE(second);
    EXPECT_EQ(manager->findScene("second"), second);
    EXPECT_EQ(second->getParent(), manager->getScenesNode());
    EXPECT_EQ(second->getModifierRoot()->getParent(), manager->getModifierRoot());
    EXPECT_TRUE(check("return scenesNode ~= nil and nxf.getScene('nothing') == nil"));
}

TEST_F(SceneChangeTest, RequestsAreTakenOnceTheCurrentSceneIsActiveAndTheLastOneWins)
{
    run("nxf.createScene('a') nxf.createScene('b') nxf.createScene('x')");
    // Two requests in a frame: the second wins, the first scene is never shown.
    run("nxf.gotoScene('b') nxf.gotoScene('a')");
    frame();
    EXPECT_EQ(global("scene"), "a");
    EXPECT_EQ(manager->findScene("b")->getState(), SCENE_CREATED);
    EXPECT_EQ(global("transition"), "nil");

    // A known name, then an unknown one in the same frame: no change at all.
    run("nxf.gotoScene('b') nxf.gotoScene('unknown')");
    frame();
    EXPECT_EQ(current()->getName().str(), "a");
    EXPECT_FALSE(manager->getPendingScene());

    // While the current scene is only shown, a request waits.
    manager->findScene("a")->deactivate();
    run("nxf.gotoScene(nxf.getScene('b'))");
    frames(3);
    EXPECT_EQ(current()->getName().str(), "a");
    manager->findScene("a")->activate();
    frame();
    EXPECT_EQ(current()->getName().str(), "b");

    // Values that are neither a scene nor a name change nothing.
    run("nxf.gotoScene('x') nxf.gotoScene(5) nxf.gotoScene(scenesNode)");
    frame();
    EXPECT_EQ(current()->getName().str(), "x");
}

TEST_F(SceneChangeTest, ADirectChangeHidesTheLeftSceneWhichComesBackWithoutASecondBuild)
{
    SmartPtr<Scene> a = manager->createSceneByName("a", "");
    SmartPtr<Scene> b = manager->createSceneByName("b", "");
    goTo("a");
    EXPECT_EQ(journal, (Journal{"a build", "a onEnter"}));
    journal.clear();

    goTo("b");
    EXPECT_EQ(journal, (Journal{"b build", "a onLeave", "b onEnter", "a native onHide"}));
    EXPECT_EQ(a->getState(), SCENE_HIDDEN);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->getParent(), manager->getScenesNode());
    EXPECT_TRUE(manager->findScene("a"));
    EXPECT_EQ(b->getState(), SCENE_ACTIVE);
    EXPECT_EQ(global("scene"), "b");
    EXPECT_EQ(global("transition"), "nil");
    EXPECT_FALSE(manager->getPreviousScene());

    journal.clear();
    goTo("a");
    EXPECT_EQ(journal, (Journal{"b onLeave", "a onEnter", "b native onHide"}));
    EXPECT_EQ(a->getState(), SCENE_ACTIVE);

    // Going to the current scene without a transition is dropped: it stays on screen.
    journal.clear();
    goTo("a");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(a->getState(), SCENE_ACTIVE);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(SceneChangeTest, AChangeThroughATransitionFollowsItsFrames)
{
    SmartPtr<Scene> a = manager->createSceneByName("a", "");
    SmartPtr<Scene> x = manager->createSceneByName("x", "");
    goTo("a");
    // A node under A that loses its hover state when A is left.
    SmartPtr<Sprite> child(new Sprite(0, 0, 10, 10));
    a->addChild(child.get());

    // Frame n: the request; n + 1: the transition becomes current.
    run("nxf.setTransition('t') nxf.gotoScene('x')");
    SmartPtr<SceneTransition> t = manager->getTransition();
    ASSERT_TRUE(t);
    journal.clear();
    frame();
    EXPECT_EQ(current(), t.get());
    EXPECT_EQ(manager->getCurrentScene(), x);
    EXPECT_EQ(global("scene"), "x");
    EXPECT_EQ(global("transition"), "TransitionScene");
    EXPECT_EQ(t->getSourceScene(), a);
    EXPECT_EQ(t->getTargetScene(), x);
    // A stops taking input, stays on screen under the transition, and is not hidden.
    EXPECT_FALSE(a->isSelfInputActive());
    EXPECT_EQ(a->getState(), SCENE_SHOWN);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(t->getState(), SCENE_ACTIVE);
    EXPECT_EQ(journal, (Journal{"a onLeave"}));
    EXPECT_EQ(x->getState(), SCENE_CREATED);

    // The transition stays in front of every scene, also of one added while it runs.
    SmartPtr<Scene> later = manager->createSceneByName("b", "");
    frame();
    EXPECT_EQ(manager->getScenesNode()->getLastChild(), t.get());

    // finish names X; at the next step the transition is done with.
    journal.clear();
    t->finish();
    EXPECT_EQ(manager->getPendingScene(), x);
    frame();
    // Marked obsolete, the purge at the frame's end took it out of the tree.
    EXPECT_EQ(t->getParent(), nullptr);
    EXPECT_TRUE(t->getModifierRoot()->isCancelled());
    EXPECT_EQ(t->getState(), SCENE_HIDDEN);
    EXPECT_FALSE(manager->getTransition());
    EXPECT_EQ(current(), x.get());
    EXPECT_EQ(x->getState(), SCENE_ACTIVE);
    EXPECT_EQ(global("transition"), "nil");
    EXPECT_EQ(global("scene"), "x");
    // A transition that did not hide the scene it left leaves it hidden when it ends.
    EXPECT_EQ(journal, (Journal{"a native onHide", "x build", "x onEnter"}));
    EXPECT_EQ(a->getState(), SCENE_HIDDEN);
    // The next change without setTransition is direct.
    goTo("a");
    EXPECT_EQ(current(), a.get());
    EXPECT_EQ(x->getState(), SCENE_HIDDEN);
}

TEST_F(SceneChangeTest, TheFirstChangeMayRunThroughATransitionWithNothingToLeave)
{
    run("nxf.createScene('a') nxf.setTransition('t') nxf.gotoScene('a')");
    SmartPtr<SceneTransition> t = manager->getTransition();
    frame();
    EXPECT_EQ(current(), t.get());
    EXPECT_FALSE(t->getSourceScene());
    t->finish();
    frame();
    EXPECT_EQ(current()->getName().str(), "a");
    EXPECT_EQ(current()->getState(), SCENE_ACTIVE);
}

TEST_F(SceneChangeTest, ARequestDuringATransitionDropsItAndItsTargetIsNeverEntered)
{
    SmartPtr<Scene> a = manager->createSceneByName("a", "");
    SmartPtr<Scene> x = manager->createSceneByName("x", "");
    SmartPtr<Scene> b = manager->createSceneByName("b", "");
    goTo("a");
    run("nxf.setTransition('t') nxf.gotoScene('x')");
    SmartPtr<SceneTransition> t = manager->getTransition();
    frame();
    ASSERT_EQ(current(), t.get());

    goTo("b");
    EXPECT_EQ(t->getParent(), nullptr);
    EXPECT_TRUE(t->getModifierRoot()->isCancelled());
    EXPECT_FALSE(manager->getTransition());
    EXPECT_EQ(current(), b.get());
    EXPECT_EQ(b->getState(), SCENE_ACTIVE);
    EXPECT_EQ(x->getState(), SCENE_CREATED);
    // The scene the dropped transition left does not stay on screen.
    EXPECT_EQ(a->getState(), SCENE_HIDDEN);
    EXPECT_FALSE(a->isVisible());
}

TEST_F(SceneChangeTest, ATransitionReplacedBeforeItRanIsRetired)
{
    run("nxf.createScene('a') nxf.gotoScene('a')");
    frame();
    SmartPtr<SceneTransition> first = manager->setTransition("t");
    SmartPtr<SceneTransition> second = manager->setTransition("t");
    EXPECT_TRUE(first->isObsolete());
    EXPECT_TRUE(first->getModifierRoot()->isCancelled());
    EXPECT_EQ(manager->getTransition(), second);
    // A name that makes no transition keeps the installed one.
    EXPECT_TRUE(check("return nxf.setTransition('a') == nil and nxf.setTransition('missing') == nil"));
    EXPECT_EQ(manager->getTransition(), second);
}

TEST_F(SceneChangeTest, ObsoleteScenesLeaveTheListOnceTheyAreNotActive)
{
    SmartPtr<Scene> a = manager->createSceneByName("a", "");
    SmartPtr<Scene> b = manager->createSceneByName("b", "");
    goTo("a");
    a->setObsolete(true);
    b->setObsolete(true);
    frame();
    EXPECT_TRUE(manager->findScene("a"));
    EXPECT_FALSE(manager->findScene("b"));
    manager->removeScene(a.get());
    EXPECT_TRUE(manager->getScenes().empty());
}

TEST_F(SceneChangeTest, TheCloseRequestIsAnsweredByTheCurrentScene)
{
    run("nxf.createScene('a') nxf.gotoScene('a')");
    frame();
    auto* a = dynamic_cast<JournalScene*>(current());
    ASSERT_NE(a, nullptr);
    for (bool takesQuit : {true, false}) {
        a->takesQuit = takesQuit;
        auto cancel = std::make_shared<CancelMessage>();
        manager->onMessage(Message(MSG_CLOSE_REQUESTED, cancel));
        EXPECT_EQ(cancel->cancelled, takesQuit);
    }
    // Through the window: a scene that takes care of it keeps the program running.
    app->addListener(manager.get());
    app->setRunning(true);
    platform::WindowEvent close;
    close.kind = platform::EventKind::Close;
    a->takesQuit = true;
    window->windowProc(close);
    EXPECT_TRUE(app->isRunning());
    a->takesQuit = false;
    window->windowProc(close);
    EXPECT_FALSE(app->isRunning());
    app->removeListener(manager.get());
}

} // namespace

} // namespace NX2::test
