/*
 * Hands out 1-based indices over a pointer table, index i living in slots_[i - 1]. Removal queues
 * the index in a smallest-first heap, from which add refills gaps before growing the table.
 */
#include "scene/object_registry.h"

namespace kx::scene {

std::int32_t ObjectRegistry::add(TObj* object) {
    if (freeSlots_.empty()) {
        slots_.push_back(object);
        return size();
    }
    const std::int32_t index = freeSlots_.top();
    freeSlots_.pop();
    slots_[static_cast<std::size_t>(index - 1)] = object;
    return index;
}

void ObjectRegistry::remove(std::int32_t index) {
    // Ignoring slots already empty keeps an index from being queued twice and later given to two
    // objects.
    if (at(index) == nullptr) return;
    slots_[static_cast<std::size_t>(index - 1)] = nullptr;
    freeSlots_.push(index);
}

TObj* ObjectRegistry::at(std::int32_t index) const {
    if (index < 1 || index > size()) return nullptr;
    return slots_[static_cast<std::size_t>(index - 1)];
}

ObjectRegistry& objectRegistry() {
    // Never destroyed: objects may outlive the statics of other files.
    static auto* registry = new ObjectRegistry;
    return *registry;
}

TObj* GetObj(std::int32_t index) {
    return objectRegistry().at(index);
}

}  // namespace kx::scene
