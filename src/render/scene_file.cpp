/*
 * Turns a SceneContent into the uncompressed bytes of a scene file, section by section. Each
 * object writes its own record into one shared ByteWriter, and the code here adds counts, kind
 * codes, flags and links between them. The format has no section offsets, so the order of the
 * writes is the format and must match the reader's.
 */
#include "render/scene_file.h"

#include "core/byte_stream.h"
#include "mesh/evaluator_2d.h"
#include "mesh/tri_mesh.h"
#include "render/material.h"
#include "render/render_settings.h"
#include "render/texture.h"
#include "render/texture_settings.h"

namespace kx::render {

namespace {

// The count goes first because the records carry no end mark; the pointers must not be null.
template <typename Asset>
void writeSection(core::ByteWriter& out, const std::vector<const Asset*>& assets) {
    out.write(static_cast<std::int32_t>(assets.size()));
    for (const Asset* asset : assets)
        asset->WriteToStream(out);
}

// The qualified TTriMesh call bypasses virtual dispatch, so an override in a derived mesh class is
// not used. The source of an instance must stand earlier in the list; this is not checked here.
void writeObject(core::ByteWriter& out, const SceneObjectEntry& entry) {
    out.write(static_cast<std::uint8_t>(entry.cls));
    out.write(static_cast<std::uint8_t>(entry.instanceOf.empty() ? 0 : 1));
    if (entry.instanceOf.empty()) {
        // Animated meshes are stored with the triangle-mesh record too: the one the loader reads.
        entry.object->mesh::TTriMesh::WriteToStream(out, false, static_cast<std::int64_t>(out.size()));
    } else {
        out.shortString(entry.instanceOf);
    }
    entry.object->WriteBasicInfo(out);
}

// Strings are written even where the type leaves the name unused, to keep the layout fixed. End
// stores its type byte alone.
void writeLink(core::ByteWriter& out, const SceneLink& link) {
    out.write(static_cast<std::uint8_t>(link.type));
    switch (link.type) {
        case LinkType::RootShader:
        case LinkType::Parent:
            out.shortString(link.first);
            out.shortString(link.second);
            break;
        case LinkType::ObjectShader:
        case LinkType::PatchShader:
        case LinkType::JointConnection:
            out.shortString(link.first);
            out.write(link.number);
            out.shortString(link.second);
            break;
        case LinkType::End: break;
    }
}

}  // namespace

std::string writeSceneFile(const SceneContent& scene) {
    core::ByteWriter out;
    for (const float element : scene.view.m)
        out.write(element);
    writeSection(out, scene.materials);
    out.write(static_cast<std::int32_t>(scene.textures.size()));
    for (const TTexture* texture : scene.textures) {
        // The kind code precedes the record, so a reader knows which texture class to create;
        // writeSection has no place for it.
        out.write(texture->GetIdentity());
        texture->WriteToStream(out);
    }
    writeSection(out, scene.renderSettings);
    writeSection(out, scene.textureSettings);
    writeSection(out, scene.vertexPrograms);
    writeSection(out, scene.fragmentPrograms);
    // Inverted from what one might expect: 0 means that a root follows.
    out.write(static_cast<std::uint8_t>(scene.root != nullptr ? 0 : 1));
    if (scene.root != nullptr) scene.root->WriteToStream(out);
    out.write(static_cast<std::int32_t>(scene.objects.size()));
    for (const SceneObjectEntry& entry : scene.objects)
        writeObject(out, entry);
    for (const SceneLink& link : scene.links)
        writeLink(out, link);
    // Links have no count, so this record is what ends them.
    writeLink(out, {LinkType::End, {}, 0, {}});
    return out.take();
}

}  // namespace kx::render
