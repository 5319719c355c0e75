/*
 * Builds a vertical button from three images: the base Button draws the top cap, and the
 * constructor stacks middle-slice sprites below it until the wanted height is covered, then closes
 * with a bottom-cap sprite, all added as children. Hit tests accept a point on any piece, and
 * whatever frame the button picks is copied to the slices and the bottom cap so that every piece
 * lights up, presses and greys out together.
 */
#include "game/shell/PatchButton.h"

#include "engine/app/Log.h"
#include "engine/render/Quad.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"

using namespace NX2;

namespace {

// The drawn height, which may differ from the frame's pixel height.
float quadHeight(const Sprite& sprite)
{
    const Quad* quad = sprite.getQuad();
    return quad ? quad->getBounds().height : 0.0f;
}

bool hasFrames(const std::shared_ptr<Image>& image)
{
    return image && image->getFirstFrame() != nullptr;
}

int32_t firstFrameHeight(const std::shared_ptr<Image>& image)
{
    const std::shared_ptr<ImageFrame> frame = image ? image->getFirstFrame() : nullptr;
    return frame ? frame->height : 0;
}

} // namespace

PatchButton::PatchButton(const std::shared_ptr<Image>& topImage, const std::shared_ptr<Image>& middleImage,
                         const std::shared_ptr<Image>& bottomImage, float height, float x, float y)
    : Button(topImage, x, y)
{
    setSoundId("click", "SOUND_BUTTON:default");

    // Slices start where the top cap's drawn quad ends. Example: height 100, caps of 20 px each
    // and a slice drawing 25 give remaining 60, 35, 10, −15, so slices at 20, 45 and 70, the
    // bottom cap at 95 and a total of 115.
    float offset = quadHeight(*this);
    // The caps' pixel heights set the length to fill; the slices then step by what they draw.
    float remaining = height - float(firstFrameHeight(topImage)) - float(firstFrameHeight(bottomImage));
    // Only logged when slices were needed; the bottom cap is still placed right under the top cap.
    if (remaining > 0.0f && !(hasFrames(topImage) && hasFrames(middleImage) && hasFrames(bottomImage))) {
        log("Patch button: an image is missing or has no frames; no middle slices\n");
        remaining = 0.0f;
    }
    while (remaining > 0.0f) {
        SmartPtr<Sprite> slice(new Sprite(middleImage, 0.0f, offset));
        const float h = quadHeight(*slice);
        // Every slice is the same, so a slice that cannot shorten the rest fails on the first.
        if (!(h > 0.0f) || remaining - h == remaining) {
            log("Patch button: the middle slice cannot fill the length; no middle slices\n");
            break;
        }
        m_middleSprites.push_back(slice);
        addChildRef(SmartPtr<GameNode>(slice.get()));
        offset += h;
        remaining -= h;
    }

    m_bottomSprite = SmartPtr<Sprite>(new Sprite(bottomImage, 0.0f, offset));
    addChildRef(SmartPtr<GameNode>(m_bottomSprite.get()));
    // The total includes the bottom cap's drawn height.
    m_totalHeight = offset + quadHeight(*m_bottomSprite);
}

PatchButton::~PatchButton()
{
    m_bottomSprite = nullptr;
    m_middleSprites.clear();
}

bool PatchButton::isInside(float x, float y) const
{
    // The base test is widened with each piece's own test.
    bool inside = Button::isInside(x, y);
    if (m_bottomSprite && m_bottomSprite->isInside(x, y))
        inside = true;
    for (const SmartPtr<Sprite>& slice : m_middleSprites) {
        if (slice->isInside(x, y))
            inside = true;
    }
    return inside;
}

void PatchButton::updateFrame()
{
    Button::updateFrame();
    const int32_t frame = getFrame();
    if (m_bottomSprite)
        m_bottomSprite->setFrame(frame);
    for (const SmartPtr<Sprite>& slice : m_middleSprites)
        slice->setFrame(frame);
}
