/*
 * Holds one frame's rectangle, its drawn and untrimmed sizes and its texture coordinates, and
 * edits pixels of the shared texture or hit-tests its alpha. Setting the texture or the geometry
 * ends in updateTexCoords, so u, v, uSize and vSize follow x, y, width and height whenever a
 * texture is present. Pixel operations lock the texture with ScopedLock, and copyRect, fillRect,
 * clearChannels and blendInto go through forEachRow or forEachRowPair, which clip with clipToFrame
 * and hand raw 32-bit rows to a per-row lambda. buildAlphaBits packs the texture's alpha into a
 * bitmap that hitTestAlphaBits later reads without touching the texture.
 */
#include "engine/resources/ImageFrame.h"

#include "engine/app/Numeric.h"
#include "engine/render/ImageData.h"
#include "engine/script/LuaVar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NX2 {

namespace {

// A rectangle in texture pixels.
struct Span {
    int32_t x, y, w, h;
};

// The frame-relative rectangle, clipped to the frame and to the texture, in texture pixels; the
// amount cut from the left and top is reported so a partner rectangle can follow.
Span clipToFrame(const ImageFrame& frame, int32_t x, int32_t y, int32_t w, int32_t h, int32_t& cutX, int32_t& cutY)
{
    // Each far edge is the nearest of the requested edge, the frame's edge and the texture's edge,
    // all in frame coordinates. Example: a frame at x 100, width 50, in a 128-wide texture, asked
    // for x 10 and w 60, gives right = min(70, 50, 28) = 28.
    const int32_t right = std::min({x + w, frame.width, frame.texture->getTextureWidth() - frame.x});
    const int32_t bottom = std::min({y + h, frame.height, frame.texture->getTextureHeight() - frame.y});
    // Continuing the example: left = max(10, 0, -100) = 10, so cutX is 0 and the span is x 110,
    // width 18.
    const int32_t left = std::max({x, 0, -frame.x});
    const int32_t top = std::max({y, 0, -frame.y});
    cutX = left - x;
    cutY = top - y;
    // An empty result has zero width or height, never negative, so the row loops run zero times.
    return {frame.x + left, frame.y + top, std::max(0, right - left), std::max(0, bottom - top)};
}

uint32_t* pixelRow(const ImageData& data, int32_t y)
{
    // Rows are found by the pitch in bytes, which can exceed width × 4; pixels are read as 32-bit
    // words.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.getBits()) + size_t(y) * size_t(data.getPitch()));
}

// Locks for reading and writing (a partial write must keep the rest of the texture).
class ScopedLock {
public:
    // Null data or a failed lock leaves m_locked false, so the destructor does not unlock.
    ScopedLock(ImageData* data, uint32_t flags) : m_data(data), m_locked(data && data->lock(flags)) {}
    ~ScopedLock()
    {
        if (m_locked)
            m_data->unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    // A lock can succeed without a buffer, and that also counts as failure.
    bool ok() const { return m_locked && m_data->getBits(); }

private:
    ImageData* m_data;
    bool m_locked;
};

constexpr uint32_t kReadWrite = Lockable::LOCK_READ | Lockable::LOCK_WRITE;

} // namespace

ImageFrame::ImageFrame(const LuaVar& description)
{
    // Each default is taken before its override is read. sw and sh default to the rectangle, then
    // ow and oh default to the sw and sh just read.
    readRect(description);
    sw = width;
    sh = height;
    description.readInt("sw", sw);
    description.readInt("sh", sh);
    ow = sw;
    oh = sh;
    description.readInt("ow", ow);
    description.readInt("oh", oh);
    description.readInt("rx", rx);
    description.readInt("ry", ry);
}

ImageFrame::ImageFrame(const std::shared_ptr<ImageData>& data, int32_t rectX, int32_t rectY, int32_t rectWidth,
                       int32_t rectHeight, int32_t untrimmedWidth, int32_t untrimmedHeight, int32_t offsetX,
                       int32_t offsetY, int32_t sizeWidth, int32_t sizeHeight)
    : texture(data)
{
    // A width or height of 0 stands for the whole data along that axis.
    if (data && rectWidth == 0)
        rectWidth = data->getWidth();
    if (data && rectHeight == 0)
        rectHeight = data->getHeight();
    setGeometry(rectX, rectY, rectWidth, rectHeight, untrimmedWidth, untrimmedHeight, offsetX, offsetY, sizeWidth,
                sizeHeight);
}

void ImageFrame::setImageData(const std::shared_ptr<ImageData>& data)
{
    texture = data;
    updateTexCoords();
}

void ImageFrame::setGeometry(int32_t rectX, int32_t rectY, int32_t rectWidth, int32_t rectHeight,
                             int32_t untrimmedWidth, int32_t untrimmedHeight, int32_t offsetX, int32_t offsetY,
                             int32_t sizeWidth, int32_t sizeHeight)
{
    x = rectX;
    y = rectY;
    width = rectWidth;
    height = rectHeight;
    rx = offsetX;
    ry = offsetY;
    // Example: width 30 and rx 5 with sizeWidth 0 give sw 35; untrimmedWidth 0 then gives ow 35.
    sw = sizeWidth != 0 ? sizeWidth : width + rx;
    sh = sizeHeight != 0 ? sizeHeight : height + ry;
    ow = untrimmedWidth != 0 ? untrimmedWidth : sw;
    oh = untrimmedHeight != 0 ? untrimmedHeight : sh;
    updateTexCoords();
}

void ImageFrame::readRect(const LuaVar& table)
{
    // The named key is tried first, then the array slot, so {10, 20, 30, 40} and {x = 10, y = 20,
    // w = 30, h = 40} read the same.
    if (!table.readInt("x", x))
        table.getIntAt(1, x);
    if (!table.readInt("y", y))
        table.getIntAt(2, y);
    if (!table.readInt("width|w", width))
        table.getIntAt(3, width);
    if (!table.readInt("height|h", height))
        table.getIntAt(4, height);
    int32_t edge = 0;
    // Edges override x and y and account for a negative size, and a max edge is applied after a
    // min edge. Example: width 30 with maxX 100 gives x 70; width -30 with minX 100 gives x 130.
    if (table.readInt("minX", edge))
        x = width < 0 ? edge - width : edge;
    if (table.readInt("minY", edge))
        y = height < 0 ? edge - height : edge;
    if (table.readInt("maxX", edge))
        x = width < 0 ? edge : edge - width;
    if (table.readInt("maxY", edge))
        y = height < 0 ? edge : edge - height;
}

void ImageFrame::scaleBy(float factor)
{
    // Each value is truncated toward zero, so 35 × 0.5 gives 17.
    for (int32_t* value : {&sw, &sh, &ow, &oh, &rx, &ry})
        *value = int32_t(float(*value) * factor);
}

void ImageFrame::updateTexCoords()
{
    // With no texture or an empty one, the coordinates keep their previous values and no division
    // by zero happens.
    if (!texture || texture->getTextureWidth() < 1 || texture->getTextureHeight() < 1)
        return;
    const float tw = static_cast<float>(texture->getTextureWidth());
    const float th = static_cast<float>(texture->getTextureHeight());
    u = static_cast<float>(x) / tw;
    v = static_cast<float>(y) / th;
    uSize = static_cast<float>(width) / tw;
    vSize = static_cast<float>(height) / th;
}

namespace {

// Locks the frame's texture for reading and writing (a partial write keeps the rest) and calls
// op(row pointer, count) for every row of the clipped rectangle.
template <typename RowOp>
bool forEachRow(const ImageFrame& frame, int32_t x, int32_t y, int32_t w, int32_t h, RowOp op)
{
    if (!frame.texture)
        return false;
    // One lock covers every row of the operation.
    ScopedLock lock(frame.texture.get(), kReadWrite);
    if (!lock.ok())
        return false;
    int32_t cutX, cutY;
    // Only the clipped span is used; the cut amounts matter only when two rectangles must stay
    // aligned.
    const Span span = clipToFrame(frame, x, y, w, h, cutX, cutY);
    for (int32_t row = 0; row < span.h; ++row)
        op(pixelRow(*frame.texture, span.y + row) + span.x, span.w);
    return true;
}

// Locks a source and a target frame (one lock when they share a texture), clips the source
// rectangle to both, and calls op(source row, target row, count) for every row; bottom-up when
// asked, so an overlapping move never reads a row it has already written.
template <typename RowOp>
bool forEachRowPair(const ImageFrame& from, int32_t sx, int32_t sy, int32_t w, int32_t h, const ImageFrame& to,
                    int32_t tx, int32_t ty, RowOp op)
{
    if (!from.texture || !to.texture)
        return false;
    // When both frames share a texture, the source lock is given null, which ScopedLock treats as
    // not locked, so the texture is locked only once.
    const bool same = from.texture == to.texture;
    ScopedLock targetLock(to.texture.get(), kReadWrite);
    ScopedLock sourceLock(same ? nullptr : from.texture.get(), Lockable::LOCK_READ);
    if (!targetLock.ok() || (!same && !sourceLock.ok()))
        return false;
    int32_t cutX, cutY;
    // The source is clipped first, and its cut shifts the target's start so the pair stays
    // aligned. The target's own cut is then added to the source's start. Example: sx -4 also moves
    // the target start right by 4.
    Span source = clipToFrame(from, sx, sy, w, h, cutX, cutY);
    const Span target = clipToFrame(to, tx + cutX, ty + cutY, source.w, source.h, cutX, cutY);
    source.x += cutX;
    source.y += cutY;
    // The target's cut is subtracted here because the source span was sized before that cut was
    // known.
    const int32_t cols = std::min(source.w - cutX, target.w);
    const int32_t rows = std::min(source.h - cutY, target.h);
    // Rows go bottom-up only when source and target share a texture and the target lies lower.
    // Overlap within one row is left to memmove in copyRect.
    const bool bottomUp = same && target.y > source.y;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t row = bottomUp ? rows - 1 - i : i;
        op(pixelRow(*from.texture, source.y + row) + source.x, pixelRow(*to.texture, target.y + row) + target.x, cols);
    }
    return true;
}

} // namespace

bool ImageFrame::copyRect(int32_t sx, int32_t sy, int32_t w, int32_t h, ImageFrame& target, int32_t tx, int32_t ty) const
{
    return forEachRowPair(*this, sx, sy, w, h, target, tx, ty, [](const uint32_t* from, uint32_t* to, int32_t count) {
        if (count > 0)
            std::memmove(to, from, size_t(count) * 4);
    });
}

bool ImageFrame::fillRect(int32_t fx, int32_t fy, int32_t w, int32_t h, uint32_t color)
{
    // The color is written as a raw 32-bit word in the texture's own byte order.
    return forEachRow(*this, fx, fy, w, h, [color](uint32_t* row, int32_t count) { std::fill_n(row, count, color); });
}

bool ImageFrame::clearChannels(int32_t fx, int32_t fy, int32_t w, int32_t h, uint32_t flags)
{
    // Each flag clears one byte of the 0xAARRGGBB word. Example: flags 9 (alpha and blue) leave
    // keep = 0x00FFFF00.
    uint32_t keep = 0xFFFFFFFFu;
    if (flags & 8)
        keep &= 0x00FFFFFFu;
    if (flags & 4)
        keep &= 0xFF00FFFFu;
    if (flags & 2)
        keep &= 0xFFFF00FFu;
    if (flags & 1)
        keep &= 0xFFFFFF00u;
    return forEachRow(*this, fx, fy, w, h, [keep](uint32_t* row, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            row[i] &= keep;
    });
}

bool ImageFrame::blendInto(int32_t w, int32_t h, ImageFrame& target, int32_t tx, int32_t ty, float opacity) const
{
    // Zero opacity changes nothing and locks nothing, and it still reports success.
    if (opacity == 0.0f)
        return true;
    // Opacity becomes a fraction of 256, so 0.5 gives 128.
    const auto o256 = uint32_t(std::lround(double(opacity) * 256.0));
    return forEachRowPair(*this, 0, 0, w, h, target, tx, ty, [o256](const uint32_t* s, uint32_t* d, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t src = s[i];
            // The source alpha is scaled by opacity: alpha 200 at 128 gives 100.
            const uint32_t a = (src >> 24) * o256 / 256;
            if (a == 0)
                continue;
            const uint32_t da = d[i] >> 24;
            // Over a fully transparent pixel, or when the scaled alpha is at least 254, the source
            // pixel replaces the target unchanged, with its own unscaled alpha.
            if (da == 0 || a >= 254) {
                d[i] = src;
                continue;
            }
            // f is the source's share of the colour, out of 256. Example: da 100 and a 100 give f
            // 128, and alpha out = min(255, 100 + 100 × 128 / 256) = 150.
            const uint32_t f = 256 * a / (da + a);
            uint32_t out = std::min<uint32_t>(255, da + a * f / 256) << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t dc = (d[i] >> shift) & 0xFF;
                const uint32_t sc = (src >> shift) & 0xFF;
                // Each colour channel mixes dc and sc by f; the byte mask keeps each result in its
                // own byte.
                out |= ((dc * (255 - f) + sc * f) / 256 & 0xFF) << shift;
            }
            d[i] = out;
        }
    });
}

uint32_t ImageFrame::getPixel(int32_t px, int32_t py) const
{
    // Bounds against the frame are checked before locking; the clip then also rejects pixels that
    // lie outside the texture.
    if (!texture || px < 0 || py < 0 || px >= width || py >= height)
        return 0;
    ScopedLock lock(texture.get(), Lockable::LOCK_READ);
    int32_t cutX, cutY;
    const Span span = clipToFrame(*this, px, py, 1, 1, cutX, cutY);
    if (!lock.ok() || span.w < 1 || span.h < 1)
        return 0;
    return pixelRow(*texture, span.y)[span.x];
}

bool ImageFrame::buildAlphaBits(float threshold)
{
    ScopedLock lock(texture.get(), Lockable::LOCK_READ);
    // On failure any earlier bits are dropped, so hitTestAlphaBits falls back to counting the
    // whole rectangle as a hit.
    if (!texture || !lock.ok() || width <= 0 || height <= 0) {
        alphaBits.reset();
        return false;
    }
    // The threshold is a script's: a huge one is held to the byte's range (NaN never gets here).
    const auto t8 = uint32_t(heldToInt(threshold * 255.0f + 0.5f, 0, 255, 128));
    // The bitmap covers the full frame, row by row, most significant bit first. Pixels clipped
    // away by the texture stay clear.
    auto bits = std::make_shared<std::vector<uint8_t>>((size_t(width) * size_t(height) + 7) / 8, 0);
    int32_t cutX, cutY;
    const Span span = clipToFrame(*this, 0, 0, width, height, cutX, cutY);
    for (int32_t row = 0; row < span.h; ++row) {
        const uint32_t* p = pixelRow(*texture, span.y + row) + span.x;
        for (int32_t col = 0; col < span.w; ++col) {
            if ((p[col] >> 24) < t8)
                continue;
            // k indexes the frame, not the span, so the cut is added back. Example: width 50, row
            // 2, col 3 gives k 103, which is byte 12, bit mask 0x01.
            const size_t k = size_t(row + cutY) * size_t(width) + size_t(col + cutX);
            (*bits)[k / 8] |= uint8_t(0x80u >> (k % 8));
        }
    }
    alphaBits = std::move(bits);
    return true;
}

bool ImageFrame::hitTestAlphaBits(int32_t px, int32_t py, int32_t radius) const
{
    // Callers pass positions in the untrimmed cell; the offset moves them into the source
    // rectangle.
    px -= rx;
    py -= ry;
    const bool bits = hasAlphaBits();
    // The loops are clamped to the rectangle, so a point farther than radius outside it runs no
    // iteration and misses.
    for (int32_t ty = std::max(py - radius, 0); ty <= std::min(py + radius, height - 1); ++ty)
        for (int32_t tx = std::max(px - radius, 0); tx <= std::min(px + radius, width - 1); ++tx) {
            if (!bits)
                return true;
            const size_t k = size_t(ty) * size_t(width) + size_t(tx);
            // The size check keeps a bitmap built for other dimensions from being read past its
            // end.
            if (k / 8 < alphaBits->size() && ((*alphaBits)[k / 8] & (0x80u >> (k % 8))))
                return true;
        }
    return false;
}

} // namespace NX2
