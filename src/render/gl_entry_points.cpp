/*
 * Fills and clears the address table that `entryPoint` reads. Slot i of `detail::resolved` belongs
 * to row i of `kEntries`, so the two must keep the same order. Resolving and clearing both begin
 * by dropping the handles of mapped buffers and array pointers, which belong to the outgoing
 * context.
 */
#include "render/gl_entry_points.h"

#include <string>

#include "render/gl_handles.h"

namespace kx::render::gl {
namespace {

ProcAddress lookUpGl(const ProcLookup& lookup, const char* name) {
    const std::string plain(name);
    // The empty suffix comes first, so a core function wins over its extension: glBindBuffer is
    // tried before glBindBufferARB.
    for (const char* suffix : {"", "ARB", "EXT"}) {
        if (ProcAddress address = lookup((plain + suffix).c_str())) return address;
    }
    return nullptr;
}

}  // namespace

ProcAddress linkedGluLookup(const char* name) {
    for (const EntryInfo& info : kEntries) {
        if (info.library == Library::Glu && std::string_view(info.name) == name) return info.linked;
    }
    return nullptr;
}

int resolveEntryPoints(const ProcLookup& glLookup, const ProcLookup& gluLookup) {
    releaseHandles(HandleKind::MappedBuffer);
    releaseHandles(HandleKind::ArrayPointer);
    int found = 0;
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryInfo& info = kEntries[i];
        ProcAddress address = nullptr;
        if (info.library == Library::Gl && glLookup) address = lookUpGl(glLookup, info.name);
        if (info.library == Library::Glu && gluLookup) address = gluLookup(info.name);
        // Stored even when null, so an address from the previous context cannot survive a failed
        // lookup or an empty lookup function.
        detail::resolved[i] = address;
        if (address != nullptr) ++found;
    }
    return found;
}

void clearEntryPoints() {
    releaseHandles(HandleKind::MappedBuffer);
    releaseHandles(HandleKind::ArrayPointer);
    for (ProcAddress& address : detail::resolved)
        address = nullptr;
}

// A name that is not in the table also answers false.
bool isResolved(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntries[i].name == name) return detail::resolved[i] != nullptr;
    }
    return false;
}

}  // namespace kx::render::gl
