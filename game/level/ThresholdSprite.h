#pragma once
// A sprite that reveals its image through a grey-level mask: a pixel shows once the progress (0 to
// 1) has reached the mask's value at its place, so one number drives a reveal along whatever shape
// the mask paints. The description's image stays as the source; the sprite shows an image of its
// own of the same size, written again only when the rounded threshold changes.

#include "engine/scene/Sprite.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <memory>

namespace NX2 {
class Image;
class Mask;
} // namespace NX2

class ThresholdSprite : public NX2::Sprite {
public:
    // Made with minProgress 0.
    class ThresholdSpriteFactory : public NX2::Factory {
    public:
        void registerClass(NX2::LuaState* state) override { ThresholdSprite::registerClass(state); }
        NX2::SmartPtr<NX2::GameNode> create(const NX2::LuaVar& description) override;
    };

    explicit ThresholdSprite(float minProgress);
    ~ThresholdSprite() override;

    // Declares "Sprite" first when missing, then "ThresholdSprite" on it, with its bindings.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    // The sprite keys, then "thresholdMask" (with "section" for a key without ":"); the image the
    // sprite then has becomes the source when it has none yet.
    void setup(const NX2::LuaVar& description) override;
    // Renders first when the progress moved the rounded threshold, then draws as a plain sprite.
    void draw(NX2::Graphics& graphics) override;

    // Clamped to 0..1; an equal value changes nothing.
    void setProgress(float progress);
    float getProgress() const { return m_progress; }
    float getMinProgress() const { return m_minProgress; }
    void setInverse(bool inverse) { m_inverse = inverse; }
    bool isInverse() const { return m_inverse; }
    void setCanShowWhite(bool canShow) { m_canShowWhite = canShow; }
    void setCanShowBlack(bool canShow) { m_canShowBlack = canShow; }

    // The pixel source; the sprite takes the size of its current frame and an image of its own.
    void setSourceImage(const std::shared_ptr<NX2::Image>& image);
    const std::shared_ptr<NX2::Image>& getSourceImage() const { return m_sourceImage; }
    // Only a mask of bytes is a threshold map: a bit mask counts as none.
    void setThresholdMask(const std::shared_ptr<NX2::Mask>& mask);
    const std::shared_ptr<NX2::Mask>& getThresholdMask() const { return m_mask; }

    // Writes the sprite's image from the source: a pixel whose mask value m lies in
    // [lowest, highest] shows, the others keep their colour at alpha 0.
    void renderThreshold(int32_t highest, int32_t lowest);

private:
    void readThresholdMask(const NX2::LuaVar& description);

    int32_t m_lastThreshold = -1;
    float m_progress = 0.0f;
    float m_minProgress;
    std::shared_ptr<NX2::Mask> m_mask;
    std::shared_ptr<NX2::Image> m_sourceImage;
    bool m_dirty = false;
    bool m_inverse = false;
    bool m_canShowWhite = true;
    bool m_canShowBlack = false;
};
