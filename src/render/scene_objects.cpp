/*
 * Turns the codes of a scene file into empty textures and mesh objects, and gives a mesh object
 * its geometry either from the stream or from another object.
 */
#include "render/scene_objects.h"

#include "mesh/ani_mesh.h"
#include "mesh/skin_mesh.h"
#include "mesh/tri_mesh.h"
#include "render/dynamic_textures.h"
#include "render/static_textures.h"

namespace kx::render {

std::unique_ptr<TTexture> textureOfKind(std::int32_t kind) {
    switch (static_cast<scene::ShaderIdentity>(kind)) {
        case scene::ShaderIdentity::Texture1D: return std::make_unique<TTexture1D>();
        case scene::ShaderIdentity::Texture2D: return std::make_unique<TTexture2D>();
        case scene::ShaderIdentity::Texture3D: return std::make_unique<TTexture3D>();
        case scene::ShaderIdentity::TextureCubemap: return std::make_unique<TTextureCubemap>();
        case scene::ShaderIdentity::DynamicTexture2D: return std::make_unique<TDynamicTexture2D>();
        case scene::ShaderIdentity::DynamicTextureCubemap: return std::make_unique<TDynamicTextureCubemap>();
        case scene::ShaderIdentity::TextureDefault: return std::make_unique<TTextureDefault>();
        // Covers every code without a case; the scene reader turns the null into a refusal that
        // names the code.
        default: return nullptr;
    }
}

std::unique_ptr<mesh::TTriMesh> meshObjectOfClass(SceneClass cls) {
    switch (cls) {
        case SceneClass::AniMesh: return std::make_unique<mesh::TAniMesh>();
        case SceneClass::SkinMesh: return std::make_unique<mesh::TSkinMesh>();
        case SceneClass::TriMesh: break;
    }
    return std::make_unique<mesh::TTriMesh>();
}

void readMeshRecord(mesh::TTriMesh& obj, core::ByteReader& in) {
    // The qualified name switches off virtual dispatch, so an object of a derived class is still
    // read by TTriMesh's own reader.
    obj.mesh::TTriMesh::ReadFromStream(in);
}

void copyGeometry(const mesh::TTriMesh& source, mesh::TTriMesh& dest) {
    const mesh::TMesh* geometry = source.GetMesh();
    // The clone is given the address of dest's GlobalMatrix, not source's, so that the copy
    // follows dest. A source without a mesh leaves dest without one.
    dest.SetMesh(geometry != nullptr ? geometry->Clone(&dest.GlobalMatrix) : nullptr);
    source.CopyTMData(&dest);
}

}  // namespace kx::render
