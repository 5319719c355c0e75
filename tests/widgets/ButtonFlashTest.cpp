// The click flash: the overlay fades in and out in the current scene's animations while input
// is held off, then the report; a flash that is cut short gives input back and touches nothing.
#include "ButtonFixture.h"

#include "engine/app/InputHandler.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/ButtonURL.h"
#include "support/FrameDriver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace NX2::test {

namespace {

using Journal = std::vector<std::string>;

// The journal line that makeButton's onClick writes for the target 'the target'.
const std::string kClicked = "onClick the target";

// Makes the manager's protected current scene settable, so a test can make a scene current or take
// it away without loading one.
class TestScenes : public SceneManager {
public:
    using SceneManager::SceneManager;
    void makeCurrent(const SmartPtr<Scene>& scene) { m_currentScene = scene; }
};

class ButtonFlashTest : public ButtonTest {
protected:
    // The scene's modifier root hangs under the manager's root and is unpaused, so flash
    // animations run when the driver advances the anim tree. The input handler's lock is what the
    // flash holds.
    void SetUp() override
    {
        ButtonTest::SetUp();
        animTree = std::make_shared<AnimTree>();
        app->setAnimTree(animTree);
        scenes = std::make_shared<TestScenes>(tree.get(), animTree.get(), state, nullptr, app->getObjectFactory());
        app->setSceneManager(scenes);
        scene = SmartPtr<Scene>(new Scene(scenes.get()));
        scenes->getModifierRoot()->add(scene->getModifierRoot());
        scene->getModifierRoot()->setPaused(false);
        scenes->makeCurrent(scene);
        input = std::make_shared<InputHandler>(window.get(), tree);
        app->setInputHandler(input);
        driver = std::make_unique<FrameDriver>(animTree);
    }

    // Takes things down in roughly the reverse order of SetUp, clearing each application setting
    // before its object is dropped.
    void TearDown() override
    {
        driver.reset();
        app->setInputHandler(nullptr);
        input.reset();
        scenes->makeCurrent(nullptr);
        scene.reset();
        app->setSceneManager(nullptr);
        scenes.reset();
        tree.reset();
        app->setAnimTree(nullptr);
        animTree.reset();
        ButtonTest::TearDown();
    }

    bool inputLocked() const { return input->getInputLock()->isLocked(); }

    // Whether the input handler takes a press from the window now.
    bool inputAccepted()
    {
        const size_t before = input->queuedMessageCount();
        auto press = std::make_shared<MouseMessageData>(mouseAt(10, 10, MOUSE_LEFT));
        input->onMessage(Message(MSG_MOUSE_LEFT_DOWN, press));
        return input->queuedMessageCount() > before;
    }

    // Frames of 16 ms until onClick is noted again; the milliseconds that took (-1 when it never came).
    int msUntilClicked(int limit = 1000)
    {
        // Counts the onClick entries, so an entry from an earlier click is not taken for a new
        // one.
        const auto clicks = [this] { return std::count(journal.begin(), journal.end(), kClicked); };
        const auto before = clicks();
        // ms is the time run since the call. With a limit of 200 it runs at most 12 frames,
        // through 192 ms.
        for (int ms = 16; ms <= limit; ms += 16) {
            driver->frame(16);
            if (clicks() > before)
                return ms;
        }
        return -1;
    }

    std::shared_ptr<AnimTree> animTree;
    std::shared_ptr<TestScenes> scenes;
    SmartPtr<Scene> scene;
    std::shared_ptr<InputHandler> input;
    std::unique_ptr<FrameDriver> driver;
};

TEST_F(ButtonFlashTest, AFlashHoldsInputOffFadesTheOverlayAndThenReports)
{
    SmartPtr<Button> button = makeButton();
    run("b:setup{flash = true, clickSound = 'clack'}");
    // flash = true takes the default length.
    EXPECT_EQ(button->getFlash(), Button::DEFAULT_FLASH_MS);
    EXPECT_TRUE(clickAt(*button, 10, 10));
    EXPECT_EQ(journal, Journal{"sound clack"}) << "the sound at once, the report after the flash";
    EXPECT_TRUE(inputLocked());
    EXPECT_FALSE(inputAccepted());

    driver->frame(16);
    driver->frame(16);
    EXPECT_GT(button->getFeedbackAlpha(), 0.0f);
    // 372 ms in all: the frame that reaches them reports.
    EXPECT_EQ(msUntilClicked(), 384 - 32);
    EXPECT_EQ(journal, (Journal{"sound clack", kClicked}));
    EXPECT_EQ(button->getFeedbackAlpha(), 0.0f);
    EXPECT_FALSE(inputLocked());
    EXPECT_TRUE(inputAccepted());
    // No second report within a further 200 ms.
    EXPECT_EQ(msUntilClicked(200), -1) << "reported once";
}

TEST_F(ButtonFlashTest, AShortFlashReportsOnTheNextTickAndNoFlashAtOnce)
{
    SmartPtr<Button> button = makeButton();
    // A 5 ms flash is shorter than one 16 ms frame.
    run("b:setup{flash = 5}");
    clickAt(*button, 10, 10);
    EXPECT_TRUE(journal.empty()) << "not at once";
    EXPECT_EQ(msUntilClicked(), 16);

    // false and 0 both mean no flash: the report comes during the click itself and input stays
    // unlocked.
    for (const char* none : {"false", "0"}) {
        journal.clear();
        run((std::string("b:setup{flash = ") + none + "}").c_str());
        clickAt(*button, 10, 10);
        EXPECT_EQ(journal, Journal{kClicked}) << none;
        EXPECT_FALSE(inputLocked());
    }

    // Without a current scene there is nowhere to flash: at once, input untouched.
    journal.clear();
    run("b:setup{flash = true}");
    scenes->makeCurrent(nullptr);
    clickAt(*button, 10, 10);
    EXPECT_EQ(journal, Journal{kClicked});
    EXPECT_FALSE(inputLocked());
}

// With blockInputDuringFlash off, input is neither locked nor refused, yet the report still waits
// for the flash.
TEST_F(ButtonFlashTest, WithoutBlockingInputStaysOnDuringTheFlash)
{
    SmartPtr<Button> button = makeButton();
    run("b:setup{flash = true, blockInputDuringFlash = false}");
    clickAt(*button, 10, 10);
    EXPECT_FALSE(inputLocked());
    EXPECT_TRUE(inputAccepted());
    EXPECT_GT(msUntilClicked(), 0);
}

TEST_F(ButtonFlashTest, AFlashCutShortGivesInputBackAndTouchesNothing)
{
    enum class Cut { DestroyButton, CancelItsAnimations, CancelTheSceneRoot, LoseInput };
    // Four ways to cut a running flash short: destroying the button, cancelling its animations,
    // cancelling the scene's root, and losing input.
    for (Cut cut : {Cut::DestroyButton, Cut::CancelItsAnimations, Cut::CancelTheSceneRoot, Cut::LoseInput}) {
        SCOPED_TRACE(static_cast<int>(cut));
        journal.clear();
        // Held only here, so that dropping it destroys it.
        SmartPtr<Button> button(new Button());
        button->setImage(plainFrames(4));
        state->getGlobals()["b"] = button->getLuaTable();
        run("b.target = 'the target' function b:onClick(target) note('onClick ' .. tostring(target)) end");
        run("b:setup{flash = true}");
        clickAt(*button, 10, 10);
        // One frame in, the flash is running and holds input.
        driver->frame(16);
        ASSERT_TRUE(inputLocked());

        switch (cut) {
        case Cut::DestroyButton: button.reset(); break;
        case Cut::CancelItsAnimations: animTree->cancelForClient(button.get()); break;
        case Cut::CancelTheSceneRoot: scene->getModifierRoot()->setCancelled(true); break;
        case Cut::LoseInput: button->onInputLost(); break;
        }
        driver->frame(16);
        EXPECT_FALSE(inputLocked());
        // After lost input no check is made on the report; in the other cuts no onClick comes
        // within 600 ms.
        if (cut != Cut::LoseInput) {
            EXPECT_EQ(msUntilClicked(600), -1);
            EXPECT_TRUE(journal.empty());
        }
        // A fresh scene root for the next round.
        if (cut == Cut::CancelTheSceneRoot) {
            scene = SmartPtr<Scene>(new Scene(scenes.get()));
            scenes->getModifierRoot()->add(scene->getModifierRoot());
            scene->getModifierRoot()->setPaused(false);
            scenes->makeCurrent(scene);
        }
    }
}

TEST_F(ButtonFlashTest, ALinkButtonOpensItsLinkWhenTheFlashEndsRightBeforeOnClick)
{
    app->getObjectFactory()->registerFactory("ButtonURL", std::make_shared<NodeFactoryOf<ButtonURL>>());
    // Records the last launch argument instead of launching anything, and reports success.
    setLaunchHook([this](const std::vector<std::string>& argv) {
        journal.push_back("launch " + argv.back());
        return true;
    });
    run("b = gameTree:newChild{class = 'ButtonURL', url = 'https://shop.example/', flash = true}"
        " b.target = 'the target' function b:onClick(target) note('onClick ' .. tostring(target)) end");
    // Fetches the C++ button behind the script's global b.
    auto* button = dynamic_cast<ButtonURL*>(LuaObject::fromLink(state->getGlobals()["b"].toLuaVar().getCppPointer()));
    ASSERT_NE(button, nullptr);
    // The image gives the button its 40 x 20 size, so the click at (10, 10) falls inside it.
    button->setImage(plainFrames(4));
    clickAt(*button, 10, 10);
    EXPECT_TRUE(journal.empty());
    EXPECT_GT(msUntilClicked(), 300);
    // The link is opened before onClick is reported.
    EXPECT_EQ(journal, (Journal{"launch https://shop.example/", kClicked}));
}

} // namespace

} // namespace NX2::test
