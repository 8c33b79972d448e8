// ComponentPool: one deduplicated pool of vertex components of a body (positions, normals,
// colours, secondary colours, fog coordinates, one texture-coordinate or attribute set). Every
// entry is `width` float32 values.
//
// enter() is the pool's index operation: the value is (for normals) made unit length, each
// component is quantised to the pool's quantum (the nearest integer to c * Q, divided by Q), and
// the index of the first entry that is bit-for-bit equal comes back, the value appended when
// there is none. A hash table over the entries answers "the first equal entry" without scanning;
// edits in place (set, edit) do not quantise and may leave equal entries, so they only mark the
// table stale and the next enter() rebuilds it, lowest index first.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kx::scene {

class ComponentPool {
  public:
    enum class Kind { Plain, UnitVector };

    ComponentPool(std::int32_t width = 4, float quantum = 10000, Kind kind = Kind::Plain)
        : width_(width), quantum_(quantum), kind_(kind) {}

    std::int32_t width() const { return width_; }
    std::int32_t size() const { return static_cast<std::int32_t>(values_.size()) / width_; }
    bool empty() const { return values_.empty(); }
    bool contains(std::int32_t index) const { return index >= 0 && index < size(); }

    std::span<const float> entry(std::int32_t index) const {
        return {values_.data() + static_cast<std::size_t>(index) * width_, static_cast<std::size_t>(width_)};
    }
    // A pool entry as one of the math records (its size must be the width).
    template <typename T>
    T get(std::int32_t index) const {
        static_assert(sizeof(T) % sizeof(float) == 0);
        T value;
        std::memcpy(&value, values_.data() + static_cast<std::size_t>(index) * width_, sizeof(T));
        return value;
    }

    // The index operation (see above). `value` holds `width` floats.
    std::int32_t enter(const float* value);
    template <typename T>
    std::int32_t enterValue(const T& value) {
        static_assert(sizeof(T) % sizeof(float) == 0);
        float v[4] = {0, 0, 0, 0};
        std::memcpy(v, &value, sizeof(T));
        return enter(v);
    }

    // Overwrites an entry in place, without quantising or deduplicating.
    void set(std::int32_t index, const float* value);
    // The raw values for edits in place; the look-up table is rebuilt on the next enter().
    std::vector<float>& edit() {
        indexed_ = false;
        return values_;
    }

    void clear();
    // Entry count only (for the renumbering of RemoveUnused); the values follow `keep`.
    void keepEntries(const std::vector<bool>& keep);

  private:
    void quantise(const float* value, float* out) const;
    std::uint64_t hashOf(const float* value) const;
    bool equalsEntry(std::int32_t index, const float* value) const;
    // The slot holding an entry equal to value, or the empty slot where it would go.
    std::size_t slotOf(const float* value) const;
    void rebuildTable(std::size_t capacity);

    std::int32_t width_;
    float quantum_;
    Kind kind_;
    std::vector<float> values_;
    std::vector<std::int32_t> table_;  // open addressing; -1 marks an empty slot
    bool indexed_ = false;
};

}  // namespace kx::scene
