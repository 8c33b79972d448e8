/*
 * Stores and edits the geometry of a mesh and decides which matrix it is bound to. The geometry
 * can arrive in one piece, through the counted constructor or replaceGeometry, be sized first and
 * filled by index, or grow through VertIndex and NextTri. The world-space copies and triangle
 * boxes are sized here but not computed, so edited geometry leaves them stale until they are
 * calculated again. Corners may name vertices that do not exist, and validTriangle is the test
 * that lets code skip such triangles.
 */
#include "mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "math/compare.h"
#include "math/construct.h"
#include "math/vector.h"

namespace kx::mesh {

namespace {

const TMat4f kIdentity = math::MatrixIdentity();

// The sign is tested first because a negative index cast to size_t would become a huge value.
bool inRange(std::int32_t index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

std::size_t checkedCount(std::int32_t count, std::size_t available, const char* what) {
    if (count < 0 || static_cast<std::size_t>(count) > available)
        throw std::invalid_argument("TMesh.CreateByData: " + std::to_string(count) + " " + what + " asked for, " +
                                    std::to_string(available) + " given");
    return static_cast<std::size_t>(count);
}

}  // namespace

TMesh::TMesh(const TMat4f* matrix) : matrix_(matrix) {}

TMesh::TMesh(const TMat4f& matrix) {
    bindOwnMatrix(matrix);
}

TMesh::TMesh(const TMat4f& matrix, std::int32_t vertexCount, std::int32_t triangleCount,
             std::span<const TVec3f> vertices, std::span<const TTriIndices> triangles) {
    // Both counts are checked before anything is copied, so a bad triangle count throws before the
    // vertices are assigned.
    const std::size_t nv = checkedCount(vertexCount, vertices.size(), "vertices");
    const std::size_t nt = checkedCount(triangleCount, triangles.size(), "triangles");
    bindOwnMatrix(matrix);
    vertices_.assign(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(nv));
    triangles_.assign(triangles.begin(), triangles.begin() + static_cast<std::ptrdiff_t>(nt));
    transformed_.resize(nv);
    triMin_.resize(nt);
    triMax_.resize(nt);
}

TMesh::~TMesh() {
    // Holders (physics geometry, ...) drop the mesh while it is still whole.
    notifyDestroyed();
    // The holder may point at another mesh by now, so it is emptied only while it still names this
    // one.
    if (holder_ != nullptr && *holder_ == this) *holder_ = nullptr;
}

void TMesh::bindMatrix(const TMat4f* matrix) {
    ownMatrix_.reset();
    matrix_ = matrix;
}

void TMesh::bindOwnMatrix(const TMat4f& matrix) {
    // The copy is made before the previous own matrix is freed, so passing the mesh's own matrix()
    // here works.
    ownMatrix_ = std::make_unique<TMat4f>(matrix);
    matrix_ = ownMatrix_.get();
}

const TMat4f& TMesh::matrix() const {
    return matrix_ != nullptr ? *matrix_ : kIdentity;
}

bool TMesh::validTriangle(std::int32_t t) const {
    if (!inRange(t, triangles_.size())) return false;
    const TTriIndices& tri = triangles_[static_cast<std::size_t>(t)];
    return inRange(tri[0], vertices_.size()) && inRange(tri[1], vertices_.size()) &&
           inRange(tri[2], vertices_.size());
}

// Shrinking leaves the triangles alone; those naming a removed vertex simply stop passing
// validTriangle.
void TMesh::CreateVertices(std::int32_t count) {
    if (count < 0) return;
    vertices_.resize(static_cast<std::size_t>(count));
    transformed_.resize(static_cast<std::size_t>(count));
}

void TMesh::CreateTriangles(std::int32_t count) {
    if (count < 0) return;
    triangles_.resize(static_cast<std::size_t>(count));
    triMin_.resize(static_cast<std::size_t>(count));
    triMax_.resize(static_cast<std::size_t>(count));
}

void TMesh::SetVert(std::int32_t index, float x, float y, float z) {
    if (inRange(index, vertices_.size())) vertices_[static_cast<std::size_t>(index)] = {x, y, z};
}

void TMesh::SetTri(std::int32_t index, std::int32_t a, std::int32_t b, std::int32_t c) {
    if (inRange(index, triangles_.size())) triangles_[static_cast<std::size_t>(index)] = {{a, b, c}};
}

// Linear search that returns the first match, not the nearest. With a vertex at x = 1, a point
// differing only by x = 1.0005 reuses it, while x = 1.002 is appended.
std::int32_t TMesh::VertIndex(const TVec3f& v) {
    constexpr float kWeld = 0.001f;
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        const TVec3f& p = vertices_[i];
        if (std::fabs(p.x - v.x) < kWeld && std::fabs(p.y - v.y) < kWeld && std::fabs(p.z - v.z) < kWeld)
            return static_cast<std::int32_t>(i);
    }
    vertices_.push_back(v);
    return static_cast<std::int32_t>(vertices_.size() - 1);
}

void TMesh::NextTri(std::int32_t a, std::int32_t b, std::int32_t c) {
    triangles_.push_back({{a, b, c}});
}

std::int32_t TMesh::VecIndex(const TVec3f& v) const {
    for (std::size_t i = 0; i < vertices_.size(); ++i)
        if (math::veq(vertices_[i], v)) return static_cast<std::int32_t>(i);
    return -1;
}

// Searches the edges of valid triangles; on a tie the first one found wins, because the comparison
// is strict. Without a usable edge the mesh stays unchanged.
void TMesh::RemoveVertex() {
    float best = 2147483648.0f;  // 2^31
    std::int32_t keep = -1, drop = -1;
    for (std::int32_t t = 0; t < GetTriNum(); ++t) {
        if (!validTriangle(t)) continue;
        const TTriIndices& tri = triangles_[static_cast<std::size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const std::int32_t a = tri[static_cast<std::size_t>(k)];
            const std::int32_t b = tri[static_cast<std::size_t>((k + 1) % 3)];
            if (a == b) continue;
            const float length =
                math::VectorDist(vertices_[static_cast<std::size_t>(a)], vertices_[static_cast<std::size_t>(b)]);
            if (length < best) {
                best = length;
                // Keeping the lower index means that erasing the higher one cannot shift the
                // survivor.
                keep = std::min(a, b);
                drop = std::max(a, b);
            }
        }
    }
    if (keep < 0) return;
    TVec3f& kept = vertices_[static_cast<std::size_t>(keep)];
    // The midpoint must be taken before the erase, which moves later vertices down over the
    // dropped one.
    kept = math::VectorScale(math::VectorAdd(kept, vertices_[static_cast<std::size_t>(drop)]), 0.5f);
    vertices_.erase(vertices_.begin() + drop);
    // With keep 2 and drop 5, corner 5 becomes 2, 7 becomes 6 and 3 stays. A corner past the end
    // also moves down by one and so remains outside the shortened array.
    for (TTriIndices& tri : triangles_) {
        for (std::int32_t& corner : tri.v) {
            if (corner == drop)
                corner = keep;
            else if (corner > drop)
                --corner;
        }
    }
    std::erase_if(triangles_, [](const TTriIndices& t) { return t[0] == t[1] || t[1] == t[2] || t[0] == t[2]; });
}

// The matrix is bound by pointer, not copied, so it must outlive the clone, even when this mesh
// owns its matrix.
std::unique_ptr<TMesh> TMesh::Clone(const TMat4f* matrix) const {
    auto copy = std::make_unique<TMesh>(matrix);
    copy->vertices_ = vertices_;
    copy->triangles_ = triangles_;
    copy->transformed_ = transformed_;
    copy->triMin_ = triMin_;
    copy->triMax_ = triMax_;
    return copy;
}

// Boxes and world positions restart as zeros at the new sizes. Shadow data is emptied because its
// planes, neighbours and silhouette indices describe the old triangles.
void TMesh::replaceGeometry(std::vector<TVec3f> vertices, std::vector<TTriIndices> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    transformed_.assign(vertices_.size(), TVec3f{});
    triMin_.assign(triangles_.size(), TVec3f{});
    triMax_.assign(triangles_.size(), TVec3f{});
    shadowInfo_.clear();
    edgeList_.clear();
    extrusion_.clear();
    edgeCount_ = 0;
}

}  // namespace kx::mesh
