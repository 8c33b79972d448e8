/*
 * Fills both matrices from closed formulas, in the order where m[4i + j] carries input component i
 * to output component j.
 */
#include "math/planar_matrix.h"

#include "math/vector.h"

namespace kx::math {

TMat4f MatrixMirrorPlane(const TVec3f& p, const TVec3f& n) {
    const float normal[3] = {n.x, n.y, n.z};
    // For P = (0, 3, 0) and N = (0, 1, 0) this is 6, so y becomes 6 - y.
    const float twiceDistance = 2.0f * VectorDot(p, n);
    TMat4f m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m.m[4 * i + j] = (i == j ? 1.0f : 0.0f) - 2.0f * normal[i] * normal[j];
        m.m[4 * i + 3] = 0.0f;
        m.m[12 + i] = twiceDistance * normal[i];
    }
    m.m[15] = 1.0f;
    return m;
}

TMat4f MatrixShadowPlane(const TVec4f& plane, const TVec4f& light) {
    const float p[4] = {plane.x, plane.y, plane.z, plane.w};
    const float l[4] = {light.x, light.y, light.z, light.w};
    const float q = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
    TMat4f m;
    // A point on the plane has zero product with it and comes out as q times itself.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[4 * i + j] = (i == j ? q : 0.0f) - p[i] * l[j];
    return m;
}

}  // namespace kx::math
