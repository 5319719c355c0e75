#pragma once
// One frame of an image: a rectangle of shared texture data, placed inside an untrimmed cell.

#include <cstdint>
#include <memory>

namespace NX2 {

class ImageData;

class ImageFrame {
public:
    ImageFrame() = default;
    virtual ~ImageFrame() = default;

    // Sets the texture and recomputes the texture coordinates.
    void setImageData(const std::shared_ptr<ImageData>& data);
    // Zero sizes take their defaults: sw = width + rx, sh = height + ry, ow = sw, oh = sh.
    void setGeometry(int32_t rectX, int32_t rectY, int32_t rectWidth, int32_t rectHeight, int32_t untrimmedWidth,
                     int32_t untrimmedHeight, int32_t offsetX, int32_t offsetY, int32_t sizeWidth, int32_t sizeHeight);

    std::shared_ptr<ImageData> texture;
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
