#include "math/quaternion.h"

#include <cmath>

#include "math/construct.h"

namespace kx::math {

TQuat4f QuaternionAdd(const TQuat4f& a, const TQuat4f& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

void QuaternionConjugate(TQuat4f& q) {
    q = {-q.x, -q.y, -q.z, q.w};
}

void QuaternionNormalize(TQuat4f& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = {q.x / length, q.y / length, q.z / length, q.w / length};
}

void QuaternionScale(TQuat4f& q, float s) {
    q = {q.x * s, q.y * s, q.z * s, q.w * s};
}

TQuat4f QuaternionMultiply(const TQuat4f& a, const TQuat4f& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

TMat4f MatrixFromQuaternion(const TQuat4f& q) {
    TMat4f m = MatrixIdentity();
    MatrixSetRotationQuaternion(m, q);
    return m;
}

void MatrixSetRotationQuaternion(TMat4f& m, const TQuat4f& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - z * w);
    m[2] = 2 * (x * z + y * w);
    m[4] = 2 * (x * y + z * w);
    m[5] = 1 - 2 * (z * z + x * x);
    m[6] = 2 * (y * z - x * w);
    m[8] = 2 * (x * z - y * w);
    m[9] = 2 * (y * z + x * w);
    m[10] = 1 - 2 * (y * y + x * x);
}

TQuat4f QuaternionFromMatrix(const TMat4f& m) {
    // t = 4 w^2. Dividing by its root is only accurate while w is not small: near a half turn t is
    // the sum of rounded elements that cancel, and a rounding step above 0 would blow the other three
    // components up. There the root of the largest diagonal element, at least 1, is the divisor.
    const float t = m[0] + m[5] + m[10] + 1.0f;
    if (t > 1.0f) {
        const float s = 2.0f * std::sqrt(t);
        return {(m[9] - m[6]) / s, (m[2] - m[8]) / s, (m[4] - m[1]) / s, s / 4.0f};
    }
    if (m[0] > m[5] && m[0] > m[10]) {
        const float s = 2.0f * std::sqrt(1.0f + m[0] - m[5] - m[10]);
        return {s / 4.0f, (m[4] + m[1]) / s, (m[2] + m[8]) / s, (m[9] - m[6]) / s};
    }
    if (m[5] > m[10]) {
        const float s = 2.0f * std::sqrt(1.0f + m[5] - m[0] - m[10]);
        return {(m[4] + m[1]) / s, s / 4.0f, (m[9] + m[6]) / s, (m[2] - m[8]) / s};
    }
    const float s = 2.0f * std::sqrt(1.0f + m[10] - m[0] - m[5]);
    return {(m[2] + m[8]) / s, (m[9] + m[6]) / s, s / 4.0f, (m[4] - m[1]) / s};
}

TQuat4f QuaternionSlerp(const TQuat4f& a, const TQuat4f& b, float t) {
    TQuat4f to = b;
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (c < 0.0f) {
        c = -c;
        QuaternionScale(to, -1.0f);
    }
    float w0 = 1.0f - t, w1 = t;
    // Close quaternions blend linearly: sin(theta) would be too small to divide by.
    if (1.0f - c > 0.1f) {
        const float theta = std::acos(c);
        const float sinTheta = std::sin(theta);
        w0 = std::sin((1.0f - t) * theta) / sinTheta;
        w1 = std::sin(t * theta) / sinTheta;
    }
    return {w0 * a.x + w1 * to.x, w0 * a.y + w1 * to.y, w0 * a.z + w1 * to.z, w0 * a.w + w1 * to.w};
}

}  // namespace kx::math
