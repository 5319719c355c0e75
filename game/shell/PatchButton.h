#pragma once
// A button whose length is chosen when it is made: its own image is the top cap, a middle slice
// is repeated below it as often as the length needs, and a bottom cap closes it. The slices are
// children, so they move and turn with the button; the whole assembly lights up, presses, greys
// out and clicks as one button. Made by native code only: scripts see a plain "Button".

#include "engine/scene/RefCount.h"
#include "engine/widgets/Button.h"

#include <memory>
#include <vector>

class PatchButton : public NX2::Button {
public:
    // height is the wanted length; the slices are never cut, so the length built (getTotalHeight)
    // may run past it by less than one middle slice.
    PatchButton(const std::shared_ptr<NX2::Image>& topImage, const std::shared_ptr<NX2::Image>& middleImage,
                const std::shared_ptr<NX2::Image>& bottomImage, float height, float x, float y);
    ~PatchButton() override;

    // The top cap, the bottom cap or any slice.
    bool isInside(float x, float y) const override;
    // The button's frame choice, shown by every piece.
    void updateFrame() override;

    // From the top edge of the top cap to the bottom edge of the bottom cap, unscaled.
    float getTotalHeight() const { return m_totalHeight; }
    const std::vector<NX2::SmartPtr<NX2::Sprite>>& getMiddleSprites() const { return m_middleSprites; }
    NX2::Sprite* getBottomSprite() const { return m_bottomSprite.get(); }

private:
    float m_totalHeight = 0.0f;
    std::vector<NX2::SmartPtr<NX2::Sprite>> m_middleSprites;
    NX2::SmartPtr<NX2::Sprite> m_bottomSprite;
};
