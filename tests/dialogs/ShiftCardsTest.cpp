// The store's opening and closing cards over 16 ms frames: the zoom of backdrop and title, the
// music's dip and return, the card's removal, presses that pass through, the early double click.
#include "DialogFixture.h"

#include "engine/app/Message.h"
#include "engine/media/Sound.h"
#include "engine/widgets/Button.h"
#include "game/dialogs/DialogShiftCards.h"

#include <functional>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kCards = R"(
dialogFadeTime = 0
local function card(class, title)
    return { class = class, components = {
        { class = "Sprite", name = "back", image = "bar:scoredialog", x = 1024, y = 700 },
        { class = "Sprite", name = title, image = "mark:scoredialog", x = 1024, y = 700 },
    } }
end
dialogs.shift_start = card("DialogShiftStart", "level_starts")
dialogs.shift_close = card("DialogShiftClose", "level_closed")
)";

class ShiftCardsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Assigned before open(kCards), so the InputHandler entry is already set when the cards'
        // script is opened.
        moreEntries = "  { name = \"InputHandler\" },\n";
        open(kCards);
        // Both sound ids point at the same file; the tests tell them apart only by id through
        // played().
        write("script/card_sounds.lua",
              "resourceList = {\n"
              "  { class = 'Sound', id = 'SOUND_STORE_OPENS', sections = 'sound', file = 'sfx/tone.wav' },\n"
              "  { class = 'Sound', id = 'SOUND_STORE_CLOSES', sections = 'sound', file = 'sfx/tone.wav' },\n"
              "}\n");
        // The file is registered first and then read; read in the other order, the two sound ids
        // would not be in the resource list.
        app->getResourceManager()->addResourceFile("script/card_sounds.lua");
        app->getResourceManager()->readResourceList();
        music = app->getResourceManager()->getStream("MUSIC_menu");
        ASSERT_NE(music, nullptr);
        // The menu music starts at full level, and one frame later it is checked at 1.0, so each
        // test measures the dip and the return from a known level.
        app->getSoundManager()->playMusic(0, 0, music, 0, 1.0f);
        frames(1, 16);
        ASSERT_FLOAT_EQ(music->level, 1.0f);
    }

    void TearDown() override
    {
        // The fixture's stream handle is released before the base fixture tears the application
        // down.
        music.reset();
        DialogTest::TearDown();
    }

    template <typename T>
    SmartPtr<T> show(const char* name)
    {
        // The card gets its name before it is opened, because findDialog looks it up by that name.
        SmartPtr<T> card = make<T>(name);
        card->setName(name);
        run("removals = 0");
        // The Lua onHide hook counts each hide in the global removals, which is reset to 0 just
        // before, so removals() reports the hides of this card alone.
        card->getLuaTable()["onHide"] = run("result = function() removals = removals + 1 end");
        scene->openDialog(SmartPtr<Dialog>(card.get()));
        // Time is counted from the opening, so each runUntil target is in milliseconds since the
        // card was shown.
        elapsed = 0;
        return card;
    }

    // 16 ms frames until the card has been shown for at least ms; each frame is seen by the check.
    void runUntil(int ms, const std::function<void(int)>& check = {})
    {
        // Only whole 16 ms frames are run, so elapsed stops at the first multiple of 16 that is
        // not below ms. For example, runUntil(450) after runUntil(288) runs from 288 to 464, and
        // runUntil(496) stops exactly at 496.
        while (elapsed < ms) {
            frames(1, 16);
            elapsed += 16;
            if (check)
                check(elapsed);
        }
    }

    float scaleOf(Dialog& card, const char* name) { return card.findChild<Sprite>(name)->getScale().x; }
    float alphaOf(Dialog& card, const char* name) { return card.findChild<Sprite>(name)->getFullColor().alpha; }
    int removals() { return run("result = removals").toInt(); }

    void mouse(uint32_t id, float x, float y, bool doubleClick = false)
    {
        auto data = std::make_shared<MouseMessageData>();
        data->x = x;
        data->y = y;
        data->doubleClick = doubleClick;
        // The message is posted, not delivered, so the tests run at least one frame before they
        // look at its effect.
        app->postMessage(Message(id, data));
    }

    // A button in the scene under where the card opens; its clicks count "pressed".
    SmartPtr<Button> buttonBehind()
    {
        const SmartPtr<Button> behind(new Button());
        behind->setImage(app->getResourceManager()->getImage("bar:scoredialog"));
        behind->setLocation(200.0f, 200.0f);
        scene->addChild(behind.get());
        run("pressed = 0");
        // The Lua callback counts clicks in the global pressed, which starts at 0.
        behind->getCallback() = run("result = function() pressed = pressed + 1 end");
        return behind;
    }

    void clickAt(float x, float y)
    {
        mouse(MSG_MOUSE_LEFT_DOWN, x, y);
        mouse(MSG_MOUSE_LEFT_UP, x, y);
    }

    std::shared_ptr<SoundStream> music;
    int elapsed = 0;
};

TEST_F(ShiftCardsTest, TheOpeningCardZoomsInAndOutLeavesOnceAndTheMusicReturnsAfterIt)
{
    const SmartPtr<DialogShiftStart> card = show<DialogShiftStart>("shift_start");
    EXPECT_FLOAT_EQ(scaleOf(*card, "back"), 2.0f);
    EXPECT_FLOAT_EQ(alphaOf(*card, "level_starts"), 0.0f);
    // No darkening behind the card.
    EXPECT_EQ(card->getCoverColor().alpha, 0.0f);

    // -1 means not yet removed. The check records the first frame time at which findDialog no
    // longer finds the card.
    int leftAt = -1;
    const auto watchRemoval = [&](int t) {
        if (leftAt < 0 && !scene->findDialog("shift_start"))
            leftAt = t;
    };
    // At 288 ms the backdrop is still unseen and silent. By 464 ms it is fully visible and the
    // opening sound has played once.
    runUntil(288, watchRemoval);
    EXPECT_FLOAT_EQ(alphaOf(*card, "back"), 0.0f);
    EXPECT_EQ(played("SOUND_STORE_OPENS"), 0);
    runUntil(450, watchRemoval);
    EXPECT_FLOAT_EQ(alphaOf(*card, "back"), 1.0f);
    EXPECT_EQ(played("SOUND_STORE_OPENS"), 1);
    runUntil(500, watchRemoval);
    EXPECT_NEAR(scaleOf(*card, "back"), 0.9f, 0.01f);
    EXPECT_FLOAT_EQ(music->level, 0.0f);
    // The title waits for the backdrop.
    EXPECT_FLOAT_EQ(alphaOf(*card, "level_starts"), 0.0f);
    runUntil(600, watchRemoval);
    EXPECT_FLOAT_EQ(scaleOf(*card, "back"), 1.0f);
    runUntil(700, watchRemoval);
    EXPECT_NEAR(scaleOf(*card, "level_starts"), 1.75f, 0.03f);
    runUntil(2950, watchRemoval);
    EXPECT_FLOAT_EQ(alphaOf(*card, "back"), 0.0f);
    EXPECT_FLOAT_EQ(alphaOf(*card, "level_starts"), 0.0f);
    runUntil(3584, watchRemoval);
    // The card leaves in the frame ending at 3056 or 3072, checked at 16 ms steps from 3040.
    EXPECT_GE(leftAt, 3040);
    EXPECT_LE(leftAt, 3072);
    EXPECT_TRUE(card->isRemoved());
    EXPECT_FLOAT_EQ(music->level, 0.0f);
    // No check is passed here, since the removal time is already recorded.
    runUntil(3700);
    EXPECT_GT(music->level, 0.0f);
    EXPECT_LT(music->level, 0.2f);
    runUntil(5150);
    EXPECT_FLOAT_EQ(music->level, 1.0f);
    // The hook ran once, so the card was hidden once in total.
    EXPECT_EQ(removals(), 1);
}

TEST_F(ShiftCardsTest, PressesPassTheOpeningCardAndADoubleClickTakesItAwayEarly)
{
    const SmartPtr<Button> behind = buttonBehind();
    const SmartPtr<DialogShiftStart> card = show<DialogShiftStart>("shift_start");
    runUntil(496);

    // A plain click at 210,210 reaches the button behind the card but does not count as a double
    // click, and the card stays open.
    clickAt(210.0f, 210.0f);
    runUntil(512);
    EXPECT_EQ(run("result = pressed").toInt(), 1);
    EXPECT_EQ(card->getDoubleClickCount(), 0);
    EXPECT_EQ(scene->findDialog("shift_start"), SmartPtr<Dialog>(card.get()));

    runUntil(992);
    // Only the down message carries the double-click flag; the up message does not.
    mouse(MSG_MOUSE_LEFT_DOWN, 210.0f, 210.0f, true);
    mouse(MSG_MOUSE_LEFT_UP, 210.0f, 210.0f);
    runUntil(1008);
    EXPECT_EQ(card->getDoubleClickCount(), 1);
    EXPECT_FALSE(card->isSelfInputActive());
    // The double click went on to what lies behind too.
    EXPECT_EQ(run("result = pressed").toInt(), 2);
    // At 1104 ms the card is still found and still partly visible. By 1232 ms it is gone.
    runUntil(1104);
    EXPECT_GT(card->getFullColor().alpha, 0.0f);
    EXPECT_NE(scene->findDialog("shift_start"), nullptr);
    runUntil(1232);
    EXPECT_EQ(scene->findDialog("shift_start"), nullptr);
    // The timeline's own removal finds the card gone; the music still comes back.
    runUntil(3584);
    // The count stays at 1, so the card's later scheduled removal adds no second hide.
    EXPECT_EQ(removals(), 1);
    EXPECT_FLOAT_EQ(music->level, 0.0f);
    runUntil(5150);
    EXPECT_FLOAT_EQ(music->level, 1.0f);
}

TEST_F(ShiftCardsTest, TheClosingCardTakesNoInputAndDipsTheMusicLess)
{
    const SmartPtr<Button> behind = buttonBehind();
    const SmartPtr<DialogShiftClose> card = show<DialogShiftClose>("shift_close");
    // The closing card takes input neither for itself nor for its children and is not modal, which
    // is why the click at 400 ms reaches the button.
    EXPECT_FALSE(card->isSelfInputActive());
    EXPECT_FALSE(card->isChildrenInputActive());
    EXPECT_FALSE(card->isModal());
    runUntil(400);
    clickAt(210.0f, 210.0f);

    runUntil(450);
    EXPECT_EQ(run("result = pressed").toInt(), 1);
    EXPECT_EQ(played("SOUND_STORE_CLOSES"), 1);
    EXPECT_FLOAT_EQ(alphaOf(*card, "back"), 1.0f);
    // The title comes in 200 ms after the backdrop.
    runUntil(496);
    EXPECT_FLOAT_EQ(alphaOf(*card, "level_closed"), 0.0f);
    runUntil(650);
    EXPECT_FLOAT_EQ(alphaOf(*card, "level_closed"), 1.0f);
    EXPECT_LT(scaleOf(*card, "level_closed"), 1.5f);

    int leftAt = -1;
    // From 1320 ms to 2784 ms every frame must see the music held at 0.2. The same loop records
    // the removal time, and the next loop goes on recording it.
    runUntil(2784, [&](int t) {
        if (t >= 1320) {
            EXPECT_FLOAT_EQ(music->level, 0.2f) << t;
        }
        if (leftAt < 0 && !scene->findDialog("shift_close"))
            leftAt = t;
    });
    runUntil(3100, [&](int t) {
        if (leftAt < 0 && !scene->findDialog("shift_close"))
            leftAt = t;
    });
    EXPECT_GE(leftAt, 3040);
    EXPECT_LE(leftAt, 3072);
    // Once the card has left, the music is already rising above the dip, and it reaches full level
    // by 4350 ms.
    EXPECT_GT(music->level, 0.2f);
    runUntil(4350);
    EXPECT_FLOAT_EQ(music->level, 1.0f);
    EXPECT_EQ(removals(), 1);
}

} // namespace
