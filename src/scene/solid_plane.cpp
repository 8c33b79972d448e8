/*
 * Builds a single textured quad from two edge directions and their lengths. Constructors and
 * SetDimensions all finish in MakePlaneBody, which has to be called again after a direct change of
 * the fields.
 */
#include "scene/solid_plane.h"

#include "math/vector.h"
#include "scene/body_factory.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

TBody* clonePlane(const TBody& source) {
    const auto* p = dynamic_cast<const TPlane*>(&source);
    return p != nullptr ? new TPlane(p->Length, p->Width, p->a, p->b) : new TBody();
}

[[maybe_unused]] const bool registered = registerBodyClass(kPlaneIdentity, clonePlane);

}  // namespace

TPlane::TPlane() {
    Identity = kPlaneIdentity;
    SetName("Plane");
    MakePlaneBody();
}

TPlane::TPlane(float length, float width, const TVec3f& a_, const TVec3f& b_) {
    Identity = kPlaneIdentity;
    SetName("Plane");
    SetDimensions(length, width, a_, b_);
}

void TPlane::SetDimensions(float length, float width, const TVec3f& a_, const TVec3f& b_) {
    Length = length;
    Width = width;
    a = a_;
    b = b_;
    MakePlaneBody();
}

void TPlane::MakePlaneBody() {
    generate([&](TPolyLists& lists) {
        const TVec3f side1 = math::VectorScale(a, Length), side2 = math::VectorScale(b, Width);
        const TVec3f corners[4] = {{0, 0, 0}, side1, math::VectorAdd(side1, side2), side2};
        const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Taken from a and b rather than the scaled sides, so the size has no part in it. The
        // default a = (1, 0, 0) and b = (0, 0, 1) give (0, -1, 0). As the normal is set per vertex
        // here, generate gets no second callback.
        const TVec3f normal = math::VectorNormalizeVec(math::VectorCross(a, b));
        lists.NextPoly(kQuads, 4);
        for (int k = 0; k < 4; ++k) {
            lists.NextVertexv(corners[k]);
            lists.VertexNormalv(normal);
            lists.VertexTexCoord(tex[k][0], tex[k][1], 0, 1);
        }
    });
}

}  // namespace kx::scene
