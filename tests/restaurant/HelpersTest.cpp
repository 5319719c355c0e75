// The small services the restaurant's classes share: sounds panned by a sprite's place on screen,
// points and flags in script tables, the node collectors, the blink makers, and the default
// operations every placed object inherits.
#include "RestaurantFixture.h"
#include "level/SilentSoundFixture.h"

#include "engine/modifiers/ModifierBlink.h"
#include "engine/resources/Image.h"
#include "game/restaurant/ScriptValues.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace NX2;

namespace {

using HelpersTest = test::RestaurantTest;

// Checks the script-table helpers against one global table t, whose entries cover a missing key,
// both booleans, a zero, a full pair, a half pair, mixed named and positional fields, a bare
// number and a table with an extra field.
TEST_F(HelpersTest, ScriptValues)
{
    run("t = {no = false, yes = true, zero = 0, both = {5, 7}, half = {x = 5}, named = {x = 1, y = 'two', 3, 4}, n = 3,"
        "keep = {extra = 1}}");
    LuaVar t = state->getGlobals()["t"].toLuaVar();
    struct Flag {
        const char* key;
        bool notFalse;
        bool notTrue;
    };
    // fieldNotEquals counts only an actual boolean as equal: a missing key, the number 0 and the
    // table both are unequal to false and to true alike, so they never pass as either flag.
    for (const Flag& f : {Flag{"missing", true, true}, Flag{"no", false, true}, Flag{"yes", true, false},
                          Flag{"zero", true, true}, Flag{"both", true, true}}) {
        EXPECT_EQ(fieldNotEquals(t[f.key], false), f.notFalse) << f.key;
        EXPECT_EQ(fieldNotEquals(t[f.key], true), f.notTrue) << f.key;
    }

    struct Vec {
        const char* key;
        float x, y;
    };
    // Each output starts at 9, 9, so every case shows that fieldToVector2 writes both coordinates:
    // an absent key, a bare number or a missing y leaves 0, and in named the field x = 1 is read
    // rather than the positional 3, while the string y gives 0.
    for (const Vec& v : {Vec{"both", 5, 7}, Vec{"half", 5, 0}, Vec{"missing", 0, 0}, Vec{"named", 1, 0}, Vec{"n", 0, 0}}) {
        Point_t<float> out{9.0f, 9.0f};
        fieldToVector2(t[v.key], out);
        EXPECT_EQ(out.x, v.x) << v.key;
        EXPECT_EQ(out.y, v.y) << v.key;
    }

    // A number becomes a table; a table keeps its other fields.
    LuaVar number = t["n"].toLuaVar();
    // The number 3 in t.n is replaced by a table holding x 1.5 and y 2.5.
    setVector2Fields({1.5f, 2.5f}, number);
    EXPECT_TRUE(number.isTable());
    EXPECT_EQ(number["y"].toFloat(), 2.5f);
    LuaVar keep = t["keep"].toLuaVar();
    setVector2Fields({3.0f, 4.0f}, keep);
    // Checked from script, so the writes land in the global table itself and extra survives beside
    // the new x and y.
    EXPECT_TRUE(check("return t.keep.extra == 1 and t.keep.x == 3 and t.keep.y == 4"));

    makeFloor();
    SmartPtr<CorCharacter> guest = place<CorCharacter>("guest", "{class = 'Character'}");
    // assignLuaObject stores the guest's own script object, so script equality with the global
    // guest holds and toSprite maps it back; assigning null clears the field to nil.
    assignLuaObject(t["who"], guest.get());
    EXPECT_TRUE(check("return t.who == guest"));
    EXPECT_EQ(toSprite(t["who"]), guest.get());
    assignLuaObject(t["who"], nullptr);
    EXPECT_TRUE(check("return t.who == nil"));
    // toSprite gives null for a plain array, an absent key and the tree's script table alike.
    EXPECT_EQ(toSprite(t["both"]), nullptr);
    EXPECT_EQ(toSprite(t["level"]), nullptr);
    t["tree"] = tree->getLuaTable();
    EXPECT_EQ(toSprite(t["tree"]), nullptr);

    run("function t:ask(flag) return self.zero, flag end");
    LuaVar out;
    // The function value is called as a method on t, with the flag after self: self.zero gives 0,
    // and its two results are gathered into out as {0, true}.
    invokeWithFlag(t["ask"], out, true);
    EXPECT_TRUE(out.isTable());
    EXPECT_EQ(out[1].toInt(), 0);
    EXPECT_TRUE(out[2].toBool());
}

// Three top-level tables are placed: the first has a child, and the second, marked obsolete, has a
// child of its own.
TEST_F(HelpersTest, CollectorsWalkInDrawOrderSkippingObsoleteBranches)
{
    makeFloor();
    SmartPtr<Table> first = place<Table>("t1", "{class = 'Table', name = 'first'}");
    SmartPtr<Table> under(new Table());
    first->addChild(under.get());
    SmartPtr<Table> gone = place<Table>("t2", "{class = 'Table', name = 'gone'}");
    SmartPtr<Table> hidden(new Table());
    gone->addChild(hidden.get());
    gone->setObsolete(true);
    SmartPtr<Table> last = place<Table>("t3", "{class = 'Table', name = 'last'}");

    NXVector<Table*> tables;
    // The static walk visits first, its child under, then last, skipping gone and the hidden child
    // beneath it; called again on the same list, it appends and reports the total of 6.
    EXPECT_EQ(Level::collectTables(level->getGameLayer(), tables), 3);
    EXPECT_EQ(tables, (NXVector<Table*>{first.get(), under.get(), last.get()}));
    EXPECT_EQ(Level::collectTables(level->getGameLayer(), tables), 6);
    // The member form empties the list first, so repeated calls both give 3.
    EXPECT_EQ(level->collectTables(tables), 3);
    EXPECT_EQ(level->collectTables(tables), 3);

    // Starting with a null entry shows that collectCounters clears the list even when nothing is
    // found.
    NXVector<Counter*> counters{nullptr};
    EXPECT_EQ(level->collectCounters(counters), 0);
    EXPECT_TRUE(counters.empty());
    NXVector<Customer*> customers;
    EXPECT_EQ(Level::collectCustomers(level->getGameLayer(), customers), 0);

    // Without a game layer the level forms empty the list.
    level->setGameLayer(nullptr);
    EXPECT_EQ(level->collectTables(tables), 0);
    EXPECT_TRUE(tables.empty());
}

// Each case adds a blink of 100 ms phases with 3, 0 or -1 loops to the same sprite; only the
// three-loop blink stops.
TEST_F(HelpersTest, BlinksRunTwoPhasesALoopOrWithoutEnd)
{
    SmartPtr<Sprite> sprite(new Sprite());
    struct Case {
        int32_t loops;
        bool ends;
    };
    for (const Case& c : {Case{3, true}, Case{0, false}, Case{-1, false}}) {
        const std::shared_ptr<ModifierBlink> blink = addModifierBlink(sprite.get(), 100, 100, 0, 0, c.loops, CurvePair(), 1.0f, 0.0f);
        EXPECT_EQ(blink->lockClient().get(), sprite.get());
        driver->tree().add(blink);
        // Three loops: six phases of 100 ms.
        for (int i = 0; i < 5; ++i)
            driver->frame(100);
        // After 500 ms none has finished; by 700 ms the three-loop blink, which needs 600 ms, has
        // finished, while 0 and -1 both run on.
        EXPECT_FALSE(blink->isFinished()) << c.loops;
        driver->frame(100);
        driver->frame(100);
        EXPECT_EQ(blink->isFinished(), c.ends) << c.loops;
        // Each blink is removed so that cases do not share a running blink.
        blink->remove();
    }
    std::shared_ptr<Image> icons = image("icon:icons");
    ASSERT_TRUE(icons);
    // getFirstFrame is frame 0.
    EXPECT_EQ(icons->getFirstFrame(), icons->getFrame(0));
}

// The default operations of placed objects, as every restaurant class inherits them.
TEST_F(HelpersTest, DefaultOperationsOfPlacedObjects)
{
    makeFloor();
    SmartPtr<Station> station = place<Station>("station", "{class = 'Station', x = 10, y = 100, workPos = {320, 240}}");
    station->setImage(image("box:default"));
    station->setAnchorXY(0.0f, 0.0f);
    station->setFloor(3.0f);
    // With anchor 0, 0 the world floor is the local floor 3 plus y 100 plus 20, and setting the
    // world floor to 200 solves back to a local floor of 200 - 100 - 20 = 80.
    EXPECT_FLOAT_EQ(station->getWorldFloor(), 3.0f + 100.0f + 20.0f);
    station->setWorldFloor(200.0f);
    EXPECT_FLOAT_EQ(station->getFloor(), 80.0f);
    EXPECT_FLOAT_EQ(station->getWorldFloor(), 200.0f);

    // Reading an unset appearance gives an empty string, and a second read adds no entry to the
    // appearance map.
    EXPECT_EQ(station->getAppearance("station"), "");
    const size_t count = station->getAppearances().size();
    EXPECT_EQ(station->getAppearance("station"), "");
    EXPECT_EQ(station->getAppearances().size(), count);

    // The default target stands at the workPos given in the script table.
    const Target target = station->getTarget();
    EXPECT_EQ(target.getPosition().x, 320.0f);
    EXPECT_EQ(target.getPosition().y, 240.0f);

    station->setVisible(false);
    // A hidden object shows no shadow.
    EXPECT_FALSE(station->isShadowVisible());
    // Losing input twice is tolerated and leaves the cursor link unregistered.
    station->onInputLost();
    station->onInputLost();
    EXPECT_FALSE(station->getCursorLink().isRegistered());
}

using PanTest = test::WithSilentSound<test::RestaurantTest>;

// The loudness of each side in the next stretch of the mix.
std::pair<int, int> sides()
{
    // Room for 4096 stereo frames, interleaved left then right; pull may return fewer frames, and
    // only those are scanned for each side's peak absolute sample.
    std::vector<int16_t> mix(2 * 4096);
    const int frames = audio::pull(mix.data(), 4096);
    int left = 0;
    int right = 0;
    for (int i = 0; i < frames; ++i) {
        left = std::max(left, std::abs(int(mix[2 * i])));
        right = std::max(right, std::abs(int(mix[2 * i + 1])));
    }
    return {left, right};
}

// Places a sprite at three x positions and checks both the pan value and what the mixer then
// hears.
TEST_F(PanTest, SoundsAtASpritePanByItsPlaceOnScreen)
{
    ASSERT_TRUE(SoundManager::isSoundAvailable());
    app->setSoundManager(sound);
    SmartPtr<SpriteExt> sprite(new SpriteExt());
    tree->addChild(sprite.get());
    struct Case {
        float x;
        float pan;
    };
    // The left edge gives -0.85, x 512 gives the centre 0, and 1200 gives 0.85.
    for (const Case& c : {Case{0.0f, -0.85f}, Case{512.0f, 0.0f}, Case{1200.0f, 0.85f}}) {
        sprite->setLocation(c.x, 0.0f);
        EXPECT_FLOAT_EQ(soundPanAt(sprite.get()), c.pan) << c.x;
        playSoundAtSprite(sprite.get(), "ping:sound", 1.0f, 1.0f);
        // The first block after starting the sound is discarded; the second is measured.
        sides();
        const auto [left, right] = sides();
        // A panned sound must be over four times louder on its side; a centred one must match
        // within 2% plus one.
        if (c.pan < 0.0f)
            EXPECT_GT(left, 4 * right) << c.x;
        else if (c.pan > 0.0f)
            EXPECT_GT(right, 4 * left) << c.x;
        else
            EXPECT_NEAR(left, right, left / 50 + 1) << c.x;
        // The one-second tone ends before the next.
        for (int i = 0; i < 12; ++i)
            sides();
    }
    // Detaches the silent sound manager before the fixture ends.
    app->setSoundManager(nullptr);
}

} // namespace
