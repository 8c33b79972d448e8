// Drives the OpenGL script functions with arbitrary arguments over a fake driver that reads and
// writes memory as GL would (query results of any length, pixel rectangles under the pixel-store
// modes, counted arrays, client vertex arrays at draw time, modelled here independently of the
// wrappers' own extent code). Pointers aim at script variables of a loaded script and at a heap
// block, at arbitrary offsets. After every call the cells next to the variables, a string word
// inside a record and a guard block behind the heap block must be untouched: a refused call is
// fine, a write past what the pointer points into is a finding.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/gl/gl_entry_points.h"
#include "render/gl/gl_wrappers.h"
#include "script/arena.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/errors.h"
#include "script/exec.h"
#include "script/script_string.h"
#include "script/value_access.h"
#include "script/writer.h"

namespace {

using namespace kx;

// ---- the fake driver --------------------------------------------------------------------------

struct ClientArray {
    // These defaults match GL's own initial vertex array state: four floats per vertex, tightly
    // packed, no pointer, disabled.
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};

// The whole record is replaced at the start of each input, so modes and arrays set by one input
// cannot affect the next. pixelStore holds only the modes that were set; storeOf supplies the
// initial value for the rest.
struct FakeState {
    std::map<GLenum, GLint> pixelStore;
    ClientArray vertices;
    std::uint32_t touched = 0;  // keeps the reads from being optimised away
};
FakeState fake;

// Reads leave no trace for checkIntact to find, so a read out of bounds shows only when the access
// itself faults or memory-checking instrumentation reports it. That is why every byte is really
// loaded.
void touchRead(const void* p, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        fake.touched += bytes[i];
}
void touchWrite(void* p, std::size_t n) {
    std::memset(p, 0x3C, n);
}

// How many values the fake driver answers for a query: any number a newer GL might have.
GLint queryCount(GLenum pname) {
    // The result runs from 0 to 36. Name 36 gives 36 values, which is 144 bytes as integers and
    // already more than the 96-byte heap block, while name 37 gives none.
    return static_cast<GLint>(pname % 37);
}

// The caller passes GL's initial value as the fallback: 4 for the alignments, 0 for the other
// modes.
GLint storeOf(GLenum pname, GLint fallback) {
    const auto it = fake.pixelStore.find(pname);
    return it == fake.pixelStore.end() ? fallback : it->second;
}

// Returns true when the name is real state, answered with exactly one integer. False leaves the
// output untouched and lets the caller write its made-up number of values.
bool answerState(GLenum pname, GLint* out) {
    switch (pname) {
        case GL_PACK_ALIGNMENT:
        case GL_UNPACK_ALIGNMENT:
            *out = storeOf(pname, 4);
            return true;
        case GL_PACK_ROW_LENGTH:
        case GL_UNPACK_ROW_LENGTH:
        case GL_PACK_SKIP_ROWS:
        case GL_UNPACK_SKIP_ROWS:
        case GL_PACK_SKIP_PIXELS:
        case GL_UNPACK_SKIP_PIXELS:
        case GL_PACK_IMAGE_HEIGHT:
        case GL_UNPACK_IMAGE_HEIGHT:
        case GL_PACK_SKIP_IMAGES:
        case GL_UNPACK_SKIP_IMAGES:
            *out = storeOf(pname, 0);
            return true;
        case GL_VERTEX_ARRAY_SIZE:
            *out = fake.vertices.size;
            return true;
        case GL_VERTEX_ARRAY_TYPE:
            *out = static_cast<GLint>(fake.vertices.type);
            return true;
        case GL_VERTEX_ARRAY_STRIDE:
            *out = fake.vertices.stride;
            return true;
        // Zero means that no buffer object is bound, so the array pointer is an address in client
        // memory and not an offset into a buffer.
        case GL_VERTEX_ARRAY_BUFFER_BINDING:
            *out = 0;
            return true;
        default:
            return false;
    }
}

void GLAPIENTRY fakeGetIntegerv(GLenum pname, GLint* params) {
    // Real state must be answered first. GL_PACK_ALIGNMENT is 3333, and 3333 % 37 is 3, so without
    // this return the loop would write the three values 0, 1, 2 in place of the alignment.
    if (answerState(pname, params)) return;
    for (GLint i = 0; i < queryCount(pname); ++i)
        params[i] = i;
}
void GLAPIENTRY fakeGetDoublev(GLenum pname, GLdouble* params) {
    for (GLint i = 0; i < queryCount(pname); ++i)
        params[i] = i;
}
void GLAPIENTRY fakePixelStorei(GLenum pname, GLint value) {
    fake.pixelStore[pname] = value;
}

// Bytes of one pixel group and the alignment unit of a component, for the formats and types the
// fake knows; 0 for the others, which GL refuses without touching memory.
std::size_t groupBytes(GLenum format, GLenum type, std::size_t& component) {
    std::size_t n = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE ? 1 : 0;
    component = type == GL_UNSIGNED_BYTE ? 1 : type == GL_FLOAT ? 4 : type == GL_UNSIGNED_SHORT_4_4_4_4 ? 2 : 0;
    // A packed type holds the whole pixel in one 2-byte unit, so the component size must not be
    // multiplied by the number of channels: RGBA takes 2 bytes here, not 8.
    if (type == GL_UNSIGNED_SHORT_4_4_4_4) return format == GL_RGBA ? 2 : 0;
    return n * component;
}

// Calls `touch(offset, bytes)` for every row of a 2D rectangle as GL transfers it.
template <typename Touch>
void forEachRow(bool pack, GLsizei width, GLsizei height, GLenum format, GLenum type, Touch touch) {
    std::size_t component = 0;
    const std::size_t group = groupBytes(format, type, component);
    // Besides skipping what GL refuses, this keeps negative sizes away from the unsigned casts
    // below, where they would turn into huge counts.
    if (group == 0 || width <= 0 || height <= 0) return;
    const GLint rowLength = storeOf(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, 0);
    const auto alignment = static_cast<std::size_t>(std::max(storeOf(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, 4), 1));
    // A row length replaces the width only for the distance between rows. The bytes touched in
    // each row still follow the width.
    const std::size_t pixels = rowLength > 0 ? static_cast<std::size_t>(rowLength) : static_cast<std::size_t>(width);
    std::size_t rowBytes = group * pixels;
    // Rows are padded up to the alignment only when a component is smaller than it. Five RGB byte
    // pixels take 15 bytes and are padded to 16 at alignment 4; rows of floats at alignment 4 are
    // already a multiple of it.
    if (component < alignment) rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    const auto skipRows = static_cast<std::size_t>(std::max(storeOf(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, 0), 0));
    const auto skipPixels =
        static_cast<std::size_t>(std::max(storeOf(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, 0), 0));
    // For RGBA bytes with row length 8, width 3, height 2, two skipped rows and one skipped pixel,
    // rows lie 32 bytes apart and 12 bytes are touched at offsets 68 and 100. The last row is not
    // padded, so the transfer ends at 112 and not at 128.
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row)
        touch((skipRows + row) * rowBytes + skipPixels * group, group * static_cast<std::size_t>(width));
}

// Reading pixels writes to client memory and so follows the pack modes; drawing pixels reads
// client memory and follows the unpack modes.
void GLAPIENTRY fakeReadPixels(GLint, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    forEachRow(true, width, height, format, type,
               [&](std::size_t at, std::size_t n) { touchWrite(static_cast<std::uint8_t*>(pixels) + at, n); });
}
void GLAPIENTRY fakeDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels) {
    forEachRow(false, width, height, format, type,
               [&](std::size_t at, std::size_t n) { touchRead(static_cast<const std::uint8_t*>(pixels) + at, n); });
}
void GLAPIENTRY fakeLightfv(GLenum, GLenum pname, const GLfloat* params) {
    // Position and the colours take four floats, the spot direction three, and other names a
    // single one, so the spot cutoff reads just 4 bytes.
    const std::size_t n = pname == GL_POSITION || pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR
                              ? 4
                              : pname == GL_SPOT_DIRECTION ? 3 : 1;
    touchRead(params, n * sizeof(GLfloat));
}
void GLAPIENTRY fakeGenTextures(GLsizei n, GLuint* textures) {
    // The test comes before the cast because a negative count would become an enormous unsigned
    // size.
    if (n > 0) touchWrite(textures, static_cast<std::size_t>(n) * sizeof(GLuint));
}
void GLAPIENTRY fakeCallLists(GLsizei n, GLenum type, const void* lists) {
    const std::size_t size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : type == GL_3_BYTES ? 3 : 0;
    if (n > 0 && size > 0) touchRead(lists, static_cast<std::size_t>(n) * size);
}
// Nothing is read here. As in GL, the pointer is only remembered, and how much memory it must
// cover is not known until a draw supplies the first vertex and the count.
void GLAPIENTRY fakeVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    fake.vertices.size = size;
    fake.vertices.type = type;
    fake.vertices.stride = stride;
    fake.vertices.pointer = pointer;
}
void GLAPIENTRY fakeEnableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY) fake.vertices.enabled = true;
}
void GLAPIENTRY fakeDisableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY) fake.vertices.enabled = false;
}
GLboolean GLAPIENTRY fakeIsEnabled(GLenum cap) {
    return cap == GL_VERTEX_ARRAY && fake.vertices.enabled ? GL_TRUE : GL_FALSE;
}
void GLAPIENTRY fakeGetPointerv(GLenum pname, void** params) {
    *params = pname == GL_VERTEX_ARRAY_POINTER ? const_cast<void*>(fake.vertices.pointer) : nullptr;
}
void GLAPIENTRY fakeDrawArrays(GLenum, GLint first, GLsizei count) {
    const ClientArray& a = fake.vertices;
    if (!a.enabled || first < 0 || count <= 0 || a.pointer == nullptr) return;
    const std::size_t element = static_cast<std::size_t>(a.size) * (a.type == GL_DOUBLE ? 8 : a.type == GL_SHORT ? 2 : 4);
    // Stride 0 means tightly packed, so the distance between vertices is then the size of one
    // vertex.
    const std::size_t stride = a.stride > 0 ? static_cast<std::size_t>(a.stride) : element;
    // The 64-bit counter keeps first + count from overflowing. With three floats, stride 16, first
    // 1 and count 2, the reads are 12 bytes at offsets 16 and 32, ending at 44.
    for (std::int64_t v = first; v < std::int64_t{first} + count; ++v)
        touchRead(static_cast<const std::uint8_t*>(a.pointer) + static_cast<std::size_t>(v) * stride, element);
}

template <typename Fn>
render::gl::ProcAddress address(Fn fn) {
    return reinterpret_cast<render::gl::ProcAddress>(fn);
}

render::gl::ProcAddress fakeLookup(const char* name) {
    static const std::map<std::string, render::gl::ProcAddress> table = {
        {"glGetIntegerv", address(&fakeGetIntegerv)},     {"glGetDoublev", address(&fakeGetDoublev)},
        {"glPixelStorei", address(&fakePixelStorei)},     {"glReadPixels", address(&fakeReadPixels)},
        {"glDrawPixels", address(&fakeDrawPixels)},       {"glLightfv", address(&fakeLightfv)},
        {"glGenTextures", address(&fakeGenTextures)},     {"glCallLists", address(&fakeCallLists)},
        {"glVertexPointer", address(&fakeVertexPointer)}, {"glEnableClientState", address(&fakeEnableClientState)},
        {"glDisableClientState", address(&fakeDisableClientState)}, {"glIsEnabled", address(&fakeIsEnabled)},
        {"glGetPointerv", address(&fakeGetPointerv)},     {"glDrawArrays", address(&fakeDrawArrays)},
    };
    const auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

// ---- script storage to aim at ----------------------------------------------------------------

constexpr std::size_t kHeapBytes = 96;
// Neither the fill byte 0x3C nor the small numbers written by the query fakes contain this byte,
// so any write of theirs into the guard block changes it.
constexpr std::uint8_t kGuard = 0xE7;

// One instance serves the whole process. The contents of the variables and of the heap block may
// change with any accepted call and carry over between inputs; only the cell types, the string
// pointer and the guard block must stay fixed.
struct Storage {
    script::TPSExec exec;
    script::Registry registry;
    std::unique_ptr<script::HostBridge> bridge;
    std::vector<const script::TPSTypeRec*> cellTypes;  // as loaded, to see overwritten headers
    void* stringWord = nullptr;                         // the string inside the record global
    std::uint8_t* heap = nullptr;
    std::uint8_t* guard = nullptr;  // the block carved right behind the heap block

    Storage() {
        script::ScriptWriter w(22);
        w.addType(script::BaseType::Pointer);
        const auto s32 = w.addType(script::BaseType::S32);
        const auto single = w.addType(script::BaseType::Single);
        const auto str = w.addType(script::BaseType::String);
        const auto u8 = w.addType(script::BaseType::U8);
        // The string sits between two integers, so a write that starts at the first field and runs
        // more than 4 bytes overwrites the string pointer.
        const auto record = w.addRecordType({s32, str, s32});
        const auto vector = w.addStaticArrayType(single, 4);
        const auto bytes = w.addStaticArrayType(u8, 64);
        // The order matters: the record must stay global 2, because the constructor and
        // checkIntact reach its string through that index.
        for (const auto type : {s32, vector, record, bytes, s32})
            w.addVariable(type);
        script::CodeWriter main;
        // Nothing here runs the script. Its main procedure is a bare return, and only its global
        // variables are used.
        main.ret();
        w.setMainProc(w.addProc(main.finish()));
        bridge = std::make_unique<script::HostBridge>(exec, registry);
        const script::Bytes image = w.build();
        if (!exec.load(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()))) std::abort();
        for (std::uint32_t i = 0; i < exec.globalCount(); ++i)
            cellTypes.push_back(exec.global(i)->type);
        // The string is assigned before its pointer is recorded, since checkIntact compares the
        // pointer and not the text.
        script::stringAssign(exec.global(2)->data() + 4, "kept");
        stringWord = script::loadPointer(exec.global(2)->data() + 4);
        // The heap block must be allocated directly before the guard block, with no allocation in
        // between, or an overrun would land somewhere checkIntact does not look.
        heap = static_cast<std::uint8_t*>(script::arenaAllocate(kHeapBytes));
        guard = static_cast<std::uint8_t*>(script::arenaAllocate(kHeapBytes));
        std::memset(guard, kGuard, kHeapBytes);
    }

    // Data of the places a pointer may aim at: the globals and the heap block.
    std::uint8_t* place(std::uint8_t which) {
        const std::uint32_t count = exec.globalCount();
        // With five globals the byte is taken modulo 6: 8 gives 2, the record, and 11 gives 5, the
        // heap block.
        return which % (count + 1) == count ? heap : exec.global(which % (count + 1))->data();
    }

    // Aborts on the first difference, so the fuzzer keeps the input that caused it. A type pointer
    // is compared by address and stands in for its cell's header, which a write running past the
    // variable before it would reach.
    void checkIntact() const {
        for (std::uint32_t i = 0; i < exec.globalCount(); ++i) {
            if (exec.global(i)->type != cellTypes[i]) std::abort();  // a cell header was overwritten
        }
        if (script::loadPointer(exec.global(2)->data() + 4) != stringWord) std::abort();
        for (std::size_t i = 0; i < kHeapBytes; ++i) {
            if (guard[i] != kGuard) std::abort();
        }
    }
};

Storage& storage() {
    static Storage* instance = [] {
        auto* s = new Storage;
        // The entry points have to be resolved before the first wrapper call. The second lookup
        // finds nothing, so it can never supply a function from a real driver.
        render::gl::resolveEntryPoints(fakeLookup, [](const char*) -> render::gl::ProcAddress { return nullptr; });
        return s;
    }();
    return *instance;
}

// ---- reading the input --------------------------------------------------------------------------

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    // An exhausted input yields zeros, so a call begun on the last byte still gets all its
    // arguments.
    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::int32_t small() { return static_cast<std::int8_t>(byte()); }  // -128 .. 127
    // Takes two bytes, the place and the offset. Division by 8 truncates toward zero, so offsets
    // run from -16 to 15 and the 15 values from -7 to 7 all hit the start of the place exactly.
    // Negative offsets aim in front of it.
    GLint pointer(Storage& s) {
        std::uint8_t* base = s.place(byte());
        return static_cast<GLint>(script::scriptAddress(base + small() / 8));
    }
    GLenum format() {
        // The last entry is no format groupBytes knows, so the fake transfers nothing for it;
        // type() ends its list in the same way.
        static constexpr GLenum kFormats[] = {GL_RGBA, GL_RGB, GL_LUMINANCE, 0x1234};
        return kFormats[byte() % 4];
    }
    GLenum type() {
        static constexpr GLenum kTypes[] = {GL_UNSIGNED_BYTE, GL_FLOAT, GL_UNSIGNED_SHORT_4_4_4_4, 0x4321};
        return kTypes[byte() % 4];
    }
};

// Performs one wrapper call: the first byte picks the function, and the following bytes become its
// arguments. State set by one call, such as pixel modes or the vertex array, shapes later calls of
// the same input.
void callOne(Input& in, Storage& s) {
    using namespace render::gl;
    switch (in.byte() % 11) {
        case 0:
            // Names run from 1 to 256, below every name answerState handles, so these queries get
            // the made-up number of values.
            w_glGetIntegerv(static_cast<GLint>(in.byte()) + 1, in.pointer(s));
            break;
        case 1:
            w_glGetDoublev(static_cast<GLint>(in.byte()) + 1, in.pointer(s));
            break;
        case 2: {
            static constexpr GLenum kStores[] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                                 GL_PACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH,
                                                 GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};
            const GLenum pname = kStores[in.byte() % 8];
            // Alignments are limited to 1, 2, 4 and 8, the values GL accepts; the other modes get
            // 0 to 8.
            const GLint value = (pname == GL_PACK_ALIGNMENT || pname == GL_UNPACK_ALIGNMENT) ? 1 << (in.byte() % 4)
                                                                                            : in.byte() % 9;
            w_glPixelStorei(static_cast<GLint>(pname), value);
            break;
        }
        case 3:
            w_glReadPixels(0, 0, in.small(), in.small(), static_cast<GLint>(in.format()), static_cast<GLint>(in.type()),
                           in.pointer(s));
            break;
        case 4:
            w_glDrawPixels(in.small(), in.small(), static_cast<GLint>(in.format()), static_cast<GLint>(in.type()),
                           in.pointer(s));
            break;
        case 5: {
            // These names cover each length fakeLightfv reads: four, three and one float.
            static constexpr GLenum kNames[] = {GL_POSITION, GL_SPOT_DIRECTION, GL_SPOT_CUTOFF, GL_DIFFUSE};
            w_glLightfv(GL_LIGHT0, static_cast<GLint>(kNames[in.byte() % 4]), in.pointer(s));
            break;
        }
        case 6:
            w_glGenTextures(in.small(), in.pointer(s));
            break;
        case 7: {
            static constexpr GLenum kTypes[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_3_BYTES};
            w_glCallLists(in.small(), static_cast<GLint>(kTypes[in.byte() % 3]), in.pointer(s));
            break;
        }
        case 8: {
            static constexpr GLenum kTypes[] = {GL_FLOAT, GL_DOUBLE, GL_SHORT};
            // Strides from 0 to 23 can be smaller than a vertex: four doubles take 32 bytes, so
            // neighbouring vertices then overlap.
            w_glVertexPointer(1 + in.byte() % 4, static_cast<GLint>(kTypes[in.byte() % 3]), in.byte() % 24,
                              in.pointer(s));
            break;
        }
        case 9:
            in.byte() % 2 ? w_glEnableClientState(GL_VERTEX_ARRAY) : w_glDisableClientState(GL_VERTEX_ARRAY);
            break;
        default:
            // The first vertex ranges from -8 to 7 and the count from -128 to 127, so negative
            // values occur too. The fake reads memory only if earlier calls set a pointer and left
            // the array enabled.
            w_glDrawArrays(GL_POINTS, in.small() / 16, in.small());
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Storage& s = storage();
    fake = FakeState{};
    Input in{data, size};
    // Ends for every input, because callOne takes at least one byte each time.
    while (in.size > 0) {
        try {
            callOne(in, s);
        } catch (const script::EScriptError&) {
            // Refused: the driver was never reached.
        }
        // Checked after refused calls as well, and before the next call, so damage is tied to the
        // call that caused it.
        s.checkIntact();
    }
    return 0;
}
