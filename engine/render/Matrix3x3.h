#pragma once
// The engine's one transform: a 3x3 homogeneous affine matrix in floats, stored row by row,
// acting on column vectors. Products are written parent × child, so mapping through
// product(A, B) applies B first.

namespace NX2 {

class Matrix3x3 {
public:
    static const Matrix3x3 IDENTITY;
    // The largest finite float: the quotient of a division by exactly 0 in the inverse,
    // so degenerate transforms give huge values instead of inf or NaN.
    static constexpr float MAXF = 3.4028235e38f;

    Matrix3x3() { *this = IDENTITY; }
    Matrix3x3(const Matrix3x3& other) = default;
    virtual ~Matrix3x3() = default;

    static Matrix3x3 scaling(float sx, float sy, float sz);
    static Matrix3x3 product(const Matrix3x3& a, const Matrix3x3& b);

    Matrix3x3& operator=(const Matrix3x3& other);
    Matrix3x3& setIdentity();

    // Scale, skew and rotation about the pivot, then the translation:
    // T(tx, ty) · T(p) · R(r) · S(sx, sy) · K(kx, ky) · T(−p). Rotation in radians; skews are shear factors.
    void setTransform(const float& px, const float& py, float rotation, float scaleX, float scaleY,
                      float skewX, float skewY, float translateX, float translateY);
    void setInverseTransform(const float& px, const float& py, float rotation, float scaleX, float scaleY,
                             float skewX, float skewY, float translateX, float translateY);

    void transformPoint(float x, float y, float& outX, float& outY) const
    {
        outX = m00 * x + m01 * y + m02;
        outY = m10 * x + m11 * y + m12;
    }

    bool operator==(const Matrix3x3& o) const
    {
        return m00 == o.m00 && m01 == o.m01 && m02 == o.m02 && m10 == o.m10 && m11 == o.m11 &&
               m12 == o.m12 && m20 == o.m20 && m21 == o.m21 && m22 == o.m22;
    }

    float m00, m01, m02;
    float m10, m11, m12;
    float m20, m21, m22;

private:
    struct Values {};
    constexpr Matrix3x3(Values, float a, float b, float c, float d, float e, float f, float g, float h, float i)
        : m00(a), m01(b), m02(c), m10(d), m11(e), m12(f), m20(g), m21(h), m22(i) {}
};

} // namespace NX2
