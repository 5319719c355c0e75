#pragma once
// One area of the calendar map: the stretch that belongs to a run of levels. It shows its grey
// picture until the run's first level is reached and its coloured one after; two groups of the
// scene's sprites, the extra objects of the run's first and second level (named
// "extraObject<level>_<j>"), appear with their levels. When the calendar presents a newly reached
// level, the grey picture blinks and fades away over the coloured one and the extra objects pop
// up. Scripts see a plain "Sprite".

#include "engine/scene/RefCount.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"

#include <array>
#include <vector>

class PatchSprite : public NX2::Sprite {
public:
    using PatchSpriteFactory = NX2::NodeFactoryOf<PatchSprite>;

    static constexpr int GROUPS = 2;
    static constexpr int UNLOCK_SOUND_DELAY_MS = 700;
    static constexpr int BLINK_MS = 250;
    static constexpr int BLINK_LOOPS = 3;
    static constexpr int FADE_MS = 250;
    static constexpr int POP_SKEW_MS = 200;
    static constexpr int POP_SCALE_MS = 300;

    PatchSprite();
    ~PatchSprite() override;

    // Declares "Sprite" first when scripts do not know it.
    static void registerClass(NX2::LuaState* state);

    // The sprite's keys, then levelStartId, numLevels, imageName and imageGrayName.
    void setup(const NX2::LuaVar& description) override;

    // Both groups from the current scene, each up to its first missing number; all hidden.
    void collectExtraObjects();
    // Coloured or grey, and the first groupCount groups shown or hidden (more than two counts as
    // two).
    void setUnlocked(bool unlocked, int groupCount);
    // A grey copy over the patch blinks and fades away; the unlock sound on the way.
    void playUnlockAnimation();
    // Each object of the group grows out of its base after the delay.
    void popUpExtraObjects(int group, int delayMs);
    void playUnlockSound();

    int getLevelStartId() const { return m_levelStartId; }
    int getNumLevels() const { return m_numLevels; }
    const NX2::utf8string& getImageName() const { return m_imageName; }
    const NX2::utf8string& getImageGrayName() const { return m_imageGrayName; }
    const std::vector<NX2::SmartPtr<NX2::Sprite>>& getExtraObjects(int group) const;

private:
    int32_t m_levelStartId = 1;
    int32_t m_numLevels = 2;
    NX2::utf8string m_imageName;
    NX2::utf8string m_imageGrayName;
    std::array<std::vector<NX2::SmartPtr<NX2::Sprite>>, GROUPS> m_extraObjects;
};
