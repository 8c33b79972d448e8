#include "core/object.h"

#include <map>
#include <vector>

namespace kx::core {
namespace {

struct Slot {
    TObject* object = nullptr;
    std::uint32_t generation = 1;
};

class LiveObjects {
  public:
    LiveObjects() { slots_.emplace_back(); }  // slot 0 stays empty, so no reference is 0

    ObjectRef add(TObject* object) {
        std::uint32_t index;
        if (freeSlots_.empty()) {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        } else {
            index = freeSlots_.back();
            freeSlots_.pop_back();
        }
        slots_[index].object = object;
        ++count_;
        return (static_cast<ObjectRef>(slots_[index].generation) << 32) | index;
    }

    void remove(ObjectRef ref) {
        Slot& slot = slots_[static_cast<std::uint32_t>(ref)];
        slot.object = nullptr;
        // Generation 0 is skipped, so a reference is never 0 and never repeats before 2^32 reuses.
        slot.generation = slot.generation == 0xFFFFFFFFu ? 1u : slot.generation + 1u;
        freeSlots_.push_back(static_cast<std::uint32_t>(ref));
        --count_;
    }

    TObject* find(ObjectRef ref) const {
        const auto index = static_cast<std::uint32_t>(ref);
        if (index == 0 || index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[index];
        return slot.generation == static_cast<std::uint32_t>(ref >> 32) ? slot.object : nullptr;
    }

    std::size_t count() const { return count_; }

  private:
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t count_ = 0;
};

class Listeners {
  public:
    std::uint64_t add(DestroyedListener listener) {
        const std::uint64_t id = ++lastId_;
        listeners_.emplace(id, std::move(listener));
        return id;
    }
    void remove(std::uint64_t id) { listeners_.erase(id); }

    void notify(TObject& object) {
        // Listeners may subscribe or unsubscribe while this runs: walk by id, not by iterator.
        for (std::uint64_t id = 0;;) {
            const auto it = listeners_.upper_bound(id);
            if (it == listeners_.end()) return;
            id = it->first;
            DestroyedListener listener = it->second;
            listener(object);
        }
    }

  private:
    std::map<std::uint64_t, DestroyedListener> listeners_;
    std::uint64_t lastId_ = 0;
};

// Function-local statics: objects may be created during static initialisation of other files, and
// the tables are meant to outlive every object (they are never destroyed).
LiveObjects& liveObjects() {
    static auto* instance = new LiveObjects;
    return *instance;
}

Listeners& listeners() {
    static auto* instance = new Listeners;
    return *instance;
}

}  // namespace

TObject::TObject() : ref_(liveObjects().add(this)) {}

TObject::~TObject() {
    notifyDestroyed();
}

void TObject::notifyDestroyed() {
    if (notified_) return;
    notified_ = true;
    // The reference dies first: a listener that looks the object up by reference finds nothing.
    liveObjects().remove(ref_);
    listeners().notify(*this);
}

TObject* liveObject(ObjectRef ref) {
    return liveObjects().find(ref);
}

std::size_t liveObjectCount() {
    return liveObjects().count();
}

DestroyedSubscription& DestroyedSubscription::operator=(DestroyedSubscription&& other) noexcept {
    if (this != &other) {
        if (id_ != 0) listeners().remove(id_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

DestroyedSubscription::~DestroyedSubscription() {
    if (id_ != 0) listeners().remove(id_);
}

DestroyedSubscription onObjectDestroyed(DestroyedListener listener) {
    return DestroyedSubscription(listeners().add(std::move(listener)));
}

}  // namespace kx::core
