// Each pair measures a call made directly through a function pointer and the same call through
// its script wrapper; the ratio is the wrapper's overhead.
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_wrappers.h"
#include "script/arena.h"

namespace {

using kx::render::gl::ProcAddress;

// Times GL calls with the driver's work removed, so that what remains is the cost of the call
// itself and of the script wrapper around it. Empty functions with GL signatures are handed out by
// a lookup, from which a static object resolves the entry points before main runs. Each direct
// benchmark calls such a function through a pointer, and its partner makes the same call through
// the wrapper.
void GLAPIENTRY noVertex3f(GLfloat, GLfloat, GLfloat) {}
void GLAPIENTRY noVertex3fv(const GLfloat*) {}
void GLAPIENTRY noVertexPointer(GLint, GLenum, GLsizei, const void*) {}
void GLAPIENTRY noBindBuffer(GLenum, GLuint) {}
// Answers any query with 1, a non-zero binding, so the vertex pointer wrapper finds a buffer
// bound.
void GLAPIENTRY bindingQuery(GLenum, GLint* params) {
    *params = 1;
}

// Names other than these five resolve to null, so a benchmark for another wrapper needs its
// function added here.
ProcAddress lookUp(const char* name) {
    if (std::strcmp(name, "glVertex3f") == 0) return reinterpret_cast<ProcAddress>(&noVertex3f);
    if (std::strcmp(name, "glVertex3fv") == 0) return reinterpret_cast<ProcAddress>(&noVertex3fv);
    if (std::strcmp(name, "glVertexPointer") == 0) return reinterpret_cast<ProcAddress>(&noVertexPointer);
    if (std::strcmp(name, "glBindBuffer") == 0) return reinterpret_cast<ProcAddress>(&noBindBuffer);
    if (std::strcmp(name, "glGetIntegerv") == 0) return reinterpret_cast<ProcAddress>(&bindingQuery);
    return nullptr;
}

struct Driver {
    Driver() { kx::render::gl::resolveEntryPoints(lookUp); }
};
const Driver driver;

// A function pointer the optimiser cannot see through.
template <typename Fn>
Fn opaque(Fn fn) {
    // As far as the compiler knows the value may have changed, so it can't inline the empty
    // function and drop the call.
    benchmark::DoNotOptimize(fn);
    return fn;
}

void directVertex3f(benchmark::State& state) {
    const auto fn = opaque(&noVertex3f);
    for (auto _ : state)
        fn(1, 2, 3);
}
void wrappedVertex3f(benchmark::State& state) {
    for (auto _ : state)
        kx::render::gl::w_glVertex3f(1, 2, 3);
}

void directVertex3fv(benchmark::State& state) {
    const auto fn = opaque(&noVertex3fv);
    auto* v = static_cast<GLfloat*>(kx::script::arenaAllocateZeroed(16));
    for (auto _ : state)
        fn(v);
    kx::script::arenaFree(v);
}
void wrappedVertex3fv(benchmark::State& state) {
    auto* v = static_cast<GLfloat*>(kx::script::arenaAllocateZeroed(16));
    // The wrapper takes the address as an integer, so the vector comes from the arena, and the
    // conversion stays outside the timed loop.
    const auto address = static_cast<GLint>(kx::script::scriptAddress(v));
    for (auto _ : state)
        kx::render::gl::w_glVertex3fv(address);
    kx::script::arenaFree(v);
}

// With a buffer bound the wrapper asks GL for the binding on every call.
void directVertexPointer(benchmark::State& state) {
    const auto fn = opaque(&noVertexPointer);
    for (auto _ : state)
        fn(3, GL_FLOAT, 0, reinterpret_cast<const void*>(12));
}
void wrappedVertexPointer(benchmark::State& state) {
    for (auto _ : state)
        kx::render::gl::w_glVertexPointer(3, GL_FLOAT, 0, 12);
}

BENCHMARK(directVertex3f);
BENCHMARK(wrappedVertex3f);
BENCHMARK(directVertex3fv);
BENCHMARK(wrappedVertex3fv);
BENCHMARK(directVertexPointer);
BENCHMARK(wrappedVertexPointer);

}  // namespace

BENCHMARK_MAIN();
