/*
 * Builds meshes from plain arrays and removes vertices while keeping the triangle corners
 * consistent. mergeVertices decides which vertices are duplicates and redirects corners to the
 * survivors, then hands its keep flags to keepVertices, which closes the gaps and renumbers.
 * Neither removes triangles, so a merge can leave some with repeated corners.
 */
#include "mesh/mesh_edit.h"

#include <algorithm>
#include <numeric>

#include "mesh/progress_hook.h"

namespace kx::mesh {

std::unique_ptr<TMesh> meshOf(std::span<const TVec3f> vertices, std::span<const TTriIndices> triangles) {
    auto mesh = std::make_unique<TMesh>();
    mesh->CreateVertices(static_cast<std::int32_t>(vertices.size()));
    // The span is fetched after the resize, which may reallocate the array.
    std::ranges::copy(vertices, mesh->vertices().begin());
    mesh->CreateTriangles(static_cast<std::int32_t>(triangles.size()));
    std::ranges::copy(triangles, mesh->triangles().begin());
    mesh->TriMinMax();
    return mesh;
}

std::int32_t mergeVertices(TMesh& mesh, const std::function<bool(std::size_t i, std::size_t j)>& same,
                           std::vector<bool>& kept, bool report) {
    const std::size_t v = mesh.vertices().size();
    kept.assign(v, true);
    std::vector<std::int32_t> into(v);
    std::iota(into.begin(), into.end(), 0);
    std::int32_t merged = 0;
    for (std::size_t i = 0; i < v; ++i) {
        if (!kept[i]) continue;
        if (report)
            reportProgress(0, static_cast<std::int32_t>(v) - merged, static_cast<std::int32_t>(i), "compacting verts...");
        for (std::size_t j = i + 1; j < v; ++j) {
            if (!kept[j] || !same(i, j)) continue;
            kept[j] = false;
            // Vertex i is kept and later passes drop only higher indices, so one lookup in the
            // table always reaches a survivor.
            into[j] = static_cast<std::int32_t>(i);
            ++merged;
        }
    }
    if (merged == 0) return 0;
    const auto count = static_cast<std::int32_t>(v);
    // Redirecting must precede the removal. With 3 merged into 1 of five vertices, corner 3
    // becomes 1; keepVertices alone would turn it into the former vertex 4.
    for (TTriIndices& t : mesh.triangles())
        for (std::int32_t& corner : t.v)
            if (corner >= 0 && corner < count) corner = into[static_cast<std::size_t>(corner)];
    keepVertices(mesh, kept);
    return merged;
}

void keepVertices(TMesh& mesh, const std::vector<bool>& keep) {
    const std::span<TVec3f> vertices = mesh.vertices();
    if (keep.size() != vertices.size()) return;
    // newIndex[v]: the index the vertex (or the next kept one) has after the removal.
    std::vector<std::int32_t> newIndex(vertices.size());
    std::size_t kept = 0;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        newIndex[v] = static_cast<std::int32_t>(kept);
        // Compacts in place; kept never exceeds v, so no unread vertex is overwritten.
        if (keep[v]) vertices[kept++] = vertices[v];
    }
    const auto removed = static_cast<std::int32_t>(vertices.size() - kept);
    const auto count = static_cast<std::int32_t>(vertices.size());
    // Corners past the end drop by the removed count and stay outside: with one of five removed, 5
    // becomes 4.
    for (TTriIndices& t : mesh.triangles())
        for (std::int32_t& corner : t.v)
            corner = corner >= 0 && corner < count ? newIndex[static_cast<std::size_t>(corner)]
                                                   : (corner >= count ? corner - removed : corner);
    mesh.CreateVertices(static_cast<std::int32_t>(kept));
}

}  // namespace kx::mesh
