/*
 * Builds the body of a profile swept along a path. SetDimensions sizes both point lists and
 * rewinds their cursors, NextPoint1 and NextPoint2 then fill them in order, and MakeExtrusionBody
 * turns them into strips followed by caps. It hands generate one callback for the geometry and one
 * for the normals, and the second relies on the strips coming first.
 */
#include "scene/extrusion.h"

#include "scene/body_factory.h"
#include "scene/primitive_topology.h"

namespace kx::scene {

namespace {

// Counts of -1 make the constructor leave both lists alone, so counts and points are copied
// together below. A source of another type gives a plain TBody.
TBody* cloneExtrusion(const TBody& source) {
    const auto* e = dynamic_cast<const TExtrusion*>(&source);
    if (e == nullptr) return new TBody();
    auto* clone = new TExtrusion(-1, -1, e->Close, e->Top, e->Bottom);
    clone->Points1 = e->Points1;
    clone->Points2 = e->Points2;
    clone->profile = e->profile;
    clone->path = e->path;
    return clone;
}

// Initialising this constant is what registers the class; its value has no use here.
[[maybe_unused]] const bool registered = registerBodyClass(kExtrusionIdentity, cloneExtrusion);

// The cursors of the two lists in PointCursors.
constexpr std::size_t kProfileCursor = 0;
constexpr std::size_t kPathCursor = 1;

// A cap of the cross-section at one path point: copies of the strip vertices there.
void addCap(TPolyLists& lists, const Polygon& strip, std::size_t onPath,
            std::vector<std::int32_t> profilePoints, const TVec3f& normal) {
    std::vector<PolyVertex> cap;
    for (const std::int32_t j : profilePoints) {
        // Strip vertices come in pairs, one pair per profile point: j = 3 with onPath = 1 reads
        // vertex 7, which is point 3 at the far end of the segment.
        PolyVertex v = strip.Vertices[2 * static_cast<std::size_t>(j) + onPath];
        v.Normal = normal;
        cap.push_back(v);
    }
    // The strip refers into lists.Polys, so it must not be read after this call, which may move
    // the elements of that list.
    lists.addPolygon(kPolygon, std::move(cap));
}

}  // namespace

TExtrusion::TExtrusion() {
    Identity = kExtrusionIdentity;
    SetName("Extrusion");
}

TExtrusion::TExtrusion(std::int32_t points1, std::int32_t points2, bool close, bool top, bool bottom)
    : TExtrusion() {
    SetDimensions(points1, points2, close, top, bottom);
}

void TExtrusion::SetDimensions(std::int32_t points1, std::int32_t points2, bool close, bool top,
                               bool bottom) {
    if (points1 >= 0) {
        Points1 = points1;
        profile.assign(static_cast<std::size_t>(points1), math::TVec2f{0, 0});
    }
    if (points2 >= 0) {
        Points2 = points2;
        path.assign(static_cast<std::size_t>(points2), TVec3f{0, 0, 0});
    }
    // Rewound even when both counts are negative, so existing points can be overwritten from the
    // start.
    PointCursors[kProfileCursor] = PointCursors[kPathCursor] = 0;
    Close = close;
    Top = top;
    Bottom = bottom;
}

void TExtrusion::NextPoint1(float x, float y) {
    std::int32_t& cursor = PointCursors[kProfileCursor];
    // Surplus points are dropped: after three points were reserved, a fourth call changes nothing.
    if (cursor < 0 || cursor >= std::min(Points1, static_cast<std::int32_t>(profile.size()))) return;
    profile[static_cast<std::size_t>(cursor++)] = {x, y};
}

void TExtrusion::NextPoint2(float x, float y, float z) {
    std::int32_t& cursor = PointCursors[kPathCursor];
    if (cursor < 0 || cursor >= std::min(Points2, static_cast<std::int32_t>(path.size()))) return;
    path[static_cast<std::size_t>(cursor++)] = {x, y, z};
}

void TExtrusion::MakeExtrusionBody() {
    // The properties may claim more points than the lists hold.
    const auto profileCount = std::min(Points1, static_cast<std::int32_t>(profile.size()));
    const auto pathCount = std::min(Points2, static_cast<std::int32_t>(path.size()));
    // Leaves before generate is reached, so an earlier result stays as it was.
    if (profileCount <= 0 || pathCount <= 0) return;
    const std::int32_t strips = pathCount - 1;
    const auto build = [&](TPolyLists& lists) {
        // The number of quads across the profile: four points give 4 when closed and 3 when open.
        const std::int32_t e = Close ? profileCount : profileCount - 1;
        const TVec3f origin = path[0];
        const auto vertex = [&](std::int32_t j, std::int32_t i) {
            // A closed profile ends at j = profileCount, which takes the position of point 0 again
            // but gets s = 1, so the last quad does not run the texture backwards.
            const math::TVec2f& q = profile[static_cast<std::size_t>(j == profileCount ? 0 : j)];
            const TVec3f& p = path[static_cast<std::size_t>(i)];
            PolyVertex v;
            v.Position = {q.x + p.x - origin.x, q.y + p.y - origin.y, p.z - origin.z};
            // A single open profile point has no extent across: s is 0.
            v.TexCoord = {e > 0 ? static_cast<float>(j) / static_cast<float>(e) : 0.0f,
                          static_cast<float>(i) / static_cast<float>(pathCount - 1), 0, 1};
            return v;
        };
        for (std::int32_t i = 0; i < strips; ++i)
            addGridStrip(lists, e, i, vertex);
        // With a single path point there is no strip to take the cross-section from.
        if (strips == 0) return;
        // The caps face opposite ways, so their outlines run in opposite orders: for three points
        // 0, 1, 2 at the bottom and 2, 1, 0 at the top.
        std::vector<std::int32_t> forward, backward;
        for (std::int32_t j = 0; j < profileCount; ++j) {
            forward.push_back(j);
            backward.insert(backward.begin(), j);
        }
        if (Top) addCap(lists, lists.Polys[static_cast<std::size_t>(strips - 1)], 1, backward, {0, 0, 1});
        if (Bottom) addCap(lists, lists.Polys[0], 0, forward, {0, 0, -1});
    };
    // Counts on the Primitives standing in the order in which build added its polygons.
    const auto normals = [&] {
        // The strips are smoothed among themselves; the caps keep flat normals of their own.
        std::vector<Primitive> caps(Primitives.begin() + strips, Primitives.end());
        Primitives.resize(static_cast<std::size_t>(strips));
        ComputeFlatNormalVectors();
        ComputeSmoothNormalVectors();
        Primitives.insert(Primitives.end(), caps.begin(), caps.end());
        for (std::int32_t cap = strips; cap < primitiveCount(); ++cap)
            PrimitiveComputeFlatNormalVectors(cap);
    };
    generate(build, normals);
}

}  // namespace kx::scene
