// Reads arbitrary bytes as the scene's stream records: a mesh record, an object's basic record
// and an object file with a mesh section. Each must load or be refused with a StreamError (the
// object file with a message), never crash; what loads is then used as the frame would use it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mesh/mesh.h"
#include "scene/obj.h"

namespace {

void exercise(kx::mesh::TMesh& mesh) {
    mesh.Transform();
    mesh.TriMinMax();
    kx::math::TVec3f hits[4];
    mesh.LineCollision({-3, 0.5f, 0.25f}, {3, 0.5f, 0.25f}, hits, 4);
    float y = 0;
    mesh.GetY(y, 0.25f, 0.5f);
    mesh.SphereCollision({0, 0, 0}, 1);
    mesh.Collision(mesh, hits[0]);
    mesh.CastFastShadow({1, 2, 3}, 0);
    mesh.CastShadow({1, 2, 3}, 1);
    mesh.RemoveVertex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        kx::mesh::TMesh mesh;
        kx::core::ByteReader in(bytes, "mesh record");
        try {
            mesh.ReadFromStream(in);
            exercise(mesh);
        } catch (const kx::core::StreamError&) {
        }
    }
    {
        kx::scene::TObj obj;
        kx::core::ByteReader in(bytes, "basic record");
        try {
            obj.ReadBasicInfo(in);
        } catch (const kx::core::StreamError&) {
        }
        std::string error;
        obj.ShadowMode = 1;
        const bool loaded = obj.SetMeshFromObjectFile(bytes, "object file", error);
        if (!loaded && error.empty()) __builtin_trap();  // refused without saying why
        if (loaded && obj.GetMesh() != nullptr) {
            obj.PrepareCollision();
            exercise(*obj.GetMesh());
        }
    }
    return 0;
}
