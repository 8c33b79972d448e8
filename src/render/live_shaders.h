// Every shading asset alive, in creation order, whether an asset registry holds it or not: a
// script may make materials, settings, textures and programs with their constructors, outside the
// registries, and a new OpenGL context must build their objects again all the same.
#pragma once

#include <functional>

#include "scene/shader.h"

namespace kx::render {

// A member of each shading asset class: enters the asset into the list for the asset's lifetime.
class LiveShader {
  public:
    explicit LiveShader(scene::TShader& shader);
    ~LiveShader();
    LiveShader(const LiveShader&) = delete;
    LiveShader& operator=(const LiveShader&) = delete;

  private:
    scene::TShader& shader_;
};

// Visits every asset alive when the walk starts, in creation order; those freed on the way are
// skipped.
void forEachLiveShader(const std::function<void(scene::TShader& shader)>& visit);

}  // namespace kx::render
