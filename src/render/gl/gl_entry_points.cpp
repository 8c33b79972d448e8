/*
 * Fills the shared table detail::resolved, which entryPoint reads, by running each entry in
 * kEntries through the lookup of its library. Slots and entries share one index, so both must keep
 * the same order. Until a resolve has run, or after a clear, callers get null.
 */
#include "render/gl/gl_entry_points.h"

#include <dlfcn.h>

#include <string>

namespace kx::render::gl {
namespace {

ProcAddress lookUpGl(const ProcLookup& lookup, const char* name) {
    const std::string plain(name);
    for (const char* suffix : {"", "ARB", "EXT"}) {
        if (ProcAddress address = lookup((plain + suffix).c_str())) return address;
    }
    return nullptr;
}

}  // namespace

ProcAddress systemGluLookup(const char* name) {
    // Opened once and kept: GLU is the same library for every context.
    static void* const library = ::dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
    // The static also keeps a failed open, so a missing library is not tried again later.
    return library ? reinterpret_cast<ProcAddress>(::dlsym(library, name)) : nullptr;
}

int resolveEntryPoints(const ProcLookup& glLookup, const ProcLookup& gluLookup) {
    int found = 0;
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryInfo& info = kEntries[i];
        ProcAddress address = nullptr;
        // An empty std::function throws when called, so without a lookup the address just stays
        // null.
        if (info.library == Library::Gl && glLookup) address = lookUpGl(glLookup, info.name);
        if (info.library == Library::Glu && gluLookup) address = gluLookup(info.name);
        // Stored even when null, so no address from an earlier context survives.
        detail::resolved[i] = address;
        if (address != nullptr) ++found;
    }
    return found;
}

void clearEntryPoints() {
    for (ProcAddress& address : detail::resolved)
        address = nullptr;
}

bool isResolved(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntries[i].name == name) return detail::resolved[i] != nullptr;
    }
    return false;
}

}  // namespace kx::render::gl
