/*
 * Builds affine transforms from pivot, rotation, scale, skew and translation, and also their
 * inverses, identity, scaling and products. setTransform takes cheaper exact formulas when
 * rotation and skew are zero, and like setInverseTransform it resets the bottom row to 0 0 1.
 * setInverseTransform first computes the six free elements in float. Only when one of them is inf
 * or NaN does it repeat the work in double and clamp each result to ±MAXF.
 */
#include "engine/render/Matrix3x3.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace NX2 {

const Matrix3x3 Matrix3x3::IDENTITY(Matrix3x3::Values{}, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

Matrix3x3 Matrix3x3::scaling(float sx, float sy, float sz)
{
    return Matrix3x3(Values{}, sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, sz);
}

// Element (i, j) is row i of a dotted with column j of b. Example: with b a translation by (3, 0)
// and a a scaling by 2, the point (1, 0) becomes (4, 0) and then (8, 0), matching the product's
// m00 of 2 and m02 of 6.
Matrix3x3 Matrix3x3::product(const Matrix3x3& a, const Matrix3x3& b)
{
    return Matrix3x3(Values{},
                     a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20,
                     a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21,
                     a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22,
                     a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20,
                     a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21,
                     a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22,
                     a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20,
                     a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21,
                     a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22);
}

Matrix3x3& Matrix3x3::operator=(const Matrix3x3& other)
{
    if (this != &other) {
        m00 = other.m00; m01 = other.m01; m02 = other.m02;
        m10 = other.m10; m11 = other.m11; m12 = other.m12;
        m20 = other.m20; m21 = other.m21; m22 = other.m22;
    }
    return *this;
}

Matrix3x3& Matrix3x3::setIdentity()
{
    // Copies all nine elements, bottom row included.
    return *this = IDENTITY;
}

void Matrix3x3::setTransform(const float& px, const float& py, float r, float sx, float sy, float kx, float ky,
                             float tx, float ty)
{
    if (r == 0.0f) {
        if (kx == 0.0f && ky == 0.0f) {
            if (sx == 1.0f && sy == 1.0f) {
                // A pure translation stays exact and ignores the pivot.
                m00 = 1.0f; m01 = 0.0f; m02 = tx;
                m10 = 0.0f; m11 = 1.0f; m12 = ty;
            } else {
                // The pivot stays fixed. Example: px 10, sx 2, tx 0 gives m02 = −10, so x = 10
                // maps to 20 − 10 = 10.
                m00 = sx; m01 = 0.0f; m02 = px - px * sx + tx;
                m10 = 0.0f; m11 = sy; m12 = py - py * sy + ty;
            }
        } else {
            // x' = sx·(x + kx·y) and y' = sy·(ky·x + y), so the skew acts before the scale.
            m00 = sx; m01 = sx * kx;
            m10 = sy * ky; m11 = sy;
            m02 = px - (m00 * px + m01 * py) + tx;
            m12 = py - (m10 * px + m11 * py) + ty;
        }
    } else {
        const float s = static_cast<float>(std::sin(static_cast<double>(r)));
        const float c = static_cast<float>(std::cos(static_cast<double>(r)));
        // These are the entries of R·S·K, with R = [c −s; s c] and S·K = [sx sx·kx; sy·ky sy].
        m00 = c * sx - s * sy * ky;
        m01 = c * sx * kx - s * sy;
        m10 = s * sx + c * sy * ky;
        m11 = s * sx * kx + c * sy;
        // The translation column makes the pivot land on p + t.
        m02 = px - (m00 * px + m01 * py) + tx;
        m12 = py - (m10 * px + m11 * py) + ty;
    }
    m20 = 0.0f; m21 = 0.0f; m22 = 1.0f;
}

namespace {

// The inverse's six free elements, computed in T. In float this is the engine's arithmetic;
// double is the fallback for degenerate transforms, whose MAXF quotients overflow float
// products into inf (and inf − inf into NaN).
template <typename T>
std::array<T, 6> inverseElements(T px, T py, float r, T sx, T sy, T kx, T ky, T tx, T ty)
{
    const T maxf = Matrix3x3::MAXF;
    // A divisor of exactly 0 yields +MAXF whatever the numerator's sign. For example, sx = 0 gives
    // a = MAXF.
    auto quotient = [maxf](T numerator, T divisor) { return divisor == T(0) ? maxf : numerator / divisor; };
    if (r == 0.0f && kx == T(0) && ky == T(0)) {
        // A pure translation inverts to the negated translation, whatever the pivot is.
        if (sx == T(1) && sy == T(1))
            return {T(1), T(0), -tx, T(0), T(1), -ty};
        const T a = quotient(T(1), sx);
        const T b = quotient(T(1), sy);
        // This inverts x' = sx·x + px − px·sx + tx into x = a·(x' − px − tx) + px. Example: sx 2,
        // px 10 gives a 0.5 and m02 5, so x' = 10 maps back to 10.
        return {a, T(0), px - (px + tx) * a, T(0), b, py - (py + ty) * b};
    }
    // d is the reciprocal of the skew's determinant 1 − kx·ky; kx·ky = 1 makes it MAXF.
    const T d = quotient(T(1), T(1) - kx * ky);
    if (r == 0.0f) {
        const T a = quotient(d, sx);
        const T b = quotient(d, sy);
        return {a, -kx * b, px - a * (px + tx) + kx * b * (py + ty),
                -ky * a, b, py - b * (py + ty) + ky * a * (px + tx)};
    }
    // Rounding the trigonometry to float before widening gives the double pass the same sine and
    // cosine values as the float pass.
    const T C = static_cast<T>(static_cast<float>(std::cos(-static_cast<double>(r)))) * d;
    const T S = static_cast<T>(static_cast<float>(std::sin(-static_cast<double>(r)))) * d;
    const T a1 = quotient(C, sx);
    const T a2 = sx == T(0) ? maxf : -S / sx;
    const T b1 = quotient(S, sy);
    const T b2 = quotient(C, sy);
    const T X = -(px + tx);
    const T Y = -(py + ty);
    const T U = a1 * X + a2 * Y;
    const T V = b1 * X + b2 * Y;
    // Undoes the rotation and scale with a1, a2, b1 and b2, then the skew through kx and ky, and
    // finally adds the pivot back.
    return {a1 - kx * b1, a2 - kx * b2, U - kx * V + px,
            b1 - ky * a1, b2 - ky * a2, V - ky * U + py};
}

float saturate(double value)
{
    return static_cast<float>(std::clamp(value, -static_cast<double>(Matrix3x3::MAXF),
                                         static_cast<double>(Matrix3x3::MAXF)));
}

} // namespace

void Matrix3x3::setInverseTransform(const float& px, const float& py, float r, float sx, float sy, float kx,
                                    float ky, float tx, float ty)
{
    const std::array<float, 6> e = inverseElements<float>(px, py, r, sx, sy, kx, ky, tx, ty);
    // The float result is used only when all six elements are finite.
    if (std::all_of(e.begin(), e.end(), [](float v) { return std::isfinite(v); })) {
        m00 = e[0]; m01 = e[1]; m02 = e[2];
        m10 = e[3]; m11 = e[4]; m12 = e[5];
    } else {
        // The double pass is there so that MAXF quotients can be multiplied without overflow
        // before saturate clamps each element to ±MAXF.
        const std::array<double, 6> w = inverseElements<double>(px, py, r, sx, sy, kx, ky, tx, ty);
        m00 = saturate(w[0]); m01 = saturate(w[1]); m02 = saturate(w[2]);
        m10 = saturate(w[3]); m11 = saturate(w[4]); m12 = saturate(w[5]);
    }
    m20 = 0.0f; m21 = 0.0f; m22 = 1.0f;
}

} // namespace NX2
