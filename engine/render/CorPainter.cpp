/*
 * Paints a nine-part dialog frame into an image frame at content scale, reading two side offsets
 * on top of what DialogPainter's setup reads. Painting runs centre first, then the four edges
 * tiled between the corner parts, then paintCorners, each drawing over what came before. The
 * centre area reaches under the borders by the scaled side offsets.
 */
#include "engine/render/CorPainter.h"

#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaVar.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

void CorPainter::registerClass(LuaState* state)
{
    registerLuaClass(state, "CorPainter", "DialogPainter", &DialogPainter::registerClass, nullptr);
}

void CorPainter::setup(const LuaVar& description)
{
    DialogPainter::setup(description);
    description.readInt("sides_offset_x", m_sidesOffsetX);
    description.readInt("sides_offset_y", m_sidesOffsetY);
}

std::shared_ptr<Image> CorPainter::createImage(float width, float height)
{
    const float scale = contentScale();
    // The image is made at content scale while the view size is reported in the requested units:
    // 100 × 50 at scale 2 gives a 200 × 100 image.
    std::shared_ptr<Image> image = AbstractPainter::createImage(scale * width, scale * height);
    reportViewSize(image, width, height);
    return image;
}

void CorPainter::paintFrame(ImageFrame* frame)
{
    if (!frame)
        return;
    const int32_t W = frame->width, H = frame->height;
    const auto part = [this](int32_t i) { return getPartFrame(i); };
    const auto tw = [&](int32_t i) { return tileWidth(part(i).get()); };
    const auto th = [&](int32_t i) { return tileHeight(part(i).get()); };
    const float scale = contentScale();
    const auto offset = [scale](int32_t units) {
        // Offsets are scaled and rounded up, so 3 at scale 1.5 gives 5, and clamped to the int32
        // range before conversion.
        const double scaled = std::ceil(double(static_cast<float>(units) * scale));
        return static_cast<int64_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
    };
    const int64_t ox = offset(m_sidesOffsetX), oy = offset(m_sidesOffsetY);

    // Each border is the part's tile size less the offset, never below zero: a 12-pixel edge with
    // offset 5 leaves a 7-pixel border, so the centre reaches 5 pixels under that edge.
    const auto inset = [](int64_t edge, int64_t margin) { return int32_t(std::clamp<int64_t>(edge - margin, 0, INT32_MAX)); };
    const int32_t left = inset(tw(LEFT), ox);
    const int32_t top = inset(th(TOP), oy);
    const int32_t right = inset(tw(RIGHT), ox);
    const int32_t bottom = inset(th(BOTTOM), oy);
    // Computed in 64 bits so that even extreme borders give an exact, possibly negative, size; a
    // non-positive size skips the centre.
    const int64_t cw = int64_t(W) - right - left;
    const int64_t ch = int64_t(H) - bottom - top;

    if (const std::shared_ptr<ImageFrame> centre = part(CENTER)) {
        // Border strips become see-through where no part will cover them.
        if (W > 0 && top > 0)
            frame->clearChannels(0, 0, W, top, 8);
        if (left > 0 && H > 0)
            frame->clearChannels(0, 0, left, H, 8);
        if (right > 0 && H > 0)
            frame->clearChannels(W - right, 0, right, H, 8);
        if (W > 0 && bottom > 0)
            frame->clearChannels(0, H - bottom, W, bottom, 8);
        // The middle of the centre part, once, whatever the copy setting; a part smaller than the
        // area gives only the overlap (the copy is clipped to the part).
        if (cw > 0 && ch > 0) {
            // The copy is taken from the part's middle: a 100-pixel part over a 60-pixel area
            // starts at column 20.
            const int64_t cx = (int64_t(tw(CENTER)) - cw) / 2;
            const int64_t cy = (int64_t(th(CENTER)) - ch) / 2;
            centre->copyRect(int32_t(cx), int32_t(cy), int32_t(cw), int32_t(ch), *frame, left, top);
        }
    } else if (cw > 0 && ch > 0) {
        frame->fillRect(left, top, int32_t(cw), int32_t(ch), m_centerColor.argb);
    }

    // Edges use full tile sizes between the adjoining corners' widths, not the insets, so they
    // cover the centre's overlap; an edge is skipped when the corners leave no room.
    if (const auto edge = part(TOP); edge && W - tw(TOP_LEFT) - tw(TOP_RIGHT) > 0)
        tileImage(frame, edge, tw(TOP_LEFT), 0, W - tw(TOP_LEFT) - tw(TOP_RIGHT), th(TOP), false);
    if (const auto edge = part(BOTTOM); edge && W - tw(BOTTOM_LEFT) - tw(BOTTOM_RIGHT) > 0)
        tileImage(frame, edge, tw(BOTTOM_LEFT), H - th(BOTTOM), W - tw(BOTTOM_LEFT) - tw(BOTTOM_RIGHT), th(BOTTOM),
                  false);
    if (const auto edge = part(LEFT); edge && H - th(TOP_LEFT) - th(BOTTOM_LEFT) > 0)
        tileImage(frame, edge, 0, th(TOP_LEFT), tw(LEFT), H - th(TOP_LEFT) - th(BOTTOM_LEFT), false);
    if (const auto edge = part(RIGHT); edge && H - th(TOP_RIGHT) - th(BOTTOM_RIGHT) > 0)
        tileImage(frame, edge, W - tw(RIGHT), th(TOP_RIGHT), tw(RIGHT), H - th(TOP_RIGHT) - th(BOTTOM_RIGHT), false);

    paintCorners(frame, false);
}

} // namespace NX2
