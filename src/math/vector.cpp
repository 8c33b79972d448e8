/*
 * Vector arithmetic and the application of matrices to vectors, all as plain functions without
 * shared state. Vectors act as rows multiplied from the left, so a transform sums the matrix rows
 * weighted by x, y and z. Functions that write through a reference build the whole result before
 * assigning it, which is what lets input and output be the same variable.
 */
#include "math/vector.h"

#include <cmath>

#include "math/scalar.h"

namespace kx::math {

TVec3f VectorAdd(const TVec3f& a, const TVec3f& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

TVec3f VectorSub(const TVec3f& a, const TVec3f& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

void VectorNeg(TVec3f& v) {
    v = {-v.x, -v.y, -v.z};
}

TVec3f VectorScale(const TVec3f& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

TVec3f VectorCombine(const TVec3f& a, const TVec3f& b, float f1, float f2) {
    return {f1 * a.x + f2 * b.x, f1 * a.y + f2 * b.y, f1 * a.z + f2 * b.z};
}

TVec3f VectorCross(const TVec3f& a, const TVec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float VectorDot(const TVec3f& a, const TVec3f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float VectorLength(const TVec3f& v) {
    return std::sqrt(VectorDot(v, v));
}

float VectorNormalize(TVec3f& v) {
    const float length = VectorLength(v);
    // Written as a positive test so that a NaN length also takes the fallback and no division by 0
    // happens.
    if (length > 0.0f) {
        v = VectorScale(v, 1.0f / length);
    } else {
        v = {0.0f, 0.0f, 1.0f};
    }
    return length;
}

TVec3f VectorNormalizeVec(const TVec3f& v) {
    TVec3f copy = v;
    // The length is dropped here, so a caller can't tell a zero vector from one that really
    // pointed along Z.
    VectorNormalize(copy);
    return copy;
}

float VectorDist(const TVec3f& a, const TVec3f& b) {
    return VectorLength(VectorSub(a, b));
}

float VectorCos(const TVec3f& a, const TVec3f& b) {
    return VectorDot(a, b) / std::sqrt(VectorDot(a, a) * VectorDot(b, b));
}

float VectorSin(const TVec3f& a, const TVec3f& b) {
    const TVec3f cross = VectorCross(a, b);
    // The root is never negative, so the direction of the turn from a to b is lost.
    return std::sqrt(VectorDot(cross, cross) / (VectorDot(a, a) * VectorDot(b, b)));
}

float VectorAngle(const TVec3f& a, const TVec3f& b) {
    // Rounding can push the cosine of (anti)parallel vectors just past 1; NaN stays NaN.
    const float cosine = VectorCos(a, b);
    const float clamped = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    return static_cast<float>(ArcCos(clamped));
}

TVec3f TriNormal(const TVec3f& p1, const TVec3f& p2, const TVec3f& p3) {
    // Corners seen counter-clockwise give a normal toward the viewer: (0,0,0), (1,0,0), (0,1,0)
    // yields (0,0,1). A triangle without area yields (0,0,1) too.
    return VectorNormalizeVec(VectorCross(VectorSub(p2, p1), VectorSub(p3, p1)));
}

TVec3f VectorTransformation(const TVec3f& v, const TMat4f& m) {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]};
}

void VectorTransform(TVec3f& v, const TMat4f& m) {
    v = VectorTransformation(v, m);
}

void VectorTransformTo(const TVec3f& v, TVec3f& dst, const TMat4f& m) {
    dst = VectorTransformation(v, m);
}

void VectorTransformTo3(const TVec3f& v, TVec3f& dst, const TMat4f& m) {
    dst = {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
           v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

void Vector4fTransform(TVec4f& v, const TMat4f& m) {
    // Every output element needs all four inputs, hence the copy. The translation is scaled by w,
    // and the result is not divided by w.
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.m[j] + in[1] * m.m[4 + j] + in[2] * m.m[8 + j] + in[3] * m.m[12 + j];
    v = {out[0], out[1], out[2], out[3]};
}

TVec3f VectorInverseTranslate(const TVec3f& v, const TMat4f& m) {
    // To undo a rigid transform, call this first and VectorInverseRotate second, since the forward
    // transform adds the translation last.
    return {v.x - m[12], v.y - m[13], v.z - m[14]};
}

TVec3f VectorInverseRotate(const TVec3f& v, const TMat4f& m) {
    return {v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[4] + v.y * m[5] + v.z * m[6],
            v.x * m[8] + v.y * m[9] + v.z * m[10]};
}

}  // namespace kx::math
