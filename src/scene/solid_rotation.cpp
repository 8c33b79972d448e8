/*
 * Revolves a point list supplied by the caller. The order of calls is SetDimensions with the
 * number of points, NextPoint for each of them, then MakeRotationBody, since NextPoint stores a
 * point without rebuilding the mesh. The write position is PointCursors[0], which SetDimensions
 * puts back to 0.
 */
#include "scene/solid_rotation.h"

#include <cmath>

#include "scene/body_factory.h"
#include "scene/solid_profile.h"

namespace kx::scene {

namespace {

TBody* cloneRotation(const TBody& source) {
    const auto* r = dynamic_cast<const TRotation*>(&source);
    if (r == nullptr) return new TBody();
    // The count -1 makes SetDimensions leave the list alone; the source's count and points are
    // assigned afterwards.
    auto* clone =
        new TRotation(-1, r->StartAngle, r->SweepAngle, r->Exponent, r->Slices, r->Close, r->Top, r->Bottom);
    clone->RotPts = r->RotPts;
    clone->points = r->points;
    return clone;
}

[[maybe_unused]] const bool registered = registerBodyClass(kRotationIdentity, cloneRotation);

}  // namespace

TRotation::TRotation() {
    Identity = kRotationIdentity;
    SetName("RotationBody");
    MakeRotationBody();
}

TRotation::TRotation(std::int32_t rotPts, float startAngle, float sweepAngle, float exponent,
                     std::int32_t slices, bool close, bool top, bool bottom) {
    Identity = kRotationIdentity;
    SetName("RotationBody");
    SetDimensions(rotPts, startAngle, sweepAngle, exponent, slices, close, top, bottom);
}

void TRotation::SetDimensions(std::int32_t rotPts, float startAngle, float sweepAngle, float exponent,
                              std::int32_t slices, bool close, bool top, bool bottom) {
    if (rotPts >= 0) {
        RotPts = rotPts;
        points.assign(static_cast<std::size_t>(rotPts), math::TVec2f{0, 0});
    }
    StartAngle = startAngle;
    SweepAngle = sweepAngle;
    Exponent = std::fabs(exponent);
    Slices = std::max(slices, 1);
    Close = close;
    Top = top;
    Bottom = bottom;
    // Also done when the list is kept, so later NextPoint calls overwrite it from the first point.
    PointCursors[0] = 0;
    MakeRotationBody();
}

void TRotation::NextPoint(float r, float z) {
    std::int32_t& cursor = PointCursors[0];
    // RotPts and points are both public and may disagree, so the cursor has to be inside both.
    if (cursor < 0 || cursor >= RotPts || cursor >= static_cast<std::int32_t>(points.size())) return;
    points[static_cast<std::size_t>(cursor++)] = {r, z};
}

void TRotation::MakeRotationBody() {
    // The property may claim more points than the list holds.
    const auto rings = std::min(static_cast<std::int32_t>(points.size()), RotPts);
    generate(
        [&](TPolyLists& lists) {
            // A negative RotPts is raised to 0 before the cast, which would otherwise give an
            // enormous length. Four points make three strips; one point or none gives n < 1, for
            // which RevolveProfile adds nothing.
            RevolveProfile(lists, std::span(points).first(static_cast<std::size_t>(std::max(rings, 0))),
                           Slices, rings - 1, {StartAngle, SweepAngle, Exponent, Close, Top, Bottom});
        },
        [&] {
            // Replaces the normals pointing away from the origin, which do not suit an arbitrary
            // profile.
            ComputeFlatNormalVectors();
            ComputeSmoothNormalVectors();
        });
}

}  // namespace kx::scene
