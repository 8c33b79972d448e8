// The scene loader: reads a scene file (scene_file.h) into the asset registries, the renderer's
// view matrix and one scene graph under the root surface, and shows the root. The start-up
// publishes what it loaded to the script afterwards (publishScene).
//
// The whole file is read and every link applied before anything is registered or shown, so a
// file the loader refuses leaves no trace: no asset in a registry, no object in the scene. It is
// refused, with a SceneError that names the problem, when it is short or malformed, has objects
// but no root surface, names an object, shader or instance source it does not hold, has a class
// byte or texture kind it does not know, an index out of range (triangle list, patch, joint) or a
// full shader list, parent links that form a cycle or a hierarchy deeper than 64 objects.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kx::core {
class TObject;
}

namespace kx::mesh {
class TEvaluator2D;
}

namespace kx::render {

class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Decompressed scene bytes: up to `count` into `buffer`, 0 at the end.
using SceneSource = std::function<std::size_t(char* buffer, std::size_t count)>;

// Larger scenes are refused (a tiny compressed section can claim gigabytes).
inline constexpr std::size_t kMaxSceneBytes = std::size_t{1} << 30;

// Everything the source holds; SceneError beyond `limit` bytes.
std::string readSceneContent(const SceneSource& source, std::size_t limit = kMaxSceneBytes);

// Loads the decompressed scene file; the root surface, or null for a scene without one. Throws
// SceneError and changes nothing when the file is refused.
mesh::TEvaluator2D* LoadScene(std::string_view content);

// Refuses what LoadScene refuses, the same way, and keeps nothing of the file.
void checkSceneFile(std::string_view content);

// The root the last LoadScene made; null before, without a root, or once it was freed.
mesh::TEvaluator2D* sceneRoot();

// The start-up's publishing step: every object of the scene graph from the root down, parent
// before children (surfaces get every patch marked dirty, display lists are compiled), under its
// own name; the root again as "Root"; then every registered asset, compiled first, registry by
// registry (materials, textures, render settings, texture settings, vertex and fragment programs).
using PublishObject = std::function<void(std::string_view name, core::TObject* object)>;
void publishScene(const PublishObject& publish);

}  // namespace kx::render
