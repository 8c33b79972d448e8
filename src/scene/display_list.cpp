#include "scene/display_list.h"

#include <unordered_map>

#include "render/gl/gl_api.h"
#include "scene/applied_state.h"
#include "scene/object_registry.h"

namespace kx::scene {

TDisplayList::TDisplayList() : listId_(gl::glGenLists(1)) {
    SetName("NewList");
}

TDisplayList::~TDisplayList() {
    if (ownsList_ && listId_ != 0) gl::glDeleteLists(listId_, 1);
}

void TDisplayList::SetDisplayList(std::uint32_t list) {
    if (ownsList_ && listId_ != 0) gl::glDeleteLists(listId_, 1);
    listId_ = list;
    ownsList_ = false;
}

void TDisplayList::Compile() {
    if (listId_ == 0 && ownsList_) listId_ = gl::glGenLists(1);
    if (listId_ == 0) return;  // no context: nothing to record into
    invalidateShaderUpdate();
    gl::glNewList(listId_, GL_COMPILE);
    DrawList();
    gl::glEndList();
}

void TDisplayList::DrawObj() {
    gl::glCallList(listId_);
}

void TDisplayList::RebuildGLObjects() {
    if (ownsList_) Compile();
}

void rebuildGLObjects() {
    const ObjectRegistry& registry = objectRegistry();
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
        if (const auto it = renamed.find(list->listId_); it != renamed.end()) list->listId_ = it->second;
    }
    for (std::int32_t i = 1; i <= registry.size(); ++i)
        if (TObj* object = registry.at(i)) object->RebuildGLObjects();
}

}  // namespace kx::scene
