// The root of every physics wrapper.
//
// Each wrapper sits in the list of live wrappers, so a re-initialisation of physics can reach
// every one of them and take away its ODE object (the wrapper stays valid, and freeing it later
// is safe). A PhysRef<T> remembers a wrapper without owning it and reads null once that wrapper
// is freed.
#pragma once

#include "core/object.h"

namespace kx::physics {

class PhysObject : public core::TObject {
  public:
    PhysObject();
    ~PhysObject() override;

    // ODE's side of this wrapper is gone or going (the cleanup of a space or transform, the end
    // of a joint group or world): forget every ODE handle.
    virtual void odeObjectGone() = 0;
    // Destroys the ODE object now, as freeing the wrapper would, and leaves the wrapper without
    // one. A re-initialisation does this rank by rank (geoms 0, spaces 1, joints 2, joint groups
    // 3, bodies 4, worlds 5), so no ODE object is destroyed twice.
    virtual void releaseOde() = 0;
    virtual int releaseRank() const = 0;

    PhysObject* nextLive() const { return next_; }

  private:
    friend class LiveObjects;

    PhysObject* prev_ = nullptr;
    PhysObject* next_ = nullptr;
};

// Every live wrapper, oldest first.
class LiveObjects {
  public:
    void add(PhysObject& object);
    void remove(PhysObject& object);
    PhysObject* first() const { return first_; }

  private:
    PhysObject* first_ = nullptr;
    PhysObject* last_ = nullptr;
};

template <typename T>
class PhysRef {
  public:
    PhysRef() = default;
    PhysRef(T* object) : ref_(core::refOf(object)) {}  // NOLINT: made implicitly from a pointer
    T* get() const { return static_cast<T*>(core::liveObject(ref_)); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return core::liveObject(ref_) != nullptr; }

  private:
    core::ObjectRef ref_ = 0;
};

}  // namespace kx::physics
