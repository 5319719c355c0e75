/*
 * Gathers one render target's draws for a frame into a batch and hands that batch to the renderer.
 * Callers bracket their draws with beginFrame and endFrame, and frames may nest. The outermost
 * frame locks the renderer's shared vertex and index buffers, and the file-wide list of active
 * contexts tracks which frame is innermost. Draws combine the copied settings with the colour,
 * matrix, clip and shader stacks, then reserve room in the locked buffers through addBatchEntry
 * and write vertices straight into them. endFrame unlocks the buffers, sends the entries to the
 * renderer with flush, and relocks the buffers if an outer frame is still open.
 */
#include "engine/render/Graphics.h"

#include "engine/render/DeviceBuffer.h"
#include "engine/render/ImageData.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/resources/ImageFrame.h"

#include <algorithm>
#include <cmath>

namespace NX2 {

namespace {

// Textured draws pass both the colour and texture-coordinate bits to clipQuad.
constexpr uint32_t MASK_TEXTURED = VERTEX_COLOR | VERTEX_TEXCOORDS;   // 60
// Filled draws pass only the colour bit, since they carry no texture.
constexpr uint32_t MASK_FILLED = VERTEX_COLOR;                        // 12

// Contexts between beginFrame and endFrame, innermost last; only the outermost locks the
// shared buffers for good.
std::vector<Graphics*>& activeContexts()
{
    // This list is shared by every Graphics object, so a nested frame can tell whether the buffers
    // are already locked.
    static std::vector<Graphics*> contexts;
    return contexts;
}

void writeVertex(BufferVertex& out, float x, float y, uint32_t color, float u, float v)
{
    out = {x, y, 0.0f, color, u, v};
}

bool isPureTranslation(const Matrix3x3& m)
{
    // Only the scale/rotation part is tested, so any translation still passes and can be applied
    // as a plain offset.
    return m.m00 == 1.0f && m.m11 == 1.0f && m.m10 == 0.0f && m.m01 == 0.0f;
}

bool nearlyEqual(float a, float b)
{
    // Texture rectangles are compared with this tolerance so that values such as 0.9995 still
    // count as the whole texture.
    return std::fabs(a - b) <= 0.001f;
}

} // namespace

Graphics::Graphics(Renderer* renderer, const std::shared_ptr<iRenderTarget>& target)
    : m_renderTarget(target), m_renderer(renderer), m_batch(INITIAL_BATCH_SIZE)
{
    // Slot 0 holds the frame's base clip, which beginFrame resets on every frame; m_clipDepth
    // starts at 1 to cover it.
    m_clipStack.push_back(std::make_shared<Fans_t>());
}

Graphics::~Graphics()
{
    auto& contexts = activeContexts();
    // Removes every occurrence of this object, so a context destroyed in the middle of a frame
    // leaves no dangling pointer.
    contexts.erase(std::remove(contexts.begin(), contexts.end(), this), contexts.end());
}

void Graphics::copyFrom(const GraphicsSettings& other)
{
    GraphicsSettings::copyFrom(other);
    m_nodeX = other.getNodeX();
    m_nodeY = other.getNodeY();
    // The node keeps its transform until it changes: while it is current, it is this one too.
    const PointF scale = getScale();
    const PointF otherScale = other.getScale();
    // When the scales differ, this context keeps its own matrix rather than taking one built for
    // another scale.
    if (scale.x == otherScale.x && scale.y == otherScale.y)
        adoptMatrix(other);
}

void Graphics::resetGraphics()
{
    GraphicsSettings::resetGraphics();
    // Node offsets are held only here, so they must be cleared together with the base settings.
    m_nodeX = m_nodeY = 0.0f;
}

bool Graphics::multiplyTransform(Matrix3x3& m)
{
    bool tookTop = false;
    // The parent product starts the matrix; with IGNORE_PARENTS_TRANSFORM the own transform is
    // applied alone.
    if (!m_matrixStack.empty() && !hasFlag(IGNORE_PARENTS_TRANSFORM)) {
        m = m_matrixStack.back();
        tookTop = true;
    }
    const bool own = GraphicsSettings::multiplyTransform(m);
    // ceil(x - 0.5) rounds to the nearest whole unit with halves going down: 2.5 becomes 2, and
    // 2.6 becomes 3.
    if (hasFlag(ROUND_POS)) {
        m.m02 = std::ceil(m.m02 - 0.5f);
        m.m12 = std::ceil(m.m12 - 0.5f);
    }
    // The result is true whenever m differs from what the caller passed in, so callers can skip
    // transforming otherwise.
    return tookTop || own;
}

// ---- frames ----

bool Graphics::beginFrame()
{
    m_inFrame = true;
    auto& contexts = activeContexts();
    // Only the outermost frame locks the buffers, with discard; inner frames write into the lock
    // that is already held.
    if (contexts.empty()) {
        VertexBuffer* vertices = m_renderer->getVertexBuffer();
        if (!vertices || !vertices->lock(Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD)) {
            m_renderer->setDeviceLost();
            return false;
        }
        IndexBuffer* indices = m_renderer->getIndexBuffer();
        if (indices && !indices->lock(Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD)) {
            m_renderer->setDeviceLost();
            // The vertex buffer is released again so that a failed begin leaves nothing locked.
            if (!vertices->unlock())
                m_renderer->setDeviceLost();
            return false;
        }
    }
    m_usedEntries = 0;
    contexts.push_back(this);

    float width = 0.0f, height = 0.0f;
    if (m_renderTarget) {
        const ImageData* image = m_renderTarget->getImageData();
        width = static_cast<float>(image ? image->getWidth() : m_renderTarget->width);
        height = static_cast<float>(image ? image->getHeight() : m_renderTarget->height);
    }
    float windowWidth = 0.0f, windowHeight = 0.0f;
    m_renderer->getWindowUnitSize(windowWidth, windowHeight);
    // The view covers the larger of the target and window sizes, so neither one's edge cuts off
    // drawing.
    m_viewRect = RectangleF(0.0f, 0.0f, std::max(width, windowWidth), std::max(height, windowHeight));

    const float grow = VIEW_MARGIN;
    const float growX = m_viewRect.width < 0.0f ? -grow : grow;
    const float growY = m_viewRect.height < 0.0f ? -grow : grow;
    // For an 800x600 view, the base clip becomes (-1024, -1024, 2848, 2648); with a negative size
    // the margin flips sign so the rectangle still grows outward.
    m_clipStack[0]->setRectangle(RectangleF(m_viewRect.x - growX, m_viewRect.y - growY,
                                            m_viewRect.width + 2.0f * growX, m_viewRect.height + 2.0f * growY));
    return true;
}

void Graphics::relockForOuterFrame(bool failed)
{
    // Without discard, the outer frame's vertices written before this nested frame stay in the
    // buffers. Discard is used only when the nested draw failed.
    const uint32_t flags = failed ? (Lockable::LOCK_WRITE | Lockable::LOCK_DISCARD) : Lockable::LOCK_WRITE;
    VertexBuffer* vertices = m_renderer->getVertexBuffer();
    if (!vertices || !vertices->lock(flags))
        m_renderer->setDeviceLost();
    IndexBuffer* indices = m_renderer->getIndexBuffer();
    if (indices && !indices->lock(flags))
        m_renderer->setDeviceLost();
}

bool Graphics::endFrame()
{
    m_inFrame = false;
    VertexBuffer* vertices = m_renderer->getVertexBuffer();
    // The buffers must be unlocked before the renderer draws from them, which the flush below
    // does.
    if (!vertices || !vertices->unlock())
        m_renderer->setDeviceLost();
    IndexBuffer* indices = m_renderer->getIndexBuffer();
    if (!indices || !indices->unlock())
        m_renderer->setDeviceLost();

    bool result = true;
    bool failed = false;
    // Nothing is drawn when no entries were added or the target cannot be prepared; in that case
    // result stays true.
    if (m_usedEntries > 0 && m_renderTarget && m_renderTarget->prepare()) {
        m_renderer->setRenderTarget(m_renderTarget);
        m_renderer->beginScene();
        m_renderTarget->beginDraw();
        flush();
        result = m_renderer->endScene();
        if (result)
            m_renderTarget->endDraw();
        failed = !result;
    }
    m_usedEntries = 0;

    auto& contexts = activeContexts();
    // The innermost context is popped, which assumes frames end in the reverse of the order they
    // began.
    if (!contexts.empty())
        contexts.pop_back();
    if (!contexts.empty()) {
        // The outer frame goes on writing into the same buffers, so they are locked again before
        // returning.
        relockForOuterFrame(failed);
        return result;
    }
    // Once the last frame has ended, the renderer is pointed back at its back buffer.
    m_renderer->setRenderTarget(m_renderer->getBackBufferTarget());
    return result;
}

// ---- the batch ----

BatchEntry& Graphics::addBatchEntry(uint32_t vertexCount, uint32_t indexCount)
{
    if (m_usedEntries >= m_batch.size())
        resizeBatch(m_usedEntries + BATCH_GROWTH);
    BatchEntry& entry = m_batch[m_usedEntries];
    VertexBuffer* vertices = m_renderer->getVertexBuffer();
    IndexBuffer* indices = m_renderer->getIndexBuffer();

    // The entry gets no room when a buffer is missing or unlocked, or when the request would pass
    // capacity. With an index capacity of 600 and a position of 594, six indices fail because 600
    // >= 600.
    const bool noRoom =
        !vertices || (vertexCount > 0 && vertices->getLockCount() < 1) ||
        (indexCount > 0 && (!indices || indices->getLockCount() < 1)) ||
        static_cast<int64_t>(vertices->getPosition()) + vertexCount > static_cast<int64_t>(vertices->getCapacity()) ||
        // An index buffer always keeps one slot free.
        (indexCount > 0 && static_cast<int64_t>(indices->getPosition()) + indexCount >=
                               static_cast<int64_t>(indices->getCapacity()));
    if (noRoom) {
        // The slot is returned with null buffers so that callers can test for failure.
        // m_usedEntries is not advanced, so the slot is handed out again next time.
        entry.firstVertex = entry.vertexCount = entry.firstIndex = entry.indexCount = 0;
        entry.vertexBuffer = nullptr;
        entry.indexBuffer = nullptr;
        return entry;
    }
    entry.vertexCount = vertexCount;
    entry.firstVertex = static_cast<uint32_t>(vertices->getPosition());
    entry.vertexBuffer = vertices;
    // Advancing the buffer positions is what reserves the room; the caller fills it through
    // firstVertex and firstIndex.
    vertices->setPosition(vertices->getPosition() + static_cast<int32_t>(vertexCount));
    if (indexCount > 0) {
        entry.indexCount = indexCount;
        entry.firstIndex = static_cast<uint32_t>(indices->getPosition());
        entry.indexBuffer = indices;
        indices->setPosition(indices->getPosition() + static_cast<int32_t>(indexCount));
    } else {
        entry.indexCount = entry.firstIndex = 0;
        entry.indexBuffer = nullptr;
    }
    ++m_usedEntries;
    return entry;
}

void Graphics::resizeBatch(size_t count)
{
    if (count > m_batch.capacity()) {
        // Capacity doubles from at least 16. With a capacity of 20 and a count of 120, it goes 20,
        // 40, 80, 160, and 160 is reserved.
        size_t capacity = std::max<size_t>(16, m_batch.capacity());
        while (capacity < count)
            capacity *= 2;
        m_batch.reserve(capacity);
    }
    m_batch.resize(count);
}

namespace {

bool drawsAlike(const BatchEntry& a, const BatchEntry& b)
{
    if (a.vertexBuffer != b.vertexBuffer || a.indexBuffer != b.indexBuffer || a.kind != b.kind)
        return false;
    // Clear entries are merged only when they clear to the same colour; texture and shader state
    // do not matter for them.
    if (a.kind == BatchEntry::KIND_CLEAR)
        return a.color == b.color;
    return a.texture == b.texture && a.blendMode == b.blendMode && a.alphaBlend == b.alphaBlend &&
           a.vertexShader == b.vertexShader && a.pixelShader == b.pixelShader && a.shape == 0 && b.shape == 0;
}

// A nested frame reserves room between the outer frame's entries, so neighbours in the batch
// need not be neighbours in the buffers.
bool follows(const BatchEntry& a, const BatchEntry& b)
{
    // An entry without an index buffer only needs its vertices to be adjacent.
    return b.firstVertex == a.firstVertex + a.vertexCount &&
           (!a.indexBuffer || b.firstIndex == a.firstIndex + a.indexCount);
}

} // namespace

void Graphics::flush()
{
    for (uint32_t i = 0; i < m_usedEntries;) {
        BatchEntry& entry = m_batch[i];
        uint32_t next = i + 1;
        // Later entries are folded into the first entry of a run by growing its counts. follows
        // therefore checks each next entry against the end of the grown run.
        while (next < m_usedEntries && drawsAlike(entry, m_batch[next]) && follows(entry, m_batch[next])) {
            entry.vertexCount += m_batch[next].vertexCount;
            entry.indexCount += m_batch[next].indexCount;
            ++next;
        }
        m_renderer->draw(entry);
        // The merged entries are skipped; m_usedEntries is cleared by endFrame, so the changed
        // counts are never read again.
        i = next;
    }
}

// ---- colours, matrices, clips, shaders ----

Color Graphics::getColor() const
{
    Color c = m_color;
    if (!m_colorStack.empty()) {
        const Color& top = m_colorStack.back();
        // With IGNORE_PARENTS_ALPHA the parent alpha is dropped, and with IGNORE_PARENTS_COLOR the
        // parent tint is dropped; each flag works on its own.
        c.alpha = hasFlag(IGNORE_PARENTS_ALPHA) ? m_color.alpha : top.alpha * m_color.alpha;
        if (!hasFlag(IGNORE_PARENTS_COLOR)) {
            c.red = top.red * m_color.red;
            c.green = top.green * m_color.green;
            c.blue = top.blue * m_color.blue;
        }
    }
    c.toColor32();
    return c;
}

void Graphics::pushColor(const Color& c)
{
    if (m_colorStack.empty()) {
        m_colorStack.push_back(c);
        return;
    }
    const Color& top = m_colorStack.back();
    // Each slot holds the product of all colours pushed so far, so only the top is ever read.
    // Pushing an alpha of 0.5 twice leaves 0.25 on top.
    m_colorStack.push_back(Color(top.alpha * c.alpha, top.red * c.red, top.green * c.green, top.blue * c.blue));
}

void Graphics::pushAlpha(float a)
{
    if (m_colorStack.empty()) {
        m_colorStack.push_back(Color(a, 1.0f, 1.0f, 1.0f));
        return;
    }
    const Color& top = m_colorStack.back();
    // Only alpha is multiplied; the parent's tint is carried over unchanged.
    m_colorStack.push_back(Color(top.alpha * a, top.red, top.green, top.blue));
}

void Graphics::pushTint(float r, float g, float b)
{
    if (m_colorStack.empty()) {
        m_colorStack.push_back(Color(1.0f, r, g, b));
        return;
    }
    const Color& top = m_colorStack.back();
    // Only the tint is multiplied; the parent's alpha is carried over unchanged.
    m_colorStack.push_back(Color(top.alpha, top.red * r, top.green * g, top.blue * b));
}

void Graphics::pushMatrix(const Matrix3x3& m)
{
    if (m_matrixStack.empty())
        m_matrixStack.push_back(m);
    else
        m_matrixStack.push_back(Matrix3x3::product(m_matrixStack.back(), m));
}

void Graphics::pushTranslation(float x, float y)
{
    // Matrix3x3 is taken to start as the identity, so only the translation terms need setting.
    Matrix3x3 m;
    m.m02 = x;
    m.m12 = y;
    pushMatrix(m);
}

Fans_t& Graphics::nextClipSlot()
{
    // A slot is added only when depth reaches the stack's size; otherwise an earlier shape's
    // storage is reused.
    if (m_clipDepth == m_clipStack.size())
        m_clipStack.push_back(std::make_shared<Fans_t>());
    std::shared_ptr<Fans_t>& slot = m_clipStack[m_clipDepth];
    // A shape someone else still holds is left to them.
    if (slot.use_count() > 1)
        slot = std::make_shared<Fans_t>();
    // The slot is taken by raising the depth; popClip lowers it again without freeing the slot.
    ++m_clipDepth;
    return *slot;
}

void Graphics::pushClipRect(const RectangleF& rect)
{
    // m_newClip is reused as scratch storage, so no shape is allocated for each rectangle.
    m_newClip.setRectangle(rect);
    pushClipShape(m_newClip);
}

void Graphics::pushClipShape(const Fans_t& shape)
{
    // pushClipRect passes m_newClip itself, and copying a shape onto itself is avoided.
    if (&shape != &m_newClip)
        m_newClip = shape;
    // Clip shapes are taken into screen space with the matrix stack's top only. The drawable's own
    // transform is not applied here.
    if (!m_matrixStack.empty())
        m_newClip.transform(m_matrixStack.back());
    // The first clip replaces the frame's base clip instead of cutting it.
    if (m_clipDepth > 1) {
        // The top is read before nextClipSlot raises the depth, because afterwards depth - 1 would
        // name the new slot.
        const Fans_t& top = *m_clipStack[m_clipDepth - 1];
        Fans_t::intersectInto(m_newClip, top, nextClipSlot());
    } else {
        nextClipSlot() = m_newClip;
    }
}

void Graphics::popClip()
{
    // Depth never drops below 1, so the base clip in slot 0 always remains.
    if (m_clipDepth > 1)
        --m_clipDepth;
}

std::shared_ptr<Shader> Graphics::getVertexShader() const
{
    // A shader set on this context wins; the parent's shader is used only when none is set and
    // parents are not ignored.
    if (m_vertexShader || m_vertexShaderStack.empty() || hasFlag(IGNORE_PARENTS_SHADER))
        return m_vertexShader;
    return m_vertexShaderStack.back();
}

std::shared_ptr<Shader> Graphics::getPixelShader() const
{
    if (m_pixelShader || m_pixelShaderStack.empty() || hasFlag(IGNORE_PARENTS_SHADER))
        return m_pixelShader;
    return m_pixelShaderStack.back();
}

// ---- drawing ----

bool Graphics::prepareQuad(Quad& out, bool trim)
{
    if (!m_quad) {
        // Without a quad, out is cleared and false tells the caller that nothing was prepared.
        out.reset();
        return false;
    }
    out = *m_quad;
    const ImageFrame* frame = m_imageFrame.get();
    // The sizes compared are in game units except the source rectangle, which is in texture pixels: a
    // frame painted or scaled for another resolution keeps its unit size, only its trim is applied.
    if (trim && frame && frame->ow != 0 && frame->oh != 0 &&
        (frame->width != frame->ow || frame->height != frame->oh || frame->sw != frame->ow || frame->sh != frame->oh)) {
        const RectangleF b = out.getBounds();
        // Both axes are scaled by the source-to-original size ratio. A frame with ow 100, sw 50
        // and rx 10 gets a scale of 0.5 and an offset of 10.
        const float rx = static_cast<float>(frame->sw) / static_cast<float>(frame->ow);
        const float ry = static_cast<float>(frame->sh) / static_cast<float>(frame->oh);
        // When flipped, the trim offset is measured from the other edge: with the same frame, 100
        // - 10 - 50 gives 40.
        const float ox = static_cast<float>(isFlipHorizontal() ? frame->ow - frame->rx - frame->sw : frame->rx);
        const float oy = static_cast<float>(isFlipVertical() ? frame->oh - frame->ry - frame->sh : frame->ry);
        if (!out.isRectangle()) {
            for (Vertex& corner : out.vertices) {
                // Corners of a non-rectangular quad are scaled about the bounds' origin, so its
                // shape is kept.
                corner.x = (corner.x - b.x) * rx + b.x + ox;
                corner.y = (corner.y - b.y) * ry + b.y + oy;
            }
            out.markStale();
        } else {
            out.setBounds(RectangleF(b.x + ox, b.y + oy, b.width * rx, b.height * ry));
        }
    }
    Matrix3x3 m;
    if (multiplyTransform(m)) {
        // A translation-only matrix just shifts the quad, which avoids a full multiply of each
        // corner.
        if (isPureTranslation(m))
            out.translate(PointF(m.m02, m.m12));
        else
            out.transform(m);
    }
    return true;
}

void Graphics::setTriangleState(BatchEntry& entry, const ImageFrame* frame, bool alphaBlend) const
{
    if (frame)
        entry.setTexture(frame->texture);
    else
        entry.texture.reset();
    entry.setVertexShader(getVertexShader());
    entry.setPixelShader(getPixelShader());
    entry.blendMode = m_blendMode;
    entry.alphaBlend = alphaBlend;
    entry.kind = BatchEntry::KIND_TRIANGLES;
    entry.shape = BatchEntry::SHAPE_LIST;
}

void Graphics::drawClipped(const Quad& quad, const ImageFrame* frame, bool alphaBlend, int clipClass, uint32_t mask)
{
    if (clipClass == CLIP_NONE) {
        drawQuad(quad, frame, alphaBlend);
        return;
    }
    // Partial clips go through m_clipResult. It gives back either a single quad or polygons that
    // are drawn as fans.
    clipQuad(quad, getClipShape(), m_clipResult, mask);
    if (m_clipResult.quad)
        drawQuad(*m_clipResult.quad, frame, alphaBlend);
    else
        drawPolygons(m_clipResult, frame, alphaBlend);
}

void Graphics::draw()
{
    if (m_drawStyle == DRAW_COLOR) {
        fillQuad();
        return;
    }
    if (m_drawStyle == DRAW_LINES) {
        drawOutline();
        return;
    }
    const Color c = getColor();
    const ImageFrame* frame = m_imageFrame.get();
    // Fully transparent colour, a missing frame or a missing quad draws nothing.
    if (c.alpha == 0.0f || !frame || !m_quad)
        return;
    const RectangleF& local = m_quad->getBounds();
    if (local.width <= 0.0f || local.height <= 0.0f)
        return;
    prepareQuad(m_workQuad, true);

    const RectangleF& b = m_workQuad.getBounds();
    const RectangleF& view = m_viewRect;
    const float dx = view.x - b.x;
    const float dy = view.y - b.y;
    // The quad is drawn only if its bounds overlap the view. With a view of (0, 0, 800, 600) and a
    // quad at x -50 with width 40, dx is 50, and 40 > 50 fails, so the quad is skipped.
    if (!(b.width > 0.0f && b.height > 0.0f && view.width >= 0.0f && view.height >= 0.0f && dx + view.width > 0.0f &&
          dy + view.height > 0.0f && b.width > dx && b.height > dy))
        return;

    const int clipClass = hasFlag(IGNORE_CLIP) ? CLIP_NONE : classifyClip(m_workQuad, getClipShape());
    if (clipClass == CLIP_HIDDEN)
        return;

    const RectangleF texRect(frame->u, frame->v, frame->uSize, frame->vSize);
    const RectangleF& tile = m_tileRect;
    // A tile of (0, 0, 1, 1) means the whole frame, so no sub-rectangle needs mapping.
    const bool wholeTile = tile.x == 0.0f && tile.y == 0.0f && tile.width == 1.0f && tile.height == 1.0f;
    const bool wholeTexture = std::fabs(texRect.x) <= 0.001f && nearlyEqual(texRect.width, 1.0f) &&
                              std::fabs(texRect.y) <= 0.001f && nearlyEqual(texRect.height, 1.0f);
    const bool flipH = isFlipHorizontal();
    const bool flipV = isFlipVertical();
    if (wholeTile && wholeTexture && !flipH && !flipV) {
        // The quad's own coordinates stand.
    } else if (wholeTile) {
        m_workQuad.setTexCoords(texRect, flipH, flipV);
    } else if (wholeTexture) {
        m_workQuad.setTexCoords(tile, flipH, flipV);
    } else {
        // The tile is mapped into the frame's part of the texture. A frame of (0.5, 0, 0.25, 0.5)
        // with a tile of (0.5, 0, 0.5, 1) gives (0.625, 0, 0.125, 0.5).
        m_workQuad.setTexCoords(RectangleF(texRect.x + tile.x * texRect.width, texRect.y + tile.y * texRect.height,
                                           tile.width * texRect.width, tile.height * texRect.height),
                                flipH, flipV);
    }
    m_workQuad.multiplyColor(c);

    bool alphaBlend = true;
    // Any translucent colour blends. An opaque colour depends on the blend mode, and for BLEND and
    // COPY it depends on whether the texture has alpha.
    if (!(c.alpha < 1.0f)) {
        switch (m_blendMode) {
        case BLEND:
        case COPY:
            alphaBlend = frame->texture && frame->texture->hasAlpha();
            break;
        case COPY_COLOR:
            alphaBlend = false;
            break;
        default:
            alphaBlend = hasFlag(USE_ALPHA);
            break;
        }
    }
    drawClipped(m_workQuad, frame, alphaBlend, clipClass, MASK_TEXTURED);
}

void Graphics::drawShapeFilled(int clipClass)
{
    if (clipClass == CLIP_HIDDEN)
        return;
    // Filled shapes always blend, because their colour may carry alpha.
    drawClipped(m_workQuad, nullptr, true, clipClass, MASK_FILLED);
}

void Graphics::fillQuad()
{
    if (!m_quad)
        return;
    const RectangleF& local = m_quad->getBounds();
    if (!(local.width > 0.0f && local.height > 0.0f))
        return;
    // Untrimmed, because a fill covers the quad itself rather than a frame's image.
    prepareQuad(m_workQuad, false);
    const int clipClass = hasFlag(IGNORE_CLIP) ? CLIP_NONE : classifyClip(m_workQuad, getClipShape());
    if (clipClass == CLIP_HIDDEN)
        return;
    m_workQuad.multiplyColor(getColor());
    drawShapeFilled(clipClass);
}

void Graphics::fillRect(const RectangleF& rect)
{
    // fillRect draws the given rectangle rather than the copied quad. Only the transform is
    // applied, with no trim.
    m_workQuad.setBounds(rect);
    Matrix3x3 m;
    if (multiplyTransform(m))
        m_workQuad.transform(m);
    const RectangleF& b = m_workQuad.getBounds();
    if (b.width <= 0.0f || b.height <= 0.0f)
        return;
    const int clipClass = hasFlag(IGNORE_CLIP) ? CLIP_NONE : classifyClip(m_workQuad, getClipShape());
    if (clipClass == CLIP_HIDDEN)
        return;
    // The colour is set rather than multiplied, since the rectangle has no vertex colours of its
    // own.
    m_workQuad.setColor(getColor());
    drawShapeFilled(clipClass);
}

void Graphics::drawOutline()
{
    if (!m_quad)
        return;
    const RectangleF& local = m_quad->getBounds();
    if (local.width <= 0.0f || local.height <= 0.0f)
        return;
    prepareQuad(m_workQuad, false);
    m_workQuad.insetForOutline();
    // Five strip vertices close the outline; i % 4 makes the fifth vertex repeat the first corner.
    BufferVertex* out = addLineEntry(5, BatchEntry::SHAPE_STRIP);
    if (!out)
        return;
    const uint32_t color = getColor().argb;
    for (int i = 0; i < 5; ++i) {
        const Vertex& corner = m_workQuad.vertices[i % 4];
        writeVertex(out[i], corner.x, corner.y, color, 0.0f, 0.0f);
    }
}

BufferVertex* Graphics::addLineEntry(uint32_t vertices, int32_t shape)
{
    BatchEntry& entry = addBatchEntry(vertices, 0);
    if (!entry.vertexBuffer)
        return nullptr;
    entry.texture.reset();
    entry.setVertexShader(getVertexShader());
    entry.setPixelShader(getPixelShader());
    entry.blendMode = m_blendMode;
    // The colour may be translucent; blending is the safe choice for lines.
    entry.alphaBlend = true;
    entry.kind = BatchEntry::KIND_LINES;
    entry.shape = shape;
    BufferVertex* out = entry.vertexBuffer->getVertices();
    // The returned pointer already points at the entry's first vertex, so callers write from index
    // 0.
    return out ? out + entry.firstVertex : nullptr;
}

void Graphics::drawLine(float x1, float y1, float x2, float y2)
{
    Matrix3x3 m;
    if (multiplyTransform(m)) {
        // Line ends are transformed one point at a time, because a line has no quad to carry the
        // transform.
        m.transformPoint(x1, y1, x1, y1);
        m.transformPoint(x2, y2, x2, y2);
    }
    BufferVertex* out = addLineEntry(2, BatchEntry::SHAPE_LIST);
    if (!out)
        return;
    const uint32_t color = getColor().argb;
    writeVertex(out[0], x1, y1, color, 0.0f, 0.0f);
    writeVertex(out[1], x2, y2, color, 0.0f, 0.0f);
}

void Graphics::drawQuad(const Quad& quad, const ImageFrame* frame, bool alphaBlend)
{
    const RectangleF& b = quad.getBounds();
    if (b.width <= 0.0f || b.height <= 0.0f)
        return;
    BatchEntry& entry = addBatchEntry(4, 6);
    // Both buffers are required. Without room the quad is dropped silently.
    if (!entry.vertexBuffer || !entry.indexBuffer)
        return;
    setTriangleState(entry, frame, alphaBlend);
    BufferVertex* vertices = entry.vertexBuffer->getVertices();
    if (vertices) {
        vertices += entry.firstVertex;
        for (int i = 0; i < 4; ++i) {
            const Vertex& corner = quad.vertices[i];
            writeVertex(vertices[i], corner.x, corner.y, corner.color.argb, corner.u, corner.v);
        }
    }
    // The indices are written only after afterFill, and they are skipped when the device is lost.
    m_renderer->afterFill(entry);
    if (m_renderer->isDeviceLost())
        return;
    uint16_t* indices = entry.indexBuffer->getIndices();
    if (!indices)
        return;
    indices += entry.firstIndex;
    // The indices are 16-bit and offset by the entry's first vertex, so vertex positions above
    // 65535 cannot be addressed.
    const uint16_t base = static_cast<uint16_t>(entry.firstVertex);
    // The quad is split into two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        indices[i] = static_cast<uint16_t>(base + quadIndices[i]);
}

void Graphics::drawPolygons(const ClipResult& result, const ImageFrame* frame, bool alphaBlend)
{
    uint32_t triangles = 0;
    uint32_t shapes = 0;
    if (result.quad) {
        triangles = 2;
        shapes = 1;
    } else {
        for (const Polygon& polygon : result.getPolygons())
            triangles += static_cast<uint32_t>(std::max<int32_t>(polygon.vertexCount() - 2, 0));
        shapes = static_cast<uint32_t>(result.getPolygons().size());
    }
    if (triangles == 0)
        return;
    BatchEntry& entry = addBatchEntry(triangles + 2 * shapes, 3 * triangles);
    if (!entry.vertexBuffer || !entry.indexBuffer)
        return;
    setTriangleState(entry, frame, alphaBlend);
    if (m_renderer->isDeviceLost())
        return;
    BufferVertex* vertices = entry.vertexBuffer->getVertices();
    uint16_t* indices = entry.indexBuffer->getIndices();
    if (vertices && indices) {
        vertices += entry.firstVertex;
        indices += entry.firstIndex;
        uint32_t b = entry.firstVertex;
        for (const Polygon& polygon : result.getPolygons()) {
            const int32_t k = polygon.vertexCount();
            if (k < 3)
                continue;
            for (const Vertex& v : polygon.vertices)
                writeVertex(*vertices++, v.x, v.y, v.color.argb, v.u, v.v);
            // Fan triangles share the polygon's first vertex. A pentagon starting at 10 gives (10,
            // 11, 12), (10, 12, 13) and (10, 13, 14).
            for (int32_t j = 0; j + 2 < k; ++j) {
                *indices++ = static_cast<uint16_t>(b);
                *indices++ = static_cast<uint16_t>(b + static_cast<uint32_t>(j) + 1);
                *indices++ = static_cast<uint16_t>(b + static_cast<uint32_t>(j) + 2);
            }
            // b moves past this polygon's vertices so the next fan indexes its own.
            b += static_cast<uint32_t>(k);
        }
    }
    m_renderer->afterFill(entry);
}

} // namespace NX2
