#pragma once
// The draw state of one drawable node: how its frame is placed, transformed, coloured, mirrored,
// blended and shaded, and what it hands down to its children. The local transform and its
// inverse are cached and rebuilt only after a parameter changed (the inverse only when asked for).

#include "engine/app/Interface.h"
#include "engine/render/Color.h"
#include "engine/render/Geometry.h"
#include "engine/render/Matrix3x3.h"
#include "engine/widgets/AnchorPoint.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class ImageFrame;
class LuaVar;
class Quad;
class Shader;

class GraphicsSettings : public Interface {
public:
    enum Flags : uint32_t {
        IGNORE_PARENTS_COLOR = 0x1,
        IGNORE_PARENTS_ALPHA = 0x2,
        IGNORE_PARENTS_TRANSFORM = 0x4,
        IGNORE_PARENTS_SHADER = 0x10,
        COLOR_CHILDREN = 0x200,
        ALPHA_CHILDREN = 0x400,
        TRANSFORM_CHILDREN = 0x800,
        SHADER_CHILDREN = 0x2000,
        USE_ALPHA = 0x4000,
        ROUND_POS = 0x8000,
        IGNORE_CLIP = 0x10000,
        DEFAULT_FLAGS = ALPHA_CHILDREN | TRANSFORM_CHILDREN | USE_ALPHA,
    };
    enum BlendMode : int32_t {
        BLEND = 0,
        ADDITIVE,
        ADDITIVE_IGNOREALPHA,
        MULTIPLY,
        COPY,
        COPY_COLOR,
        BUFFER,
        BLEND_MODE_COUNT,
    };
    enum DrawStyle : int32_t { DRAW_IMAGE = 0, DRAW_COLOR, DRAW_LINES, DRAW_STYLE_COUNT };
    enum Flip : uint32_t { FLIP_HORIZONTAL = 1, FLIP_VERTICAL = 2 };

    // Description names, indexed by value.
    static const char* const BLEND_MODE_NAMES[BLEND_MODE_COUNT];
    static const char* const DRAW_STYLE_NAMES[DRAW_STYLE_COUNT];
    static const char* const FLIP_NAMES[4];

    GraphicsSettings();
    GraphicsSettings(const GraphicsSettings& other);
    GraphicsSettings& operator=(const GraphicsSettings&) = delete;
    ~GraphicsSettings() override;

    virtual void copyFrom(const GraphicsSettings& other);
    virtual void resetGraphics();
    // The draw-state keys of a node description ("color32", "alpha", "color", "anchor", "pivot",
    // "scale", "rotation" in degrees, "flip", "blendMode", "draw", the inheritance flags ...).
    virtual void loadDescription(const LuaVar& description);
    // Writes the keys the reader takes, each only when it differs from a new state's.
    virtual void saveDescription(LuaVar& description) const;

    virtual void setColor(const Color& c);
    virtual void setColor32(uint32_t argb);
    virtual void setFullColor(const Color& c);
    virtual void setAlpha(float alpha);
    virtual void setTileRect(const RectangleF& rect);
    virtual void setFlipHorizontal(bool flipped);
    virtual void setFlipVertical(bool flipped);
    virtual void setBlendMode(int32_t mode);
    virtual void setImageFrame(const std::shared_ptr<ImageFrame>& frame);
    virtual int32_t getFrameWidth() const;
    virtual int32_t getFrameHeight() const;

    virtual void updateMatrix();
    virtual bool hasTransform();
    // m · matrix · T(−anchor); true when m changed.
    virtual bool multiplyTransform(Matrix3x3& m);
    virtual float getNodeX() const { return 0.0f; }
    virtual float getNodeY() const { return 0.0f; }

    virtual void setSkewX(float skew);
    virtual void setSkewY(float skew);
    virtual void setScaleX(float scale);
    virtual void setScaleY(float scale);
    virtual PointF getScale() const { return {m_scaleX, m_scaleY}; }
    virtual void setScale(const PointF& scale);
    virtual void setUniformScale(float scale);
    virtual void setRotation(float radians);

    virtual void setAnchorType(int32_t type);
    virtual void setAnchor(const AnchorPoint& anchor);
    virtual void setAnchorXY(float x, float y);
    virtual void setPivotType(int32_t type);
    virtual void setPivot(const AnchorPoint& pivot);
    virtual void setPivotXY(float x, float y);
    virtual bool isLinkPivot() const { return m_linkPivot; }
    virtual void setLinkPivot(bool link) { m_linkPivot = link; }

    // Sets or clears all bits of mask.
    void setFlag(uint32_t mask, bool on);
    bool hasFlag(uint32_t mask) const { return (m_flags & mask) == mask; }
    uint32_t getFlags() const { return m_flags; }
    void setRoundPos(bool on) { setFlag(ROUND_POS, on); }
    // Binds the properties that belong to the draw state alone ("roundPos", "aspectRatioCorrected").
    static void exportToLua(LuaVar& classTable);

    void setQuadRect(const RectangleF& rect);
    void setQuad(const Quad& quad);
    Quad* getQuad() const { return m_quad.get(); }
    bool hasQuad() const { return m_quad != nullptr; }

    void setAspectRatioCorrected(bool corrected);
    bool isAspectRatioCorrected() const { return m_aspectRatioCorrected; }

    float getSkewX() const { return m_skewX; }
    float getSkewY() const { return m_skewY; }
    float getRotation() const { return m_rotation; }
    const AnchorPoint& getAnchor() const { return m_anchor; }
    const AnchorPoint& getPivot() const { return m_pivot; }
    const Color& getFullColor() const { return m_color; }
    const RectangleF& getTileRect() const { return m_tileRect; }
    uint32_t getFlip() const { return m_flip; }
    bool isFlipHorizontal() const { return (m_flip & FLIP_HORIZONTAL) != 0; }
    bool isFlipVertical() const { return (m_flip & FLIP_VERTICAL) != 0; }
    int32_t getBlendMode() const { return m_blendMode; }
    int32_t getDrawStyle() const { return m_drawStyle; }
    void setDrawStyle(int32_t style) { m_drawStyle = style; }
    const std::shared_ptr<ImageFrame>& getImageFrame() const { return m_imageFrame; }
    const std::shared_ptr<Shader>& getOwnVertexShader() const { return m_vertexShader; }
    const std::shared_ptr<Shader>& getOwnPixelShader() const { return m_pixelShader; }
    void setVertexShader(const std::shared_ptr<Shader>& shader) { m_vertexShader = shader; }
    void setPixelShader(const std::shared_ptr<Shader>& shader) { m_pixelShader = shader; }
    // The cached local transform and its inverse, rebuilt first when stale.
    const Matrix3x3& getMatrix() { updateMatrix(); return m_matrix; }
    const Matrix3x3& getInverseMatrix();
    // Owners call it when something the transform reads (their position) changed.
    void setMatrixDirty() { m_matrixDirty = true; }

protected:
    // Takes other's transform as it stands, for a copy whose position and scale equal other's.
    void adoptMatrix(const GraphicsSettings& other);
    // Resolves a named anchor or pivot against the frame size.
    void resolveAgainstFrame(AnchorPoint& point) const;

    float m_skewX = 0.0f;
    float m_skewY = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_rotation = 0.0f;
    AnchorPoint m_anchor;
    AnchorPoint m_pivot;
    bool m_linkPivot = true;
    Matrix3x3 m_matrix;
    Matrix3x3 m_inverseMatrix;
    bool m_hasTransform = false;
    bool m_matrixDirty = true;
    bool m_inverseDirty = true;
    Color m_color;
    RectangleF m_tileRect{0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t m_flip = 0;
    int32_t m_blendMode = BLEND;
    std::shared_ptr<ImageFrame> m_imageFrame;
    std::shared_ptr<Shader> m_vertexShader;
    std::shared_ptr<Shader> m_pixelShader;
    uint32_t m_flags = DEFAULT_FLAGS;
    int32_t m_drawStyle = DRAW_IMAGE;
    bool m_aspectRatioCorrected = false;
    std::unique_ptr<Quad> m_quad;
};

} // namespace NX2
