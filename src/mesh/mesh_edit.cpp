#include "mesh/mesh_edit.h"

#include <algorithm>

namespace kx::mesh {

std::unique_ptr<TMesh> meshOf(std::span<const TVec3f> vertices, std::span<const TTriIndices> triangles) {
    auto mesh = std::make_unique<TMesh>();
    mesh->CreateVertices(static_cast<std::int32_t>(vertices.size()));
    std::ranges::copy(vertices, mesh->vertices().begin());
    mesh->CreateTriangles(static_cast<std::int32_t>(triangles.size()));
    std::ranges::copy(triangles, mesh->triangles().begin());
    mesh->TriMinMax();
    return mesh;
}

void eraseVertex(TMesh& mesh, std::size_t j, std::size_t replacement) {
    const std::span<TVec3f> vertices = mesh.vertices();
    if (j >= vertices.size()) return;
    std::move(vertices.begin() + static_cast<std::ptrdiff_t>(j) + 1, vertices.end(),
              vertices.begin() + static_cast<std::ptrdiff_t>(j));
    mesh.CreateVertices(static_cast<std::int32_t>(vertices.size() - 1));
    const auto removed = static_cast<std::int32_t>(j);
    const auto kept = static_cast<std::int32_t>(replacement);
    for (TTriIndices& t : mesh.triangles())
        for (std::int32_t& corner : t.v) {
            if (corner == removed)
                corner = kept;
            else if (corner > removed)
                --corner;
        }
}

void keepVertices(TMesh& mesh, const std::vector<bool>& keep) {
    const std::span<TVec3f> vertices = mesh.vertices();
    if (keep.size() != vertices.size()) return;
    // newIndex[v]: the index the vertex (or the next kept one) has after the removal.
    std::vector<std::int32_t> newIndex(vertices.size());
    std::size_t kept = 0;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        newIndex[v] = static_cast<std::int32_t>(kept);
        if (keep[v]) vertices[kept++] = vertices[v];
    }
    const auto removed = static_cast<std::int32_t>(vertices.size() - kept);
    const auto count = static_cast<std::int32_t>(vertices.size());
    for (TTriIndices& t : mesh.triangles())
        for (std::int32_t& corner : t.v)
            corner = corner >= 0 && corner < count ? newIndex[static_cast<std::size_t>(corner)]
                                                   : (corner >= count ? corner - removed : corner);
    mesh.CreateVertices(static_cast<std::int32_t>(kept));
}

}  // namespace kx::mesh
