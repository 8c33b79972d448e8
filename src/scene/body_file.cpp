/*
 * Serializes a body into one byte string in memory and writes that string to disk in a single
 * call. objectFileBytes reserves the header, appends the primitives, the mesh section and the
 * joint animation in that order, and fills in the two offsets once they are known. Vertex data is
 * resolved through the index lists on the way, so the primitive streams hold values and no pool
 * indexes.
 */
#include "scene/body_file.h"

#include <array>
#include <fstream>

#include "core/byte_stream.h"
#include "core/file_names.h"
#include "mesh/mesh.h"
#include "scene/body.h"

namespace kx::scene {

namespace {

void writeFloats(core::ByteWriter& out, std::uint16_t code, std::span<const float> values,
                 std::size_t count) {
    out.write(code);
    for (std::size_t k = 0; k < count; ++k)
        out.write(values[k]);
}

// The fewest components that carry a texture coordinate or attribute of a set with `components`.
std::size_t componentsToWrite(std::int32_t components, std::span<const float> v) {
    // A fourth component of 1 and trailing zeros are left out, but a zero before a nonzero
    // component is kept. With 4 components, (0.5, 0, 0, 1) is written as 1 value and (0.5, 0, 0.2,
    // 1) as 3.
    if (components >= 4 && v[3] != 1) return 4;
    if (components >= 3) return v[2] != 0 ? 3 : (v[1] != 0 ? 2 : 1);
    if (components == 2) return v[1] != 0 ? 2 : 1;
    return 1;
}

void writeComponent(core::ByteWriter& out, const TBody& body, Channel c, std::span<const float> value) {
    switch (c) {
        case kNormalChannel:
            writeFloats(out, kNormal, value, 3);
            break;
        case kColorChannel:
            // An alpha of exactly 1 is dropped, so one primitive can mix both colour codes.
            if (body.ColorComponents == 4 && value[3] != 1)
                writeFloats(out, kColor4, value, 4);
            else
                writeFloats(out, kColor3, value, 3);
            break;
        case kSecondaryColorChannel:
            writeFloats(out, kSecondaryColor, value, 3);
            break;
        case kFogCoordChannel:
            writeFloats(out, kFogCoord, value, 1);
            break;
        default: {
            const bool texture = c < kFirstAttribChannel;
            const std::int32_t set = c - (texture ? kFirstTexCoordChannel : kFirstAttribChannel);
            const std::int32_t components = texture ? body.TexCoordComponents[static_cast<std::size_t>(set)]
                                                    : body.AttribComponents[static_cast<std::size_t>(set)];
            const std::size_t n = componentsToWrite(components, value);
            // The code carries both set and component count: texture set 2 with 2 components gives
            // 1000 + 20 + 2 = 1022.
            const auto code =
                static_cast<std::uint16_t>((texture ? kTexCoordBase : kAttribBase) + 10 * set + n);
            writeFloats(out, code, value, n);
        }
    }
}

void writePrimitive(core::ByteWriter& out, const TBody& body, std::int32_t prim) {
    const Primitive& p = body.Primitives[static_cast<std::size_t>(prim)];
    if (p.VertexCount == 0) {
        out.write(static_cast<std::uint16_t>(kEmptyPrimitive));
        return;
    }
    out.write(static_cast<std::uint16_t>(kBeginPrimitive));
    out.write(p.Mode);
    std::array<std::int32_t, kChannelCount> written;
    // Starts afresh for each primitive, so its first vertex writes every enabled component that
    // has a valid index, whatever the primitive before it wrote.
    written.fill(-1);
    for (std::int32_t j = 0; j < p.VertexCount; ++j) {
        for (Channel c = kNormalChannel; c < kChannelCount; ++c) {
            if (!body.channelEnabled(c)) continue;
            const std::int32_t index = body.indexOf(p, c, j);
            // Change is judged by pool index, not by value, so two entries with equal contents are
            // both written.
            if (!body.pool(c).contains(index) || index == written[static_cast<std::size_t>(c)]) continue;
            written[static_cast<std::size_t>(c)] = index;
            writeComponent(out, body, c, body.pool(c).entry(index));
        }
        // The position comes last and is never skipped as a repeat, because each one completes a
        // vertex.
        TVec3f position;
        body.GetPrimitiveVert(prim, j, position);
        writeFloats(out, kPosition, std::span<const float>(&position.x, 3), 3);
    }
    out.write(static_cast<std::uint16_t>(kEndPrimitive));
}

// Stores the low byte first whatever the byte order of the machine; 68 becomes the bytes 68, 0, 0,
// 0. The four bytes must already exist in the string.
void patchInt32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

}  // namespace

std::string objectFileBytes(const TBody& body) {
    core::ByteWriter out;
    out.zeros(kObjectFileHeaderSize);
    out.write(body.primitiveCount());
    for (std::int32_t prim = 0; prim < body.primitiveCount(); ++prim)
        writePrimitive(out, body, prim);
    // The first flag marks the section as stored; with a mesh a complete section follows, and the
    // header points at that one.
    auto meshOffset = static_cast<std::uint32_t>(out.size());
    const mesh::TMesh* mesh = body.GetMesh();
    // Without a mesh the header points at this flag of 0. A body with no primitives and no mesh
    // has it at 64 + 4 = 68, and the joint section follows at 72.
    out.write(std::int32_t{mesh != nullptr ? 1 : 0});
    if (mesh != nullptr) {
        meshOffset = static_cast<std::uint32_t>(out.size());
        out.write(std::int32_t{1});
        mesh->WriteToStream(out);
    }
    const auto jointOffset = static_cast<std::uint32_t>(out.size());
    body.WriteJointAnimStream(out);
    std::string bytes = out.take();
    // Offsets count from the start of the file, header included.
    patchInt32(bytes, 0, meshOffset);
    patchInt32(bytes, 4, jointOffset);
    return bytes;
}

void TBody::WriteBody(std::string_view fileName) const {
    std::ofstream file(core::resolveFileName(fileName), std::ios::binary | std::ios::trunc);
    // Checked before serializing, so a file that cannot be opened costs no further work.
    if (!file) return;
    const std::string bytes = objectFileBytes(*this);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kx::scene
