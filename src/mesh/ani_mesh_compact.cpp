// TAniMesh: compaction of triangles, vertices and frames.
#include <algorithm>

#include "math/compare.h"
#include "mesh/ani_mesh.h"
#include "mesh/mesh_edit.h"
#include "mesh/progress_hook.h"

namespace kx::mesh {

namespace {

// Both ends belong to the range, so a list whose Last is below its First contains no triangle.
bool inSomeList(const std::vector<TTriList>& lists, std::int32_t t) {
    return std::ranges::any_of(lists, [t](const TTriList& list) { return list.First <= t && t <= list.Last; });
}

// Drops the triangles outside every list's range. The ranges move with their triangles (a
// range holds no dropped triangle, so it only shifts down by those dropped before it).
void dropUnlistedTriangles(TMesh& mesh, std::vector<TTriList>& lists) {
    const std::span<TTriIndices> triangles = mesh.triangles();
    // Entry t counts the triangles dropped before triangle t. With six triangles and the lists
    // 1..2 and 4..5 it reads 0 1 1 1 2 2 2, so the lists become 0..1 and 2..3. The extra last
    // entry keeps an index equal to the triangle count valid.
    std::vector<std::int32_t> droppedBefore(triangles.size() + 1, 0);
    std::size_t kept = 0;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const bool keep = inSomeList(lists, static_cast<std::int32_t>(t));
        droppedBefore[t + 1] = droppedBefore[t] + (keep ? 0 : 1);
        // Packing in place works because kept never passes t, so no triangle is overwritten before
        // it has been read.
        if (keep) triangles[kept++] = triangles[t];
    }
    for (TTriList& list : lists) {
        if (list.Last < list.First) continue;
        const auto shift = [&](std::int32_t index) {
            return droppedBefore[static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(triangles.size())))];
        };
        const std::int32_t offset = shift(list.First);
        list.First -= offset;
        list.Last -= offset;
    }
    mesh.CreateTriangles(static_cast<std::int32_t>(kept));
}

}  // namespace

// Unlisted triangles go first, so that a vertex used by them alone counts as unused. One mask then
// drives the removal from the frames, the arrays and the mesh; all of them must be cut by it, or
// their vertex indices no longer agree.
std::int32_t TAniMesh::CompactVertices() {
    TMesh* mesh = GetMesh();
    if (mesh == nullptr) return 0;
    dropUnlistedTriangles(*mesh, TriLists);
    const std::size_t v = vertexCount();
    std::vector<bool> used(v, false);
    for (std::int32_t t = 0; t < mesh->GetTriNum(); ++t)
        if (mesh->validTriangle(t))
            for (const std::int32_t corner : mesh->triangles()[static_cast<std::size_t>(t)].v)
                used[static_cast<std::size_t>(corner)] = true;
    // One pass over the vertices, so one report at its start.
    reportProgress(0, static_cast<std::int32_t>(v), 0, "compacting verts...");
    const auto removed = static_cast<std::int32_t>(std::ranges::count(used, false));
    for (TVertexFrame& f : Frames) {
        keepVertexEntries(f.Verts, used);
        keepVertexEntries(f.Normals, used);
    }
    arrays.keepVertices(used);
    keepVertices(*mesh, used);
    reportProgress(0, 0, 0, "");
    if (removed > 0) SetMinMax();
    return removed;
}

// Frame i is erased when no key names it, and i then stays put because the next frame has moved
// into its place. With four frames and keys naming 0 and 3, frame 1 is erased twice, the key 3
// becomes 2 and then 1, and 2 is returned. Without any keys every frame goes.
std::int32_t TAniMesh::CompactFrames() {
    std::int32_t removed = 0;
    auto named = [this](std::int32_t i) {
        return std::ranges::any_of(FrameAnims, [i](const TFrameAnimation& r) {
            return std::ranges::any_of(r.Keys, [i](const TFrameKey& key) { return key.Frame == i; });
        });
    };
    for (std::int32_t i = 0; i < FrameCount();) {
        reportProgress(0, FrameCount(), i, "compacting frames...");
        if (named(i)) {
            ++i;
            continue;
        }
        Frames.erase(Frames.begin() + i);
        // Keys above the erased frame follow it down at once, since named() reads them again for
        // the next index.
        for (TFrameAnimation& r : FrameAnims)
            for (TFrameKey& key : r.Keys)
                if (key.Frame > i) --key.Frame;
        ++removed;
    }
    // The old indices may now name another frame or none.
    CurrentFrame = PreviousFrame = 0;
    reportProgress(0, 0, 0, "");
    if (removed > 0) SetMinMax();
    return removed;
}

std::int32_t TAniMesh::CompactVertComponents() {
    TMesh* mesh = GetMesh();
    if (mesh == nullptr) return 0;
    const std::span<const TVec3f> v = mesh->vertices();
    auto sameInFrames = [this](std::size_t i, std::size_t j) {
        return std::ranges::all_of(Frames, [&](const TVertexFrame& f) {
            const auto same = [&](const std::vector<TVec3f>& values) {
                // Only j is tested against the size, so i must not be the larger of the two.
                // Entries missing from a short array count as equal.
                return j >= values.size() || math::veq(values[i], values[j]);
            };
            return same(f.Verts) && (!FrameNormals || same(f.Normals));
        });
    };
    // The shown positions too: a mesh without frames would otherwise merge every vertex.
    auto same = [&](std::size_t i, std::size_t j) {
        return math::veq(v[i], v[j]) && arrays.sameVertex(i, j, v.size()) && sameInFrames(i, j);
    };
    std::vector<bool> kept;
    const std::int32_t merged = mergeVertices(*mesh, same, kept, false);
    if (merged == 0) return 0;
    // The arrays and frames are cut only after the merge, because same() reads them by the old
    // vertex indices while it runs.
    arrays.keepVertices(kept);
    for (TVertexFrame& f : Frames) {
        keepVertexEntries(f.Verts, kept);
        keepVertexEntries(f.Normals, kept);
    }
    return merged;
}

}  // namespace kx::mesh
