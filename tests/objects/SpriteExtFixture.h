#pragma once
// A level whose section "a" holds the animation images the level sprite tests resolve names
// against, and helpers that make a sprite in the level's game layer.

#include "level/LevelFixture.h"

#include "engine/resources/Image.h"

#include <string>

namespace NX2::test {

// A level that answers the animation hooks from its fields, as the game's level answers them
// from its animation descriptions.
class HookedLevel : public Level {
public:
    utf8string getAnimationSound(const Animation&) const override
    {
        soundFrames.push_back(watched ? watched->getFrame() : -1);
        return sound;
    }
    int32_t getAnimationHoldDuration(const Animation&) const override { return hold; }
    bool shouldPlayAnimationInStory(const Animation&) const override { return playInStory; }
    float getClockStoryFade() const override { return 0.25f; }

    utf8string sound;
    int32_t hold = 0;
    bool playInStory = true;
    // The frame the watched sprite showed each time the cycle sound was asked for.
    const Sprite* watched = nullptr;
    mutable std::vector<int32_t> soundFrames;
};

class SpriteAnimationTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        // Frames are 20 x 10 unless said otherwise; a strip of n frames is n * 20 wide.
        folder.write("gfx/one.png", NX2Test::makeSolidPng(20, 10, 255, 0, 0, 255));
        folder.write("gfx/two.png", NX2Test::makeSolidPng(40, 10, 0, 255, 0, 255));
        folder.write("gfx/five.png", NX2Test::makeSolidPng(100, 10, 0, 0, 255, 255));
        folder.write("gfx/eight.png", NX2Test::makeSolidPng(160, 10, 0, 0, 255, 255));
        folder.write("gfx/ten.png", NX2Test::makeSolidPng(200, 10, 0, 0, 255, 255));
        folder.write("gfx/tray.png", NX2Test::makeSolidPng(30, 4, 255, 255, 0, 255));
        folder.write("anim.lua", R"(
            local function img(id, file, frames)
                return {class = "Image", id = id, file = "gfx/" .. file .. ".png", cols = frames, sections = "a"}
            end
            resourceList = {
                img("b", "one", 1), img("b_walk", "five", 5), img("b_walk_happy", "one", 1),
                img("b_happy_walk", "one", 1), img("b_right", "one", 1), img("b_run", "eight", 8),
                img("b_ten", "ten", 10), img("b_walk_tray=layer", "tray", 5),
                img("c", "one", 1), img("d", "one", 1), img("d_walk", "one", 1), img("d_happy", "one", 1),
                img("a_b_shadow", "one", 1), img("a_shadow", "one", 1), img("x_shadow", "one", 1),
                img("q", "one", 1), img("q_shadow", "one", 1), img("b_walk_shadow", "two", 2),
            })");
        resources->addResourceFile("anim.lua");
        resources->readResourceList();
    }

    // The hooked level with its layers in their roles; made after the resource list, so its
    // resource index knows section "a".
    HookedLevel* makeHookedLevel()
    {
        SmartPtr<HookedLevel> level(new HookedLevel());
        tree->addChild(level.get());
        level->createLayers(Layer::COUNT);
        level->setGameLayer(level->getLayers()[Layer::GAME]);
        level->setGuiLayer(level->getLayers()[Layer::GUI]);
        return level.get();
    }

    // A sprite of base look "base" in section "a", in the current level's game layer when there is
    // one, else under the tree.
    template <typename T = SpriteExt>
    SmartPtr<T> makeSprite(const char* base, const char* name = "s")
    {
        SmartPtr<T> sprite(new T());
        sprite->setName(name);
        sprite->setDefaultSection("a");
        sprite->setBaseAnimation(base);
        Level* level = Level::getLevelPtr();
        if (level && level->getGameLayer())
            level->getGameLayer()->addChild(sprite.get());
        else
            tree->addChild(sprite.get());
        return sprite;
    }

    static Animation entry(const char* name, int32_t cycles, int32_t frameTime,
                           int32_t whenFinished = Animation::STAY, bool reversed = false)
    {
        return Animation(name, cycles, frameTime, whenFinished, reversed);
    }
};

} // namespace NX2::test
