#pragma once
// What sprites, widgets, fonts and painters draw: a list of frames of one texture, laid out as a
// grid (cols) or as an explicit list (cols -1), with the scale between the size the picture was
// made for and the size the content is laid out for.

#include "engine/script/BaseObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NX2 {

class ImageData;
class ImageFrame;
class LuaVar;

class Image : public BaseObject {
public:
    Image() = default;
    // New frames copied from the template's, same cols and scale.
    Image(const Image& templ);
    Image& operator=(const Image&) = delete;
    // cols 1, scale 1, frameCount frames given the data.
    Image(const std::shared_ptr<ImageData>& data, int32_t frameCount);
    ~Image() override = default;

    // The frame layout of a description: scale from createdWidth / createdHeight, a frame list
    // ("f") or a grid (cols, frames, rows), untrimmed sizes ("w", "h").
    virtual void readProperties(const LuaVar& description);

    // Empty outside 0 .. count - 1.
    std::shared_ptr<ImageFrame> getFrame(int32_t index) const;
    std::shared_ptr<ImageFrame> getFirstFrame() const { return getFrame(0); }
    int32_t getFrameCount() const { return int32_t(m_frames.size()); }
    // Replaces every frame by n empty ones.
    void setFrameCount(int32_t n);
    // Gives every frame the texture; a grid is laid out anew over it, and every frame is scaled.
    void setImageData(const std::shared_ptr<ImageData>& data);

    int32_t getCols() const { return m_cols; }
    void setCols(int32_t cols) { m_cols = cols; }
    float getScale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }
    const std::vector<std::shared_ptr<ImageFrame>>& getFrames() const { return m_frames; }

private:
    std::vector<std::shared_ptr<ImageFrame>> m_frames;
    int32_t m_cols = 1;
    float m_scale = 1.0f;
};

} // namespace NX2
