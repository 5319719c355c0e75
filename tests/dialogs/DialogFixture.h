/*
 * Builds each dialog test on GameSceneTest: SetUp clears the shared play log and writes the
 * profile, three solid PNGs and a WAV tone; open starts the game with the test's script, makes
 * every "Sound" resource a CountedResourceSound, writes and reads a Lua resource list naming those
 * files, then enters scene "egg". Each CountedSound appends its resource id to playedSounds() on
 * every play, and played() counts those entries. open must run before make, since make calls into
 * scene, which stays null until then.
 */
#pragma once
// The game's application on a small data folder with the game dialogs' descriptions, their
// pictures and sounds whose plays are counted, a scene to open them in and a current profile.

#include "shell/GameSceneFixture.h"

#include "engine/media/ResourceSound.h"
#include "engine/media/Sound.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Dialog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NX2::test {

// Every play of a counted sound, by resource id, in order.
inline std::vector<std::string>& playedSounds()
{
    // One function-local log shared by every counted sound and every test; SetUp clears it, so
    // counts start at zero in each test.
    static std::vector<std::string> played;
    return played;
}

class CountedSound : public Sound {
public:
    CountedSound(std::string id, float volume, float panning, float pitch)
        : Sound(volume, panning, pitch)
        , m_id(std::move(id))
    {
    }
    int32_t play(bool looped, float volume, float pan, float pitch) override
    {
        // Recorded before delegating, so the play is counted whatever Sound::play returns.
        playedSounds().push_back(m_id);
        return Sound::play(looped, volume, pan, pitch);
    }

private:
    std::string m_id;
};

class CountedResourceSound : public ResourceSound {
public:
    using ResourceSound::ResourceSound;

protected:
    std::shared_ptr<Sound> makeSound(float volume, float panning, float pitch) const override
    {
        // Each sound made from this resource carries the resource's id, which is the string
        // played() matches against.
        return std::make_shared<CountedSound>(getId().str(), volume, panning, pitch);
    }
};

// Each entry is "id:section"; open splits it at the first colon, so every entry needs one.
inline const char* const kDialogSounds[] = {
    "SOUND_DIALOG_SHOW:default", "SOUND_DIALOG_HIDE:default", "SOUND_LEVEL_WON:sound", "SOUND_LEVEL_FAILED:sound",
    "end_level_money_totally_counted:sound", "end_scene_1star_reached_star:sound",
    "end_scene_2star_reached_star:sound", "end_scene_3star_reached_star:sound", "SOUND_HINT_CLOSE:sound",
};

class DialogTest : public GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        playedSounds().clear();
        profiles = "{ class = 'CorPlayer', _name = 'Ann', _unlockedEpisode = 1, _unlockedShift = 5, _money = 1234 }";
        write("gfx/pin.png", NX2Test::makeSolidPng(40, 40, 200, 60, 60, 255));
        write("gfx/wide.png", NX2Test::makeSolidPng(800, 40, 60, 200, 60, 255));
        write("gfx/mark.png", NX2Test::makeSolidPng(160, 40, 250, 210, 40, 255));
        // One short sine tone, shared as the file of every sound in the list.
        const auto tone = fixtures::wavFile(fixtures::sinePcm(44100, 1, 4410, 440.0), 1, 44100);
        write("sfx/tone.wav", std::string(tone.begin(), tone.end()));
    }

    void TearDown() override
    {
        // The fixture's scene reference is dropped before stop() so the scene is not still held
        // while the game stops.
        scene = nullptr;
        stop();
        GameSceneTest::TearDown();
    }

    // The game with the dialogs' script (after the test's own lines) and a scene "egg" entered.
    void open(const std::string& script, const std::string& pins = "1, 13")
    {
        startGame(script);
        // Sounds whose plays the tests count, listed once the counting kind stands in.
        app->getObjectFactory()->registerSharedFactory(
            "Sound", std::make_shared<SharedFactoryWith<CountedResourceSound, SoundManager>>(app->getSoundManager()));
        std::string list = "resourceList = {\n"
                           "  { class = 'Image', id = 'bar', sections = 'scoredialog', file = 'gfx/wide.png' },\n"
                           "  { class = 'Image', id = 'mark', sections = 'scoredialog', file = 'gfx/mark.png', cols = 4 },\n"
                           "  { class = 'Image', id = 'day_try_again', sections = 'scoredialog', file = 'gfx/pin.png' },\n"
                           "  { class = 'Image', id = 'button_continue', sections = 'default', file = 'gfx/pin.png' },\n";
        // liora1 to liora4 all use the 40 x 40 picture; the score screen picks one by the result.
        for (int i = 1; i <= 4; ++i)
            list += "  { class = 'Image', id = 'liora" + std::to_string(i) +
                    "', sections = 'scoredialog', file = 'gfx/pin.png' },\n";
        for (const char* key : kDialogSounds) {
            const std::string k(key);
            // For example, "SOUND_LEVEL_WON:sound" gives id SOUND_LEVEL_WON in section sound.
            const size_t colon = k.find(':');
            list += "  { class = 'Sound', id = '" + k.substr(0, colon) + "', sections = '" + k.substr(colon + 1) +
                    "', file = 'sfx/tone.wav' },\n";
        }
        // Appended after the closing brace, so this Lua loop runs once the table exists; with the
        // default pins "1, 13" it adds d01_pin and d13_pin in section calendar.
        list += "}\nfor _, n in ipairs({" + pins +
                "}) do table.insert(resourceList, { class = 'Image', id = string.format('d%02d_pin', n), "
                "sections = 'calendar', file = 'gfx/pin.png' }) end\n";
        write("script/dialog_resources.lua", list);
        app->getResourceManager()->addResourceFile("script/dialog_resources.lua");
        app->getResourceManager()->readResourceList();
        scene = enter("egg");
        // A failed ASSERT here returns only from open; the calling test carries on unless it
        // checks scene itself.
        ASSERT_NE(scene, nullptr);
    }

    template <typename T = Dialog>
    SmartPtr<T> make(const char* name)
    {
        const SmartPtr<Dialog> made = scene->createDialog(name);
        EXPECT_NE(made, nullptr) << name;
        // dynamic_cast yields a null pointer when the dialog is not a T, so callers check the
        // result before use.
        return SmartPtr<T>(dynamic_cast<T*>(made.get()));
    }

    // Counts only exact matches, so "SOUND_LEVEL_WON" and "SOUND_LEVEL_FAILED" are told apart.
    int played(const std::string& id) const
    {
        int count = 0;
        for (const std::string& p : playedSounds())
            count += p == id;
        return count;
    }

    LuaVar run(const std::string& chunk) { return evaluate(chunk); }

    SmartPtr<Scene> scene;
};

} // namespace NX2::test
