/*
 * Hands out script handles through one current handle table and keeps, beside it, the start, size
 * and buffer of each mapping. The table turns handles into pointers; the mapping record tells how
 * far such a pointer may be used. Unmapping, deleting a buffer or losing the context must
 * therefore clear both.
 */
#include "render/gl/gl_handles.h"

#include <map>

namespace kx::render::gl {
namespace {

struct Mapping {
    GLuint buffer;
    std::uint64_t size;
};

// Live mappings by their first byte.
std::map<const std::uint8_t*, Mapping>& mappings() {
    static std::map<const std::uint8_t*, Mapping> live;
    return live;
}

core::HandleTable*& currentTable() {
    static core::HandleTable own;
    static core::HandleTable* current = &own;
    return current;
}

core::HandleTable& table() {
    return *currentTable();
}

}  // namespace

void useHandleTable(core::HandleTable& handles) {
    // Only the address is kept, so the table must outlive its use here. Handles already given out
    // are not carried over.
    currentTable() = &handles;
}

GLint newHandle(HandleKind kind, void* pointer, GLuint buffer) {
    return table().add(kind, pointer, buffer);
}

GLint newMappedHandle(void* memory, GLuint buffer, std::uint64_t size) {
    if (memory == nullptr) return 0;
    // A new mapping at the same address replaces the old record, so its size is the current one.
    mappings()[static_cast<const std::uint8_t*>(memory)] = Mapping{buffer, size};
    return table().add(HandleKind::MappedBuffer, memory, buffer);
}

std::uint64_t mappedBytesFrom(const void* pointer) {
    const auto* p = static_cast<const std::uint8_t*>(pointer);
    // Finds the first mapping that starts after p; the one before it is the only candidate to
    // contain p. A pointer 16 bytes into a 64-byte mapping gives 48, and one at its end gives 0.
    auto after = mappings().upper_bound(p);
    if (after == mappings().begin()) return 0;
    const auto& [start, mapping] = *std::prev(after);
    const auto offset = static_cast<std::uint64_t>(p - start);
    return offset < mapping.size ? mapping.size - offset : 0;
}

void* findHandle(GLint handle, HandleKind kind) {
    return table().find(handle, kind);
}

GLint handleOf(const void* pointer, HandleKind kind) {
    return table().handleOf(pointer, kind);
}

void releaseHandle(GLint handle) {
    table().release(handle);
}

void releaseBufferHandles(GLuint buffer) {
    table().releaseTagged(HandleKind::MappedBuffer, buffer);
    std::erase_if(mappings(), [buffer](const auto& entry) { return entry.second.buffer == buffer; });
}

void releaseContextHandles() {
    mappings().clear();
    table().releaseKind(HandleKind::MappedBuffer);
    table().releaseKind(HandleKind::ArrayPointer);
}

}  // namespace kx::render::gl
