// The settings dialog: stored values reach switches and sliders without touching the volumes, the
// sliders act at once and cancel puts them back, OK writes and saves everything and switches the
// window, telemetry only for a change, the effects slider's samples while held, the level's pause.
#include "DialogFixture.h"

#include "engine/app/DataGatherer.h"
#include "engine/app/GameSettings.h"
#include "engine/app/GameWindow.h"
#include "engine/app/PlayerManager.h"
#include "engine/media/SoundManager.h"
#include "engine/script/LuaDataReader.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Switch.h"
#include "game/dialogs/DialogSettings.h"
#include "game/level/Level.h"
#include "support/FakeClock.h"

#include <filesystem>
#include <fstream>

using namespace NX2;
using namespace NX2::test;

namespace {

const char* const kSettings = R"(
dialogFadeTime = 0
local function switch(name, group)
    return { class = "Switch", name = name, image = "d01_pin:calendar", group = group }
end
local function slider(name, y)
    return { class = "Slider", name = name, image = "bar:scoredialog", x = 100, y = y, maxX = 700,
        button = "d01_pin:calendar" }
end
dialogs.settings = { class = "DialogSettings", components = {
    switch("SWITCH_FULLSCREEN"), { class = "Sprite", name = "LABEL_FULLSCREEN" },
    switch("SWITCH_SHOWHINTS"), { class = "Sprite", name = "LABEL_SHOWHINTS" },
    slider("SLIDER_MUSICVOL", 300), slider("SLIDER_FXVOL", 500),
    { class = "Sprite", name = "YELLOW_BACK_1", image = "bar:scoredialog" },
    { class = "Sprite", name = "YELLOW_BACK_2", image = "bar:scoredialog" },
    switch("D0", 1), switch("D1", 1), switch("D2", 1),
    { class = "Sprite", name = "LABEL_D0" }, { class = "Sprite", name = "LABEL_D1" }, { class = "Sprite", name = "LABEL_D2" },
    { class = "Button", name = "button_ok" }, { class = "Button", name = "button_cancel" },
    { class = "Button", name = "close" }, { class = "Button", name = "button_credits" },
} }
dialogs.credits = { class = "Dialog" }
-- Without the full-screen switch and the difficulties.
dialogs.settings_plain = { class = "DialogSettings", components = {
    switch("SWITCH_SHOWHINTS"), slider("SLIDER_MUSICVOL", 300), slider("SLIDER_FXVOL", 500),
    { class = "Button", name = "button_ok" },
} }
)";

// Every test starts from the same known state: the script opened, one player Ann, stored settings
// written to registry.lua, and the sound manager's volumes equal to the stored ones.
class SettingsDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Set before open, since open builds the app from these entries; settingsRecords reads the
        // DataGatherer's session table of the same name.
        moreEntries = "  { name = \"DataGatherer\" },\n  { name = \"SettingsManager\" },\n";
        // Ann's difficulty 1 is why D1 is checked on opening, and she is entry 1 of the saved
        // player file's players list.
        profiles = "{ class = 'CorPlayer', _name = 'Ann', _difficulty = 1 }";
        open(kSettings);
        LuaVar& stored = settings().getTable();
        stored["musicvolume"] = 0.8f;
        stored["soundvolume"] = 0.5f;
        stored["usehints"] = true;
        stored["fullscreen"] = false;
        stored["customcursors"] = false;
        // Read before the save so the OK test can show that the device id survives the rewrite of
        // registry.lua.
        deviceId = stored["uniqueDeviceId"].toString().str();
        // Writing registry.lua here gives the cancel test a write time to compare against.
        settings().save();
        // The live volumes match the stored ones; the opening test then moves them apart to show
        // that opening applies nothing.
        sound().setMusicVolume(0.8f);
        sound().setSoundVolume(0.5f);
    }

    void TearDown() override
    {
        // The fixture's references go first and the base teardown runs last.
        dialog = nullptr;
        readers.clear();
        DialogTest::TearDown();
    }

    SoundManager& sound() { return *app->getSoundManager(); }
    GameSettings& settings() { return *app->getGameSettings(); }

    void openSettings()
    {
        // make yields null when the named dialog is not a DialogSettings, hence the assert.
        dialog = make<DialogSettings>("settings");
        ASSERT_NE(dialog, nullptr);
        // Opening the dialog without fade (dialogFadeTime = 0) and running one 16 ms frame lets it
        // show before a test reads its widgets or clicks its buttons.
        scene->openDialog(SmartPtr<Dialog>(dialog.get()));
        frames(1, 16);
    }

    Slider* slider(const char* name) { return dialog->findChild<Slider>(name); }
    Switch* toggle(const char* name) { return dialog->findChild<Switch>(name); }
    // Runs the button's Lua onClick handler directly, without sending input messages; the node is
    // taken to be a Sprite.
    static void click(GameNode* button)
    {
        ASSERT_NE(button, nullptr);
        static_cast<Sprite*>(button)->callLuaHandler("onClick");
    }

    // A saved file as written, read by the data-only reader.
    LuaVar savedFile(const char* name, const char* global)
    {
        readers.push_back(std::make_unique<LuaState>());
        LuaState* reader = readers.back().get();
        std::ifstream file(std::filesystem::path(saved) / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Called before the load so the reader's nxf table exists when the file's data is assigned
        // under it.
        reader->getNxfTable();
        EXPECT_TRUE(loadLuaDataAs(reader, bytes, global)) << name;
        const std::string dotted = global;
        // A prefix test: "nxf.registry" is looked up as "registry" in the nxf table, while a plain
        // name such as "playerManager" comes from the globals.
        if (dotted.rfind("nxf.", 0) == 0)
            return reader->getNxfTable()[dotted.substr(4).c_str()].toLuaVar();
        return reader->getGlobals()[global].toLuaVar();
    }

    // Each OK that changed something adds one entry to the "Settings" session table.
    int settingsRecords() { return app->getDataGatherer()->getSessionTable("Settings").length(); }

    SmartPtr<DialogSettings> dialog;
    // Values read back live as long as the test's readers.
    std::vector<std::unique_ptr<LuaState>> readers;
    std::string deviceId;
};

} // namespace

TEST_F(SettingsDialogTest, OpeningShowsTheStoredValuesAndChangesNoVolume)
{
    // These differ from the stored 0.8 and 0.5, so a dialog that applied the stored values on
    // opening would show up here.
    sound().setMusicVolume(0.3f);
    sound().setSoundVolume(0.7f);
    openSettings();
    EXPECT_FLOAT_EQ(slider("SLIDER_MUSICVOL")->getValue(), 0.8f);
    EXPECT_FLOAT_EQ(slider("SLIDER_FXVOL")->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(sound().getMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(sound().getSoundVolume(), 0.7f);
    EXPECT_FALSE(toggle("SWITCH_FULLSCREEN")->isChecked());
    EXPECT_TRUE(toggle("SWITCH_SHOWHINTS")->isChecked());
    EXPECT_TRUE(toggle("D1")->isChecked());
    EXPECT_FALSE(toggle("D0")->isChecked());
    // Each bar is drawn just under its slider's button and is cut where the button stands.
    Slider* music = slider("SLIDER_MUSICVOL");
    Sprite* bar = dialog->findChild<Sprite>("YELLOW_BACK_1");
    EXPECT_EQ(bar->getParent(), music->getThumbHolder()->getParent());
    EXPECT_EQ(bar->getSibling(), music->getThumbHolder());
    ASSERT_NE(bar->getClipShape(), nullptr);
}

TEST_F(SettingsDialogTest, TheMusicSliderActsAtOnceAndCancelPutsTheStoredVolumeBack)
{
    openSettings();
    // Neither cancel nor close may save; the unchanged write time at the end proves that for both
    // rounds.
    const auto registry = std::filesystem::path(saved) / "registry.lua";
    const auto written = std::filesystem::last_write_time(registry);
    // Each round ends by reopening, so the second round works on a fresh dialog and one is left
    // open at the end.
    for (const char* cancel : {"button_cancel", "close"}) {
        slider("SLIDER_MUSICVOL")->setValue(0.2f);
        slider("SLIDER_FXVOL")->setValue(0.1f);
        EXPECT_FLOAT_EQ(sound().getMusicVolume(), 0.2f) << cancel;
        EXPECT_FLOAT_EQ(sound().getSoundVolume(), 0.1f) << cancel;
        click(dialog->findChild<Button>(cancel));
        EXPECT_FLOAT_EQ(sound().getMusicVolume(), 0.8f) << cancel;
        EXPECT_FLOAT_EQ(sound().getSoundVolume(), 0.5f) << cancel;
        // The stored value stays 0.8, so cancelling only undoes the live volume and never writes
        // the setting.
        EXPECT_FLOAT_EQ(readMusicVolume(settings()), 0.8f) << cancel;
        frames(2, 16);
        EXPECT_EQ(scene->findDialog("settings"), nullptr) << cancel;
        openSettings();
    }
    EXPECT_EQ(std::filesystem::last_write_time(registry), written);
}

TEST_F(SettingsDialogTest, OkWritesAndSavesEverythingSwitchesTheWindowAndKeepsTheDifficulty)
{
    openSettings();
    slider("SLIDER_MUSICVOL")->setValue(0.3f);
    slider("SLIDER_FXVOL")->setValue(0.6f);
    toggle("SWITCH_SHOWHINTS")->setChecked(false);
    toggle("SWITCH_FULLSCREEN")->setChecked(true);
    // D0 to D2 share group 1, so checking D2 unchecks D1, as the next line confirms.
    toggle("D2")->setChecked(true);
    EXPECT_FALSE(toggle("D1")->isChecked());
    click(dialog->findChild<Button>("button_ok"));

    EXPECT_FALSE(readUseHints(settings()));
    EXPECT_TRUE(readFullscreen(settings()));
    EXPECT_TRUE(app->getGameWindow()->isFullscreen());
    EXPECT_FLOAT_EQ(sound().getMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(sound().getSoundVolume(), 0.6f);
    EXPECT_EQ(player()->getDifficulty(), 2);
    // The "nxf." prefix sends the lookup through the reader's nxf table.
    const LuaVar stored = savedFile("registry.lua", "nxf.registry");
    EXPECT_FLOAT_EQ(stored["musicvolume"].toFloat(), 0.3f);
    EXPECT_FLOAT_EQ(stored["soundvolume"].toFloat(), 0.6f);
    EXPECT_TRUE(stored["usehints"].toLuaVar() == false);
    EXPECT_TRUE(stored["fullscreen"].toLuaVar() == true);
    EXPECT_FALSE(deviceId.empty());
    // The rewritten file keeps the device id that was stored before OK.
    EXPECT_TRUE(stored["uniqueDeviceId"] == deviceId.c_str());
    EXPECT_TRUE(stored["customcursors"].toLuaVar() == false);
    const LuaVar players = savedFile("players.dtt", "playerManager");
    // Lua index 1 is Ann, the only profile, whose difficulty was 1 before OK.
    EXPECT_EQ(players["players"][1]["_difficulty"].toInt(), 2);
    // The record of the change.
    ASSERT_EQ(settingsRecords(), 1);
    frames(2, 16);
    EXPECT_EQ(scene->findDialog("settings"), nullptr);
}

TEST_F(SettingsDialogTest, OnlyAChangedOkIsRecordedAndTheRecordHoldsWhatOkWrote)
{
    openSettings();
    // Nothing was changed, so this OK adds no record.
    click(dialog->findChild<Button>("button_ok"));
    EXPECT_EQ(settingsRecords(), 0);

    openSettings();
    slider("SLIDER_FXVOL")->setValue(0.25f);
    click(dialog->findChild<Button>("button_ok"));
    ASSERT_EQ(settingsRecords(), 1);
    const LuaVar record = app->getDataGatherer()->getSessionTable("Settings").at(1);
    // The record holds the effects volume as "volume" (0.25 as set) and the untouched music volume
    // (0.8).
    EXPECT_FLOAT_EQ(record["volume"].toFloat(), 0.25f);
    EXPECT_FLOAT_EQ(record["music"].toFloat(), 0.8f);
    EXPECT_TRUE(record["fullscreen"].toLuaVar() == false);
    EXPECT_TRUE(record["hints"].toLuaVar() == true);
}

TEST_F(SettingsDialogTest, AHeldEffectsButtonPlaysItsSampleAtMostEvery501Ms)
{
    // The clock starts at 100000 ms and moves only through advance, so the gaps between samples
    // are exact.
    FakeClock clock(100000);
    // Five sounds SOUND_SLIDER_1 to 5, all on one file in section default, are registered so the
    // slider has a sample to play for each.
    write("script/slider_sounds.lua", [] {
        std::string list = "resourceList = {\n";
        for (int n = 1; n <= 5; ++n)
            list += "  { class = 'Sound', id = 'SOUND_SLIDER_" + std::to_string(n) +
                    "', sections = 'default', file = 'sfx/tone.wav' },\n";
        return list + "}\n";
    }());
    app->getResourceManager()->addResourceFile("script/slider_sounds.lua");
    app->getResourceManager()->readResourceList();
    openSettings();
    Slider* effects = slider("SLIDER_FXVOL");
    // Marks the effects button pressed, as a held mouse would, so each frame may play a sample.
    effects->getButton()->setState(Button::STATE_PRESSED, true);
    const auto samples = [this] {
        int count = 0;
        for (int n = 1; n <= 5; ++n)
            count += played("SOUND_SLIDER_" + std::to_string(n));
        return count;
    };
    frames(1, 16);
    EXPECT_EQ(samples(), 1);
    EXPECT_EQ(played("SOUND_SLIDER_2"), 1);
    // 500 ms after the first sample is too soon; one more ms, 501 in all, lets the second one
    // play.
    clock.advance(500);
    frames(1, 16);
    EXPECT_EQ(samples(), 1);
    clock.advance(1);
    frames(1, 16);
    EXPECT_EQ(samples(), 2);
    // After moving to 1.0 and waiting 501 ms the sample played is SOUND_SLIDER_3, whereas at the
    // stored 0.5 it was SOUND_SLIDER_2.
    effects->setValue(1.0f);
    clock.advance(501);
    frames(1, 16);
    EXPECT_EQ(played("SOUND_SLIDER_3"), 1);
    // Once released, even 5000 ms later no further sample plays; the total stays at 3.
    effects->getButton()->setState(Button::STATE_PRESSED, false);
    clock.advance(5000);
    frames(1, 16);
    EXPECT_EQ(samples(), 3);
}

TEST_F(SettingsDialogTest, EachShowPausesTheLevelOnceAndTheRemovalGivesItBack)
{
    // Constructing the Level registers it as the one getLevelPtr returns.
    SmartPtr<Level> level(new Level());
    ASSERT_EQ(Level::getLevelPtr(), level.get());
    // One pause is already held, so showing the dialog should raise the count from 1 to 2.
    level->incPaused();
    openSettings();
    EXPECT_EQ(level->getPauseCount(), 2);
    click(dialog->findChild<Button>("close"));
    // Two frames let the closed dialog be removed, which gives back the single pause it took.
    frames(2, 16);
    EXPECT_EQ(level->getPauseCount(), 1);
    Level::destroy(level);
}

// A layout without the full-screen switch keeps the window's mode on OK; without a current player
// no difficulty is checked or kept, and the player file is not written.
TEST_F(SettingsDialogTest, WithoutTheSwitchOrAPlayerOkKeepsTheModeAndNoDifficulty)
{
    // Fullscreen is set beforehand; the plain layout has no switch, so OK must leave the window
    // and the stored value fullscreen.
    app->getGameWindow()->setFullscreen(true);
    app->getPlayerManager()->setCurrentPlayer(nullptr);
    const auto playerFile = std::filesystem::path(saved) / "players.dtt";
    // Removing the player file first shows that OK does not write it again when there is no
    // current player.
    std::filesystem::remove(playerFile);
    dialog = make<DialogSettings>("settings_plain");
    ASSERT_NE(dialog, nullptr);
    scene->openDialog(SmartPtr<Dialog>(dialog.get()));
    frames(1, 16);
    click(dialog->findChild<Button>("button_ok"));
    EXPECT_TRUE(app->getGameWindow()->isFullscreen());
    EXPECT_TRUE(readFullscreen(settings()));
    EXPECT_FALSE(std::filesystem::exists(playerFile));
}
