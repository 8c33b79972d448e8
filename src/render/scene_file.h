// The scene file: everything the player shows before its script starts changing it. The file is
// one bzip2 stream (the package stores it as its scene section unchanged); decompressed it is,
// packed and little-endian:
//
//   view matrix        16 float32
//   materials          int32 count, the material records
//   textures           int32 count; per texture an int32 kind code (2 .. 8, its identity) and
//                      the texture record of that kind
//   render settings    int32 count, the records
//   texture settings   int32 count, the records
//   vertex programs    int32 count, the records
//   fragment programs  int32 count, the records
//   root flag          1 byte: 0 = the root surface's record follows, anything else = no root
//   root surface       the TEvaluator2D record, when the flag is 0
//   objects            int32 count; per object a class byte (0 TTriMesh, 1 TAniMesh,
//                      2 TSkinMesh), an instance byte (0 own geometry, else a copy of an
//                      earlier object's), the source's name (64 bytes) of an instance or the
//                      triangle-mesh record otherwise, and the 202-byte object record
//   links              records, each a type byte and its fields, up to one of type 5
//
// Names are 64 bytes: a length byte and 63 bytes. Each record is what its class's
// WriteToStream writes, so this file only frames them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/types.h"

namespace kx::scene {
class TShader;
}

namespace kx::mesh {
class TEvaluator2D;
class TTriMesh;
}  // namespace kx::mesh

namespace kx::render {

class TMaterial;
class TTexture;
class TRenderSettings;
class TTextureSettings;

enum class SceneClass : std::uint8_t { TriMesh = 0, AniMesh = 1, SkinMesh = 2 };
inline constexpr std::uint8_t kSceneClassCount = 3;

enum class LinkType : std::uint8_t {
    ObjectShader = 0,     // object name, list int32, shader name: the list's AddShader
    RootShader = 1,       // unused name, shader name: the root's AddDefaultShader
    PatchShader = 2,      // unused name, patch int32, shader name: the root's patch shaders
    Parent = 3,           // parent name, child name: the parent's AddChild
    JointConnection = 4,  // object name, joint int32, other name: SetJointConnection
    End = 5,
};

// One link record; which fields it stores depends on its type (see LinkType).
struct SceneLink {
    LinkType type = LinkType::End;
    std::string first;   // the object or parent
    std::int32_t number = 0;  // list, patch or joint
    std::string second;  // the shader, child or other object
};

struct SceneObjectEntry {
    SceneClass cls = SceneClass::TriMesh;
    // Its triangle-mesh record (unless it is an instance) and its object record.
    const mesh::TTriMesh* object = nullptr;
    // The name of an earlier object whose geometry this one copies; empty for own geometry.
    std::string instanceOf;
};

// What a scene file holds, by reference to the objects that write their own records.
struct SceneContent {
    math::TMat4f view{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    std::vector<const TMaterial*> materials;
    std::vector<const TTexture*> textures;  // each stored with its identity as kind code
    std::vector<const TRenderSettings*> renderSettings;
    std::vector<const TTextureSettings*> textureSettings;
    std::vector<const scene::TShader*> vertexPrograms;
    std::vector<const scene::TShader*> fragmentPrograms;
    const mesh::TEvaluator2D* root = nullptr;
    std::vector<SceneObjectEntry> objects;
    std::vector<SceneLink> links;  // without the end record, which the writer adds
};

// The decompressed content of the scene file.
std::string writeSceneFile(const SceneContent& scene);

}  // namespace kx::render
