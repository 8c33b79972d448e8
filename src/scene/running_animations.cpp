/*
 * Holds the running pairs in one vector and advances them. kxAnimate walks the single shared list
 * by index, and the callbacks it runs may come back into show, hide, rename or forget. Removals
 * therefore go through removeAt, which blanks an entry during a walk and erases it otherwise;
 * walkEnded closes the blanks afterwards.
 */
#include "scene/running_animations.h"

#include <algorithm>

#include "core/object.h"
#include "scene/obj.h"

namespace kx::scene {

namespace {

constexpr std::size_t kRoom = 4096;

struct SubscribedList {
    // Declared before the subscription, so it is built first and destroyed last. The lambda keeps
    // `this`, so the struct must stay at one address.
    RunningAnimations list;
    core::DestroyedSubscription subscription =
        core::onObjectDestroyed([this](core::TObject& gone) { list.forget(gone); });
};

}  // namespace

RunningAnimations::RunningAnimations() {
    items_.reserve(kRoom);
}

void RunningAnimations::show(TObj* object, std::int32_t anim) {
    if (object == nullptr || contains(object, anim)) return;
    items_.push_back({object, anim});
}

void RunningAnimations::hide(const TObj* object, std::int32_t anim) {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].object == object && items_[i].anim == anim) return removeAt(i);
}

bool RunningAnimations::contains(const TObj* object, std::int32_t anim) const {
    return object != nullptr && std::ranges::any_of(items_, [&](const RunningAnimation& item) {
               return item.object == object && item.anim == anim;
           });
}

bool RunningAnimations::rename(const TObj* object, std::int32_t from, std::int32_t to) {
    bool matched = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].object != object || items_[i].anim != from) continue;
        matched = true;
        // With (o, 1) and (o, 2) listed, renaming 1 to 2 drops the first pair. When from equals
        // to, the pair would find itself, hence the first test.
        if (from != to && contains(object, to))
            removeAt(i);
        else
            items_[i].anim = to;
    }
    return matched;
}

void RunningAnimations::forget(const core::TObject& gone) {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].object != nullptr && static_cast<const core::TObject*>(items_[i].object) == &gone) removeAt(i);
}

std::size_t RunningAnimations::size() const {
    // Blanked entries are left out, so during a walk this can be less than items_.size().
    return static_cast<std::size_t>(
        std::ranges::count_if(items_, [](const RunningAnimation& item) { return item.object != nullptr; }));
}

void RunningAnimations::removeAt(std::size_t index) {
    // Erasing here would shift later entries down under the walk's index.
    if (walks_ > 0) {
        items_[index].object = nullptr;  // closed when the walk ends
        holes_ = true;
    } else {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void RunningAnimations::walkEnded() {
    // Walks can nest; only the outermost closes the holes, as the others still hold an index.
    if (--walks_ > 0 || !holes_) return;
    std::erase_if(items_, [](const RunningAnimation& item) { return item.object == nullptr; });
    holes_ = false;
}

RunningAnimations& runningAnimations() {
    // Never destroyed: objects may be freed during the exit of other statics.
    static auto* instance = new SubscribedList;
    return instance->list;
}

void kxAnimate(std::int32_t delta) {
    runningAnimations().forEach([delta](TObj* object, std::int32_t anim) { object->Animate(anim, delta); });
}

}  // namespace kx::scene
