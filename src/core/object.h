// The root of every host class that scripts see, and the lifetime rules that keep a freed object from
// ever being reached again.
//
// Scripts create and free host objects in any order, and event procedures run between any two
// instructions, so a script may well hold a reference to an object that is gone. Every TObject owns
// a slot in one table of live objects; its reference (ObjectRef) is the slot's index with the slot's
// generation, which changes when the object dies. The script bridge hands scripts references, not
// addresses, and turns them back into objects only through liveObject(): a freed object gives null
// (the bridge makes that a script error), even when a new object now lives at the same address.
//
// Holders of objects (parents, renderer lists, animations, physics bodies ...) subscribe to the one
// "object destroyed" notification and drop their pointers there. The notification runs once per
// object: from notifyDestroyed(), which a class whose holders need the object still intact calls
// first thing in its destructor, or else from ~TObject. Listeners must not call virtual functions of
// the object; they compare addresses and read what the notifying class guarantees.
//
// Everything here belongs to the main thread.
#pragma once

#include <cstdint>
#include <functional>

namespace kx::core {

// Slot index in the low 32 bits, the slot's generation in the high 32; 0 is nil.
using ObjectRef = std::uint64_t;

class TObject {
  public:
    TObject();
    virtual ~TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    ObjectRef ref() const { return ref_; }

    // FREE: destroys the object; nothing happens for null (scripts may call it on nil).
    static void Free(TObject* self) { delete self; }

  protected:
    // Tells the listeners now, while the derived parts still exist; later calls do nothing.
    void notifyDestroyed();

  private:
    ObjectRef ref_;
    bool notified_ = false;
};

// The live object of that reference, or null (nil, freed, or never issued).
TObject* liveObject(ObjectRef ref);
// The reference of a live object; 0 for null.
inline ObjectRef refOf(const TObject* object) {
    return object ? object->ref() : 0;
}
// How many objects are alive.
std::size_t liveObjectCount();

// A subscription to the "object destroyed" notification; unsubscribes when it goes.
class DestroyedSubscription {
  public:
    DestroyedSubscription() = default;
    explicit DestroyedSubscription(std::uint64_t id) : id_(id) {}
    DestroyedSubscription(DestroyedSubscription&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    DestroyedSubscription& operator=(DestroyedSubscription&& other) noexcept;
    ~DestroyedSubscription();

  private:
    std::uint64_t id_ = 0;
};

using DestroyedListener = std::function<void(TObject& object)>;

// Listeners run in subscription order. A listener may subscribe or unsubscribe others, and may
// destroy further objects (their notifications run nested).
[[nodiscard]] DestroyedSubscription onObjectDestroyed(DestroyedListener listener);

}  // namespace kx::core
