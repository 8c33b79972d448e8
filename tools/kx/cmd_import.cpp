// kx import: a scene file from a model file (OBJ, glTF, FBX and the other formats assimp reads):
// its nodes become scene objects, its materials and textures shading assets (docs/scenes.md).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "command.h"
#include "core/asset_reader.h"
#include "model_import.h"
#include "scene_builder.h"

namespace {

constexpr std::string_view kUsage = "kx import MODEL -o SCENE [--scale S] [--no-camera]";

void usage() {
    // A string_view promises no terminator, so the length goes along as the precision, which
    // printf expects as an int.
    std::fprintf(stderr, "usage: %.*s\n", static_cast<int>(kUsage.size()), kUsage.data());
}

int run(int argc, char** argv) {
    std::string input, output;
    kx::tool::ImportOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that needs a value but stands last fails the i + 1 test, falls through the
        // other branches because of its dash and ends at the usage message.
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            options.scale = std::strtof(argv[++i], &end);
            // Writing the test as !(scale > 0) also refuses NaN, for which every comparison is
            // false; the upper limit refuses infinity. Text after the number, as in "2x", leaves
            // end before the terminator.
            if (*end != '\0' || !(options.scale > 0) || options.scale > 1e6f) {
                std::fprintf(stderr, "kx import: --scale needs a positive number, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--no-camera") {
            options.camera = false;
        } else if (input.empty() && !arg.starts_with("-")) {
            input = argv[i];
        } else {
            usage();
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        usage();
        return 2;
    }
    try {
        kx::tool::SceneBuilder builder{kx::core::AssetReader()};
        // Warnings don't stop the import. The scene is written only after importModel has
        // returned, so an import that throws leaves an existing output file as it was.
        for (const std::string& warning : kx::tool::importModel(input, builder, options))
            std::fprintf(stderr, "kx import: warning: %s\n", warning.c_str());
        kx::tool::writeCompressedScene(output, builder.sceneFile());
    } catch (const kx::tool::SceneBuildError& error) {
        std::fprintf(stderr, "kx import: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace

KX_COMMAND(import, kUsage, "a scene file from a model file (OBJ, glTF, FBX, ...) through assimp", run);
