// The scrapbooks: the badge of love moments found and not viewed, the greeting and the
// celebration sparkles, a book's zoom in and out around its dialog, books whose dialog cannot be
// made, and the way back to the calendar.
#include "GameSceneFixture.h"

#include "engine/app/InputHandler.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/scene/SceneManager.h"
#include "engine/media/ParticleEffect.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/Label.h"
#include "game/shell/SceneScrapBooks.h"
#include "game/shell/iScrapBookDialog.h"
#include "particles/ParticleFixtures.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// A book's dialog as the game's book dialogs behave: closing takes it out of its scene, then
// tells the scene that opened it.
class BookDialog : public Dialog, public iScrapBookDialog {
public:
    // Hands the application's scene manager to the Dialog base, so a BookDialog can be built by
    // the object factory with no arguments.
    BookDialog() : Dialog(Application::getInstance()->getSceneManager()) {}
    void closeBook()
    {
        // Leaves the current scene before notifying the opener, so that by the time the opener
        // reacts, findDialog no longer finds this dialog; when no scene is current, only the
        // notification happens.
        if (SmartPtr<Scene> scene = AnimTree::getCurrentScene())
            scene->removeDialog(this);
        notifyOpenerClosed();
    }
};

// The scrapbooks scene with a pivot and scale per book (the love book's pivot given without keys)
// and a love book hidden at first. upsell is made of the test's BookDialog, while love_moments is
// a plain Dialog that is no scrapbook dialog.
const char* const kBooksScript = R"(
texts.CTEXT_DIGIT_GROUPING_SYMBOL = ","
scenes.scrapbooks = { class = "SceneScrapBooks",
    scrapBookPivot = { x = 300, y = 200 }, scrapBookScale = 3,
    loveBookPivot = { 700, 250 }, loveBookScale = 2,
    components = {
        { class = "Sprite", name = "background", image = "bar:selection_scene" },
        { class = "Button", name = "scrapBook", image = "button:selection_scene", x = 100, y = 600 },
        { class = "Button", name = "loveBook", image = "button:selection_scene", x = 600, y = 600, visible = false },
        { class = "Button", name = "cast", image = "button:selection_scene", x = 1100, y = 600 },
        { class = "Sprite", name = "lovemoments_left", image = "deco:selection_scene", x = 900, y = 560,
          visible = false },
        { class = "Label", name = "lovemoments_left_text", x = 900, y = 560, visible = false },
        { class = "Button", name = "close", image = "button:selection_scene", x = 1600, y = 1300 },
    } }
scenes.calendar = { class = "CorScene" }
dialogs.upsell = { class = "BookDialog" }
dialogs.love_moments = { class = "Dialog" }
)";

// Each test builds a fresh game from a Lua script and a profile, enters the scrapbooks scene and
// drives it frame by frame.
class SceneScrapBooksTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        // Adds a particle resource with the id 'effects' to the game's resources, which the
        // badge's sparkles and burst are drawn from.
        write("script/resources.lua", std::string(kGameResources) +
                                          "resourceList['particles/effects.pyro'] = { class = 'Pyro', id = 'effects',"
                                          " sections = 'particles' }\n");
        // Emitting for ever, so that their effects stay to be counted.
        const ParticleTest::particles::EffectFile f = ParticleTest::everlastingEmitters({"sparkle_table", "got_expert"});
        // The effect file is written as raw bytes into the fake file system under the path the
        // resource names.
        const std::vector<uint8_t> effects = ParticleTest::bytesOf(f);
        write("particles/effects.pyro", std::string(effects.begin(), effects.end()));
    }

    void TearDown() override
    {
        // Drops the fixture's hold on the scene before the game stops, so no reference from the
        // test outlives the application.
        books = nullptr;
        stop();
        GameSceneTest::TearDown();
    }

    // love: the first states of the profile's love moments (the rest not found).
    SceneScrapBooks* open(const std::string& love, bool introduced, int reference = 0,
                          const std::string& script = kBooksScript)
    {
        // The love list is written straight into the profile; the introduced flag goes into
        // hslmuic and the reference count into lmss.
        profiles = "{ class = 'CorPlayer', _name = 'Ann', love = {" + love + "}, hslmuic = " +
                   (introduced ? "true" : "false") + ", lmss = " + std::to_string(reference) + " }";
        // The InputHandler entry makes app->getInputHandler() exist, which collecting() relies on.
        moreEntries = "  { name = \"InputHandler\" },\n";
        makeGame(script);
        app->init();
        // Registered after init so that the upsell dialog, declared with class BookDialog, can be
        // made when a book opens.
        app->getObjectFactory()->registerFactory("BookDialog", std::make_shared<NodeFactoryOf<BookDialog>>());
        manager = app->getSceneManager();
        books = enter("scrapbooks");
        return dynamic_cast<SceneScrapBooks*>(books.get());
    }

    Button* button(const char* name) const { return books->findChild<Button>(name); }
    void click(const char* name) const
    {
        // Calls the button's Lua callback directly, with the button's table as both arguments,
        // instead of sending input; a button that is hidden, like loveBook at first, can still be
        // clicked this way.
        const LuaVar handler = button(name)->getCallback().toLuaVar();
        ASSERT_TRUE(handler.isCallable()) << name;
        handler.call(button(name)->getLuaTable(), button(name)->getLuaTable());
    }
    // True only while an input handler exists and collects listeners on every frame, which the
    // tests read as a book being under way.
    bool collecting() const { return app->getInputHandler() && app->getInputHandler()->alwaysCollectListeners; }
    static std::vector<ParticleEffect*> effects(GameNode& node)
    {
        std::vector<ParticleEffect*> found;
        // Only direct children are searched, and obsolete effects are skipped so that finished
        // ones are not counted.
        for (GameNode* child = node.getFirstChild(); child; child = child->getSibling())
            if (auto* effect = dynamic_cast<ParticleEffect*>(child); effect && !effect->isObsolete())
                found.push_back(effect);
        return found;
    }

    SmartPtr<Scene> books;
};

TEST_F(SceneScrapBooksTest, TheBadgeCountsNewLoveMomentsAndSparklesWhenMoreAreFound)
{
    // The first four moments are found: the three in state 0 are not yet viewed, and the reference
    // is 4.
    SceneScrapBooks* scene = open("0, 0, 0, 1", true, 4);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(button("loveBook")->isVisible());
    frames(1, 16);
    EXPECT_TRUE(scene->getBadge()->isVisible());
    EXPECT_TRUE(scene->getBadgeLabel()->isVisible());
    EXPECT_EQ(scene->getBadgeLabel()->getText(), "3");
    // No more found than the reference: no celebration.
    EXPECT_TRUE(effects(*scene->getBadge()).empty());
    // Overwriting the label shows whether the scene rewrites it: it keeps "kept" because the count
    // has not changed.
    scene->getBadgeLabel()->setText("kept");
    frames(5, 16);
    EXPECT_EQ(scene->getBadgeLabel()->getText(), "kept");

    // Viewed in the album: hidden on the next frame.
    CorApp::getCurrentPlayer()->setup(evaluate("result = { love = { 1, 1, 1, 1 } }"));
    frames(1, 16);
    EXPECT_FALSE(scene->getBadge()->isVisible());
    EXPECT_FALSE(scene->getBadgeLabel()->isVisible());

    // One more found than the reference: a second later sparkles either side and the burst.
    CorApp::getCurrentPlayer()->foundLoveMoment(5);
    frames(1, 16);
    // One frame is enough for the scene to raise the reference to the new count of five found.
    EXPECT_EQ(CorApp::getCurrentPlayer()->getLoveMomentReference(), 5);
    EXPECT_TRUE(effects(*scene->getBadge()).empty());
    // 64 frames of 16 ms make 1024 ms, just past the second the celebration waits.
    frames(64, 16);
    // The sparkles sit a quarter of the badge's width either side of its origin and the burst at
    // its origin; sorting makes the comparison independent of child order.
    const float w = scene->getBadge()->getSize().x;
    std::vector<std::string> seen;
    for (ParticleEffect* effect : effects(*scene->getBadge()))
        seen.push_back(effect->getEmitterName().str() + "@" + std::to_string(int(effect->getX())) + "," +
                       std::to_string(int(effect->getY())));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"got_expert@0,0", "sparkle_table@" + std::to_string(int(-w / 4)) + ",0",
                                              "sparkle_table@" + std::to_string(int(w / 4)) + ",0"}));
    // Only the fifth moment is found and not viewed, so the count is 1.
    EXPECT_EQ(scene->getBadgeLabel()->getText(), "1");
}

TEST_F(SceneScrapBooksTest, TheFirstVisitGreetsTheBadgeOnce)
{
    // With the introduced flag false and no love moments found, entering the scene sets the flag
    // and greets.
    SceneScrapBooks* scene = open("", false);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(CorApp::getCurrentPlayer()->isLoveMomentsIntroduced());
    frames(2, 16);
    // The burst at once under the badge, the sparkles a second later.
    std::vector<ParticleEffect*> greeting = effects(*scene->getBadge());
    ASSERT_EQ(greeting.size(), 1u);
    EXPECT_EQ(greeting[0]->getEmitterName(), "got_expert");
    // The greeting's burst sits at the badge's full height, unlike the celebration's burst at 0,0.
    EXPECT_FLOAT_EQ(greeting[0]->getY(), scene->getBadge()->getSize().y);
    // After 1024 ms the two sparkles have joined the burst.
    frames(64, 16);
    EXPECT_EQ(effects(*scene->getBadge()).size(), 3u);

    // The next visit: no greeting.
    books = manager->createSceneByName("scrapbooks", utf8string());
    manager->setPendingScene(books);
    frames(2, 16);
    EXPECT_TRUE(effects(*dynamic_cast<SceneScrapBooks*>(books.get())->getBadge()).empty());
}

TEST_F(SceneScrapBooksTest, ABookZoomsInOpensItsDialogAndZoomsBackOnceItHasGone)
{
    SceneScrapBooks* scene = open("", true);
    ASSERT_NE(scene, nullptr);
    Sprite* background = scene->getBackground();
    click("scrapBook");
    EXPECT_TRUE(collecting());
    for (const char* book : {"scrapBook", "loveBook", "cast"})
        EXPECT_FALSE(button(book)->isEnabled()) << book;
    EXPECT_TRUE(button("close")->isEnabled());
    // The zoom pivot comes from scrapBookPivot.
    EXPECT_FLOAT_EQ(background->getPivot().x, 300.0f);
    EXPECT_FLOAT_EQ(background->getPivot().y, 200.0f);
    // While a book is under way, a node hidden in a frame without input loses it in that frame.
    button("close")->setState(Button::STATE_OVER, true);
    button("close")->setVisible(false);
    frames(1, 0);
    EXPECT_FALSE(button("close")->isOver());
    button("close")->setVisible(true);

    // 3t² − 2t³ of the way: at a quarter of the time, 0.15625.
    frames(1, 0);
    frames(25, 10);
    EXPECT_NEAR(background->getScale().x, 1.0f + 2.0f * 0.15625f, 1e-3);
    EXPECT_NEAR(background->getScale().y, 1.0f + 2.0f * 0.15625f, 1e-3);
    // 75 more frames reach 1000 ms, the full scrapBookScale of 3.
    frames(75, 10);
    EXPECT_FLOAT_EQ(background->getScale().x, 3.0f);
    // The dialog is made on the frame after the zoom ends.
    frames(1, 10);
    auto* dialog = dynamic_cast<BookDialog*>(scene->findDialog("upsell").get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getOpenerScene(), scene);
    EXPECT_EQ(dialog->getParent(), scene);
    // The open book brings its own way back; the shelf's hides, enabled still.
    EXPECT_FALSE(button("close")->isVisible());
    EXPECT_TRUE(button("close")->isEnabled());

    // Closing removes the dialog and shows the shelf's close button again, but input stays
    // collected while the zoom runs back.
    dialog->closeBook();
    EXPECT_FALSE(scene->findDialog("upsell"));
    EXPECT_TRUE(button("close")->isVisible());
    EXPECT_TRUE(collecting());
    // 1020 ms covers the whole zoom back, and the pivot keeps its value.
    frames(102, 10);
    EXPECT_FLOAT_EQ(background->getScale().x, 1.0f);
    EXPECT_FLOAT_EQ(background->getPivot().x, 300.0f);
    for (const char* book : {"scrapBook", "loveBook", "cast"})
        EXPECT_TRUE(button(book)->isEnabled()) << book;
    EXPECT_FALSE(collecting());
}

TEST_F(SceneScrapBooksTest, ABookWhoseDialogIsNoBookZoomsBackAndCloseGoesToTheCalendar)
{
    SceneScrapBooks* scene = open("", true);
    ASSERT_NE(scene, nullptr);
    // Neither book makes a love_moments dialog, so each zooms in, then back without a dialog, and
    // finally re-enables.
    for (const char* book : {"loveBook", "cast"}) {
        click(book);
        frames(1, 0);
        frames(102, 10);
        EXPECT_FALSE(scene->findDialog("love_moments")) << book;
        EXPECT_NE(scene->getBackground()->getScale().x, 1.0f) << book;
        frames(102, 10);
        EXPECT_FLOAT_EQ(scene->getBackground()->getScale().x, 1.0f) << book;
        EXPECT_TRUE(button(book)->isEnabled()) << book;
        EXPECT_FALSE(collecting()) << book;
    }

    click("scrapBook");
    EXPECT_TRUE(collecting());
    // Closing stops collecting at once, before the scene change shows.
    click("close");
    EXPECT_FALSE(collecting());
    // 300 ms later the calendar is the current scene.
    frames(30, 10);
    EXPECT_NE(manager->getCurrentScene(), scene);
    EXPECT_EQ(manager->getCurrentScene()->getName(), "calendar");
}

// Without a background to zoom, a book whose dialog cannot be made leaves every book enabled.
TEST_F(SceneScrapBooksTest, WithoutABackgroundABookThatCannotOpenLeavesTheBooksEnabled)
{
    // Removes the background line from the script; the assert makes sure the erase really removed
    // it.
    std::string script = kBooksScript;
    const std::string background =
        "        { class = \"Sprite\", name = \"background\", image = \"bar:selection_scene\" },\n";
    ASSERT_NE(script.find(background), std::string::npos);
    script.erase(script.find(background), background.size());
    SceneScrapBooks* scene = open("", true, 0, script);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getBackground(), nullptr);
    // With no background there is no zoom, so after two frames every book is enabled again and no
    // input is collected.
    click("cast");
    frames(2, 10);
    for (const char* book : {"scrapBook", "loveBook", "cast"})
        EXPECT_TRUE(button(book)->isEnabled()) << book;
    EXPECT_FALSE(collecting());
}

TEST_F(SceneScrapBooksTest, WithoutACurrentPlayerTheBadgeStaysAndNobodyIsGreeted)
{
    // An empty profile leaves no current player; no BookDialog factory is registered here either.
    profiles.clear();
    moreEntries = "  { name = \"InputHandler\" },\n";
    makeGame(kBooksScript);
    app->init();
    manager = app->getSceneManager();
    books = enter("scrapbooks");
    auto* scene = dynamic_cast<SceneScrapBooks*>(books.get());
    ASSERT_NE(scene, nullptr);
    // 1120 ms is past every delay the badge uses, yet the badge stays hidden, its label keeps tag
    // 0 and no effect appears.
    frames(70, 16);
    EXPECT_FALSE(scene->getBadge()->isVisible());
    EXPECT_EQ(scene->getBadgeLabel()->getTag(), 0);
    EXPECT_TRUE(effects(*scene->getBadge()).empty());
}

} // namespace
