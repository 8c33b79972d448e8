// Small hand-built bodies for the body tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "scene/base_body.h"
#include "scene/primitive_topology.h"

namespace kx::scene::testing {

// Appends a primitive through the given positions, each entered with VertIndex; returns its index.
inline std::int32_t addPrimitive(TBaseBody& body, std::int32_t mode,
                                 std::initializer_list<TVec3f> positions) {
    Primitive p;
    p.Mode = mode;
    for (const TVec3f& v : positions)
        p.VertIdx().push_back(body.VertIndex(v));
    // Counts corners, not distinct positions: VertIndex may give two corners the same pool index,
    // and each still needs its place in the index list.
    p.VertexCount = static_cast<std::int32_t>(positions.size());
    body.Primitives.push_back(std::move(p));
    // The new primitive is the last one, so its index is the count less one.
    return body.primitiveCount() - 1;
}

// A primitive straight from position indexes (which need not exist).
inline std::int32_t addIndexed(TBaseBody& body, std::int32_t mode,
                               std::initializer_list<std::int32_t> indexes) {
    Primitive p;
    p.Mode = mode;
    // The indexes bypass VertIndex, so nothing is added to the pool, and a test can refer to
    // positions that are absent.
    p.VertIdx() = indexes;
    p.VertexCount = static_cast<std::int32_t>(indexes.size());
    body.Primitives.push_back(std::move(p));
    return body.primitiveCount() - 1;
}

// Looks the normal up through the primitive's index list, so a test compares values and does not
// depend on the order of the pool.
inline TVec3f primitiveNormal(const TBaseBody& body, std::int32_t prim, std::int32_t vertex) {
    TVec3f n;
    body.GetPrimitiveNorm(prim, vertex, n);
    return n;
}

inline TVec3f primitiveVert(const TBaseBody& body, std::int32_t prim, std::int32_t vertex) {
    TVec3f v;
    body.GetPrimitiveVert(prim, vertex, v);
    return v;
}

// The set defaults to 0 and comes last here, while GetPrimitiveTexCoord takes it second.
inline math::TTexCoord4f primitiveTexCoord(const TBaseBody& body, std::int32_t prim, std::int32_t vertex,
                                           std::int32_t set = 0) {
    math::TTexCoord4f t;
    body.GetPrimitiveTexCoord(prim, set, t, vertex);
    return t;
}

// The argument is evaluated once, into v_, so a call with a cost or an effect can be passed. The
// loop that runs once makes the three checks a single statement, and all three are reported even
// if the first fails. A tolerance of 0 asks for equal values.
#define EXPECT_VEC3_NEAR(actual, ex, ey, ez, tolerance) \
    do {                                                \
        const auto v_ = (actual);                       \
        EXPECT_NEAR(v_.x, ex, tolerance);               \
        EXPECT_NEAR(v_.y, ey, tolerance);               \
        EXPECT_NEAR(v_.z, ez, tolerance);               \
    } while (0)

}  // namespace kx::scene::testing
