// Reads arbitrary bytes as the decompressed content of a scene file: the scene loader must load
// it or refuse it with a SceneError, never crash, and a refused file must leave nothing behind. A
// loaded scene is published and drawn without a context (the GL calls do nothing), then freed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mesh/evaluator_2d.h"
#include "render/asset_registries.h"
#include "render/scene_loader.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    try {
        kx::mesh::TEvaluator2D* root = kx::render::LoadScene(content);
        kx::render::publishScene([](std::string_view, kx::core::TObject*) {});
        if (root != nullptr) {
            kx::scene::UpdateGlobalMatrix(*root);
            root->Display();
        }
        delete root;
    } catch (const kx::render::SceneError&) {
        if (kx::render::sceneRoot() != nullptr || kx::render::assetRegistries().materials.size() != 0)
            __builtin_trap();  // a refused file left something behind
    }
    kx::render::clearAllAssets();
    return 0;
}
