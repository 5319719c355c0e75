/*
 * Checks the drawing state that GraphicsSettings keeps for a node: when small offsets, whole turns
 * and near-unit scales still count as no transform, the order in which multiplyTransform combines
 * a parent, the node matrix and the anchor shift, how anchor and pivot resolve against an image
 * frame's size and when the pivot follows the anchor, and how copies and resets treat the owned
 * quad. Positioned supplies the node position through the two virtual getters, and each test
 * builds fresh state so no case depends on another.
 */
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Quad.h"
#include "engine/resources/ImageFrame.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NX2;

namespace {

// Gives GraphicsSettings a settable node position through its two overridden getters, so a test
// can place the node.
class Positioned : public GraphicsSettings {
public:
    float x = 0.0f, y = 0.0f;
    float getNodeX() const override { return x; }
    float getNodeY() const override { return y; }
};

// Turns degrees into radians for setRotation, which takes radians: 360 × DEGREES ≈ 6.2832.
constexpr float DEGREES = 0.017453292f;

} // namespace

TEST(GraphicsSettings, IdentityThresholds)
{
    struct Case {
        const char* name;
        float x, rotationDegrees, scale;
        bool transform;
    };
    // x 0.0005 stays untransformed but x 0.002 does not, so the position threshold lies between
    // them; whole turns of 360 and 720 degrees count as no rotation while -0.05 degrees counts;
    // scale 1.0005 counts as 1.
    const Case cases[] = {
        {"fresh", 0, 0, 1, false},          {"x 0.0005", 0.0005f, 0, 1, false}, {"x 0.002", 0.002f, 0, 1, true},
        {"360 degrees", 0, 360, 1, false},  {"-0.05 degrees", 0, -0.05f, 1, true},
        {"720 degrees", 0, 720, 1, false},  {"scale 1.0005", 0, 0, 1.0005f, false},
    };
    for (const Case& c : cases) {
        Positioned state;
        state.x = c.x;
        state.setRotation(static_cast<float>(c.rotationDegrees) * DEGREES);
        state.setUniformScale(c.scale);
        EXPECT_EQ(state.hasTransform(), c.transform) << c.name;
        // An untransformed state must give the exact identity, so even x 0.0005 leaves no 0.0005
        // in the matrix.
        if (!c.transform) {
            EXPECT_EQ(state.getMatrix(), Matrix3x3::IDENTITY) << c.name;
        }
    }
}

TEST(GraphicsSettings, MultiplyAppliesTransformThenAnchorShift)
{
    Positioned state;
    state.x = 100;
    state.y = 50;
    state.setAnchorXY(10, 4);
    state.setUniformScale(2.0f);
    Matrix3x3 parent;
    parent.m02 = 1000;
    Matrix3x3 m = parent;
    // multiplyTransform composes into m in place and returns true only when the state has a
    // transform.
    ASSERT_TRUE(state.multiplyTransform(m));

    Matrix3x3 anchorShift;
    anchorShift.m02 = -10;
    anchorShift.m12 = -4;
    // The anchor shift is applied first, then the node matrix, then the parent: point (10,4) ends
    // at the node position (100,50) plus the parent's 1000 in x, and one unit right of it lands 2
    // further because of scale 2.
    const Matrix3x3 expected =
        Matrix3x3::product(Matrix3x3::product(parent, state.getMatrix()), anchorShift);
    EXPECT_EQ(m, expected);
    // The anchor (pivot linked to it) lands on the node's position.
    float px = 0, py = 0;
    m.transformPoint(10, 4, px, py);
    EXPECT_FLOAT_EQ(px, 1100.0f);
    EXPECT_FLOAT_EQ(py, 50.0f);
    m.transformPoint(11, 4, px, py);
    EXPECT_FLOAT_EQ(px, 1102.0f);

    Positioned plain;
    Matrix3x3 untouched;
    EXPECT_FALSE(plain.multiplyTransform(untouched));
}

TEST(GraphicsSettings, AnchorAndPivotLinking)
{
    auto frame = std::make_shared<ImageFrame>();
    // The frame is 5 × 3, so CENTER comes out as (2,1), not (2.5,1.5), and BOTTOM_RIGHT as x 5.
    frame->setGeometry(0, 0, 5, 3, 0, 0, 0, 0, 0, 0);
    GraphicsSettings state;
    state.setImageFrame(frame);

    AnchorPoint center;
    center.type = AnchorPoint::CENTER;
    state.setAnchor(center);
    // setAnchor copies without resolving; setting the same named type again does nothing.
    EXPECT_EQ(state.getAnchor().x, 0.0f);
    state.setAnchorType(AnchorPoint::CENTER);
    EXPECT_EQ(state.getAnchor().x, 2.0f);
    EXPECT_EQ(state.getAnchor().y, 1.0f);
    EXPECT_EQ(state.getPivot().x, 2.0f);

    // An explicit pivot unlinks it from the anchor, so the next anchor change leaves pivot x at 1.
    state.setPivotXY(1, 1);
    EXPECT_FALSE(state.isLinkPivot());
    state.setAnchorType(AnchorPoint::BOTTOM_RIGHT);
    EXPECT_EQ(state.getAnchor().x, 5.0f);
    EXPECT_EQ(state.getPivot().x, 1.0f);
    state.setLinkPivot(true);
    EXPECT_EQ(state.getPivot().x, 1.0f);   // linking copies nothing by itself
    // With linking back on, this anchor change is copied into the pivot as an EXPLICIT point.
    state.setAnchorXY(7, 8);
    EXPECT_EQ(state.getPivot().type, AnchorPoint::EXPLICIT);
    EXPECT_EQ(state.getPivot().x, 7.0f);
}

TEST(GraphicsSettings, CopiesDeepCopyTheQuadAndResetRestoresDefaults)
{
    GraphicsSettings source;
    source.setQuadRect(RectangleF(0, 0, 10, 10));
    source.setFlag(GraphicsSettings::COLOR_CHILDREN, true);
    source.setAlpha(0.5f);
    // The copy gets a quad of its own: moving it leaves the source quad's bounds at x 0.
    GraphicsSettings copy(source);
    ASSERT_TRUE(copy.hasQuad());
    EXPECT_NE(copy.getQuad(), source.getQuad());
    copy.getQuad()->translate({5, 0});
    EXPECT_EQ(source.getQuad()->getBounds().x, 0.0f);

    GraphicsSettings target;
    target.copyFrom(source);
    EXPECT_TRUE(target.hasFlag(GraphicsSettings::COLOR_CHILDREN));
    // Alpha 0.5 shows as 0x80 in the top byte of argb.
    EXPECT_EQ(target.getFullColor().argb, 0x80FFFFFFu);
    // Also drops the quad that copyFrom brought over.
    target.resetGraphics();
    EXPECT_FALSE(target.hasQuad());
    EXPECT_EQ(target.getFlags(), 0x4C00u);
    EXPECT_EQ(target.getFullColor(), Color::WHITE);
}
