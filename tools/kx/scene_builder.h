// Builds scene files for the toolchain (kx scene from a text description, kx import from model
// files): the builder owns the assets, the root surface and the mesh objects the front end makes,
// frames them into a scene file in its fixed order, and refuses a scene the player's loader
// would refuse, with the loader's own message.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_reader.h"
#include "math/types.h"
#include "mesh/evaluator_2d.h"
#include "mesh/tri_mesh.h"
#include "render/material.h"
#include "render/render_settings.h"
#include "render/scene_file.h"
#include "render/texture.h"
#include "render/texture_settings.h"

namespace kx::tool {

class SceneBuildError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The static texture kinds made from files, as the scene file codes them.
enum class PictureKind { Texture1D, Texture2D, Texture3D, Cubemap };

class SceneBuilder {
  public:
    // Texture and program files are read through `files`; names that are not absolute are taken
    // from `folder` (the folder of the description), when one is given.
    explicit SceneBuilder(core::AssetReader files = {}, std::string folder = {});
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    void setView(const math::TMat4f& view) { content_.view = view; }

    render::TMaterial& addMaterial(std::string_view name);
    // A 1D or 2D texture from a picture, a 3D texture from a raw volume, a cube map from a raw
    // cube file. Throws SceneBuildError when the file cannot be read or decoded.
    render::TTexture& addPictureTexture(PictureKind kind, std::string_view name, const std::string& file,
                                        std::int32_t components);
    // The same from the bytes of such a file (a picture embedded in a model); `source` names them
    // in messages.
    render::TTexture& addPictureTextureFromBytes(PictureKind kind, std::string_view name, std::string_view bytes,
                                                 const std::string& source, std::int32_t components);
    // Any other texture, made by the caller (dynamic textures, the default texture).
    render::TTexture& addTexture(std::unique_ptr<render::TTexture> texture, std::string_view name);
    render::TRenderSettings& addRenderSettings(std::string_view name);
    render::TTextureSettings& addTextureSettings(std::string_view name);
    scene::TShader& addProgram(bool fragment, std::string_view name, const std::string& text);
    // The text of a program file (SceneBuildError when it cannot be read).
    std::string programFile(const std::string& file) const;
    // A file named by the description: taken from its folder unless the name is absolute.
    std::string pathOf(const std::string& file) const;

    // Whether an asset of that name was added (what link records may name as shader).
    bool hasShader(std::string_view name) const;

    bool hasRoot() const { return root_ != nullptr; }
    // The root surface, made (empty) on first use.
    mesh::TEvaluator2D& root();

    // An object with geometry of its own, which the caller fills in.
    mesh::TTriMesh& addObject(std::string_view name, render::SceneClass cls);
    // An object that copies an earlier object's geometry (and its triangle lists with their
    // shaders). SceneBuildError when no earlier object has that name.
    mesh::TTriMesh& addInstance(std::string_view name, const std::string& source, render::SceneClass cls);
    // The earlier object of that name, or null.
    mesh::TTriMesh* object(std::string_view name) const;

    void addLink(const render::SceneLink& link) { content_.links.push_back(link); }
    // Type-0 links for every shader of every list of the object, in order.
    void linkListShaders(const mesh::TTriMesh& obj, std::int32_t list, const std::vector<std::string>& shaders);
    // Type-0 links for `copy` like every type-0 link of `source` so far (an instance's lists take
    // the shaders its source's lists were given).
    void linkShadersLike(const std::string& source, const std::string& copy);

    // Gives every object the box and sphere of its vertices (objects without vertices keep
    // theirs), then frames the scene. The decompressed scene file; SceneBuildError with the
    // loader's message when the player would refuse it.
    std::string sceneFile();

  private:
    template <typename T>
    T& keep(std::unique_ptr<T> asset, std::string_view name, std::vector<const T*>* list);

    core::AssetReader files_;
    std::string folder_;
    render::SceneContent content_;
    std::vector<std::unique_ptr<scene::TShader>> assets_;
    std::unique_ptr<mesh::TEvaluator2D> root_;
    std::vector<std::unique_ptr<mesh::TTriMesh>> objects_;
};

// The view matrix of a camera at `eye` looking at `target` with `up` upwards; nothing when it
// looks nowhere (the target is the eye, or lies straight along up).
std::optional<math::TMat4f> lookAt(const math::TVec3f& eye, const math::TVec3f& target, const math::TVec3f& up);

// Compresses the scene file into one bzip2 stream and writes it to `path`, never half: the file
// is written beside and renamed. Throws SceneBuildError when it cannot be written.
void writeCompressedScene(const std::string& path, const std::string& content);

// The box of the object's mesh vertices as Min and Max, its middle as Cent and the farthest vertex
// from there as BRad; nothing without vertices.
void boundsFromMesh(scene::TObj& obj);

}  // namespace kx::tool
