// The cheat manager: the hidden mode, word matching, extra characters and owner checks.
#include "engine/app/CheatManager.h"
#include "engine/app/InputHandler.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Message.h"
#include "engine/scene/GameTree.h"
#include "scene/SceneFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace NX2 {

namespace {

// Reports itself as an input listener; the owner test below also relies on its own input being on.
class DialogNode : public GameNode, public iInputListener {
public:
    using GameNode::GameNode;
    bool isInputListener() const override { return true; }
};

// Scenes as the scene manager would answer; the switch modifier always held.
class TestCheats : public CheatManager {
public:
    // Built with no input handler or scene manager; the overrides below supply the answers those
    // would give.
    TestCheats() : CheatManager(nullptr, nullptr) {}

    GameNode* scene = nullptr;
    std::set<GameNode*> scenes;
    std::set<GameNode*> dialogsOfScene;

protected:
    GameNode* currentScene() const override { return scene; }
    bool isScene(GameNode* node) const override { return scenes.count(node) > 0; }
    bool sceneHoldsDialog(GameNode* s, GameNode* dialog) const override
    {
        // True only when the asked scene is the current one and the dialog is in dialogsOfScene.
        return s == scene && dialogsOfScene.count(dialog) > 0;
    }
    bool isSwitchModifierHeld() const override { return true; }
};

struct Call {
    GameNode* owner;
    int userData;
    std::string extra;
};

class CheatManagerTest : public testing::Test {
protected:
    CheatManagerTest()
    {
        // Each member node gets one reference held by the fixture, since they are members and not
        // heap objects.
        sceneA.addRef();
        sceneB.addRef();
        dialog.addRef();
        cheats.scene = &sceneA;
        cheats.scenes = {&sceneA, &sceneB};
    }

    CheatManager::Callback recorder(bool result = true)
    {
        // Records the owner, the user data and the extra text, and returns the chosen result. A
        // false result still leaves a record, as the "win" cheat shows.
        return [this, result](GameNode* owner, int userData, const utf8string& extra) {
            calls.push_back({owner, userData, extra.str()});
            return result;
        };
    }

    bool press(uint32_t key, uint32_t character = 0)
    {
        KeyboardMessageData stroke;
        stroke.key = key;
        stroke.character = character;
        // The text is the case-folded character, so 'M' arrives as 'm'. Matching in any case rests
        // on this fold, and extra text arrives lowered, as "Anna" becomes "anna".
        stroke.text = caseFoldCodePoint(character);
        return cheats.onKeyDown(&stroke);
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            EXPECT_TRUE(press(0, static_cast<unsigned char>(*c)));
    }
    void switchOn()
    {
        // The switch key itself is not consumed, and mode 1 means the manager is listening for a
        // word.
        EXPECT_FALSE(press(CheatManager::SWITCH_KEY));
        ASSERT_EQ(cheats.getMode(), 1);
    }

    GameNode sceneA{"sceneA"}, sceneB{"sceneB"};
    DialogNode dialog{"dialog"};
    TestCheats cheats;
    std::vector<Call> calls;
};

TEST_F(CheatManagerTest, ModeSwitchDecidesWhoGetsTheKeys)
{
    cheats.addCheat("money", recorder(), 5);
    EXPECT_FALSE(press(0, 'M'));   // off: keys go to the game
    switchOn();
    EXPECT_EQ(cheats.getTypedText(), "Cheat mode ON.");
    EXPECT_TRUE(press(KEY_SPACE, ' '));
    // Escape, character 27, leaves the mode, clears the text and is consumed.
    EXPECT_TRUE(press(KEY_ESCAPE, 27));   // cancels and is consumed
    EXPECT_EQ(cheats.getMode(), 0);
    EXPECT_TRUE(cheats.getTypedText().empty());

    switchOn();
    // Pressing the switch again while on turns the mode off and shows the off text instead of
    // clearing it.
    EXPECT_FALSE(press(CheatManager::SWITCH_KEY));
    EXPECT_EQ(cheats.getMode(), 0);
    EXPECT_EQ(cheats.getTypedText(), "Cheat mode OFF.");
    EXPECT_TRUE(calls.empty());
}

TEST_F(CheatManagerTest, WordsMatchAfterStrayCharactersAndInAnyCase)
{
    cheats.addCheat("money", recorder(), 5);
    cheats.addCheat("win", recorder(false), 6);
    switchOn();
    // The stray "xq" before the word does not stop "money" from matching.
    type("xqMONey");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].userData, 5);
    EXPECT_EQ(calls[0].owner, &sceneA);   // no owner: runs with the current scene
    EXPECT_EQ(calls[0].extra, "");
    EXPECT_TRUE(cheats.isCheatUsed());
    EXPECT_EQ(cheats.getMode(), 0);   // every cheat needs the mode switched on again

    switchOn();
    type("win");
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(CheatManagerTest, ExtraCharactersByCountOrUntilEnter)
{
    // "level" takes exactly three extra characters and "name" takes any number until Enter; while
    // extras are being collected the mode reads 2.
    cheats.addCheat("level", recorder(), 1, 3);
    cheats.addCheat("name", recorder(), 2, -1);
    switchOn();
    type("level");
    EXPECT_EQ(cheats.getMode(), 2);
    type("12");
    EXPECT_TRUE(calls.empty());
    type("3");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].extra, "123");
    EXPECT_EQ(cheats.getMode(), 0);

    switchOn();
    type("nameAnna");
    EXPECT_TRUE(calls.size() == 1u);
    // Enter ends the open count, runs the cheat with what was typed and is consumed.
    EXPECT_TRUE(press(KEY_ENTER, 10));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].extra, "anna");
    EXPECT_EQ(cheats.getMode(), 0);
}

TEST_F(CheatManagerTest, OwnersLimitWhereCheatsRun)
{
    cheats.addCheat("other", recorder(), 1, 0, &sceneB);
    cheats.addCheat("here", recorder(), 2, 0, &sceneA);
    cheats.addCheat("dlg", recorder(), 3, 0, &dialog);
    switchOn();
    type("other");   // owned by a scene that is not current: refused
    EXPECT_TRUE(calls.empty());
    // A refused cheat still ends the mode.
    EXPECT_EQ(cheats.getMode(), 0);

    switchOn();
    type("dlg");     // the dialog is not in the current scene
    EXPECT_TRUE(calls.empty());

    cheats.dialogsOfScene = {&dialog};
    // The dialog is now in the current scene but refuses its own input, so its cheat stays
    // refused.
    dialog.setSelfInputActive(false);
    switchOn();
    type("dlg");     // its own input is off
    EXPECT_TRUE(calls.empty());

    dialog.setSelfInputActive(true);
    switchOn();
    type("dlg");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].owner, &dialog);

    switchOn();
    type("here");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].owner, &sceneA);

    // Removing by owner drops only sceneA's cheat; the same word afterwards runs nothing.
    cheats.removeCheats(&sceneA);
    switchOn();
    type("here");
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace

// The application releases the input handler before the cheat manager; either order is clean.
TEST(CheatManagerLifetime, LeavesItsInputHandlerInEitherOrder)
{
    auto handler = std::make_unique<InputHandler>(nullptr, SmartPtr<GameNode>());
    auto cheats = std::make_unique<CheatManager>(handler.get(), nullptr);
    // The handler goes before the manager that was attached to it.
    handler.reset();
    cheats.reset();

    InputHandler outliving(nullptr, SmartPtr<GameNode>());
    auto gone = std::make_unique<CheatManager>(&outliving, nullptr);
    gone.reset();
    // Offered a key, the handler no longer reaches the gone manager.
    outliving.onMessage(Message(MSG_KEY_DOWN));
    outliving.update(16);
}

namespace test {

namespace {

// The manager's own answers from a real scene manager; only the switch modifier is held for it.
class SceneCheats : public CheatManager {
public:
    explicit SceneCheats(SceneManager* scenes) : CheatManager(nullptr, scenes) {}

protected:
    bool isSwitchModifierHeld() const override { return true; }
};

using CheatSceneTest = SceneManagerTest;

// A dialog's cheat runs while the dialog is in the current scene; during a transition that is the
// scene the transition leads to.
TEST_F(CheatSceneTest, DialogCheatsRunWhileTheCurrentSceneHoldsTheDialog)
{
    // Two scenes, a transition and a dialog class are defined in the script, and the manager is
    // then given them.
    run("scenes = { a = {class = 'Scene'}, x = {class = 'Scene'}, t = {class = 'SceneTransition'} }"
        " dialogs = { d = {class = 'Dialog'} }");
    SmartPtr<Scene> a = manager->createSceneByName("a", "");
    SmartPtr<Scene> x = manager->createSceneByName("x", "");
    manager->gotoScene("a");
    frame();
    SmartPtr<Dialog> ofA = a->createDialog("d");
    SmartPtr<Dialog> ofX = x->createDialog("d");
    // Each scene opens its own instance of the dialog, so the two cheats have different owners.
    a->openDialog(ofA);
    x->openDialog(ofX);

    SceneCheats cheats(manager.get());
    std::vector<std::string> ran;
    auto cheat = [&ran](const char* name) {
        return [&ran, name](GameNode*, int, const utf8string&) {
            ran.push_back(name);
            return true;
        };
    };
    cheats.addCheat("aa", cheat("of a"), 0, 0, ofA.get());
    cheats.addCheat("xx", cheat("of x"), 0, 0, ofX.get());
    // Turns the mode on with the switch key, then types each character folded; no answer is
    // checked, only which cheats ran.
    auto type = [&cheats](const char* text) {
        KeyboardMessageData toggle;
        toggle.key = CheatManager::SWITCH_KEY;
        cheats.onKeyDown(&toggle);
        for (const char* c = text; *c; ++c) {
            KeyboardMessageData stroke;
            stroke.character = static_cast<unsigned char>(*c);
            stroke.text = caseFoldCodePoint(stroke.character);
            cheats.onKeyDown(&stroke);
        }
    };
    type("aa");
    type("xx");
    // With "a" current, only the cheat owned by a's dialog runs.
    EXPECT_EQ(ran, (std::vector<std::string>{"of a"}));

    manager->setTransition("t");
    manager->gotoScene("x");
    frame();
    // The current scene is now the transition itself, yet x's dialog counts as held because the
    // transition leads to x.
    ASSERT_TRUE(dynamic_cast<SceneTransition*>(current()));
    ran.clear();
    type("aa");
    type("xx");
    EXPECT_EQ(ran, (std::vector<std::string>{"of x"}));
}

} // namespace

} // namespace test

} // namespace NX2
