// What every restaurant person shares: the gender key, shadows hidden per animation, copies, the
// walk sound and its fade, and the heroine's tray key.
#include "RestaurantFixture.h"
#include "level/SilentSoundFixture.h"

#include "engine/app/Lockable.h"
#include "engine/media/SoundNode.h"
#include "game/orders/Tray.h"
#include "game/tasks/WalkToTask.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NX2;

namespace {

using RestaurantCharacterTest = test::RestaurantTest;

// The worth the lookup gives the key, 0 when the key takes no part.
uint32_t worthOf(SpriteExt& sprite, const char* key)
{
    CandidateList candidates;
    sprite.getAnimationCandidates("idle", candidates);
    for (const AnimationCandidate& candidate : candidates.items) {
        if (candidate.name == key)
            return candidate.worth;
    }
    return 0;
}

TEST_F(RestaurantCharacterTest, GenderIsALookupKeyOfBothHalves)
{
    makeFloor();
    SmartPtr<Chair> stool = place<Chair>("stool", "{class = 'Chair', name = 'stool'}");
    SmartPtr<CorCharacter> guest = place<CorCharacter>("guest", std::string("{") + GUEST + ", name = 'guest'}");
    run("stool:place(guest) guest.gender = 'f'");
    ASSERT_TRUE(guest->getTopPart());
    EXPECT_TRUE(check("return guest.gender == 'f'"));
    EXPECT_EQ(worthOf(*guest, "f"), CorCharacter::GENDER_WORTH);
    EXPECT_EQ(worthOf(*guest->getTopPart(), "f"), CorCharacter::GENDER_WORTH);
    run("guest.gender = ''");
    EXPECT_EQ(guest->getGender(), "");
    EXPECT_EQ(guest->getTopPart()->getGender(), "");
    EXPECT_EQ(worthOf(*guest, "f"), 0u);
    EXPECT_EQ(worthOf(*guest->getTopPart(), "f"), 0u);
}

TEST_F(RestaurantCharacterTest, TheLevelHidesShadowsByAnimationAndLookupKey)
{
    makeFloor(", animationDescs = {sit = {noShadow = true}, f = {noShadow = true}, walk = {noShadow = 1}}");
    SmartPtr<CorCharacter> guest = place<CorCharacter>("guest", std::string("{") + GUEST + ", name = 'guest'}");
    struct Case {
        const char* animation;
        const char* gender;
        bool visible;
    };
    for (const Case& c : {Case{"idle", "", true}, Case{"sit", "", false}, Case{"idle", "f", false},
                          Case{"walk", "", true}, Case{"idle", "m", true}}) {
        guest->setGender(c.gender);
        guest->playAnimation(c.animation, 0, -1, Animation::STAY, false);
        EXPECT_EQ(guest->isShadowVisible(), c.visible) << c.animation << " " << c.gender;
    }
    guest->setVisible(false);
    EXPECT_FALSE(guest->isShadowVisible());
    EXPECT_FALSE(CorCharacter::hasNoShadow("idle"));
    Level::destroy(gCurrentLevel);
    EXPECT_FALSE(CorCharacter::hasNoShadow("sit"));
}

TEST_F(RestaurantCharacterTest, CopiesAreRestaurantCharacters)
{
    makeFloor();
    SmartPtr<Hero> hero = place<Hero>("hero", "{class = 'Hero', name = 'hero', x = 5, y = 6}");
    run("hero.note = 1");
    const SmartPtr<CorCharacter> copy = hero->clone();
    ASSERT_TRUE(dynamic_cast<Hero*>(copy.get()));
    EXPECT_TRUE(copy->getLuaTable()["note"].isNil());
    EXPECT_EQ(copy->getLuaTable().getMetatable(), run("return getClass('CorCharacter')"));
    EXPECT_EQ(copy->getLocation().x, 5.0f);
    EXPECT_EQ(hero->getLuaTable().getMetatable(), run("return getClass('Hero')"));
}

TEST_F(RestaurantCharacterTest, TheHeroineCarriesHerTrayInHerLook)
{
    folder.write("tray_look.lua", R"(resourceList = {
        {class = "Image", id = "guest_idle_tray", file = "gfx/box.png", sections = "rest"},
    })");
    resources->addResourceFile("tray_look.lua");
    resources->readResourceList();
    makeFloor();
    SmartPtr<Hero> hero = place<Hero>("hero", std::string("{") + GUEST + ", class = 'Hero', name = 'hero'}");
    hero->playAnimation("idle", 0, -1, Animation::STAY, false);
    const auto look = [&] { return hero->getAnimationFull(); };

    // Without a tray the flag stays as it is.
    hero->tick(16);
    EXPECT_FALSE(hero->isCarryingProducts());
    ASSERT_EQ(look(), "guest_idle");

    // The first product restarts her animation on her next tick, now with the tray key; the last
    // one gone restarts it without.
    Tray* tray = level->addTray(hero.get(), true, 3);
    tray->isDefaultTray = true;
    ASSERT_EQ(level->getTray(hero.get()), tray);
    tray->addProduct(SmartPtr<Sprite>(new Sprite()));
    EXPECT_EQ(look(), "guest_idle");
    hero->tick(16);
    EXPECT_TRUE(hero->isCarryingProducts());
    EXPECT_EQ(look(), "guest_idle_tray");
    EXPECT_EQ(worthOf(*hero, "tray"), Hero::TRAY_WORTH);

    // Locked: locking alone restarts nothing, what starts meanwhile lacks the key, and the first
    // start after the lock has it again.
    {
        LockHolder held = hero->lock();
        hero->tick(16);
        EXPECT_EQ(look(), "guest_idle_tray");
        hero->playAnimation("idle", 0, -1, Animation::STAY, false);
        EXPECT_EQ(look(), "guest_idle");
    }
    hero->playAnimation("idle", 0, -1, Animation::STAY, false);
    EXPECT_EQ(look(), "guest_idle_tray");

    // From the shift's end on, without it.
    level->shiftState = 8;
    hero->playAnimation("idle", 0, -1, Animation::STAY, false);
    EXPECT_EQ(look(), "guest_idle");
    level->shiftState = 0;

    tray->products.clear();
    hero->tick(16);
    EXPECT_FALSE(hero->isCarryingProducts());
    EXPECT_EQ(look(), "guest_idle");

    // A copy carries the flag.
    tray->addProduct(SmartPtr<Sprite>(new Sprite()));
    hero->tick(16);
    const SmartPtr<CorCharacter> copy = hero->clone();
    EXPECT_TRUE(SmartPtr<Hero>::dynamicCast(copy)->isCarryingProducts());
}

// ---- the walk sound ----------------------------------------------------------------------------------

using WalkSoundTest = test::WithSilentSound<test::RestaurantTest>;

TEST_F(WalkSoundTest, TheWalkSoundFollowsTheCharacterAndTheWalk)
{
    ASSERT_TRUE(SoundManager::isSoundAvailable());
    makeFloor();
    SmartPtr<CorCharacter> walker = place<CorCharacter>("walker", std::string("{") + GUEST + ", name = 'w', x = 1040, y = 300}");
    SmartPtr<SoundNode> steps(new SoundNode(resources->getSound("ping:sound")));
    steps->play(true, 1.0f, 0.0f, 1.0f);
    steps->setPaused(true);
    walker->setWalkSound(steps);

    // Near the right edge the volume fades: (1084 - 1040) / 90.
    walker->tick(16);
    EXPECT_NEAR(steps->getVolume(), 44.0f / 90.0f, 1e-5f);
    EXPECT_NEAR(walker->getWalkSoundVolume(), 44.0f / 90.0f, 1e-5f);
    EXPECT_NEAR(steps->getPanning(), std::clamp(walker->getScreenX() / 1024.0f, 0.0f, 1.0f) * 1.7f - 0.85f, 1e-5f);
    const float speed = walker->calcWalkSpeed();
    EXPECT_NEAR(steps->getPitch(),
                (0.9f + 0.4f * (768.0f - 300.0f) / 768.0f) * walker->getWalkSoundPitch() *
                    ((speed - 100.0f) / 500.0f * 0.3f + 0.9f),
                1e-4f);

    // While the level is paused the volume stays; the first tick after it follows again.
    level->setSuspended(true);
    walker->setLocation(500.0f, 300.0f);
    walker->tick(16);
    EXPECT_NEAR(steps->getVolume(), 44.0f / 90.0f, 1e-5f);
    level->setSuspended(false);
    walker->tick(16);
    EXPECT_EQ(steps->getVolume(), 1.0f);

    // A walk resumes it, arriving holds it.
    walker->addTask(std::make_shared<WalkToTask>(Target::point(520.0f, 300.0f)));
    play(16);
    EXPECT_FALSE(steps->isPaused());
    for (int i = 0; i < 60 && !walker->isIdle(); ++i)
        play(16);
    EXPECT_TRUE(steps->isPaused());

    // Copies have none; the character's end stops it and lets it go.
    EXPECT_FALSE(walker->clone()->getWalkSound());
    walker->setObsolete(true);
    walker.reset();
    frame(16);
    EXPECT_TRUE(steps->isObsolete());
    EXPECT_EQ(steps->getUsers(), 0);
}

} // namespace
