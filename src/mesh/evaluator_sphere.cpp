/*
 * Draws a sphere whose vertices can each be moved in or out, and finds where a ray from its centre
 * towards a given point meets that surface. BuildGeoSphere supplies the unit sphere,
 * BuildEvaluatorSphere scales its vertices by Moves, and Compile splits the triangles into groups
 * that DrawObj culls one by one. Group bounds and display lists keep the shape of the last
 * Compile, so it must run again after the vertices change. The ray search walks the triangle tree
 * of the unit sphere but takes corner positions from the mesh.
 */
#include "mesh/evaluator_sphere.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "math/matrix.h"
#include "math/plane.h"
#include "math/vector.h"
#include "mesh/mesh_edit.h"
#include "render/gl/gl_api.h"
#include "scene/frustum.h"

namespace kx::mesh {

namespace {

// Nudges for a ray that passes exactly through an edge or corner of the finer triangles.
constexpr TVec3f kNudges[8] = {{1, 1, 1},  {-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                               {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};

// Called from the constructor's initialiser list, so a negative count throws before it can be
// converted to a vector size. At least one group also keeps the division in Compile valid.
std::int32_t checkedGroupCount(std::int32_t count) {
    if (count < 1 || count > TEvaluatorSphere::kMaxGroups)
        throw std::invalid_argument("evaluator sphere group count " + std::to_string(count) +
                                    " is outside 1 to " + std::to_string(TEvaluatorSphere::kMaxGroups));
    return count;
}

// The tree belongs to the unit sphere while the vertices belong to the mesh, so the ray search
// checks that a node's corners exist in the mesh before indexing with them.
bool cornersNameVertices(const TGeoNode& node, std::size_t vertices) {
    return std::ranges::all_of(
        node.Corner, [vertices](std::int32_t c) { return c >= 0 && static_cast<std::size_t>(c) < vertices; });
}

}  // namespace

TEvaluatorSphere::TEvaluatorSphere(std::int32_t groupCount, bool useLists)
    : useLists_(useLists), groups_(static_cast<std::size_t>(checkedGroupCount(groupCount))) {
    addTriList(0, 0);
    allocateLists();
}

TEvaluatorSphere::~TEvaluatorSphere() {
    // The count has to equal the one passed to glGenLists, so the number of groups must not change
    // while a block exists.
    if (listBase_ != 0) gl::glDeleteLists(listBase_, GroupCount());
}

// Can be called repeatedly: an existing block is kept, so Compile refills the same list numbers.
void TEvaluatorSphere::allocateLists() {
    // Without a context there is no block yet; Compile asks again.
    if (useLists_ && listBase_ == 0) listBase_ = gl::glGenLists(GroupCount());
}

void TEvaluatorSphere::RebuildGLObjects() {
    // The old block belonged to the context that is gone: forget it, do not delete it.
    listBase_ = 0;
    allocateLists();
    // The new lists are empty, so they are filled again, but only if the sphere had been compiled
    // before.
    if (compiled_) Compile();
}

// ---- geometry ------------------------------------------------------------------------------------

void TEvaluatorSphere::BuildGeoSphere(std::int32_t depth, bool withNormals) {
    const TGeoSphere* geo = cachedGeoSphere(depth);
    // Without a sphere for this depth, the current geometry stays untouched.
    if (geo == nullptr) return;
    Depth = depth;
    geo_ = geo;
    SetMesh(meshOf(geo->Vertices(), geo->Triangles()));
    Moves.assign(geo->Vertices().size(), 0);
    // On a unit sphere around the origin, each vertex is its own normal.
    if (withNormals) arrays.Normals = geo->Vertices();
    Min = {-1, -1, -1};
    Max = {1, 1, 1};
    Cent = {0, 0, 0};
    BRad = 1;
}

void TEvaluatorSphere::ResetMoves() {
    std::ranges::fill(Moves, 0);
}

void TEvaluatorSphere::BuildEvaluatorSphere() {
    TMesh* mesh = GetMesh();
    if (geo_ == nullptr || mesh == nullptr) return;
    const std::vector<TVec3f>& unit = geo_->Vertices();
    // The loop below indexes all three arrays with one counter, so a mesh or Moves of another size
    // is left alone.
    if (mesh->vertices().size() != unit.size() || Moves.size() != unit.size()) return;
    const std::span<TVec3f> vertices = mesh->vertices();
    // Starts from the unit vertices each time, so repeated calls do not add up. With Moves 50,
    // MoveScale 0.01, BaseRadius 1 and Radius 2, a vertex lands at (0.5 + 1) * 2 = 3 from the
    // centre.
    for (std::size_t i = 0; i < unit.size(); ++i)
        vertices[i] =
            math::VectorScale(unit[i], (static_cast<float>(Moves[i]) * MoveScale + BaseRadius) * Radius);

    std::vector<TVec3f>& normals = arrays.Normals;
    normals.assign(vertices.size(), TVec3f{0, 0, 0});
    const std::span<const TTriIndices> triangles = mesh->triangles();
    for (std::int32_t t = 0; t < mesh->GetTriNum(); ++t) {
        if (!mesh->validTriangle(t)) continue;
        const TTriIndices& tri = triangles[static_cast<std::size_t>(t)];
        // The result goes into the shared current triangle, so its normal must be read before
        // another triangle is prepared.
        math::PlanePrepareTri(vertices, tri);
        for (std::int32_t corner : tri.v) {
            TVec3f& n = normals[static_cast<std::size_t>(corner)];
            n = math::VectorAdd(n, math::CurrentTriangle().n);
        }
    }
    // Each vertex holds the sum of the normals of its triangles; scaling it to unit length gives
    // smooth shading.
    for (TVec3f& n : normals)
        math::VectorNormalize(n);

    const float r = BaseRadius * Radius;
    Min = {-r, -r, -r};
    Max = {r, r, r};
    Cent = {0, 0, 0};
    BRad = r;
}

// ---- groups ----------------------------------------------------------------------------------------

void TEvaluatorSphere::measureGroup(TSphereGroup& group) const {
    const TMesh& mesh = *GetMesh();
    const std::span<const TVec3f> vertices = mesh.vertices();
    const std::span<const TTriIndices> triangles = mesh.triangles();
    auto forEachCorner = [&](auto visit) {
        for (std::int32_t t = group.First; t < group.First + group.Count; ++t)
            if (mesh.validTriangle(t))
                for (std::int32_t c : triangles[static_cast<std::size_t>(t)].v)
                    visit(vertices[static_cast<std::size_t>(c)]);
    };
    // A corner shared by several triangles counts once for each.
    double sx = 0, sy = 0, sz = 0;
    std::size_t corners = 0;
    forEachCorner([&](const TVec3f& v) {
        sx += v.x, sy += v.y, sz += v.z;
        ++corners;
    });
    group.Centre = {0, 0, 0};
    group.Radius = 0;
    if (corners == 0) return;
    const auto n = static_cast<double>(corners);
    group.Centre = {static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n)};
    // Needs the finished centre, hence a second pass. The sphere holds every corner of the group
    // but need not be the smallest that does.
    forEachCorner(
        [&](const TVec3f& v) { group.Radius = std::max(group.Radius, math::VectorDist(group.Centre, v)); });
}

void TEvaluatorSphere::drawGroup(const TSphereGroup& group) const {
    const TMesh& mesh = *GetMesh();
    // The last index is inclusive, and it is clamped in case the mesh has fewer triangles now than
    // when the group was set.
    drawValidTriangles(mesh, group.First, std::min(group.First + group.Count, mesh.GetTriNum()) - 1);
}

void TEvaluatorSphere::Compile() {
    const TMesh* mesh = GetMesh();
    if (mesh == nullptr) return;
    allocateLists();
    const std::int32_t triangles = mesh->GetTriNum();
    const std::int32_t perGroup = triangles / GroupCount();
    // Enabled before the first list is opened, because OpenGL does not record client array state
    // in a list; it copies the vertex data when the list is compiled.
    EnableClientStateArrays();
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        TSphereGroup& group = groups_[g];
        group.First = perGroup * static_cast<std::int32_t>(g);
        // The last group takes the remainder: 20 triangles in 3 groups give 6, 6 and 8. With fewer
        // triangles than groups, the earlier groups are empty and the last holds them all.
        group.Count = g + 1 < groups_.size() ? perGroup : triangles - group.First;
        measureGroup(group);
        // Without lists the groups are still measured, since DrawObj culls by them when it draws
        // directly from the arrays.
        if (listBase_ == 0) continue;
        gl::glNewList(listBase_ + static_cast<std::uint32_t>(g), GL_COMPILE);
        drawGroup(group);
        gl::glEndList();
    }
    // Measured from the actual vertices, so moved ones count. Evaluate takes the length of its ray
    // from this radius.
    float farthest = 0;
    for (const TVec3f& v : mesh->vertices())
        farthest = std::max(farthest, math::VectorLength(v));
    Cent = {0, 0, 0};
    BRad = farthest;
    Min = {-farthest, -farthest, -farthest};
    Max = {farthest, farthest, farthest};
    DisableClientStateArrays();
    compiled_ = true;
}

void TEvaluatorSphere::DrawObj() {
    if (GetMesh() == nullptr) return;
    const bool fromLists = useLists_ && listBase_ != 0;
    if (!fromLists) EnableClientStateArrays();
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const TSphereGroup& group = groups_[g];
        TVec3f centre;
        // Group spheres are stored in local space, so moving or scaling the object needs no new
        // Compile.
        math::VectorTransformTo(group.Centre, centre, GlobalMatrix);
        if (!scene::SphereInFrustum(centre.x, centre.y, centre.z, group.Radius * GlobalScale)) continue;
        if (fromLists)
            gl::glCallList(listBase_ + static_cast<std::uint32_t>(g));
        else
            drawGroup(group);
    }
    if (!fromLists) DisableClientStateArrays();
}

// ---- the ray search ------------------------------------------------------------------------------

bool TEvaluatorSphere::rayHit(const TVec3f& end, const TGeoNode& node, TVec3f& out) const {
    // Descends from a coarse triangle to its finer parts. Each level that is hit overwrites out,
    // so the point from the deepest triangle reached is the one that remains.
    const std::span<const TVec3f> vertices = GetMesh()->vertices();
    if (!cornersNameVertices(node, vertices.size())) return false;
    // Sets the shared plane that the intersection test uses. The recursion replaces it, so the
    // test must follow directly.
    math::PlanePrepareTri(vertices, {{node.Corner[0], node.Corner[1], node.Corner[2]}});
    if (!math::PlaneIntersectLine({0, 0, 0}, end, out)) return false;
    if (node.isLeaf()) return true;
    const std::vector<TGeoNode>& nodes = geo_->Nodes();
    auto anyChildHit = [&](const TVec3f& e) {
        return std::ranges::any_of(node.Child, [&](std::int32_t c) {
            return c >= 0 && rayHit(e, nodes[static_cast<std::size_t>(c)], out);
        });
    };
    if (anyChildHit(end)) return true;
    // The ray met this triangle but none of its parts: it runs along an edge between them.
    const float nudge = BRad / 10000;
    for (const TVec3f& direction : kNudges)
        if (anyChildHit(math::VectorAdd(end, math::VectorScale(direction, nudge)))) break;
    // The parent was hit, so the search counts as a success even if no nudge finds a child. A
    // point found by nudging lies on the slightly shifted ray.
    return true;
}

void TEvaluatorSphere::Evaluate(const TVec3f& p, TVec3f& out) const {
    if (geo_ == nullptr || GetMesh() == nullptr) return;
    // Inverted in place, so it works on a copy of GlobalMatrix.
    TMat4f inverse = GlobalMatrix;
    math::MatrixInvert(inverse);
    const TVec3f local = math::VectorTransformation(p, inverse);
    // The search runs in local space from the centre. Once Compile has set BRad to the farthest
    // vertex, the extra tenth carries the segment past the surface: a BRad of 2 gives a length of
    // 2.2.
    const TVec3f end = math::VectorScale(math::VectorNormalizeVec(local), BRad * 1.1f);
    for (const TGeoFace& face : geo_->Faces())
        if (rayHit(end, face.Root, out)) break;
    math::VectorTransform(out, GlobalMatrix);
}

}  // namespace kx::mesh
