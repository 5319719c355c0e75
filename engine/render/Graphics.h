#pragma once
// The drawing context of one render target for one frame. Drawables copy their draw state into
// it and ask it to draw; it combines that state with its stacks of colours, matrices, clip
// shapes and shaders, clips, and writes the result into the renderer's shared buffers as batch
// entries, which it hands to the renderer at the end of the frame. Everything it keeps is
// reused from draw to draw and frame to frame, so a steady frame allocates nothing.

#include "engine/render/BatchEntry.h"
#include "engine/render/Clipping.h"
#include "engine/render/GraphicsSettings.h"

#include <memory>
#include <vector>

namespace NX2 {

class ImageFrame;
struct BufferVertex;
class Renderer;
class iRenderTarget;

class Graphics : public GraphicsSettings {
public:
    static constexpr int32_t INITIAL_BATCH_SIZE = 20;
    static constexpr int32_t BATCH_GROWTH = 100;
    // The frame's base clip is the view grown by this much on every side.
    static constexpr float VIEW_MARGIN = 1024.0f;

    Graphics(Renderer* renderer, const std::shared_ptr<iRenderTarget>& target);
    ~Graphics() override;

    void copyFrom(const GraphicsSettings& other) override;
    void resetGraphics() override;
    bool multiplyTransform(Matrix3x3& m) override;
    float getNodeX() const override { return m_nodeX; }
    float getNodeY() const override { return m_nodeY; }

    // False when the shared buffers could not be locked (the device is then marked lost).
    bool beginFrame();
    // True when the frame may be presented.
    bool endFrame();

    // Draws the copied draw state by its draw style.
    void draw();
    void fillRect(const RectangleF& rect);
    void drawOutline();
    void drawLine(float x1, float y1, float x2, float y2);
    void fillQuad();
    void drawQuad(const Quad& quad, const ImageFrame* frame, bool alphaBlend);
    void drawPolygons(const ClipResult& result, const ImageFrame* frame, bool alphaBlend);
    bool prepareQuad(Quad& out, bool trim);

    Color getColor() const;
    void pushColor(const Color& c);
    void pushAlpha(float a);
    void pushTint(float r, float g, float b);
    void popColor() { m_colorStack.pop_back(); }

    void pushMatrix(const Matrix3x3& m);
    void pushTranslation(float x, float y);
    // Puts m on the stack as it is, not multiplied by the top (screen-space drawing).
    void appendMatrix(const Matrix3x3& m) { m_matrixStack.push_back(m); }
    void popMatrix() { m_matrixStack.pop_back(); }

    void pushClipRect(const RectangleF& rect);
    void pushClipShape(const Fans_t& shape);
    void popClip();
    const Fans_t& getClipShape() const { return *m_clipStack[m_clipDepth - 1]; }

    void pushVertexShader(const std::shared_ptr<Shader>& shader) { m_vertexShaderStack.push_back(shader); }
    void popVertexShader() { m_vertexShaderStack.pop_back(); }
    void pushPixelShader(const std::shared_ptr<Shader>& shader) { m_pixelShaderStack.push_back(shader); }
    void popPixelShader() { m_pixelShaderStack.pop_back(); }
    std::shared_ptr<Shader> getVertexShader() const;
    std::shared_ptr<Shader> getPixelShader() const;

    // Reserves room for v vertices and n indices; an entry without buffers got no room.
    BatchEntry& addBatchEntry(uint32_t vertices, uint32_t indices);
    // An untextured line entry; its first vertex to write, or null when none could be reserved.
    BufferVertex* addLineEntry(uint32_t vertices, int32_t shape);
    void resizeBatch(size_t count);
    // Hands the used entries to the renderer, merging neighbours that draw alike.
    void flush();

    bool isInFrame() const { return m_inFrame; }
    uint32_t getUsedEntries() const { return m_usedEntries; }
    size_t getBatchSize() const { return m_batch.size(); }
    size_t getBatchCapacity() const { return m_batch.capacity(); }
    const RectangleF& getViewRect() const { return m_viewRect; }
    const std::shared_ptr<iRenderTarget>& getRenderTarget() const { return m_renderTarget; }

private:
    // Fills the entry's texture, shaders and blend state the way every triangle draw does.
    void setTriangleState(BatchEntry& entry, const ImageFrame* frame, bool alphaBlend) const;
    void drawClipped(const Quad& quad, const ImageFrame* frame, bool alphaBlend, int clipClass, uint32_t mask);
    void drawShapeFilled(int clipClass);
    Fans_t& nextClipSlot();
    void relockForOuterFrame(bool failed);

    std::shared_ptr<iRenderTarget> m_renderTarget;
    Renderer* m_renderer;
    // Slots beyond m_clipDepth are kept for reuse.
    std::vector<std::shared_ptr<Fans_t>> m_clipStack;
    size_t m_clipDepth = 1;
    Fans_t m_newClip;
    std::vector<Matrix3x3> m_matrixStack;
    std::vector<Color> m_colorStack;
    std::vector<std::shared_ptr<Shader>> m_vertexShaderStack;
    std::vector<std::shared_ptr<Shader>> m_pixelShaderStack;
    RectangleF m_viewRect;
    Quad m_workQuad;
    ClipResult m_clipResult;
    std::vector<BatchEntry> m_batch;
    uint32_t m_usedEntries = 0;
    bool m_inFrame = false;
    float m_nodeX = 0.0f;
    float m_nodeY = 0.0f;
};

} // namespace NX2
