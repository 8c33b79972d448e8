// The fixed-size value types shared by every geometric subsystem. Each one is a plain record of
// float32 (or int32) in exactly the memory order scripts and stored files see, so a script record
// of three singles, an OpenGL float array and a TVec3f are the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::math {

struct TVec2f {
    float x, y;
};

struct TVec3f {
    float x, y, z;
};

struct TVec4f {
    float x, y, z, w;
};

// w is the scalar part and is stored last.
struct TQuat4f {
    float x, y, z, w;
};

struct TColor3f {
    float r, g, b;
};

struct TColor4f {
    float r, g, b, a;
};

struct TTexCoord2f {
    float s, t;
};

struct TTexCoord3f {
    float s, t, r;
};

struct TTexCoord4f {
    float s, t, r, q;
};

// Sixteen floats in OpenGL order: m[0..2] the image of the X axis, m[4..6] of Y, m[8..10] of Z,
// m[12..14] the translation. Can be handed to glLoadMatrixf unchanged.
struct TMat4f {
    float m[16];

    float& operator[](std::size_t k) { return m[k]; }
    float operator[](std::size_t k) const { return m[k]; }
};

// Three vertex indices of one triangle; the corner order defines the front side.
struct TTriIndices {
    std::int32_t v[3];

    std::int32_t& operator[](std::size_t k) { return v[k]; }
    std::int32_t operator[](std::size_t k) const { return v[k]; }
};

static_assert(sizeof(TVec2f) == 8 && offsetof(TVec2f, y) == 4);
static_assert(sizeof(TVec3f) == 12 && offsetof(TVec3f, z) == 8);
static_assert(sizeof(TVec4f) == 16 && offsetof(TVec4f, w) == 12);
static_assert(sizeof(TQuat4f) == 16 && offsetof(TQuat4f, w) == 12);
static_assert(sizeof(TColor3f) == 12 && offsetof(TColor3f, b) == 8);
static_assert(sizeof(TColor4f) == 16 && offsetof(TColor4f, a) == 12);
static_assert(sizeof(TTexCoord2f) == 8 && offsetof(TTexCoord2f, t) == 4);
static_assert(sizeof(TTexCoord3f) == 12 && offsetof(TTexCoord3f, r) == 8);
static_assert(sizeof(TTexCoord4f) == 16 && offsetof(TTexCoord4f, q) == 12);
static_assert(sizeof(TMat4f) == 64);
static_assert(sizeof(TTriIndices) == 12);

// The float32 tolerances of the library.
inline constexpr float kTiny = 0.00006103515625f;  // 2^-14
inline constexpr float kCompareTolerance = 0.0001f;
inline constexpr float kColorTolerance = 0.00390625f;  // 1/256

}  // namespace kx::math
