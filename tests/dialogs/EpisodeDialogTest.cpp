// The episode card over 10 ms frames: its settling, the jingle and the music's dip and return, the
// fairy trail moving its emitter inside its node beside the card, the title revealed behind it,
// the backing's fade and the card's own leaving, with the durations its description gives and
// without the parts it may lack.
#include "DialogFixture.h"

#include "engine/media/ParticleEffect.h"
#include "engine/render/Clipping.h"
#include "engine/scene/Sprite.h"
#include "game/dialogs/EpisodeDialog.h"
#include "particles/ParticleFixtures.h"

#include <string>

using namespace NX2;
using namespace NX2::test;

namespace {

// Id of the Sound resource registered in start(); the tests count its plays through played().
const char* const kJingle = "episode_start";

// keys: extra description keys; parts: the card's children.
std::string cardScript(const std::string& keys, const std::string& parts)
{
    // The keys text is pasted straight before " components", so it must end with a comma:
    // cardScript("trailDuration = 4000,", kParts) yields "{ class = 'EpisodeDialog', trailDuration
    // = 4000, components = {...} }". The dialogFadeTime of 250 is what lets the card's own fade
    // run from full alpha at 3950 to its removal at 4200.
    return "dialogFadeTime = 250\n"
           "dialogs.episode = { class = 'EpisodeDialog', " +
           keys + " components = {" + parts + "} }\n";
}

// The title names no image; the clip widths checked later (0, then 200, then 400, and a height of
// 100 plus 3000) match the 400 by 100 picture start() registers as episode_title1.
const char* const kParts = R"(
    { class = "Sprite", name = "back", image = "bar:scoredialog", x = 100, y = 600 },
    { class = "Sprite", name = "title", x = 300, y = 500 },
)";

class EpisodeDialogTest : public DialogTest {
protected:
    // Drops the stream and the card before the base teardown, so neither reference is held past
    // it.
    void TearDown() override
    {
        music.reset();
        card = nullptr;
        DialogTest::TearDown();
    }

    // Timings in the tests count from the end of this call. withParticles false leaves the Pyro
    // entry out of the resource list, and the card then opens without a trail.
    void start(const std::string& script, bool withParticles = true)
    {
        open(script);
        std::string list = "resourceList = {\n"
                           "  { class = 'Image', id = 'episode_title1', sections = 'gamescene', file = 'gfx/title.png' },\n"
                           "  { class = 'Sound', id = 'episode_start', sections = 'sound', file = 'sfx/tone.wav' },\n";
        if (withParticles)
            list += "  { class = 'Pyro', id = 'effects', sections = 'particles', file = 'particles/effects.pyro' },\n";
        write("gfx/title.png", NX2Test::makeSolidPng(400, 100, 250, 250, 250, 255));
        // A particle file whose emitter is named fairy_trail, the name the trail's emitter
        // carries.
        const std::vector<uint8_t> effects = ParticleTest::bytesOf(ParticleTest::everlastingEmitters({"fairy_trail"}));
        write("particles/effects.pyro", std::string(effects.begin(), effects.end()));
        write("script/episode_resources.lua", list + "}\n");
        app->getResourceManager()->addResourceFile("script/episode_resources.lua");
        app->getResourceManager()->readResourceList();
        music = app->getResourceManager()->getStream("MUSIC_menu");
        // MUSIC_menu must come from the fixture's own resources; the level checks need a stream to
        // read.
        ASSERT_NE(music, nullptr);
        // Starts the menu music at level 1.0, the level the tests expect before the jingle and
        // again after the card leaves.
        app->getSoundManager()->playMusic(0, 0, music, 0, 1.0f);
        frames(1, 10);
        const SmartPtr<Dialog> made = scene->createDialog("episode");
        card = SmartPtr<EpisodeDialog>(dynamic_cast<EpisodeDialog*>(made.get()));
        ASSERT_NE(card, nullptr);
        scene->openDialog(made);
        // Resets the clock, so runUntil(300) means 300 ms after the card opened.
        elapsed = 0;
    }

    void runUntil(int ms)
    {
        // elapsed carries over between calls, so targets must rise; a target at or below elapsed
        // runs no frame. A target that is not a multiple of 10 overshoots to the next multiple.
        for (; elapsed < ms; elapsed += 10)
            frames(1, 10);
    }

    // The node drawn last in the scene: the trail, while it is there.
    ParticleEffect* trail() const
    {
        GameNode* last = scene->getLastChild();
        // An obsolete last child counts as no trail, and so does a last child that is not a
        // ParticleEffect.
        return last && !last->isObsolete() ? dynamic_cast<ParticleEffect*>(last) : nullptr;
    }
    Sprite* title() const { return card->findChild<Sprite>("title"); }
    // Assumes the title has a clip shape and dereferences it without a check.
    float clipWidth() const { return title()->getClipShape()->rectangle->width; }
    bool shown() const { return scene->findDialog("episode") != nullptr; }

    std::shared_ptr<SoundStream> music;
    SmartPtr<EpisodeDialog> card;
    int elapsed = 0;
};

TEST_F(EpisodeDialogTest, TheDefaultTimelineRunsFromTheJingleToTheCardsLeaving)
{
    start(cardScript("", kParts));
    EXPECT_FLOAT_EQ(card->getScale().x, 1.3f);
    EXPECT_EQ(card->getCoverColor().alpha, 0.0f);
    EXPECT_TRUE(card->isSelfInputActive());
    EXPECT_TRUE(card->isChildrenInputActive());
    ASSERT_NE(trail(), nullptr);
    ParticleEffect* effect = trail();
    // Holds a reference so effect stays valid after the trail leaves the scene.
    const SmartPtr<ParticleEffect> heldTrail(effect);
    EXPECT_FLOAT_EQ(effect->getScale().x, 2.6f);
    EXPECT_FALSE(effect->isPlaying());
    // Hidden behind a clip of no width reaching far above and below.
    ASSERT_NE(title()->getClipShape(), nullptr);
    const RectangleF clip = *title()->getClipShape()->rectangle;
    EXPECT_FLOAT_EQ(clip.x, title()->getLeft());
    EXPECT_FLOAT_EQ(clip.y, title()->getTop() - 1000.0f);
    EXPECT_FLOAT_EQ(clip.width, 0.0f);
    EXPECT_FLOAT_EQ(clip.height, 100.0f + 3000.0f);

    runUntil(290);
    EXPECT_EQ(played(kJingle), 0);
    EXPECT_FLOAT_EQ(clipWidth(), 0.0f);
    EXPECT_FLOAT_EQ(music->level, 1.0f);
    runUntil(300);
    EXPECT_EQ(played(kJingle), 1);
    EXPECT_TRUE(effect->isPlaying());
    runUntil(400);
    // At 400 the level is halfway between the full 1.0 and the 0.5 it holds by 1050.
    EXPECT_NEAR(music->level, 0.75f, 0.03f);
    runUntil(1050);
    // The emitter moves inside the trail's node while the node itself stays at the origin.
    EXPECT_NEAR(effect->getEmitterX(), 482.0f, 0.01f);
    EXPECT_NEAR(effect->getEmitterY(), 260.0f, 0.01f);
    EXPECT_FLOAT_EQ(effect->getX(), 0.0f);
    EXPECT_FLOAT_EQ(effect->getY(), 0.0f);
    // 1050 is midway between the jingle at 300 and the reveal's end at 1800, so half of the
    // 400-wide title shows.
    EXPECT_NEAR(clipWidth(), 200.0f, 0.01f);
    EXPECT_FLOAT_EQ(music->level, 0.5f);
    runUntil(1790);
    EXPECT_TRUE(effect->isEmitterEnabled());
    runUntil(1800);
    // The emitter goes off 1500 ms after the jingle, the default trail length (the "long trail"
    // row's 4000 moves it to 4300).
    EXPECT_FALSE(effect->isEmitterEnabled());
    EXPECT_FLOAT_EQ(clipWidth(), 400.0f);
    EXPECT_NEAR(effect->getEmitterX(), 904.0f, 0.01f);
    runUntil(2500);
    EXPECT_NEAR(card->getScale().x, 1.225f, 1e-4);
    // The music comes back to full, whatever it was before.
    runUntil(2600);
    // A zero-time change lands at once; the 0.2 read at 2700 shows the card leaves the level alone
    // until its end restores full volume.
    app->getSoundManager()->setStreamVolumeTimed(0.2f, 0);
    runUntil(2700);
    EXPECT_NEAR(music->level, 0.2f, 0.01f);
    EXPECT_FLOAT_EQ(card->findChild<Sprite>("back")->getFullColor().alpha, 1.0f);
    runUntil(3100);
    // The back fades out between 2700 and 3100, and the trail between 3200 and 3600.
    EXPECT_FLOAT_EQ(card->findChild<Sprite>("back")->getFullColor().alpha, 0.0f);
    runUntil(3200);
    EXPECT_FLOAT_EQ(effect->getFullColor().alpha, 1.0f);
    runUntil(3600);
    EXPECT_FLOAT_EQ(effect->getFullColor().alpha, 0.0f);
    runUntil(3950);
    EXPECT_FLOAT_EQ(card->getFullColor().alpha, 1.0f);
    EXPECT_TRUE(card->isSelfInputActive());
    runUntil(4070);
    EXPECT_LT(card->getFullColor().alpha, 1.0f);
    runUntil(4190);
    EXPECT_TRUE(shown());
    runUntil(4200);
    EXPECT_FALSE(shown());
    EXPECT_FLOAT_EQ(music->level, 1.0f);
    // The card plays neither generic dialog sound, only its jingle, and that once.
    EXPECT_EQ(played("SOUND_DIALOG_SHOW"), 0);
    EXPECT_EQ(played("SOUND_DIALOG_HIDE"), 0);
    EXPECT_EQ(played(kJingle), 1);
}

TEST_F(EpisodeDialogTest, DescriptionsWithOtherDurationsOrWithoutPartsRunTheRest)
{
    struct Row {
        const char* name;
        std::string script;
        bool particles;
        // When the emitter is off and the card gone; 0: no trail.
        int emitterOff, removal;
    };
    // Both durations given as strings are ignored and the defaults hold (1800, 4200).
    // dialogDuration 2000 moves the removal from 4200 to 3800, earlier than the 4300 emitter stop
    // of a 4000 trail. A card missing its back or its title keeps the default timeline.
    const Row rows[] = {
        {"strings", cardScript("trailDuration = '4000', dialogDuration = 'x',", kParts), true, 1800, 4200},
        {"long trail", cardScript("trailDuration = 4000, dialogDuration = 2000,", kParts), true, 4300, 3800},
        {"no particles", cardScript("", kParts), false, 0, 4200},
        {"no back", cardScript("", R"({ class = "Sprite", name = "title", x = 300, y = 500 },)"), true, 1800, 4200},
        {"no title", cardScript("", R"({ class = "Sprite", name = "back", image = "bar:scoredialog" },)"), true,
         1800, 4200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.script, row.particles);
        SmartPtr<ParticleEffect> effect(trail());
        // A trail exists exactly when the row gives a nonzero emitter time.
        EXPECT_EQ(effect != nullptr, row.emitterOff > 0);
        const auto checkEmitter = [&] {
            runUntil(row.emitterOff - 10);
            EXPECT_TRUE(effect->isEmitterEnabled());
            runUntil(row.emitterOff);
            EXPECT_FALSE(effect->isEmitterEnabled());
        };
        // runUntil only moves forward, so an emitter that stops before the removal is checked now,
        // and one that stops later is checked after the card goes.
        if (effect && row.emitterOff < row.removal)
            checkEmitter();
        if (!row.particles) {
            runUntil(2000);
            // Without a trail the title stays hidden at 2000, past the 1800 by which it is fully
            // shown when a trail is there.
            EXPECT_FLOAT_EQ(clipWidth(), 0.0f);
        }
        runUntil(row.removal - 10);
        EXPECT_TRUE(shown());
        runUntil(row.removal);
        EXPECT_FALSE(shown());
        EXPECT_EQ(played(kJingle), 1);
        if (effect && row.emitterOff > row.removal) {
            // With the card gone, the trail runs on beside it and fades from the emitter's end.
            EXPECT_FALSE(card->getParent());
            checkEmitter();
            EXPECT_FLOAT_EQ(effect->getFullColor().alpha, 1.0f);
            runUntil(row.emitterOff + 200);
            // Halfway after 200 ms, matching the 400 ms trail fade of the first test.
            EXPECT_NEAR(effect->getFullColor().alpha, 0.5f, 0.01f);
            runUntil(row.emitterOff + 3000);
            EXPECT_EQ(effect->getParent(), nullptr);
        }
        runUntil(6000);
        // Clears the sound log so the next row's single jingle is counted from zero.
        playedSounds().clear();
        // Nothing of this program outlives it.
        effect = nullptr;
        card = nullptr;
        scene = nullptr;
        music.reset();
        // Ends this row's program; the next row's start() opens a new one.
        stop();
    }
}

} // namespace
