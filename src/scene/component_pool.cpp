/*
 * Interns small float vectors: enter() turns the input into a quantised key, hashes its bits,
 * probes the table, and returns a stored index or appends the key. Indices are positions in
 * values_, and table_ holds only those indices. Operations that overwrite, drop or move entries
 * clear indexed_, which enter() checks before it probes.
 */
#include "scene/component_pool.h"

#include <bit>
#include <cmath>

#include "math/vector.h"

namespace kx::scene {

namespace {

constexpr std::int32_t kEmpty = -1;

std::uint32_t bitsOf(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

}  // namespace

void ComponentPool::quantise(const float* value, float* out) const {
    float v[4] = {0, 0, 0, 0};
    // The local buffer holds four floats, so width_ must be at most 4.
    std::memcpy(v, value, sizeof(float) * static_cast<std::size_t>(width_));
    if (kind_ == Kind::UnitVector) {
        math::TVec3f n{v[0], v[1], v[2]};
        // Normalising before rounding lets (0, 0, 2) and (0, 0, 5) share the key (0, 0, 1).
        math::VectorNormalize(n);
        v[0] = n.x;
        v[1] = n.y;
        v[2] = n.z;
    }
    // The nearest integer has no sign of its own: adding 0 turns -0 into 0.
    for (std::int32_t k = 0; k < width_; ++k)
        out[k] = static_cast<float>(std::nearbyint(static_cast<double>(v[k]) * quantum_) / quantum_ + 0.0);
}

std::uint64_t ComponentPool::hashOf(const float* value) const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::int32_t k = 0; k < width_; ++k) {
        h ^= bitsOf(value[k]);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return h;
}

bool ComponentPool::equalsEntry(std::int32_t index, const float* value) const {
    // Comparing bits rather than values lets a NaN match an identical NaN; with == it would be
    // appended again each time.
    const float* stored = values_.data() + static_cast<std::size_t>(index) * width_;
    for (std::int32_t k = 0; k < width_; ++k)
        if (bitsOf(stored[k]) != bitsOf(value[k])) return false;
    return true;
}

std::size_t ComponentPool::slotOf(const float* value) const {
    // The mask works only for a power-of-two size, and the probe ends only if a slot is empty or
    // matches.
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(hashOf(value)) & mask;
    while (table_[slot] != kEmpty && !equalsEntry(table_[slot], value))
        slot = (slot + 1) & mask;
    return slot;
}

void ComponentPool::rebuildTable(std::size_t capacity) {
    table_.assign(capacity, kEmpty);
    const std::int32_t count = size();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t slot = slotOf(values_.data() + static_cast<std::size_t>(i) * width_);
        if (table_[slot] == kEmpty) table_[slot] = i;  // an earlier equal entry stays the match
    }
    indexed_ = true;
}

std::int32_t ComponentPool::enter(const float* value) {
    float key[4];
    quantise(value, key);
    // Half full at most, so probes stay short.
    const std::size_t wanted =
        std::bit_ceil(std::max<std::size_t>(64, 2 * (static_cast<std::size_t>(size()) + 1)));
    // With 31 entries wanted is 64; with 32 it is bit_ceil(66) = 128, so the table grows before
    // the insert.
    if (!indexed_ || table_.size() < wanted) rebuildTable(std::max(wanted, table_.size()));
    const std::size_t slot = slotOf(key);
    if (table_[slot] != kEmpty) return table_[slot];
    const std::int32_t index = size();
    // key is a local copy, so value may point into values_ even if this insert reallocates.
    values_.insert(values_.end(), key, key + width_);
    table_[slot] = index;
    return index;
}

void ComponentPool::set(std::int32_t index, const float* value) {
    if (!contains(index)) return;
    std::memcpy(values_.data() + static_cast<std::size_t>(index) * width_, value,
                sizeof(float) * static_cast<std::size_t>(width_));
    indexed_ = false;
}

void ComponentPool::clear() {
    values_.clear();
    table_.clear();
    indexed_ = false;
}

void ComponentPool::keepEntries(const std::vector<bool>& keep) {
    std::size_t out = 0;
    const std::size_t w = static_cast<std::size_t>(width_);
    for (std::size_t i = 0; i < keep.size() && (i + 1) * w <= values_.size(); ++i) {
        if (!keep[i]) continue;
        // out never exceeds i, so moving forward overwrites no unread entry. Keeping {true, false,
        // true} moves entry 2 to index 1.
        if (out != i) std::memmove(values_.data() + out * w, values_.data() + i * w, w * sizeof(float));
        ++out;
    }
    values_.resize(out * w);
    indexed_ = false;
}

}  // namespace kx::scene
