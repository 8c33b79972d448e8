/*
 * Holds the one renderer state shared by the whole program and drops its references to objects as
 * they are destroyed. ShowObj and HideObj maintain the shown list, while the frame lists are
 * filled and cleared separately. Entries of destroyed objects become null in the frame lists, and
 * also in the shown list while it is being walked, so code that goes through these lists must skip
 * nulls.
 */
#include "scene/renderer_state.h"

#include <algorithm>

#include "core/object.h"
#include "math/construct.h"
#include "scene/obj.h"
#include "scene/shader.h"

namespace kx::scene {

namespace {

// Room reserved up front, not a limit; the lists still grow beyond it.
constexpr std::size_t kFrameListRoom = 1024;
const math::TMat4f kIdentity = math::MatrixIdentity();

// Compares by address only: a listener never calls into the object that is going.
bool same(const TObj* held, const core::TObject& gone) {
    return held != nullptr && static_cast<const core::TObject*>(held) == &gone;
}

template <typename Table>
void clearBindings(Table& table, const core::TObject& gone) {
    for (auto& entry : table)
        if (same(entry, gone)) entry = nullptr;
}

// The state and its subscription: every reference to a destroyed object is dropped at once.
struct SubscribedState {
    RendererState state;
    // Declared after `state`, so it ends before the state does. The lambda keeps `this`, so the
    // struct must stay at its address.
    core::DestroyedSubscription subscription = core::onObjectDestroyed([this](core::TObject& gone) {
        if (static_cast<const core::TObject*>(state.skyBoxTexture) == &gone) state.skyBoxTexture = nullptr;
        if (same(state.boundView, gone)) state.boundView = nullptr;
        clearBindings(state.boundLights, gone);
        clearBindings(state.boundSpots, gone);
        state.shown.forget(gone);
        state.frame.forget(gone);
    });
};

}  // namespace

// ---- shown list ------------------------------------------------------------------------------

void ShownList::show(TObj* object) {
    if (object == nullptr || object->GetParent() != nullptr || contains(object)) return;
    items_.push_back(object);
}

void ShownList::hide(const TObj* object) {
    // During a walk a search for null would match a hole.
    if (object == nullptr) return;
    removeAt(std::ranges::find(items_, object));
}

void ShownList::forget(const core::TObject& gone) {
    removeAt(std::ranges::find_if(items_, [&](const TObj* item) { return same(item, gone); }));
}

void ShownList::removeAt(std::vector<TObj*>::iterator it) {
    if (it == items_.end()) return;
    // Erasing would shift the entries under a running walk, so the slot is only emptied.
    if (walks_ > 0) {
        *it = nullptr;  // compacted when the walk ends
        holes_ = true;
    } else {
        items_.erase(it);
    }
}

bool ShownList::contains(const TObj* object) const {
    return object != nullptr && std::ranges::find(items_, object) != items_.end();
}

std::size_t ShownList::size() const {
    return static_cast<std::size_t>(items_.size() - std::ranges::count(items_, nullptr));
}

// Only the end of the outermost walk compacts: with two nested walks the first call just lowers
// the count to 1.
void ShownList::walkEnded() {
    if (--walks_ > 0 || !holes_) return;
    std::erase(items_, nullptr);
    holes_ = false;
}

// ---- frame lists -------------------------------------------------------------------------------

FrameLists::FrameLists() {
    shadowCasters_.reserve(kFrameListRoom);
    transparent_.reserve(kFrameListRoom);
}

void FrameLists::clear() {
    shadowCasters_.clear();
    transparent_.clear();
}

void FrameLists::addShadowCaster(TObj* object) {
    shadowCasters_.push_back(object);
}

void FrameLists::addTransparent(TObj* object) {
    // Behind every entry of equal or smaller depth; null entries do not count.
    std::size_t at = transparent_.size();
    // With depths 2, null, 5, a new 3 steps over the 5 and the null and lands right behind the 2.
    while (at > 0 && (transparent_[at - 1] == nullptr || transparent_[at - 1]->EyeDepth > object->EyeDepth))
        --at;
    transparent_.insert(transparent_.begin() + static_cast<std::ptrdiff_t>(at), object);
}

void FrameLists::forget(const core::TObject& gone) {
    for (std::vector<TObj*>* list : {&shadowCasters_, &transparent_})
        for (TObj*& entry : *list)
            if (same(entry, gone)) entry = nullptr;
}

// ---- the state -----------------------------------------------------------------------------------

RendererState::RendererState() : viewMatrix(kIdentity), invertedViewMatrix(kIdentity) {
    // Light 0 starts as a white, shadow-casting light.
    lights[0].diffuse = {1, 1, 1, 1};
    lights[0].specular = {1, 1, 1, 1};
    lights[0].enabled = true;
    lights[0].castsShadows = true;
}

RendererState& rendererState() {
    // Never destroyed: objects may be freed during the exit of other statics.
    static auto* instance = new SubscribedState;
    // The subscription starts with the first call and stays active from then on.
    return instance->state;
}

void ShowObj(TObj* object) {
    rendererState().shown.show(object);
}

void HideObj(TObj* object) {
    rendererState().shown.hide(object);
}

}  // namespace kx::scene
