/*
 * Derives the view planes from the OpenGL matrices and tests points, spheres and boxes against
 * them. The functions with a planes parameter do the work, and the others apply them to the planes
 * kept in rendererState(). Those stay as they are until FrustumCalculate runs again, so it has to
 * follow a change of the matrices and precede the tests.
 */
#include "scene/frustum.h"

#include <cmath>

#include "render/gl/gl_api.h"
#include "scene/renderer_state.h"

namespace kx::scene {

namespace {

float distance(const math::TVec4f& plane, const math::TVec3f& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

}  // namespace

FrustumPlanes frustumFromMatrices(const math::TMat4f& projection, const math::TMat4f& modelView) {
    float clip[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += modelView.m[4 * i + k] * projection.m[4 * k + j];
            clip[4 * i + j] = sum;
        }
    // Column n of clip: (clip[n], clip[n + 4], clip[n + 8], clip[n + 12]).
    auto combine = [&](int n, float sign) {
        // A visible point has each clip coordinate between -w and w. So w minus the coordinate is
        // positive below the upper limit, and w plus it above the lower one: n = 0 with sign -1
        // gives w - x, the right plane.
        return math::TVec4f{clip[3] + sign * clip[n], clip[7] + sign * clip[n + 4], clip[11] + sign * clip[n + 8],
                            clip[15] + sign * clip[n + 12]};
    };
    FrustumPlanes planes = {combine(0, -1), combine(0, 1), combine(1, 1),
                            combine(1, -1), combine(2, -1), combine(2, 1)};
    // Unit normals make the plane equation yield true distances, which the sphere test needs to
    // compare them with a radius.
    for (std::uint8_t i = 0; i < 6; ++i)
        normalizePlane(planes, i);
    return planes;
}

void normalizePlane(FrustumPlanes& planes, std::uint8_t index) {
    if (index >= planes.size()) return;
    math::TVec4f& p = planes[index];
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    p = {p.x / length, p.y / length, p.z / length, p.w / length};
}

bool pointInFrustum(const FrustumPlanes& planes, const math::TVec3f& p) {
    // The negated comparison also rejects a point exactly on a plane and a distance that is NaN.
    for (const math::TVec4f& plane : planes)
        if (!(distance(plane, p) > 0)) return false;
    return true;
}

bool sphereInFrustum(const FrustumPlanes& planes, const math::TVec3f& centre, float radius) {
    // With radius 2, a centre at distance -1.5 still passes, while one at -2 only touches the
    // plane and fails.
    for (const math::TVec4f& plane : planes)
        if (!(distance(plane, centre) > -radius)) return false;
    return true;
}

bool boxInFrustum(const FrustumPlanes& planes, const math::TVec3f& min, const math::TVec3f& max) {
    for (const math::TVec4f& plane : planes) {
        // Picks the corner farthest along the plane's normal, for example min.x when plane.x is
        // -1. If even that corner lies behind the plane, the whole box does.
        const math::TVec3f corner = {plane.x >= 0 ? max.x : min.x, plane.y >= 0 ? max.y : min.y,
                                     plane.z >= 0 ? max.z : min.z};
        if (distance(plane, corner) < 0) return false;
    }
    return true;
}

void FrustumCalculate() {
    math::TMat4f projection, modelView;
    // Reading the matrices needs a current OpenGL context.
    gl::glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, modelView.m);
    rendererState().frustum = frustumFromMatrices(projection, modelView);
}

void FrustumNormalizePlane(std::uint8_t index) {
    normalizePlane(rendererState().frustum, index);
}

bool PointInFrustum(float x, float y, float z) {
    return pointInFrustum(rendererState().frustum, {x, y, z});
}

bool SphereInFrustum(float x, float y, float z, float radius) {
    return sphereInFrustum(rendererState().frustum, {x, y, z}, radius);
}

bool AABBInFrustum(const math::TVec3f& min, const math::TVec3f& max) {
    return boxInFrustum(rendererState().frustum, min, max);
}

}  // namespace kx::scene
