// Constructors of the value types: each stores its arguments in component order.
#pragma once

#include <cstdint>

#include "math/types.h"

namespace kx::math {

inline TVec3f Vector(float x, float y, float z) {
    return {x, y, z};
}
inline TVec3f Vec3f(float x, float y, float z) {
    return {x, y, z};
}
inline TVec2f Vec2f(float x, float y) {
    return {x, y};
}
inline TVec4f Vec4f(float x, float y, float z, float w) {
    return {x, y, z, w};
}
inline TQuat4f Quaternion(float x, float y, float z, float w) {
    return {x, y, z, w};
}

inline TTexCoord2f TexCoord2f(float s, float t) {
    return {s, t};
}
inline TTexCoord3f TexCoord3f(float s, float t, float r) {
    return {s, t, r};
}
inline TTexCoord4f TexCoord4f(float s, float t, float r, float q) {
    return {s, t, r, q};
}
inline TColor3f Color3f(float r, float g, float b) {
    return {r, g, b};
}
inline TColor4f Color4f(float r, float g, float b, float a) {
    return {r, g, b, a};
}

inline void VectorSet(TVec3f& v, float x, float y, float z) {
    v = {x, y, z};
}

// Packs a colour with R in the lowest byte, as OpenGL reads GL_RGBA bytes on a little-endian machine.
inline std::uint32_t RGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16 | std::uint32_t{a} << 24;
}

inline TMat4f Matrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                     float m9, float m10, float m11, float m12, float m13, float m14, float m15) {
    return {{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}};
}

inline TMat4f MatrixIdentity() {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

}  // namespace kx::math
