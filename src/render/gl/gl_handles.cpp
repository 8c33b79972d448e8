#include "render/gl/gl_handles.h"

namespace kx::render::gl {
namespace {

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
    currentTable() = &handles;
}

GLint newHandle(HandleKind kind, void* pointer, GLuint buffer) {
    return table().add(kind, pointer, buffer);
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
}

void releaseContextHandles() {
    table().releaseKind(HandleKind::MappedBuffer);
    table().releaseKind(HandleKind::ArrayPointer);
}

}  // namespace kx::render::gl
