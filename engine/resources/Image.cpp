/*
 * Builds an image's frames and lays them out. readProperties takes the scale and either an
 * explicit frame list or a grid shape from a script description. setImageData then attaches the
 * texture and, for a grid, cuts it into equal cells. Frames are held by shared_ptr, and the copy
 * constructor makes new frame objects, so editing a copy's frames leaves the template's alone.
 * Both readProperties and setImageData end by scaling each frame's sizes by m_scale.
 */
#include "engine/resources/Image.h"

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/render/ImageData.h"
#include "engine/resources/ImageFrame.h"
#include "engine/script/LuaVar.h"

#include <algorithm>

namespace NX2 {

// The base object is constructed fresh, not copied.
Image::Image(const Image& templ)
    : BaseObject()
    , m_cols(templ.m_cols)
    , m_scale(templ.m_scale)
{
    // Each frame is a new object. The texture and alpha bits stay shared through the frame's own
    // shared pointers.
    m_frames.reserve(templ.m_frames.size());
    for (const auto& frame : templ.m_frames)
        m_frames.push_back(std::make_shared<ImageFrame>(*frame));
}

Image::Image(const std::shared_ptr<ImageData>& data, int32_t frameCount)
{
    // Frames must exist before setImageData, which only lays out frames already present; the
    // default cols of 1 makes a single-column grid.
    setFrameCount(frameCount);
    setImageData(data);
}

std::shared_ptr<ImageFrame> Image::getFrame(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_frames.size()))
        return nullptr;
    return m_frames[size_t(index)];
}

void Image::setFrameCount(int32_t n)
{
    m_frames.clear();
    for (int32_t i = 0; i < n; ++i)
        m_frames.push_back(std::make_shared<ImageFrame>());
}

void Image::readProperties(const LuaVar& description)
{
    // The scale is reset to 1 and recomputed on each read. A window that is not fixed width scales
    // by height, otherwise by width. Example: built for 720 rows with createdHeight 1440 gives
    // 0.5.
    m_scale = 1.0f;
    const GameWindow* window = Application::getInstance() ? Application::getInstance()->getGameWindow() : nullptr;
    if (window) {
        float created = 0.0f;
        if (!window->isFixedWidth()) {
            if (description.readFloat("createdHeight", created) && created != 0.0f)
                m_scale = float(window->getBuiltForHeight()) / created;
        } else if (description.readFloat("createdWidth", created) && created != 0.0f) {
            m_scale = float(window->getBuiltForWidth()) / created;
        }
    }

    const LuaVar list = description["f"].toLuaVar();
    if (list.isTable()) {
        // A cols of -1 marks an explicit list, so setImageData keeps these rectangles instead of
        // cutting grid cells.
        m_cols = -1;
        m_frames.clear();
        for (int i = 1, n = list.length(); i <= n; ++i)
            m_frames.push_back(std::make_shared<ImageFrame>(list.at(i)));
    } else {
        m_cols = 1;
        // cols alone gives that many frames in one row. frames with rows gives cols = ceil(frames
        // / rows), so 10 frames in 3 rows gives 4 cols. rows without frames gives frames = cols ×
        // rows.
        int32_t frames = 1, rows = 1;
        if (description.readInt("cols", m_cols))
            frames = m_cols;
        if (description.readInt("frames", frames)) {
            if (description.readInt("rows", rows) && rows != 0)
                m_cols = (frames + rows - 1) / rows;
        } else if (description.readInt("rows", rows)) {
            frames = m_cols * rows;
        }
        // At least one full row of frames is made, even when frames is smaller than cols.
        setFrameCount(std::max(frames, m_cols));
    }

    int32_t w = 0;
    if (description.readInt("w", w)) {
        int32_t h = 0;
        description.readInt("h", h);
        for (const auto& frame : m_frames) {
            // A zero w or h makes each frame's drawn size its untrimmed size.
            frame->ow = w != 0 ? w : frame->sw;
            frame->oh = h != 0 ? h : frame->sh;
        }
    }
    for (const auto& frame : m_frames)
        frame->scaleBy(m_scale);
}

void Image::setImageData(const std::shared_ptr<ImageData>& data)
{
    const auto n = int32_t(m_frames.size());
    // With a null texture or a list layout, frames only take the texture.
    const bool grid = data && m_cols >= 1;
    int32_t cellWidth = 0, cellHeight = 0;
    if (grid) {
        // Example: 10 frames in 4 columns over a 256×192 texture give 3 rows and 64×64 cells, and
        // frame 5 sits at (64, 64).
        const int32_t rows = (n + m_cols - 1) / m_cols;
        cellWidth = data->getWidth() / m_cols;
        cellHeight = rows > 0 ? data->getHeight() / rows : 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        ImageFrame& frame = *m_frames[size_t(i)];
        frame.setImageData(data);
        if (grid)
            frame.setGeometry(cellWidth * (i % m_cols), cellHeight * (i / m_cols), cellWidth, cellHeight, 0, 0, 0, 0, 0,
                              0);
        frame.scaleBy(m_scale);
    }
}

} // namespace NX2
