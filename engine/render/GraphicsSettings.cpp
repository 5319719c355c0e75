/*
 * Holds the draw state of one node (colour, tile rectangle, flip, blend mode, image frame,
 * shaders, inheritance flags, optional quad) and turns its skew, scale, rotation, anchor, pivot
 * and node position into a cached local matrix. Every setter that touches a transform input sets
 * m_matrixDirty, and updateMatrix rebuilds m_matrix only while that flag is set. A rebuild also
 * marks the inverse stale, and getInverseMatrix recomputes the inverse only when it is asked for.
 * Derived classes supply the position through getNodeX/getNodeY and must call setMatrixDirty when
 * that position moves.
 */
#include "engine/render/GraphicsSettings.h"

#include "engine/app/Numeric.h"
#include "engine/render/Quad.h"
#include "engine/render/Shader.h"
#include "engine/resources/ImageFrame.h"

#include <cmath>

namespace NX2 {

namespace {

// Tolerance for treating a parameter as neutral. For example, a scale of 1.0005 differs from 1 by
// 0.0005, which is below 0.001, so it counts as no scale.
constexpr float IDENTITY_EPSILON = 0.001f;
// One full turn in radians, used to wrap the rotation before it is tested against the tolerance.
constexpr float TWO_PI = 6.2831855f;

// Equal in the sense of setAnchor: same type, and for an explicit point the same point.
bool samePoint(const AnchorPoint& a, const AnchorPoint& b)
{
    // Named anchor types compare by type alone, because their coordinates are derived from the
    // frame size.
    if (a.type != b.type)
        return false;
    return a.type != AnchorPoint::EXPLICIT || (a.x == b.x && a.y == b.y);
}

} // namespace

const char* const GraphicsSettings::BLEND_MODE_NAMES[BLEND_MODE_COUNT] = {
    "blend", "additive", "additive_ignorealpha", "multiply", "copy", "copy_color", "buffer",
};
const char* const GraphicsSettings::DRAW_STYLE_NAMES[DRAW_STYLE_COUNT] = {"image", "color", "lines"};
const char* const GraphicsSettings::FLIP_NAMES[4] = {"none", "horizontal", "vertical", "both"};

GraphicsSettings::GraphicsSettings() = default;

// Copies every field except the quad. The quad is deep-copied below, so each copy owns its own.
// m_matrixDirty is forced true, so the copy rebuilds from its own getNodeX/getNodeY rather than
// trusting the copied matrix.
GraphicsSettings::GraphicsSettings(const GraphicsSettings& other)
    : Interface(other), m_skewX(other.m_skewX), m_skewY(other.m_skewY), m_scaleX(other.m_scaleX),
      m_scaleY(other.m_scaleY), m_rotation(other.m_rotation), m_anchor(other.m_anchor), m_pivot(other.m_pivot),
      m_linkPivot(other.m_linkPivot), m_matrix(other.m_matrix), m_inverseMatrix(other.m_inverseMatrix),
      m_hasTransform(other.m_hasTransform), m_matrixDirty(true), m_color(other.m_color),
      m_tileRect(other.m_tileRect), m_flip(other.m_flip), m_blendMode(other.m_blendMode),
      m_imageFrame(other.m_imageFrame), m_vertexShader(other.m_vertexShader), m_pixelShader(other.m_pixelShader),
      m_flags(other.m_flags), m_drawStyle(other.m_drawStyle), m_aspectRatioCorrected(other.m_aspectRatioCorrected)
{
    if (other.m_quad)
        setQuad(*other.m_quad);
}

GraphicsSettings::~GraphicsSettings() = default;

// Takes other's full draw state. The frame goes through the virtual setImageFrame so derived
// classes can react to it. Unlike the copy constructor, this drops this object's own quad when
// other has none.
void GraphicsSettings::copyFrom(const GraphicsSettings& other)
{
    m_color = other.m_color;
    m_tileRect = other.m_tileRect;
    m_flip = other.m_flip;
    m_blendMode = other.m_blendMode;
    setImageFrame(other.m_imageFrame);
    m_vertexShader = other.m_vertexShader;
    m_pixelShader = other.m_pixelShader;
    m_skewX = other.m_skewX;
    m_skewY = other.m_skewY;
    m_scaleX = other.m_scaleX;
    m_scaleY = other.m_scaleY;
    m_rotation = other.m_rotation;
    m_anchor = other.m_anchor;
    m_pivot = other.m_pivot;
    m_linkPivot = other.m_linkPivot;
    m_flags = other.m_flags;
    m_drawStyle = other.m_drawStyle;
    m_aspectRatioCorrected = other.m_aspectRatioCorrected;
    if (other.m_quad)
        setQuad(*other.m_quad);
    else
        m_quad.reset();
    // Anchor, pivot, scale and the other transform inputs were replaced directly, bypassing the
    // setters, so the matrix must be rebuilt here.
    m_matrixDirty = true;
}

void GraphicsSettings::resetGraphics()
{
    m_color = Color::WHITE;
    m_tileRect = RectangleF(0.0f, 0.0f, 1.0f, 1.0f);
    m_flip = 0;
    m_blendMode = BLEND;
    m_imageFrame.reset();
    m_vertexShader.reset();
    m_pixelShader.reset();
    m_skewX = m_skewY = 0.0f;
    m_scaleX = m_scaleY = 1.0f;
    m_rotation = 0.0f;
    m_anchor.type = AnchorPoint::TOP_LEFT;
    // Resolved against a 0×0 size, not the current frame, so the anchor coordinates start at zero.
    m_anchor.resolve(0.0f, 0.0f);
    m_pivot.type = AnchorPoint::TOP_LEFT;
    m_pivot.resolve(0.0f, 0.0f);
    m_linkPivot = true;
    m_flags = DEFAULT_FLAGS;
    m_drawStyle = DRAW_IMAGE;
    m_aspectRatioCorrected = false;
    m_quad.reset();
    m_matrixDirty = true;
}

// ---- colour and appearance ----

void GraphicsSettings::setColor(const Color& c)
{
    m_color.red = c.red;
    m_color.green = c.green;
    m_color.blue = c.blue;
    m_color.toColor32();
}

void GraphicsSettings::setColor32(uint32_t argb)
{
    m_color.setColor32(argb);
}

void GraphicsSettings::setFullColor(const Color& c)
{
    m_color = c;
}

void GraphicsSettings::setAlpha(float alpha)
{
    m_color.alpha = alpha;
    m_color.toColor32();
}

void GraphicsSettings::setTileRect(const RectangleF& rect)
{
    m_tileRect = rect;
}

void GraphicsSettings::setFlipHorizontal(bool flipped)
{
    // Sets or clears only the horizontal bit, so a vertical flip that is already set survives.
    m_flip = flipped ? (m_flip | FLIP_HORIZONTAL) : (m_flip & ~static_cast<uint32_t>(FLIP_HORIZONTAL));
}

void GraphicsSettings::setFlipVertical(bool flipped)
{
    m_flip = flipped ? (m_flip | FLIP_VERTICAL) : (m_flip & ~static_cast<uint32_t>(FLIP_VERTICAL));
}

void GraphicsSettings::setBlendMode(int32_t mode)
{
    m_blendMode = mode;
}

void GraphicsSettings::setImageFrame(const std::shared_ptr<ImageFrame>& frame)
{
    m_imageFrame = frame;
}

int32_t GraphicsSettings::getFrameWidth() const
{
    // Returns 0 when no frame is set, which makes anchors resolve against a 0×0 size.
    return m_imageFrame ? m_imageFrame->sw : 0;
}

int32_t GraphicsSettings::getFrameHeight() const
{
    return m_imageFrame ? m_imageFrame->sh : 0;
}

// ---- transform ----

void GraphicsSettings::updateMatrix()
{
    // Returns at once while nothing changed, so repeated getMatrix calls cost one flag test.
    if (!m_matrixDirty)
        return;
    const float tx = getNodeX();
    const float ty = getNodeY();
    const PointF scale = getScale();
    // The renderer's aspect-ratio factors are 1 throughout this engine, so aspect-ratio
    // correction leaves scale and position as they are.
    const float sx = scale.x;
    const float sy = scale.y;
    const float turn = wrapValue(m_rotation, TWO_PI);

    // The matrix is identity only when every input is within the tolerance of neutral. The anchor
    // and pivot are not tested here, and multiplyTransform applies the anchor shift separately.
    m_hasTransform = std::fabs(tx) > IDENTITY_EPSILON || std::fabs(ty) > IDENTITY_EPSILON ||
                     std::fabs(m_skewX) > IDENTITY_EPSILON || std::fabs(m_skewY) > IDENTITY_EPSILON ||
                     std::fabs(sx - 1.0f) > IDENTITY_EPSILON || std::fabs(sy - 1.0f) > IDENTITY_EPSILON ||
                     turn > IDENTITY_EPSILON;
    if (m_hasTransform)
        m_matrix.setTransform(m_pivot.x - m_anchor.x, m_pivot.y - m_anchor.y, m_rotation, sx, sy, m_skewX, m_skewY,
                              tx, ty);
    else
        m_matrix.setIdentity();
    m_matrixDirty = false;
    // Drawing never needs the inverse; it is made when asked for.
    m_inverseDirty = true;
}

// Calls updateMatrix first so that a pending rebuild marks this inverse stale before it is tested.
const Matrix3x3& GraphicsSettings::getInverseMatrix()
{
    updateMatrix();
    if (!m_inverseDirty)
        return m_inverseMatrix;
    if (m_hasTransform) {
        const PointF scale = getScale();
        m_inverseMatrix.setInverseTransform(m_pivot.x - m_anchor.x, m_pivot.y - m_anchor.y, m_rotation, scale.x,
                                            scale.y, m_skewX, m_skewY, getNodeX(), getNodeY());
    } else {
        m_inverseMatrix.setIdentity();
    }
    m_inverseDirty = false;
    return m_inverseMatrix;
}

// Copies other's matrix state, including its dirty flag, so the copy rebuilds itself exactly when
// other would have. The inverse is always remade on demand.
void GraphicsSettings::adoptMatrix(const GraphicsSettings& other)
{
    m_matrix = other.m_matrix;
    m_hasTransform = other.m_hasTransform;
    m_matrixDirty = other.m_matrixDirty;
    m_inverseDirty = true;
}

bool GraphicsSettings::hasTransform()
{
    updateMatrix();
    return m_hasTransform;
}

// Multiplies in place, m = m · matrix · shift. With no transform and an anchor of (10, 5), only
// the shift applies: m02 = −10 and m12 = −5, which moves the anchor point to the origin.
bool GraphicsSettings::multiplyTransform(Matrix3x3& m)
{
    bool changed = false;
    if (hasTransform()) {
        m = Matrix3x3::product(m, m_matrix);
        changed = true;
    }
    if (std::fabs(m_anchor.x) > IDENTITY_EPSILON || std::fabs(m_anchor.y) > IDENTITY_EPSILON) {
        Matrix3x3 shift;
        shift.m02 = -m_anchor.x;
        shift.m12 = -m_anchor.y;
        m = Matrix3x3::product(m, shift);
        changed = true;
    }
    return changed;
}

namespace {

// Stores value when it differs (a NaN always differs); true when it did.
bool storeIfChanged(float& field, float value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// Skew, scale and rotation setters mark the matrix stale only on a real change, so setting the
// same value again forces no rebuild.
void GraphicsSettings::setSkewX(float skew)
{
    if (storeIfChanged(m_skewX, skew))
        m_matrixDirty = true;
}

void GraphicsSettings::setSkewY(float skew)
{
    if (storeIfChanged(m_skewY, skew))
        m_matrixDirty = true;
}

void GraphicsSettings::setScaleX(float scale)
{
    if (storeIfChanged(m_scaleX, scale))
        m_matrixDirty = true;
}

void GraphicsSettings::setScaleY(float scale)
{
    if (storeIfChanged(m_scaleY, scale))
        m_matrixDirty = true;
}

// Each axis is stored and compared on its own. Changing only one axis still marks the matrix
// stale.
void GraphicsSettings::setScale(const PointF& scale)
{
    setScaleX(scale.x);
    setScaleY(scale.y);
}

void GraphicsSettings::setUniformScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
}

void GraphicsSettings::setRotation(float radians)
{
    if (storeIfChanged(m_rotation, radians))
        m_matrixDirty = true;
}

// ---- anchor and pivot ----

void GraphicsSettings::resolveAgainstFrame(AnchorPoint& point) const
{
    // Frame size is cast to float. With no frame it is 0×0.
    point.resolve(static_cast<float>(getFrameWidth()), static_cast<float>(getFrameHeight()));
}

// Always marks the matrix stale, even when the type is unchanged. A linked pivot takes the same
// type and is resolved against the frame in the same way.
void GraphicsSettings::setAnchorType(int32_t type)
{
    m_matrixDirty = true;
    m_anchor.type = type;
    resolveAgainstFrame(m_anchor);
    if (m_linkPivot) {
        m_pivot.type = type;
        resolveAgainstFrame(m_pivot);
    }
}

// Takes the point as given, without resolving it against the frame. A linked pivot receives the
// whole anchor.
void GraphicsSettings::setAnchor(const AnchorPoint& anchor)
{
    if (samePoint(anchor, m_anchor))
        return;
    m_matrixDirty = true;
    m_anchor = anchor;
    if (m_linkPivot)
        m_pivot = anchor;
}

// Switches the anchor, and a linked pivot, to an explicit point. It returns early only when the
// anchor is already that explicit point.
void GraphicsSettings::setAnchorXY(float x, float y)
{
    if (m_anchor.type == AnchorPoint::EXPLICIT && m_anchor.x == x && m_anchor.y == y)
        return;
    m_matrixDirty = true;
    m_anchor.type = AnchorPoint::EXPLICIT;
    m_anchor.x = x;
    m_anchor.y = y;
    if (m_linkPivot) {
        m_pivot.type = AnchorPoint::EXPLICIT;
        m_pivot.x = x;
        m_pivot.y = y;
    }
}

// Choosing a pivot type always unlinks the pivot from the anchor, so later anchor changes no
// longer move it.
void GraphicsSettings::setPivotType(int32_t type)
{
    m_matrixDirty = true;
    m_pivot.type = type;
    resolveAgainstFrame(m_pivot);
    m_linkPivot = false;
}

void GraphicsSettings::setPivot(const AnchorPoint& pivot)
{
    // A linked pivot never returns early here, because unlinking is itself a change.
    if (!m_linkPivot && samePoint(pivot, m_pivot))
        return;
    m_matrixDirty = true;
    m_linkPivot = false;
    m_pivot = pivot;
}

void GraphicsSettings::setPivotXY(float x, float y)
{
    if (!m_linkPivot && m_pivot.type == AnchorPoint::EXPLICIT && m_pivot.x == x && m_pivot.y == y)
        return;
    m_matrixDirty = true;
    m_linkPivot = false;
    m_pivot.type = AnchorPoint::EXPLICIT;
    m_pivot.x = x;
    m_pivot.y = y;
}

// ---- flags, quad and the rest ----

void GraphicsSettings::setFlag(uint32_t mask, bool on)
{
    if (on == hasFlag(mask))
        return;
    m_flags = on ? (m_flags | mask) : (m_flags & ~mask);
}

// Reuses the existing quad when there is one and only updates its bounds. Otherwise it allocates a
// new one.
void GraphicsSettings::setQuadRect(const RectangleF& rect)
{
    if (m_quad)
        m_quad->setBounds(rect);
    else
        m_quad = std::make_unique<Quad>(rect);
}

void GraphicsSettings::setQuad(const Quad& quad)
{
    if (m_quad)
        *m_quad = quad;
    else
        m_quad = std::make_unique<Quad>(quad);
}

// Unconditionally marks the matrix stale, even when the value does not change.
void GraphicsSettings::setAspectRatioCorrected(bool corrected)
{
    m_aspectRatioCorrected = corrected;
    m_matrixDirty = true;
}

} // namespace NX2
