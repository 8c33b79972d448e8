// The object registry: every live scene object in one table, by its 1-based index. The index is
// an object's identity for picking and GetObj; a new object takes the first empty slot, and a
// destroyed object empties its slot. The table never shrinks.
#pragma once

#include <cstdint>
#include <queue>
#include <vector>

namespace kx::scene {

class TObj;

class ObjectRegistry {
  public:
    std::int32_t add(TObj* object);
    void remove(std::int32_t index);
    // The object in that slot; null for an empty slot or an index outside 1..size().
    TObj* at(std::int32_t index) const;
    std::int32_t size() const { return static_cast<std::int32_t>(slots_.size()); }

  private:
    std::vector<TObj*> slots_;
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> freeSlots_;
};

ObjectRegistry& objectRegistry();

// The object with that registry index, or null.
TObj* GetObj(std::int32_t index);

}  // namespace kx::scene
