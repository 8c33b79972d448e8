// TObj: construction, destruction and the hierarchy.
#include "scene/obj.h"

#include <algorithm>
#include <utility>

#include "math/construct.h"
#include "scene/object_registry.h"
#include "scene/renderer_state.h"

namespace kx::scene {

namespace {

const TMat4f kIdentity = math::MatrixIdentity();

TObj* liveObj(core::ObjectRef ref) {
    // A reference names exactly one object in its life, so a live one is the TObj it came from.
    return static_cast<TObj*>(core::liveObject(ref));
}

}  // namespace

TObj::TObj() : RMatrix(kIdentity), index_(objectRegistry().add(this)) {}

TObj::~TObj() {
    notifyDestroyed();
    objectRegistry().remove(index_);
    destroyChildren();
    releaseFormerChildren();
    if (parent_ != nullptr) parent_->forgetChild(this);
    delete std::exchange(mesh_, nullptr);
}

void TObj::SetName(std::string_view name) {
    name_ = std::string(name.substr(0, kNameCapacity));
}

// ---- destruction -------------------------------------------------------------------------------

void TObj::destroyChildren() {
    // The table goes first, so nothing reaches a child through it while the children die (their
    // destruction may run listeners that destroy further objects, siblings included).
    std::vector<core::ObjectRef> doomed;
    for (TObj* child : std::exchange(children_, {}))
        if (child != nullptr) doomed.push_back(child->ref());
    for (const core::ObjectRef ref : doomed) {
        TObj* child = liveObj(ref);
        if (child == nullptr || child->parent_ != this) continue;  // gone or moved meanwhile
        child->orphan();
        delete child;
    }
}

void TObj::releaseFormerChildren() {
    for (const core::ObjectRef ref : std::exchange(formerChildren_, {})) {
        TObj* child = liveObj(ref);
        if (child != nullptr && child->parent_ == this && !child->inParentTable_) child->orphan();
    }
}

// ---- hierarchy ---------------------------------------------------------------------------------

bool TObj::isAncestorOf(const TObj* object) const {
    for (const TObj* p = object != nullptr ? object->parent_ : nullptr; p != nullptr; p = p->parent_)
        if (p == this) return true;
    return false;
}

bool TObj::IsChild(const TObj* object) const {
    // Every table entry names its table's owner as parent, so a descendant is found by walking up
    // through table links only.
    for (const TObj* x = object; x != nullptr && x->parent_ != nullptr && x->inParentTable_; x = x->parent_)
        if (x->parent_ == this) return true;
    return false;
}

bool TObj::refusesAsChild(const TObj* child) const {
    return child == this || IsChild(child) || child->isAncestorOf(this);
}

void TObj::adopt(TObj* child) {
    child->parent_ = this;
    child->inParentTable_ = true;
}

void TObj::orphan() {
    parent_ = nullptr;
    inParentTable_ = false;
}

void TObj::forgetChild(const TObj* child) {
    std::erase(children_, child);
    if (child != nullptr) std::erase(formerChildren_, child->ref());
}

void TObj::AddChild(TObj* child) {
    if (child == nullptr) {
        children_.push_back(nullptr);
        return;
    }
    if (refusesAsChild(child)) return;
    HideObj(child);
    // Leaving the old parent first keeps the new entry when the old parent is this object (a
    // former child coming back).
    if (child->parent_ != nullptr) child->parent_->RemoveChild(child);
    children_.push_back(child);
    adopt(child);
}

TObj* TObj::GetChild(std::int32_t index) const {
    if (index < 0 || index >= GetChildren()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

TObj* TObj::GetChildByName(std::string_view name) const {
    for (TObj* child : children_)
        if (child != nullptr && child->name_ == name) return child;
    return nullptr;
}

void TObj::SetChild(std::int32_t index, TObj* child) {
    if (index < 0 || (child != nullptr && refusesAsChild(child))) return;
    if (child != nullptr && child->parent_ != nullptr) child->parent_->RemoveChild(child);
    const auto slot = static_cast<std::size_t>(index);
    if (slot < children_.size()) {
        // The child being replaced is a different object: a child of this one is refused above.
        if (TObj* previous = std::exchange(children_[slot], child)) previous->orphan();
    } else {
        children_.resize(slot + 1, nullptr);
        children_[slot] = child;
    }
    if (child != nullptr) adopt(child);
}

void TObj::RemoveChild(TObj* child) {
    forgetChild(child);
    if (child != nullptr && child->parent_ == this) child->orphan();
    if (child != nullptr) disconnectJoints(child);
}

void TObj::RemoveChildIndex(std::int32_t index) {
    if (index < 0 || index >= GetChildren()) return;
    TObj* removed = children_[static_cast<std::size_t>(index)];
    children_.erase(children_.begin() + index);
    if (removed != nullptr) removed->orphan();
    if (removed != nullptr) disconnectJoints(removed);
}

void TObj::RemoveChildrenTbl() {
    disconnectAllJoints();
    for (TObj* child : std::exchange(children_, {})) {
        if (child == nullptr) continue;
        child->inParentTable_ = false;
        formerChildren_.push_back(child->ref());
    }
}

bool TObj::takeChildrenOf(TObj& other) {
    if (&other == this || other.isAncestorOf(this)) return false;
    RemoveChildrenTbl();
    children_ = std::exchange(other.children_, {});
    for (TObj* child : children_)
        if (child != nullptr) adopt(child);
    return true;
}

// ---- bounds and mesh ---------------------------------------------------------------------------

void TObj::GetMin(float& x, float& y, float& z) const {
    x = Min.x, y = Min.y, z = Min.z;
}

void TObj::GetMax(float& x, float& y, float& z) const {
    x = Max.x, y = Max.y, z = Max.z;
}

void TObj::GetCent(float& x, float& y, float& z) const {
    x = Cent.x, y = Cent.y, z = Cent.z;
}

void TObj::SetMesh(std::unique_ptr<mesh::TMesh> mesh) {
    delete std::exchange(mesh_, nullptr);
    mesh_ = mesh.release();
    if (mesh_ == nullptr) return;
    mesh_->bindMatrix(&GlobalMatrix);
    mesh_->setHolder(&mesh_);
}

}  // namespace kx::scene
