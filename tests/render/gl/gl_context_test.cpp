// The wrappers against Mesa in a real context under Xvfb: state read into script storage,
// drawing read back, GLU objects, buffer objects and the string wrappers.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_handles.h"
#include "render/gl/gl_log.h"
#include "render/gl/gl_wrappers.h"
#include "script/arena.h"
#include "script/errors.h"
#include "support/display.h"
#include "support/gl_test_window.h"

namespace kx::render::gl {
namespace {

// With the viewport set to this size and no matrix loaded, a coordinate c from -1 to 1 falls at (c
// + 1) * 16 pixels, so 0 is the edge between pixels 15 and 16.
constexpr int kSize = 32;

// A block of script storage for the test to hand out as addresses.
template <typename T>
struct ScriptArray {
    // The elements start as zero bytes and no constructor runs, so `T` must be a plain type such
    // as a GL number.
    explicit ScriptArray(std::size_t count)
        : data(static_cast<T*>(script::arenaAllocateZeroed(count * sizeof(T)))) {}
    ~ScriptArray() { script::arenaFree(data); }
    // The destructor frees the block, so a copy would free it a second time.
    ScriptArray(const ScriptArray&) = delete;
    ScriptArray& operator=(const ScriptArray&) = delete;
    // The wrappers take addresses as 32-bit integers, as a script would pass them, not as native
    // pointers.
    GLint address() const { return static_cast<GLint>(script::scriptAddress(data)); }
    T& operator[](std::size_t i) { return data[i]; }
    T* data;
};

class GLContext : public testing::DisplayTest {
  protected:
    // The window has to exist and its context be current before the first wrapper call, the
    // viewport, can have an effect. Log lines are collected in `log`, which lets a test require
    // that a sequence of calls reported nothing.
    void SetUp() override {
        DisplayTest::SetUp();
        window = std::make_unique<testing::GLTestWindow>(kSize, kSize);
        ASSERT_TRUE(window->ok()) << window->error();
        window->makeCurrent();
        useLog(core::Log([this](std::string_view line) { log.emplace_back(line); }));
        w_glViewport(0, 0, kSize, kSize);
    }
    // The log sink holds `this`, so it is replaced before the fixture goes away. The entry points
    // are cleared before the window, so no wrapper can call into a context that no longer exists.
    void TearDown() override {
        useLog(core::Log());
        clearEntryPoints();
        window.reset();
    }

    // The RGBA pixel at (x, y), read with glReadPixels into script storage.
    std::uint32_t pixel(int x, int y) {
        ScriptArray<std::uint32_t> rgba(1);
        w_glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.address());
        return rgba[0];
    }

    std::unique_ptr<testing::GLTestWindow> window;
    std::vector<std::string> log;
};

// Builds a pixel the way `pixel` returns it. `glReadPixels` stores the bytes in the order R, G, B,
// A, which a little-endian host reads with red lowest: rgba(255, 255, 0) is 0xFF00FFFF. Alpha is
// fixed at 255, so the tests clear with an alpha of 1.
constexpr std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16 | 0xFF000000u;
}

TEST_F(GLContext, GetIntegervReadsStateIntoAScriptVariable) {
    ScriptArray<GLint> x(1);
    script::VarAddress<GLint> first{&x[0]};
    w_glGetIntegerv(GL_MAX_TEXTURE_SIZE, w_AddrInt(first));
    // 64 is the smallest maximum texture size that OpenGL 1.x allows.
    EXPECT_GE(x[0], 64);
    // The viewport query returns four integers, so the variable needs room for all of them. The
    // last two are the width and height.
    ScriptArray<GLint> viewport(4);
    script::VarAddress<GLint> corner{&viewport[0]};
    w_glGetIntegerv(GL_VIEWPORT, w_AddrInt(corner));
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);
    EXPECT_TRUE(log.empty());
}

TEST_F(GLContext, GetStringIsTheDriversTextAndEmptyWithoutEntryPoints) {
    EXPECT_FALSE(w_glGetString(GL_VERSION).empty());
    EXPECT_FALSE(w_gluGetString(GLU_VERSION).empty());
    EXPECT_EQ(w_gluErrorString(GLU_INVALID_ENUM),
              std::string(reinterpret_cast<const char*>(gluErrorString(GLU_INVALID_ENUM))));
    // From here on the context is still current but the wrappers have nothing to call. They must
    // return empty or zero results, and `w_glGetError` reports 0 as well.
    clearEntryPoints();
    EXPECT_EQ(w_glGetString(GL_VERSION), "");
    w_glBindBuffer(GL_ARRAY_BUFFER, 1);  // nothing happens
    EXPECT_EQ(w_glGetError(), 0);
}

// The three probes each hit one area: (8, 16) lies in the left half, (24, 24) in the top right
// quarter, and (24, 8) below it, where only the clear colour remains. Rows count from the bottom.
TEST_F(GLContext, ImmediateModeAndVertexArraysDrawWhereExpected) {
    w_glClearColor(0, 0, 1, 1);
    w_glClear(GL_COLOR_BUFFER_BIT);
    w_glBegin(GL_QUADS);  // left half red
    w_glColor3f(1, 0, 0);
    w_glVertex2f(-1, -1);
    w_glVertex2f(0, -1);
    w_glVertex2f(0, 1);
    w_glVertex2f(-1, 1);
    w_glEnd();
    ScriptArray<GLfloat> quad(8);  // top right quarter green, from a script array
    const GLfloat corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::memcpy(quad.data, corners, sizeof corners);
    w_glColor3f(0, 1, 0);
    w_glEnableClientState(GL_VERTEX_ARRAY);
    // GL keeps only the address and reads the vertices when drawing, so `quad` must stay allocated
    // until `w_glDrawArrays` has run. A stride of 0 means the pairs are tightly packed.
    w_glVertexPointer(2, GL_FLOAT, 0, quad.address());
    w_glDrawArrays(GL_QUADS, 0, 4);
    w_glDisableClientState(GL_VERTEX_ARRAY);
    EXPECT_EQ(pixel(8, 16), rgba(255, 0, 0));
    EXPECT_EQ(pixel(24, 24), rgba(0, 255, 0));
    EXPECT_EQ(pixel(24, 8), rgba(0, 0, 255));
    EXPECT_EQ(w_glGetError(), 0);
}

// The variable that receives the result is a single 32-bit integer, so the wrapper has to hand
// back the script address and not a native pointer.
TEST_F(GLContext, GetPointervGivesBackTheScriptAddress) {
    ScriptArray<GLfloat> vertices(6);
    ScriptArray<GLint> readBack(1);
    w_glVertexPointer(3, GL_FLOAT, 0, vertices.address());
    w_glGetPointerv(GL_VERTEX_ARRAY_POINTER, readBack.address());
    EXPECT_EQ(readBack[0], vertices.address());
}

TEST_F(GLContext, QuadricHandlesDrawAndDieWithDelete) {
    w_glClearColor(0, 0, 0, 1);
    w_glClear(GL_COLOR_BUFFER_BIT);
    const GLint quadric = w_gluNewQuadric();
    ASSERT_TRUE(isHandleValue(quadric));
    w_glColor3f(1, 1, 0);
    // The radius of 0.5 is 8 pixels, so the disc spans about pixels 8 to 24. The centre is inside
    // it and the corner well outside.
    w_gluSphere(quadric, 0.5, 16, 16);
    EXPECT_EQ(pixel(16, 16), rgba(255, 255, 0));
    EXPECT_EQ(pixel(1, 1), rgba(0, 0, 0));
    w_gluDeleteQuadric(quadric);
    EXPECT_TRUE(log.empty());
    // A freed quadric is refused.
    EXPECT_THROW(w_gluSphere(quadric, 0.5, 16, 16), script::EScriptError);
}

TEST_F(GLContext, NurbsAndTessellatorTakeScriptArrays) {
    w_glClearColor(0, 0, 0, 1);
    w_glClear(GL_COLOR_BUFFER_BIT);
    ScriptArray<GLfloat> knots(4);  // a straight line of order 2 across the middle row
    ScriptArray<GLfloat> control(6);
    const GLfloat knotValues[4] = {0, 0, 1, 1};
    // The line lies slightly above 0 so that it falls clearly in one row: (0.01 + 1) * 16 = 16.16
    // is row 16. At exactly 0 it would run along the edge between rows 15 and 16.
    const GLfloat controlValues[6] = {-1, 0.01f, 0, 1, 0.01f, 0};
    std::memcpy(knots.data, knotValues, sizeof knotValues);
    std::memcpy(control.data, controlValues, sizeof controlValues);
    const GLint nurbs = w_gluNewNurbsRenderer();
    ASSERT_TRUE(isHandleValue(nurbs));
    w_glColor3f(1, 1, 1);
    w_gluBeginCurve(nurbs);
    // A curve of order 2 with two control points needs 2 + 2 = 4 knots. The stride of 3 counts
    // floats, not bytes.
    w_gluNurbsCurve(nurbs, 4, knots.address(), 3, control.address(), 2, GL_MAP1_VERTEX_3);
    w_gluEndCurve(nurbs);
    w_gluDeleteNurbsRenderer(nurbs);
    EXPECT_EQ(pixel(kSize / 2, kSize / 2), rgba(255, 255, 255));
    EXPECT_EQ(pixel(kSize / 2, 2), rgba(0, 0, 0));

    // The block is never filled, so the three vertices are all the origin and nothing visible
    // comes out. This part checks only that handles and addresses pass through the tessellator
    // calls without a log line or a GL error.
    ScriptArray<GLdouble> triangle(9);
    const GLint tess = w_gluNewTess();
    w_gluTessBeginPolygon(tess, 0);
    w_gluTessBeginContour(tess);
    for (int i = 0; i < 3; ++i)
        w_gluTessVertex(tess, triangle.address() + i * 24, 0);
    w_gluTessEndContour(tess);
    w_gluTessEndPolygon(tess);
    w_gluDeleteTess(tess);
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(w_glGetError(), 0);
}

TEST_F(GLContext, MappedBufferHandleLivesUntilUnmap) {
    ScriptArray<GLuint> name(1);
    w_glGenBuffers(1, name.address());
    w_glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLint>(name[0]));
    // A data address of 0 reserves the 64 bytes without filling them.
    w_glBufferData(GL_ARRAY_BUFFER, 64, 0, GL_STATIC_DRAW);
    const GLint mapped = w_glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    ASSERT_TRUE(isHandleValue(mapped));
    ScriptArray<GLint> pointer(1);
    // Asking GL for the mapped pointer must give the same handle that mapping returned, so a
    // script sees one value for one mapping.
    w_glGetBufferPointerv(GL_ARRAY_BUFFER, GL_BUFFER_MAP_POINTER, pointer.address());
    EXPECT_EQ(pointer[0], mapped);
    // The handle is not an address; it has to be looked up to reach the mapped memory. The lookup
    // also checks the kind of the handle.
    std::memset(findHandle(mapped, HandleKind::MappedBuffer), 7, 64);
    EXPECT_TRUE(w_glUnmapBuffer(GL_ARRAY_BUFFER));
    EXPECT_EQ(findHandle(mapped, HandleKind::MappedBuffer), nullptr);
    ScriptArray<std::uint8_t> bytes(64);
    // Read only after unmapping, since GL refuses to read a buffer while it is mapped. The 7 in
    // the last byte shows that the write through the handle reached the buffer.
    w_glGetBufferSubData(GL_ARRAY_BUFFER, 0, 64, bytes.address());
    EXPECT_EQ(bytes[63], 7);
    // The mapping is gone: refused.
    EXPECT_THROW(w_glBufferSubData(GL_ARRAY_BUFFER, 0, 4, mapped), script::EScriptError);
    w_glDeleteBuffers(1, name.address());
    EXPECT_EQ(w_glGetError(), 0);
}

// Each target has its own binding and its own mapping, so ending the mapping must be tied to the
// target that is passed in.
TEST_F(GLContext, MappingsOfEveryBufferTargetEndWithUnmap) {
    for (const GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_UNPACK_BUFFER}) {
        SCOPED_TRACE(target);
        ScriptArray<GLuint> name(1);
        w_glGenBuffers(1, name.address());
        w_glBindBuffer(static_cast<GLint>(target), static_cast<GLint>(name[0]));
        w_glBufferData(static_cast<GLint>(target), 16, 0, GL_STREAM_DRAW);
        const GLint mapped = w_glMapBuffer(static_cast<GLint>(target), GL_WRITE_ONLY);
        ASSERT_NE(findHandle(mapped, HandleKind::MappedBuffer), nullptr);
        EXPECT_TRUE(w_glUnmapBuffer(static_cast<GLint>(target)));
        EXPECT_EQ(findHandle(mapped, HandleKind::MappedBuffer), nullptr);
        w_glBindBuffer(static_cast<GLint>(target), 0);
        w_glDeleteBuffers(1, name.address());
    }
    EXPECT_EQ(w_glGetError(), 0);
}

// Arrays and indices in buffer objects are offsets: they are checked against the buffer's size.
TEST_F(GLContext, BufferArraysAndIndicesStayInsideTheirBuffers) {
    ScriptArray<GLuint> names(2);
    w_glGenBuffers(2, names.address());
    w_glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLint>(names[0]));
    w_glBufferData(GL_ARRAY_BUFFER, 3 * 2 * sizeof(GLfloat), 0, GL_STATIC_DRAW);  // three 2D vertices
    // The offset of 8 skips one vertex of two floats. Of the buffer's 24 bytes, 16 are left,
    // enough for two vertices but not for three.
    w_glVertexPointer(2, GL_FLOAT, 0, 8);                                        // from the second one
    // The vertex array keeps the buffer that was bound when `w_glVertexPointer` was called.
    // Unbinding it here must not turn the offset 8 into a script address at draw time.
    w_glBindBuffer(GL_ARRAY_BUFFER, 0);
    w_glEnableClientState(GL_VERTEX_ARRAY);
    w_glDrawArrays(GL_POINTS, 0, 2);
    EXPECT_THROW(w_glDrawArrays(GL_POINTS, 0, 3), script::EScriptError);
    w_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLint>(names[1]));
    const GLushort indices[2] = {1, 2};
    ScriptArray<GLushort> source(2);
    std::memcpy(source.data, indices, sizeof indices);
    w_glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, source.address(), GL_STATIC_DRAW);
    // The last argument is a byte offset into the bound index buffer. Offset 0 finds index 1,
    // whose vertex ends exactly at byte 24. Offset 2 finds index 2, whose vertex would start
    // there. Two indices from offset 2 need bytes 2 to 5 of a 4-byte buffer.
    w_glDrawElements(GL_POINTS, 1, GL_UNSIGNED_SHORT, 0);               // index 1
    EXPECT_THROW(w_glDrawElements(GL_POINTS, 1, GL_UNSIGNED_SHORT, 2), script::EScriptError);  // index 2
    EXPECT_THROW(w_glDrawElements(GL_POINTS, 2, GL_UNSIGNED_SHORT, 2), script::EScriptError);  // past the end
    w_glDisableClientState(GL_VERTEX_ARRAY);
    w_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    w_glDeleteBuffers(2, names.address());
    EXPECT_EQ(w_glGetError(), 0);
}

TEST_F(GLContext, ShaderSourceAndInfoLogRoundTrip) {
    const GLint shader = w_glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    ASSERT_NE(shader, 0);
    const std::vector<std::string> parts = {"void main() { gl_Position = ", "ftransform(); }"};
    // A negative length tells GL that the string ends at its terminating zero.
    const std::vector<GLint> lengths = {-1, -1};
    w_glShaderSourceARB(shader, 2, parts, lengths);
    w_glCompileShaderARB(shader);
    ScriptArray<GLint> status(1);
    w_glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, status.address());
    EXPECT_EQ(status[0], 1);
    std::string source;
    // The limit of 1000 is ample for the source, and the 0 means that the length is not wanted. GL
    // joins the parts, so the source comes back as one string.
    w_glGetShaderSourceARB(shader, 1000, 0, source);
    EXPECT_EQ(source, parts[0] + parts[1]);
    std::string infoLog = "stale";
    w_glGetInfoLogARB(shader, 1000, 0, infoLog);
    // The log of a successful compilation may well be empty, so the test asks only that the old
    // text was replaced.
    EXPECT_NE(infoLog, "stale");
    w_glDeleteObjectARB(shader);
}

TEST_F(GLContext, ProgramStringRoundTrips) {
    const std::string program = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    ScriptArray<GLuint> id(1);
    w_glGenProgramsARB(1, id.address());
    w_glBindProgramARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLint>(id[0]));
    w_glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, program);
    // A program that fails to load raises a GL error, so this is checked before the text is read
    // back.
    EXPECT_EQ(w_glGetError(), 0);
    std::string text;
    w_glGetProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_STRING_ARB, text);
    EXPECT_EQ(text, program);
    w_glDeleteProgramsARB(1, id.address());
}

}  // namespace
}  // namespace kx::render::gl
