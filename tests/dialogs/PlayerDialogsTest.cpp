// The player dialogs: the name of a new profile (trimming, the duplicate check by safe names, the
// splash's own way with a known name, difficulty, volumes, revisions, what is saved and reported)
// and the player selection (rows, border, picking, adding, removing behind the question).
#include "DialogFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/GameSettings.h"
#include "engine/app/KeyCodes.h"
#include "engine/app/Log.h"
#include "engine/app/Message.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/SoundManager.h"
#include "engine/script/LuaDataReader.h"
#include "engine/widgets/AnchorPoint.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/LabelInput.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogNameInput.h"
#include "game/dialogs/DialogPlayerSelect.h"
#include "game/dialogs/DialogYesNo.h"

#include <filesystem>
#include <fstream>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kPlayerDialogs = R"(
dialogFadeTime = 0
defaultSoundVolume = 0.5
defaultMusicVolume = 0.8
texts.CTEXT_PLAYER_EXISTS = "Taken"
texts.CTEXT_PLAYER_EXISTS_HEADER = "Name taken"
texts.CTEXT_REMOVE_PLAYER = "Remove?"
texts.CTEXT_REMOVE_PLAYER_HEADER = "Remove player"
scenes.splash = { class = "CorScene" }
dialogs.yes_no = { class = "DialogYesNo", components = {
    { class = "Label", name = "HEADER" }, { class = "Label", name = "MESSAGE" },
    { class = "Button", name = "BUTTON_YES", image = "d01_pin:calendar", x = 100, y = 200 },
    { class = "Button", name = "BUTTON_NO", image = "d01_pin:calendar", x = 300, y = 200 },
} }
local function switch(level) return { class = "Switch", name = "D" .. level, group = 1, image = "d01_pin:calendar" } end
dialogs.new_player = { class = "DialogNameInput", components = {
    { class = "LabelInput", name = "input_name", x = 320, y = 200, maxLength = 20 },
    { class = "Button", name = "BUTTON_OK", image = "d01_pin:calendar", x = 100, y = 400 },
    { class = "Button", name = "BUTTON_CANCEL", image = "d01_pin:calendar", x = 500, y = 400 },
    switch(0), switch(1), switch(2),
    { class = "Sprite", name = "LABEL_D0" }, { class = "Sprite", name = "LABEL_D2" },
    { class = "Sprite", name = "NOTE2", image = "mark:scoredialog", x = 40, y = 50 },
} }
dialogs.player_select = { class = "DialogPlayerSelect", image = "bar:scoredialog",
    nameButton = { class = "Button", image = "d01_pin:calendar", y = 100 },
    nameLabel = { class = "Label" },
    buttonSpacing = 60,
    components = {
        { class = "Button", name = "BUTTON_ADD", image = "d01_pin:calendar" },
        { class = "Button", name = "BUTTON_REMOVE", image = "d01_pin:calendar" },
        { class = "Button", name = "BUTTON_OK", image = "d01_pin:calendar" },
        { class = "Sprite", name = "BORDER", image = "d01_pin:calendar" },
    } }
)";

std::string profile(const char* name, int revision = 1)
{
    return std::string("{ class = 'CorPlayer', _name = ") + name + ", _rev = " + std::to_string(revision) + " }";
}

class PlayerDialogsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        moreEntries = "  { name = \"DataGatherer\" },\n  { name = \"SettingsManager\" },\n";
        profiles = profile("'Baker'") + ", " + profile("'Waiter'");
    }

    void TearDown() override
    {
        input = nullptr;
        selection = nullptr;
        DialogTest::TearDown();
    }

    PlayerManager& players() { return *app->getPlayerManager(); }

    std::vector<std::string> names()
    {
        std::vector<std::string> listed;
        for (const auto& p : players().getPlayers())
            listed.push_back(p->getName().str());
        return listed;
    }

    std::string currentName() { return players().getCurrentPlayer() ? players().getCurrentPlayer()->getName().str() : ""; }

    // The name input in the scene, opened.
    void openNameInput(Scene& where)
    {
        const SmartPtr<Dialog> made = where.createDialog("new_player");
        input = SmartPtr<DialogNameInput>(dynamic_cast<DialogNameInput*>(made.get()));
        ASSERT_NE(input, nullptr);
        where.openDialog(made);
        frames(1, 16);
    }

    void openSelection()
    {
        const SmartPtr<Dialog> made = scene->createDialog("player_select");
        selection = SmartPtr<DialogPlayerSelect>(dynamic_cast<DialogPlayerSelect*>(made.get()));
        ASSERT_NE(selection, nullptr);
        scene->openDialog(made);
        frames(1, 16);
    }

    void type(const char* text) { input->getInputField()->setText(text); }

    // Return in the field, as the keyboard gives it.
    void pressReturn()
    {
        KeyboardMessageData key;
        key.key = KEY_ENTER;
        input->getInputField()->onKeyUp(&key);
    }

    static void click(GameNode* button)
    {
        ASSERT_NE(button, nullptr);
        static_cast<Sprite*>(button)->callLuaHandler("onClick");
    }

    // The player file as written, read by the data-only reader.
    LuaVar savedFile()
    {
        reader = std::make_unique<LuaState>();
        std::ifstream file(std::filesystem::path(saved) / "players.dtt", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(loadLuaDataAs(reader.get(), bytes, "playerManager"));
        return reader->getGlobals()["playerManager"].toLuaVar();
    }

    std::vector<std::string> savedNames()
    {
        std::vector<std::string> listed;
        const LuaVar list = savedFile()["players"].toLuaVar();
        for (int i = 1; i <= list.length(); ++i)
            listed.push_back(list[i]["_name"].toLuaVar().toString().str());
        return listed;
    }

    std::string savedCurrent() { return savedFile()["currentPlayer"].toLuaVar().toString().str(); }

    LuaVar lastEvent(const char* name)
    {
        const LuaVar events = app->getDataGatherer()->getSessionTable(name);
        return events.length() > 0 ? LuaVar(events.at(events.length())) : LuaVar();
    }

    Label* rowLabel(int row) { return selection->getNameLabel(row); }
    int borderRow()
    {
        for (int row = 0; row < DialogPlayerSelect::ROWS; ++row)
            if (selection->getBorder()->getParent() == selection->getNameButton(row))
                return row;
        return -1;
    }

    SmartPtr<DialogNameInput> input;
    SmartPtr<DialogPlayerSelect> selection;
    std::unique_ptr<LuaState> reader;
};

} // namespace

// The text as typed decides whether OK can be pressed; the name is the text without the spaces
// around it (the two Unicode spaces included), and a text of spaces only confirms nothing. Return
// takes the focus from the field; the dialog gives it back at the next frame.
TEST_F(PlayerDialogsTest, TheNameIsTheTrimmedTextAndOnlyAnEmptyTextDisablesOk)
{
    open(kPlayerDialogs);
    openNameInput(*scene);
    Button* ok = input->getOkButton();
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(input->getInputField()->isFocused());

    struct Case {
        const char* typed;
        bool okEnabled;
        const char* made; // nullptr: nothing is made
    };
    const Case cases[] = {
        {"", false, nullptr},
        {"   ", true, nullptr},
        {"  Cook  ", true, "Cook"},
        {"\xC2\xA0" "Cr\xC3\xA8me\xE2\x80\x82", true, "Cr\xC3\xA8me"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type("x");
        type(c.typed);
        EXPECT_EQ(ok->isEnabled(), c.okEnabled);
        const size_t before = players().getPlayers().size();
        input->onConfirm();
        if (!c.made) {
            EXPECT_EQ(players().getPlayers().size(), before);
            continue;
        }
        EXPECT_EQ(names().front(), c.made);
        EXPECT_EQ(currentName(), c.made);
        // Another question for the next name.
        openNameInput(*scene);
        ok = input->getOkButton();
    }

    // A refused name: the message, and the field typed on at once.
    type("Cook");
    pressReturn();
    EXPECT_FALSE(input->getInputField()->isFocused());
    EXPECT_TRUE(scene->hasDialog("CTEXT_PLAYER_EXISTS"));
    frames(1, 16);
    EXPECT_TRUE(input->getInputField()->isFocused());
}

// A name free after making both safe makes a third profile: first in the list, current, with the
// revision its name has (a name removed before gets the raised one), the checked difficulty, saved
// and reported with the count after it; an open selection closes and the scene hears "new_player".
TEST_F(PlayerDialogsTest, AFreeNameMakesTheNewestProfileCurrentAndTellsTheScene)
{
    profiles += ", " + profile("'Chef'");
    open(kPlayerDialogs);
    players().removePlayer("Chef");
    const int raised = players().getRevision("Chef");
    EXPECT_EQ(raised, 2);

    struct Case {
        const char* name;
        const char* check; // the switch checked at confirming; nullptr: none
        int difficulty;
        int revision;
    };
    const Case cases[] = {{"baker", "D2", 2, 1}, {"Chef", nullptr, 1, 2}};
    int count = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmartPtr<Scene> menu = enter("selection");
        scene = menu;
        openSelection();
        openNameInput(*menu);
        if (c.check) {
            input->findChild<Switch>(c.check)->setChecked(true);
        } else {
            for (const char* level : {"D0", "D1", "D2"})
                input->findChild<Switch>(level)->setChecked(false);
        }
        type(c.name);
        input->onConfirm();
        ++count;
        ASSERT_EQ(static_cast<int>(players().getPlayers().size()), count);
        EXPECT_EQ(names().front(), c.name);
        EXPECT_EQ(currentName(), c.name);
        auto* made = dynamic_cast<CorPlayer*>(players().getPlayers()[0].get());
        EXPECT_EQ(made->getRevision(), c.revision);
        EXPECT_EQ(made->getDifficulty(), c.difficulty);
        EXPECT_EQ(savedNames().front(), c.name);
        EXPECT_EQ(savedCurrent(), c.name);
        const LuaVar event = lastEvent("Players_NewPlayer");
        EXPECT_EQ(event["name"].toLuaVar().toString(), c.name);
        EXPECT_EQ(event["count"].toLuaVar().toInt(), count);
        frames(2, 16);
        EXPECT_FALSE(menu->hasDialog("player_select"));
        EXPECT_FALSE(menu->hasDialog("new_player"));
        EXPECT_EQ(menu->findChild<Label>("player_name")->getText(), utf8string("Welcome ") + c.name);
        selection = nullptr;
    }
}

// Away from the splash a name in use, also one equal only once made safe, is refused with the
// message and nothing is saved. On the splash the profile of exactly that name is taken with the
// checked difficulty; one equal only once made safe is refused there too.
TEST_F(PlayerDialogsTest, ANameInUseIsRefusedButTheSplashTakesTheProfileOfExactlyThatName)
{
    open(kPlayerDialogs);
    const std::string file = (std::filesystem::path(saved) / "players.dtt").string();
    for (const char* name : {"Baker", "Baker*"}) {
        SCOPED_TRACE(name);
        openNameInput(*scene);
        std::filesystem::remove(file);
        type(name);
        input->onConfirm();
        const SmartPtr<Dialog> message = scene->findDialog("CTEXT_PLAYER_EXISTS");
        ASSERT_NE(message, nullptr);
        auto* box = dynamic_cast<DialogYesNo*>(message.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getHeaderLabel()->getText(), "Name taken");
        EXPECT_EQ(box->getMessageLabel()->getText(), "Taken");
        EXPECT_FALSE(box->getNoButton()->isVisible());
        EXPECT_TRUE(scene->hasDialog("new_player"));
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(names(), (std::vector<std::string>{"Baker", "Waiter"}));
        scene->removeAllDialogs();
    }

    const SmartPtr<Scene> splash = enter("splash");
    scene = splash;
    openNameInput(*splash);
    type("Baker*");
    input->onConfirm();
    EXPECT_TRUE(splash->hasDialog("CTEXT_PLAYER_EXISTS"));
    splash->removeDialog(splash->findDialog("CTEXT_PLAYER_EXISTS").get());

    players().selectPlayer("Waiter");
    input->findChild<Switch>("D0")->setChecked(true);
    type("Baker");
    input->onConfirm();
    EXPECT_FALSE(splash->hasDialog("CTEXT_PLAYER_EXISTS"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Baker", "Waiter"}));
    EXPECT_EQ(currentName(), "Baker");
    EXPECT_EQ(dynamic_cast<CorPlayer*>(players().getCurrentPlayer().get())->getDifficulty(), 0);
    EXPECT_EQ(savedCurrent(), "Baker");
    EXPECT_EQ(lastEvent("Players_NewPlayer")["count"].toLuaVar().toInt(), 2);
}

// The first profile cannot be cancelled: the cancel button goes and OK stands centred at the field's
// x. The music is raised to the script's default while the dialog is open; cancel puts it back, and
// a confirmed name keeps the raised volume in the settings.
TEST_F(PlayerDialogsTest, TheFirstNameHasNoCancelAndTheVolumesRiseWhileTheDialogIsOpen)
{
    profiles.clear();
    open(kPlayerDialogs);
    SoundManager* sound = app->getSoundManager();
    sound->setMusicVolume(0.0f);
    sound->setSoundVolume(0.9f);
    openNameInput(*scene);
    frames(1, 16);
    EXPECT_EQ(input->findChild("BUTTON_CANCEL", true), nullptr);
    EXPECT_FLOAT_EQ(input->getOkButton()->getX(), input->getInputField()->getX());
    EXPECT_EQ(input->getOkButton()->getAnchor().type, AnchorPoint::TOP);
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(sound->getSoundVolume(), 0.9f);
    type("Ann");
    input->onConfirm();
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(currentName(), "Ann");
    EXPECT_FLOAT_EQ(app->getGameSettings()->getTable()["musicvolume"].toLuaVar().toFloat(), 0.8f);

    // With a profile there is cancel, and it puts the volume back.
    sound->setMusicVolume(0.0f);
    openNameInput(*scene);
    ASSERT_NE(input->findChild("BUTTON_CANCEL", true), nullptr);
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.8f);
    click(input->findChild("BUTTON_CANCEL", true));
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann"}));
}

// Names are kept as typed and come back equal from the player file: accents, Chinese, quotes and
// backslashes, a typed backslash and n. A Chinese name leaves nothing once made safe, so a second
// such name is taken for the same.
TEST_F(PlayerDialogsTest, NamesComeBackFromThePlayerFileAsTyped)
{
    profiles.clear();
    open(kPlayerDialogs);
    const char* const typed[] = {"Cr\xC3\xA8me", "\xE5\x8E\xA8\xE5\xB8\x88", "Waiter \"the\" \\ chef", "Line\\nBreak"};
    for (const char* name : typed) {
        openNameInput(*scene);
        type(name);
        input->onConfirm();
    }
    std::vector<std::string> expected(std::rbegin(typed), std::rend(typed));
    EXPECT_EQ(savedNames(), expected);
    EXPECT_EQ(savedCurrent(), typed[3]);

    openNameInput(*scene);
    type("\xE6\x9D\xB1\xE4\xBA\xAC");
    input->onConfirm();
    EXPECT_TRUE(scene->hasDialog("CTEXT_PLAYER_EXISTS"));
    EXPECT_EQ(players().getPlayers().size(), 4u);
}

// Three profiles, the middle one current: the border sits under its row, add and remove are on.
// A row's click makes its profile current and saves; the labels stay. An empty row asks for a name.
TEST_F(PlayerDialogsTest, TheSelectionMarksTheCurrentRowAndPicksAProfileByItsRow)
{
    profiles = profile("'A'") + ", " + profile("'B'") + ", " + profile("'C'");
    open(kPlayerDialogs);
    players().selectPlayer("B");
    openSelection();
    const std::vector<std::string> rows = {"A", "B", "C", "", ""};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(rowLabel(row)->getText(), rows[row]);
    EXPECT_EQ(borderRow(), 1);
    EXPECT_EQ(selection->getSelectedIndex(), 1);
    EXPECT_TRUE(selection->getBorder()->isVisible());
    EXPECT_TRUE(selection->getAddButton()->isEnabled());
    EXPECT_TRUE(selection->getRemoveButton()->isEnabled());
    EXPECT_FLOAT_EQ(selection->getNameButton(2)->getY() - selection->getNameButton(1)->getY(), 60.0f);

    click(selection->getNameButton(2));
    EXPECT_EQ(currentName(), "C");
    EXPECT_EQ(savedCurrent(), "C");
    EXPECT_EQ(borderRow(), 2);
    EXPECT_EQ(selection->getBorder()->getParent()->getFirstChild(), selection->getBorder());
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(rowLabel(row)->getText(), rows[row]);

    click(selection->getNameButton(4));
    EXPECT_TRUE(scene->hasDialog("new_player"));
    EXPECT_TRUE(scene->hasDialog("player_select"));
}

// Removing asks first; yes hands the selection to the next profile (the previous one for the last)
// before the current one goes and is reported. Removing the only profile leaves none current, hides
// the border, and asks for a new name over the selection.
TEST_F(PlayerDialogsTest, RemovingTheCurrentProfileHandsTheSelectionToANeighbour)
{
    profiles = profile("'A'") + ", " + profile("'B'") + ", " + profile("'C'");
    open(kPlayerDialogs);
    players().selectPlayer("B");
    openSelection();
    auto removeCurrent = [this] {
        click(selection->getRemoveButton());
        const SmartPtr<Dialog> asked = scene->findDialog("CTEXT_REMOVE_PLAYER");
        ASSERT_NE(asked, nullptr);
        auto* question = dynamic_cast<DialogYesNo*>(asked.get());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->getHeaderLabel()->getText(), "Remove player");
        click(question->getYesButton());
        frames(1, 16);
        EXPECT_FALSE(scene->hasDialog("CTEXT_REMOVE_PLAYER"));
    };

    // No keeps everything.
    click(selection->getRemoveButton());
    click(dynamic_cast<DialogYesNo*>(scene->findDialog("CTEXT_REMOVE_PLAYER").get())->getNoButton());
    frames(1, 16);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));

    removeCurrent();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(currentName(), "C");
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(lastEvent("Players_RemovePlayer")["name"].toLuaVar().toString(), "B");
    EXPECT_EQ(borderRow(), 1);
    EXPECT_EQ(rowLabel(2)->getText(), "");

    removeCurrent();
    EXPECT_EQ(names(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(currentName(), "A");
    EXPECT_EQ(borderRow(), 0);
    EXPECT_FALSE(scene->hasDialog("new_player"));

    removeCurrent();
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(currentName(), "");
    EXPECT_FALSE(selection->getBorder()->isVisible());
    EXPECT_EQ(selection->getSelectedIndex(), -1);
    EXPECT_TRUE(selection->getAddButton()->isEnabled());
    EXPECT_FALSE(selection->getRemoveButton()->isEnabled());
    EXPECT_TRUE(scene->hasDialog("new_player"));
    EXPECT_EQ(players().getRevision("A"), 2);
}

// Five profiles fill the rows: nothing more can be added until one goes. A name shown in a row is
// the profile's name as typed, backslash and n included.
TEST_F(PlayerDialogsTest, FiveProfilesFillTheRowsAndRowsShowNamesAsTyped)
{
    profiles = profile("'One'") + ", " + profile("'Two'") + ", " + profile("'Three'") + ", " + profile("'Four'") + ", " +
               profile("'Fi\\\\nve'");
    open(kPlayerDialogs);
    players().selectPlayer("Fi\\nve");
    openSelection();
    EXPECT_FALSE(selection->getAddButton()->isEnabled());
    click(selection->getAddButton());
    EXPECT_FALSE(scene->hasDialog("new_player"));
    EXPECT_EQ(rowLabel(4)->getText(), "Fi\\nve");
    EXPECT_EQ(borderRow(), 4);
    click(selection->getNameButton(4));
    EXPECT_EQ(currentName(), "Fi\\nve");
    click(selection->getRemoveButton());
    click(dynamic_cast<DialogYesNo*>(scene->findDialog("CTEXT_REMOVE_PLAYER").get())->getYesButton());
    EXPECT_EQ(players().getPlayers().size(), 4u);
    EXPECT_EQ(currentName(), "Four");
    EXPECT_TRUE(selection->getAddButton()->isEnabled());
}

// The main menu reads a new version of the player file into the open selection's rows.
TEST_F(PlayerDialogsTest, TheMenusReloadOfThePlayerFileRefillsAnOpenSelection)
{
    open(kPlayerDialogs);
    scene = enter("selection");
    openSelection();
    EXPECT_EQ(rowLabel(2)->getText(), "");
    players().readTable("playerManager = { players = { " + profile("'Baker'") + ", " + profile("'Waiter'") + ", " +
                        profile("'Porter'") + " } }");
    frames(2, 16);
    EXPECT_EQ(rowLabel(2)->getText(), "Porter");
}
