// The sound of a new overhead: played at the sprite once a level is current, never while a story
// runs, and not again for an overhead that shows the same picture.
#include "LevelFixture.h"
#include "SilentSoundFixture.h"

#include <gtest/gtest.h>

using namespace NX2;

namespace {

using OverheadSoundTest = NX2::test::WithSilentSound<NX2::test::LevelTest>;

} // namespace

TEST_F(OverheadSoundTest, NoSoundDuringAStoryOrForTheSamePicture)
{
    ASSERT_TRUE(SoundManager::isSoundAvailable());
    ASSERT_NE(resources->getSound("ping:sound"), nullptr);
    SmartPtr<Level> level = makeLevelWithLayers();
    SmartPtr<SpriteExt> sprite(new SpriteExt());
    level->getGameLayer()->addChild(sprite.get());

    level->startStory(false, false);
    sprite->createOverheadFromImage(image("icon:icons"), nullptr, "ping:sound", SpriteExt::POP_NEVER);
    EXPECT_FALSE(audible());
    level->endStory(false);

    sprite->createOverheadFromImage(image("icon:icons"), nullptr, "ping:sound", SpriteExt::POP_NEVER);
    EXPECT_FALSE(audible());
    sprite->createOverheadFromImage(image("box:default"), nullptr, "ping:sound", SpriteExt::POP_NEVER);
    EXPECT_TRUE(audible());
}
