#include "engine/resources/ImageFrame.h"

#include "engine/render/ImageData.h"

namespace NX2 {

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
    sw = sizeWidth != 0 ? sizeWidth : width + rx;
    sh = sizeHeight != 0 ? sizeHeight : height + ry;
    ow = untrimmedWidth != 0 ? untrimmedWidth : sw;
    oh = untrimmedHeight != 0 ? untrimmedHeight : sh;
    updateTexCoords();
}

void ImageFrame::updateTexCoords()
{
    if (!texture || texture->getTextureWidth() < 1 || texture->getTextureHeight() < 1)
        return;
    const float tw = static_cast<float>(texture->getTextureWidth());
    const float th = static_cast<float>(texture->getTextureHeight());
    u = static_cast<float>(x) / tw;
    v = static_cast<float>(y) / th;
    uSize = static_cast<float>(width) / tw;
    vSize = static_cast<float>(height) / th;
}

} // namespace NX2
