/*
 * Links each wrapper into the live list on construction and unlinks it on destruction, in constant
 * time.
 */
#include "physics/phys_object.h"

#include "physics/physics_state.h"

namespace kx::physics {

PhysObject::PhysObject() {
    // Throws before linking, so a refused construction leaves no dangling entry in the list.
    requireOde();
    physicsState().live.add(*this);
}

PhysObject::~PhysObject() {
    physicsState().live.remove(*this);
}

void LiveObjects::add(PhysObject& object) {
    object.prev_ = last_;
    object.next_ = nullptr;
    (last_ != nullptr ? last_->next_ : first_) = &object;
    last_ = &object;
}

void LiveObjects::remove(PhysObject& object) {
    (object.prev_ != nullptr ? object.prev_->next_ : first_) = object.next_;
    (object.next_ != nullptr ? object.next_->prev_ : last_) = object.prev_;
    object.prev_ = object.next_ = nullptr;
}

}  // namespace kx::physics
