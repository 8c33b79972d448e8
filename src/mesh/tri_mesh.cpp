// TTriMesh: construction, the setters of arrays and lists, compaction and copies, object files.
#include "mesh/tri_mesh.h"

#include <algorithm>
#include <optional>

#include "math/compare.h"
#include "mesh/mesh_edit.h"
#include "scene/shader.h"

namespace kx::mesh {

namespace {

// An index must stay below the limit while a count may equal it: with 32 sets, index 31 is the
// last one accepted, but a count of 32 is fine.
bool setIndexFits(std::int32_t index) {
    return index >= 0 && index < kMaxVertexSets;
}

bool setCountFits(std::int32_t count) {
    return count >= 0 && count <= kMaxVertexSets;
}

}  // namespace

TTriMesh::TTriMesh() {
    SetMesh(std::make_unique<TMesh>());
}

// The mesh can be missing, for instance after a failed load, so callers get 0 instead of a null
// dereference.
std::size_t TTriMesh::vertexCount() const {
    return GetMesh() != nullptr ? static_cast<std::size_t>(GetMesh()->GetVertNum()) : 0;
}

// ---- arrays and lists ------------------------------------------------------------------------

void TTriMesh::SetTexUnit(std::int32_t index, std::int32_t unit) {
    if (setIndexFits(index)) arrays.TexCoords[static_cast<std::size_t>(index)].Id = unit;
}

void TTriMesh::SetTexUnits(std::int32_t count) {
    if (setCountFits(count)) arrays.TexUnits = count;
}

void TTriMesh::SetAttribIndex(std::int32_t index, std::int32_t attribIndex) {
    if (setIndexFits(index)) arrays.Attribs[static_cast<std::size_t>(index)].Id = attribIndex;
}

void TTriMesh::SetAttribs(std::int32_t count) {
    if (setCountFits(count)) arrays.AttribArrays = count;
}

// A refused call changes nothing, shaders included. An accepted one empties the shader list, so
// shaders have to be added after the range is set.
bool TTriMesh::SetTriList(std::int32_t index, std::int32_t first, std::int32_t last) {
    if (index < 0 || index >= GetTriListNum()) return false;
    const std::int32_t triangles = GetMesh() != nullptr ? GetMesh()->GetTriNum() : 0;
    // Only non-empty ranges are checked. With 10 triangles, 0 to 9 is accepted and 5 to 10
    // refused, while 7 to 3 is accepted as an empty list.
    if (last >= first && (first < 0 || last >= triangles)) return false;
    TTriList& list = TriLists[static_cast<std::size_t>(index)];
    list.First = first;
    list.Last = last;
    list.Shaders.clear();
    return true;
}

bool TTriMesh::AddShader(std::int32_t index, scene::TShader* shader) {
    if (shader == nullptr || index < 0 || index >= GetTriListNum()) return false;
    TTriList& list = TriLists[static_cast<std::size_t>(index)];
    if (list.ShaderCount() >= kMaxListShaders) return false;
    list.Shaders.push_back(shader->ref());
    return true;
}

// Unlike SetTriList this takes the range unchecked, so a list may be added before its triangles
// exist.
std::int32_t TTriMesh::addTriList(std::int32_t first, std::int32_t last) {
    TriLists.push_back({{}, first, last});
    return GetTriListNum() - 1;
}

void TTriMesh::displayShaders(const TTriList& list) {
    for (const core::ObjectRef ref : list.Shaders)
        // A reference names one object in its life: a live one is the shader it came from.
        if (core::TObject* shader = core::liveObject(ref)) static_cast<scene::TShader*>(shader)->Display();
}

// With 10 triangles a list from 4 to 20 becomes 4 to 9. With none, the last index is -1 and the
// range is empty.
std::pair<std::int32_t, std::int32_t> TTriMesh::rangeOf(const TTriList& list, std::int32_t triangles) {
    return {std::max(list.First, 0), std::min(list.Last, triangles - 1)};
}

// Two vertices merge only if their positions and their entries in the per-vertex arrays agree.
// mergeVertices records in kept which of the old vertices survive, and the arrays are then thinned
// by that same mask; otherwise their entries would no longer line up with the vertices.
std::int32_t TTriMesh::CompactVertComponents() {
    TMesh* mesh = GetMesh();
    if (mesh == nullptr) return 0;
    const std::span<const TVec3f> v = mesh->vertices();
    std::vector<bool> kept;
    const std::int32_t merged = mergeVertices(
        *mesh, [&](std::size_t i, std::size_t j) { return math::veq(v[i], v[j]) && arrays.sameVertex(i, j, v.size()); },
        kept, true);
    if (merged > 0) arrays.keepVertices(kept);
    return merged;
}

void TTriMesh::CopyTMData(TTriMesh* dest) const {
    if (dest == nullptr || dest == this) return;
    dest->arrays = arrays;
    dest->TriLists = TriLists;
}

// ---- object files --------------------------------------------------------------------------

bool TTriMesh::LoadByFile(std::string_view name, const core::AssetReader& assets, std::string& error) {
    const std::optional<std::string> file = assets.read(name, error);
    if (!file) {
        SetMesh(nullptr);
        return false;
    }
    return LoadFromObjectFile(*file, name, error);
}

// The skeleton is loaded first because a derived readObjectRecord may check joint numbers against
// it.
bool TTriMesh::LoadFromObjectFile(std::string_view file, std::string_view name, std::string& error) {
    if (!SetJointAnimFromObjectFile(file, name, error)) {
        SetMesh(nullptr);
        return false;
    }
    try {
        core::ByteReader in(file, std::string(name));
        // The reader starts at the beginning of the file again, and the header has already served
        // its purpose in loading the skeleton.
        in.skip(kObjectFileHeaderSize, "object file header");
        readObjectRecord(in);
    } catch (const core::StreamError& problem) {
        error = problem.what();
        SetMesh(nullptr);
        // The skeleton was loaded before the record failed, so it has to be dropped along with the
        // geometry.
        skeleton() = {};
        return false;
    }
    // This runs only once geometry and skeleton are both in place, since setting up the animations
    // may renumber joints that the record just read refers to.
    finishLoading();
    return true;
}

}  // namespace kx::mesh
