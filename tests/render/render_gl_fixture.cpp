/*
 * Slips counting functions between the renderer and the driver. SetUp hands countingLookup to
 * openWindow, which resolves the entry points through it; for seven names the lookup stores the
 * driver's function and returns a counter that forwards to it, and other names resolve straight to
 * the driver. The counts are shared by the whole process and start from zero in each test.
 */
#include "render_gl_fixture.h"

#include <SDL.h>

#include <cstring>

#include "render/gl/gl_entry_points.h"

namespace kx::render {
namespace {

GLCallCounts counts;

// The driver's functions behind the counting ones.
void(APIENTRY* realEnable)(GLenum);
void(APIENTRY* realDisable)(GLenum);
void(APIENTRY* realBindTexture)(GLenum, GLuint);
void(APIENTRY* realActiveTexture)(GLenum);
void(APIENTRY* realMaterialf)(GLenum, GLenum, GLfloat);
void(APIENTRY* realMaterialfv)(GLenum, GLenum, const GLfloat*);
void(APIENTRY* realCallList)(GLuint);

// Counts, then forwards the arguments unchanged, so drawing behaves as usual. The driver pointer
// is filled by shim, which must have run for this name first.
void APIENTRY countCallList(GLuint list) {
    ++counts.callList;
    realCallList(list);
}
void APIENTRY countEnable(GLenum cap) {
    ++counts.enable;
    realEnable(cap);
}
void APIENTRY countDisable(GLenum cap) {
    ++counts.disable;
    realDisable(cap);
}
void APIENTRY countBindTexture(GLenum target, GLuint texture) {
    ++counts.bindTexture;
    realBindTexture(target, texture);
}
void APIENTRY countActiveTexture(GLenum unit) {
    ++counts.activeTexture;
    realActiveTexture(unit);
}
// Shares one counter with glMaterialfv, so a test sees material calls of either form as one
// number.
void APIENTRY countMaterialf(GLenum face, GLenum name, GLfloat value) {
    ++counts.material;
    realMaterialf(face, name, value);
}
void APIENTRY countMaterialfv(GLenum face, GLenum name, const GLfloat* value) {
    ++counts.material;
    realMaterialfv(face, name, value);
}

// Fn is deduced from both the stored pointer and the counter, so a counter with a different
// signature does not compile.
template <typename Fn>
gl::ProcAddress shim(const char* name, Fn& real, Fn counting) {
    real = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
    return reinterpret_cast<gl::ProcAddress>(counting);
}

// Names are compared whole, so a call made through a differently spelled variant of these
// functions is not counted.
gl::ProcAddress countingLookup(const char* name) {
    if (std::strcmp(name, "glCallList") == 0) return shim(name, realCallList, &countCallList);
    if (std::strcmp(name, "glEnable") == 0) return shim(name, realEnable, &countEnable);
    if (std::strcmp(name, "glDisable") == 0) return shim(name, realDisable, &countDisable);
    if (std::strcmp(name, "glBindTexture") == 0) return shim(name, realBindTexture, &countBindTexture);
    if (std::strcmp(name, "glActiveTexture") == 0) return shim(name, realActiveTexture, &countActiveTexture);
    if (std::strcmp(name, "glMaterialf") == 0) return shim(name, realMaterialf, &countMaterialf);
    if (std::strcmp(name, "glMaterialfv") == 0) return shim(name, realMaterialfv, &countMaterialfv);
    return reinterpret_cast<gl::ProcAddress>(SDL_GL_GetProcAddress(name));
}

}  // namespace

GLCallCounts& glCallCounts() {
    return counts;
}

void RenderGLTest::SetUp() {
    DisplayTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openWindow(kSize, kSize, countingLookup));
    // Last, so that the calls made while the render context starts are left out.
    counts = {};
}

}  // namespace kx::render
