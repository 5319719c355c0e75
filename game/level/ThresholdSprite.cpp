/*
 * Reveals a sprite's image through a byte mask. The source image is copied into an ARGB image
 * owned by the sprite: each pixel keeps its alpha only while its mask byte lies between the
 * thresholds taken from minProgress and progress, and any other pixel keeps its colour with alpha
 * cleared. Setup reads the mask from the description, then adopts the sprite's image as the
 * source, which swaps in the sprite's own image. Setting progress only marks the sprite dirty; the
 * next draw turns progress into a 0–255 threshold and re-renders only when that threshold differs
 * from the last one.
 */
#include "game/level/ThresholdSprite.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaVar.h"
#include "engine/script/ObjectHandles.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace NX2;

namespace {

// 32-bit pixels with alpha in the high byte.
constexpr int32_t PIXEL_FORMAT_ARGB = 3;
constexpr uint32_t LOCK_TARGET = Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD;
constexpr uint32_t LOCK_SOURCE = Lockable::LOCK_READ;
// Clearing only these bits hides a pixel while keeping its colour channels.
constexpr uint32_t ALPHA_BITS = 0xFF000000u;

// Halves go to the even neighbour (the default rounding mode), as the threshold has always rounded.
int32_t toThreshold(float fraction)
{
    // For example, 0.5 gives 127.5, which rounds to 128; 1.0 gives 255.
    return static_cast<int32_t>(std::nearbyint(fraction * 255.0f));
}

// A value that stands for a native object: an engine handle, or a table that links back to one.
bool isNativeObject(const LuaVar& value)
{
    return value.isLightUserdata() || (value.isTable() && !value.getRawCpp().isNil());
}

// The live object behind such a value; null for a destroyed object or any other address.
BaseObject* nativeObjectOf(const LuaVar& value)
{
    if (value.isLightUserdata()) {
        // A handle that no longer maps to a live object falls through, and the same pointer is
        // then tried as an object link.
        if (const std::shared_ptr<BaseObject> handled = objectFromHandle(value))
            return handled.get();
        return dynamic_cast<BaseObject*>(LuaObject::fromLink(value.getCppPointer()));
    }
    const LuaVar link = value.getRawCpp();
    return link.isLightUserdata() ? dynamic_cast<BaseObject*>(LuaObject::fromLink(link.getCppPointer())) : nullptr;
}

// Locked pixel rows of one frame: the frame's first pixel and the distance between rows.
struct FramePixels {
    uint8_t* first = nullptr;
    int32_t pitch = 0;
};

// Null unless the locked data holds the frame's rectangle as 32-bit pixels.
FramePixels pixelsOf(const ImageFrame& frame, const ImageData& data)
{
    auto* bits = static_cast<uint8_t*>(data.getBits());
    // Rejects missing bits, pixels that are not 4 bytes, frames that reach outside the texture,
    // and a pitch shorter than one full row of the texture.
    if (!bits || data.getBytesPerPixel() != 4 || frame.x < 0 || frame.y < 0 ||
        frame.x + frame.width > data.getTextureWidth() || frame.y + frame.height > data.getTextureHeight() ||
        data.getPitch() < data.getTextureWidth() * 4)
        return {};
    // For example, a frame at x 16, y 8 with pitch 1024 starts 8 * 1024 + 16 * 4 = 8256 bytes into
    // the bits.
    return {bits + static_cast<size_t>(frame.y) * static_cast<size_t>(data.getPitch()) + static_cast<size_t>(frame.x) * 4u,
            data.getPitch()};
}

} // namespace

// ---- registration -----------------------------------------------------------------------------

SmartPtr<GameNode> ThresholdSprite::ThresholdSpriteFactory::create(const LuaVar& description)
{
    // Factory-made sprites have a minimum progress of 0, so their lowest threshold is 0.
    return setUpNode(new ThresholdSprite(0.0f), description);
}

ThresholdSprite::ThresholdSprite(float minProgress) : m_minProgress(minProgress)
{
    setLuaClass("ThresholdSprite");
}

ThresholdSprite::~ThresholdSprite()
{
    m_sourceImage.reset();
    m_mask.reset();
}

void ThresholdSprite::registerClass(LuaState* state)
{
    registerLuaClass(state, "ThresholdSprite", "Sprite", &Sprite::registerClass, &ThresholdSprite::exportToLua);
}

void ThresholdSprite::exportToLua(LuaVar& classTable)
{
    LuaBinder binder(classTable);
    binder.propertyGetter("progress", [](ThresholdSprite* s) { return s->getProgress(); });
    binder.propertySetter("progress", [](ThresholdSprite* s, float progress) { s->setProgress(progress); });
    binder.propertyGetter("inverse", [](ThresholdSprite* s) { return s->isInverse(); });
    binder.propertySetter("inverse", [](ThresholdSprite* s, bool inverse) { s->setInverse(inverse); });
    binder.propertyGetter("minProgress", [](ThresholdSprite* s) { return s->getMinProgress(); });
    binder.propertySetter("canShowWhite", [](ThresholdSprite* s, bool canShow) { s->setCanShowWhite(canShow); });
    binder.propertySetter("canShowBlack", [](ThresholdSprite* s, bool canShow) { s->setCanShowBlack(canShow); });
    binder.guard({"minProgress"});
}

// ---- setup ------------------------------------------------------------------------------------

void ThresholdSprite::setup(const LuaVar& description)
{
    Sprite::setup(description);
    readThresholdMask(description);
    // The description's image becomes the source only if it exists and no source was set before;
    // setSourceImage then replaces the displayed image.
    if (getImage() && !m_sourceImage)
        setSourceImage(getImage());
}

void ThresholdSprite::readThresholdMask(const LuaVar& description)
{
    const LuaVar value = description["thresholdMask"].toLuaVar();
    // For a native value, a destroyed object clears the mask, while a live object that is not a
    // Mask leaves the previous mask in place.
    if (isNativeObject(value)) {
        BaseObject* object = nativeObjectOf(value);
        if (!object) {
            setThresholdMask(nullptr);
        } else if (auto* mask = dynamic_cast<Mask*>(object)) {
            setThresholdMask(mask->sharedFromThis<Mask>());
        } else {
            NX2::log("ThresholdSprite: \"thresholdMask\" is no mask; the mask stays as it was\n");
        }
        return;
    }
    utf8string key;
    if (!value.tryGetString(key))
        return;
    utf8string section;
    // A key without a colon gets the section appended; for example, "wipe" with section "intro"
    // becomes "wipe:intro".
    if (key.find(':') < 0 && description["section"].toLuaVar().tryGetString(section))
        key += ":" + section;
    Application* app = Application::getInstance();
    ResourceManager* resources = app ? app->getResourceManager() : nullptr;
    // An unknown key, or a missing application or resource manager, leaves the sprite with no
    // mask.
    setThresholdMask(resources ? resources->getMask(key) : nullptr);
    if (!m_mask)
        NX2::log("ThresholdSprite: no byte mask \"" + key + "\"; the sprite will not reveal its image\n");
}

void ThresholdSprite::setThresholdMask(const std::shared_ptr<Mask>& mask)
{
    // Any mask whose kind is not AlphaBytes is stored as null, so renderThreshold skips rendering
    // for it.
    m_mask = mask && mask->getKind() == Mask::AlphaBytes ? mask : nullptr;
}

// ---- progress and source ----------------------------------------------------------------------

void ThresholdSprite::setProgress(float progress)
{
    float clamped = progress;
    // The negated test also maps NaN to 0; for example, -0.2 becomes 0 and 1.5 becomes 1.
    if (!(clamped > 0.0f))
        clamped = 0.0f;
    else if (clamped > 1.0f)
        clamped = 1.0f;
    // An unchanged value leaves the dirty flag as it was.
    if (clamped == m_progress)
        return;
    m_progress = clamped;
    m_dirty = true;
}

void ThresholdSprite::setSourceImage(const std::shared_ptr<Image>& image)
{
    if (image == m_sourceImage)
        return;
    m_sourceImage = image;
    // The size is read from the current image before setImage replaces it, so the sprite keeps the
    // source frame's size.
    const float width = static_cast<float>(getFrameWidth());
    const float height = static_cast<float>(getFrameHeight());
    setSize(width, height);
    m_dirty = true;
    // No threshold in 0..255 equals this value, so the next dirty draw always renders.
    m_lastThreshold = std::numeric_limits<int32_t>::min();

    const std::shared_ptr<ImageFrame> frame = image ? image->getFirstFrame() : nullptr;
    // With no usable frame, the source stays the displayed image and nothing is rendered into it.
    if (!frame || frame->width == 0 || frame->height == 0)
        return;
    Application* app = Application::getInstance();
    Renderer* renderer = app ? app->getRenderer() : nullptr;
    const std::shared_ptr<Image> own =
        renderer ? renderer->createImage("ThresholdSprite image", PIXEL_FORMAT_ARGB, frame->width, frame->height)
                 : nullptr;
    // Without texture memory there is nothing to render into: the source keeps showing.
    if (!own || !own->getFirstFrame() || !own->getFirstFrame()->texture) {
        NX2::log("ThresholdSprite: no image of its own could be made; the source shows as it is\n");
        return;
    }
    setImage(own);
    // The image of its own comes at pixel size; the sprite keeps the size of the source's frame.
    setSize(width, height);
}

// ---- drawing ----------------------------------------------------------------------------------

void ThresholdSprite::draw(Graphics& graphics)
{
    if (m_dirty) {
        const int32_t highest = toThreshold(m_progress);
        const int32_t lowest = toThreshold(m_minProgress);
        // Only a change in the upper threshold triggers a render; the dirty flag is cleared either
        // way.
        if (highest != m_lastThreshold) {
            renderThreshold(highest, lowest);
            // Stored even when the render failed: the same threshold is not tried again.
            m_lastThreshold = highest;
        }
        m_dirty = false;
    }
    Sprite::draw(graphics);
}

void ThresholdSprite::renderThreshold(int32_t highest, int32_t lowest)
{
    const std::shared_ptr<Image>& image = getImage();
    // When any input is missing, the image keeps whatever it last held.
    if (!image || !m_mask || m_mask->getData().empty() || !m_sourceImage)
        return;
    const std::shared_ptr<ImageFrame> target = image->getFirstFrame();
    const std::shared_ptr<ImageFrame> source = m_sourceImage->getFirstFrame();
    if (!target || !source || !target->texture || !source->texture)
        return;
    ImageData& targetData = *target->texture;
    ImageData& sourceData = *source->texture;
    // One texture for both would be read while it is rewritten.
    if (&targetData == &sourceData || !targetData.lock(LOCK_TARGET))
        return;
    // If the source cannot be locked, the target lock is released so that both locks stay
    // balanced.
    if (!sourceData.lock(LOCK_SOURCE)) {
        targetData.unlock();
        return;
    }
    const FramePixels to = pixelsOf(*target, targetData);
    const FramePixels from = pixelsOf(*source, sourceData);
    if (to.first && from.first) {
        // Never past the target's frame, nor past the mask: pixels the mask does not cover stay hidden.
        const int32_t width = std::min(source->width, target->width);
        const int32_t height = std::min(source->height, target->height);
        const std::vector<uint8_t>& mask = m_mask->getData();
        const size_t maskWidth = static_cast<size_t>(std::max(m_mask->getWidth(), 0));
        // Rows are limited by the mask's data as well as its stated height; for example, width 64
        // with 3000 bytes gives 46 usable rows.
        const size_t maskRows = maskWidth ? std::min(static_cast<size_t>(std::max(m_mask->getHeight(), 0)),
                                                     mask.size() / maskWidth)
                                          : 0;
        for (int32_t y = 0; y < height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(to.first + static_cast<size_t>(y) * static_cast<size_t>(to.pitch));
            const auto* in =
                reinterpret_cast<const uint32_t*>(from.first + static_cast<size_t>(y) * static_cast<size_t>(from.pitch));
            const uint8_t* maskRow = static_cast<size_t>(y) < maskRows ? mask.data() + static_cast<size_t>(y) * maskWidth
                                                                        : nullptr;
            // Pixels at or past this column, or on rows without mask data, fall through with shows
            // false and are written hidden.
            const int32_t covered = maskRow ? static_cast<int32_t>(std::min(maskWidth, static_cast<size_t>(width))) : 0;
            for (int32_t x = 0; x < width; ++x) {
                bool shows = false;
                if (x < covered) {
                    int32_t m = maskRow[x];
                    if (m_inverse)
                        m = 255 - m;
                    // For example, progress 0.5 with min 0 shows mask bytes 0..128, but byte 0
                    // shows only if canShowBlack is set. When inverse is set, a byte of 200 is
                    // tested as 55.
                    shows = lowest <= m && m <= highest && (m != 0 || m_canShowBlack) && (m != 255 || m_canShowWhite);
                }
                out[x] = shows ? in[x] : (in[x] & ~ALPHA_BITS);
            }
        }
    }
    // The locks are released in the reverse order they were taken.
    sourceData.unlock();
    targetData.unlock();
}
