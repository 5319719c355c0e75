// The choices list, the choice card and the character introduction: the rows and their locked
// box, which box shows checked from the stored and pending picks, a real click, the list's close
// slide back to the level's choices button, the card's first-shift tutorial and its later visits,
// the child-mood frames of all three dialogs, and the introduction's texts and buttons.
#include "DialogFixture.h"

#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/ScrollPanel.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogCharacterIntro.h"
#include "game/dialogs/DialogChoiceItem.h"
#include "game/dialogs/DialogChoices.h"
#include "game/dialogs/DialogHint.h"
#include "game/level/Level.h"

#include <tuple>

using namespace NX2;
using namespace NX2::test;

namespace {

// A 300 x 100 box; the second choice opens at shift 1200.
const char* const kChoices = R"(
dialogFadeTime = 0
shifts = {}
for e = 1, 6 do
    shifts[e] = { room = e == 6 and "attic" or "diner" }
    for s = 1, 10 do shifts[e][s] = { levels = { { "script/levels/day.lua" } } } end
end
choiceDesc = { diner = {
    { upgradeGroup = "corner", shiftId = 1, choice1 = { characterId = "gardener" }, choice2 = { characterId = "dancer" } },
    { upgradeGroup = "nook", shiftId = 1200, choice1 = { characterId = "dancer" }, choice2 = { characterId = "poet" } },
    { upgradeGroup = "lamp", shiftId = 2, choice1 = { characterId = "poet" }, choice2 = { characterId = "gardener" } },
} }
levelDesc = { characterTypes = { gardener = { lovesMirelFactor = 1 }, dancer = { lovesMirelFactor = 3 },
    singer = { lovesMirelFactor = 3.5 }, poet = { lovesMirelFactor = 5 }, mute = {} } }
texts.CTEXT_DIGIT_GROUPING_SYMBOL = "."
texts.TEXT_FORECAST_LOCKED_PRESENT_HEADER = "Locked"
texts.TEXT_FORECAST_LOCKED_PRESENT = "Day %s %d %n"
texts.TEXT_CUSTOMER_dancer = "Dancer"
texts.TEXT_CUSTOMER_EXPLAIN_DESC_dancer = "Dances"
texts.TEXT_CUSTOMER_gardener = "Gardener"
texts.TEXT_CUSTOMER_EXPLAIN_DESC_gardener = "Digs"
texts.CHOICE_corner_A_TITLE = "Flowerß"
texts.CHOICE_corner_B_TITLE = "stage"
texts.TEXT_CUSTOMER_t = "Tee"
texts.TEXT_CUSTOMER_EXPLAIN_DESC_t = "Tees"
texts.HINT_HEAD = "Tip"
texts.HINT_ChoiceTutorial5 = "Take B"
texts.HINT_ChoiceTutorial6 = "Really B"
dialogs.choices = { class = "DialogChoices", image = "bar:scoredialog", components = {
    { class = "ScrollPanel", name = "scroll", width = 1400, height = 1000 },
    { class = "Button", name = "BUTTON_CLOSE", image = "d01_pin:calendar", x = 1500 },
    { class = "Sprite", name = "arrowNode" },
} }
getClass("DialogChoices").addScrollBar = function(self) scrollBars = (scrollBars or 0) + 1 end
local function side(letter)
    local function node(class, name, extra)
        local made = extra or {}
        made.class, made.name = class, name .. letter
        return made
    end
    return { node("Label", "TEXT_HEADER_"), node("Label", "TEXT_DESC_"), node("Label", "TEXT_PRODUCT_"),
        node("Sprite", "SPRITE_ITEM_"), node("Sprite", "SPRITE_CHARACTER_", { image = "d01_pin:calendar" }),
        node("Switch", "SPRITE_BG_", { image = "box:choice" }),
        node("Sprite", "SPRITE_BABY_", { image = "babyaffect:choice" }),
        node("Sprite", "SPRITE_MIREL_", { image = "mirel:choice" }), node("Sprite", "SPRITE_COIN_") }
end
local card = { { class = "Button", name = "close", image = "d01_pin:calendar" } }
for _, letter in ipairs({ "A", "B" }) do
    for _, node in ipairs(side(letter)) do table.insert(card, node) end
end
dialogs.choice_item = { class = "DialogChoiceItem", components = card }
dialogs.bare_choices = { class = "DialogChoices" }
dialogs.bare_item = { class = "DialogChoiceItem" }
dialogs.character_intro = { class = "DialogCharacterIntro", components = {
    { class = "Label", name = "explain_header", text = "as laid out" }, { class = "Label", name = "explain_message" },
    { class = "Sprite", name = "explain_character" },
    { class = "Sprite", name = "mirel_icon", image = "mirel:choice" }, { class = "Sprite", name = "mirel", image = "mirel:choice" },
    { class = "Button", name = "BUTTON_CLOSE", image = "d01_pin:calendar" },
    { class = "Button", name = "button_play", image = "d01_pin:calendar" },
} }
dialogs.hint = { class = "DialogHint", name = "DIALOG_HINT", minWidth = 400, minHeight = 200, components = {
    { class = "Label", name = "TIP_HEADER", y = 20 }, { class = "Label", name = "TIP_TEXT", y = 60 },
    { class = "Button", name = "button_ok", image = "d01_pin:calendar", y = 150 },
} }
)";

// One call to ChoiceLevel::selectChoice, with the utf8string arguments turned into std::string so
// the tests can compare them with plain literals.
struct Pick {
    std::string group, selection, characterId;
    bool byPlayer;
};

// A level that notes each pick and holds the choices button the list slides back to.
class ChoiceLevel : public Level {
public:
    // Records the pick and then forwards it to Level::selectChoice, so the base level still
    // handles it. The tests read picks to see which group, side and character a dialog reported,
    // and whether the player made the pick.
    void selectChoice(const utf8string& group, const utf8string& selection, const utf8string& characterId,
                      bool byPlayer) override
    {
        // The pick is recorded before the base call, so picks stays in call order even when one
        // test makes several picks.
        picks.push_back({group.str(), selection.str(), characterId.str(), byPlayer});
        Level::selectChoice(group, selection, characterId, byPlayer);
    }
    // Grows with every pick and is never cleared here. A test that opens several cards empties it
    // itself.
    std::vector<Pick> picks;
};

class ChoiceDialogsTest : public DialogTest {
protected:
    // moreEntries and the profile are set before open(kChoices). The profile reaches episode 6
    // shift 10, so at(6, 2) can move to the attic room of episode 6. The resource list is written
    // only after open and is then added and read by hand. Its mirel and babyaffect images have
    // cols = 4, which gives them the frames the mood tests read.
    void SetUp() override
    {
        DialogTest::SetUp();
        moreEntries = "  { name = \"InputHandler\" },\n";
        profiles = "{ class = 'CorPlayer', _name = 'Ann', _unlockedEpisode = 6, _unlockedShift = 10 }";
        // A 300 x 100 box image. The list's row geometry comes from this size: w = 300 and h = 100
        // in the first test.
        write("gfx/box.png", NX2Test::makeSolidPng(300, 100, 90, 120, 200, 255));
        open(kChoices);
        write("script/choice_resources.lua",
              "resourceList = {\n"
              "  { class = 'Image', id = 'overview_box', sections = 'choice', file = 'gfx/box.png' },\n"
              "  { class = 'Image', id = 'box', sections = 'choice', file = 'gfx/box.png' },\n"
              "  { class = 'Image', id = 'mirel', sections = 'choice', file = 'gfx/mark.png', cols = 4 },\n"
              "  { class = 'Image', id = 'babyaffect', sections = 'choice', file = 'gfx/mark.png', cols = 4 },\n"
              "  { class = 'Image', id = 'present_big_lock', sections = 'choice', file = 'gfx/pin.png' },\n"
              "  { class = 'Image', id = 'dancer', sections = 'choice', file = 'gfx/pin.png' },\n"
              "  { class = 'Image', id = 't', sections = 'choice', file = 'gfx/wide.png' },\n"
              "}\n");
        app->getResourceManager()->addResourceFile("script/choice_resources.lua");
        app->getResourceManager()->readResourceList();
        // The level owns the "choicesButton" at y 1200, which is where the list slides back to
        // when it closes.
        level = SmartPtr<ChoiceLevel>(new ChoiceLevel());
        button = SmartPtr<Button>(new Button());
        button->setName("choicesButton");
        button->setLocation(300.0f, 1200.0f);
        level->addChild(button.get());
        // Every test starts at episode 1, shift 2, which is past the first shift. The list then
        // shows its tutorial arrow and the card shows no tutorial. Tests that need the first shift
        // call at(1, 1).
        at(1, 2);
    }

    // The dialogs and the button are released first. The level is then handed to Level::destroy
    // through a separate pointer, after the fixture's own pointer is nulled. The null check covers
    // a test that has already destroyed the level itself.
    void TearDown() override
    {
        list = nullptr;
        card = nullptr;
        button = nullptr;
        if (level) {
            SmartPtr<Level> gone(level.get());
            level = nullptr;
            Level::destroy(gone);
        }
        DialogTest::TearDown();
    }

    void at(int episode, int shift) { player()->setEpisodeAndShift(episode, shift); }

    // Builds the list from the "choices" layout, opens it and runs one 16 ms frame so that its
    // content exists before the test inspects it.
    void openList()
    {
        list = make<DialogChoices>("choices");
        ASSERT_NE(list, nullptr);
        scene->openDialog(SmartPtr<Dialog>(list.get()));
        frames(1, 16);
    }

    // The upgrade group must be set before the card opens. The Lua counter closes is reset and
    // then raised by the card's callback, so a test can check that a pick called it exactly once.
    void openCard(const char* group)
    {
        card = make<DialogChoiceItem>("choice_item");
        ASSERT_NE(card, nullptr);
        card->setUpgradeGroup(group);
        run("closes = 0");
        card->getCallback() = run("result = function() closes = closes + 1 end");
        scene->openDialog(SmartPtr<Dialog>(card.get()));
        frames(1, 16);
    }

    // In the list, the boxes are named by their slot index "0" to "5": even slots are side A and
    // odd slots are side B. On the card they are SPRITE_BG_A and SPRITE_BG_B.
    Switch* box(Dialog& dialog, const char* name) { return dialog.findChild<Switch>(name); }
    // Returns false both when the coin node is missing and when it is hidden.
    bool coinShown(Dialog& dialog, const std::string& name)
    {
        GameNode* coin = dialog.findChild(name);
        return coin && coin->isVisible();
    }
    // The children of a box that show this picture.
    std::vector<Sprite*> showing(GameNode& parent, const char* key)
    {
        std::vector<Sprite*> found;
        const auto picture = app->getResourceManager()->getImage(key);
        for (GameNode* child = parent.getFirstChild(); child; child = child->getSibling())
            if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && sprite->getImage() == picture)
                found.push_back(sprite);
        return found;
    }
    // Keeps the labels in child order, so a comparison with an expected list also checks their
    // order.
    std::vector<std::string> labelTexts(GameNode& parent)
    {
        std::vector<std::string> texts;
        for (GameNode* child = parent.getFirstChild(); child; child = child->getSibling())
            if (auto* label = dynamic_cast<Label*>(child))
                texts.push_back(label->getText().str());
        return texts;
    }
    // Posts a left press and a release at the same point, then runs one frame so the queued
    // messages are handled.
    void clickAt(float x, float y)
    {
        for (uint32_t id : {MSG_MOUSE_LEFT_DOWN, MSG_MOUSE_LEFT_UP}) {
            auto data = std::make_shared<MouseMessageData>();
            data->x = x;
            data->y = y;
            app->postMessage(Message(id, data));
        }
        frames(1, 16);
    }

    SmartPtr<ChoiceLevel> level;
    SmartPtr<Button> button;
    SmartPtr<DialogChoices> list;
    SmartPtr<DialogChoiceItem> card;
};

} // namespace

// ---- the list ------------------------------------------------------------------------------------

TEST_F(ChoiceDialogsTest, RowsStandUnderEachOtherAndALockedChoiceIsOneBoxAcrossItsRow)
{
    // Both boxes of a row sit at x = w = 300. Side A is mirrored with scale -1, so it covers 0 to
    // 300, and side B covers 300 to 600. Rows step by h + 45 = 145: y = 20, then 165 (h + 65),
    // then 310 (2h + 110). The locked third row is a single mirrored box at 1.5w = 450.
    openList();
    const float w = 300.0f, h = 100.0f;
    for (const auto& [name, x, y, scaleX] : std::vector<std::tuple<const char*, float, float, float>>{
             {"0", w, 20.0f, -1.0f}, {"1", w, 20.0f, 1.0f}, {"2", 1.5f * w, h + 65.0f, -1.0f},
             {"4", w, 2 * h + 110.0f, -1.0f}, {"5", w, 2 * h + 110.0f, 1.0f}}) {
        Switch* made = box(*list, name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_FLOAT_EQ(made->getX(), x) << name;
        EXPECT_FLOAT_EQ(made->getY(), y) << name;
        EXPECT_FLOAT_EQ(made->getScale().x, scaleX) << name;
        // Slot index / 2 is the row, for example slot 5 is row 2. Each box carries its row as its
        // group.
        EXPECT_EQ(made->getGroup(), std::stoi(name) / 2) << name;
    }
    auto* scroll = list->findChild<ScrollPanel>("scroll");
    // The scroll area's height reaches the bottom of the last row: 310 + 100 = 410 = 3h + 110.
    EXPECT_FLOAT_EQ(scroll->getScrollArea()->getSize().y, 3 * h + 110.0f);
    EXPECT_TRUE(scroll->getScrollLockX());
    EXPECT_NE(scroll->getScrollNode(), nullptr);
    // The Lua override of addScrollBar counts its calls, and the list calls it exactly once.
    EXPECT_EQ(run("result = scrollBars").toInt(), 1);

    // The locked choice: disabled, its lock, its header and the shift in the content's format,
    // whose other conversions stay as written; its B box has gone with the purge.
    Switch* locked = box(*list, "2");
    // Row 2 opens at shift 1200, and the current shift is 2, so that row is locked.
    EXPECT_FALSE(locked->isEnabled());
    EXPECT_EQ(showing(*locked, "present_big_lock:choice").size(), 1u);
    // The %s of "Day %s %d %n" becomes 1200 with the "." grouping symbol, giving "Day 1.200". The
    // %d and %n are left exactly as written.
    EXPECT_EQ(labelTexts(*locked), (std::vector<std::string>{"Locked", "Day 1.200 %d %n"}));
    EXPECT_EQ(box(*list, "3"), nullptr);
    int boxes = 0;
    for (GameNode* child = scroll->getScrollArea()->getFirstChild(); child; child = child->getSibling())
        ++boxes;
    // Three rows of two would give six boxes. The purged slot 3 leaves five.
    EXPECT_EQ(boxes, 5);

    // An open option: the children of a mirrored box face the reader again; the title in capitals.
    Switch* a = box(*list, "0");
    // Corner's first choice is the gardener. Its title "Flowerß" is shown in capitals, where ß
    // becomes SS.
    EXPECT_EQ(labelTexts(*a), (std::vector<std::string>{"Gardener", "Digs", "FLOWERSS"}));
    for (GameNode* child = a->getFirstChild(); child; child = child->getSibling()) {
        if (auto* label = dynamic_cast<Label*>(child)) {
            // Each label's own x scale cancels the box's scale: a label in a box at -1 carries -1,
            // so the product is 1.
            EXPECT_FLOAT_EQ(label->getScale().x * a->getScale().x, 1.0f);
        }
    }
    EXPECT_EQ(labelTexts(*box(*list, "1")).back(), "STAGE");
}

TEST_F(ChoiceDialogsTest, TheCheckedBoxFollowsThePendingPickOverTheStoredSelection)
{
    // (stored, pending) -> A checked, B checked, A's coin, B's coin.
    const std::vector<std::tuple<const char*, const char*, bool, bool, bool, bool>> cases = {
        {"a", "", true, false, true, false},
        {"a", "b", false, true, false, true},
        {"b", "a", true, false, true, false},
        {"", "", false, false, false, false},
    };
    // Case "b"/"a" shows that the pending pick wins over the stored selection. Case ""/"" shows
    // that with neither set, no box is checked and no coin is shown.
    for (const auto& [stored, pending, checkedA, checkedB, coinA, coinB] : cases) {
        // Settles what the previous case left pending before that case's stored selection is
        // written over.
        player()->commitUpgradeChoices();
        player()->getUpgradeRecord("corner").selection = stored;
        if (*pending)
            player()->setUpgradeChoice("corner", pending, "x");
        openList();
        const std::string what = std::string(stored) + "/" + pending;
        EXPECT_EQ(box(*list, "0")->isChecked(), checkedA) << what;
        EXPECT_EQ(box(*list, "1")->isChecked(), checkedB) << what;
        EXPECT_EQ(coinShown(*list, "corner_coin_a"), coinA) << what;
        EXPECT_EQ(coinShown(*list, "corner_coin_b"), coinB) << what;
        EXPECT_FALSE(list->getKeepRowChoice());
        // The list is made obsolete and a frame is run, so the next openList starts with a fresh
        // dialog.
        list->setObsolete(true);
        frames(1, 16);
    }
}

TEST_F(ChoiceDialogsTest, AClickOnBSwapsTheCoinsAndTellsTheLevelWhileTheListStaysOpen)
{
    // On the first shift there is no tutorial arrow, so every box answers a click.
    at(1, 1);
    player()->getUpgradeRecord("corner").selection = "a";
    openList();
    ASSERT_TRUE(coinShown(*list, "corner_coin_a"));
    // The B box of the first row, 300 to 600 across and 20 to 120 down.
    clickAt(450.0f, 70.0f);
    EXPECT_TRUE(box(*list, "1")->isChecked());
    EXPECT_FALSE(box(*list, "0")->isChecked());
    EXPECT_FALSE(coinShown(*list, "corner_coin_a"));
    EXPECT_TRUE(coinShown(*list, "corner_coin_b"));
    ASSERT_EQ(level->picks.size(), 1u);
    EXPECT_EQ(level->picks[0].group, "corner");
    EXPECT_EQ(level->picks[0].selection, "b");
    // Side B of corner is choice2, whose character is the dancer.
    EXPECT_EQ(level->picks[0].characterId, "dancer");
    EXPECT_TRUE(level->picks[0].byPlayer);
    EXPECT_TRUE(player()->hasUpgradeChoice("corner"));
    EXPECT_EQ(player()->getUpgradeChoice("corner").upgrade, "b");
    // Five more frames still leave the list open, so a pick does not close it.
    frames(5, 16);
    EXPECT_NE(scene->findDialog("choices"), nullptr);
}

TEST_F(ChoiceDialogsTest, AfterTheFirstShiftOnlyTheFirstBoxAnswersUntilItIsClicked)
{
    openList();
    auto* close = list->findChild<Button>("BUTTON_CLOSE");
    auto* scroll = list->findChild<ScrollPanel>("scroll");
    // Opening the list marks the arrow hint as seen right away, so it is shown once per profile.
    EXPECT_FALSE(player()->mayShowHint(DialogChoices::TUTORIAL_ARROW));
    GameNode* arrowNode = list->findChild("arrowNode");
    ASSERT_NE(arrowNode->findChild(DialogChoices::TUTORIAL_ARROW), nullptr);
    EXPECT_FALSE(close->isEnabled());
    EXPECT_FALSE(scroll->isScrollingEnabled());
    // While the arrow shows, only slot 0 takes input. Row 2's slot 5 has even its children's input
    // turned off.
    EXPECT_FALSE(box(*list, "1")->isSelfInputActive());
    EXPECT_FALSE(box(*list, "5")->isChildrenInputActive());
    EXPECT_TRUE(box(*list, "0")->isSelfInputActive());
    // A click on a dead box does nothing.
    clickAt(450.0f, 70.0f);
    EXPECT_TRUE(level->picks.empty());

    // (150, 70) falls in the mirrored side A of row 0, which covers 0 to 300 across.
    clickAt(150.0f, 70.0f);
    ASSERT_EQ(level->picks.size(), 1u);
    EXPECT_EQ(level->picks[0].selection, "a");
    EXPECT_EQ(list->findChild(DialogChoices::TUTORIAL_ARROW), nullptr);
    EXPECT_TRUE(close->isEnabled());
    EXPECT_TRUE(scroll->isScrollingEnabled());
    EXPECT_TRUE(box(*list, "1")->isSelfInputActive());

    // Once per profile; on the first shift never.
    list->setObsolete(true);
    openList();
    EXPECT_TRUE(list->findChild<Button>("BUTTON_CLOSE")->isEnabled());
    EXPECT_EQ(list->findChild(DialogChoices::TUTORIAL_ARROW), nullptr);
    // Even with the hint made showable again, the first shift shows no arrow and leaves the hint
    // unseen.
    player()->removeNeverShowHint(DialogChoices::TUTORIAL_ARROW);
    at(1, 1);
    openList();
    EXPECT_TRUE(list->findChild<Button>("BUTTON_CLOSE")->isEnabled());
    EXPECT_EQ(list->findChild(DialogChoices::TUTORIAL_ARROW), nullptr);
    EXPECT_TRUE(player()->mayShowHint(DialogChoices::TUTORIAL_ARROW));
}

TEST_F(ChoiceDialogsTest, ALockedOrMissingFirstChoiceSkipsTheTutorialAndKeepsItUnseen)
{
    // Moving the first choice to shift 9 locks slot 0 at shift 2, so the tutorial has no box to
    // point at.
    run("choiceDesc.diner[1].shiftId = 9");
    openList();
    EXPECT_FALSE(box(*list, "0")->isEnabled());
    EXPECT_TRUE(list->findChild<Button>("BUTTON_CLOSE")->isEnabled());
    EXPECT_TRUE(player()->mayShowHint(DialogChoices::TUTORIAL_ARROW));
    list->setObsolete(true);
    // With no rows at all, scrolling stays on, the scroll area's height is 0, and the hint is kept
    // for later.
    run("choiceDesc.diner = {}");
    openList();
    EXPECT_TRUE(list->findChild<ScrollPanel>("scroll")->isScrollingEnabled());
    EXPECT_FLOAT_EQ(list->findChild<ScrollPanel>("scroll")->getScrollArea()->getSize().y, 0.0f);
    EXPECT_TRUE(player()->mayShowHint(DialogChoices::TUTORIAL_ARROW));
}

TEST_F(ChoiceDialogsTest, ClosingSlidesBackToTheChoicesButtonAndOnlyThenLetsItAnswer)
{
    // The first shift avoids the tutorial, which would disable the close button.
    at(1, 1);
    // (the level's isGuiAtSide, target y): the dialog is 40 high at scale 1.
    for (const auto& [atSide, target] : std::vector<std::pair<bool, float>>{{false, 1200.0f + 170.0f - 340.0f},
                                                                          {true, 1200.0f - 60.0f}}) {
        level->getLuaTable()["isGuiAtSide"] = atSide;
        openList();
        ASSERT_FLOAT_EQ(list->getSize().y, 40.0f);
        list->setLocation(0.0f, 0.0f);
        run("closes = 0");
        // The callback adds 10 when it gets no self, so a result of 1 shows one call that passed
        // the dialog.
        list->getCallback() = run("result = function(self) closes = closes + (self == nil and 10 or 1) end");
        // Pressing close calls the callback at once and takes input from both the list and the
        // level's button during the slide.
        list->findChild<Button>("BUTTON_CLOSE")->getCallback().call();
        EXPECT_EQ(run("result = closes").toInt(), 1);
        EXPECT_FALSE(list->isSelfInputActive());
        EXPECT_FALSE(button->isSelfInputActive());
        frames(1, 250);
        EXPECT_NEAR(list->getY(), target * 0.25f, 0.5f);
        EXPECT_NE(scene->findDialog("choices"), nullptr);
        EXPECT_FALSE(button->isChildrenInputActive());
        // By 510 ms plus one more frame, the slide has ended: the list is gone and the button
        // takes input again.
        frames(1, 260);
        frames(1, 16);
        EXPECT_EQ(scene->findDialog("choices"), nullptr);
        EXPECT_TRUE(button->isSelfInputActive());
        EXPECT_TRUE(button->isChildrenInputActive());
    }
}

TEST_F(ChoiceDialogsTest, MissingNodesAreContentErrorsAndAListWithoutItsLevelLeavesAtOnce)
{
    std::string logged;
    setLogHook([&logged](const utf8string& message) { logged += message.str(); });
    // The "bare" layouts have no components, so every lookup of a named node fails and is logged
    // under the dialog's name.
    list = make<DialogChoices>("bare_choices");
    scene->openDialog(SmartPtr<Dialog>(list.get()));
    frames(1, 16);
    EXPECT_NE(logged.find("\"choices\" lacks scroll, BUTTON_CLOSE"), std::string::npos) << logged;
    // A coin the click cannot find is named too.
    list->onChoiceClicked(true, "gardener", "corner");
    EXPECT_NE(logged.find("lacks corner_coin_a, corner_coin_b"), std::string::npos) << logged;
    ASSERT_EQ(level->picks.size(), 1u);

    at(1, 1);
    card = make<DialogChoiceItem>("bare_item");
    card->setUpgradeGroup("corner");
    scene->openDialog(SmartPtr<Dialog>(card.get()));
    frames(1, 16);
    EXPECT_NE(logged.find("\"choice_item\" lacks close, TEXT_HEADER_A"), std::string::npos) << logged;
    setLogHook(nullptr);

    {
        // With the level destroyed, close does not slide. It calls the callback once and the
        // dialog is gone after one frame.
        SmartPtr<Level> gone(level.get());
        level = nullptr;
        Level::destroy(gone);
    }
    run("closes = 0");
    list->getCallback() = run("result = function() closes = closes + 1 end");
    list->close();
    EXPECT_EQ(run("result = closes").toInt(), 1);
    frames(1, 16);
    EXPECT_EQ(scene->findDialog("bare_choices"), nullptr);
}

// ---- the card ------------------------------------------------------------------------------------

TEST_F(ChoiceDialogsTest, TheFirstCardLeadsToBAndAClickOnBRecordsAndCloses)
{
    // The first shift starts the card's tutorial at step 1, with close disabled, the first tip
    // open and its hint marked seen.
    at(1, 1);
    openCard("corner");
    EXPECT_FALSE(card->findChild<Button>("close")->isEnabled());
    EXPECT_EQ(card->getTutorialStep(), 1);
    SmartPtr<Dialog> tip = scene->findDialog(DialogChoiceItem::FIRST_TIP);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(dynamic_cast<DialogHint*>(tip.get())->getTextLabel()->getText(), "Take B");
    EXPECT_FALSE(player()->mayShowHint(DialogChoiceItem::FIRST_TIP));
    GameNode* arrow = card->findChild(DialogChoiceItem::FIRST_ARROW);
    ASSERT_NE(arrow, nullptr);
    // The first arrow shares a parent with side B's box.
    EXPECT_EQ(arrow->getParent(), box(*card, "SPRITE_BG_B")->getParent());
    // The tip is placed at 2048 / 2 - 1000 = 24 across, and a fresh layout() leaves its y at 991.
    EXPECT_FLOAT_EQ(tip->getX(), 2048.0f / 2 - 1000.0f);
    EXPECT_FLOAT_EQ(tip->getY(), 991.0f);
    card->layout();
    EXPECT_FLOAT_EQ(tip->getY(), 991.0f);

    // Side B is corner's choice2, the dancer. The pick closes the card, the tip and the arrow
    // within three frames.
    box(*card, "SPRITE_BG_B")->getCallback().call();
    ASSERT_EQ(level->picks.size(), 1u);
    EXPECT_EQ(level->picks[0].group, "corner");
    EXPECT_EQ(level->picks[0].selection, "b");
    EXPECT_EQ(level->picks[0].characterId, "dancer");
    EXPECT_TRUE(level->picks[0].byPlayer);
    EXPECT_EQ(run("result = closes").toInt(), 1);
    frames(3, 16);
    EXPECT_EQ(scene->findDialog("choice_item"), nullptr);
    EXPECT_EQ(scene->findDialog(DialogChoiceItem::FIRST_TIP), nullptr);
    EXPECT_EQ(card->findChild(DialogChoiceItem::FIRST_ARROW), nullptr);
}

TEST_F(ChoiceDialogsTest, AClickOnAInTheTutorialBringsTheSecondTipAndLocksA)
{
    at(1, 1);
    // Each pass runs with the first tip unseen and then with it already seen. The second tip is
    // marked never-show before each open, yet it still appears, so that mark does not hold back
    // the tutorial's second tip.
    for (bool firstSeen : {false, true}) {
        if (firstSeen)
            player()->setNeverShowHint(DialogChoiceItem::FIRST_TIP);
        player()->setNeverShowHint(DialogChoiceItem::SECOND_TIP);
        level->picks.clear();
        openCard("corner");
        EXPECT_EQ(scene->findDialog(DialogChoiceItem::FIRST_TIP) != nullptr, !firstSeen);
        // In the tutorial, clicking A only shows A's coin and moves to step 2. No pick reaches the
        // level and the card stays open.
        box(*card, "SPRITE_BG_A")->getCallback().call();
        EXPECT_TRUE(coinShown(*card, "SPRITE_COIN_A"));
        EXPECT_FALSE(coinShown(*card, "SPRITE_COIN_B"));
        EXPECT_TRUE(level->picks.empty());
        EXPECT_EQ(card->getTutorialStep(), 2);
        frames(2, 16);
        EXPECT_EQ(scene->findDialog(DialogChoiceItem::FIRST_TIP), nullptr);
        EXPECT_EQ(card->findChild(DialogChoiceItem::FIRST_ARROW), nullptr);
        EXPECT_NE(card->findChild(DialogChoiceItem::SECOND_ARROW), nullptr);
        const SmartPtr<Dialog> second = scene->findDialog(DialogChoiceItem::SECOND_TIP);
        ASSERT_NE(second, nullptr) << firstSeen;
        EXPECT_FLOAT_EQ(second->getX(), 24.0f);
        EXPECT_FLOAT_EQ(second->getY(), 991.0f);
        // After clicking A, side A takes no more input. Only B can end the tutorial.
        EXPECT_FALSE(box(*card, "SPRITE_BG_A")->isSelfInputActive());
        EXPECT_FALSE(box(*card, "SPRITE_BG_A")->isChildrenInputActive());
        EXPECT_NE(scene->findDialog("choice_item"), nullptr);

        // Clicking B moves to step 3, hides A's coin, records "b" and closes the card and the
        // second tip.
        box(*card, "SPRITE_BG_B")->getCallback().call();
        EXPECT_EQ(card->getTutorialStep(), 3);
        EXPECT_EQ(card->findChild(DialogChoiceItem::SECOND_ARROW), nullptr);
        EXPECT_FALSE(coinShown(*card, "SPRITE_COIN_A"));
        ASSERT_EQ(level->picks.size(), 1u);
        EXPECT_EQ(level->picks[0].selection, "b");
        frames(3, 16);
        EXPECT_EQ(scene->findDialog("choice_item"), nullptr);
        EXPECT_EQ(scene->findDialog(DialogChoiceItem::SECOND_TIP), nullptr);
    }
}

TEST_F(ChoiceDialogsTest, ALaterCardHasNoTutorialAndShowsThePendingPick)
{
    // Shift 2 has no card tutorial: the step is -1 and close is enabled.
    openCard("corner");
    EXPECT_FALSE(player()->mayShowHint(DialogChoiceItem::FIRST_TIP));
    EXPECT_EQ(card->getTutorialStep(), -1);
    EXPECT_TRUE(card->findChild<Button>("close")->isEnabled());
    EXPECT_EQ(card->findChild<Label>("TEXT_PRODUCT_A")->getText(), "FLOWERSS");
    EXPECT_EQ(card->findChild<Label>("TEXT_PRODUCT_B")->getText(), "STAGE");
    EXPECT_EQ(card->findChild<Label>("TEXT_HEADER_B")->getText(), "Dancer");
    EXPECT_EQ(card->findChild<Label>("TEXT_DESC_A")->getText(), "Digs");
    EXPECT_EQ(card->findChild<Sprite>("SPRITE_CHARACTER_B")->getImage(), app->getResourceManager()->getImage("dancer:choice"));
    box(*card, "SPRITE_BG_A")->getCallback().call();
    ASSERT_EQ(level->picks.size(), 1u);
    EXPECT_EQ(level->picks[0].selection, "a");
    EXPECT_EQ(level->picks[0].characterId, "gardener");
    frames(3, 16);
    EXPECT_EQ(scene->findDialog("choice_item"), nullptr);

    // The reopened card shows the pending "a" as checked with A's coin, since no commit ran in
    // between.
    openCard("corner");
    EXPECT_TRUE(box(*card, "SPRITE_BG_A")->isChecked());
    EXPECT_FALSE(coinShown(*card, "SPRITE_COIN_B"));
    EXPECT_TRUE(coinShown(*card, "SPRITE_COIN_A"));

    // A group no choice carries: empty ids, the layout's portraits kept, the child's frame 2.
    openCard("attic");
    EXPECT_EQ(card->findChild<Sprite>("SPRITE_CHARACTER_A")->getImage(), app->getResourceManager()->getImage("d01_pin:calendar"));
    EXPECT_EQ(card->findChild<Sprite>("SPRITE_MIREL_A")->getFrame(), 2);
}

// ---- all three -----------------------------------------------------------------------------------

TEST_F(ChoiceDialogsTest, TheChildMoodFrameFollowsTheTypesFactorInEveryDialog)
{
    // Factor 1 gives frame 2, factors 3 and 3.5 give frame 1, and factor 5 gives frame 0. A type
    // with no factor and an unknown type both give frame 2.
    for (const auto& [type, frame] : std::vector<std::pair<const char*, int>>{
             {"gardener", 2}, {"dancer", 1}, {"singer", 1}, {"poet", 0}, {"mute", 2}, {"ghost", 2}}) {
        run(std::string("choiceDesc.diner = { { upgradeGroup = 'g', shiftId = 1, choice1 = { characterId = '") +
            type + "' }, choice2 = { characterId = '" + type + "' } } }");
        openList();
        for (const char* key : {"mirel:choice", "babyaffect:choice"}) {
            // The one row's slot 1 is side B. Its mirel and babyaffect sprites must each show
            // exactly once, with the same frame.
            const auto sprites = showing(*box(*list, "1"), key);
            ASSERT_EQ(sprites.size(), 1u) << type;
            EXPECT_EQ(sprites[0]->getFrame(), frame) << type << " " << key;
        }
        list->setObsolete(true);
        openCard("g");
        EXPECT_EQ(card->findChild<Sprite>("SPRITE_BABY_B")->getFrame(), frame) << type;
        EXPECT_EQ(card->findChild<Sprite>("SPRITE_MIREL_B")->getFrame(), frame) << type;
        card->setObsolete(true);
        // The introduction reads its type from the level's characterToIntroduce, so that value
        // must be set before make.
        level->getLuaTable()["characterToIntroduce"] = type;
        const SmartPtr<Dialog> intro = make("character_intro");
        scene->openDialog(intro);
        EXPECT_EQ(intro->findChild<Sprite>("mirel_icon")->getFrame(), frame) << type;
        EXPECT_EQ(intro->findChild<Sprite>("mirel")->getFrame(), frame) << type;
        intro->setObsolete(true);
        frames(1, 16);
    }
    // Reading made no tables: neither an unknown type nor a room without choices gains an entry.
    EXPECT_TRUE(run("result = levelDesc.characterTypes.ghost == nil").toBool());
    // Episode 6 is in the attic room. Opening the list there must not create choiceDesc.attic.
    at(6, 2);
    openList();
    EXPECT_TRUE(run("result = choiceDesc.attic == nil").toBool());
}

TEST_F(ChoiceDialogsTest, TheIntroductionShowsTheLevelsTypeAndBothButtonsOnlyClose)
{
    // Each pass presses one of the two buttons. Both remove exactly one dialog and neither records
    // a pick.
    for (const char* name : {"BUTTON_CLOSE", "button_play"}) {
        level->getLuaTable()["characterToIntroduce"] = "t";
        const SmartPtr<Dialog> intro = make("character_intro");
        scene->openDialog(intro);
        frames(1, 16);
        // The texts come from TEXT_CUSTOMER_t and TEXT_CUSTOMER_EXPLAIN_DESC_t, and the image from
        // "t:choice".
        EXPECT_EQ(intro->findChild<Label>("explain_header")->getText(), "Tee");
        EXPECT_EQ(intro->findChild<Label>("explain_message")->getText(), "Tees");
        EXPECT_EQ(intro->findChild<Sprite>("explain_character")->getImage(), app->getResourceManager()->getImage("t:choice"));
        const size_t dialogs = scene->getDialogs().size();
        intro->findChild<Button>(name)->getCallback().call();
        frames(2, 16);
        EXPECT_EQ(scene->getDialogs().size(), dialogs - 1) << name;
        EXPECT_TRUE(level->picks.empty());
    }

    // Anything but a string leaves the layout as it is.
    level->getLuaTable()["characterToIntroduce"] = 7;
    const SmartPtr<Dialog> intro = make("character_intro");
    scene->openDialog(intro);
    EXPECT_EQ(intro->findChild<Label>("explain_header")->getText(), "as laid out");
    EXPECT_EQ(intro->findChild<Sprite>("mirel")->getFrame(), 0);
}
