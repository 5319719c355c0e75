// Scenes: their states with the hooks, input, visibility and animations of each, scaling to fill
// the window, and the dialogs made for them.
#include "scene/SceneFixture.h"

#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierGroup.h"

#include <gtest/gtest.h>

namespace NX2::test {

namespace {

using SceneTest = SceneManagerTest;

// Six flags read in one go, so a single comparison checks a whole row of the state table and a
// mismatch prints all of them through the operator below.
struct SceneLook {
    SceneState state;
    bool visible;
    bool suspended;
    bool selfInput;
    bool childrenInput;
    bool rootPaused;
};

SceneLook lookAt(const Scene& scene)
{
    // rootPaused comes from the scene's own modifier root, the one the fade in the first test runs
    // in.
    return {scene.getState(), scene.isVisible(), scene.isSuspended(), scene.isSelfInputActive(),
            scene.isChildrenInputActive(), scene.getModifierRoot()->isPaused()};
}

bool operator==(const SceneLook& a, const SceneLook& b)
{
    return a.state == b.state && a.visible == b.visible && a.suspended == b.suspended && a.selfInput == b.selfInput &&
           a.childrenInput == b.childrenInput && a.rootPaused == b.rootPaused;
}

std::ostream& operator<<(std::ostream& out, const SceneLook& look)
{
    return out << "{state " << look.state << ", visible " << look.visible << ", suspended " << look.suspended
               << ", self " << look.selfInput << ", children " << look.childrenInput << ", paused "
               << look.rootPaused << "}";
}

TEST_F(SceneTest, StatesChangeInputVisibilityAnimationsAndHooksInOrder)
{
    SmartPtr<Scene> scene = addScene("a");
    ASSERT_TRUE(scene);
    state->getGlobals()["a"] = scene->getLuaTable();
    // The hooks note what they see of the scene when they run.
    run("local function seen(self) return tostring(self.visible) .. ' ' .. tostring(self.selfInputActive) end "
        "a.onActivate = function(self) note('onActivate ' .. seen(self)) end "
        "a.onDeactivate = function(self) note('onDeactivate ' .. seen(self)) end "
        "a.onHide = function(self) note('onHide') end a.onShow = function(self) note('onShow') end");
    EXPECT_FALSE(scene->isModal());
    // The scene's modifier root is a child of the manager's root.
    EXPECT_EQ(scene->getModifierRoot()->getParent(), manager->getModifierRoot());

    // A long fade in the scene's own root, which runs from activation to hiding.
    scene->setAlpha(0.0f);
    // 100000 ms from 0 to 1: each step's four frames are 400 ms, 0.4% of the fade, so over ten
    // steps alpha only creeps up and never reaches 1.
    ModifierGroup::addToScene(scene.get())->add(makeModifierAlphaFromTo(scene.get(), 100000, 0.0f, 1.0f));

    // One row per call: what to do, the flags expected after it and the journal it should leave.
    struct Step {
        const char* name;
        void (*act)(Scene&);
        SceneLook look;
        Journal notes;
    };
    // Repeating show, activate or hide changes nothing and notes nothing. Activating makes the
    // scene visible and unpauses its root; deactivating keeps it visible and running but drops
    // both inputs; hiding pauses it again. The hook strings show onActivate already sees visible
    // and input on, onDeactivate input off. Activating after hiding runs onShow before onActivate.
    // Entries such as 'a build' and 'a onEnter' are not written by the hooks set here.
    const Step steps[] = {
        {"new", [](Scene&) {}, {SCENE_CREATED, false, true, false, false, true}, {}},
        {"show", [](Scene& s) { s.show(); }, {SCENE_SHOWN, false, true, false, true, true}, {"a build", "onShow"}},
        {"show again", [](Scene& s) { s.show(); }, {SCENE_SHOWN, false, true, false, true, true}, {}},
        {"activate", [](Scene& s) { s.activate(); }, {SCENE_ACTIVE, true, false, true, true, false},
         {"onActivate true true", "a onEnter"}},
        {"activate again", [](Scene& s) { s.activate(); }, {SCENE_ACTIVE, true, false, true, true, false}, {}},
        {"deactivate", [](Scene& s) { s.deactivate(); }, {SCENE_SHOWN, true, false, false, false, false},
         {"onDeactivate true false", "a onLeave"}},
        {"activate", [](Scene& s) { s.activate(); }, {SCENE_ACTIVE, true, false, true, true, false},
         {"onActivate true true", "a onEnter"}},
        {"hide", [](Scene& s) { s.hide(); }, {SCENE_HIDDEN, false, true, false, false, true},
         {"onDeactivate true false", "a onLeave", "onHide", "a native onHide"}},
        {"hide again", [](Scene& s) { s.hide(); }, {SCENE_HIDDEN, false, true, false, false, true}, {}},
        {"activate after hiding", [](Scene& s) { s.activate(); }, {SCENE_ACTIVE, true, false, true, true, false},
         {"onShow", "onActivate true true", "a onEnter"}},
    };
    float alphaBefore = 0.0f;
    for (const Step& step : steps) {
        // Cleared before each act so a row's notes are compared alone, not together with earlier
        // steps.
        journal.clear();
        step.act(*scene);
        EXPECT_EQ(lookAt(*scene), step.look) << step.name;
        EXPECT_EQ(journal, step.notes) << step.name;
        // Four frames of 100 ms: the fade moves exactly while the root runs.
        alphaBefore = scene->getFullColor().alpha;
        frames(4, 100);
        // Rows with a running root are activate, activate again, deactivate, activate and activate
        // after hiding; the alpha is taken after the act, so only the four frames count.
        if (!step.look.rootPaused)
            EXPECT_GT(scene->getFullColor().alpha, alphaBefore) << step.name;
        else
            EXPECT_EQ(scene->getFullColor().alpha, alphaBefore) << step.name;
    }
}

TEST_F(SceneTest, ScaleToFillTakesTheLargerRatioAndNeedsAWindowSize)
{
    SmartPtr<Scene> scene = addScene("big");
    // Ratios against the 1280 x 720 unit size: 1280 / 1024 = 1.25 and 720 / 768 = 0.9375; the
    // larger, 1.25, goes to both axes.
    scene->setSize(1024.0f, 768.0f);
    scene->getLuaTable()["scaleToFillScreen"] = true;
    window->setUnitSize(1280.0f, 720.0f);
    window->setSize(1280, 720);
    ASSERT_FLOAT_EQ(window->getScale(), 1.0f);
    scene->show();
    EXPECT_FLOAT_EQ(scene->getScale().x, 1.25f);
    EXPECT_FLOAT_EQ(scene->getScale().y, 1.25f);

    // Every show applies it again; a window without a size leaves the scale alone.
    scene->setUniformScale(2.0f);
    window->setSize(0, 0);
    scene->show();
    EXPECT_FLOAT_EQ(scene->getScale().x, 2.0f);
    window->setSize(640, 360);
    scene->show();
    // With a window size again, show replaces the 2 set above.
    EXPECT_NE(scene->getScale().x, 2.0f);
}

TEST_F(SceneTest, DialogsAreNamedListedAndRemovedOneEntryAtATime)
{
    // The dialogs table maps keys to descriptions: x has no name and takes its key, named is
    // called mine, and node describes no dialog.
    run("dialogs = { x = {class = 'Dialog'}, named = {class = 'Dialog', name = 'mine'}, node = {class = 'GameNode'} }");
    SmartPtr<Scene> scene = addScene("s");
    state->getGlobals()["s"] = scene->getLuaTable();

    SmartPtr<Dialog> x = scene->createDialog("x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->getName().str(), "x");
    SmartPtr<Dialog> named = scene->createDialog("named");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->getName().str(), "mine");
    EXPECT_EQ(scene->findDialog("mine"), named);
    // Lookup goes by the dialog's name, not by the key it was made from.
    EXPECT_FALSE(scene->findDialog("named"));
    // A description of another class, or no description at all, gives a null pointer.
    EXPECT_FALSE(scene->createDialog("node"));
    EXPECT_FALSE(scene->createDialog("missing"));
    // Neither attached nor shown until opened.
    EXPECT_EQ(x->getParent(), nullptr);

    // From script: by name, by table, and a table that makes no dialog.
    EXPECT_TRUE(check("return s:createDialog('x') ~= nil"));
    EXPECT_TRUE(check("return s:createDialog({class = 'Dialog', name = 'fromTable'}).name == 'fromTable'"));
    EXPECT_TRUE(check("return s:createDialog({class = 'GameNode'}) == nil and s:createDialog(5) == nil"));
    // Four: x and mine from C++, x and fromTable from script; the failed calls add nothing.
    EXPECT_EQ(scene->getDialogs().size(), 4u);
    EXPECT_TRUE(scene->findDialog("fromTable"));

    // Opening attaches it last and shows it; opening again moves it in front.
    run("s:openDialog('mine') s:openDialog(s:createDialog('x'))");
    EXPECT_EQ(named->getParent(), scene.get());
    EXPECT_TRUE(named->isChildrenInputActive());
    run("s:openDialog('mine')");
    EXPECT_EQ(scene->getLastChild(), named.get());
    run("s:closeDialog('mine')");
    EXPECT_FALSE(named->isChildrenInputActive());

    // Listed twice: removal erases one entry, hides and marks the dialog obsolete.
    scene->addDialog(x);
    const size_t listed = scene->getDialogs().size();
    run("s:removeDialog('x')");
    // Only one entry goes, although x stays listed, and x is still marked obsolete.
    EXPECT_EQ(scene->getDialogs().size(), listed - 1);
    EXPECT_TRUE(scene->containsDialog(x.get()));
    EXPECT_TRUE(x->isObsolete());
    // Empties the list and marks mine obsolete as well.
    scene->removeAllDialogs();
    EXPECT_TRUE(scene->getDialogs().empty());
    EXPECT_TRUE(named->isObsolete());
}

} // namespace

} // namespace NX2::test
