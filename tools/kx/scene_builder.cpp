/*
 * The builder fills two things side by side: vectors of unique pointers that own the assets and
 * objects, and a content record that holds plain pointers to them in the order they were added.
 * Front ends add assets and objects, fill the returned references in place, add links by name, and
 * call sceneFile last, which measures the objects, frames the record and runs the result through
 * the loader's check. Failures to read, decode, check or write come out as SceneBuildError. The
 * free functions at the end give the same front ends a view matrix, an object's bounds and the
 * compressed file on disk.
 */
#include "scene_builder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "package/package_writer.h"
#include "math/vector.h"
#include "render/pixel_records.h"
#include "render/program.h"
#include "render/scene_loader.h"
#include "render/scene_objects.h"
#include "render/static_textures.h"
#include "render/texture_files.h"

namespace kx::tool {

namespace {

// Pictures are stretched to powers of two up to this side, as a player with a large texture
// limit would load them.
constexpr std::int32_t kPictureSideLimit = 4096;

// `Texture` is named by the caller and `Record` deduced from the decoded data; the result goes
// back as the base pointer, so that every kind leaves decodeTexture the same way.
template <typename Texture, typename Record>
std::unique_ptr<render::TTexture> textureWith(std::unique_ptr<Record> record, std::int32_t components) {
    auto texture = std::make_unique<Texture>();
    texture->setComponents(components);
    texture->adoptSlot(0, std::move(record));
    return texture;
}

// Returns null when the bytes do not decode, with the decoder's message in `error`;
// addPictureTextureFromBytes turns that into an exception.
std::unique_ptr<render::TTexture> decodeTexture(PictureKind kind, std::string_view bytes, std::int32_t components,
                                                std::string& error) {
    switch (kind) {
        case PictureKind::Texture2D: {
            auto image = render::decodePicture(bytes, kPictureSideLimit, error);
            return image ? textureWith<render::TTexture2D>(std::move(image), components) : nullptr;
        }
        case PictureKind::Texture1D: {
            // The picture's first row.
            auto image = render::decodePicture(bytes, kPictureSideLimit, error);
            if (!image) return nullptr;
            auto line = std::make_unique<render::TTexLine>(image->width);
            // The count is the size of the line's own storage, so the copy stops there however
            // many rows the picture has.
            std::copy_n(image->pixels.begin(), line->pixels.size(), line->pixels.begin());
            return textureWith<render::TTexture1D>(std::move(line), components);
        }
        case PictureKind::Texture3D: {
            auto box = render::decodeRawVolume(bytes, error);
            return box ? textureWith<render::TTexture3D>(std::move(box), components) : nullptr;
        }
        case PictureKind::Cubemap: {
            auto cube = render::decodeRawCube(bytes, error);
            return cube ? textureWith<render::TTextureCubemap>(std::move(cube), components) : nullptr;
        }
    }
    // Every enumerator returns above, so this answers just for a value outside the enumeration.
    return nullptr;
}

}  // namespace

SceneBuilder::SceneBuilder(core::AssetReader files, std::string folder)
    : files_(std::move(files)), folder_(std::move(folder)) {}

std::string SceneBuilder::pathOf(const std::string& file) const {
    // With the folder "scenes", "a.png" becomes "scenes/a.png" while "/a.png" stays as it is.
    if (folder_.empty() || file.starts_with('/')) return file;
    return folder_ + "/" + file;
}

// The asset moves into assets_ and its address into the content list of its kind. The returned
// reference stays good while more assets are added, because a growing vector moves the unique
// pointers and not the assets. `T` has to be the element type of the list, so textures and
// programs are passed as their base class.
template <typename T>
T& SceneBuilder::keep(std::unique_ptr<T> asset, std::string_view name, std::vector<const T*>* list) {
    asset->SetName(name);
    // Taken before the move below, which leaves `asset` null.
    T& kept = *asset;
    list->push_back(&kept);
    assets_.push_back(std::move(asset));
    return kept;
}

render::TMaterial& SceneBuilder::addMaterial(std::string_view name) {
    auto material = std::make_unique<render::TMaterial>();
    // Runs before the material is handed out, so what the caller sets on the returned reference
    // comes after it and is not overwritten.
    material->InitMaterial();
    return keep(std::move(material), name, &content_.materials);
}

render::TTexture& SceneBuilder::addPictureTexture(PictureKind kind, std::string_view name, const std::string& file,
                                                  std::int32_t components) {
    std::string error;
    const std::optional<std::string> bytes = files_.read(pathOf(file), error);
    if (!bytes) throw SceneBuildError(error);
    return addPictureTextureFromBytes(kind, name, *bytes, file, components);
}

render::TTexture& SceneBuilder::addPictureTextureFromBytes(PictureKind kind, std::string_view name,
                                                           std::string_view bytes, const std::string& source,
                                                           std::int32_t components) {
    std::string error;
    std::unique_ptr<render::TTexture> texture = decodeTexture(kind, bytes, components, error);
    // The decoder is given bytes without a name, so the name goes in front here. For a file it is
    // the name as the description wrote it, not the path with the folder.
    if (!texture) throw SceneBuildError(source + ": " + error);
    return addTexture(std::move(texture), name);
}

render::TTexture& SceneBuilder::addTexture(std::unique_ptr<render::TTexture> texture, std::string_view name) {
    return keep(std::move(texture), name, &content_.textures);
}

render::TRenderSettings& SceneBuilder::addRenderSettings(std::string_view name) {
    return keep(std::make_unique<render::TRenderSettings>(), name, &content_.renderSettings);
}

render::TTextureSettings& SceneBuilder::addTextureSettings(std::string_view name) {
    return keep(std::make_unique<render::TTextureSettings>(), name, &content_.textureSettings);
}

scene::TShader& SceneBuilder::addProgram(bool fragment, std::string_view name, const std::string& text) {
    std::unique_ptr<render::TProgram> program;
    if (fragment)
        program = std::make_unique<render::TFragmentProgram>();
    else
        program = std::make_unique<render::TVertexProgram>();
    program->SetProgramString(text);
    // Converted to TShader because both program lists hold that type and keep deduces `T` from the
    // pointer and the list together.
    return keep(std::unique_ptr<scene::TShader>(std::move(program)), name,
                fragment ? &content_.fragmentPrograms : &content_.vertexPrograms);
}

std::string SceneBuilder::programFile(const std::string& file) const {
    std::string error;
    std::optional<std::string> text = files_.read(pathOf(file), error);
    if (!text) throw SceneBuildError(error);
    return std::move(*text);
}

bool SceneBuilder::hasShader(std::string_view name) const {
    // Materials, textures, settings and programs share assets_, so a name is found whatever kind
    // of asset bears it.
    return std::any_of(assets_.begin(), assets_.end(), [name](const auto& asset) { return asset->GetName() == name; });
}

mesh::TEvaluator2D& SceneBuilder::root() {
    // Asking for the root is what puts one in the scene: the content record gets its pointer here
    // and nowhere else. Later calls return the same surface.
    if (!root_) root_ = std::make_unique<mesh::TEvaluator2D>();
    content_.root = root_.get();
    return *root_;
}

mesh::TTriMesh& SceneBuilder::addObject(std::string_view name, render::SceneClass cls) {
    std::unique_ptr<mesh::TTriMesh> obj = render::meshObjectOfClass(cls);
    obj->SetName(name);
    // The record and the object are appended together, so content_.objects.back() describes this
    // object until the next addObject; addInstance relies on that.
    content_.objects.push_back({cls, obj.get(), {}});
    objects_.push_back(std::move(obj));
    return *objects_.back();
}

mesh::TTriMesh& SceneBuilder::addInstance(std::string_view name, const std::string& source, render::SceneClass cls) {
    // Looked up before the new object is added, so an instance named like its source cannot find
    // itself, and a failed lookup leaves the builder as it was. The pointer survives addObject
    // because the vector holds unique pointers.
    const mesh::TTriMesh* original = object(source);
    if (original == nullptr)
        throw SceneBuildError("\"" + std::string(name) + "\" copies \"" + source + "\", which is no earlier object");
    mesh::TTriMesh& obj = addObject(name, cls);
    render::copyGeometry(*original, obj);
    content_.objects.back().instanceOf = source;
    return obj;
}

mesh::TTriMesh* SceneBuilder::object(std::string_view name) const {
    for (const auto& obj : objects_)
        if (obj->GetName() == name) return obj.get();
    return nullptr;
}

void SceneBuilder::linkListShaders(const mesh::TTriMesh& obj, std::int32_t list,
                                   const std::vector<std::string>& shaders) {
    for (const std::string& shader : shaders)
        addLink({render::LinkType::ObjectShader, obj.GetName(), list, shader});
}

void SceneBuilder::linkShadersLike(const std::string& source, const std::string& copy) {
    // Fixed before the loop, which appends to the list it walks. If `source` and `copy` were the
    // same name, a loop up to the growing size would keep meeting its own additions and not end.
    const std::size_t count = content_.links.size();
    for (std::size_t i = 0; i < count; ++i) {
        const render::SceneLink link = content_.links[i];  // a copy: adding may move the list
        if (link.type == render::LinkType::ObjectShader && link.first == source)
            addLink({link.type, copy, link.number, link.second});
    }
}

std::string SceneBuilder::sceneFile() {
    // Measured this late because callers fill in the vertices through the reference after
    // addObject has returned.
    for (const auto& obj : objects_)
        boundsFromMesh(*obj);
    std::string content = render::writeSceneFile(content_);
    try {
        render::checkSceneFile(content);
    } catch (const render::SceneError& error) {
        throw SceneBuildError(error.what());
    }
    return content;
}

std::optional<math::TMat4f> lookAt(const math::TVec3f& eye, const math::TVec3f& target, const math::TVec3f& up) {
    const math::TVec3f forward = math::VectorSub(target, eye);
    const math::TVec3f side = math::VectorCross(forward, up);
    // Tested before the divisions of the normalizing below. With up (0, 1, 0) and the target
    // straight above the eye, forward is (0, d, 0) and its cross product with up is zero.
    if (math::VectorLength(forward) == 0 || math::VectorLength(side) == 0) return std::nullopt;
    const math::TVec3f f = math::VectorNormalizeVec(forward), s = math::VectorNormalizeVec(side);
    // Needs no normalizing: s and f are unit vectors at right angles.
    const math::TVec3f u = math::VectorCross(s, f);
    // Rows s, u and -f: the camera's axes; the eye goes to the origin.
    return math::TMat4f{{s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, -math::VectorDot(s, eye),
                         -math::VectorDot(u, eye), math::VectorDot(f, eye), 1}};
}

void writeCompressedScene(const std::string& path, const std::string& content) {
    const std::string compressed = package::compressSection(content);
    // Beside the target, so that the rename stays within one file system.
    const std::string temporary = path + ".part";
    {
        // The enclosing scope closes the stream before the file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(compressed.data(), static_cast<std::streamsize>(compressed.size()));
        // Stream errors stick, so this one test also catches an open or a write that failed above.
        if (!out.flush()) {
            std::filesystem::remove(temporary);
            throw SceneBuildError(path + ": cannot write: " + std::strerror(errno));
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    // A failed rename leaves what was at `path` before; the finished temporary is removed so that
    // nothing stays behind.
    if (error) {
        std::filesystem::remove(temporary);
        throw SceneBuildError(path + ": cannot write: " + error.message());
    }
}

void boundsFromMesh(scene::TObj& obj) {
    const mesh::TMesh* geometry = obj.GetMesh();
    if (geometry == nullptr || geometry->GetVertNum() == 0) return;
    math::TVec3f lo = geometry->vertices()[0], hi = lo;
    for (const math::TVec3f& v : geometry->vertices()) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    const math::TVec3f centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    // A second pass, since the centre is known after the first. The sphere is centred on the box:
    // for the vertices (0, 0, 0), (2, 0, 0) and (0, 2, 0) the box ends at (2, 2, 0), the centre is
    // (1, 1, 0) and the radius about 1.41.
    float radius = 0;
    for (const math::TVec3f& v : geometry->vertices())
        radius = std::max(radius, std::hypot(v.x - centre.x, v.y - centre.y, v.z - centre.z));
    // All four are in the mesh's own coordinates; the object's position, rotation and scale take
    // no part.
    obj.Min = lo;
    obj.Max = hi;
    obj.Cent = centre;
    obj.BRad = radius;
}

}  // namespace kx::tool
