#pragma once
// One frame of an image: a rectangle of shared texture data, placed inside an untrimmed cell.

#include "engine/script/BaseObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

class ImageData;
class LuaVar;

class ImageFrame : public BaseObject {
public:
    ImageFrame() = default;
    ImageFrame(const ImageFrame& other) = default;
    // Rectangle by readRect; sw, sh (default width, height), ow, oh (default sw, sh), rx, ry.
    explicit ImageFrame(const LuaVar& description);
    // A rectangle width or height of 0 takes the data's content width or height.
    ImageFrame(const std::shared_ptr<ImageData>& data, int32_t rectX, int32_t rectY, int32_t rectWidth,
               int32_t rectHeight, int32_t untrimmedWidth, int32_t untrimmedHeight, int32_t offsetX, int32_t offsetY,
               int32_t sizeWidth, int32_t sizeHeight);
    ~ImageFrame() override = default;

    // Sets the texture and recomputes the texture coordinates.
    void setImageData(const std::shared_ptr<ImageData>& data);
    // Zero sizes take their defaults: sw = width + rx, sh = height + ry, ow = sw, oh = sh.
    void setGeometry(int32_t rectX, int32_t rectY, int32_t rectWidth, int32_t rectHeight, int32_t untrimmedWidth,
                     int32_t untrimmedHeight, int32_t offsetX, int32_t offsetY, int32_t sizeWidth, int32_t sizeHeight);
    // x|[1], y|[2], width|w|[3], height|h|[4], then minX/minY/maxX/maxY; numbers only.
    void readRect(const LuaVar& table);
    // sw, sh, ow, oh, rx and ry multiplied by factor (truncated).
    void scaleBy(float factor);

    // Pixel operations on the texture, positions relative to this frame's rectangle; every
    // rectangle is clipped to both frames and to the texture. False when a lock fails.
    bool copyRect(int32_t x, int32_t y, int32_t w, int32_t h, ImageFrame& target, int32_t tx, int32_t ty) const;
    bool fillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color);
    // flags: 8 alpha, 4 red, 2 green, 1 blue.
    bool clearChannels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
    // This frame's pixels from its top-left corner blended over the target at (tx, ty).
    bool blendInto(int32_t w, int32_t h, ImageFrame& target, int32_t tx, int32_t ty, float opacity) const;
    // One 32-bit pixel of the frame (0 outside it or without texture memory).
    uint32_t getPixel(int32_t x, int32_t y) const;

    // One bit per pixel of the rectangle, set where alpha >= threshold × 255 + 0.5.
    bool buildAlphaBits(float threshold);
    // (x, y) less (rx, ry); any set bit within radius, or any pixel inside when there are no bits.
    bool hitTestAlphaBits(int32_t x, int32_t y, int32_t radius) const;
    bool hasAlphaBits() const { return alphaBits && !alphaBits->empty(); }

    std::shared_ptr<ImageData> texture;
    // Shared by copies of the frame; empty until built.
    std::shared_ptr<std::vector<uint8_t>> alphaBits;
    // The source rectangle in the texture, in pixels.
    int32_t x = 0, y = 0, width = 0, height = 0;
    // The drawn extent.
    int32_t sw = 0, sh = 0;
    // The untrimmed size.
    int32_t ow = 0, oh = 0;
    // Where the source rectangle lies inside the untrimmed cell.
    int32_t rx = 0, ry = 0;
    // The source rectangle in texture coordinates.
    float u = 0.0f, v = 0.0f, uSize = 1.0f, vSize = 1.0f;

private:
    void updateTexCoords();
};

} // namespace NX2
