/*
 * Gives scripts 32-bit integers in place of machine pointers. One static table maps each handle to
 * its pointer, kind and buffer, and the free functions at the end all work on it. Releasing an
 * entry only forgets the pointer; the memory behind it is not freed here.
 */
#include "render/gl_handles.h"

#include <unordered_map>

namespace kx::render::gl {
namespace {

struct HandleEntry {
    HandleKind kind;
    void* pointer;
    GLuint buffer;
};

class HandleTable {
  public:
    GLint add(HandleKind kind, void* pointer, GLuint buffer) {
        if (pointer == nullptr) return 0;
        // A pointer has one handle per kind, so adding it again answers the same value. The buffer
        // is updated because the address may by now belong to another one.
        if (const GLint existing = find(pointer, kind)) {
            entries_[toKey(existing)].buffer = buffer;
            return existing;
        }
        const std::uint32_t key = nextKey();
        entries_[key] = HandleEntry{kind, pointer, buffer};
        return static_cast<GLint>(key);
    }

    void* get(GLint handle, HandleKind kind) const {
        const auto it = entries_.find(toKey(handle));
        // A handle of another kind is treated like an unknown one.
        return it != entries_.end() && it->second.kind == kind ? it->second.pointer : nullptr;
    }

    // Scans the whole table. Zero can stand for no match because every key has its top bit set.
    GLint find(const void* pointer, HandleKind kind) const {
        for (const auto& [key, entry] : entries_) {
            if (entry.kind == kind && entry.pointer == pointer) return static_cast<GLint>(key);
        }
        return 0;
    }

    void erase(GLint handle) { entries_.erase(toKey(handle)); }

    template <typename Predicate>
    void eraseIf(Predicate predicate) {
        std::erase_if(entries_, [&](const auto& item) { return predicate(item.second); });
    }

  private:
    static std::uint32_t toKey(GLint handle) { return static_cast<std::uint32_t>(handle); }

    // Serial numbers are not reused, so a released handle stays unknown.
    std::uint32_t nextKey() {
        // The first handle is 0x80000001, which a script sees as -2147483647. After 0x7FFFFFFF the
        // serial returns to 1, and the loop passes over keys still in the table.
        do {
            serial_ = serial_ == 0x7FFFFFFFu ? 1u : serial_ + 1u;
        } while (entries_.contains(serial_ | 0x80000000u));
        return serial_ | 0x80000000u;
    }

    std::unordered_map<std::uint32_t, HandleEntry> entries_;
    std::uint32_t serial_ = 0;
};

HandleTable& table() {
    static HandleTable instance;
    return instance;
}

}  // namespace

GLint newHandle(HandleKind kind, void* pointer, GLuint buffer) {
    return table().add(kind, pointer, buffer);
}

void* findHandle(GLint handle, HandleKind kind) {
    return isHandleValue(handle) ? table().get(handle, kind) : nullptr;
}

GLint handleOf(const void* pointer, HandleKind kind) {
    return table().find(pointer, kind);
}

void releaseHandle(GLint handle) {
    table().erase(handle);
}

void releaseHandles(HandleKind kind) {
    table().eraseIf([kind](const HandleEntry& entry) { return entry.kind == kind; });
}

// Handles of other kinds stay, even when they carry the same buffer number.
void releaseBufferHandles(GLuint buffer) {
    table().eraseIf([buffer](const HandleEntry& entry) {
        return entry.kind == HandleKind::MappedBuffer && entry.buffer == buffer;
    });
}

}  // namespace kx::render::gl
