// The wrappers over a fake driver: resolution by name and suffix, missing entry points, pointer
// parameters, handles and the string wrappers, without a GL context.
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_handles.h"
#include "render/gl/gl_log.h"
#include "render/gl/gl_pointers.h"
#include "render/gl/gl_wrappers.h"
#include "script/arena.h"
#include "script/errors.h"

namespace kx::render::gl {
namespace {

// What the fake entry points saw.
struct Seen {
    int calls = 0;
    std::vector<std::uintptr_t> pointers;
    std::vector<std::string> texts;
    std::vector<GLint> lengths;
    // Starts at -1 so that a call with count 0 can be told from no call at all.
    GLsizei count = -1;
    // Any value but 0 means that a buffer is bound.
    GLint arrayBuffer = 0;  // what the binding query answers
    // In bytes; it is both the answer to the length query and the amount fakeGetProgramString
    // writes.
    GLint programLength = 0;
};
// The fakes are plain functions with GL's signatures and have no object to write to, so they share
// this global. FakeDriver::SetUp resets it, and a test that loops over cases has to do so itself.
Seen seen;

// The element buffer binding is always 0, so index pointers count as addresses throughout these
// tests. Any query not named here answers 42, a value that a zeroed variable cannot show by
// accident.
void GLAPIENTRY fakeGetIntegerv(GLenum pname, GLint* params) {
    if (pname == GL_ARRAY_BUFFER_BINDING) {
        *params = seen.arrayBuffer;
    } else if (pname == GL_ELEMENT_ARRAY_BUFFER_BINDING) {
        *params = 0;
    } else if (pname == GL_VIEWPORT) {
        for (GLint i = 0; i < 4; ++i)
            params[i] = i + 1;
    } else {
        *params = 42;
    }
}
void GLAPIENTRY fakeBindBuffer(GLenum, GLuint) {
    ++seen.calls;
}
void GLAPIENTRY fakeVertex3fv(const GLfloat* v) {
    ++seen.calls;
    seen.pointers.push_back(reinterpret_cast<std::uintptr_t>(v));
}
void GLAPIENTRY fakeVertexPointer(GLint, GLenum, GLsizei, const void* pointer) {
    ++seen.calls;
    seen.pointers.push_back(reinterpret_cast<std::uintptr_t>(pointer));
}
const GLubyte* GLAPIENTRY fakeGetString(GLenum) {
    return reinterpret_cast<const GLubyte*>("fake 1.5");
}
// As in GL, a negative length means that the string ends at its terminator; any other length is
// taken literally. The fake reads lengths[i] without a null check, so the wrapper has to pass a
// lengths array whenever count is above 0.
void GLAPIENTRY fakeShaderSource(GLhandleARB, GLsizei count, const GLchar** strings, const GLint* lengths) {
    seen.count = count;
    for (GLsizei i = 0; i < count; ++i) {
        seen.lengths.push_back(lengths[i]);
        seen.texts.push_back(lengths[i] < 0 ? std::string(strings[i])
                                            : std::string(strings[i], static_cast<std::size_t>(lengths[i])));
    }
}
// Other queries leave params untouched, so the caller sees whatever it put there beforehand.
void GLAPIENTRY fakeGetProgramiv(GLenum, GLenum pname, GLint* params) {
    if (pname == GL_PROGRAM_LENGTH_ARB) *params = seen.programLength;
}
// Writes the whole program, as a driver does, however small the caller's buffer is.
void GLAPIENTRY fakeGetProgramString(GLenum, GLenum, void* string) {
    std::memset(string, 'p', static_cast<std::size_t>(seen.programLength));
}
// Follows GL's contract: at most maxLength - 1 characters plus a terminator, with the terminator
// left out of the reported length. The text has 10 characters, so maxLength 100 gives 10 and
// maxLength 5 gives the 4 characters "0:1:". With maxLength 0 or less nothing is written to log.
void GLAPIENTRY fakeGetInfoLog(GLhandleARB, GLsizei maxLength, GLsizei* length, GLchar* log) {
    const std::string text = "0:1: error";
    const auto n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(maxLength - 1, 0)));
    if (maxLength > 0) {
        std::memcpy(log, text.data(), n);
        log[n] = '\0';
    }
    if (length != nullptr) *length = static_cast<GLsizei>(n);
}

// Records the pointers as the driver receives them, after the wrapper has converted the script's
// 32-bit values. The counts are ignored.
void GLAPIENTRY fakeMultiDrawElements(GLenum, const GLsizei*, GLenum, const void* const* indices,
                                      GLsizei drawcount) {
    ++seen.calls;
    for (GLsizei i = 0; i < drawcount; ++i)
        seen.pointers.push_back(reinterpret_cast<std::uintptr_t>(indices[i]));
}
// The pointer GL answers: seen.pointers[0] when set.
void GLAPIENTRY fakeGetPointerv(GLenum, void** params) {
    *params = seen.pointers.empty() ? nullptr : reinterpret_cast<void*>(seen.pointers[0]);
}

template <typename Fn>
ProcAddress address(Fn fn) {
    // Function pointers may be cast to another function pointer type and back, as long as the call
    // is made through the original type. Each fake therefore needs exactly the signature of the
    // entry point it stands for.
    return reinterpret_cast<ProcAddress>(fn);
}

// A driver that knows some functions only under a suffixed name.
const std::map<std::string, ProcAddress>& fakeDriver() {
    static const std::map<std::string, ProcAddress> names = {
        {"glGetIntegerv", address(&fakeGetIntegerv)},
        {"glBindBufferARB", address(&fakeBindBuffer)},
        {"glVertex3fv", address(&fakeVertex3fv)},
        {"glVertexPointerEXT", address(&fakeVertexPointer)},
        {"glGetString", address(&fakeGetString)},
        {"glShaderSourceARB", address(&fakeShaderSource)},
        {"glGetProgramivARB", address(&fakeGetProgramiv)},
        {"glGetProgramStringARB", address(&fakeGetProgramString)},
        {"glGetInfoLogARB", address(&fakeGetInfoLog)},
        {"glMultiDrawElementsEXT", address(&fakeMultiDrawElements)},
        {"glGetPointerv", address(&fakeGetPointerv)},
    };
    return names;
}

// Null is the answer for an unknown name, which makes the resolver go on to the next suffix or
// leave the entry point missing.
ProcAddress lookUpFake(const char* name) {
    const auto it = fakeDriver().find(name);
    return it != fakeDriver().end() ? it->second : nullptr;
}

// The form in which a script passes a pointer: a 32-bit integer instead of a machine pointer.
GLint scriptInt(void* p) {
    return static_cast<GLint>(script::scriptAddress(p));
}

// Runs the real wrappers against the fakes. Entry points, log and seen are global, so SetUp
// installs them afresh and TearDown takes the entry points and the log away again.
class FakeDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        seen = Seen{};
        // The second lookup is the one for GLU; null leaves the GLU functions unresolved.
        resolveEntryPoints(lookUpFake, nullptr);
        useLog(core::Log([this](std::string_view line) { log.emplace_back(line); }));
        // Zeroed storage lets the tests recognise an untouched variable by its 0. The 64 bytes
        // hold 16 GLints, which the tests divide up by index.
        cell = static_cast<GLint*>(script::arenaAllocateZeroed(64));
    }
    void TearDown() override {
        // The installed log captures this fixture, so it must be replaced before the fixture is
        // destroyed, or a later message would write into a dead vector.
        useLog(core::Log());
        clearEntryPoints();
        script::arenaFree(cell);
    }
    std::vector<std::string> log;
    GLint* cell = nullptr;  // 64 bytes of script storage
};

TEST_F(FakeDriver, ResolvesPlainThenArbThenExtNames) {
    EXPECT_TRUE(isResolved("glGetIntegerv"));
    EXPECT_TRUE(isResolved("glBindBuffer"));     // as glBindBufferARB
    EXPECT_TRUE(isResolved("glVertexPointer"));  // as glVertexPointerEXT
    EXPECT_FALSE(isResolved("glBegin"));
    EXPECT_FALSE(isResolved("gluSphere"));  // no GLU lookup given
}

TEST_F(FakeDriver, MissingEntryPointsDoNothingAndGiveZero) {
    // The wrappers in this first group have no entry point although a driver is present. Results
    // fall back to false, 0 or an empty string.
    w_glBegin(GL_QUADS);
    w_glVertex3f(1, 2, 3);
    EXPECT_FALSE(w_glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(w_glGenLists(1), 0);
    EXPECT_EQ(w_gluNewQuadric(), 0);
    EXPECT_EQ(w_gluErrorString(GLU_INVALID_ENUM), "");
    // Now even the functions the fake driver does have are missing. The calls below would
    // otherwise raise seen.calls, return "fake 1.5" and write 42 into the cell.
    clearEntryPoints();
    w_glBindBuffer(GL_ARRAY_BUFFER, 1);
    EXPECT_EQ(w_glGetString(GL_VERSION), "");
    w_glGetIntegerv(GL_MAX_TEXTURE_SIZE, scriptInt(cell));
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(*cell, 0);
    EXPECT_TRUE(log.empty());  // a missing entry point is silent
}

TEST_F(FakeDriver, AddressOfAScriptVariableReadsStateIntoIt) {
    // This is the path a script takes to read GL state: AddrInt turns its variable into a number,
    // and glGetIntegerv turns that number back into a pointer and writes through it.
    script::VarAddress<GLint> variable{cell};
    const GLint addr = w_AddrInt(variable);
    EXPECT_EQ(addr, scriptInt(cell));
    w_glGetIntegerv(GL_MAX_TEXTURE_SIZE, addr);
    EXPECT_EQ(*cell, 42);
    EXPECT_EQ(w_glGetString(GL_VERSION), "fake 1.5");
}

TEST_F(FakeDriver, AddressOfAVariableOutsideScriptStorageIsZero) {
    // A stack variable lies outside the arena. AddrInt answers 0 and logs a line with its name,
    // where the pointer parameters of GL wrappers raise a script error instead.
    GLint local = 0;
    script::VarAddress<GLint> variable{&local};
    EXPECT_EQ(w_AddrInt(variable), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("AddrInt"), std::string::npos);
}

// The engine error a refused call raises; empty when the call went through.
template <typename Call>
std::string refusal(Call call) {
    // Only script errors are turned into text. Any other exception escapes and fails the test, so
    // it cannot pass for a refusal.
    try {
        call();
    } catch (const script::EScriptError& error) {
        return error.what();
    }
    return "";
}

TEST_F(FakeDriver, PointerParametersOutsideScriptStorageAreRefusedBeforeGL) {
    struct Case {
        const char* what;
        GLint value;
        const char* reason;
    };
    // The top bit decides the wording: 0x80000123 has it set and is looked up as a handle, while
    // 0x1234 is checked as an address.
    const Case refused[] = {
        {"null", 0, "the pointer is null"},
        {"a small integer", 0x1234, "pointer 0x00001234 is not inside script storage"},
        {"an unknown handle", static_cast<GLint>(0x80000123u), "pointer 0x80000123 is not a known handle"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(refusal([&] { w_glVertex3fv(c.value); }), std::string("glVertex3fv: argument 1 (v): ") + c.reason)
            << c.what;
        // The count shows that the refusal came before the driver was called, not after.
        EXPECT_EQ(seen.calls, 0) << c.what;
    }
    w_glVertex3fv(scriptInt(cell));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.pointers.back(), reinterpret_cast<std::uintptr_t>(cell));
    EXPECT_TRUE(log.empty());
}

// The fake answers GL_VIEWPORT with four values, anything else with one.
TEST_F(FakeDriver, QueryResultsGoOnlyIntoVariablesTheyFit) {
    // Index 15 starts at byte 60 of 64, so one GLint just fits, while the 16 bytes of a viewport
    // would run to byte 76.
    GLint* last = cell + 15;  // the last 4 bytes of the block
    *last = -1;
    EXPECT_EQ(refusal([&] { w_glGetIntegerv(GL_VIEWPORT, scriptInt(last)); }),
              "glGetIntegerv: argument 2 (params): the result has 16 bytes and the variable 4");
    // The marker -1 survives, so a refused query has written nothing, not even the part that would
    // have fitted.
    EXPECT_EQ(*last, -1);
    w_glGetIntegerv(GL_MAX_TEXTURE_SIZE, scriptInt(last));
    EXPECT_EQ(*last, 42);
    w_glGetIntegerv(GL_VIEWPORT, scriptInt(cell));
    // The fifth element is still 0, which shows that nothing beyond the four values was written.
    EXPECT_EQ(std::vector<GLint>(cell, cell + 5), (std::vector<GLint>{1, 2, 3, 4, 0}));
}

TEST_F(FakeDriver, ArrayPointersAreOffsetsWhileABufferIsBound) {
    // No buffer: 12 is no address.
    EXPECT_NE(refusal([&] { w_glVertexPointer(3, GL_FLOAT, 0, 12); }), "");
    EXPECT_EQ(seen.pointers.size(), 0u);
    w_glVertexPointer(3, GL_FLOAT, 0, 0);  // no buffer: 0 resets the array
    // From here the binding query answers a buffer, so the same 12 that was refused above passes
    // through unchanged as an offset.
    seen.arrayBuffer = 5;
    w_glVertexPointer(3, GL_FLOAT, 0, 12);
    EXPECT_EQ(seen.pointers, (std::vector<std::uintptr_t>{0, 12}));
}

// GL wants machine pointers; the script passes an array of 32-bit addresses or offsets.
TEST_F(FakeDriver, MultiDrawElementsWidensTheScriptsIndexPointers) {
    // One block serves for both arrays and their targets: counts from element 0, the index
    // pointers from element 4, and the indices they point to at elements 8 and 12.
    GLint* counts = cell;
    GLint* indices = cell + 4;
    indices[0] = scriptInt(cell + 8);
    indices[1] = scriptInt(cell + 12);
    w_glMultiDrawElements(GL_TRIANGLES, scriptInt(counts), GL_UNSIGNED_SHORT, scriptInt(indices), 2);
    // Each 32-bit entry must arrive as a full machine pointer. Handing the script's array straight
    // to GL would make a 64-bit driver read two entries as one pointer.
    EXPECT_EQ(seen.pointers, (std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(cell + 8),
                                                          reinterpret_cast<std::uintptr_t>(cell + 12)}));
    indices[1] = 0x1234;  // neither an address nor, without an element buffer, an offset
    EXPECT_NE(refusal([&] {
                  w_glMultiDrawElements(GL_TRIANGLES, scriptInt(counts), GL_UNSIGNED_SHORT, scriptInt(indices), 2);
              }),
              "");
    // A count that runs the arrays past script storage is refused before anything is read.
    EXPECT_NE(refusal([&] {
                  w_glMultiDrawElements(GL_TRIANGLES, scriptInt(counts), GL_UNSIGNED_SHORT, scriptInt(indices),
                                        0x7FFFFFFF);
              }),
              "");
    // The one call is the valid one at the top; neither refused call reached the driver.
    EXPECT_EQ(seen.calls, 1);
}

// A foreign pointer read back goes out as a handle that only array pointers take back.
TEST_F(FakeDriver, ForeignArrayPointersComeBackAsHandles) {
    GLfloat foreign[3] = {};
    // Seeds the answer of fakeGetPointerv with memory outside the arena, which has no 32-bit
    // script address.
    seen.pointers = {reinterpret_cast<std::uintptr_t>(&foreign[0])};
    w_glGetPointerv(GL_VERTEX_ARRAY_POINTER, scriptInt(cell));
    const GLint handle = *cell;
    ASSERT_TRUE(isHandleValue(handle));
    // The list serves both as the fake's answer and as its record, so it is emptied before the
    // next calls are checked.
    seen.pointers.clear();
    EXPECT_NE(refusal([&] { w_glVertex3fv(handle); }), "");  // GL would read through it now
    EXPECT_EQ(seen.calls, 0);
    // An array pointer is only stored by this call, so the handle is accepted and translated back
    // to the foreign address.
    w_glVertexPointer(3, GL_FLOAT, 0, handle);
    EXPECT_EQ(seen.pointers, (std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(&foreign[0])}));
    seen.pointers = {reinterpret_cast<std::uintptr_t>(cell + 2)};  // script storage goes back as it is
    w_glGetPointerv(GL_VERTEX_ARRAY_POINTER, scriptInt(cell));
    EXPECT_EQ(*cell, scriptInt(cell + 2));
    // Handles outlive the fixture, so the one made here is dropped before foreign goes out of
    // scope.
    releaseContextHandles();
}

TEST_F(FakeDriver, MappedBufferHandlesStandForTheirMemory) {
    std::vector<GLfloat> foreign(3);
    // The handle carries its buffer number, 7, and its size. The 12 bytes are exactly the three
    // floats glVertex3fv reads, so the call is allowed.
    const GLint handle = newMappedHandle(foreign.data(), 7, 3 * sizeof(GLfloat));
    EXPECT_TRUE(isHandleValue(handle));
    w_glVertex3fv(handle);
    ASSERT_EQ(seen.pointers.size(), 1u);
    EXPECT_EQ(seen.pointers[0], reinterpret_cast<std::uintptr_t>(foreign.data()));
    // Starts one float later with 8 bytes left, which is less than the 12 that glVertex3fv needs.
    const GLint small = newMappedHandle(foreign.data() + 1, 8, 2 * sizeof(GLfloat));
    EXPECT_NE(refusal([&] { w_glVertex3fv(small); }), "");  // two of the three values
    // Releases by buffer number, so the handle of buffer 8 stays until the end of the test.
    releaseBufferHandles(7);
    EXPECT_NE(refusal([&] { w_glVertex3fv(handle); }), "");  // released
    EXPECT_EQ(seen.pointers.size(), 1u);
    releaseBufferHandles(8);
}

TEST_F(FakeDriver, ShaderSourceCountIsBoundedByBothArraysAnd256) {
    struct Case {
        GLint count;
        std::size_t strings, lengths;
        GLsizei expected;
    };
    // The expected count is the smallest of count, both array sizes and 256. For {5, 2, 3} that is
    // 2, the number of strings; for {400, 300, 300} it is the limit of 256.
    const Case cases[] = {{5, 2, 3, 2}, {5, 3, 2, 2}, {1, 3, 3, 1}, {0, 3, 3, 0}, {400, 300, 300, 256}};
    for (const Case& c : cases) {
        // Without the reset, a case in which the fake was not called would be compared with the
        // count of the case before.
        seen = Seen{};
        const std::vector<std::string> strings(c.strings, "void main(){}");
        const std::vector<GLint> lengths(c.lengths, -1);
        w_glShaderSourceARB(1, c.count, strings, lengths);
        EXPECT_EQ(seen.count, c.expected) << c.count << " " << c.strings << " " << c.lengths;
    }
}

TEST_F(FakeDriver, ShaderSourceLengthsNeverPassTheirStrings) {
    const std::vector<std::string> strings = {"abc", "defgh", "ij"};
    // 2 is kept and cuts "abc" to "ab"; 100 is cut to the 5 characters of "defgh"; -1 is passed
    // on, so the fake reads "ij" to its terminator.
    const std::vector<GLint> lengths = {2, 100, -1};
    w_glShaderSourceARB(1, 3, strings, lengths);
    EXPECT_EQ(seen.lengths, (std::vector<GLint>{2, 5, -1}));
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"ab", "defgh", "ij"}));
}

TEST_F(FakeDriver, ProgramStringIsSizedFromTheProgramLength) {
    std::string text = "xy";  // far too short for the program
    // The fake writes 300 bytes whatever it is given, so a buffer sized from the two characters of
    // text would be overrun. The wrapper has to ask for the length first.
    seen.programLength = 300;
    w_glGetProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_STRING_ARB, text);
    EXPECT_EQ(text, std::string(300, 'p'));
    // An empty program must replace the 300 characters from the call before, not leave them
    // standing.
    seen.programLength = 0;
    w_glGetProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_STRING_ARB, text);
    EXPECT_EQ(text, "");
}

TEST_F(FakeDriver, InfoLogIsReadIntoATemporaryBufferOfTheScriptsLength) {
    std::string text;
    w_glGetInfoLogARB(1, 100, scriptInt(cell), text);
    EXPECT_EQ(text, "0:1: error");
    EXPECT_EQ(*cell, 10);
    w_glGetInfoLogARB(1, 5, 0, text);  // the length pointer may be 0
    EXPECT_EQ(text, "0:1:");
    // A negative length gives an empty text, which also clears the result of the previous call.
    w_glGetInfoLogARB(1, -3, 0, text);
    EXPECT_EQ(text, "");
}

TEST(GLHandles, KnownHandlesOfTheRightKindOnly) {
    // Only the addresses of these two are used; the handle table does not care what they point to.
    int quadric = 0, other = 0;
    const GLint q = newHandle(HandleKind::Quadric, &quadric);
    EXPECT_TRUE(isHandleValue(q));
    EXPECT_EQ(newHandle(HandleKind::Quadric, &quadric), q);  // one handle per pointer
    // Null gets no handle but 0, the same value that findHandle answers with null below.
    EXPECT_EQ(newHandle(HandleKind::Quadric, nullptr), 0);
    EXPECT_EQ(findHandle(q, HandleKind::Quadric), &quadric);
    // The kind is part of the lookup: a live handle asked for under another kind is not found.
    EXPECT_EQ(findHandle(q, HandleKind::Tesselator), nullptr);
    EXPECT_EQ(findHandle(0, HandleKind::Quadric), nullptr);
    EXPECT_EQ(findHandle(scriptInt(&other), HandleKind::Quadric), nullptr);
    releaseHandle(q);
    EXPECT_EQ(findHandle(q, HandleKind::Quadric), nullptr);
    const GLint again = newHandle(HandleKind::Quadric, &quadric);
    // A script that still holds the released number therefore cannot reach the new object through
    // it, even though both stood for the same pointer.
    EXPECT_NE(again, q);  // released handles are not reused
    releaseHandle(again);
}

TEST(GLHandles, GluObjectParametersTakeOnlyLiveHandlesOfTheirKind) {
    std::vector<std::string> log;
    useLog(core::Log([&](std::string_view line) { log.emplace_back(line); }));
    resolveEntryPoints(nullptr);  // GLU only, from the system library
    // A tessellator can be created without a GL context, so this test can use the real GLU.
    const GLint tess = w_gluNewTess();
    ASSERT_NE(tess, 0);
    EXPECT_NE(refusal([&] { w_gluQuadricDrawStyle(tess, GLU_LINE); }), "");  // a tessellator is no quadric
    w_gluDeleteTess(tess);
    EXPECT_NE(refusal([&] { w_gluDeleteTess(tess); }), "");  // already deleted: refused, not freed twice
    EXPECT_TRUE(log.empty());
    // The log writes into a local vector by reference, so it is replaced before that vector goes
    // out of scope.
    useLog(core::Log());
    clearEntryPoints();
}

}  // namespace
}  // namespace kx::render::gl
