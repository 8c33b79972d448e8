/*
 * Maps integer handles to pointers and back through two tables that must change together. entries_
 * answers lookups by handle, and byPointer_ lets add find an existing handle for the same pointer
 * and kind. Releasing by handle, kind or tag removes the pair from both.
 */
#include "core/handle_table.h"

namespace kx::core {
namespace {

constexpr std::uint32_t kHandleBit = 0x80000000u;

std::uint32_t toKey(HandleTable::Handle handle) {
    return static_cast<std::uint32_t>(handle);
}

}  // namespace

HandleTable::Handle HandleTable::add(HandleKind kind, void* pointer, std::uint32_t tag) {
    if (pointer == nullptr) return 0;
    // The kind is part of the key, so one address can have a separate handle for each kind.
    if (const auto it = byPointer_.find({pointer, kind}); it != byPointer_.end()) {
        entries_[it->second].tag = tag;
        return static_cast<Handle>(it->second);
    }
    const std::uint32_t key = nextKey();
    entries_.emplace(key, Entry{kind, pointer, tag});
    byPointer_.emplace(PointerKey{pointer, kind}, key);
    return static_cast<Handle>(key);
}

void* HandleTable::find(Handle handle, HandleKind kind) const {
    if (!isHandleValue(handle)) return nullptr;
    const auto it = entries_.find(toKey(handle));
    // A known handle of another kind gives null, just like an unknown one.
    return it != entries_.end() && it->second.kind == kind ? it->second.pointer : nullptr;
}

HandleTable::Handle HandleTable::handleOf(const void* pointer, HandleKind kind) const {
    const auto it = byPointer_.find({pointer, kind});
    return it == byPointer_.end() ? 0 : static_cast<Handle>(it->second);
}

void HandleTable::release(Handle handle) {
    const auto it = entries_.find(toKey(handle));
    if (it == entries_.end()) return;
    // This must come before the entry is erased, because its key is read from that entry.
    byPointer_.erase({it->second.pointer, it->second.kind});
    entries_.erase(it);
}

template <typename Predicate>
void HandleTable::releaseIf(Predicate predicate) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (predicate(it->second)) {
            byPointer_.erase({it->second.pointer, it->second.kind});
            // erase returns the next iterator, so the loop advances only when nothing was removed.
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void HandleTable::releaseKind(HandleKind kind) {
    releaseIf([kind](const Entry& entry) { return entry.kind == kind; });
}

void HandleTable::releaseTagged(HandleKind kind, std::uint32_t tag) {
    releaseIf([kind, tag](const Entry& entry) { return entry.kind == kind && entry.tag == tag; });
}

std::uint32_t HandleTable::nextKey() {
    do {
        // Serials run from 1 to 0x7FFFFFFF and then return to 1; the first handle is 0x80000001.
        serial_ = serial_ == 0x7FFFFFFFu ? 1u : serial_ + 1u;
    } while (entries_.contains(serial_ | kHandleBit));
    return serial_ | kHandleBit;
}

}  // namespace kx::core
