// The running-animation list: the (object, animation) pairs kxAnimate advances, each at most
// once, in the order they were shown. It has room for 4096 entries and grows beyond that rather
// than drop an animation.
//
// It does not own the objects. A destroyed object leaves the list at once (the list subscribes
// to the destroyed notification). Animation callbacks run during kxAnimate and may show, hide or
// replace animations and destroy objects: entries removed during the walk are skipped, entries
// added are visited in the same walk.
#pragma once

#include <cstdint>
#include <vector>

namespace kx::core {
class TObject;
}

namespace kx::scene {

class TObj;

struct RunningAnimation {
    TObj* object = nullptr;  // null: removed during a walk
    std::int32_t anim = 0;
};

class RunningAnimations {
  public:
    RunningAnimations();

    // Appends unless the pair is listed already (or the object is null).
    void show(TObj* object, std::int32_t anim);
    void hide(const TObj* object, std::int32_t anim);
    bool contains(const TObj* object, std::int32_t anim) const;
    // Renames every entry of (object, from) to `to`; an entry that would repeat one already
    // listed is removed instead. False when no entry matched.
    bool rename(const TObj* object, std::int32_t from, std::int32_t to);
    void forget(const core::TObject& destroyed);
    std::size_t size() const;

    // Calls visit(object, anim) for every entry, in list order.
    // An error out of a callback ends the walk; the holes it left are closed all the same.
    template <typename F>
    void forEach(F visit) {
        const WalkGuard guard(*this);
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (TObj* object = items_[i].object) visit(object, items_[i].anim);
    }

  private:
    struct WalkGuard {
        explicit WalkGuard(RunningAnimations& list) : list_(list) { ++list_.walks_; }
        ~WalkGuard() { list_.walkEnded(); }
        RunningAnimations& list_;
    };
    void removeAt(std::size_t index);
    void walkEnded();

    std::vector<RunningAnimation> items_;
    int walks_ = 0;
    bool holes_ = false;
};

RunningAnimations& runningAnimations();

// kxAnimate: Animate(anim, delta) of every running entry, in list order.
void kxAnimate(std::int32_t delta);

}  // namespace kx::scene
