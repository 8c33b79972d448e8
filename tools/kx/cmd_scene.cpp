// kx scene: a scene file from a JSON description of the view, the shading assets, the root
// surface, the meshes, the objects and their links (docs/scenes.md). The file is what
// `kx pack --scene` stores and the player loads.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "command.h"
#include "core/asset_reader.h"
#include "json.h"
#include "scene_builder.h"
#include "scene_json.h"

namespace {

constexpr std::string_view kUsage = "kx scene DESCRIPTION.json -o SCENE";
// A description is text; anything larger is no description.
constexpr std::uint64_t kMaxDescriptionBytes = std::uint64_t{256} << 20;

int run(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (input.empty() && !arg.starts_with("-")) {
            input = argv[i];
        } else {
            std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(kUsage.size()), kUsage.data());
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(kUsage.size()), kUsage.data());
        return 2;
    }
    std::string error;
    const kx::core::AssetReader files;
    const std::optional<std::string> text = files.read(input, error, kMaxDescriptionBytes);
    if (!text) {
        std::fprintf(stderr, "kx scene: %s\n", error.c_str());
        return 1;
    }
    try {
        kx::tool::SceneBuilder builder(files, std::filesystem::path(input).parent_path().string());
        for (const std::string& warning : kx::tool::buildSceneFromJson(kx::tool::json::parse(*text), builder))
            std::fprintf(stderr, "kx scene: warning: %s:%s\n", input.c_str(), warning.c_str());
        kx::tool::writeCompressedScene(output, builder.sceneFile());
    } catch (const kx::tool::json::ParseError& problem) {
        std::fprintf(stderr, "kx scene: %s:%s\n", input.c_str(), problem.what());
        return 1;
    } catch (const kx::tool::DescriptionError& problem) {
        std::fprintf(stderr, "kx scene: %s:%s\n", input.c_str(), problem.what());
        return 1;
    } catch (const std::exception& problem) {
        std::fprintf(stderr, "kx scene: %s: %s\n", input.c_str(), problem.what());
        return 1;
    }
    return 0;
}

}  // namespace

KX_COMMAND(scene, kUsage, "a scene file from a JSON description of its assets, root surface, meshes and objects",
           run);
