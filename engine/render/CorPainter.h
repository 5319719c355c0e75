#pragma once
// The game's dialog painter: one centre picture cut from the middle of the centre part, reaching
// under the edge parts by a margin, with the edges and corners laid over it. It never snaps the
// dialog's size.

#include "engine/render/DialogPainter.h"

namespace NX2 {

class CorPainter : public DialogPainter {
public:
    CorPainter() = default;
    ~CorPainter() override = default;

    static void registerClass(LuaState* state);

    // The engine painter's keys, then "sides_offset_x" and "sides_offset_y" (view units).
    void setup(const LuaVar& description) override;
    // Painted at the content scale, not fitted.
    std::shared_ptr<Image> createImage(float width, float height) override;
    float fitWidth(float width) override { return width; }
    float fitHeight(float height) override { return height; }
    void paintFrame(ImageFrame* frame) override;

    int32_t getSidesOffsetX() const { return m_sidesOffsetX; }
    int32_t getSidesOffsetY() const { return m_sidesOffsetY; }

private:
    int32_t m_sidesOffsetX = 0;
    int32_t m_sidesOffsetY = 0;
};

} // namespace NX2
