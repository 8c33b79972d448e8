#include "render/live_shaders.h"

#include <algorithm>
#include <vector>

namespace kx::render {
namespace {

std::vector<scene::TShader*>& liveShaders() {
    // Never destroyed: assets may be freed during the exit of other statics.
    static auto* shaders = new std::vector<scene::TShader*>;
    return *shaders;
}

}  // namespace

LiveShader::LiveShader(scene::TShader& shader) : shader_(shader) {
    liveShaders().push_back(&shader_);
}

LiveShader::~LiveShader() {
    std::vector<scene::TShader*>& shaders = liveShaders();
    shaders.erase(std::find(shaders.begin(), shaders.end(), &shader_));
}

void forEachLiveShader(const std::function<void(scene::TShader& shader)>& visit) {
    // By reference, so that one freed on the way is never reached.
    std::vector<core::ObjectRef> refs;
    for (scene::TShader* shader : liveShaders())
        refs.push_back(shader->ref());
    for (const core::ObjectRef ref : refs) {
        if (core::TObject* live = core::liveObject(ref)) visit(*static_cast<scene::TShader*>(live));
    }
}

}  // namespace kx::render
