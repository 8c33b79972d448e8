/*
 * Builds flat polygons in the XY plane. A TPlanar turns its point list into a single primitive,
 * while a TNGon first computes that list from an edge count, two angles and two radii. For a
 * TPlanar the points are sized by SetDimensions, filled in order by NextPoint and become geometry
 * only when MakePlanarBody runs. A TNGon generates at once, both on construction and on each
 * SetDimensions. Clone functions registered for both classes rebuild a body from its shape data.
 */
#include "scene/planar.h"

#include <cmath>

#include "scene/body_factory.h"
#include "scene/primitive_topology.h"
#include "scene/solid_profile.h"

namespace kx::scene {

using math::TVec2f;

namespace {

// Copies the point list but generates nothing, so the clone has points and no geometry from them
// until MakePlanarBody is called on it.
TBody* clonePlanar(const TBody& source) {
    auto* clone = new TPlanar();
    if (const auto* p = dynamic_cast<const TPlanar*>(&source)) {
        clone->Points = p->Points;
        clone->points = p->points;
    }
    return clone;
}

// The constructor recomputes the corners from the six parameters, so changes made directly to the
// source's point list do not reach the clone.
TBody* cloneNGon(const TBody& source) {
    const auto* n = dynamic_cast<const TNGon*>(&source);
    if (n == nullptr) return new TBody();
    return new TNGon(n->Edges, n->StartAngle, n->SweepAngle, n->XRad, n->YRad, n->ConnectCenter);
}

// These constants exist for the side effect of their initialisers, which register the classes
// during static initialisation.
[[maybe_unused]] const bool planarRegistered = registerBodyClass(kPlanarIdentity, clonePlanar);
[[maybe_unused]] const bool ngonRegistered = registerBodyClass(kNGonIdentity, cloneNGon);

// Zero points also fall through to kPolygon, which then holds no triangles; so do five or more.
std::int32_t modeOfPoints(std::size_t count) {
    switch (count) {
        case 1:
            return kPoints;
        case 2:
            return kLines;
        case 3:
            return kTriangles;
        case 4:
            return kQuads;
        default:
            return kPolygon;
    }
}

// (value - low) / extent, or 0 for an extent of 0.
float across(float value, float low, float extent) {
    return extent != 0 ? (value - low) / extent : 0.0f;
}

}  // namespace

TPlanar::TPlanar() {
    Identity = kPlanarIdentity;
    SetName("Planar");
}

TPlanar::TPlanar(std::int32_t count) : TPlanar() {
    TPlanar::SetDimensions(count);
}

void TPlanar::SetDimensions(std::int32_t count) {
    if (count >= 0) {
        Points = count;
        points.assign(static_cast<std::size_t>(count), TVec2f{0, 0});
    }
    PointCursors[0] = 0;
}

void TPlanar::NextPoint(float x, float y) {
    std::int32_t& cursor = PointCursors[0];
    // Both counts are public and may disagree, so the smaller one is the limit; surplus points are
    // dropped.
    if (cursor < 0 || cursor >= std::min(Points, static_cast<std::int32_t>(points.size()))) return;
    points[static_cast<std::size_t>(cursor++)] = {x, y};
}

void TPlanar::MakePlanarBody() {
    generate([&](TPolyLists& lists) {
        const std::size_t count = std::min(static_cast<std::size_t>(std::max(Points, 0)), points.size());
        TVec2f low{0, 0}, high{0, 0};
        for (std::size_t k = 0; k < count; ++k) {
            const TVec2f& p = points[k];
            // The first point seeds the box; starting from (0, 0) would stretch it to the origin
            // for shapes lying elsewhere.
            low = k == 0 ? p : TVec2f{std::min(low.x, p.x), std::min(low.y, p.y)};
            high = k == 0 ? p : TVec2f{std::max(high.x, p.x), std::max(high.y, p.y)};
        }
        // Without width the vertices keep their default texture coordinate. Otherwise x = 1 in a
        // box from -1 to 3 gives s = (1 + 1) / 4 = 0.5.
        const bool textured = high.x != low.x;
        lists.NextPoly(modeOfPoints(count), static_cast<std::int32_t>(count));
        for (std::size_t k = 0; k < count; ++k) {
            const TVec2f& p = points[k];
            lists.NextVertex(p.x, p.y, 0);
            lists.VertexNormal(0, 0, -1);
            if (textured)
                lists.VertexTexCoord(across(p.x, low.x, high.x - low.x), across(p.y, low.y, high.y - low.y),
                                     0, 1);
        }
    });
}

TNGon::TNGon() {
    Identity = kNGonIdentity;
    SetName("NGon");
    MakeNGonBody();
}

TNGon::TNGon(std::int32_t edges, float startAngle, float sweepAngle, float xRad, float yRad,
             bool connectCenter) {
    Identity = kNGonIdentity;
    SetName("NGon");
    SetDimensions(edges, startAngle, sweepAngle, xRad, yRad, connectCenter);
}

void TNGon::SetDimensions(std::int32_t edges, float startAngle, float sweepAngle, float xRad, float yRad,
                          bool connectCenter) {
    // At least 2, so that an open arc still asks for Edges - 1 = 1 or more edges.
    Edges = std::max(edges, 2);
    StartAngle = startAngle;
    SweepAngle = sweepAngle;
    XRad = xRad;
    YRad = yRad;
    ConnectCenter = connectCenter;
    MakeNGonBody();
}

void TNGon::MakeNGonBody() {
    std::vector<TVec2f> corners;
    if (std::fabs(SweepAngle) != 360) {
        // An open arc: the sweep is taken as its end angle.
        corners = ProfilePoints(Edges - 1, XRad, StartAngle, SweepAngle, 1);
        if (ConnectCenter) corners.push_back({0, 0});
    } else {
        corners = ProfilePoints(Edges, XRad, StartAngle, SweepAngle, 1);
        if (!corners.empty()) corners.pop_back();
    }
    // Scales the Y radius from XRad to YRad: with XRad 2 and YRad 1, y = 2 becomes 1. A zero XRad
    // would divide by zero, so it is skipped; a centre at (0, 0) is unaffected.
    if (XRad != 0)
        for (TVec2f& c : corners)
            c.y = c.y * YRad / XRad;
    // Replaces whatever the list held, then the primitive mode follows from the corner count, e.g.
    // four corners become kQuads.
    points = corners;
    Points = static_cast<std::int32_t>(corners.size());
    MakePlanarBody();
}

}  // namespace kx::scene
