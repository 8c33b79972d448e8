// Texture-coordinate generation of TBaseBody (always into set 0, with its component count) and
// the tangent set for per-pixel lighting.
#include <cmath>

#include "math/vector.h"
#include "render/gl/gl_api.h"
#include "scene/base_body.h"
#include "scene/primitive_topology.h"
#include "scene/renderer_state.h"

namespace kx::scene {

using math::VectorAdd;
using math::VectorScale;
using math::VectorSub;

namespace {

// Set 0 of every vertex of a primitive from a function of the vertex: only the first `components`
// values are kept, the others are 0 and q is 1.
template <typename F>
void writeTexCoords(TBaseBody& body, Primitive& p, F&& coordinates) {
    // The list is refilled for the whole primitive, so its earlier indices do not matter. With 1
    // component (5, 6, 7) is entered as (5, 0, 0, 1), with 2 as (5, 6, 0, 1); 3 or 4 keep all
    // three values.
    const std::int32_t components = body.TexCoordComponents[0];
    std::vector<std::int32_t>& list = p.list(texCoordChannel(0));
    list.resize(static_cast<std::size_t>(p.VertexCount));
    for (std::int32_t j = 0; j < p.VertexCount; ++j) {
        const TVec3f c = coordinates(j);
        TTexCoord4f t{c.x, c.y, c.z, 1};
        if (components < 3) t.r = 0;
        if (components < 2) t.t = 0;
        list[static_cast<std::size_t>(j)] = body.TexCoordIndex(0, t);
    }
}

// (value - low) / (high - low), or 0 for an extent of 0.
float clamped(float value, float low, float high) {
    // The exact test guards the division when the box is flat along this axis. The result is not
    // limited to 0..1: with low 2 and high 6, 3 gives 0.25 and 7 gives 1.25.
    return high != low ? (value - low) / (high - low) : 0.0f;
}

}  // namespace

void TBaseBody::PrimitiveLocalTexCoords(std::int32_t prim) {
    forRange(prim, [&](Primitive& p) {
        const std::vector<TVec3f> positions = primitivePositions(p);
        writeTexCoords(*this, p, [&](std::int32_t j) { return positions[static_cast<std::size_t>(j)]; });
    });
    // Runs once after the loop, when the new indices are in place, because rewriting the lists can
    // leave older pool entries without a user.
    RemoveUnusedTexCoords(0);
}

// Positions become fractions of the body's box, not the primitive's. Min and Max are read as they
// stand, so they must already fit the current vertices.
void TBaseBody::PrimitiveLocalClampedTexCoords(std::int32_t prim) {
    forRange(prim, [&](Primitive& p) {
        const std::vector<TVec3f> positions = primitivePositions(p);
        writeTexCoords(*this, p, [&](std::int32_t j) {
            const TVec3f& v = positions[static_cast<std::size_t>(j)];
            return TVec3f{clamped(v.x, Min.x, Max.x), clamped(v.y, Min.y, Max.y), clamped(v.z, Min.z, Max.z)};
        });
    });
    RemoveUnusedTexCoords(0);
}

// Dropping one axis per vertex yields exactly two values, so any other component count takes the
// plain positions instead. The axis is chosen per vertex: corners of one face with different
// normals may be projected differently.
void TBaseBody::PrimitiveObjectTexCoords(std::int32_t prim) {
    if (TexCoordComponents[0] != 2) {
        PrimitiveLocalTexCoords(prim);
        return;
    }
    forRange(prim, [&](Primitive& p) {
        const std::vector<TVec3f> positions = primitivePositions(p);
        // GetPrimitiveNorm takes an index, found here as the distance from the first element; p
        // must be an element of Primitives, not a copy.
        const std::int32_t primIndex = static_cast<std::int32_t>(&p - Primitives.data());
        writeTexCoords(*this, p, [&](std::int32_t j) {
            const TVec3f& v = positions[static_cast<std::size_t>(j)];
            TVec3f n;
            GetPrimitiveNorm(primIndex, j, n);
            // Signs are dropped, so normals (0, 0, 1) and (0, 0, -1) both give (x, y), while the
            // tie (1, 1, 0) gives (y, z).
            const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
            // The projection along the dominant axis of the normal; ties go to the earlier axis.
            if (ax >= ay && ax >= az) return TVec3f{v.y, v.z, 0};
            if (ay >= az) return TVec3f{v.x, v.z, 0};
            return TVec3f{v.x, v.y, 0};
        });
    });
    RemoveUnusedTexCoords(0);
}

void TBaseBody::PrimitiveNormalTexCoords(std::int32_t prim) {
    forRange(prim, [&](Primitive& p) {
        // Without normals to copy, the primitive keeps the texture indices it had.
        if (!p.has(kNormalChannel)) return;
        const std::int32_t primIndex = static_cast<std::int32_t>(&p - Primitives.data());
        writeTexCoords(*this, p, [&](std::int32_t j) {
            TVec3f n;
            GetPrimitiveNorm(primIndex, j, n);
            return n;
        });
    });
}

// The coordinates hold for the camera and body placement at the time of the call and must be made
// again when either changes. Needs a current GL context and overwrites the modelview matrix
// without restoring it.
void TBaseBody::PrimitiveScreenTexCoords(std::int32_t prim) {
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(rendererState().viewMatrix.m);
    SetOwnerMatrix();
    PrepareModelMatrix();
    GLdouble model[16], projection[16];
    GLint viewport[4] = {0, 0, 0, 0};
    gl::glGetDoublev(GL_MODELVIEW_MATRIX, model);
    gl::glGetDoublev(GL_PROJECTION_MATRIX, projection);
    gl::glGetIntegerv(GL_VIEWPORT, viewport);
    const double height = viewport[3] - viewport[1];
    forRange(prim, [&](Primitive& p) {
        const std::vector<TVec3f> positions = primitivePositions(p);
        writeTexCoords(*this, p, [&](std::int32_t j) {
            const TVec3f& v = positions[static_cast<std::size_t>(j)];
            // Preset so that a vertex gluProject cannot project gets 0 instead of undefined
            // values.
            GLdouble x = 0, y = 0, z = 0;
            gl::gluProject(v.x, v.y, v.z, model, projection, viewport, &x, &y, &z);
            return TVec3f{static_cast<float>(x / height), static_cast<float>(y / height),
                          static_cast<float>(z / height)};
        });
    });
    RemoveUnusedTexCoords(0);
}

void TBaseBody::ComputeTangent() {
    AttribArrays = std::max(AttribArrays, 1);
    AttribIds[0] = 6;
    // Emptying the pool makes the old indices of set 0 stale in every primitive, which is why the
    // last loop reassigns all the lists.
    pool(attribChannel(0)).clear();
    const auto positions = static_cast<std::size_t>(GetVertNum());
    // Sums are kept per position index, so corners sharing a position, even in different
    // primitives, are smoothed into one tangent.
    std::vector<TVec3f> sDirections(positions, TVec3f{0, 0, 0}), tDirections = sDirections,
                                                                 normals = sDirections;
    for (std::int32_t prim = 0; prim < primitiveCount(); ++prim) {
        const Primitive& p = Primitives[static_cast<std::size_t>(prim)];
        forEachTriangle(p.Mode, p.VertexCount, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
            const std::int32_t corners[3] = {a, b, c};
            TVec3f P[3], N[3];
            TTexCoord4f T[3];
            for (int k = 0; k < 3; ++k) {
                GetPrimitiveVert(prim, corners[k], P[k]);
                GetPrimitiveNorm(prim, corners[k], N[k]);
                GetPrimitiveTexCoord(prim, 0, T[k], corners[k]);
            }
            const float s1 = T[1].s - T[0].s, s2 = T[2].s - T[0].s, t1 = T[1].t - T[0].t,
                        t2 = T[2].t - T[0].t;
            const float determinant = s1 * t2 - s2 * t1;
            if (determinant == 0) return;  // no texture gradient: no direction to add
            const float r = 1 / determinant;
            const TVec3f e1 = VectorSub(P[1], P[0]), e2 = VectorSub(P[2], P[0]);
            // Solves e1 = s1*S + t1*T and e2 = s2*S + t2*T for S and T. With e1 (2, 0, 0), e2 (0,
            // 2, 0) and texture steps (1, 0) and (0, 1), the determinant is 1, S is (2, 0, 0) and
            // T is (0, 2, 0).
            const TVec3f sDir = VectorScale(VectorSub(VectorScale(e1, t2), VectorScale(e2, t1)), r);
            const TVec3f tDir = VectorScale(VectorSub(VectorScale(e2, s1), VectorScale(e1, s2)), r);
            for (int k = 0; k < 3; ++k) {
                const std::int32_t v = indexOf(p, kPositionChannel, corners[k]);
                // A corner without a valid position index has no slot in the sums.
                if (!verts().contains(v)) continue;
                const auto at = static_cast<std::size_t>(v);
                sDirections[at] = VectorAdd(sDirections[at], sDir);
                tDirections[at] = VectorAdd(tDirections[at], tDir);
                normals[at] = VectorAdd(normals[at], N[k]);
            }
        });
    }
    std::vector<TVec4f> tangents(positions);
    for (std::size_t v = 0; v < positions; ++v) {
        const TVec3f n = math::VectorNormalizeVec(normals[v]);
        const TVec3f& t = sDirections[v];
        // Removes the part of t along the normal: n (0, 0, 1) and t (1, 0, 1) give (1, 0, 0).
        const TVec3f tangent = math::VectorNormalizeVec(VectorSub(t, VectorScale(n, math::VectorDot(n, t))));
        // The sign records handedness: -1 marks positions where the texture is mirrored, so
        // cross(n, t) points against the summed t direction.
        const float w = math::VectorDot(math::VectorCross(n, t), tDirections[v]) >= 0 ? 1.0f : -1.0f;
        tangents[v] = {tangent.x, tangent.y, tangent.z, w};
    }
    for (Primitive& p : Primitives) {
        std::vector<std::int32_t>& list = p.list(attribChannel(0));
        list.assign(static_cast<std::size_t>(p.VertexCount), 0);
        for (std::int32_t j = 0; j < p.VertexCount; ++j) {
            const std::int32_t v = indexOf(p, kPositionChannel, j);
            list[static_cast<std::size_t>(j)] = AttribIndex(
                0, verts().contains(v) ? tangents[static_cast<std::size_t>(v)] : TVec4f{0, 0, 1, 1});
        }
    }
}

}  // namespace kx::scene
