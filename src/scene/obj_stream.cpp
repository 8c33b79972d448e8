// TObj: the common stream record and the mesh section of object files.
//
// Basic record (202 bytes, little-endian): Position, Scale (three float32 each), RMatrix
// (sixteen float32), Min, Max, Cent (three float32 each), BRad (float32), Transparency, Visible,
// FrustumCull, ShadowMode, CullShadow, ShadowFlag (one byte each), Name (length byte and 63
// bytes), Tag (int32).
//
// Object file: a header of sixteen int32, entry 0 the offset of the mesh section (0: none), entry
// 1 that of the joint-animation section; the mesh section is an int32 flag and, when it is not 0,
// a mesh record.
#include <optional>
#include <string>

#include "mesh/vector_io.h"
#include "scene/obj.h"

namespace kx::scene {

namespace {

constexpr std::size_t kFileHeaderSize = 64;

}  // namespace

void TObj::WriteBasicInfo(core::ByteWriter& out) const {
    mesh::writeVector(out, Position);
    mesh::writeVector(out, Scale);
    for (const float element : RMatrix.m)
        out.write(element);
    mesh::writeVector(out, Min);
    mesh::writeVector(out, Max);
    mesh::writeVector(out, Cent);
    out.write(BRad);
    out.write(Transparency);
    out.write(static_cast<std::uint8_t>(Visible ? 1 : 0));
    out.write(static_cast<std::uint8_t>(FrustumCull ? 1 : 0));
    out.write(ShadowMode);
    out.write(CullShadow);
    out.write(ShadowFlag);
    out.shortString(name_, kNameCapacity);
    out.write(Tag);
}

void TObj::ReadBasicInfo(core::ByteReader& in) {
    // Everything is read before anything is stored, so a short record changes nothing.
    const TVec3f position = mesh::readVector(in, "object position");
    const TVec3f scale = mesh::readVector(in, "object scale");
    TMat4f rotation;
    for (float& element : rotation.m)
        element = in.read<float>("object rotation");
    const TVec3f min = mesh::readVector(in, "object box");
    const TVec3f max = mesh::readVector(in, "object box");
    const TVec3f centre = mesh::readVector(in, "object centre");
    const float radius = in.read<float>("object radius");
    const auto transparency = in.read<std::uint8_t>("object flags");
    const auto visible = in.read<std::uint8_t>("object flags");
    const auto frustumCull = in.read<std::uint8_t>("object flags");
    const auto shadowMode = in.read<std::uint8_t>("object shadow state");
    const auto cullShadow = in.read<std::uint8_t>("object shadow state");
    const auto shadowFlag = in.read<std::uint8_t>("object shadow state");
    std::string name = in.shortString(kNameCapacity, "object name");
    const auto tag = in.read<std::int32_t>("object tag");

    Position = position;
    Scale = scale;
    RMatrix = rotation;
    Min = min;
    Max = max;
    Cent = centre;
    BRad = radius;
    Transparency = transparency;
    Visible = visible != 0;
    FrustumCull = frustumCull != 0;
    ShadowMode = shadowMode;
    CullShadow = cullShadow;
    ShadowFlag = shadowFlag;
    name_ = std::move(name);
    Tag = tag;
    if (ShadowMode != 0 && mesh_ != nullptr) mesh_->CreateShadowInfo();
}

bool TObj::SetMeshByFile(std::string_view name, const core::AssetReader& assets, std::string& error) {
    const std::optional<std::string> file = assets.read(name, error);
    return file && SetMeshFromObjectFile(*file, name, error);
}

bool TObj::SetMeshFromObjectFile(std::string_view file, std::string_view name, std::string& error) {
    core::ByteReader in(file, std::string(name));
    try {
        const auto meshOffset = in.read<std::int32_t>("object file header");
        in.skip(kFileHeaderSize - 4, "object file header");
        SetMesh(nullptr);
        if (meshOffset == 0) return true;
        if (meshOffset < 0 || static_cast<std::size_t>(meshOffset) > file.size())
            in.fail("mesh offset", std::to_string(meshOffset) + " is outside the file");
        core::ByteReader section(file.substr(static_cast<std::size_t>(meshOffset)), std::string(name) + " (mesh section)");
        if (section.read<std::int32_t>("mesh flag") == 0) return true;
        auto mesh = std::make_unique<mesh::TMesh>();
        mesh->ReadFromStream(section);
        SetMesh(std::move(mesh));
        if (ShadowMode != 0) mesh_->CreateShadowInfo();
        return true;
    } catch (const core::StreamError& problem) {
        error = problem.what();
        return false;
    }
}

}  // namespace kx::scene
