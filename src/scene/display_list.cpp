#include "scene/display_list.h"

#include <unordered_map>

#include "render/gl/gl_api.h"
#include "scene/applied_state.h"
#include "scene/object_registry.h"

namespace kx::scene {

namespace {

// The six faces of the box as quads (selection mode needs no normals or winding).
void drawSelectionBox(const TVec3f& low, const TVec3f& high) {
    const float x[2] = {low.x, high.x}, y[2] = {low.y, high.y}, z[2] = {low.z, high.z};
    // Each digit picks the low (0) or high (1) bound of its axis: {1, 0, 1} is (high.x, low.y,
    // high.z).
    constexpr int kFaces[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
    };
    gl::glBegin(GL_QUADS);
    for (const auto& face : kFaces)
        for (const auto& c : face)
            gl::glVertex3f(x[c[0]], y[c[1]], z[c[2]]);
    gl::glEnd();
}

}  // namespace

TDisplayList::TDisplayList() : listId_(gl::glGenLists(1)) {
    SetName("NewList");
}

TDisplayList::~TDisplayList() {
    if (ownsList_ && listId_ != 0) gl::glDeleteLists(listId_, 1);
}

void TDisplayList::SetDisplayList(std::uint32_t list) {
    // Only an owned name is deleted; an adopted one is simply dropped.
    if (ownsList_ && listId_ != 0) gl::glDeleteLists(listId_, 1);
    listId_ = list;
    ownsList_ = false;
    recordedDrawList_ = false;
}

void TDisplayList::Compile() {
    // Only an owner gets a new name here; an adopter holding 0 records nothing.
    if (listId_ == 0 && ownsList_) listId_ = gl::glGenLists(1);
    if (listId_ == 0) return;  // no context: nothing to record into
    invalidateShaderUpdate();
    // GL_COMPILE records without drawing, and the new contents replace whatever the list held.
    gl::glNewList(listId_, GL_COMPILE);
    DrawList();
    gl::glEndList();
    recordedDrawList_ = true;
}

void TDisplayList::DrawObj() {
    gl::glCallList(listId_);
}

void TDisplayList::DrawForSelection() {
    if (recordedDrawList_)
        DrawList();
    else
        drawSelectionStandIn();
}

void TDisplayList::drawSelectionStandIn() const {
    if (const mesh::TMesh* mesh = GetMesh(); mesh != nullptr && mesh->GetTriNum() > 0) {
        const auto vertices = mesh->vertices();
        gl::glBegin(GL_TRIANGLES);
        for (std::int32_t t = 0; t < mesh->GetTriNum(); ++t) {
            // Skipped before its corners are used as indices into vertices. A mesh with only
            // invalid triangles draws nothing, as the box is not tried afterwards.
            if (!mesh->validTriangle(t)) continue;
            for (const std::int32_t corner : mesh->triangles()[static_cast<std::size_t>(t)].v) {
                const TVec3f& v = vertices[static_cast<std::size_t>(corner)];
                gl::glVertex3f(v.x, v.y, v.z);
            }
        }
        gl::glEnd();
        return;
    }
    TVec3f low = Min, high = Max;
    // Extent along one axis is enough, so a flat box still counts. Written as a negation, the test
    // also sends NaN bounds to the sphere.
    if (!(high.x > low.x || high.y > low.y || high.z > low.z)) {
        if (!(BRad > 0)) return;
        low = {Cent.x - BRad, Cent.y - BRad, Cent.z - BRad};
        high = {Cent.x + BRad, Cent.y + BRad, Cent.z + BRad};
    }
    drawSelectionBox(low, high);
}

void TDisplayList::RebuildGLObjects() {
    if (ownsList_) Compile();
}

void rebuildGLObjects() {
    const ObjectRegistry& registry = objectRegistry();
    // Maps old names to new ones. All owners must be renamed before any adopter is looked up,
    // since an adopter may come earlier in the registry.
    std::unordered_map<std::uint32_t, std::uint32_t> renamed;
    for (std::int32_t i = 1; i <= registry.size(); ++i) {
        auto* list = dynamic_cast<TDisplayList*>(registry.at(i));
        if (list == nullptr || !list->ownsList_) continue;
        const std::uint32_t fresh = gl::glGenLists(1);
        if (list->listId_ != 0) renamed[list->listId_] = fresh;
        list->listId_ = fresh;
    }
    for (std::int32_t i = 1; i <= registry.size(); ++i) {
        auto* list = dynamic_cast<TDisplayList*>(registry.at(i));
        if (list == nullptr || list->ownsList_) continue;
        // One lookup per adopter: with 5 renamed to 1 and 1 to 2, an adopter of 5 ends at 1, not
        // 2.
        if (const auto it = renamed.find(list->listId_); it != renamed.end()) list->listId_ = it->second;
    }
    // Compiling comes last, once every name is settled, so a list recorded now sees the new names.
    for (std::int32_t i = 1; i <= registry.size(); ++i)
        if (TObj* object = registry.at(i)) object->RebuildGLObjects();
}

}  // namespace kx::scene
