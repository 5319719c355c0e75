// The love-moment album over 10 ms frames: the page it opens on, the reveal of new photos with
// their flash, the seen marks and their save, what each page holds, and the slots of found and
// missing moments with the replay of a finished shift.
#include "DialogFixture.h"

#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/ParticleEffect.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/SceneTransition.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "game/dialogs/DialogYesNo.h"
#include "game/dialogs/LoveMomentDialog.h"
#include "game/shell/SceneScrapBooks.h"
#include "particles/ParticleFixtures.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace NX2;
using namespace NX2::test;

namespace {

// There are six episodes of ten shifts, all running the same level file. love_moments has two
// intro pages; plain_album has none. Page positions alternate x between 100 for odd moments and
// 800 for even ones: n = 1 gives (2 % 2) = 0, so 100. lovemoments[n] maps a moment to {episode,
// shift}: n = 4 gives {2, 1}. Moment 6 is overridden to episode 9, which has no shifts. Only
// moment 3 has a story position, and its decal is switched off.
const char* const kAlbum = R"lua(
dialogFadeTime = 0
shifts = {}
for episode = 1, 6 do
    shifts[episode] = { room = "diner" }
    for shift = 1, 10 do shifts[episode][shift] = { levels = { { "script/levels/none.lua" } } } end
end
local function button(name, x)
    return { class = "Button", name = name, image = "arrow:lovemoments", x = x, y = 1300 }
end
local function album(class, intro)
    return { class = class, numIntroPages = intro, components = {
        { class = "Sprite", name = "book", image = "background_1:lovemoments", x = 300, y = 100 },
        button("prev", 100), button("next", 1800), button("back", 950),
    } }
end
dialogs.love_moments = album("LoveMomentDialog", 2)
dialogs.plain_album = album("LoveMomentDialog", nil)
dialogs.yes_no = { class = "DialogYesNo", components = {
    { class = "Label", name = "MESSAGE" }, { class = "Label", name = "HEADER" },
    { class = "Button", name = "BUTTON_YES", image = "arrow:lovemoments" },
    { class = "Button", name = "BUTTON_NO", image = "arrow:lovemoments" },
} }
scenes.shelf = { class = "SceneScrapBooks" }
loveMomentIntroPositions = {
    { { name = "welcome", x = 10 } },
    { { name = "first", x = 20 }, { name = "second", x = 30 } },
}
loveMomentsPagePositions = {}
lovemoments = {}
for n = 1, 18 do
    loveMomentsPagePositions[n] = { x = 100 + 700 * ((n + 1) % 2), y = 200 }
    lovemoments[n] = { math.floor((n - 1) / 3) + 1, (n - 1) % 3 + 1 }
end
loveMomentsPagePositions[3].story = { x = 40, y = 50 }
loveMomentsPagePositions[3].decal = false
lovemoments[6] = { 9, 1 }
blueprints = blueprints or {}
blueprints.loveMomentsReplayLabel = { class = "Label", name = "replay_label" }
texts.REPLAY_LOVEMOMENT = "Play day %l of week %e (%e)"
texts.TEXT_GOTO_MEMORY = "Go there?"
)lua";

class LoveMomentDialogTest : public DialogTest {
protected:
    void TearDown() override
    {
        // Drops the album before the base teardown so the reference is not held past it.
        album = nullptr;
        DialogTest::TearDown();
    }

    // love: the states of the first love moments; extra: script lines after the album's.
    void start(const std::string& love, const std::string& extra = "")
    {
        // Each listed number is the state of one moment from moment 1 on. -1 leaves a moment
        // missing, 0 marks a new photo, and 1 marks one already seen; opening the album turns 0
        // into 1.
        profiles = "{ class = 'CorPlayer', _name = 'Ann', love = {" + love + "} }";
        moreEntries = "  { name = \"InputHandler\" },\n";
        open(std::string(kAlbum) + extra);
        std::string list = "resourceList = {\n"
                           "  { class = 'Image', id = 'arrow', sections = 'lovemoments', file = 'gfx/pin.png' },\n"
                           "  { class = 'Image', id = 'lovemoment_empty', sections = 'lovemoments', file = 'gfx/pin.png' },\n"
                           "  { class = 'Pyro', id = 'effects', sections = 'particles', file = 'particles/effects.pyro' },\n";
        // Every image uses the same 200 by 240 photo. That is why a flash sits 100 and 120 from
        // its slot's corner and a caption's left edge is 100 short of its x.
        for (int i = 1; i <= 5; ++i)
            list += "  { class = 'Image', id = 'background_" + std::to_string(i) +
                    "', sections = 'lovemoments', file = 'gfx/mark.png' },\n";
        for (int n = 1; n <= 18; ++n)
            for (const char* suffix : {"", "_text", "_story", "_decal"})
                list += "  { class = 'Image', id = 'lovemoment" + std::to_string(n) + suffix +
                        "', sections = 'lovemoments', file = 'gfx/photo.png' },\n";
        write("gfx/photo.png", NX2Test::makeSolidPng(200, 240, 240, 200, 200, 255));
        // The reveal's flash is looked up by this emitter name.
        const std::vector<uint8_t> effects = ParticleTest::bytesOf(ParticleTest::everlastingEmitters({"flashing"}));
        write("particles/effects.pyro", std::string(effects.begin(), effects.end()));
        write("script/album_resources.lua", list + "}\n");
        app->getResourceManager()->addResourceFile("script/album_resources.lua");
        app->getResourceManager()->readResourceList();
        player = CorApp::getCurrentPlayer();
        ASSERT_NE(player, nullptr);
    }

    // When an opener scene is set, an album with nothing new opens on page 1 instead of page 0.
    // elapsed restarts at the opening.
    LoveMomentDialog& show(const char* name = "love_moments", SceneScrapBooks* opener = nullptr)
    {
        album = make<LoveMomentDialog>(name);
        if (opener)
            album->setOpenerScene(opener);
        scene->openDialog(SmartPtr<Dialog>(album.get()));
        elapsed = 0;
        return *album;
    }

    void runUntil(int ms)
    {
        // Same rule as in the episode tests: elapsed persists, so targets must rise, and a target
        // already passed runs no frame.
        for (; elapsed < ms; elapsed += 10)
            frames(1, 10);
    }

    Button* slot(int moment) const
    {
        GameNode* content = album->getPageContent();
        // Slots are buttons named lovemomentN on the current page; a moment on another page, or a
        // page without content, gives nullptr.
        return content ? content->findChild<Button>("lovemoment" + std::to_string(moment)) : nullptr;
    }

    std::vector<ParticleEffect*> bursts() const
    {
        std::vector<ParticleEffect*> found;
        // Only direct children of the page content are searched, which is where the flashes are
        // placed.
        for (GameNode* node = album->getPageContent()->getFirstChild(); node; node = node->getSibling())
            if (auto* effect = dynamic_cast<ParticleEffect*>(node))
                found.push_back(effect);
        return found;
    }

    // Assumes the node is a Sprite; anything else is dereferenced as null.
    static float alpha(const GameNode* node) { return dynamic_cast<const Sprite*>(node)->getFullColor().alpha; }

    std::string savedPlayers() const
    {
        // An absent save file yields an empty string, so the comparison at 693 still detects a
        // first save.
        std::ifstream in(PlayerManager::getSaveFolder().str() + "players.dtt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    SmartPtr<LoveMomentDialog> album;
    CorPlayer* player = nullptr;
    int elapsed = 0;
};

TEST_F(LoveMomentDialogTest, ANewPhotoOpensItsPageAndIsRevealedAfterTheFlipOnce)
{
    // Moments 1 to 11 are missing, 12 is new and 13 is seen. With two intro pages, page p holds
    // moments 2(p - 3) + 1 and the next one, so 12 sits on page 8 beside 11.
    start("-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1");
    const std::string before = savedPlayers();
    LoveMomentDialog& a = show();
    EXPECT_EQ(a.getNumIntroPages(), 2);
    EXPECT_EQ(a.getLastPage(), 11);
    EXPECT_EQ(a.getCurrentPage(), 8);
    // Input stays off until the opening settles at around 1000 ms.
    EXPECT_FALSE(a.isSelfInputActive());
    // Marked seen and saved at once; the page was built before.
    EXPECT_EQ(player->getLoveMomentState(12), 1);
    EXPECT_EQ(player->getLoveMomentState(13), 1);
    EXPECT_EQ(player->countLoveMomentsLeft(), 0);
    EXPECT_NE(savedPlayers(), before);
    ASSERT_NE(slot(12), nullptr);
    ASSERT_NE(slot(11), nullptr);
    // The new photo waits hidden while the missing moment 11 beside it already shows its empty
    // slot.
    EXPECT_FLOAT_EQ(alpha(slot(12)), 0.0f);
    EXPECT_FLOAT_EQ(alpha(slot(11)), 1.0f);

    runUntil(1010);
    EXPECT_TRUE(a.isSelfInputActive());
    runUntil(1510);
    EXPECT_NEAR(alpha(a.getPageContent()), 0.5f, 1e-4);
    runUntil(1800);
    EXPECT_TRUE(bursts().empty());
    runUntil(1810);
    ASSERT_EQ(bursts().size(), 1u);
    const ParticleEffect* burst = bursts()[0];
    // The flash sits at the photo's centre, 100 and 120 into the 200 by 240 image.
    EXPECT_FLOAT_EQ(burst->getX(), slot(12)->getX() + 100.0f);
    EXPECT_FLOAT_EQ(burst->getY(), slot(12)->getY() + 120.0f);
    EXPECT_FLOAT_EQ(burst->getScale().x, 2.0f);
    EXPECT_EQ(burst->getEmitterName(), "flashing");
    runUntil(1860);
    EXPECT_FLOAT_EQ(alpha(slot(12)), 0.0f);
    runUntil(1870);
    // The photo appears 60 ms after its flash, at 1870.
    EXPECT_FLOAT_EQ(alpha(slot(12)), 1.0f);

    // Seen now: no reveal the next time.
    scene->removeDialog(&a);
    frames(1, 10);
    // The album is opened again with the shelf scene as opener, so it starts on page 1; the
    // current scene changes, and `scene` is reread on the next line.
    LoveMomentDialog& again = show("love_moments", dynamic_cast<SceneScrapBooks*>(enter("shelf").get()));
    scene = AnimTree::getCurrentScene();
    EXPECT_EQ(again.getCurrentPage(), 1);
    again.goToPage(8, AnimTree::addToCurrentScene(utf8string()));
    EXPECT_FLOAT_EQ(alpha(slot(12)), 1.0f);
    runUntil(3000);
    // Moment 12 is now seen, so it shows at once and no flash follows.
    EXPECT_TRUE(bursts().empty());
}

TEST_F(LoveMomentDialogTest, TwoNewPhotosOnThePageAreRevealedOneAfterTheOther)
{
    start("-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0");
    LoveMomentDialog& a = show();
    EXPECT_EQ(a.getCurrentPage(), 8);
    runUntil(1800);
    EXPECT_TRUE(bursts().empty());
    runUntil(1810);
    EXPECT_EQ(bursts().size(), 1u);
    runUntil(1870);
    EXPECT_FLOAT_EQ(alpha(slot(11)), 1.0f);
    EXPECT_FLOAT_EQ(alpha(slot(12)), 0.0f);
    runUntil(2200);
    EXPECT_EQ(bursts().size(), 1u);
    runUntil(2210);
    // The second new photo flashes 400 ms after the first, at 2210, and appears at 2270.
    EXPECT_EQ(bursts().size(), 2u);
    runUntil(2260);
    EXPECT_FLOAT_EQ(alpha(slot(12)), 0.0f);
    runUntil(2270);
    EXPECT_FLOAT_EQ(alpha(slot(12)), 1.0f);
}

TEST_F(LoveMomentDialogTest, WithoutNewPhotosTheAlbumOpensOnItsFirstPageOnlyForItsOpener)
{
    start("1, 1");
    LoveMomentDialog& closed = show();
    // With nothing new and no opener, the album stays on page 0.
    EXPECT_EQ(closed.getCurrentPage(), 0);
    runUntil(20);
    EXPECT_TRUE(closed.isSelfInputActive());
    scene->removeDialog(&closed);
    frames(1, 10);

    scene = enter("shelf");
    LoveMomentDialog& opened = show("love_moments", dynamic_cast<SceneScrapBooks*>(scene.get()));
    EXPECT_EQ(opened.getCurrentPage(), 1);
    opened.goToPage(0, AnimTree::addToCurrentScene(utf8string()));
    EXPECT_EQ(opened.getCurrentPage(), 0);

    // A drag up or down on the cover opens the album again.
    LoveMomentDialog& third = show();
    runUntil(20);
    ASSERT_EQ(third.getCurrentPage(), 0);
    MouseMessageData press;
    press.x = 500.0f;
    press.y = 300.0f;
    third.onMouseLeftDown(&press);
    MouseMessageData up = press;
    up.y += 100.0f;
    // A release 100 px below the press on page 0 turns to page 1 and returns false.
    EXPECT_FALSE(third.onMouseLeftUp(&up));
    EXPECT_EQ(third.getCurrentPage(), 1);
}

TEST_F(LoveMomentDialogTest, PagesHoldTheirIntroSpritesOrTheirTwoMoments)
{
    start("1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1");
    LoveMomentDialog& a = show();
    EXPECT_EQ(a.getCurrentPage(), 0);
    // Page 2 is the second intro page and holds the two sprites that loveMomentIntroPositions
    // lists for it.
    a.goToPage(2, AnimTree::addToCurrentScene(utf8string()));
    Sprite* content = a.getPageContent();
    ASSERT_NE(content, nullptr);
    // The page content is drawn directly after the book.
    EXPECT_EQ(a.getBook()->getSibling(), content);
    std::vector<std::string> names;
    for (GameNode* node = content->getFirstChild(); node; node = node->getSibling())
        names.push_back(node->getName().str());
    // Sorted because the order of the children is not part of what is checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));

    // Page 3 holds moments 1 and 2, and the last page 11 holds 17 and 18; the slot after each pair
    // is absent.
    const std::pair<int, int> pages[] = {{3, 1}, {11, 17}};
    for (const auto& [page, first] : pages) {
        a.goToPage(page, AnimTree::addToCurrentScene(utf8string()));
        EXPECT_NE(slot(first), nullptr) << page;
        EXPECT_NE(slot(first + 1), nullptr) << page;
        EXPECT_EQ(slot(first + 2), nullptr) << page;
    }
    scene->removeDialog(&a);
    frames(1, 10);

    LoveMomentDialog& plain = show("plain_album");
    EXPECT_EQ(plain.getNumIntroPages(), 0);
    // With no intro pages, page p holds 2(p - 1) + 1 and the next moment, so page 9 holds 17 and
    // 18.
    EXPECT_EQ(plain.getLastPage(), 9);
    plain.goToPage(9, AnimTree::addToCurrentScene(utf8string()));
    EXPECT_NE(slot(18), nullptr);
}

TEST_F(LoveMomentDialogTest, FoundSlotsShowTheirPhotoAndMissingOnesOfferWhatTheyCan)
{
    // 1 and 3 found; 2 (week 1, day 2) finished; 4 (week 2, day 1) not; 6 of no shift of the story.
    start("1, -1, 1, -1, -1, -1", "texts.DONTREPLAY_LOVEMOMENT = 'Not yet'");
    // Moment 2 maps to episode 1, shift 2; setting that shift's completedLevel to 0 is what makes
    // the moment count as finished here.
    player->getShiftStatistics(1, 2)->completedLevel = 0;
    LoveMomentDialog& a = show();
    ResourceManager* resources = app->getResourceManager();

    a.goToPage(3, AnimTree::addToCurrentScene(utf8string()));
    Button* found = slot(1);
    ASSERT_NE(found, nullptr);
    // A found slot takes no clicks and shows its own photo, with the _text image as its first
    // child.
    EXPECT_FALSE(found->isEnabled());
    EXPECT_EQ(found->getImage(), resources->getImage("lovemoment1:lovemoments"));
    auto* caption = dynamic_cast<Sprite*>(found->getFirstChild());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getImage(), resources->getImage("lovemoment1_text:lovemoments"));
    EXPECT_FLOAT_EQ(caption->getX(), 275.06f);
    EXPECT_FLOAT_EQ(caption->getY(), 451.63f);
    // Centred on its place.
    EXPECT_FLOAT_EQ(caption->getLeft(), 275.06f - 100.0f);

    Button* replay = slot(2);
    ASSERT_NE(replay, nullptr);
    EXPECT_TRUE(replay->isEnabled());
    EXPECT_EQ(replay->getImage(), resources->getImage("lovemoment_empty:lovemoments"));
    auto* label = replay->findChild<Label>("replay_label");
    ASSERT_NE(label, nullptr);
    // The format is "Play day %l of week %e (%e)". For moment 2 ({1, 2}) the day is 2, and both %e
    // become the episode, 1.
    EXPECT_EQ(label->getText(), "Play day 2 of week 1 (1)");
    // Calls the slot's callback directly instead of clicking; it opens a yes/no dialog named after
    // the TEXT_GOTO_MEMORY key.
    replay->getCallback().toLuaVar().call();
    const SmartPtr<Dialog> question = scene->findDialog("TEXT_GOTO_MEMORY");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(dynamic_cast<DialogYesNo*>(question.get())->getMessageLabel()->getText(), "Go there?");
    // Answering yes moves the player to episode 1, shift 2, level 1 and queues the game scene with
    // the default transition, while the album stays open.
    dynamic_cast<DialogYesNo*>(question.get())->getYesCallback().toLuaVar().call();
    EXPECT_EQ(player->getEpisode(), 1);
    EXPECT_EQ(player->getShiftId(), 2);
    EXPECT_EQ(player->getLevel(), 1);
    ASSERT_NE(manager->getPendingScene(), nullptr);
    EXPECT_EQ(manager->getPendingScene()->getName(), "game");
    EXPECT_EQ(transitionMarker(), "default");
    EXPECT_EQ(scene->findDialog("love_moments"), SmartPtr<Dialog>(&a));
    // Clears the queued scene so the test stays in the album.
    manager->setPendingScene(nullptr);

    // Story and decal only where the slot's description says so.
    a.goToPage(4, AnimTree::addToCurrentScene(utf8string()));
    int extras = 0;
    // Page 4 holds moments 3 and 4. The only sprite that is not a button is moment 3's story at x
    // 40; its decal is off, and the missing moment 4 adds nothing.
    for (GameNode* node = a.getPageContent()->getFirstChild(); node; node = node->getSibling())
        if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && !dynamic_cast<Button*>(node)) {
            ++extras;
            EXPECT_EQ(sprite->getImage(), resources->getImage("lovemoment3_story:lovemoments"));
            EXPECT_FLOAT_EQ(sprite->getX(), 40.0f);
        }
    EXPECT_EQ(extras, 1);
    Button* notYet = slot(4);
    ASSERT_NE(notYet, nullptr);
    EXPECT_TRUE(notYet->isEnabled());
    EXPECT_EQ(notYet->findChild<Label>("replay_label"), nullptr);
    // Moment 4 ({2, 1}) is not finished, so a click opens the dialog built from the
    // DONTREPLAY_LOVEMOMENT text given in start().
    notYet->getCallback().toLuaVar().call();
    EXPECT_NE(scene->findDialog("DONTREPLAY_LOVEMOMENT"), nullptr);

    // Outside the story: not finished, said once.
    std::string said;
    setLogHook([&said](const utf8string& line) { said += line.str(); });
    // Page 5 holds moments 5 and 6, and moment 6 points at episode 9. Visiting page 5 twice is
    // meant to show that it is logged only once.
    a.goToPage(5, AnimTree::addToCurrentScene(utf8string()));
    a.goToPage(4, AnimTree::addToCurrentScene(utf8string()));
    a.goToPage(5, AnimTree::addToCurrentScene(utf8string()));
    setLogHook(nullptr);
    ASSERT_NE(slot(6), nullptr);
    EXPECT_TRUE(slot(6)->isEnabled());
    EXPECT_NE(said.find("Love moment 6"), std::string::npos) << said;
    EXPECT_EQ(said.find("Love moment 6"), said.rfind("Love moment 6")) << said;
}

TEST_F(LoveMomentDialogTest, WithoutTheNoReplayTextUnfinishedSlotsTakeNoClicks)
{
    // No DONTREPLAY_LOVEMOMENT text is defined here.
    start("-1, -1, -1, -1");
    LoveMomentDialog& a = show();
    a.goToPage(4, AnimTree::addToCurrentScene(utf8string()));
    ASSERT_NE(slot(4), nullptr);
    // Without that text, the unfinished moment 4 on page 4 stays disabled and shows only the empty
    // image.
    EXPECT_FALSE(slot(4)->isEnabled());
    EXPECT_EQ(slot(4)->getImage(), app->getResourceManager()->getImage("lovemoment_empty:lovemoments"));
}

} // namespace
